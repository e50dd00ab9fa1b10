// The files of tests/data copied and appended page by page through the
// assembly layer's output document under the five whole-file checks (the
// manuals too when CVRN_PDF_CORPUS names a folder).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "file_shares.h"
#include "gtl/gtl_support.h"
#include "pdfcopy/wholefile_support.h"

namespace PDF::GTL {
namespace {

using Testing::CAssembly;

// ------------------------------------------------------------ whole files

// The page copy of the first host: shared resources, optional content.
constexpr unsigned kHostWord = 0xA00;

// Every page of bytes copied through the output document and appended.
std::optional<std::string> AssembledCopy(const std::string& bytes, unsigned flags) {
    CAssembly assembly;
    CInputDocument* input = assembly.AddInput(bytes);
    if (input == nullptr || input->GetPageCount() == 0) return std::nullopt;
    if (!Testing::CopyAndAppendAll(*assembly.Output(), input, flags)) return std::string();
    return assembly.Close();
}

// The files in shares that the test shards run side by side.
class GtlPagePeers : public ::testing::TestWithParam<PDF::Testing::TShare> {};

TEST_P(GtlPagePeers, EveryDataFileCopiesAsItIs) {
    if (!PDF::Testing::HasWholeFileTools()) GTEST_SKIP() << "needs pikepdf, poppler-utils and qpdf";
    PDF::Testing::CBareCopies bare;
    for (const std::filesystem::path& path :
         PDF::Testing::ShareOf(PDF::Testing::PdfFilesUnder(CVRN_TEST_DATA_DIR), GetParam()))
        if (PDF::Testing::QpdfPasses(path))
            PDF::Testing::ExpectCopiedAsItIs(path, kHostWord, AssembledCopy, bare);
    bare.ExpectNoPageContent();
}

TEST_P(GtlPagePeers, LargerSetCopiesAsItIs) {
    const char* corpus = std::getenv("CVRN_PDF_CORPUS");
    if (corpus == nullptr || *corpus == 0) GTEST_SKIP() << "CVRN_PDF_CORPUS names no folder";
    if (!PDF::Testing::HasWholeFileTools()) GTEST_SKIP() << "needs pikepdf, poppler-utils and qpdf";
    PDF::Testing::CBareCopies bare;
    for (const std::filesystem::path& path :
         PDF::Testing::ShareOf(PDF::Testing::PdfFilesUnder(corpus), GetParam()))
        PDF::Testing::ExpectCopiedAsItIs(path, kHostWord, AssembledCopy, bare);
    bare.ExpectNoPageContent();
}

INSTANTIATE_TEST_SUITE_P(Shares, GtlPagePeers, ::testing::ValuesIn(PDF::Testing::Shares(12)),
                         PDF::Testing::ShareName);

}  // namespace
}  // namespace PDF::GTL
