// Feeds arbitrary bytes to the CFF INDEX reader, the number decoder of DICT
// data and charstrings, the DICT reader and writers and the strings of a font
// set. The path is cff_fuzz.h's, which the regression test replays.
#include "cff_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return CFF::Fuzzing::FuzzCFF(data, size);
}
