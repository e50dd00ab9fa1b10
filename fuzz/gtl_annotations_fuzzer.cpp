// Feeds arbitrary bytes to the annotation work of the assembly layer: every
// factory, pages of four rotations, groups as appearances, destinations. The
// path is gtl_annotations_fuzz.h's.
#include "gtl_annotations_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzGtlAnnotations(data, size);
}
