// Feeds arbitrary bytes, opened as a PDF document, to the outline model:
// the outline walked, edited, stored, written and read again. The path is
// outline_fuzz.h's.
#include "outline_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzOutline(data, size);
}
