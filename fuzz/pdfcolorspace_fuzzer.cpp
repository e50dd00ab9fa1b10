// Feeds arbitrary bytes, opened as the objects of a PDF file, to the
// colour-space factory, its keys and the conversions of what it builds. The
// path is pdfcolorspace_fuzz.h's.
#include "pdfcolorspace_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFColorSpace(data, size);
}
