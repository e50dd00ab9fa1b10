// Feeds arbitrary bytes, read as a CFF font set, to the conversions between
// Type 2 and Type 1 charstrings, CFF fonts and Type 1 models, and name-keyed
// and CID-keyed fonts. The path is cffconvert_fuzz.h's, which the regression
// test replays.
#include "cffconvert_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return CFF::Fuzzing::FuzzCFFConvert(data, size);
}
