// Replays the inputs the base library's fuzz targets once failed on.
#include <gtest/gtest.h>

#include <string>

#include "ccitt_fuzz.h"
#include "filters_fuzz.h"
#include "fuzz_replay.h"
#include "http_fuzz.h"
#include "jpx_fuzz.h"
#include "json_fuzz.h"
#include "text_fuzz.h"

namespace ZAZ {
namespace {

// The folder does double duty: it locates the kept inputs below the test data directory and
// becomes the suffix of the test's name, so two entries must not share one.
struct FuzzTarget {
    const char* folder;
    int (*run)(const std::uint8_t* data, std::size_t size);
};

const FuzzTarget kTargets[] = {
    {"jpx", Fuzzing::FuzzJPXDecoding},        {"http", Fuzzing::FuzzHttpReading},
    {"filters", Fuzzing::FuzzFilterDecoding}, {"text", Fuzzing::FuzzTextParsing},
    {"ccitt", Fuzzing::FuzzCCITTDecoding},    {"json", Fuzzing::FuzzJsonReading},
};

class FuzzRegressionTest : public testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzRegressionTest, KeptInputsRunCleanly) {
    Fuzzing::ReplayKeptInputs(std::filesystem::path(CVRN_TEST_DATA_DIR) / "fuzz" / GetParam().folder,
                              GetParam().run);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressionTest, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<FuzzTarget>& info) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter name, so a folder such as "a-b" could not be used here
                             // unchanged.
                             return std::string(info.param.folder);
                         });

}  // namespace
}  // namespace ZAZ
