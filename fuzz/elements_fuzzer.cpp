// Feeds scripts of element-state and sink operations. The path is
// elements_fuzz.h's, which the regression test replays.
#include "elements_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Edit::Fuzzing::FuzzElements(data, size);
}
