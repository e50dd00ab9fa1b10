// The one wall-clock bound a test may set: long enough that only a hang
// crosses it, on a busy machine and on a small one, under the sanitizers.
// What hostile input costs is asserted as a count beside it (objects,
// operators, log lines, bytes); how fast the work runs is measured by the
// programs under bench/.
#pragma once

#include <chrono>

namespace PDF::Testing {

inline constexpr std::chrono::seconds kHangBound{120};

// True while less than kHangBound has passed since start.
inline bool BeforeHangBound(std::chrono::steady_clock::time_point start) {
    return std::chrono::steady_clock::now() - start < kHangBound;
}

}  // namespace PDF::Testing
