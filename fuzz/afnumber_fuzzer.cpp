// Feeds arbitrary bytes, as a format script line and a field value, to the
// number formatter of text fields. The path is afnumber_fuzz.h's.
#include "afnumber_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzAFNumber(data, size);
}
