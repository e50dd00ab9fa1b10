// Feeds arbitrary bytes to the text of PDF values: text strings, names and
// dates. The path is pdftext_fuzz.h's, which the regression test replays.
#include "pdftext_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFText(data, size);
}
