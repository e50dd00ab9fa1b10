// Feeds arbitrary bytes to the BER decoder, the DER encoder and the scanner.
// The path is asn1_fuzz.h's, which the regression test replays.
#include "asn1_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ZAZ::Fuzzing::FuzzAsn1(data, size);
}
