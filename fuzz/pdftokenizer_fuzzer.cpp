// Feeds arbitrary bytes to the tokenizer of PDF syntax. The path is
// pdftokenizer_fuzz.h's, which the regression test replays.
#include "pdftokenizer_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFTokenizer(data, size);
}
