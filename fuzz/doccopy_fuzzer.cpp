// Feeds arbitrary bytes, opened as a PDF document, to the format-neutral
// copier, which copies it into a new document that is then read again. The
// path is doccopy_fuzz.h's.
#include "doccopy_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzDocCopy(data, size);
}
