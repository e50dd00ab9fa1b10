// Feeds arbitrary data to the sfnt container as a font file: its table
// directory, the head, metric and name tables, loca, and the rebuilt tables.
// The path is ttf_fuzz.h's, which the regression test replays.
#include "ttf_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return TTF::Fuzzing::FuzzSfntReading(data, size);
}
