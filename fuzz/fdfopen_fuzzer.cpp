// Feeds arbitrary bytes as an exchange file opened in place of the PDF it
// names, beside a small PDF. The path is fdfopen_fuzz.h's.
#include "fdfopen_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzFdfOpen(data, size);
}
