// Feeds arbitrary bytes to the copy of pages as groups and their placement
// on new pages with a matrix from the same bytes. The path is
// gtl_group_fuzz.h's.
#include "gtl_group_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzGtlGroup(data, size);
}
