// Replays the inputs the TIFF fuzz target once failed on.
#include <gtest/gtest.h>

#include "fuzz_replay.h"
#include "tiff_fuzz.h"

namespace TIFF {
namespace {

TEST(FuzzRegressionTest, TiffKeptInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(std::filesystem::path(CVRN_TEST_DATA_DIR) / "fuzz" / "tiff",
                                   Fuzzing::FuzzTiffStructure);
}

}  // namespace
}  // namespace TIFF
