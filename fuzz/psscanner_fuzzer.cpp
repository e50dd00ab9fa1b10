// Feeds arbitrary bytes to the PostScript scanner of font programs and
// CMaps. The path is psscanner_fuzz.h's, which the regression test replays.
#include "psscanner_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PS::Fuzzing::FuzzPSScanner(data, size);
}
