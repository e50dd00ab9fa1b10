// Feeds arbitrary data to the printer-font-metrics reader and writes what it
// reads back. The path is pfm_fuzz.h's, which the regression test replays.
#include "pfm_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PFM::Fuzzing::FuzzPrinterFontMetrics(data, size);
}
