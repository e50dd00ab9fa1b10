// Feeds arbitrary bytes to the content parser: as a PDF document whose pages
// are parsed, or as the content of a page with forms that reach themselves.
// The path is pdfcontent_fuzz.h's.
#include "pdfcontent_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFContent(data, size);
}
