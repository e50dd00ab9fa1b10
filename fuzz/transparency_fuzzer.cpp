// Feeds arbitrary bytes to the input documents of page copying and the PDF/A
// transparency test of their pages. The path is transparency_fuzz.h's.
#include "transparency_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzTransparency(data, size);
}
