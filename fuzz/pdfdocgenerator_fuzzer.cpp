// Feeds arbitrary bytes, read as calls with their numbers, to the document
// adapter's content generator. The path is pdfdocgenerator_fuzz.h's.
#include "pdfdocgenerator_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzPDFDocGenerator(data, size);
}
