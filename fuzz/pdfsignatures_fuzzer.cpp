// Feeds arbitrary bytes, opened as a PDF document, to the signature fields:
// every field loaded and every getter called. The path is
// pdfsignatures_fuzz.h's.
#include "pdfsignatures_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzSignatures(data, size);
}
