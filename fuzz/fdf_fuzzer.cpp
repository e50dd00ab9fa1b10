// Feeds arbitrary bytes as an FDF file to the merger: opened, merged into a
// small PDF, saved, the copy opened again. The path is fdf_fuzz.h's.
#include "fdf_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzFdf(data, size);
}
