// Feeds arbitrary CMap programs to the embedded CMap reader. The path is
// cmap_fuzz.h's, which the regression test replays.
#include "cmap_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzCMap(data, size);
}
