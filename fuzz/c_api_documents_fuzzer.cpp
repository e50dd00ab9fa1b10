// Feeds arbitrary bytes to the C interface as a document to open and measure.
// The path is c_api_documents_fuzz.h's.
#include "c_api_documents_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return CApi::Fuzzing::FuzzDocuments(data, size);
}
