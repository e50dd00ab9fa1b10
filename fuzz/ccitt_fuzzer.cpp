// Feeds arbitrary data to the CCITT fax decoder: four bytes of parameters,
// then the coded data. The path is ccitt_fuzz.h's, which the regression test
// replays.
#include "ccitt_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ZAZ::Fuzzing::FuzzCCITTDecoding(data, size);
}
