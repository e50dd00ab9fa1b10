// Feeds arbitrary bytes as an encrypted PDF file to the security handler and
// the decrypting reader. The path is pdfsecurity_fuzz.h's.
#include "pdfsecurity_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFSecurity(data, size);
}
