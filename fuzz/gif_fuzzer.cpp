// Feeds arbitrary bytes to the GIF codec as a GIF file and writes the page
// it reads back as a GIF file. The path is gif_fuzz.h's.
#include "gif_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzGif(data, size);
}
