/*
 * Runs input files kept as test data through the two fuzz targets, so that an input which once
 * caused trouble is tried again in each normal test run. The profile test walks its folders
 * itself, the CMap test leaves that to a shared helper.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "cmapdecoder_fuzz.h"
#include "fuzz_replay.h"
#include "iccprofile_fuzz.h"

namespace {

namespace fs = std::filesystem;

// The damaged profiles of the profile tests, through the fuzz target's path;
// inputs the fuzz target fails on would join them under tests/data/fuzz.
TEST(CvrndocFuzzRegressionTest, DamagedProfilesRunCleanly) {
    int replayed = 0;
    for (const fs::path& folder :
         {fs::path(CVRN_TEST_DATA_DIR) / "icc", fs::path(CVRN_TEST_DATA_DIR) / "fuzz" / "iccprofile"}) {
        // A folder that does not exist is passed over; the count at the end guards against finding
        // nothing at all.
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() != ".icc") continue;
            SCOPED_TRACE(entry.path().filename().string());
            std::ifstream file(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> data(std::istreambuf_iterator<char>(file), {});
            EXPECT_EQ(DOC::Fuzzing::FuzzProfile(data.data(), data.size()), 0);
            ++replayed;
        }
    }
    // Without this minimum the test would pass on a missing or empty data folder.
    EXPECT_GE(replayed, 4);
}

TEST(CvrndocFuzzRegressionTest, KeptCmapInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(fs::path(CVRN_TEST_DATA_DIR) / "fuzz" / "cmapdecoder",
                                   DOC::Fuzzing::FuzzCmapDecoder);
}

}  // namespace
