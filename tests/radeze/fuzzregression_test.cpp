// Replays every input the fuzz targets once failed on, kept under
// tests/data/fuzz/<target>/, through the same path the fuzz target takes, so
// the ordinary sanitizer build guards the fixes. A path aborts on a broken
// promise; the sanitizers report the rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ccitt_fuzz.h"
#include "filters_fuzz.h"
#include "http_fuzz.h"
#include "jpx_fuzz.h"
#include "text_fuzz.h"

namespace ZAZ {
namespace {

struct FuzzTarget {
    const char* folder;
    int (*run)(const std::uint8_t* data, std::size_t size);
};

const FuzzTarget kTargets[] = {
    {"jpx", Fuzzing::FuzzJPXDecoding},        {"http", Fuzzing::FuzzHttpReading},
    {"filters", Fuzzing::FuzzFilterDecoding}, {"text", Fuzzing::FuzzTextParsing},
    {"ccitt", Fuzzing::FuzzCCITTDecoding},
};

class FuzzRegressionTest : public testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzRegressionTest, KeptInputsRunCleanly) {
    const std::filesystem::path folder =
        std::filesystem::path(CVRN_TEST_DATA_DIR) / "fuzz" / GetParam().folder;
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> data(std::istreambuf_iterator<char>(file), {});
        EXPECT_EQ(GetParam().run(data.data(), data.size()), 0);
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressionTest, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<FuzzTarget>& info) {
                             return std::string(info.param.folder);
                         });

}  // namespace
}  // namespace ZAZ
