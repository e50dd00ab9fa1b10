// Feeds arbitrary bytes, opened as a PDF document, to the form-field tree:
// loaded, looked up by name, committed, written and read again. The path is
// pdfforms_fuzz.h's.
#include "pdfforms_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzFormFields(data, size);
}
