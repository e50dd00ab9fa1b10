// Feeds arbitrary data to the JPEG 2000 kit and decode filter: JP2 boxes or a
// raw codestream, the description, windows of the image and the first strips.
// The path is jpx_fuzz.h's, which the regression test replays.
#include "jpx_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ZAZ::Fuzzing::FuzzJPXDecoding(data, size);
}
