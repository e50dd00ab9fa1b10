// Feeds arbitrary data to the ICC engine as a profile: reading, a row
// converted to sRGB and saving. The path is iccprofile_fuzz.h's, which the
// regression test replays.
#include "iccprofile_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return DOC::Fuzzing::FuzzProfile(data, size);
}
