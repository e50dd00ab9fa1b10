// The conversions of the generated natives: a Java argument becomes the C
// argument it stands for, a C result the Java result.
#pragma once

#include <jni.h>

#include <cstdint>
#include <type_traits>

namespace PDF::Java {

// A handle crossing as a Java long: it converts to whichever handle pointer
// the C function takes, so the generated natives need not know its type.
struct TJHandle {
    jlong m_Value;
    template <class T>
    operator T*() const {
        return reinterpret_cast<T*>(static_cast<intptr_t>(m_Value));
    }
};

inline TJHandle FromJ(jlong value) {
    return TJHandle{value};
}
inline int FromJ(jint value) {
    return value;
}
inline double FromJ(jdouble value) {
    return value;
}
inline bool FromJ(jboolean value) {
    return value != JNI_FALSE;
}

template <class R, class T>
R ToJ(T value) {
    if constexpr (std::is_pointer_v<T>) {
        static_assert(std::is_same_v<R, jlong>);
        return static_cast<jlong>(reinterpret_cast<intptr_t>(value));
    } else if constexpr (std::is_same_v<R, jboolean>) {
        return value ? JNI_TRUE : JNI_FALSE;
    } else {
        return static_cast<R>(value);
    }
}

// The answer of a generated native whose text argument was refused (code 3
// set, the C function not called): nothing, 0, false or null, and -1 for an
// int, the C interface's failure value of counts and positions.
template <class R>
R RefusedText() {
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_same_v<R, jint>) {
        return -1;
    } else {
        return R{};
    }
}

// The insert natives of lists: the C interface inserts into no list, so the
// call raises UnsupportedOperationException (left pending) and answers 0.
void ThrowUnsupported(JNIEnv* env);

template <class R>
R RaiseUnsupported(JNIEnv* env) {
    ThrowUnsupported(env);
    return R{};
}

}  // namespace PDF::Java
