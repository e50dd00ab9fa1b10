// The stream bridge between Java streams and stream descriptors.
#include "jcommon/jnistream.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#include "jcommon/jniconvert.h"
#include "jcommon/jniguards.h"

namespace PDF::Java {

namespace {

// A Java array holds at most INT_MAX bytes: larger requests go to Java in
// pieces of this size.
constexpr std::size_t kMaxJavaChunk = INT_MAX;

struct TJavaStreamContext {
    jobject m_Stream = nullptr;
    JavaVM* m_Vm = nullptr;
    jmethodID m_GetLength = nullptr;
    jmethodID m_Seek = nullptr;
    jmethodID m_Tell = nullptr;
    jmethodID m_Read = nullptr;
    jmethodID m_Write = nullptr;
};

TJavaStreamContext* ContextOf(void* handle) {
    return static_cast<TJavaStreamContext*>(handle);
}

// True, the exception cleared, when the last Java call raised one.
bool Failed(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

int64_t JshGetLength(void* handle) {
    const TJavaStreamContext* context = ContextOf(handle);
    CGetJniEnvGuard guard(context->m_Vm);
    JNIEnv* env = guard.Env();
    if (env == nullptr) return -1;
    const jlong length = env->CallLongMethod(context->m_Stream, context->m_GetLength);
    return Failed(env) ? -1 : length;
}

int JshSeek(void* handle, int64_t position) {
    const TJavaStreamContext* context = ContextOf(handle);
    CGetJniEnvGuard guard(context->m_Vm);
    JNIEnv* env = guard.Env();
    if (env == nullptr) return 0;
    const jboolean done = env->CallBooleanMethod(context->m_Stream, context->m_Seek, jlong{position});
    return Failed(env) || done == JNI_FALSE ? 0 : 1;
}

int64_t JshTell(void* handle) {
    const TJavaStreamContext* context = ContextOf(handle);
    CGetJniEnvGuard guard(context->m_Vm);
    JNIEnv* env = guard.Env();
    if (env == nullptr) return -1;
    const jlong position = env->CallLongMethod(context->m_Stream, context->m_Tell);
    return Failed(env) ? -1 : position;
}

// One Java read of at most kMaxJavaChunk bytes: the count, -1 at the end of
// the stream, or -2 for a failure (exception, answer out of range).
constexpr int64_t kChunkFailed = -2;

int64_t ReadChunk(JNIEnv* env, const TJavaStreamContext* context, unsigned char* buffer, jsize size) {
    const jbyteArray array = env->NewByteArray(size);
    if (array == nullptr) {
        env->ExceptionClear();
        return kChunkFailed;
    }
    const jint count = env->CallIntMethod(context->m_Stream, context->m_Read, array, jint{0}, size);
    int64_t result = count;
    if (Failed(env) || count < -1 || count > size) {
        result = kChunkFailed;
    } else if (count > 0) {
        env->GetByteArrayRegion(array, 0, count, reinterpret_cast<jbyte*>(buffer));
        if (Failed(env)) result = kChunkFailed;
    }
    env->DeleteLocalRef(array);
    return result;
}

int64_t JshRead(void* handle, void* buffer, size_t size) {
    const TJavaStreamContext* context = ContextOf(handle);
    CGetJniEnvGuard guard(context->m_Vm);
    JNIEnv* env = guard.Env();
    if (env == nullptr || size > static_cast<size_t>(INT64_MAX)) return -1;
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const auto piece = static_cast<jsize>(std::min(size - done, kMaxJavaChunk));
        const int64_t count = ReadChunk(env, context, bytes + done, piece);
        if (count == kChunkFailed) return -1;
        if (count < 0) break;  // Java's end of the stream
        done += static_cast<size_t>(count);
        if (count < piece) break;
    }
    return static_cast<int64_t>(done);
}

bool WriteChunk(JNIEnv* env, const TJavaStreamContext* context, const unsigned char* buffer, jsize size) {
    const jbyteArray array = env->NewByteArray(size);
    if (array == nullptr) {
        env->ExceptionClear();
        return false;
    }
    env->SetByteArrayRegion(array, 0, size, reinterpret_cast<const jbyte*>(buffer));
    bool written = !Failed(env);
    if (written) {
        env->CallVoidMethod(context->m_Stream, context->m_Write, array, jint{0}, size);
        written = !Failed(env);
    }
    env->DeleteLocalRef(array);
    return written;
}

int64_t JshWrite(void* handle, const void* buffer, size_t size) {
    const TJavaStreamContext* context = ContextOf(handle);
    CGetJniEnvGuard guard(context->m_Vm);
    JNIEnv* env = guard.Env();
    if (env == nullptr || size > static_cast<size_t>(INT64_MAX)) return -1;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    for (size_t done = 0; done < size;) {
        const auto piece = static_cast<jsize>(std::min(size - done, kMaxJavaChunk));
        if (!WriteChunk(env, context, bytes + done, piece)) return -1;
        done += static_cast<size_t>(piece);
    }
    return static_cast<int64_t>(size);
}

void JshRelease(void* handle) {
    TJavaStreamContext* context = ContextOf(handle);
    CGetJniEnvGuard guard(context->m_Vm);
    JNIEnv* env = guard.Env();
    // Without an environment the global reference cannot be given back;
    // the guard attaches any thread, so that is a runtime shutting down.
    if (env == nullptr) return;
    env->DeleteGlobalRef(context->m_Stream);
    delete context;
}

}  // namespace

bool FillStreamDescriptor(JNIEnv* env, jobject stream, TQlxSys_StreamDescriptor* descriptor) {
    if (env == nullptr || stream == nullptr || descriptor == nullptr) return false;
    auto* context = new (std::nothrow) TJavaStreamContext;
    if (context == nullptr) return false;
    context->m_Stream = env->NewGlobalRef(stream);
    const jclass klass = env->GetObjectClass(stream);
    const bool found = context->m_Stream != nullptr && env->GetJavaVM(&context->m_Vm) == JNI_OK &&
                       (context->m_GetLength = env->GetMethodID(klass, "getLength", "()J")) != nullptr &&
                       (context->m_Seek = env->GetMethodID(klass, "seek", "(J)Z")) != nullptr &&
                       (context->m_Tell = env->GetMethodID(klass, "tell", "()J")) != nullptr &&
                       (context->m_Read = env->GetMethodID(klass, "read", "([BII)I")) != nullptr &&
                       (context->m_Write = env->GetMethodID(klass, "write", "([BII)V")) != nullptr;
    env->DeleteLocalRef(klass);
    if (!found) {
        env->ExceptionClear();
        if (context->m_Stream != nullptr) env->DeleteGlobalRef(context->m_Stream);
        delete context;
        return false;
    }
    *descriptor =
        TQlxSys_StreamDescriptor{JshGetLength, JshSeek, JshTell, JshRead, JshWrite, JshRelease, context};
    return true;
}

jobject CreateJNativeStream(JNIEnv* env, const TQlxSys_StreamDescriptor& descriptor, const char* classText) {
    const jclass klass = FindJClass(env, classText);
    if (klass == nullptr) return nullptr;
    const jmethodID constructor = env->GetMethodID(klass, "<init>", "()V");
    if (constructor == nullptr) return nullptr;
    const jobject object = env->NewObject(klass, constructor);
    if (object == nullptr || env->ExceptionCheck()) return nullptr;
    const struct {
        const char* m_Name;
        const void* m_Value;
    } fields[] = {
        {"handle", descriptor.handle},
        {"readHandle", reinterpret_cast<const void*>(descriptor.read)},
        {"getLengthHandle", reinterpret_cast<const void*>(descriptor.getLength)},
        {"seekHandle", reinterpret_cast<const void*>(descriptor.seek)},
        {"tellHandle", reinterpret_cast<const void*>(descriptor.tell)},
        {"writeHandle", reinterpret_cast<const void*>(descriptor.write)},
        {"releaseHandle", reinterpret_cast<const void*>(descriptor.release)},
    };
    for (const auto& field : fields) {
        const jfieldID id = env->GetFieldID(klass, field.m_Name, "J");
        if (id == nullptr) return nullptr;
        env->SetLongField(object, id, static_cast<jlong>(reinterpret_cast<intptr_t>(field.m_Value)));
    }
    return object;
}

}  // namespace PDF::Java
