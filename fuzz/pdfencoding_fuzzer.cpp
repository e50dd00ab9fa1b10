// Feeds arbitrary Encoding entries of simple fonts (names, encoding
// dictionaries with BaseEncoding and Differences) to the encoding factory.
// The path is pdfencoding_fuzz.h's, which the regression test replays.
#include "pdfencoding_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzEncodingEntry(data, size);
}
