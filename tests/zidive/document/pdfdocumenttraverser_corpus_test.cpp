// The document traverser's walk over the producers' files and the LaTeX
// manuals beside qpdf --show-pages and pikepdf (tests/data/doctraverse/walk.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "documenttraverser_support.h"
#include "file_shares.h"
#include "tool_support.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using TraverserPeer::COpened;
using TraverserPeer::Slurp;

std::vector<fs::path> ProducerFiles() {
    const fs::path data = CVRN_TEST_DATA_DIR;
    std::vector<fs::path> files = {data / "doctraverse/resources.pdf", data / "producers/writer.pdf",
                                   data / "producers/cairo-cff.pdf",   data / "pagetrees/cairo.pdf",
                                   data / "pagetrees/gs.pdf",          data / "pagetrees/latex.pdf",
                                   data / "pagetrees/office.pdf",      data / "pagetrees/qpdf.pdf"};
    const fs::path manuals = "/usr/share/doc/texlive-doc/latex/base";
    // A missing folder is passed over here, since the directory iterator would throw on it; the
    // corpus is then just the eight files named above.
    if (fs::is_directory(manuals))
        for (const auto& entry : fs::directory_iterator(manuals))
            if (entry.path().extension() == ".pdf") files.push_back(entry.path());
    return files;
}

// walk.py's lines, sorted, by file.
std::map<std::string, std::vector<std::string>> PikepdfWalks(const std::vector<fs::path>& files) {
    std::string arguments;
    // One Python run serves all the files, and the single quotes keep a path with spaces in one
    // piece.
    for (const fs::path& file : files) arguments += " '" + file.string() + "'";
    std::istringstream output(Testing::Output(std::string("/usr/bin/python3 '") + CVRN_TEST_DATA_DIR +
                                              "/doctraverse/walk.py'" + arguments));
    std::map<std::string, std::vector<std::string>> walks;
    // Points into walks; a std::map does not move its values when more are added, so the pointer
    // stays good until the next header. While it is null, lines ahead of the first header are
    // dropped.
    std::vector<std::string>* lines = nullptr;
    for (std::string line; std::getline(output, line);) {
        // A header line starts a new list: "file /a/b.pdf" gives the key "/a/b.pdf", five being
        // the length of "file ".
        if (line.rfind("file ", 0) == 0)
            lines = &walks[line.substr(5)];
        else if (lines != nullptr)
            lines->push_back(line);
    }
    // Sorted because the test compares with SortedLines, so the order in which the two walks meet
    // things does not count.
    for (auto& [file, found] : walks) std::sort(found.begin(), found.end());
    return walks;
}

// The files in shares that the test shards run side by side.
class DocumentTraverserFiles : public ::testing::TestWithParam<Testing::TShare> {};

TEST_P(DocumentTraverserFiles, WalksAsQpdfAndPikepdfReadTheFiles) {
    if (!Testing::Succeeds("/usr/bin/python3 -c 'import pikepdf' && command -v qpdf"))
        GTEST_SKIP() << "needs qpdf and python3-pikepdf";
    const std::vector<fs::path> files = Testing::ShareOf(ProducerFiles(), GetParam());
    const auto walks = PikepdfWalks(files);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        COpened opened(Slurp(file));
        // Fatal, since the checks below would say nothing about a document that did not open.
        ASSERT_TRUE(opened.opened);
        EXPECT_TRUE(opened.traverser.Traverse());
        EXPECT_EQ(opened.traverser.m_shown.str(),
                  Testing::Output("qpdf --show-pages '" + file.string() + "'"));
        // Must stay fatal and ahead of the lookup: at() throws for a file the script printed no
        // header for.
        ASSERT_EQ(walks.count(file.string()), 1u);
        EXPECT_EQ(opened.traverser.SortedLines(), walks.at(file.string()));
        // A walk that matches the peers must also have reported no error on the way.
        EXPECT_TRUE(opened.context.m_codes.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Producers, DocumentTraverserFiles, ::testing::ValuesIn(Testing::Shares(8)),
                         Testing::ShareName);

}  // namespace
}  // namespace PDF
