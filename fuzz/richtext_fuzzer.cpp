// Feeds arbitrary bytes, as a default style and a rich-text string, to the
// rich-text parser and its appearance generator. The path is
// richtext_fuzz.h's.
#include "richtext_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzRichText(data, size);
}
