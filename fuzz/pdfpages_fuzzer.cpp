// Feeds arbitrary bytes, opened as a PDF document, to the page tree and the
// page reader. The path is pdfpages_fuzz.h's.
#include "pdfpages_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFPages(data, size);
}
