// Real files as inputs of page copying: every PDF file of tests/data (and,
// when CVRN_PDF_CORPUS names a folder, every PDF file there, such as the
// manuals tests/data/pdffiles/corpus.sh links) opens as an input exactly when
// qpdf --check reads it, and the transparency test answers for each page
// what tests/data/transparency/walker.py, written apart from it over
// pikepdf, answers; on rows.pdf, one page per kind of transparency, both
// give the answers listed in rows.txt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/pdfcopy/pdfatransparency.h"
#include "zidive/pdfcopy/pdfsplmrgdocument.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

const fs::path kData = CVRN_TEST_DATA_DIR;

std::vector<fs::path> PdfFiles() {
    std::vector<fs::path> files;
    const auto collect = [&](const fs::path& folder) {
        for (const auto& item : fs::recursive_directory_iterator(folder))
            if (item.path().extension() == ".pdf" && item.path().string().find("/fuzz/") == std::string::npos)
                files.push_back(item.path());
    };
    collect(kData);
    if (const char* corpus = std::getenv("CVRN_PDF_CORPUS"); corpus != nullptr && *corpus != '\0')
        collect(corpus);
    return files;
}

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// qpdf --check exits 0 for a sound file and 3 for one it read with warnings.
bool QpdfReads(const fs::path& path) {
    const int status = std::system(("qpdf --check " + Quoted(path) + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3);
}

struct COpenedInput {
    explicit COpenedInput(const fs::path& path)
        : stream(new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr)),
          document(new CSplMrgInputDocument(new ZAZ::CErrorContextPlug(nullptr))) {
        opened = document->Open(stream.Get(), nullptr, CTextString(), false, true);
    }
    ZAZ::CObjectPtr<ZAZ::CFileStream> stream;
    ZAZ::CObjectPtr<CSplMrgInputDocument> document;
    bool opened;
};

// The library's answer for each page, one digit a line as the walker prints.
std::string LibraryAnswers(CSplMrgInputDocument& document) {
    std::string answers;
    for (int number = 1; number <= document.GetPageCount(); ++number)
        answers +=
            CPDFATransparencyTest::OnPage(document.PDF::CDocument::GetPage(number).Get()) ? "1\n" : "0\n";
    return answers;
}

std::string WalkerAnswers(const fs::path& path) {
    return Testing::Output(std::string(Testing::kPython) + " " +
                           Quoted(kData / "transparency" / "walker.py") + " " + Quoted(path) +
                           " 2>/dev/null");
}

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
    int pages = 0;
    for (const fs::path& path : PdfFiles()) {
        COpenedInput input(path);
        if (!input.opened) continue;
        const std::string walker = WalkerAnswers(path);
        // The walker answers nothing for files pikepdf cannot open.
        if (walker.empty()) continue;
        EXPECT_EQ(LibraryAnswers(*input.document), walker) << path;
        pages += input.document->GetPageCount();
    }
    EXPECT_GT(pages, 100);
}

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
