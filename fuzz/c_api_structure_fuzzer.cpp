// Feeds arbitrary bytes to the C interface as a document whose structure
// tree and role map are walked. The path is c_api_structure_fuzz.h's.
#include "c_api_structure_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return CApi::Fuzzing::FuzzStructure(data, size);
}
