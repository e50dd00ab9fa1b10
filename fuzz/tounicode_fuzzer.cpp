// Feeds arbitrary ToUnicode CMap programs of simple fonts and of fonts with
// two-byte codes to the ToUnicode reader. The path is tounicode_fuzz.h's,
// which the regression test replays.
#include "tounicode_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzToUnicode(data, size);
}
