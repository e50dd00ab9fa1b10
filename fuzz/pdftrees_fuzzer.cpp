// Feeds arbitrary bytes, opened as a PDF file, to the readers and the writer
// of name and number trees. The path is pdftrees_fuzz.h's.
#include "pdftrees_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFTrees(data, size);
}
