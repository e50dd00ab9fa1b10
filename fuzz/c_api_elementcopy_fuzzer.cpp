// Feeds arbitrary bytes to the C interface as a document whose pages are
// copied element by element into a new one. The path is
// c_api_elementcopy_fuzz.h's.
#include "c_api_elementcopy_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return CApi::Fuzzing::FuzzElementCopy(data, size);
}
