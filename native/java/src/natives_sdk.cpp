// Natives of the Sdk class: the library's version and producer texts.
#include <jni.h>

#include "calvorin_gantrel_c.h"
#include "jcommon/jniconvert.h"

using namespace PDF::Java;

extern "C" JNIEXPORT jstring JNICALL Java_com_calvorin_gantrel_Sdk_getVersionNative(JNIEnv* env, jclass) {
    // The lambda captures nothing, so TextOut alone supplies the buffer and its size, and it gets
    // the C call's result back unchanged.
    return TextOut(env,
                   [](unsigned short* buffer, size_t size) { return Qlx_Sdk_GetVersionW(buffer, size); });
}

// The JVM finds a native by its exported symbol, so renaming the Java package, class or method
// requires the same change here.
extern "C" JNIEXPORT jstring JNICALL Java_com_calvorin_gantrel_Sdk_getProducerFullNameNative(JNIEnv* env,
                                                                                             jclass) {
    return TextOut(
        env, [](unsigned short* buffer, size_t size) { return Qlx_Sdk_GetProducerFullNameW(buffer, size); });
}
