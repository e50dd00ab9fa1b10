// Natives of the pdf.annotations package written by hand: the creators,
// which take points and rectangles as separate numbers, texts and an
// optional stamp height as a boxed Double; rectangles and points out as
// value objects; markup dates out as OffsetDateTime and in behind an
// absence flag. The other natives of the package are generated.
#include <jni.h>

#include "calvorin_gantrel_barrier.h"
#include "calvorin_gantrel_c.h"
#include "jcommon/jniconvert.h"
#include "jcommon/jniforward.h"
#include "jcommon/jniguards.h"

using namespace PDF::Java;

namespace {

// Both date getters below pass a callable that has already captured its handle, so this helper
// deals only with the date itself. A false answer from get becomes a Java null, and the date
// struct is then not converted at all.
template <class F>
jobject DateOut(JNIEnv* env, F get) {
    TQlxSys_Date date{};
    return get(&date) ? MakeJOffsetDateTime(env, &date) : nullptr;
}

// FromJ's result takes on the pointer type its context asks for, so the return type here is what
// turns the plain jlong into a MarkupInfo handle.
TQlxPdfAnnots_MarkupInfo* Info(jlong info) {
    return FromJ(info);
}

TQlxPdfAnnots_LineAnnotation* Line(jlong line) {
    return FromJ(line);
}

// A text stamp with its height given or not (null); raw text when create
// takes one.
template <class F>
jlong TextStamp(JNIEnv* env, jdouble x, jdouble y, jobject height, F create) {
    // The pointer, not the number, says whether a height was given. A boxed 12.5 leaves 12.5 in
    // value and given pointing at it; null leaves given null. A boxed 0.0 therefore still differs
    // from no height.
    double value = 0;
    double* given = nullptr;
    MakeCPrimitiveTypeDouble(env, height, value, given);
    const TQlxGeomReal_Point position{x, y};
    // Both pointers refer to locals of this function, so create must finish with them before it
    // returns and must not keep them.
    return ToJ<jlong>(create(&position, given));
}

}  // namespace

// ---- Boxes and points -----------------------------------------------------------

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_annotations_Annotation_getBoundingBoxNative(JNIEnv* env, jclass,
                                                                          jlong annotation) {
    return Barrier([&]() -> jobject {
        return RecordOut<TQlxGeomReal_Rectangle>(
            env,
            [&](TQlxGeomReal_Rectangle* box) {
                return QlxPdfAnnots_Annotation_GetBoundingBox(FromJ(annotation), box);
            },
            MakeJRectangle);
    });
}

