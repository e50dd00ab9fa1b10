// Natives of the pdf.forms package written by hand: rectangles in and out,
// the optional font size and maximum length of text fields, boxed in and
// out, the choice-item list's remove, which hands back the item that was
// at the index, and a signature's date and contents bytes. The other
// natives of the package are generated.
#include <jni.h>

#include <cstdint>

#include "calvorin_gantrel_barrier.h"
#include "calvorin_gantrel_c.h"
#include "jcommon/jniconvert.h"
#include "jcommon/jniforward.h"
#include "jcommon/jniguards.h"
#include "jcommon/jnilist.h"

using namespace PDF::Java;

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_forms_Widget_getBoundingBoxNative(JNIEnv* env, jclass, jlong widget) {
    return Barrier([&]() -> jobject {
        TQlxGeomReal_Rectangle box{};
        if (!QlxPdfForms_Widget_GetBoundingBox(FromJ(widget), &box)) return nullptr;
        return MakeJRectangle(env, box);
    });
}

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_forms_Field_addNewWidgetNative(
    JNIEnv*, jclass, jlong field, jdouble left, jdouble bottom, jdouble right, jdouble top) {
    return Barrier([&]() -> jlong {
        const TQlxGeomReal_Rectangle box{left, bottom, right, top};
        return ToJ<jlong>(QlxPdfForms_Field_AddNewWidget(FromJ(field), &box));
    });
}

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_pdf_forms_RadioButton_addNewWidgetNative(
    JNIEnv*, jclass, jlong button, jdouble left, jdouble bottom, jdouble right, jdouble top) {
    return Barrier([&]() -> jlong {
        const TQlxGeomReal_Rectangle box{left, bottom, right, top};
        return ToJ<jlong>(QlxPdfForms_RadioButton_AddNewWidget(FromJ(button), &box));
    });
}

// An automatic size (0) reads as no size: null.
extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_forms_TextField_getFontSizeNative(JNIEnv* env, jclass, jlong field) {
    return Barrier([&]() -> jobject {
        double size = 0;
        if (!QlxPdfForms_TextField_GetFontSize(FromJ(field), &size)) return nullptr;
        return MakeJPrimitiveTypeDouble(env, &size);
    });
}

// Null passes no size, which the C function takes as automatic.
extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_forms_TextField_setFontSizeNative(
    JNIEnv* env, jclass, jlong field, jobject size) {
    return Barrier([&]() -> jboolean {
        double value = 0;
        double* given = nullptr;
        MakeCPrimitiveTypeDouble(env, size, value, given);
        return ToJ<jboolean>(QlxPdfForms_TextField_SetFontSize(FromJ(field), given));
    });
}

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_forms_GeneralTextField_getMaxLengthNative(JNIEnv* env, jclass, jlong field) {
    return Barrier([&]() -> jobject {
        int32_t length = 0;
        if (!QlxPdfForms_GeneralTextField_GetMaxLength(FromJ(field), &length)) return nullptr;
        const int value = length;
        return MakeJPrimitiveTypeInteger(env, &value);
    });
}

// Null passes no length, which removes the maximum.
extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_forms_GeneralTextField_setMaxLengthNative(
    JNIEnv* env, jclass, jlong field, jobject maxLength) {
    return Barrier([&]() -> jboolean {
        int value = 0;
        int* given = nullptr;
        MakeCPrimitiveTypeInteger(env, maxLength, value, given);
        const int32_t length = value;
        return ToJ<jboolean>(
            QlxPdfForms_GeneralTextField_SetMaxLength(FromJ(field), given != nullptr ? &length : nullptr));
    });
}

extern "C" JNIEXPORT jlong JNICALL
Java_com_calvorin_gantrel_pdf_forms_ChoiceItemList_removeNative(JNIEnv*, jclass, jlong list, jint index) {
    return Barrier([&]() -> jlong {
        TQlxPdfForms_ChoiceItemList* items = FromJ(list);
        return RemoveFromList(items, index, &QlxPdfForms_ChoiceItemList_Get,
                              &QlxPdfForms_ChoiceItemList_Remove);
    });
}

// The signing date as the signature data claim it, nothing verified.
extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_forms_SignedSignatureField_getDateNative(JNIEnv* env, jclass, jlong field) {
    return Barrier([&]() -> jobject {
        TQlxSys_Date date{};
        if (!QlxPdfForms_SignedSignatureField_GetDate(FromJ(field), &date)) return nullptr;
        return MakeJOffsetDateTime(env, &date);
    });
}

// The C function answers 0 on every failure, so a failure gives an empty
// array, the last error telling which.
extern "C" JNIEXPORT jbyteArray JNICALL
Java_com_calvorin_gantrel_pdf_forms_SignedSignatureField_getSignatureContentsNative(JNIEnv* env, jclass,
                                                                                    jlong field) {
    return Barrier([&]() -> jbyteArray {
        return ByteArrayOut(env, [&](unsigned char* buffer, long long size) {
            return static_cast<long long>(QlxPdfForms_SignedSignatureField_GetSignatureContents(
                FromJ(field), buffer, static_cast<size_t>(size)));
        });
    });
}
