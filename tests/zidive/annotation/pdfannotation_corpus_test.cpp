// The annotations of every PDF file of tests/data (but the kept fuzz inputs)
// and, when CVRN_PDF_CORPUS names a folder (tests/data/pdffiles/corpus.sh
// makes one of the manuals of texlive-latex-base-doc), of every PDF file in
// it: read as pikepdf reads them, and every one stored again, saved as an
// update and as a rewrite, changes nothing but what the model normalises,
// for qpdf's check, pikepdf and pdftoppm (annotation_peer_support.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "annotation_peer_support.h"
#include "file_shares.h"
#include "pdf_file_list.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using AnnotationPeer::CompareFiles;
using AnnotationPeer::HasPeers;
using AnnotationPeer::Python;
using AnnotationPeer::WorkFolder;
using Testing::PdfFilesIn;

// The files of tests/data in shares that the test shards run side by side,
// each holding a file with annotations.
class AnnotationPeerFiles : public ::testing::TestWithParam<Testing::TShare> {};

TEST_P(AnnotationPeerFiles, AnnotationsReadAndStoreAsPikepdfReadsThem) {
    if (!HasPeers()) GTEST_SKIP() << "qpdf, poppler-utils or pikepdf missing";
    const fs::path folder = WorkFolder("annotation-peers");
    int compared = 0, annotations = 0;
    EXPECT_EQ(CompareFiles(Testing::ShareOf(PdfFilesIn(CVRN_TEST_DATA_DIR), GetParam()), folder, compared,
                           annotations),
              "");
    RecordProperty("files", compared);
    RecordProperty("annotations", annotations);
    EXPECT_GE(compared, 1);
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(TestFiles, AnnotationPeerFiles, ::testing::ValuesIn(Testing::Shares(8)),
                         Testing::ShareName);

TEST(AnnotationPeers, LargerSetReadsAndStoresAsPikepdfReadsIt) {
    const char* corpus = std::getenv("CVRN_PDF_CORPUS");
    if (corpus == nullptr || *corpus == 0) GTEST_SKIP() << "CVRN_PDF_CORPUS names no folder";
    if (!HasPeers()) GTEST_SKIP() << "qpdf, poppler-utils or pikepdf missing";
    const fs::path folder = WorkFolder("annotation-corpus");
    int compared = 0, annotations = 0;
    EXPECT_EQ(CompareFiles(PdfFilesIn(corpus), folder, compared, annotations), "");
    RecordProperty("files", compared);
    RecordProperty("annotations", annotations);
    std::printf("%d files with %d annotations compared\n", compared, annotations);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace PDF
