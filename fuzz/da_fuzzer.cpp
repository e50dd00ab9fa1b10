// Feeds arbitrary bytes, as a default appearance and a text, to the
// appearance generator's layouts. The path is da_fuzz.h's.
#include "da_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzDA(data, size);
}
