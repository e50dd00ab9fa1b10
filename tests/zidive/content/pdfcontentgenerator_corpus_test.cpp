// Pages written back through the content generator, operator by operator,
// against the tools that read them (contentgenerator_peer_support.h): the
// files of the tests and, when CVRN_PDF_CORPUS is set, source3.pdf of
// texlive-latex-base-doc.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "contentgenerator_peer_support.h"
#include "file_shares.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using GeneratorPeer::CompareRewritten;
using GeneratorPeer::HasPeers;
using GeneratorPeer::TestFiles;

// The test files in shares that the test shards run side by side: together
// they compare more than 100 pages.
class ContentGeneratorPeerFiles : public ::testing::TestWithParam<Testing::TShare> {};

TEST_P(ContentGeneratorPeerFiles, RewrittenTestFilesDrawAsTheirSources) {
    if (!HasPeers()) GTEST_SKIP() << "python3-pikepdf, mupdf-tools or qpdf is not installed";
    int compared = 0;
    for (const fs::path& file : Testing::ShareOf(TestFiles(), GetParam())) compared += CompareRewritten(file);
    EXPECT_TRUE(Testing::AboveItsPart(compared, GetParam(), 100)) << compared;
}

INSTANTIATE_TEST_SUITE_P(Files, ContentGeneratorPeerFiles, ::testing::ValuesIn(Testing::Shares(12)),
                         Testing::ShareName);

TEST(ContentGeneratorPeer, RewrittenManualDrawsAsItsSource) {
    const fs::path source = "/usr/share/doc/texlive-doc/latex/l3kernel/source3.pdf";
    if (std::getenv("CVRN_PDF_CORPUS") == nullptr || !fs::exists(source) || !HasPeers())
        GTEST_SKIP()
            << "set CVRN_PDF_CORPUS, with texlive-latex-base-doc, pikepdf, mutool and qpdf installed";
    EXPECT_EQ(CompareRewritten(source), 1611);
}

}  // namespace
}  // namespace PDF
