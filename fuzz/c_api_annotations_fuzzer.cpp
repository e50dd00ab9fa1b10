// Feeds arbitrary bytes to the C interface as a document whose annotations
// are listed, read and copied. The path is c_api_annotations_fuzz.h's.
#include "c_api_annotations_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return CApi::Fuzzing::FuzzAnnotations(data, size);
}
