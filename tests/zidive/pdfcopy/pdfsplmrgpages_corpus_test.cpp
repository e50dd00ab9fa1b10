// The page-range copy of the split/merge copier over every file of the test
// data and every manual, each copy read back by the library and by pikepdf,
// pdftotext and qpdf.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "copier_support.h"
#include "file_shares.h"
#include "splmrg_support.h"
#include "tool_support.h"
#include "wholefile_support.h"

namespace PDF {
namespace {

using Fuzzing::CPageCopyDriver;
using Testing::CMerge;

// The page-copy word of the first host: shared resources, optional content.
constexpr unsigned kHostWord = 0xA00;

const std::filesystem::path kManuals = "/usr/share/doc/texlive-doc/latex/base";

// Every page of bytes copied by the page-range copy.
std::optional<std::string> RangeCopy(const std::string& bytes, unsigned flags) {
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(bytes);
    if (input == nullptr || input->GetPageCount() == 0) return std::nullopt;
    if (!CPageCopyDriver(input, merge.Output(), flags).CopyPages(1, 0)) return std::string();
    return merge.Close();
}

// The files of tests/data that qpdf reads without errors, and the manuals,
// in shares that the test shards run side by side.
class SplMrgPagesFiles : public ::testing::TestWithParam<Testing::TShare> {};

TEST_P(SplMrgPagesFiles, EveryDataFileCopiesAsItIs) {
    if (!Testing::HasWholeFileTools()) GTEST_SKIP() << "needs pikepdf, poppler-utils and qpdf";
    Testing::CBareCopies bare;
    for (const std::filesystem::path& path :
         Testing::ShareOf(Testing::PdfFilesUnder(CVRN_TEST_DATA_DIR), GetParam()))
        if (Testing::QpdfPasses(path)) Testing::ExpectCopiedAsItIs(path, kHostWord, RangeCopy, bare);
    bare.ExpectNoPageContent();
}

TEST_P(SplMrgPagesFiles, EveryManualCopiesAsItIs) {
    if (!Testing::HasWholeFileTools() || !std::filesystem::exists(kManuals))
        GTEST_SKIP() << "needs texlive-latex-base-doc";
    std::vector<std::filesystem::path> manuals;
    for (const auto& entry : std::filesystem::directory_iterator(kManuals))
        if (entry.path().extension() == ".pdf") manuals.push_back(entry.path());
    Testing::CBareCopies bare;
    for (const std::filesystem::path& manual : Testing::ShareOf(manuals, GetParam()))
        Testing::ExpectCopiedAsItIs(manual, kHostWord, RangeCopy, bare);
    bare.ExpectNoPageContent();
}

INSTANTIATE_TEST_SUITE_P(Shares, SplMrgPagesFiles, ::testing::ValuesIn(Testing::Shares(12)),
                         Testing::ShareName);

}  // namespace
}  // namespace PDF
