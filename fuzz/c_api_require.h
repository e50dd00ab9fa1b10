// What the C interface's fuzz targets demand of the library: a broken
// promise aborts, which the fuzzer reports with the input.
#pragma once

#include <cstdlib>

#include "calvorin_gantrel_c.h"

namespace CApi::Fuzzing {

inline void Require(bool promise) {
    if (!promise) std::abort();
}

// The last call succeeded.
inline void RequireSuccess() {
    Require(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
}

}  // namespace CApi::Fuzzing
