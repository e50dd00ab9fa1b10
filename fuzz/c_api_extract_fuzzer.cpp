// Feeds arbitrary bytes to the C interface as a document whose pages are
// read element by element. The path is c_api_extract_fuzz.h's.
#include "c_api_extract_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return CApi::Fuzzing::FuzzExtract(data, size);
}
