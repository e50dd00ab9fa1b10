// Feeds arbitrary bytes to the C interface as a document whose outline is
// walked, resolved and copied. The path is c_api_navigation_fuzz.h's.
#include "c_api_navigation_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return CApi::Fuzzing::FuzzNavigation(data, size);
}
