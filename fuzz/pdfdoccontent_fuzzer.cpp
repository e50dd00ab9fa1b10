// Feeds arbitrary bytes as the content of a page with fixed resources to the
// document adapter's content extractor. The path is pdfdoccontent_fuzz.h's.
#include "pdfdoccontent_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFDocContent(data, size);
}
