// Feeds arbitrary bytes, opened as the objects of a PDF file, to the image
// object: its getters, samples, pixel filters and conversions. The path is
// pdfimage_fuzz.h's.
#include "pdfimage_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFImage(data, size);
}
