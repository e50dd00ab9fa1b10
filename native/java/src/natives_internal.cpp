// Natives of the internal package written by hand: the library streams seen
// from Java (NativeStream). The natives of NativeBase and NativeObject are
// generated.
#include <jni.h>

#include <cstdint>

#include "calvorin_gantrel_barrier.h"
#include "calvorin_gantrel_c.h"
#include "jcommon/jniforward.h"
#include "jcommon/jniguards.h"

using namespace PDF::Java;

namespace {

// A descriptor with only the handle and the one callback an operation uses.
template <class TCallback>
TQlxSys_StreamDescriptor Descriptor(jlong handle, TCallback TQlxSys_StreamDescriptor::*field,
                                    jlong callback) {
    TQlxSys_StreamDescriptor descriptor{};
    descriptor.handle = FromJ(handle);
    descriptor.*field = reinterpret_cast<TCallback>(static_cast<intptr_t>(callback));
    return descriptor;
}

// The bytes [offset, offset + length) of the array, or false with
// IndexOutOfBoundsException pending when they are not all inside it, as
// InputStream.read refuses them. A null array passes a null buffer.
bool CheckRange(JNIEnv* env, const CJByteArrayParamGuard& bytes, jbyteArray array, jint offset, jint length) {
    if (array == nullptr) return true;
    if (bytes.Elements() == nullptr) return false;  // the runtime's exception is pending
    if (offset >= 0 && length >= 0 && int64_t{offset} + length <= bytes.Count()) return true;
    const jclass klass = env->FindClass("java/lang/IndexOutOfBoundsException");
    if (klass != nullptr) env->ThrowNew(klass, "offset or length outside the array");
    return false;
}

}  // namespace

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_internal_NativeStream_getLengthNative(
    JNIEnv*, jclass, jlong handle, jlong callback) {
    return Barrier([&]() -> jlong {
        auto descriptor = Descriptor(handle, &TQlxSys_StreamDescriptor::getLength, callback);
        return QlxSys_StreamDescriptor_GetLength(&descriptor);
    });
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_calvorin_gantrel_internal_NativeStream_seekNative(
    JNIEnv*, jclass, jlong handle, jlong callback, jlong position) {
    return Barrier([&]() -> jboolean {
        auto descriptor = Descriptor(handle, &TQlxSys_StreamDescriptor::seek, callback);
        return ToJ<jboolean>(QlxSys_StreamDescriptor_Seek(&descriptor, position));
    });
}

extern "C" JNIEXPORT jlong JNICALL
Java_com_calvorin_gantrel_internal_NativeStream_tellNative(JNIEnv*, jclass, jlong handle, jlong callback) {
    return Barrier([&]() -> jlong {
        auto descriptor = Descriptor(handle, &TQlxSys_StreamDescriptor::tell, callback);
        return QlxSys_StreamDescriptor_Tell(&descriptor);
    });
}

extern "C" JNIEXPORT jint JNICALL Java_com_calvorin_gantrel_internal_NativeStream_readNative(
    JNIEnv* env, jclass, jlong handle, jlong callback, jbyteArray buffer, jint offset, jint length) {
    return Barrier([&]() -> jint {
        CJByteArrayParamGuard bytes(env, buffer);
        if (!CheckRange(env, bytes, buffer, offset, length)) return -1;
        auto descriptor = Descriptor(handle, &TQlxSys_StreamDescriptor::read, callback);
        jbyte* start = bytes.Elements() == nullptr ? nullptr : bytes.Elements() + offset;
        return static_cast<jint>(
            QlxSys_StreamDescriptor_Read(&descriptor, start, static_cast<size_t>(length)));
    });
}

extern "C" JNIEXPORT jlong JNICALL Java_com_calvorin_gantrel_internal_NativeStream_writeNative(
    JNIEnv* env, jclass, jlong handle, jlong callback, jbyteArray buffer, jint offset, jint length) {
    return Barrier([&]() -> jlong {
        CJByteArrayParamGuard bytes(env, buffer);
        if (!CheckRange(env, bytes, buffer, offset, length)) return -1;
        auto descriptor = Descriptor(handle, &TQlxSys_StreamDescriptor::write, callback);
        const jbyte* start = bytes.Elements() == nullptr ? nullptr : bytes.Elements() + offset;
        return QlxSys_StreamDescriptor_Write(&descriptor, start, static_cast<size_t>(length));
    });
}

extern "C" JNIEXPORT void JNICALL
Java_com_calvorin_gantrel_internal_NativeStream_closeNative(JNIEnv*, jclass, jlong handle, jlong callback) {
    return Barrier([&]() -> void {
        auto descriptor = Descriptor(handle, &TQlxSys_StreamDescriptor::release, callback);
        QlxSys_StreamDescriptor_Release(&descriptor);
    });
}
