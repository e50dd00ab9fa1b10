// Feeds arbitrary bytes to the helper layer's views: every object of the
// file followed to the end of its references and walked through the views.
// The path is cvrn_views_fuzz.h's.
#include "cvrn_views_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzCvrnViews(data, size);
}
