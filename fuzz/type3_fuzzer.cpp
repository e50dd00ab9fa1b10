// Feeds Type 3 fonts with their glyph procedures and resources to the font
// layer and the procedures' box measurement. The path is type3_fuzz.h's,
// which the regression test replays.
#include "type3_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzType3(data, size);
}
