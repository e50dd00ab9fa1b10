// Feeds arbitrary bytes to the C interface as a document whose signature
// fields are listed and read. The path is c_api_signatures_fuzz.h's.
#include "c_api_signatures_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return CApi::Fuzzing::FuzzSignatures(data, size);
}
