// Feeds arbitrary bytes, opened as a PDF document, to the annotation model:
// every annotation loaded, read, changed, stored and written. The path is
// annots_fuzz.h's.
#include "annots_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzAnnots(data, size);
}
