// What the C interface's fuzz targets demand of the library: a broken
// promise aborts, which the fuzzer reports with the input.
#pragma once

#include <cstdlib>

namespace CApi::Fuzzing {

inline void Require(bool promise) {
    if (!promise) std::abort();
}

}  // namespace CApi::Fuzzing
