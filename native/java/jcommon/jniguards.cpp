// Scope guards of the natives.
#include "jcommon/jniguards.h"

#include <algorithm>
#include <new>

#include "calvorin_gantrel_c.h"
#include "radeze/bselog.h"

namespace PDF::Java {

namespace {

// Errors of the string guard, set as the C interface sets its own.
constexpr int kIllegalArgument = QLX_ERROR_ILLEGAL_ARGUMENT;
constexpr char16_t kZeroCharacter[] = u"The text contains a zero character.";

}  // namespace

CJStringParamGuard::CJStringParamGuard(JNIEnv* env, jstring string) {
    if (env == nullptr || string == nullptr) return;
    m_HasString = true;
    const jsize length = env->GetStringLength(string);
    m_Chars.reset(new (std::nothrow) unsigned short[static_cast<std::size_t>(length) + 1]);
    if (!m_Chars) return;
    env->GetStringRegion(string, 0, length, reinterpret_cast<jchar*>(m_Chars.get()));
    m_Chars[static_cast<std::size_t>(length)] = 0;
    m_Length = static_cast<std::size_t>(length);
    m_HasZero = std::find(m_Chars.get(), m_Chars.get() + m_Length, 0) != m_Chars.get() + m_Length;
}

bool CJStringParamGuard::Ok() const {
    if (!m_HasString) return true;
    if (!m_Chars) {
        Qlx_SetLastErrorW(QLX_ERROR_FATAL, nullptr);
        return false;
    }
    if (m_HasZero) {
        Qlx_SetLastErrorW(kIllegalArgument, reinterpret_cast<const unsigned short*>(kZeroCharacter));
        return false;
    }
    return true;
}

namespace {

jbyte* GetElements(JNIEnv* env, jbyteArray array) {
    return env->GetByteArrayElements(array, nullptr);
}
jdouble* GetElements(JNIEnv* env, jdoubleArray array) {
    return env->GetDoubleArrayElements(array, nullptr);
}
void ReleaseElements(JNIEnv* env, jbyteArray array, jbyte* elements) {
    env->ReleaseByteArrayElements(array, elements, 0);
}
void ReleaseElements(JNIEnv* env, jdoubleArray array, jdouble* elements) {
    env->ReleaseDoubleArrayElements(array, elements, 0);
}

}  // namespace

template <class TArray, class TElement>
CJArrayParamGuard<TArray, TElement>::CJArrayParamGuard(JNIEnv* env, TArray array)
    : m_Env(env), m_Array(array) {
    if (env == nullptr || array == nullptr) return;
    m_Elements = GetElements(env, array);
    if (m_Elements != nullptr) m_Count = env->GetArrayLength(array);
}

template <class TArray, class TElement>
CJArrayParamGuard<TArray, TElement>::~CJArrayParamGuard() {
    if (m_Array != nullptr && m_Elements != nullptr) ReleaseElements(m_Env, m_Array, m_Elements);
}

template class CJArrayParamGuard<jbyteArray, jbyte>;
template class CJArrayParamGuard<jdoubleArray, jdouble>;

// The guard runs inside stream callbacks that library code calls: a failing
// logger must not throw through them.
void CGetJniEnvGuard::LogError(const char* message) noexcept {
    try {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, message);
    } catch (...) {
    }
}

CGetJniEnvGuard::CGetJniEnvGuard(JavaVM* vm) {
    if (vm == nullptr) return;
    void* env = nullptr;
    const jint result = vm->GetEnv(&env, JNI_VERSION_1_4);
    if (result == JNI_OK) {
        m_Env = static_cast<JNIEnv*>(env);
    } else if (result == JNI_EDETACHED) {
        if (vm->AttachCurrentThread(&env, nullptr) == JNI_OK) {
            m_Env = static_cast<JNIEnv*>(env);
            m_DetachVm = vm;
        } else {
            LogError("Failed to attach current thread to Java VM.");
        }
    } else if (result == JNI_EVERSION) {
        LogError("The specified JNI version is not supported.");
    }
}

CGetJniEnvGuard::~CGetJniEnvGuard() {
    if (m_DetachVm != nullptr) m_DetachVm->DetachCurrentThread();
}

}  // namespace PDF::Java
