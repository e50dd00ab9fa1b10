// Feeds arbitrary bytes to the helper layer's structure classes: the tree
// of a document walked and every identifier of every page looked up. The
// path is cvrn_struct_fuzz.h's.
#include "cvrn_struct_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzCvrnStruct(data, size);
}
