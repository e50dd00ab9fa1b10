// Feeds arbitrary bytes to the image codecs as an image file: the codec its
// content selects, every page's data passed through and decoded, and the
// image read from it written back. The path is imagecodec_fuzz.h's.
#include "imagecodec_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzImageCodec(data, size);
}
