// Feeds arbitrary programs to the PostScript interpreter of Type 1 font
// programs. The path is psparser_fuzz.h's, which the regression test replays.
#include "psparser_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PS::Fuzzing::FuzzPSParser(data, size);
}
