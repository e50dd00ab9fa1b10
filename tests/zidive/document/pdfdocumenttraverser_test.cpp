#include "zidive/document/pdfdocumenttraverser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "document_support.h"
#include "documenttraverser_support.h"
#include "hang_bound.h"
#include "pdfbuilder.h"
#include "pdfcopy/copier_support.h"
#include "pdffile_double.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using Testing::CPdfBuilder;
using TraverserPeer::COpened;
using TraverserPeer::CRecordingTraverser;

constexpr TPDFErrorCode kBadKids = 0x80410403;

// A file whose catalog is object 1 with "Pages" 2 0 R; objects holds the
// bodies of 2 and on.
std::string TreeFile(const std::vector<std::string>& objects, const std::string& catalog = "") {
    CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R " + catalog + ">>");
    for (std::size_t index = 0; index < objects.size(); ++index)
        builder.Object(static_cast<int>(index) + 2, objects[index]);
    builder.XRefTable("/Size " + std::to_string(objects.size() + 2) + " /Root 1 0 R");
    return builder.Text();
}

std::string Page(int parent, const std::string& entries = "") {
    return "<</Type /Page /Parent " + std::to_string(parent) + " 0 R " + entries + ">>";
}

TEST(DocumentTraverserTest, ADocumentBeingCreatedIsWalked) {
    Testing::CNewDocument created;
    ASSERT_TRUE(created.created);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(created.creator.AddPage(created.creator.CreatePage()));
    CRecordingTraverser traverser;
    traverser.OnSetDocument(&created.creator);
    EXPECT_TRUE(traverser.Traverse());
    EXPECT_EQ(traverser.m_pages.size(), 3u);
    EXPECT_TRUE(traverser.Traverse());
    EXPECT_EQ(traverser.m_pages.size(), 6u);
}

// ---- The base's own rules -------------------------------------------------------

TEST(DocumentTraverserTest, PagesAreNumberedInTreeOrderAcrossNodes) {
    COpened opened(TreeFile({"<</Type /Pages /Kids [3 0 R 5 0 R] /Count 3>>",
                             "<</Type /Pages /Parent 2 0 R /Kids [4 0 R 6 0 R] /Count 2>>", Page(3), Page(2),
                             Page(3, "/Contents [7 0 R 8 0 R]"), "<</Length 0>>stream\n\nendstream",
                             "<</Length 0>>stream\n\nendstream"}));
    ASSERT_TRUE(opened.opened);
    EXPECT_TRUE(opened.traverser.Traverse());
    EXPECT_EQ(opened.traverser.m_pages, (std::vector<int>{4, 6, 5}));
    EXPECT_EQ(opened.traverser.m_shown.str(),
              "page 1: 4 0 R\n  content:\npage 2: 6 0 R\n  content:\n    7 0 R\n    8 0 R\npage 3: 5 0 R\n  "
              "content:\n");
}

TEST(DocumentTraverserTest, HooksStopTheWalk) {
    const std::string file = TreeFile(
        {"<</Type /Pages /Kids [3 0 R 4 0 R] /Count 2>>", Page(2, "/Resources <</Font <</F1 5 0 R>>>>"),
         Page(2, "/Resources <</Font <</F2 5 0 R>>>>"), "<</Type /Font /Subtype /Type1 /BaseFont /Courier>>"},
        "/AcroForm <</DR <</Font <</Helv 5 0 R>>>>>>");
    {
        COpened opened(file);
        opened.traverser.m_stopAtResource = "F1";
        EXPECT_FALSE(opened.traverser.Traverse());
        EXPECT_EQ(opened.traverser.m_pages, (std::vector<int>{3}));
    }
    {
        // A false for the form's default resources does not stop the walk.
        COpened opened(file);
        opened.traverser.m_stopAtResource = "Helv";
        EXPECT_TRUE(opened.traverser.Traverse());
        EXPECT_EQ(opened.traverser.m_pages.size(), 2u);
    }
}

TEST(DocumentTraverserTest, AppearanceStateOfTheAnnotationIsVisited) {
    const std::string form =
        "<</Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length 0 /Resources <</Font <</";
    COpened opened(
        TreeFile({"<</Type /Pages /Kids [3 0 R] /Count 1>>",
                  Page(2,
                       "/Annots [<</Subtype /Widget /AS /Yes /AP <</N <</Off 4 0 R /Yes 5 0 R>>>>>>"
                       " <</Subtype /Widget /V /On /AP <</N <</Off 4 0 R>>>>>>]"),
                  form + "OffFont 6 0 R>>>>>>stream\n\nendstream",
                  form + "YesFont 6 0 R>>>>>>stream\n\nendstream", "<</Type /Font>>"}));
    EXPECT_TRUE(opened.traverser.Traverse());
    EXPECT_EQ(opened.traverser.m_lines, (std::vector<std::string>{"ap 1 Font YesFont", "ap 1 Font OffFont"}));
}

