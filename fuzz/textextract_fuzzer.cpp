// Feeds arbitrary content to the extraction parser over a page with simple,
// CID-keyed and Type 3 fonts, and asks every text run all it answers. The
// path is textextract_fuzz.h's.
#include "textextract_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzTextExtract(data, size);
}
