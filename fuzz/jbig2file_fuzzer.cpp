// Feeds arbitrary bytes to the JBIG2 codec as a JBIG2 file of either
// organisation and writes the pages it reads back as a JBIG2 file. The path
// is jbig2file_fuzz.h's, which the regression tests replay.
#include "jbig2file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzJBIG2File(data, size);
}
