// Holders of Java objects kept beyond one native call, for callbacks from
// library code into Java. Each owns its global references and gives them
// back once when destroyed, on whatever thread that happens.
#pragma once

#include <jni.h>

namespace PDF::Java {

class CJavaContextHandle {
public:
    virtual ~CJavaContextHandle();
    CJavaContextHandle(const CJavaContextHandle&) = delete;
    CJavaContextHandle& operator=(const CJavaContextHandle&) = delete;

    jobject Object() const { return m_Object; }
    JavaVM* Vm() const { return m_Vm; }

protected:
    CJavaContextHandle() = default;
    // Takes the global reference and the VM; false (the exception cleared
    // when clearException) when either cannot be had.
    bool Take(JNIEnv* env, jobject object, bool clearException);
    friend CJavaContextHandle* GetContext(JNIEnv* env, jobject object);

private:
    jobject m_Object = nullptr;
    JavaVM* m_Vm = nullptr;
};

// A new holder of the object, null when an argument is missing or the
// reference or the VM cannot be had (no exception left pending).
CJavaContextHandle* GetContext(JNIEnv* env, jobject object);

class CJavaContextFutureHandle : public CJavaContextHandle {
public:
    ~CJavaContextFutureHandle() override;
    static CJavaContextFutureHandle* GetContext(JNIEnv* env, jobject context, jobject future);
    jobject Future() const { return m_Future; }

private:
    jobject m_Future = nullptr;
};

class CJavaCallbackContextHandle : public CJavaContextHandle {
public:
    // The pending exception of a failure is left to the caller.
    static CJavaCallbackContextHandle* GetContext(JNIEnv* env, jobject callback, jmethodID method);
    jmethodID Method() const { return m_Method; }

private:
    jmethodID m_Method = nullptr;
};

}  // namespace PDF::Java
