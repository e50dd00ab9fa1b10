// Feeds arbitrary bytes as encrypted stream data to the decrypt filter. The
// path is pdfcrypt_fuzz.h's, which the regression test replays.
#include "pdfcrypt_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFDecryption(data, size);
}
