// Replays the inputs the ASN.1 fuzz target once failed on, kept under
// tests/data/fuzz/asn1/, through the fuzz target's own path.
#include <gtest/gtest.h>

#include "asn1_fuzz.h"
#include "fuzz_replay.h"

namespace SIG {
namespace {

TEST(SigFuzzRegressionTest, KeptInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(std::filesystem::path(CVRN_TEST_DATA_DIR) / "fuzz" / "asn1",
                                   ZAZ::Fuzzing::FuzzAsn1);
}

}  // namespace
}  // namespace SIG
