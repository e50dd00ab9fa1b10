// Feeds arbitrary bytes to the page work of the assembly layer: every page
// copied, turned, cropped, given content and appended. The path is
// gtl_pages_fuzz.h's.
#include "gtl_pages_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzGtlPages(data, size);
}
