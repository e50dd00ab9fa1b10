// Feeds arbitrary bytes to the readers of HTTP messages and addresses.
// Built by the fuzz preset (see the README).
#include "http_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ZAZ::Fuzzing::FuzzHttpReading(data, size);
}
