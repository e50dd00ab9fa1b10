// Feeds arbitrary font dictionaries and programs to the font-file export.
// Built by the fuzz preset (see the README).
#include "fontconvert_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzFontConvert(data, size);
}
