#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "c_api_annotations_fuzz.h"
#include "c_api_content_fuzz.h"
#include "c_api_documents_fuzz.h"

namespace {

namespace fs = std::filesystem;

// The documents of the C interface's tests through the fuzz target's path,
// with every input the target once failed on (kept under tests/data/fuzz).
TEST(CApiFuzzRegressionTest, KeptInputsRunCleanly) {
    int replayed = 0;
    for (const fs::path& folder :
         {fs::path(CVRN_TEST_DATA_DIR) / "capi", fs::path(CVRN_TEST_DATA_DIR) / "fuzz" / "c_api_documents"}) {
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".py") continue;
            SCOPED_TRACE(entry.path().filename().string());
            std::ifstream file(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> data(std::istreambuf_iterator<char>(file), {});
            EXPECT_EQ(CApi::Fuzzing::FuzzDocuments(data.data(), data.size()), 0);
            ++replayed;
        }
    }
    EXPECT_GE(replayed, 7);
}

// The content target's seeds, the inputs it once failed on, and inputs made
// of nothing but non-finite and extreme numbers.
TEST(CApiFuzzRegressionTest, KeptContentInputsRunCleanly) {
    for (const std::uint8_t fill : {0x00, 0xFF, 0x7F, 0x80}) {
        const std::vector<std::uint8_t> data(4096, fill);
        EXPECT_EQ(CApi::Fuzzing::FuzzContent(data.data(), data.size()), 0);
    }
    int replayed = 0;
    for (const fs::path& folder :
         {fs::path(CVRN_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus" / "c_api_content",
          fs::path(CVRN_TEST_DATA_DIR) / "fuzz" / "c_api_content"}) {
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            SCOPED_TRACE(entry.path().filename().string());
            std::ifstream file(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> data(std::istreambuf_iterator<char>(file), {});
            EXPECT_EQ(CApi::Fuzzing::FuzzContent(data.data(), data.size()), 0);
            ++replayed;
        }
    }
    EXPECT_GE(replayed, 1);
}

// The annotation target's seeds and the inputs it once failed on.
TEST(CApiFuzzRegressionTest, KeptAnnotationInputsRunCleanly) {
    int replayed = 0;
    for (const fs::path& folder :
         {fs::path(CVRN_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus" / "c_api_annotations",
          fs::path(CVRN_TEST_DATA_DIR) / "fuzz" / "c_api_annotations"}) {
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            SCOPED_TRACE(entry.path().filename().string());
            std::ifstream file(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> data(std::istreambuf_iterator<char>(file), {});
            EXPECT_EQ(CApi::Fuzzing::FuzzAnnotations(data.data(), data.size()), 0);
            ++replayed;
        }
    }
    EXPECT_GE(replayed, 7);
}

}  // namespace