// The JVM finds this function by its exported name, built from the Java package, class and method.
// Renaming either side alone still compiles and fails when Java first calls the method. The jclass
// parameter shows that the Java method is static, which is why the handle comes as an argument.
extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_annotations_Popup_getBoundingBoxNative(JNIEnv* env, jclass, jlong popup) {
    return Barrier([&]() -> jobject {
        return RecordOut<TQlxGeomReal_Rectangle>(
            env,
            [&](TQlxGeomReal_Rectangle* box) { return QlxPdfAnnots_Popup_GetBoundingBox(FromJ(popup), box); },
            MakeJRectangle);
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_annotations_LineAnnotation_getStartNative(JNIEnv* env, jclass, jlong line) {
    return Barrier([&]() -> jobject {
        // The getter fills a C struct through the pointer it is given, and MakeJPoint turns that
        // struct into the Java object. The struct type, the getter's parameter and the maker must
        // therefore agree.
        return RecordOut<TQlxGeomReal_Point>(
            env,
            [&](TQlxGeomReal_Point* point) {
                return QlxPdfAnnots_LineAnnotation_GetStart(Line(line), point);
            },
            MakeJPoint);
    });
}

// Start and end are read by two separate calls, so a change to the line between them can give a
// pair that never existed together.
extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_annotations_LineAnnotation_getEndNative(JNIEnv* env, jclass, jlong line) {
    return Barrier([&]() -> jobject {
        return RecordOut<TQlxGeomReal_Point>(
            env,
            [&](TQlxGeomReal_Point* point) { return QlxPdfAnnots_LineAnnotation_GetEnd(Line(line), point); },
            MakeJPoint);
    });
}

// ---- Markup dates -----------------------------------------------------------------

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_annotations_MarkupInfo_getCreationDateNative(JNIEnv* env, jclass, jlong info) {
    return Barrier([&]() -> jobject {
        // The inner lambda captures info by reference, which holds because DateOut calls it before
        // returning.
        return DateOut(env, [&](TQlxSys_Date* date) {
            return QlxPdfAnnots_MarkupInfo_GetCreationDate(Info(info), date);
        });
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_annotations_MarkupInfo_getModificationDateNative(JNIEnv* env, jclass,
                                                                               jlong info) {
    return Barrier([&]() -> jobject {
        return DateOut(env, [&](TQlxSys_Date* date) {
            return QlxPdfAnnots_MarkupInfo_GetModificationDate(Info(info), date);
        });
    });
}

// A Java int cannot be null, so the seven numbers arrive even when there is no date, and
// dateIsNull is what tells the two cases apart. No Java object is read here, hence the unnamed
// env.
extern "C" JNIEXPORT jboolean JNICALL
Java_com_calvorin_gantrel_pdf_annotations_MarkupInfo_setCreationDateNative(JNIEnv*, jclass, jlong info,
                                                                           jboolean dateIsNull, jint year,
                                                                           jint month, jint day, jint hour,
                                                                           jint minute, jint second,
                                                                           jint offsetSeconds) {
    return Barrier([&]() -> jboolean {
        // This is the storage DateIn works on. It is declared here because the pointer DateIn
        // returns may refer to it and must stay valid until the C setter has returned.
        TQlxSys_Date date{};
        return ToJ<jboolean>(QlxPdfAnnots_MarkupInfo_SetCreationDate(
            Info(info), DateIn(date, dateIsNull, year, month, day, hour, minute, second, offsetSeconds)));
    });
}

extern "C" JNIEXPORT jboolean JNICALL
Java_com_calvorin_gantrel_pdf_annotations_MarkupInfo_setModificationDateNative(
    JNIEnv*, jclass, jlong info, jboolean dateIsNull, jint year, jint month, jint day, jint hour, jint minute,
    jint second, jint offsetSeconds) {
    return Barrier([&]() -> jboolean {
        TQlxSys_Date date{};
        // The date parts all have the same type, so two of them swapped on the way to DateIn would
        // still compile. Keep their order equal to that of the parameters.
        return ToJ<jboolean>(QlxPdfAnnots_MarkupInfo_SetModificationDate(
            Info(info), DateIn(date, dateIsNull, year, month, day, hour, minute, second, offsetSeconds)));
    });
}

// ---- Creators -------------------------------------------------------------------

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_annotations_StickyNote_createNative(
    JNIEnv* env, jclass, jlong document, jobject, jdouble x, jdouble y, jstring content, jlong paint,
    jobject) {
    return Barrier([&]() -> jlong {
        // The guard must live until the C function has returned, since text.Chars() is read during
        // that call. Its destructor runs when the lambda ends, on the refused path as well.
        const CJStringParamGuard text(env, content);
        // Checked before Chars() is used, so a text that could not be taken over creates no
        // annotation.
        if (!text.Ok()) return RefusedText<jlong>();
        const TQlxGeomReal_Point topLeft{x, y};
        return ToJ<jlong>(
            QlxPdfAnnots_StickyNote_CreateW(FromJ(document), &topLeft, text.Chars(), FromJ(paint)));
    });
}

// The unnamed jobject parameters are not read. As JNI arguments they are local references, so the
// objects passed in them stay reachable for the garbage collector until this call returns.
extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_annotations_FileAttachment_createNative(
    JNIEnv*, jclass, jlong document, jobject, jdouble x, jdouble y, jlong file, jobject, jlong paint,
    jobject) {
    return Barrier([&]() -> jlong {
        const TQlxGeomReal_Point topLeft{x, y};
        return ToJ<jlong>(
            QlxPdfAnnots_FileAttachment_Create(FromJ(document), &topLeft, FromJ(file), FromJ(paint)));
    });
}

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_annotations_TextStamp_createNative(
    JNIEnv* env, jclass, jlong document, jobject, jdouble x, jdouble y, jobject height, jint textType) {
    return Barrier([&]() -> jlong {
        // TextStamp supplies position and the optional height, while this lambda adds the document
        // and textType. The type goes on as the plain number Java sent.
        return TextStamp(env, x, y, height, [&](const TQlxGeomReal_Point* position, const double* given) {
            return QlxPdfAnnots_TextStamp_Create(FromJ(document), position, given, textType);
        });
    });
}

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_annotations_TextStamp_createRawNative(
    JNIEnv* env, jclass, jlong document, jobject, jdouble x, jdouble y, jobject height, jint textType,
    jstring text) {
    return Barrier([&]() -> jlong {
        // Declared outside the lambda passed to TextStamp, so the characters outlive the create
        // call made inside it.
        const CJStringParamGuard raw(env, text);
        if (!raw.Ok()) return RefusedText<jlong>();
        return TextStamp(env, x, y, height, [&](const TQlxGeomReal_Point* position, const double* given) {
            return QlxPdfAnnots_TextStamp_CreateRawW(FromJ(document), position, given, textType, raw.Chars());
        });
    });
}

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_annotations_CustomStamp_createNative(
    JNIEnv*, jclass, jlong document, jobject, jdouble left, jdouble bottom, jdouble right, jdouble top) {
    return Barrier([&]() -> jlong {
        // The braces fill the struct by position: left, bottom, right, top. For a box from (10,
        // 20) to (110, 70) that is 10, 20, 110, 70. All four are doubles, so a wrong order would
        // compile.
        const TQlxGeomReal_Rectangle box{left, bottom, right, top};
        return ToJ<jlong>(QlxPdfAnnots_CustomStamp_Create(FromJ(document), &box));
    });
}

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_annotations_FreeText_createNative(
    JNIEnv* env, jclass, jlong document, jobject, jdouble left, jdouble bottom, jdouble right, jdouble top,
    jstring content, jlong paint, jobject, jlong stroke, jobject) {
    return Barrier([&]() -> jlong {
        const CJStringParamGuard text(env, content);
        if (!text.Ok()) return RefusedText<jlong>();
        const TQlxGeomReal_Rectangle box{left, bottom, right, top};
        // FromJ adapts to each parameter's type, so exchanging paint and stroke here would compile
        // and hand over the wrong handles.
        return ToJ<jlong>(
            QlxPdfAnnots_FreeText_CreateW(FromJ(document), &box, text.Chars(), FromJ(paint), FromJ(stroke)));
    });
}

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_annotations_LineAnnotation_createNative(
    JNIEnv*, jclass, jlong document, jobject, jdouble x1, jdouble y1, jdouble x2, jdouble y2, jlong stroke,
    jobject) {
    return Barrier([&]() -> jlong {
        // Start takes the first coordinate pair and end the second, matching the order in which
        // both addresses are passed on.
        const TQlxGeomReal_Point start{x1, y1}, end{x2, y2};
        return ToJ<jlong>(QlxPdfAnnots_LineAnnotation_Create(FromJ(document), &start, &end, FromJ(stroke)));
    });
}

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_annotations_RectangleAnnotation_createNative(
    JNIEnv*, jclass, jlong document, jobject, jdouble left, jdouble bottom, jdouble right, jdouble top,
    jlong stroke, jobject, jlong fill, jobject) {
    return Barrier([&]() -> jlong {
        const TQlxGeomReal_Rectangle box{left, bottom, right, top};
        // Stroke comes before fill, both in the Java signature and in the C call.
        return ToJ<jlong>(
            QlxPdfAnnots_RectangleAnnotation_Create(FromJ(document), &box, FromJ(stroke), FromJ(fill)));
    });
}

// Takes the same arguments in the same order as the rectangle creator, so a change to the Java
// signature of one does not carry over to the other.
extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_annotations_EllipseAnnotation_createNative(
    JNIEnv*, jclass, jlong document, jobject, jdouble left, jdouble bottom, jdouble right, jdouble top,
    jlong stroke, jobject, jlong fill, jobject) {
    return Barrier([&]() -> jlong {
        const TQlxGeomReal_Rectangle box{left, bottom, right, top};
        return ToJ<jlong>(
            QlxPdfAnnots_EllipseAnnotation_Create(FromJ(document), &box, FromJ(stroke), FromJ(fill)));
    });
}
