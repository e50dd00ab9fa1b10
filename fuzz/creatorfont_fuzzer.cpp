// Feeds arbitrary bytes, as a font file, to the fonts a creating document
// makes for new content. The path is creatorfont_fuzz.h's.
#include "creatorfont_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzCreatorFont(data, size);
}
