// Feeds arbitrary bytes to the XMP packet reader and writes what it reads.
// The path is xmppacket_fuzz.h's, which the regression test replays.
#include "xmppacket_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ZAZ::Fuzzing::FuzzXmpPacket(data, size);
}
