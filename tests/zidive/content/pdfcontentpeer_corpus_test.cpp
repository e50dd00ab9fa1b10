// The content parser against pikepdf's content-stream parser
// (contentparser_peer_support.h) on the PDF files of the tests and, when
// CVRN_PDF_CORPUS is set, on source3.pdf of texlive-latex-base-doc.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "contentparser_peer_support.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using ParserPeer::Compare;
using ParserPeer::HasPeer;
using ParserPeer::kData;

TEST(ContentPeer, TestFilesReadAsPikepdfReadsThem) {
    if (!HasPeer()) GTEST_SKIP() << "python3-pikepdf is not installed";
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kData)) {
        if (entry.path().extension() == ".pdf" && entry.file_size() < (4 << 20))
            compared += Compare(entry.path());
    }
    EXPECT_GT(compared, 1000);
}

TEST(ContentPeer, ManualReadsAsPikepdfReadsIt) {
    const char* corpus = std::getenv("CVRN_PDF_CORPUS");
    const fs::path source = "/usr/share/doc/texlive-doc/latex/l3kernel/source3.pdf";
    if (corpus == nullptr || !HasPeer() || !fs::exists(source)) GTEST_SKIP() << "CVRN_PDF_CORPUS is not set";
    EXPECT_GT(Compare(source), 1'000'000);
}

}  // namespace
}  // namespace PDF