TEST(DocumentTraverserTest, BadTreesAreReportedAndEnd) {
    const struct {
        const char* what;
        std::vector<std::string> objects;
        bool result;
        int reports;
        std::vector<int> pages;
    } cases[] = {
        // The counts are those of the pages the kids reach: a count above
        // them is counted again from the tree, which mends it first.
        {"kids holding their own parent",
         {"<</Type /Pages /Kids [3 0 R 2 0 R] /Count 1>>", Page(2)},
         false,
         1,
         {3}},
        {"parent loop",
         {"<</Type /Pages /Kids [3 0 R] /Count 0>>", "<</Type /Pages /Parent 2 0 R /Kids [2 0 R]>>"},
         false,
         1,
         {}},
        {"empty kids, count 0", {"<</Type /Pages /Kids [] /Count 0>>"}, true, 0, {}},
        // Counted from its kids: none.
        {"empty kids, count 3", {"<</Type /Pages /Kids [] /Count 3>>"}, true, 0, {}},
        {"no kids", {"<</Type /Pages /Count 1>>"}, false, 1, {}},
        {"kids naming the catalog", {"<</Type /Pages /Kids [1 0 R 3 0 R] /Count 2>>", Page(2)}, false, 0, {}},
        {"a page listed twice", {"<</Type /Pages /Kids [3 0 R 3 0 R] /Count 2>>", Page(2)}, true, 1, {3}},
        {"self-containing contents",
         {"<</Type /Pages /Kids [3 0 R] /Count 1>>", Page(2, "/Contents 4 0 R"), "[5 0 R 4 0 R 5 0 R]",
          "<</Length 0>>stream\n\nendstream"},
         true,
         0,
         {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        COpened opened(TreeFile(c.objects));
        EXPECT_EQ(opened.traverser.Traverse(), c.result);
        EXPECT_EQ(opened.context.Count(kBadKids), c.reports);
        EXPECT_EQ(opened.traverser.m_pages, c.pages);
    }
    // The repeated array is passed over, its streams not.
    COpened contents(TreeFile(cases[7].objects));
    contents.traverser.Traverse();
    EXPECT_EQ(contents.traverser.m_shown.str(), "page 1: 3 0 R\n  content:\n    5 0 R\n    5 0 R\n");
}

TEST(DocumentTraverserTest, CatalogWithoutPagesIsReported) {
    CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog>>");
    builder.XRefTable("/Size 2 /Root 1 0 R");
    COpened opened(builder.Text());
    EXPECT_FALSE(opened.traverser.Traverse());
    EXPECT_EQ(opened.context.Count(kBadKids), 1);
    CRecordingTraverser unset;
    EXPECT_FALSE(unset.Traverse());
}

// ---- Hostile trees ---------------------------------------------------------------------

// Runs function under the hang bound; what it costs is asserted inside it.
template <class TFunction>
void ExpectQuick(TFunction&& function) {
    const auto start = std::chrono::steady_clock::now();
    function();
    EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
}

// Counts asserted: the pages visited, each once, and the reports of the
// repeated nodes and of the depth cap; the time is a hang bound only.
TEST(DocumentTraverserTest, HostileTreesEndQuickly) {
    // 30 levels of Kids [N N]: each page once, each repeated node reported.
    std::vector<std::string> doubling;
    for (int level = 0; level < 30; ++level)
        doubling.push_back("<</Type /Pages /Kids [" + std::to_string(level + 3) + " 0 R " +
                           std::to_string(level + 3) + " 0 R] /Count 1>>");
    doubling.push_back(Page(31));
    ExpectQuick([&] {
        COpened opened(TreeFile(doubling));
        EXPECT_TRUE(opened.traverser.Traverse());
        EXPECT_EQ(opened.traverser.m_pages.size(), 1u);
        EXPECT_EQ(opened.context.Count(kBadKids), 30);
    });
    // A consistent chain of 100,000 nodes stops at the page tree's depth cap:
    // its page cannot be had, so the tree is counted again, cut at the cap
    // (reported once), and the walk ends on what is left, no page.
    std::vector<std::string> chain;
    for (int node = 2; node < 100002; ++node)
        chain.push_back("<</Type /Pages /Kids [" + std::to_string(node + 1) + " 0 R] /Count 1>>");
    chain.push_back(Page(100001));
    ExpectQuick([&] {
        COpened opened(TreeFile(chain));
        EXPECT_TRUE(opened.traverser.Traverse());
        EXPECT_TRUE(opened.traverser.m_pages.empty());
        EXPECT_EQ(opened.context.Count(kBadKids), 1);
    });
    // A chain of 100,000 Contents arrays each naming the next.
    std::vector<std::string> arrays = {"<</Type /Pages /Kids [3 0 R] /Count 1>>", Page(2, "/Contents 4 0 R")};
    for (int array = 4; array < 100004; ++array) arrays.push_back("[" + std::to_string(array + 1) + " 0 R]");
    arrays.push_back("<</Length 0>>stream\n\nendstream");
    ExpectQuick([&] {
        COpened opened(TreeFile(arrays));
        EXPECT_TRUE(opened.traverser.Traverse());
        EXPECT_EQ(opened.traverser.m_pages.size(), 1u);
    });
}

// A page tree deeper than any balanced one, and pages written into their
// node: each page is walked in order with its resources, on a thread's stack
// of 256 KB, as qpdf counts them.
TEST(DocumentTraverserTest, DegenerateTreesAreWalkedOnASmallStack) {
    for (const Testing::CUnusualPageTree& tree : Testing::UnusualPageTrees()) {
        SCOPED_TRACE(tree.name);
        COpened opened(tree.file);
        ASSERT_TRUE(opened.opened);
        bool walked = false;
        ASSERT_TRUE(Testing::RunOnStack(256 * 1024, [&] { walked = opened.traverser.Traverse(); }));
        EXPECT_TRUE(walked);
        std::vector<std::string> expected;
        for (std::size_t page = 1; page <= tree.fonts.size(); ++page)
            for (const char* line : {"page N Font F", "content N 3"})
                expected.push_back(std::regex_replace(line, std::regex("N"), std::to_string(page)));
        EXPECT_EQ(opened.traverser.m_lines, expected);
        EXPECT_EQ(static_cast<int>(opened.traverser.m_pages.size()), Testing::QpdfPageCount(tree.file));
        EXPECT_TRUE(opened.context.m_codes.empty());
    }
}

}  // namespace
}  // namespace PDF
