// Natives of the pdf.content package that do more than forward: resources
// made from Java streams and arrays, dash arrays, colours and samples handed
// out as Java arrays, sizes as value objects, optional font metrics, and the
// points, rectangles and transforms the generators take as separate numbers.
#include <jni.h>

#include <cstddef>
#include <cstdint>

#include "calvorin_gantrel_barrier.h"
#include "calvorin_gantrel_c.h"
#include "jcommon/jniconvert.h"
#include "jcommon/jniforward.h"
#include "jcommon/jniguards.h"
#include "jcommon/jnistream.h"

using namespace PDF::Java;

namespace {

// The image type of the extract natives: none when the flag says so,
// whatever the int holds, so that the image's default type is written.
const TQlxPdfContent_ImageType* ImageTypeIn(const TQlxPdfContent_ImageType& type, jboolean typeIsNull) {
    return typeIsNull != JNI_FALSE ? nullptr : &type;
}

template <class THandle, class F>
jobject IntegerSizeOut(JNIEnv* env, jlong handle, F get) {
    TQlxGeomInt_Size size{};
    if (!get(static_cast<THandle*>(FromJ(handle)), &size)) return nullptr;
    return MakeJIntegerSize(env, size.width, size.height);
}

template <class TResource, class F>
jlong CreateFromStream(JNIEnv* env, jlong document, jobject stream, F create) {
    const CJStreamParam descriptor(env, stream);
    return ToJ<jlong>(create(static_cast<TQlxPdf_Document*>(FromJ(document)), descriptor.Get()));
}

template <class THandle, class F>
jboolean ExtractToStream(JNIEnv* env, jlong handle, jobject stream, jint imageType, jboolean imageTypeIsNull,
                         F extract) {
    const CJStreamParam descriptor(env, stream);
    const TQlxPdfContent_ImageType type = imageType;
    return ToJ<jboolean>(
        extract(static_cast<THandle*>(FromJ(handle)), descriptor.Get(), ImageTypeIn(type, imageTypeIsNull)));
}

template <class THandle, class F>
jdouble ResolutionOf(jlong handle, jdouble a, jdouble b, jdouble c, jdouble d, jdouble e, jdouble f, F get) {
    const TQlxGeomReal_AffineTransform transform{a, b, c, d, e, f};
    return get(static_cast<THandle*>(FromJ(handle)), &transform);
}

template <class F>
jboolean WithPoint(jlong generator, jdouble x, jdouble y, F call) {
    const TQlxGeomReal_Point point{x, y};
    return ToJ<jboolean>(call(FromJ(generator), &point));
}

template <class F>
jboolean WithRectangle(jlong generator, jdouble left, jdouble bottom, jdouble right, jdouble top, F call) {
    const TQlxGeomReal_Rectangle rectangle{left, bottom, right, top};
    return ToJ<jboolean>(call(FromJ(generator), &rectangle));
}

}  // namespace

// ---- Strokes and paints -----------------------------------------------------------

extern "C" JNIEXPORT jdoubleArray JNICALL
Java_com_calvorin_gantrel_pdf_content_Stroke_getDashArrayNative(JNIEnv* env, jclass, jlong stroke) {
    return Barrier([&]() -> jdoubleArray {
        return DoubleArrayOut(env, [&](double* buffer, long long size) {
            return QlxPdfContent_Stroke_GetDashArray(FromJ(stroke), buffer, static_cast<size_t>(size));
        });
    });
}

// A null array passes no values and the count 0: a solid line.
extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_content_Stroke_setDashArrayNative(
    JNIEnv* env, jclass, jlong stroke, jdoubleArray dashArray) {
    return Barrier([&]() -> jboolean {
        const CJDoubleArrayParamGuard values(env, dashArray);
        if (dashArray != nullptr && values.Elements() == nullptr)
            return JNI_FALSE;  // the runtime's exception is pending
        return ToJ<jboolean>(
            QlxPdfContent_Stroke_SetDashArray(FromJ(stroke), values.Elements(), values.Count()));
    });
}

// A null colour passes no values and the count 0, which the C function
// refuses for a colour space with components.
extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_content_Paint_createNative(
    JNIEnv* env, jclass, jlong document, jobject, jlong colorSpace, jobject, jdoubleArray color,
    jlong transparency, jobject) {
    return Barrier([&]() -> jlong {
        const CJDoubleArrayParamGuard values(env, color);
        if (color != nullptr && values.Elements() == nullptr) return 0;
        return ToJ<jlong>(QlxPdfContent_Paint_Create(FromJ(document), FromJ(colorSpace), values.Elements(),
                                                     static_cast<size_t>(values.Count()),
                                                     FromJ(transparency)));
    });
}

