// Replays the inputs the XMP packet fuzz target once failed on, kept under
// tests/data/fuzz/xmppacket/, through the fuzz target's own path.
#include <gtest/gtest.h>

#include "fuzz_replay.h"
#include "xmppacket_fuzz.h"

namespace XMP {
namespace {

TEST(XmpPacketFuzzRegressionTest, KeptInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(std::filesystem::path(CVRN_TEST_DATA_DIR) / "fuzz" / "xmppacket",
                                   ZAZ::Fuzzing::FuzzXmpPacket);
}

}  // namespace
}  // namespace XMP
