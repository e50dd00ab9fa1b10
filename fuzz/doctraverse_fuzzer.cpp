// Feeds arbitrary bytes, opened as a PDF document, to the whole-document
// traverser. The path is doctraverse_fuzz.h's.
#include "doctraverse_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzDocTraverse(data, size);
}
