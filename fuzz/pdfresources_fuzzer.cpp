// Feeds arbitrary bytes, opened as a PDF document, to the reading and the
// extending of page resources and to the object hasher. The path is
// pdfresources_fuzz.h's.
#include "pdfresources_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFResources(data, size);
}
