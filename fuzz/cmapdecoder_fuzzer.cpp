// Feeds arbitrary CMap programs to the text helper's parser and its three
// decoders. The path is cmapdecoder_fuzz.h's, which the regression test
// replays.
#include "cmapdecoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return DOC::Fuzzing::FuzzCmapDecoder(data, size);
}
