// Feeds arbitrary bytes, opened as a PDF file for update, to the creating
// document's output-intent reader and its conversion of colour-space
// definitions for PDF/A. The path is pdfcreatorcolor_fuzz.h's.
#include "pdfcreatorcolor_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFCreatorColor(data, size);
}
