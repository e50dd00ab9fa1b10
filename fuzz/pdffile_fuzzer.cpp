// Feeds arbitrary bytes to the opening of PDF files and the loading of their
// objects. The path is pdffile_fuzz.h's.
#include "pdffile_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFFile(data, size);
}
