// The seeds of the pdfsignatures fuzz target, hostile ones included, run
// cleanly through its path, and each reaches at least one signed field.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz_replay.h"
#include "pdfsignatures_fuzz.h"

namespace PDF {
namespace {

const std::filesystem::path kSeeds =
    std::filesystem::path(CVRN_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus" / "pdfsignatures";

TEST(SignaturesFuzzRegressionTest, SeedsReachSignedFieldsAndRunCleanly) {
    ZAZ::Fuzzing::ExpectSeedsReach(kSeeds, Fuzzing::ReachSignatures);
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds, Fuzzing::FuzzSignatures);
}

}  // namespace
}  // namespace PDF
