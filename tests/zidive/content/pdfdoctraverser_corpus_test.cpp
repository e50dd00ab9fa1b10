// The document traverser's counts on every PDF file of tests/data and of the
// LaTeX manuals against the tools: the pages qpdf counts, per page the image
// XObjects pdfimages lists (by object number, inline images aside) and the
// fonts of the text spans mutool trace shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "doctraverse_fuzz.h"
#include "file_shares.h"
#include "pdfcopy/wholefile_support.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using Fuzzing::CCountingTraverser;

const fs::path kManuals = "/usr/share/doc/texlive-doc/latex/base";

// Page number to the object numbers of the images pdfimages lists drawn
// there (rows of type image or stencil; masks are listed with the image
// they belong to).
std::map<int, std::set<int>> ListedImages(const std::string& path) {
    std::map<int, std::set<int>> images;
    std::istringstream rows(Testing::Output("pdfimages -list '" + path + "' 2>/dev/null"));
    std::string line;
    for (int header = 0; header < 2 && std::getline(rows, line); ++header) {
    }
    while (std::getline(rows, line)) {
        std::istringstream fields(line);
        int page = 0;
        std::string number, type, skipped, object;
        fields >> page >> number >> type;
        for (int column = 0; column < 7; ++column) fields >> skipped;
        fields >> object;
        if ((type == "image" || type == "stencil") && !object.empty() && std::isdigit(object[0]))
            images[page].insert(std::atoi(object.c_str()));
    }
    return images;
}

// The text between marker and the next quote in line; empty when line does
// not hold marker or the quote. A trace of a manual has millions of lines,
// so the search is plain.
std::string_view QuotedAfter(std::string_view line, std::string_view marker) {
    const std::size_t at = line.find(marker);
    if (at == std::string_view::npos) return {};
    const std::size_t start = at + marker.size(), end = line.find('"', start);
    return end == std::string_view::npos ? std::string_view() : line.substr(start, end - start);
}

// Page number to the fonts of the text spans mutool trace shows there. The
// trace is read line by line as mutool writes it: a manual's runs to
// hundreds of megabytes, which a copy in memory doubled.
std::map<int, std::set<std::string>> TracedFonts(const std::string& path) {
    std::map<int, std::set<std::string>> fonts;
    FILE* trace = popen(("mutool trace '" + path + "' 2>/dev/null").c_str(), "r");
    if (trace == nullptr) return fonts;
    char* buffer = nullptr;
    std::size_t capacity = 0;
    int current = 0;
    for (ssize_t length; (length = getline(&buffer, &capacity, trace)) > 0;) {
        const std::string_view line(buffer, static_cast<std::size_t>(length));
        const std::string_view page = QuotedAfter(line, "<page number=\""),
                               font = QuotedAfter(line, "<span font=\"");
        if (!page.empty() &&
            std::all_of(page.begin(), page.end(), [](char c) { return std::isdigit(c) != 0; }))
            current = std::atoi(std::string(page).c_str());
        if (!font.empty()) fonts[current].emplace(font);
    }
    std::free(buffer);
    pclose(trace);
    return fonts;
}

// Whether the fonts hold the one traced; mutool cuts names to this many
// characters.
constexpr std::size_t kTracedNameLength = 31;
bool Selects(const std::set<std::string>& fonts, const std::string& traced) {
    if (traced.size() < kTracedNameLength) return fonts.count(traced) != 0;
    return std::any_of(fonts.begin(), fonts.end(),
                       [&traced](const std::string& font) { return font.rfind(traced, 0) == 0; });
}

// Whether qpdf counts the file's pages, with their number.
bool QpdfPages(const std::string& path, int& pages) {
    const std::string counted = Testing::Output("qpdf --show-npages '" + path + "' 2>/dev/null");
    pages = std::atoi(counted.c_str());
    return pages > 0 && counted.find_first_not_of("0123456789\n") == std::string::npos;
}

void ExpectCountsOfTheTools(const fs::path& source) {
    const std::string path = source.string();
    int pages = 0;
    if (!QpdfPages(path, pages)) return;
    SCOPED_TRACE(path);
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(document.Open(Testing::Memory(Testing::ReadFileBytes(source)), CTextString(), false));
    CCountingTraverser traverser(&document);
    traverser.TraverseDocument();
    ASSERT_EQ(static_cast<int>(traverser.m_pages.size()), pages);
    const auto images = ListedImages(path);
    const auto fonts = TracedFonts(path);
    // mutool names the fonts it makes up for text without a font in the
    // file (a widget without appearance, a Type 3 font without name): only
    // names the file holds count. The file's text is asked of qpdf only for a
    // font the page does not select: writing a manual out costs seconds.
    std::string objects;
    bool written = false;
    // A manual draws its thousand pages with the same few fonts: each name is
    // looked for in the file's text once.
    std::map<std::string, bool> heldNames;
    const auto fileHolds = [&](const std::string& font) {
        if (!written)
            objects = Testing::Output("qpdf --qdf --object-streams=disable '" + path + "' - 2>/dev/null");
        written = true;
        const auto [name, added] = heldNames.try_emplace(font, false);
        if (added) name->second = objects.find("/" + font) != std::string::npos;
        return name->second;
    };
    for (const CCountingTraverser::CPageRecord& page : traverser.m_pages) {
        const auto listed = images.find(page.nNumber);
        EXPECT_EQ(page.images, listed != images.end() ? listed->second : std::set<int>())
            << "page " << page.nNumber;
        const auto traced = fonts.find(page.nNumber);
        if (traced == fonts.end()) continue;
        for (const std::string& font : traced->second) {
            if (Selects(page.fonts, font) || !fileHolds(font)) continue;
            ADD_FAILURE() << "page " << page.nNumber << ": " << font;
        }
    }
}

bool HasTools() {
    return Testing::Succeeds("qpdf --version") && Testing::Succeeds("pdfimages -v") &&
           Testing::Succeeds("mutool -v");
}

TEST(DocTraverserOracle, EveryDataFileCountsAsTheToolsDo) {
    if (!HasTools()) GTEST_SKIP() << "needs qpdf, poppler-utils and mupdf-tools";
    for (const fs::path& path : Testing::PdfFilesUnder(CVRN_TEST_DATA_DIR)) ExpectCountsOfTheTools(path);
}

// The manuals are many and large: the test runs as shares of them, which
// the test shards spread.
class DocTraverserManuals : public ::testing::TestWithParam<Testing::TShare> {};

TEST_P(DocTraverserManuals, EveryManualCountsAsTheToolsDo) {
    if (!HasTools() || !fs::exists(kManuals)) GTEST_SKIP() << "needs texlive-latex-base-doc";
    std::vector<fs::path> manuals;
    for (const auto& entry : fs::directory_iterator(kManuals))
        if (entry.path().extension() == ".pdf") manuals.push_back(entry.path());
    for (const fs::path& manual : Testing::ShareOf(manuals, GetParam())) ExpectCountsOfTheTools(manual);
}

INSTANTIATE_TEST_SUITE_P(Shares, DocTraverserManuals, ::testing::ValuesIn(Testing::Shares(8)),
                         Testing::ShareName);

}  // namespace
}  // namespace PDF
