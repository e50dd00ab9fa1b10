// Real files as inputs of page copying: every PDF file of tests/data (and,
// when CVRN_PDF_CORPUS names a folder, every PDF file there, such as the
// manuals tests/data/pdffiles/corpus.sh links) opens as an input exactly when
// qpdf --check reads it, and the transparency test answers for each page
// what tests/data/transparency/walker.py answers (copyinputs_support.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "copyinputs_support.h"
#include "python_support.h"
#include "tool_support.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using CopyInputs::COpenedInput;
using CopyInputs::kData;
using CopyInputs::LibraryAnswers;
using CopyInputs::PdfFiles;
using CopyInputs::QpdfReads;
using CopyInputs::WalkerAnswersOfEach;

TEST(PdfCopyInputsTest, FilesOpenAsInputsExactlyWhenQpdfReadsThem) {
    if (!Testing::Succeeds("qpdf --version")) GTEST_SKIP() << "needs qpdf";
    int opened = 0;
    for (const fs::path& path : PdfFiles()) {
        COpenedInput input(path);
        EXPECT_EQ(input.opened, QpdfReads(path)) << path;
        EXPECT_TRUE(input.document->Close()) << path;
        opened += input.opened;
    }
    EXPECT_GT(opened, 40);
}

TEST(PdfCopyInputsTest, TransparencyOfEveryPageAgreesWithAnIndependentWalker) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs python3-pikepdf";
    std::vector<fs::path> opened;
    for (const fs::path& path : PdfFiles())
        if (COpenedInput(path).opened) opened.push_back(path);
    const std::vector<std::string> walked = WalkerAnswersOfEach(opened);
    ASSERT_EQ(walked.size(), opened.size()) << "the walker stopped early";
    int pages = 0;
    for (std::size_t at = 0; at < opened.size(); ++at) {
        // The walker answers nothing for files pikepdf cannot open.
        if (walked[at].empty()) continue;
        COpenedInput input(opened[at]);
        ASSERT_TRUE(input.opened) << opened[at];
        EXPECT_EQ(LibraryAnswers(*input.document), walked[at]) << opened[at];
        pages += input.document->GetPageCount();
    }
    EXPECT_GT(pages, 100);
}

}  // namespace
}  // namespace PDF
