// Feeds arbitrary bytes to the readers of text: UTF and locale conversions,
// text streams, INI files, dates, numbers, hexadecimal and Base64, tokens and
// paths. Built by the fuzz preset (see the README).
#include "text_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ZAZ::Fuzzing::FuzzTextParsing(data, size);
}
