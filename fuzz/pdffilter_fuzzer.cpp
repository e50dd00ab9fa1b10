// Feeds arbitrary stream data and decode parameters to the filter factory.
// The path is pdffilter_fuzz.h's.
#include "pdffilter_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzStreamDecoding(data, size);
}
