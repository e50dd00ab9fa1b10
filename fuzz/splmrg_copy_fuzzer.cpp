// Feeds arbitrary bytes to the split/merge copier's page-range copy: every
// page copied into a new output, which is closed into memory and opened
// again. The path is splmrg_copy_fuzz.h's.
#include "splmrg_copy_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzSplMrgCopy(data, size);
}
