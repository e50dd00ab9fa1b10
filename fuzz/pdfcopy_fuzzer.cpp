// Feeds arbitrary bytes to the whole-document copier: opened, copied with
// SaveAs, the copy opened again. The path is pdfcopy_fuzz.h's.
#include "pdfcopy_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFCopy(data, size);
}
