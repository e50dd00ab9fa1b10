// Feeds arbitrary data to the font-program factory as an embedded font file:
// recognition, reading, widths, descriptor values, names and maps, the glyph
// set with its subset tag, preparing for PDF, writing.
// The path is fontprogram_fuzz.h's, which the regression test replays.
#include "fontprogram_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzFontProgram(data, size);
}
