// The page checks on hostile files made by tests/data/pagechecks/make_hostile.py:
// each check ends with its bounded answer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "document_support.h"
#include "python_support.h"
#include "stream_support.h"
#include "tool_support.h"

namespace PDF {
namespace {

struct CVerdicts {
    bool opened;
    std::optional<bool> color;  // empty: undecided
    bool transparent, sanitized;
    int contentsParts;
};

// The colour check is skipped where it would only show the content
// parser's budget of operators per page.
CVerdicts Check(const std::filesystem::path& path, bool color) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Testing::CUpdatedDocument updated(bytes);
    if (!updated.opened) return {};
    CPage page = updated.document.GetPage(1);
    CVerdicts verdicts{true, color ? updated.document.HasColor(1) : false, page.HasTransparency(), false, 0};
    bool changesState = false;
    verdicts.sanitized = updated.document.SanitizeContent(page, changesState);
    const CObjectPtr contents = page.GetContents();
    verdicts.contentsParts = contents != nullptr && contents->IsArray() ? contents->GetSize() : 1;
    return verdicts;
}

TEST(PageChecksHostile, FilesBuiltToExhaustTheChecksGetTheirBoundedAnswers) {
    if (!Testing::HasPython("zlib")) GTEST_SKIP() << "needs python3";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cvrn-hostile-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string script = CVRN_TEST_DATA_DIR + "/pagechecks/make_hostile.py";
    ASSERT_TRUE(
        Testing::Succeeds(std::string(Testing::kPython) + " '" + script + "' '" + folder.string() + "'"));
    struct Case {
        const char* file;
        bool color, transparent, sanitized;
        int contentsParts;
    };
    const Case cases[] = {
        // More restores than one parse may run operators: their count is
        // not known, so the page is left to the caller to wrap.
        {"restores.pdf", false, false, false, 1},
        {"doubling.pdf", false, false, true, 1},
        // The red form lies beyond the nesting bound of the colour check;
        // the transparency test answers its own bound with true.
        {"chain.pdf", false, true, true, 1},
        {"pattern.pdf", false, false, true, 1},
        {"contents.pdf", false, false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Recorded for the reader of the results, not asserted.
        const auto start = std::chrono::steady_clock::now();
        const CVerdicts verdicts = Check(folder / c.file, std::string(c.file) != "restores.pdf");
        const auto elapsed = std::chrono::steady_clock::now() - start;
        RecordProperty(
            c.file, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
        ASSERT_TRUE(verdicts.opened);
        EXPECT_EQ(verdicts.color, c.color);
        EXPECT_EQ(verdicts.transparent, c.transparent);
        EXPECT_EQ(verdicts.sanitized, c.sanitized);
        EXPECT_EQ(verdicts.contentsParts, c.contentsParts);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace PDF
