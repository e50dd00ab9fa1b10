// Feeds arbitrary bytes to the copies of single parts of an input: its
// annotations, outline, viewer settings and embedded files, and its pages
// with every annotation flattened. The path is gtl_partcopy_fuzz.h's.
#include "gtl_partcopy_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzGtlPartCopy(data, size);
}
