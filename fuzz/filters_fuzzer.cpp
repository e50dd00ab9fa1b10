// Feeds arbitrary bytes to the decode filters of stream data.
// Built by the fuzz preset (see the README).
#include "filters_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ZAZ::Fuzzing::FuzzFilterDecoding(data, size);
}
