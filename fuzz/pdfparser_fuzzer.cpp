// Feeds arbitrary bytes to the parser of PDF values. The path is
// pdfparser_fuzz.h's.
#include "pdfparser_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFParser(data, size);
}
