// Feeds arbitrary bytes, opened as the objects of a PDF file, to the building
// and evaluating of PDF functions. The path is pdffunction_fuzz.h's.
#include "pdffunction_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFFunction(data, size);
}
