// Feeds arbitrary bytes as the INI text of an encoding update.
// Built by the fuzz preset (see the README).
#include "encodingupdate_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzEncodingUpdate(data, size);
}
