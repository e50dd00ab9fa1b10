// Feeds arbitrary bytes as the ungrouping mode and the content of a page
// with fixed resources to element extraction and a store onto a new page.
// The path is elementextract_fuzz.h's.
#include "elementextract_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Edit::Fuzzing::FuzzElementExtract(data, size);
}
