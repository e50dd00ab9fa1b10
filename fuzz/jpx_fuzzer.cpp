// Feeds arbitrary data to the JPEG 2000 kit, decode filter and image codec:
// JP2 boxes or a raw codestream, the description, windows of the image, the
// first strips, then the page the codec reads, passes through and writes
// back. The path is jpxcodec_fuzz.h's, which the regression tests replay.
#include "jpxcodec_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzJPXCodec(data, size);
}
