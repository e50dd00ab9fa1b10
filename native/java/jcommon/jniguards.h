// Scope guards of the natives: each holds one JNI resource for the length of
// one call and gives it back when it ends, also on an early return.
#pragma once

#include <jni.h>

#include <cstddef>
#include <memory>

namespace PDF::Java {

// A Java string argument as the zero-terminated UTF-16 text the C functions
// read. The text is always a terminated copy (GetStringRegion): the runtime's
// own buffer is not promised to end in a zero unit. A string that holds
// U+0000 would be cut there, a password silently shortened: Ok() is then
// false and has set code 3, and the native must not call the C function.
class CJStringParamGuard {
public:
    CJStringParamGuard(JNIEnv* env, jstring string);
    CJStringParamGuard(const CJStringParamGuard&) = delete;
    CJStringParamGuard& operator=(const CJStringParamGuard&) = delete;

    // True when the text may be passed: no string, or one without U+0000
    // whose copy could be made. Sets the last error when false.
    bool Ok() const;
    // Null for a null string.
    const unsigned short* Chars() const { return m_Chars.get(); }
    std::size_t Length() const { return m_Length; }

private:
    std::unique_ptr<unsigned short[]> m_Chars;
    std::size_t m_Length = 0;
    bool m_HasString = false;
    bool m_HasZero = false;
};

// The elements of a Java array argument, fetched without asking for a copy
// and given back in mode 0 (copied back and freed). A null array has null
// elements and count 0.
template <class TArray, class TElement>
class CJArrayParamGuard {
public:
    CJArrayParamGuard(JNIEnv* env, TArray array);
    ~CJArrayParamGuard();
    CJArrayParamGuard(const CJArrayParamGuard&) = delete;
    CJArrayParamGuard& operator=(const CJArrayParamGuard&) = delete;

    TElement* Elements() const { return m_Elements; }
    jsize Count() const { return m_Count; }

private:
    JNIEnv* m_Env;
    TArray m_Array;
    TElement* m_Elements = nullptr;
    jsize m_Count = 0;
};

using CJByteArrayParamGuard = CJArrayParamGuard<jbyteArray, jbyte>;
using CJDoubleArrayParamGuard = CJArrayParamGuard<jdoubleArray, jdouble>;

// An environment for a call from library code into Java, on whatever thread
// it comes: a thread the runtime does not know is attached for the guard's
// life and detached at its end; an attached thread stays attached. Env() is
// null when none could be had (logged on "zidive").
class CGetJniEnvGuard {
public:
    explicit CGetJniEnvGuard(JavaVM* vm);
    ~CGetJniEnvGuard();
    CGetJniEnvGuard(const CGetJniEnvGuard&) = delete;
    CGetJniEnvGuard& operator=(const CGetJniEnvGuard&) = delete;

    JNIEnv* Env() const { return m_Env; }

private:
    static void LogError(const char* message) noexcept;

    JavaVM* m_DetachVm = nullptr;
    JNIEnv* m_Env = nullptr;
};

}  // namespace PDF::Java
