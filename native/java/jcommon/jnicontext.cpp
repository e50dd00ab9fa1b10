// Holders of Java callback contexts.
#include "jcommon/jnicontext.h"

#include <memory>
#include <new>

#include "jcommon/jniguards.h"

namespace PDF::Java {

// The VM is kept instead of a JNIEnv because an environment belongs to one thread, while this may
// run on another; the guard supplies one for the current thread. A holder whose Take failed has a
// null object and makes no JNI call here.
CJavaContextHandle::~CJavaContextHandle() {
    if (m_Object == nullptr) return;
    CGetJniEnvGuard guard(m_Vm);
    if (guard.Env() == nullptr) return;
    guard.Env()->DeleteGlobalRef(m_Object);
}

// A global reference is needed because a local one ends when the native call returns.
bool CJavaContextHandle::Take(JNIEnv* env, jobject object, bool clearException) {
    m_Object = env->NewGlobalRef(object);
    if (m_Object != nullptr && env->GetJavaVM(&m_Vm) == JNI_OK) return true;
    if (m_Object != nullptr) env->DeleteGlobalRef(m_Object);
    // Resetting to null keeps the destructor from deleting the same reference a second time.
    m_Object = nullptr;
    if (clearException) env->ExceptionClear();
    return false;
}

CJavaContextHandle* GetContext(JNIEnv* env, jobject object) {
    if (env == nullptr || object == nullptr) return nullptr;
    std::unique_ptr<CJavaContextHandle> holder(new (std::nothrow) CJavaContextHandle);
    if (!holder || !holder->Take(env, object, true)) return nullptr;
    return holder.release();
}

// Runs before the base destructor, so Vm() is still readable here; the base then releases the
// context object.
CJavaContextFutureHandle::~CJavaContextFutureHandle() {
    if (m_Future == nullptr) return;
    CGetJniEnvGuard guard(Vm());
    if (guard.Env() != nullptr) guard.Env()->DeleteGlobalRef(m_Future);
}

CJavaContextFutureHandle* CJavaContextFutureHandle::GetContext(JNIEnv* env, jobject context, jobject future) {
    if (env == nullptr || context == nullptr || future == nullptr) return nullptr;
    std::unique_ptr<CJavaContextFutureHandle> holder(new (std::nothrow) CJavaContextFutureHandle);
    if (!holder || !holder->Take(env, context, true)) return nullptr;
    holder->m_Future = env->NewGlobalRef(future);
    // On this return the holder's destructor gives back the context reference that Take already
    // obtained.
    if (holder->m_Future == nullptr) {
        env->ExceptionClear();
        return nullptr;
    }
    return holder.release();
}

CJavaCallbackContextHandle* CJavaCallbackContextHandle::GetContext(JNIEnv* env, jobject callback,
                                                                   jmethodID method) {
    if (env == nullptr || callback == nullptr || method == nullptr) return nullptr;
    std::unique_ptr<CJavaCallbackContextHandle> holder(new (std::nothrow) CJavaCallbackContextHandle);
    if (!holder || !holder->Take(env, callback, false)) return nullptr;
    // A method ID is not a reference, so nothing has to be released for it.
    holder->m_Method = method;
    return holder.release();
}

}  // namespace PDF::Java
