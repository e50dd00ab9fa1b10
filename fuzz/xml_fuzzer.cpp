// Feeds arbitrary bytes to the XML document model: parse, walk, edit,
// serialise and parse again. The path is xml_fuzz.h's, which the regression
// test replays.
#include "xml_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ZAZ::Fuzzing::FuzzXmlDocument(data, size);
}
