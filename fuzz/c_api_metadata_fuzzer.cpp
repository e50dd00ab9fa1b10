// Feeds arbitrary bytes to the C interface as a document whose metadata,
// custom entries, language and output intent are read. The path is
// c_api_metadata_fuzz.h's.
#include "c_api_metadata_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return CApi::Fuzzing::FuzzMetadata(data, size);
}
