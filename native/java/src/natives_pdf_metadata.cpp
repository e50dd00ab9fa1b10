// Natives of the pdf package that do more than forward, for what a document
// says about itself: its permissions as an optional number, metadata and
// file references made from Java streams and dates, their dates read back,
// and the XMP packet and embedded data handed out as library streams.
#include <jni.h>

#include "calvorin_gantrel_barrier.h"
#include "calvorin_gantrel_c.h"
#include "jcommon/jniconvert.h"
#include "jcommon/jniforward.h"
#include "jcommon/jniguards.h"
#include "jcommon/jnistream.h"

using namespace PDF::Java;

namespace {

constexpr const char* kNativeStreamClass = "Lcom/calvorin/gantrel/internal/NativeStream;";

// A date getter's answer: the date, or null when there is none or the call
// failed (the last error tells which).
template <class THandle, class F>
jobject DateOut(JNIEnv* env, jlong handle, F get) {
    TQlxSys_Date date{};
    if (!get(static_cast<THandle*>(FromJ(handle)), &date)) return nullptr;
    return MakeJOffsetDateTime(env, &date);
}

// A stream getter's answer: a NativeStream owning the reference the filled
// descriptor holds, or null. When the Java object cannot be made the
// reference is given back at once, with the runtime's exception pending.
template <class THandle, class F>
jobject StreamOut(JNIEnv* env, jlong handle, F get) {
    TQlxSys_StreamDescriptor descriptor{};
    if (!get(static_cast<THandle*>(FromJ(handle)), &descriptor)) return nullptr;
    const jobject stream = CreateJNativeStream(env, descriptor, kNativeStreamClass);
    if (stream == nullptr) QlxSys_StreamDescriptor_Release(&descriptor);
    return stream;
}

}  // namespace

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_Document_getPermissionsNative(JNIEnv* env, jclass, jlong document) {
    return Barrier([&]() -> jobject {
        TQlxPdf_Permission permissions = 0;
        if (!QlxPdf_Document_GetPermissions(FromJ(document), &permissions)) return nullptr;
        const int value = permissions;
        return MakeJPrimitiveTypeInteger(env, &value);
    });
}

// A null stream, or one lacking the stream methods, passes no descriptor:
// the metadata is then made empty.
extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_Metadata_createNative(JNIEnv* env, jclass,
                                                                                       jlong document,
                                                                                       jobject, jobject xmp) {
    return Barrier([&]() -> jlong {
        const CJStreamParam descriptor(env, xmp);
        return ToJ<jlong>(QlxPdf_Metadata_Create(FromJ(document), descriptor.Get()));
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_Metadata_getCreationDateNative(JNIEnv* env, jclass, jlong metadata) {
    return Barrier([&]() -> jobject {
        return DateOut<TQlxPdf_Metadata>(env, metadata, QlxPdf_Metadata_GetCreationDate);
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_Metadata_getModificationDateNative(JNIEnv* env, jclass, jlong metadata) {
    return Barrier([&]() -> jobject {
        return DateOut<TQlxPdf_Metadata>(env, metadata, QlxPdf_Metadata_GetModificationDate);
    });
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_Metadata_setCreationDateNative(
    JNIEnv*, jclass, jlong metadata, jboolean dateIsNull, jint year, jint month, jint day, jint hour,
    jint minute, jint second, jint offsetSeconds) {
    return Barrier([&]() -> jboolean {
        TQlxSys_Date date{};
        const TQlxSys_Date* given =
            DateIn(date, dateIsNull, year, month, day, hour, minute, second, offsetSeconds);
        return ToJ<jboolean>(QlxPdf_Metadata_SetCreationDate(FromJ(metadata), given));
    });
}

extern "C" JNIEXPORT jobject JNICALL Java_com_calvorin_gantrel_pdf_Metadata_getXmpNative(JNIEnv* env, jclass,
                                                                                         jlong metadata) {
    return Barrier(
        [&]() -> jobject { return StreamOut<TQlxPdf_Metadata>(env, metadata, QlxPdf_Metadata_GetXmp); });
}

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_FileReference_createNative(
    JNIEnv* env, jclass, jlong document, jobject, jobject data, jstring name, jstring mediaType,
    jstring description, jboolean dateIsNull, jint year, jint month, jint day, jint hour, jint minute,
    jint second, jint offsetSeconds) {
    return Barrier([&]() -> jlong {
        const CJStringParamGuard nameText(env, name);
        const CJStringParamGuard mediaTypeText(env, mediaType);
        const CJStringParamGuard descriptionText(env, description);
        if (!nameText.Ok() || !mediaTypeText.Ok() || !descriptionText.Ok()) return 0;
        TQlxSys_Date date{};
        const TQlxSys_Date* given =
            DateIn(date, dateIsNull, year, month, day, hour, minute, second, offsetSeconds);
        const CJStreamParam descriptor(env, data);
        return ToJ<jlong>(QlxPdf_FileReference_CreateW(FromJ(document), descriptor.Get(), nameText.Chars(),
                                                       mediaTypeText.Chars(), descriptionText.Chars(),
                                                       given));
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_FileReference_getModificationDateNative(JNIEnv* env, jclass, jlong file) {
    return Barrier([&]() -> jobject {
        return DateOut<TQlxPdf_FileReference>(env, file, QlxPdf_FileReference_GetModificationDate);
    });
}

extern "C" JNIEXPORT jobject JNICALL Java_com_calvorin_gantrel_pdf_FileReference_getDataNative(JNIEnv* env,
                                                                                               jclass,
                                                                                               jlong file) {
    return Barrier([&]() -> jobject {
        return StreamOut<TQlxPdf_FileReference>(env, file, QlxPdf_FileReference_GetData);
    });
}
