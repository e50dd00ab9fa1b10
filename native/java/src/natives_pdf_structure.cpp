// Natives of the pdf.structure package written by hand: the bounding box of
// a structure element, which crosses as a Rectangle out and as four doubles
// behind an absence flag in. The other natives of the package are generated.
#include <jni.h>

#include "calvorin_gantrel_barrier.h"
#include "calvorin_gantrel_c.h"
#include "jcommon/jniconvert.h"
#include "jcommon/jniforward.h"

using namespace PDF::Java;

extern "C" JNIEXPORT jobject JNICALL
Java_com_calvorin_gantrel_pdf_structure_Node_getBoundingBoxNative(JNIEnv* env, jclass, jlong node) {
    return Barrier([&]() -> jobject {
        TQlxGeomReal_Rectangle box{};
        if (!QlxPdfStructure_Node_GetBoundingBox(FromJ(node), &box)) return nullptr;
        return MakeJRectangle(env, box);
    });
}

// The flag comes before the four values, which a true flag leaves unread.
extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_pdf_structure_Node_setBoundingBoxNative(
    JNIEnv*, jclass, jlong node, jboolean boundingBoxIsNull, jdouble left, jdouble bottom, jdouble right,
    jdouble top) {
    return Barrier([&]() -> jboolean {
        const TQlxGeomReal_Rectangle box{left, bottom, right, top};
        return ToJ<jboolean>(
            QlxPdfStructure_Node_SetBoundingBox(FromJ(node), boundingBoxIsNull == JNI_TRUE ? nullptr : &box));
    });
}
