// Feeds arbitrary bytes to the form-field copy of the assembly layer: every
// field copied, the pages copied with their widgets attached to the copies.
// The path is gtl_fields_fuzz.h's.
#include "gtl_fields_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzGtlFields(data, size);
}
