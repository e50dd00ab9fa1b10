// Links and outlines of every PDF file of tests/data (but the kept fuzz
// inputs), of the fixture pikepdf makes and, when CVRN_PDF_CORPUS names a
// folder (tests/data/pdffiles/corpus.sh makes one of the manuals of
// texlive-latex-base-doc), of every PDF file in it: read as pikepdf reads
// them, the outline's depth, open state and titles as qpdf shows them
// (navigation_peer_support.h), and named destinations and URI links as
// pdfinfo lists them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "navigation_peer_support.h"
#include "pdf_file_list.h"
#include "tool_support.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using NavigationPeer::CompareFiles;
using NavigationPeer::HasPeers;
using NavigationPeer::Python;
using NavigationPeer::Utf8;
using NavigationPeer::WorkFolder;
using Testing::PdfFilesIn;

TEST(NavigationPeers, LinksAndOutlinesReadAsPikepdfAndQpdfReadThem) {
    if (!HasPeers()) GTEST_SKIP() << "qpdf or pikepdf missing";
    const fs::path folder = WorkFolder("navigation-peers");
    Python("make '" + folder.string() + "'");
    std::vector<fs::path> files = PdfFilesIn(CVRN_TEST_DATA_DIR);
    files.push_back(folder / "nav.pdf");
    int compared = 0, links = 0, items = 0;
    EXPECT_EQ(CompareFiles(files, compared, links, items), "");
    RecordProperty("files", compared);
    EXPECT_GE(links, 9);
    EXPECT_GE(items, 6);
    fs::remove_all(folder);
}

TEST(NavigationPeers, LargerSetReadsAsPikepdfAndQpdfReadIt) {
    const char* corpus = std::getenv("CVRN_PDF_CORPUS");
    if (corpus == nullptr || *corpus == 0) GTEST_SKIP() << "CVRN_PDF_CORPUS names no folder";
    if (!HasPeers()) GTEST_SKIP() << "qpdf or pikepdf missing";
    int compared = 0, links = 0, items = 0;
    EXPECT_EQ(CompareFiles(PdfFilesIn(corpus), compared, links, items), "");
    std::printf("%d files with %d links and %d outline items compared\n", compared, links, items);
}

// Named destinations as pdfinfo -dests lists them ("page kind name" per
// line, both Dests and the name tree), and the URI links without a Dest of
// their own (which poppler would follow instead) as pdfinfo -url lists them.
std::string PopplerView(const fs::path& file) {
    std::string view;
    std::istringstream dests(Testing::Output("pdfinfo -dests '" + file.string() + "' 2>/dev/null"));
    for (std::string line; std::getline(dests, line);) {
        int page = 0;
        char kind[16];
        const std::size_t quote = line.find('"');
        if (quote == std::string::npos || std::sscanf(line.c_str(), "%d [ %15s", &page, kind) != 2) continue;
        view += "dest " + std::to_string(page) + " " + kind + " " + line.substr(quote) + "\n";
    }
    std::istringstream urls(Testing::Output("pdfinfo -url '" + file.string() + "' 2>/dev/null"));
    for (std::string line; std::getline(urls, line);) {
        // page, type and the address, which may hold blanks.
        int page = 0, end = 0;
        char type[32];
        if (std::sscanf(line.c_str(), "%d %31s %n", &page, type, &end) == 2 &&
            std::string(type) == "Annotation")
            view += "url " + std::to_string(page) + " " + line.substr(static_cast<std::size_t>(end)) + "\n";
    }
    return view;
}

std::string OurPopplerView(const std::string& bytes, const fs::path& file) {
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(Testing::Memory(bytes), CTextString(), false)) return "not opened";
    std::string view;
    // The names in pdfinfo's order, looked up as a name in Dests and as a
    // string in the name tree.
    std::istringstream dests(Testing::Output("pdfinfo -dests '" + file.string() + "' 2>/dev/null"));
    for (std::string line; std::getline(dests, line);) {
        const std::size_t quote = line.find('"');
        if (quote == std::string::npos || line.back() != '"') continue;
        const std::string name = line.substr(quote + 1, line.size() - quote - 2);
        CDestination destination = document.GetDestination(CObjectPtr(new CNameObject(name.c_str())));
        if (destination.IsEmpty())
            destination = document.GetDestination(CObjectPtr(new CStringObject(
                reinterpret_cast<const unsigned char*>(name.data()), static_cast<int>(name.size()))));
        const char* kind = destination.GetType();
        view += "dest " + std::to_string(destination.GetPage(&document)) + " " +
                (kind != nullptr ? kind : "-") + " \"" + name + "\"\n";
    }
    Testing::ForEachAnnotation(document, [&](int page, int index, CAnnotation& annotation) {
        if (!annotation.IsLink() ||
            document.GetPage(page + 1)->GetEntry("Annots")->GetAt(index)->GetEntry("Dest") != nullptr)
            return;
        const CAction& action = static_cast<const CLinkAnnotation&>(annotation).GetAction();
        if (action.GetType() != nullptr && std::string(action.GetType()) == "URI")
            view += "url " + std::to_string(page + 1) + " " + Utf8(action.GetURI()) + "\n";
    });
    document.Close();
    return view;
}

TEST(NavigationPeers, NamedDestinationsAndUrlsAsPopplerShowsThem) {
    if (!HasPeers() || !Testing::Succeeds("pdfinfo -v 2>/dev/null"))
        GTEST_SKIP() << "pikepdf or poppler-utils missing";
    const fs::path folder = WorkFolder("navigation-poppler");
    Python("make '" + folder.string() + "'");
    std::vector<fs::path> files = PdfFilesIn(CVRN_TEST_DATA_DIR);
    files.push_back(folder / "nav.pdf");
    if (const char* corpus = std::getenv("CVRN_PDF_CORPUS"); corpus != nullptr && *corpus != 0)
        for (const fs::path& file : PdfFilesIn(corpus)) files.push_back(file);
    std::string findings;
    int names = 0;
    for (const fs::path& file : files) {
        const std::string theirs = PopplerView(file);
        if (theirs.empty()) continue;
        const std::string ours = OurPopplerView(Testing::ReadFileBytes(file), file);
        if (ours != theirs) findings += file.string() + ":\n" + ours + "poppler:\n" + theirs;
        names += static_cast<int>(std::count(theirs.begin(), theirs.end(), '\n'));
    }
    EXPECT_EQ(findings, "");
    EXPECT_GE(names, 3);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace PDF
