// Natives of the pdf package that do more than forward: documents over Java
// streams, pages made from and read as value records, and page ranges given
// by Java's bounds.
#include <jni.h>

#include <climits>

#include "calvorin_gantrel_barrier.h"
#include "calvorin_gantrel_c.h"
#include "jcommon/jniconvert.h"
#include "jcommon/jniforward.h"
#include "jcommon/jniguards.h"
#include "jcommon/jnistream.h"

using namespace PDF::Java;

namespace {

// The conformance of the create natives: no conformance when the flag says
// so, whatever the int holds.
const TQlxPdf_Conformance* ConformanceIn(const TQlxPdf_Conformance& value, jboolean isNull) {
    return isNull != JNI_FALSE ? nullptr : &value;
}

template <class F>
jobject BoxOut(JNIEnv* env, jlong page, F get) {
    TQlxGeomReal_Rectangle box{};
    if (!get(static_cast<TQlxPdf_Page*>(FromJ(page)), &box)) return nullptr;
    return MakeJRectangle(env, box);
}

}  // namespace

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_Document_openNative(JNIEnv* env, jclass,
                                                                                     jobject stream,
                                                                                     jstring password) {
    return Barrier([&]() -> jlong {
        const CJStringParamGuard text(env, password);
        if (!text.Ok()) return 0;
        const CJStreamParam descriptor(env, stream);
        return ToJ<jlong>(QlxPdf_Document_OpenW(descriptor.Get(), text.Chars()));
    });
}

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_Document_openWithFdfNative(
    JNIEnv* env, jclass, jobject stream, jobject fdfStream, jstring password) {
    return Barrier([&]() -> jlong {
        const CJStringParamGuard text(env, password);
        if (!text.Ok()) return 0;
        const CJStreamParam descriptor(env, stream);
        const CJStreamParam fdfDescriptor(env, fdfStream);
        return ToJ<jlong>(QlxPdf_Document_OpenWithFdfW(descriptor.Get(), fdfDescriptor.Get(), text.Chars()));
    });
}

extern "C" JNIEXPORT jlong JNICALL
Java_com_calvorin_gantrel_pdf_Document_createNative(JNIEnv* env, jclass, jobject stream, jint conformance,
                                                    jboolean conformanceIsNull, jlong encryption, jobject) {
    return Barrier([&]() -> jlong {
        const CJStreamParam descriptor(env, stream);
        const TQlxPdf_Conformance value = conformance;
        return ToJ<jlong>(QlxPdf_Document_Create(descriptor.Get(), ConformanceIn(value, conformanceIsNull),
                                                 FromJ(encryption)));
    });
}

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_Document_createWithFdfNative(
    JNIEnv* env, jclass, jobject stream, jobject fdfStream, jint conformance, jboolean conformanceIsNull,
    jlong encryption, jobject) {
    return Barrier([&]() -> jlong {
        const CJStreamParam descriptor(env, stream);
        const CJStreamParam fdfDescriptor(env, fdfStream);
        const TQlxPdf_Conformance value = conformance;
        return ToJ<jlong>(QlxPdf_Document_CreateWithFdf(descriptor.Get(), fdfDescriptor.Get(),
                                                        ConformanceIn(value, conformanceIsNull),
                                                        FromJ(encryption)));
    });
}

// Java's bounds, first included and last excluded, become an index and a
// count; a count no int holds passes -1, which the C function refuses as it
// refuses bounds given the wrong way round.
extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_PageList_getRangeNative(JNIEnv*, jclass,
                                                                                         jlong list,
                                                                                         jint fromIndex,
                                                                                         jint toIndex) {
    return Barrier([&]() -> jlong {
        const long long count = static_cast<long long>(toIndex) - fromIndex;
        const int passed = count < INT_MIN || count > INT_MAX ? -1 : static_cast<int>(count);
        return ToJ<jlong>(QlxPdf_PageList_GetRange(FromJ(list), fromIndex, passed));
    });
}

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_Page_createNative(JNIEnv*, jclass,
                                                                                   jlong document, jobject,
                                                                                   jdouble width,
                                                                                   jdouble height) {
    return Barrier([&]() -> jlong {
        const TQlxGeomReal_Size size{width, height};
        return ToJ<jlong>(QlxPdf_Page_Create(FromJ(document), &size));
    });
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_Page_updateSizeNative(
    JNIEnv*, jclass, jlong page, jdouble left, jdouble bottom, jdouble right, jdouble top) {
    return Barrier([&]() -> jboolean {
        const TQlxGeomReal_Rectangle box{left, bottom, right, top};
        return ToJ<jboolean>(QlxPdf_Page_UpdateSize(FromJ(page), &box));
    });
}

extern "C" JNIEXPORT jobject JNICALL Java_com_calvorin_gantrel_pdf_Page_getSizeNative(JNIEnv* env, jclass,
                                                                                      jlong page) {
    return Barrier([&]() -> jobject {
        TQlxGeomReal_Size size{};
        if (!QlxPdf_Page_GetSize(FromJ(page), &size)) return nullptr;
        return MakeJSize(env, size);
    });
}

extern "C" JNIEXPORT jobject JNICALL Java_com_calvorin_gantrel_pdf_Page_getMediaBoxNative(JNIEnv* env, jclass,
                                                                                          jlong page) {
    return Barrier([&]() -> jobject { return BoxOut(env, page, QlxPdf_Page_GetMediaBox); });
}

extern "C" JNIEXPORT jobject JNICALL Java_com_calvorin_gantrel_pdf_Page_getBleedBoxNative(JNIEnv* env, jclass,
                                                                                          jlong page) {
    return Barrier([&]() -> jobject { return BoxOut(env, page, QlxPdf_Page_GetBleedBox); });
}

extern "C" JNIEXPORT jobject JNICALL Java_com_calvorin_gantrel_pdf_Page_getTrimBoxNative(JNIEnv* env, jclass,
                                                                                         jlong page) {
    return Barrier([&]() -> jobject { return BoxOut(env, page, QlxPdf_Page_GetTrimBox); });
}

extern "C" JNIEXPORT jobject JNICALL Java_com_calvorin_gantrel_pdf_Page_getArtBoxNative(JNIEnv* env, jclass,
                                                                                        jlong page) {
    return Barrier([&]() -> jobject { return BoxOut(env, page, QlxPdf_Page_GetArtBox); });
}
