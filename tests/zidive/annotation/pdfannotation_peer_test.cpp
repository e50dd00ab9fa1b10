// The annotations of the fixtures pikepdf makes
// (tests/data/annotation/annots.py) read as pikepdf reads them, and every one
// stored again, saved as an update and as a rewrite, changes nothing but what
// the model normalises, for qpdf's check, pikepdf and pdftoppm (the files of
// tests/data and of CVRN_PDF_CORPUS in pdfannotation_corpus_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>

#include "annotation_peer_support.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

using AnnotationPeer::CompareFiles;
using AnnotationPeer::HasPeers;
using AnnotationPeer::Python;
using AnnotationPeer::WorkFolder;

TEST(AnnotationPeers, AnnotationsReadAndStoreAsPikepdfReadsThem) {
    if (!HasPeers()) GTEST_SKIP() << "qpdf, poppler-utils or pikepdf missing";
    const fs::path folder = WorkFolder("annotation-peers");
    Python("make '" + folder.string() + "'");
    int compared = 0, annotations = 0;
    EXPECT_EQ(CompareFiles({folder / "fixtures.pdf", folder / "markup.pdf"}, folder, compared, annotations),
              "");
    RecordProperty("files", compared);
    RecordProperty("annotations", annotations);
    EXPECT_EQ(compared, 2);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace PDF
