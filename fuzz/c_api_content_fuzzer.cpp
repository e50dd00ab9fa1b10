// Feeds arbitrary bytes to the C interface as calls that build paths, set
// strokes and fills, and generate page content. The path is
// c_api_content_fuzz.h's.
#include "c_api_content_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return CApi::Fuzzing::FuzzContent(data, size);
}
