// The barrier that every exported function and every Java native runs its
// body in: a host written in C cannot catch a C++ exception, and one that
// crosses the library's edge ends the process. Whatever the body throws
// (an error by pointer or by value, a standard exception, anything else)
// stops here and becomes the thread's last error, code 10, with the error's
// own text when it is one of the library's; the call then answers its
// failure value (false, null, 0).
#pragma once

#include <type_traits>

// Stores the exception being handled as the thread's last error (code 10).
// Only to be called from a handler.
void StoreEscapedException() noexcept;

template <class Body>
auto Barrier(Body&& body) noexcept -> decltype(body()) {
    using R = decltype(body());
    try {
        return body();
    } catch (...) {
        StoreEscapedException();
        if constexpr (!std::is_void_v<R>) return R();
    }
}
