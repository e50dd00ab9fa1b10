// Feeds arbitrary bytes as a program of generator calls to the new content
// of the assembly layer. The path is gtl_content_fuzz.h's.
#include "gtl_content_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzGtlContent(data, size);
}
