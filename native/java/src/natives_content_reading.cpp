// Natives of the pdf.content package that read extracted content and do
// more than forward: points, rectangles, transforms and path segments out
// as value objects, a fragment's raw string as a byte array, the removal of
// fragments and glyphs handing back what was removed, and an element's
// transform in as six numbers. The other reading natives are generated.
#include <jni.h>

#include <cstddef>

#include "calvorin_gantrel_barrier.h"
#include "calvorin_gantrel_c.h"
#include "jcommon/jniconvert.h"
#include "jcommon/jniforward.h"
#include "jcommon/jnilist.h"

using namespace PDF::Java;

namespace {

constexpr char kPathSegmentClass[] = "Lcom/calvorin/gantrel/pdf/content/PathSegment;";
constexpr char kPathSegmentTypeClass[] = "Lcom/calvorin/gantrel/pdf/content/PathSegmentType;";
constexpr char kPathSegmentSignature[] =
    "(Lcom/calvorin/gantrel/geometry/real/Point;Lcom/calvorin/gantrel/pdf/content/PathSegmentType;"
    "Lcom/calvorin/gantrel/geometry/real/Point;Lcom/calvorin/gantrel/geometry/real/Point;)V";

jobject MakeJPathSegment(JNIEnv* env, const TQlxPdfContent_PathSegment& segment) {
    const jclass klass = FindJClass(env, kPathSegmentClass);
    if (klass == nullptr) return nullptr;
    const jobject end = MakeJPoint(env, segment.end);
    const jobject type = end == nullptr ? nullptr : MakeJEnum(env, segment.type, kPathSegmentTypeClass);
    const jobject control1 = type == nullptr ? nullptr : MakeJPoint(env, segment.control1);
    const jobject control2 = control1 == nullptr ? nullptr : MakeJPoint(env, segment.control2);
    if (control2 == nullptr) return nullptr;
    const jmethodID constructor = env->GetMethodID(klass, "<init>", kPathSegmentSignature);
    if (constructor == nullptr) return nullptr;
    return env->NewObject(klass, constructor, end, type, control1, control2);
}

}  // namespace

// ---- Paths ----------------------------------------------------------------------

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_content_Subpath_getStartPointNative(JNIEnv* env, jclass, jlong subpath) {
    return Barrier([&]() -> jobject {
        return RecordOut<TQlxGeomReal_Point>(
            env,
            [&](TQlxGeomReal_Point* point) {
                return QlxPdfContent_Subpath_GetStartPoint(FromJ(subpath), point);
            },
            MakeJPoint);
    });
}

extern "C" JNIEXPORT jobject JNICALL Java_com_calvorin_gantrel_pdf_content_Subpath_getNative(JNIEnv* env,
                                                                                             jclass,
                                                                                             jlong subpath,
                                                                                             jint index) {
    return Barrier([&]() -> jobject {
        return RecordOut<TQlxPdfContent_PathSegment>(
            env,
            [&](TQlxPdfContent_PathSegment* segment) {
                return QlxPdfContent_Subpath_Get(FromJ(subpath), index, segment);
            },
            MakeJPathSegment);
    });
}

// ---- Texts, fragments and glyphs ----------------------------------------------------

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_content_Text_removeNative(JNIEnv*, jclass,
                                                                                           jlong text,
                                                                                           jint index) {
    return Barrier([&]() -> jlong {
        return RemoveFromList(static_cast<TQlxPdfContent_Text*>(FromJ(text)), index, QlxPdfContent_Text_Get,
                              QlxPdfContent_Text_Remove);
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_content_TextFragment_getBoundingBoxNative(JNIEnv* env, jclass, jlong fragment) {
    return Barrier([&]() -> jobject {
        return RecordOut<TQlxGeomReal_Rectangle>(
            env,
            [&](TQlxGeomReal_Rectangle* box) {
                return QlxPdfContent_TextFragment_GetBoundingBox(FromJ(fragment), box);
            },
            MakeJRectangle);
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_content_TextFragment_getTransformNative(JNIEnv* env, jclass, jlong fragment) {
    return Barrier([&]() -> jobject {
        return RecordOut<TQlxGeomReal_AffineTransform>(
            env,
            [&](TQlxGeomReal_AffineTransform* transform) {
                return QlxPdfContent_TextFragment_GetTransform(FromJ(fragment), transform);
            },
            MakeJAffineTransform);
    });
}

// The C function answers 0 when it fails, which gives an empty array.
extern "C" JNIEXPORT jbyteArray JNICALL
Java_com_calvorin_gantrel_pdf_content_TextFragment_getRawStringNative(JNIEnv* env, jclass, jlong fragment) {
    return Barrier([&]() -> jbyteArray {
        return ByteArrayOut(env, [&](unsigned char* buffer, long long size) {
            return static_cast<long long>(QlxPdfContent_TextFragment_GetRawString(
                FromJ(fragment), buffer, static_cast<std::size_t>(size)));
        });
    });
}

extern "C" JNIEXPORT jlong JNICALL
Java_com_calvorin_gantrel_pdf_content_TextFragment_removeNative(JNIEnv*, jclass, jlong fragment, jint index) {
    return Barrier([&]() -> jlong {
        return RemoveFromList(static_cast<TQlxPdfContent_TextFragment*>(FromJ(fragment)), index,
                              QlxPdfContent_TextFragment_Get, QlxPdfContent_TextFragment_Remove);
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_content_Glyph_getPositionNative(JNIEnv* env, jclass, jlong glyph) {
    return Barrier([&]() -> jobject {
        return RecordOut<TQlxGeomReal_Point>(
            env,
            [&](TQlxGeomReal_Point* point) { return QlxPdfContent_Glyph_GetPosition(FromJ(glyph), point); },
            MakeJPoint);
    });
}

// ---- Content elements ---------------------------------------------------------------

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_content_ContentElement_getBoundingBoxNative(JNIEnv* env, jclass,
                                                                          jlong element) {
    return Barrier([&]() -> jobject {
        return RecordOut<TQlxGeomReal_Rectangle>(
            env,
            [&](TQlxGeomReal_Rectangle* box) {
                return QlxPdfContent_ContentElement_GetBoundingBox(FromJ(element), box);
            },
            MakeJRectangle);
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_content_ContentElement_getTransformNative(JNIEnv* env, jclass, jlong element) {
    return Barrier([&]() -> jobject {
        return RecordOut<TQlxGeomReal_AffineTransform>(
            env,
            [&](TQlxGeomReal_AffineTransform* transform) {
                return QlxPdfContent_ContentElement_GetTransform(FromJ(element), transform);
            },
            MakeJAffineTransform);
    });
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_content_ContentElement_setTransformNative(
    JNIEnv*, jclass, jlong element, jdouble a, jdouble b, jdouble c, jdouble d, jdouble e, jdouble f) {
    return Barrier([&]() -> jboolean {
        const TQlxGeomReal_AffineTransform transform{a, b, c, d, e, f};
        return ToJ<jboolean>(QlxPdfContent_ContentElement_SetTransform(FromJ(element), &transform));
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_content_PathElement_getAlignmentBoxNative(JNIEnv* env, jclass, jlong element) {
    return Barrier([&]() -> jobject {
        return RecordOut<TQlxGeomReal_Rectangle>(
            env,
            [&](TQlxGeomReal_Rectangle* box) {
                return QlxPdfContent_PathElement_GetAlignmentBox(FromJ(element), box);
            },
            MakeJRectangle);
    });
}
