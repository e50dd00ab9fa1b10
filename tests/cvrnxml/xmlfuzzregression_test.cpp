// Replays the inputs the XML fuzz target once failed on, kept under
// tests/data/fuzz/xml/, through the fuzz target's own path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "xml_fuzz.h"

namespace XML {
namespace {

TEST(XmlFuzzRegressionTest, KeptInputsRunCleanly) {
    const std::filesystem::path folder = std::filesystem::path(CVRN_TEST_DATA_DIR) / "fuzz" / "xml";
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> data(std::istreambuf_iterator<char>(file), {});
        EXPECT_EQ(ZAZ::Fuzzing::FuzzXmlDocument(data.data(), data.size()), 0);
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace XML
