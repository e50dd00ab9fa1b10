// On rows.pdf, one page per kind of transparency, the transparency test and
// tests/data/transparency/walker.py, written apart from it over pikepdf
// (copyinputs_support.h), give the answers listed in rows.txt (every PDF file
// of the tests in pdfcopyinputs_corpus_test.cpp).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "copyinputs_support.h"
#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/pdfcopy/pdfatransparency.h"
#include "zidive/pdfcopy/pdfsplmrgdocument.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

using CopyInputs::COpenedInput;
using CopyInputs::kData;
using CopyInputs::LibraryAnswers;
using CopyInputs::WalkerAnswers;

TEST(PdfCopyInputsTest, EachKindOfTransparencyGivesTheListedAnswer) {
    std::ifstream listed(kData / "transparency" / "rows.txt");
    std::string expected;
    for (std::string line; std::getline(listed, line);) expected += line.substr(0, 1) + "\n";
    COpenedInput input(kData / "transparency" / "rows.pdf");
    ASSERT_TRUE(input.opened);
    EXPECT_EQ(LibraryAnswers(*input.document), expected);
    if (Testing::HasPython("pikepdf"))
        EXPECT_EQ(WalkerAnswers(kData / "transparency" / "rows.pdf"), expected);
}

}  // namespace
}  // namespace PDF
