// Feeds arbitrary bytes, cut into two inputs, to the split/merge copier's
// visitor: every page of both merged into one output, which is closed into
// memory and opened again. The path is splmrg_visit_fuzz.h's.
#include "splmrg_visit_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzSplMrgVisit(data, size);
}
