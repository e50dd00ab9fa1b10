// Feeds arbitrary bytes to the C interface as a document whose document
// functions, optional-content groups and embedded files are read. The path
// is c_api_document_fuzz.h's.
#include "c_api_document_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return CApi::Fuzzing::FuzzDocument(data, size);
}