extern "C" JNIEXPORT jdoubleArray JNICALL
Java_com_calvorin_gantrel_pdf_content_Paint_getColorNative(JNIEnv* env, jclass, jlong paint) {
    return Barrier([&]() -> jdoubleArray {
        return DoubleArrayOut(env, [&](double* buffer, long long size) {
            return QlxPdfContent_Paint_GetColor(FromJ(paint), buffer, static_cast<size_t>(size));
        });
    });
}

// ---- Colour spaces, images, image masks and fonts from Java streams ---------------

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_content_IccBasedColorSpace_createNative(
    JNIEnv* env, jclass, jlong document, jobject, jobject profile) {
    return Barrier([&]() -> jlong {
        return CreateFromStream<TQlxPdfContent_IccBasedColorSpace>(env, document, profile,
                                                                   QlxPdfContent_IccBasedColorSpace_Create);
    });
}

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_content_Image_createNative(
    JNIEnv* env, jclass, jlong document, jobject, jobject file) {
    return Barrier([&]() -> jlong {
        return CreateFromStream<TQlxPdfContent_Image>(env, document, file, QlxPdfContent_Image_Create);
    });
}

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_content_ImageMask_createNative(
    JNIEnv* env, jclass, jlong document, jobject, jobject file) {
    return Barrier([&]() -> jlong {
        return CreateFromStream<TQlxPdfContent_ImageMask>(env, document, file,
                                                          QlxPdfContent_ImageMask_Create);
    });
}

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_content_Font_createNative(
    JNIEnv* env, jclass, jlong document, jobject, jobject file, jboolean embed) {
    return Barrier([&]() -> jlong {
        return CreateFromStream<TQlxPdfContent_Font>(
            env, document, file, [&](TQlxPdf_Document* target, const TQlxSys_StreamDescriptor* descriptor) {
                return QlxPdfContent_Font_Create(target, descriptor, FromJ(embed));
            });
    });
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_content_Image_extractNative(
    JNIEnv* env, jclass, jlong image, jobject stream, jint imageType, jboolean imageTypeIsNull) {
    return Barrier([&]() -> jboolean {
        return ExtractToStream<TQlxPdfContent_Image>(env, image, stream, imageType, imageTypeIsNull,
                                                     QlxPdfContent_Image_Extract);
    });
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_content_ImageMask_extractNative(
    JNIEnv* env, jclass, jlong mask, jobject stream, jint imageType, jboolean imageTypeIsNull) {
    return Barrier([&]() -> jboolean {
        return ExtractToStream<TQlxPdfContent_ImageMask>(env, mask, stream, imageType, imageTypeIsNull,
                                                         QlxPdfContent_ImageMask_Extract);
    });
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_content_Image_redactNative(
    JNIEnv*, jclass, jlong image, jdouble left, jdouble bottom, jdouble right, jdouble top) {
    return Barrier([&]() -> jboolean {
        return WithRectangle(image, left, bottom, right, top, QlxPdfContent_Image_Redact);
    });
}

extern "C" JNIEXPORT jdouble JNICALL Java_com_calvorin_gantrel_pdf_content_Image_getResolutionNative(
    JNIEnv*, jclass, jlong image, jdouble a, jdouble b, jdouble c, jdouble d, jdouble e, jdouble f) {
    return Barrier([&]() -> jdouble {
        return ResolutionOf<TQlxPdfContent_Image>(image, a, b, c, d, e, f, QlxPdfContent_Image_GetResolution);
    });
}

extern "C" JNIEXPORT jdouble JNICALL Java_com_calvorin_gantrel_pdf_content_ImageMask_getResolutionNative(
    JNIEnv*, jclass, jlong mask, jdouble a, jdouble b, jdouble c, jdouble d, jdouble e, jdouble f) {
    return Barrier([&]() -> jdouble {
        return ResolutionOf<TQlxPdfContent_ImageMask>(mask, a, b, c, d, e, f,
                                                      QlxPdfContent_ImageMask_GetResolution);
    });
}

extern "C" JNIEXPORT jobject JNICALL Java_com_calvorin_gantrel_pdf_content_Image_getSizeNative(JNIEnv* env,
                                                                                               jclass,
                                                                                               jlong image) {
    return Barrier([&]() -> jobject {
        return IntegerSizeOut<TQlxPdfContent_Image>(env, image, QlxPdfContent_Image_GetSize);
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_content_ImageMask_getSizeNative(JNIEnv* env, jclass, jlong mask) {
    return Barrier([&]() -> jobject {
        return IntegerSizeOut<TQlxPdfContent_ImageMask>(env, mask, QlxPdfContent_ImageMask_GetSize);
    });
}

// The C function answers 0 when it fails: an empty array then, the code in
// the last error. Data that end early (fewer bytes than counted) give null.
extern "C" JNIEXPORT jbyteArray JNICALL
Java_com_calvorin_gantrel_pdf_content_Image_getSamplesNative(JNIEnv* env, jclass, jlong image) {
    return Barrier([&]() -> jbyteArray {
        return ByteArrayOut(env, [&](unsigned char* buffer, long long size) {
            return QlxPdfContent_Image_GetSamples(FromJ(image), buffer, static_cast<size_t>(size));
        });
    });
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_content_Image_setSamplesNative(
    JNIEnv* env, jclass, jlong image, jbyteArray samples) {
    return Barrier([&]() -> jboolean {
        const CJByteArrayParamGuard bytes(env, samples);
        if (samples != nullptr && bytes.Elements() == nullptr) return JNI_FALSE;
        return ToJ<jboolean>(QlxPdfContent_Image_SetSamples(
            FromJ(image), reinterpret_cast<const unsigned char*>(bytes.Elements()),
            static_cast<size_t>(bytes.Count())));
    });
}

extern "C" JNIEXPORT jobject JNICALL Java_com_calvorin_gantrel_pdf_content_Font_getWeightNative(JNIEnv* env,
                                                                                                jclass,
                                                                                                jlong font) {
    return Barrier([&]() -> jobject {
        int32_t weight = 0;
        if (!QlxPdfContent_Font_GetWeight(FromJ(font), &weight)) return nullptr;
        const int value = weight;
        return MakeJPrimitiveTypeInteger(env, &value);
    });
}

extern "C" JNIEXPORT jobject JNICALL Java_com_calvorin_gantrel_pdf_content_Font_getLeadingNative(JNIEnv* env,
                                                                                                 jclass,
                                                                                                 jlong font) {
    return Barrier([&]() -> jobject {
        double leading = 0;
        if (!QlxPdfContent_Font_GetLeading(FromJ(font), &leading)) return nullptr;
        return MakeJPrimitiveTypeDouble(env, &leading);
    });
}

// ---- Groups ---------------------------------------------------------------------------

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_content_Group_createNative(
    JNIEnv*, jclass, jlong document, jobject, jdouble width, jdouble height) {
    return Barrier([&]() -> jlong {
        const TQlxGeomReal_Size size{width, height};
        return ToJ<jlong>(QlxPdfContent_Group_Create(FromJ(document), &size));
    });
}

extern "C" JNIEXPORT jobject JNICALL Java_com_calvorin_gantrel_pdf_content_Group_getSizeNative(JNIEnv* env,
                                                                                               jclass,
                                                                                               jlong group) {
    return Barrier([&]() -> jobject {
        TQlxGeomReal_Size size{};
        if (!QlxPdfContent_Group_GetSize(FromJ(group), &size)) return nullptr;
        return MakeJSize(env, size);
    });
}

// ---- Path generator -------------------------------------------------------------------

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_content_PathGenerator_moveToNative(
    JNIEnv*, jclass, jlong generator, jdouble x, jdouble y) {
    return Barrier(
        [&]() -> jboolean { return WithPoint(generator, x, y, QlxPdfContent_PathGenerator_MoveTo); });
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_content_PathGenerator_lineToNative(
    JNIEnv*, jclass, jlong generator, jdouble x, jdouble y) {
    return Barrier(
        [&]() -> jboolean { return WithPoint(generator, x, y, QlxPdfContent_PathGenerator_LineTo); });
}

// The first control point, the second, then the end point.
extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_content_PathGenerator_bezierToNative(
    JNIEnv*, jclass, jlong generator, jdouble x1, jdouble y1, jdouble x2, jdouble y2, jdouble x3,
    jdouble y3) {
    return Barrier([&]() -> jboolean {
        const TQlxGeomReal_Point control1{x1, y1}, control2{x2, y2}, end{x3, y3};
        return ToJ<jboolean>(
            QlxPdfContent_PathGenerator_BezierTo(FromJ(generator), &control1, &control2, &end));
    });
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_content_PathGenerator_addRectangleNative(
    JNIEnv*, jclass, jlong generator, jdouble left, jdouble bottom, jdouble right, jdouble top) {
    return Barrier([&]() -> jboolean {
        return WithRectangle(generator, left, bottom, right, top, QlxPdfContent_PathGenerator_AddRectangle);
    });
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_content_PathGenerator_addCircleNative(
    JNIEnv*, jclass, jlong generator, jdouble x, jdouble y, jdouble radius) {
    return Barrier([&]() -> jboolean {
        const TQlxGeomReal_Point center{x, y};
        return ToJ<jboolean>(QlxPdfContent_PathGenerator_AddCircle(FromJ(generator), &center, radius));
    });
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_content_PathGenerator_addEllipseNative(
    JNIEnv*, jclass, jlong generator, jdouble left, jdouble bottom, jdouble right, jdouble top) {
    return Barrier([&]() -> jboolean {
        return WithRectangle(generator, left, bottom, right, top, QlxPdfContent_PathGenerator_AddEllipse);
    });
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_content_PathGenerator_addArcNative(
    JNIEnv*, jclass, jlong generator, jdouble left, jdouble bottom, jdouble right, jdouble top,
    jdouble alpha1, jdouble alpha2) {
    return Barrier([&]() -> jboolean {
        const TQlxGeomReal_Rectangle rectangle{left, bottom, right, top};
        return ToJ<jboolean>(
            QlxPdfContent_PathGenerator_AddArc(FromJ(generator), &rectangle, alpha1, alpha2));
    });
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_content_PathGenerator_addPieNative(
    JNIEnv*, jclass, jlong generator, jdouble left, jdouble bottom, jdouble right, jdouble top,
    jdouble alpha1, jdouble alpha2) {
    return Barrier([&]() -> jboolean {
        const TQlxGeomReal_Rectangle rectangle{left, bottom, right, top};
        return ToJ<jboolean>(
            QlxPdfContent_PathGenerator_AddPie(FromJ(generator), &rectangle, alpha1, alpha2));
    });
}

// ---- Content generator ----------------------------------------------------------------

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_content_ContentGenerator_transformNative(
    JNIEnv*, jclass, jlong generator, jdouble a, jdouble b, jdouble c, jdouble d, jdouble e, jdouble f) {
    return Barrier([&]() -> jboolean {
        const TQlxGeomReal_AffineTransform transform{a, b, c, d, e, f};
        return ToJ<jboolean>(QlxPdfContent_ContentGenerator_Transform(FromJ(generator), &transform));
    });
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_content_ContentGenerator_paintImageNative(
    JNIEnv*, jclass, jlong generator, jlong image, jobject, jdouble left, jdouble bottom, jdouble right,
    jdouble top) {
    return Barrier([&]() -> jboolean {
        const TQlxGeomReal_Rectangle target{left, bottom, right, top};
        return ToJ<jboolean>(
            QlxPdfContent_ContentGenerator_PaintImage(FromJ(generator), FromJ(image), &target));
    });
}

extern "C" JNIEXPORT jboolean JNICALL
Java_com_calvorin_gantrel_pdf_content_ContentGenerator_paintImageMaskNative(JNIEnv*, jclass, jlong generator,
                                                                            jlong mask, jobject, jdouble left,
                                                                            jdouble bottom, jdouble right,
                                                                            jdouble top, jlong paint,
                                                                            jobject) {
    return Barrier([&]() -> jboolean {
        const TQlxGeomReal_Rectangle target{left, bottom, right, top};
        return ToJ<jboolean>(QlxPdfContent_ContentGenerator_PaintImageMask(FromJ(generator), FromJ(mask),
                                                                           &target, FromJ(paint)));
    });
}

// The target rectangle is given when the flag is true, the opposite sense of
// the absence flags elsewhere.
extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_content_ContentGenerator_paintGroupNative(
    JNIEnv*, jclass, jlong generator, jlong group, jobject, jboolean hasTargetRectangle, jdouble left,
    jdouble bottom, jdouble right, jdouble top, jlong transparency, jobject) {
    return Barrier([&]() -> jboolean {
        const TQlxGeomReal_Rectangle target{left, bottom, right, top};
        const TQlxGeomReal_Rectangle* given = hasTargetRectangle != JNI_FALSE ? &target : nullptr;
        return ToJ<jboolean>(QlxPdfContent_ContentGenerator_PaintGroup(FromJ(generator), FromJ(group), given,
                                                                       FromJ(transparency)));
    });
}

// ---- Text generator -------------------------------------------------------------------

// The location is given when the flag is true.
extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_content_TextGenerator_newNative(
    JNIEnv*, jclass, jlong text, jobject, jlong font, jobject, jdouble fontSize, jboolean hasLocation,
    jdouble x, jdouble y) {
    return Barrier([&]() -> jlong {
        const TQlxGeomReal_Point location{x, y};
        const TQlxGeomReal_Point* given = hasLocation != JNI_FALSE ? &location : nullptr;
        return ToJ<jlong>(QlxPdfContent_TextGenerator_New(FromJ(text), FromJ(font), fontSize, given));
    });
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_content_TextGenerator_moveToNative(
    JNIEnv*, jclass, jlong generator, jdouble x, jdouble y) {
    return Barrier(
        [&]() -> jboolean { return WithPoint(generator, x, y, QlxPdfContent_TextGenerator_MoveTo); });
}
