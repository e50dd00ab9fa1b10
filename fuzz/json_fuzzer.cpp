// Feeds arbitrary bytes to the JSON reader, and what it reads to the writer.
// Built by the fuzz preset (see the README).
#include "json_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ZAZ::Fuzzing::FuzzJsonReading(data, size);
}
