// Feeds arbitrary bytes, opened as a PDF file, to the document metadata:
// reading, setting, harmonising, repairing and writing Info and XMP. The
// path is pdfmetadata_fuzz.h's.
#include "pdfmetadata_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFMetadata(data, size);
}
