// Feeds arbitrary bytes, opened as a PDF document, to the embedded-file list
// and the embedded-file model. The path is pdfembeddedfiles_fuzz.h's.
#include "pdfembeddedfiles_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFEmbeddedFiles(data, size);
}
