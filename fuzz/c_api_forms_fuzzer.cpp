// Feeds arbitrary bytes to the C interface as a document whose form fields
// are walked, read and copied. The path is c_api_forms_fuzz.h's.
#include "c_api_forms_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return CApi::Fuzzing::FuzzForms(data, size);
}
