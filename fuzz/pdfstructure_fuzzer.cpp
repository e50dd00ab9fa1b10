// Feeds arbitrary bytes to the readers of a PDF file's frame: header,
// trailers and cross-reference sections. The path is pdfstructure_fuzz.h's.
#include "pdfstructure_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFStructure(data, size);
}
