// Feeds arbitrary bytes as an XFDF file to the merger: parsed, its elements
// imported into a small PDF of two pages, saved, the copy opened again. The
// path is xfdf_fuzz.h's.
#include "xfdf_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzXfdf(data, size);
}
