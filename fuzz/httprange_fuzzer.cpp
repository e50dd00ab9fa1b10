// Feeds arbitrary bytes to an HTTP client as its server's answers to GET and
// to range requests. Built by the fuzz preset (see the README).
#include "httprange_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ZAZ::Fuzzing::FuzzHttpRange(data, size);
}
