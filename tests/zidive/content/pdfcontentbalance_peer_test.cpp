// Balanced pages as other readers see them: pages of tests/data/pagechecks
// (made by pikepdf) are balanced and given a square, then poppler and mutool
// render the old content as before and the square in place, qpdf finds no
// fault and pikepdf's parser finds every save restored, while pages that
// shared the old Contents are unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document_support.h"
#include "python_support.h"
#include "render_support.h"
#include "stream_support.h"

namespace PDF {
namespace {

const std::string kData = CVRN_TEST_DATA_DIR + "/pagechecks/";

struct CRow {
    int page, restores, saves;
    bool changesState, sharesWithNext;
};

std::vector<CRow> Rows() {
    std::vector<CRow> rows;
    std::ifstream in(kData + "balance.txt");
    for (CRow row{}; in >> row.page >> row.restores >> row.saves >> row.changesState >> row.sharesWithNext;)
        rows.push_back(row);
    return rows;
}

// The pixels outside the square (everywhere when square is false) where
// the two rasters differ by more than tolerance in a channel.
int Differences(const Testing::CRaster& a, const Testing::CRaster& b, bool square, int tolerance);

// The square appended to each balanced page, in pixels from the top left.
constexpr int kLeft = 150, kTop = 40, kSide = 20;

bool InSquare(int x, int y, int margin) {
    return x >= kLeft - margin && x < kLeft + kSide + margin && y >= kTop - margin &&
           y < kTop + kSide + margin;
}

int Differences(const Testing::CRaster& a, const Testing::CRaster& b, bool square, int tolerance) {
    int differences = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (square && InSquare(x, y, 1)) continue;
            for (int c = 0; c < 3; ++c) {
                if (std::abs(a.At(x, y)[c] - b.At(x, y)[c]) > tolerance) {
                    ++differences;
                    break;
                }
            }
        }
    }
    return differences;
}

TEST(SanitizeContentPeer, BalancedPagesDrawTheirOldContentAndTheNewSquareAsPopplerAndPikepdfRead) {
    if (!Testing::HasRenderer(Testing::TRenderer::ePoppler) ||
        !Testing::HasRenderer(Testing::TRenderer::eMutool) || !Testing::HasPython("pikepdf"))
        GTEST_SKIP() << "needs pdftoppm, mutool and python3-pikepdf";
    const std::vector<CRow> rows = Rows();
    ASSERT_EQ(rows.size(), 24u);
    std::ifstream in(kData + "balance.pdf", std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Testing::CUpdatedDocument updated(original);
    ASSERT_TRUE(updated.opened);
    std::map<int, bool> balanced;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CRow& row = rows[i];
        // The page after one sharing its Contents is left as it was.
        if (i > 0 && rows[i - 1].sharesWithNext) continue;
        CPage page = updated.document.GetPage(row.page);
        bool changesState = !row.changesState;
        ASSERT_TRUE(updated.document.SanitizeContent(page, changesState)) << row.page;
        EXPECT_EQ(changesState, row.changesState) << row.page;
        if (changesState) {
            page.AddHeader(Testing::Memory("q\n").Get());
            page.AddContent(Testing::Memory("Q\n").Get());
        }
        page.AddContent(Testing::Memory("1 0 0 rg 150 40 20 20 re f").Get());
        balanced[row.page] = true;
    }
    const std::string written = updated.Written();
    EXPECT_TRUE(Testing::QpdfAccepts(written));

    // A restore without save ends poppler's drawing of the content, where
    // mutool ignores it as the repair does: the old content is mutool's
    // drawing of the original, which poppler and mutool must show alike
    // after the repair. A page left alone draws as before in each.
    for (const CRow& row : rows) {
        SCOPED_TRACE("page " + std::to_string(row.page));
        const bool repaired = balanced.count(row.page) != 0;
        for (bool poppler : {false, true}) {
            using Testing::TRenderer;
            const auto before = Testing::Render(
                poppler && !repaired ? TRenderer::ePoppler : TRenderer::eMutool, original, row.page);
            const auto after =
                Testing::Render(poppler ? TRenderer::ePoppler : TRenderer::eMutool, written, row.page);
            ASSERT_TRUE(before && after);
            ASSERT_EQ(before->width, after->width);
            EXPECT_EQ(Differences(*before, *after, repaired, poppler ? 1 : 0), 0) << poppler;
            int red = 0;
            for (int y = kTop + 1; y < kTop + kSide - 1; ++y)
                for (int x = kLeft + 1; x < kLeft + kSide - 1; ++x)
                    red += std::memcmp(after->At(x, y), "\xFF\0\0", 3) == 0;
            if (repaired) {
                EXPECT_EQ(red, (kSide - 2) * (kSide - 2)) << poppler;
            }
        }
    }

    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-balanced-" + std::to_string(getpid()) + ".pdf");
    std::ofstream(path, std::ios::binary) << written;
    std::ifstream script(kData + "qq_depth.py");
    std::stringstream text;
    text << script.rdbuf();
    std::istringstream depths(Testing::RunPython(text.str(), "'" + path.string() + "'"));
    std::filesystem::remove(path);
    int pages = 0;
    for (int number, lowest, depth; depths >> number >> lowest >> depth; ++pages) {
        if (balanced.count(number) == 0) continue;
        EXPECT_EQ(lowest, 0) << number;
        EXPECT_EQ(depth, 0) << number;
    }
    EXPECT_EQ(pages, 24);
}

}  // namespace
}  // namespace PDF
