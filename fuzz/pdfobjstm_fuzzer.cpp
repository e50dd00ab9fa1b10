// Feeds arbitrary stream dictionaries and data to the cross-reference-stream
// and object-stream readers. The path is pdfobjstm_fuzz.h's.
#include "pdfobjstm_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFObjectStreams(data, size);
}
