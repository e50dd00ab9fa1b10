// Feeds arbitrary bytes to the TIFF codec as AFP or IOCA data: converted,
// opened and every page decoded. The path is afp_fuzz.h's.
#include "afp_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzAfp(data, size);
}
