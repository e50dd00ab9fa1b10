// The outline of a merge: page ranges of outline.pdf (tests/data/splmrgoutline)
// copied with kCopyOutlineItems build one output outline, read back by a
// pikepdf script; copies of copies are numbered; the outline of copied pages
// goes below any item; the output adds items of its own; hostile outlines end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "object/pdfvalueaccess.h"
#include "outline_support.h"
#include "pdfbuilder.h"
#include "pdffile_double.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using Testing::CMerge;
using Testing::CSavedFile;
using Testing::OutlineData;
using Testing::OutlineFile;
using Testing::QpdfIsClean;
using Testing::Quoted;
using Testing::ReadOutline;
using Testing::TRanges;

constexpr unsigned kOutlines = CSplMrgCopier::kCopyOutlineItems;

// One input merged range by range.
std::string MergeRanges(const std::string& bytes, unsigned flags, const TRanges& ranges) {
    return Testing::MergeInputs({{bytes, ranges}}, flags);
}

// A copier whose errors a test collects.
struct CReportingCopier : CSplMrgCopier {
    CReportingCopier(CSplMrgInputDocument* input, CSplMrgOutputDocument* output, unsigned flags)
        : CSplMrgCopier(input, output, flags) {
        m_pParent = &context;
    }
    Testing::CArgumentContext context;
};

TEST(SplMrgOutlineTest, RangesBuildOneOutline) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "no pikepdf";
    const struct {
        TRanges ranges;
        const char* expected;
    } cases[] = {
        // All at once: a URI item below a copied parent comes along, one
        // below a parent that is neither copied nor in the range does not.
        {{{1, 6}},
         "0|Chapter|1|open\n1|Section|5|leaf\n1|Web|uri|leaf\n0|Intro|2|leaf\n0|Closed|3|closed\n"
         "1|Sub A|3|leaf\n1|Sub B|4|leaf\n1|Sub C|4|leaf\n0|Holder|-|open\n1|Deep|6|leaf\n0|Leaf|4|leaf\n"
         "0|Uncopied|5|open\n1|Child|4|leaf\n0|Top URI|uri|leaf\n"},
        // Chapter comes first as Section's parent without destination and is
        // completed by the second range; items of the second range go
        // between those of the first in input order; Top URI comes once.
        {{{5, 6}, {1, 4}},
         "0|Chapter|3|open\n1|Section|1|leaf\n1|Web|uri|leaf\n0|Intro|4|leaf\n0|Closed|5|closed\n"
         "1|Sub A|5|leaf\n1|Sub B|6|leaf\n1|Sub C|6|leaf\n0|Holder|-|open\n1|Deep|2|leaf\n0|Leaf|6|leaf\n"
         "0|Uncopied|1|open\n1|Child|6|leaf\n0|Top URI|uri|leaf\n"},
        // Closed, Count -3, stays closed as a parent; Child, after the copied
        // leaf Leaf, gets a copy of its own parent Uncopied.
        {{{4, 4}},
         "0|Closed|-|closed\n1|Sub B|1|leaf\n1|Sub C|1|leaf\n0|Leaf|1|leaf\n0|Uncopied|-|open\n"
         "1|Child|1|leaf\n0|Top URI|uri|leaf\n"},
    };
    for (const auto& test : cases) {
        const std::string merged = MergeRanges(OutlineFile(), kOutlines, test.ranges);
        ASSERT_FALSE(merged.empty()) << test.expected;
        const CSavedFile saved(merged, "ranges");
        EXPECT_EQ(ReadOutline(saved.Path()), test.expected);
        EXPECT_TRUE(QpdfIsClean(saved.Path())) << test.expected;
    }
}

// An input closed before the next one is copied leaves its items, written
// by its clean-up, before those of the next.
TEST(SplMrgOutlineTest, ItemsOfAnInputClosedEarlierStay) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "no pikepdf";
    CMerge merge;
    CSplMrgInputDocument* first = merge.AddInput(OutlineFile());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(CSplMrgCopier(first, merge.Output(), kOutlines).CopyPages(4, 4));
    ASSERT_TRUE(merge.CloseInput(first));
    CSplMrgInputDocument* second = merge.AddInput(OutlineFile());
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(CSplMrgCopier(second, merge.Output(), kOutlines).CopyPages(4, 4));
    const CSavedFile saved(merge.Close(), "closed");
    const std::string items =
        "0|Closed|-|closed\n1|Sub B|P|leaf\n1|Sub C|P|leaf\n0|Leaf|P|leaf\n"
        "0|Uncopied|-|open\n1|Child|P|leaf\n0|Top URI|uri|leaf\n";
    EXPECT_EQ(ReadOutline(saved.Path()), std::regex_replace(items, std::regex("P"), "1") +
                                             std::regex_replace(items, std::regex("P"), "2"));
    EXPECT_TRUE(QpdfIsClean(saved.Path()));
}

// The text of page (from 1) of a file.
std::string PageText(const fs::path& path, int page) {
    const std::string number = std::to_string(page);
    return Testing::Output("pdftotext -q -f " + number + " -l " + number + " " + Quoted(path) + " -");
}

// Three copies of the whole input: an item copied again below the same
// parent is numbered and follows the latest copy; every copy shows the page
// its original showed.
TEST(SplMrgOutlineTest, ItemsCopiedAgainAreNumbered) {
    if (!Testing::HasPython("pikepdf") || !Testing::Succeeds("pdftotext -v")) GTEST_SKIP() << "no pikepdf";
    const std::string merged = MergeRanges(OutlineFile(), kOutlines, {{1, 6}, {1, 6}, {1, 6}});
    ASSERT_FALSE(merged.empty());
    const CSavedFile saved(merged, "again");
    const std::string listing = ReadOutline(saved.Path());
    for (const char* lines :
         {"0|Chapter|1|open\n1|Section|5|leaf\n1|Web|uri|leaf\n0|Chapter (1)|7|open\n1|Section|11|leaf\n"
          "0|Chapter (2)|13|open\n1|Section|17|leaf\n0|Intro|2|leaf\n0|Intro (1)|8|leaf\n0|Intro "
          "(2)|14|leaf\n",
          "0|Holder|-|open\n1|Deep|6|leaf\n1|Deep (1)|12|leaf\n1|Deep (2)|18|leaf\n",
          "0|Uncopied|5|open\n1|Child|4|leaf\n0|Uncopied (1)|11|open\n1|Child|10|leaf\n"})
        EXPECT_NE(listing.find(lines), std::string::npos) << lines << listing;
    EXPECT_TRUE(QpdfIsClean(saved.Path()));

    const CSavedFile original(OutlineFile(), "original");
    std::map<std::string, int> targets;
    std::istringstream input(ReadOutline(original.Path()));
    const std::regex line(R"((\d+)\|([^|]*)\|(\d+)\|\w+)");
    std::smatch match;
    for (std::string text; std::getline(input, text);)
        if (std::regex_match(text, match, line)) targets[match[2]] = std::stoi(match[3]);
    std::istringstream output(listing);
    int checked = 0;
    for (std::string text; std::getline(output, text);) {
        if (!std::regex_match(text, match, line)) continue;
        const std::string title = std::regex_replace(std::string(match[2]), std::regex(R"( \(\d+\)$)"), "");
        ASSERT_EQ(targets.count(title), 1u) << text;
        EXPECT_EQ(PageText(saved.Path(), std::stoi(match[3])), PageText(original.Path(), targets[title]))
            << text;
        ++checked;
    }
    EXPECT_EQ(checked, 3 * 11);
}

// The number of a copy continues the latest copy's title; a tail that is no
// number, or one past the int range, starts again at 1.
TEST(SplMrgOutlineTest, NumberedTitlesContinueTheLatestCopy) {
    const struct {
        const char* latest;
        const char* next;
    } cases[] = {
        {"Chapter", "Chapter (1)"},
        {"Chapter (2147483646)", "Chapter (2147483647)"},
        {"Chapter (2147483647)", "Chapter (1)"},
        {"Chapter (99999999999999999999)", "Chapter (1)"},
        {"Chapter (-5)", "Chapter (-4)"},
        {"Chapter (x)", "Chapter (1)"},
        {"Chapter 7)", "Chapter (1)"},
        {"Chap", "Chapter (1)"},
    };
    for (const auto& test : cases) {
        CMerge merge;
        CSplMrgInputDocument* input = merge.AddInput(OutlineFile());
        ASSERT_NE(input, nullptr);
        CSplMrgCopier copier(input, merge.Output(), kOutlines);
        ASSERT_TRUE(copier.CopyPages(1, 1));
        COutline* outline = merge.Output()->GetOutlines();
        outline->GetFirst()->SetTitle(CTextString(test.latest));
        ASSERT_TRUE(copier.CopyPages(1, 1));
        ASSERT_GE(outline->GetChildren().GetSize(), 2);
        EXPECT_EQ(CTextString(outline->GetChildren()[1]->GetTitle()), CTextString(test.next)) << test.latest;
    }
}

TEST(SplMrgOutlineTest, OutlinesOfCopiedPagesGoBelowAnyLevel) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "no pikepdf";
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(OutlineFile());
    ASSERT_NE(input, nullptr);
    CReportingCopier copier(input, merge.Output(), 0);
    Testing::CArgumentContext& context = copier.context;
    const ZAZ::CErrorContextPlugGuard guard(merge.Output()->GetErrorContextPlug().Get(), &context);
    ASSERT_TRUE(copier.CopyPages(1, 6));
    const struct {
        int first, last, level;
        const char* argument;
    } refused[] = {
        {1, 1, 1, "level"},      {1, 1, -1, "level"},    {0, 2, 0, "first page"},
        {7, 0, 0, "first page"}, {3, 2, 0, "last page"},
    };
    for (const auto& test : refused) {
        context.reports.clear();
        EXPECT_FALSE(copier.CopyOutlines(test.first, test.last, test.level)) << test.argument;
        ASSERT_EQ(context.reports.size(), 1u) << test.argument;
        EXPECT_EQ(context.reports[0].code, 0x80300052u);
        EXPECT_EQ(context.reports[0].argument, test.argument);
    }
    // Pages 2 to the last below the root, then page 1 below Top URI, the
    // last top-level item.
    EXPECT_TRUE(copier.CopyOutlines(2, 0, 0));
    EXPECT_TRUE(copier.CopyOutlines(1, 1, 1));
    // New items of the output: errors name their argument; PageMode is set
    // where the catalog has none.
    const unsigned short empty[] = {0};
    const CTextString added("Added");
    const unsigned short* title = added;
    CSplMrgOutputDocument& output = *merge.Output();
    context.reports.clear();
    EXPECT_FALSE(output.AddOutlineItem(empty, 1, 0, 0, 0, 0, 0, 1, 0, true));
    EXPECT_FALSE(output.AddOutlineItem(title, 1, 0, 0, 0, 0, 0, 1, 4, true));
    EXPECT_FALSE(output.AddOutlineItem(title, 9, 0, 0, 0, 0, 0, 1, 0, true));
    EXPECT_FALSE(output.AddOutlineItem(title, 1, 0, 0, 0, 0, 0, 8, 0, true));
    ASSERT_EQ(context.reports.size(), 4u);
    EXPECT_EQ(context.reports[0].argument, "text");
    EXPECT_EQ(context.reports[1].argument, "level");
    EXPECT_EQ(context.reports[2].argument, "destination");
    EXPECT_EQ(context.reports[3].argument, "destination");
    EXPECT_EQ(output.GetCatalog()->GetEntry("PageMode"), nullptr);
    EXPECT_TRUE(output.AddOutlineItem(title, 2, 0, 0, 0, 0, 0, 1, 0, false));
    EXPECT_TRUE(output.AddOutlineItem(title, 3, 0, 0, 0, 0, 0, 1, 1, true));
    EXPECT_TRUE(NameIs(output.GetCatalog()->GetEntry("PageMode"), "UseOutlines"));
    const CSavedFile saved(merge.Close(), "levels");
    EXPECT_EQ(
        ReadOutline(saved.Path()),
        "0|Chapter|-|open\n1|Section|5|leaf\n1|Web|uri|leaf\n0|Intro|2|leaf\n0|Closed|3|closed\n"
        "1|Sub A|3|leaf\n1|Sub B|4|leaf\n1|Sub C|4|leaf\n0|Holder|-|open\n1|Deep|6|leaf\n0|Leaf|4|leaf\n"
        "0|Uncopied|5|open\n1|Child|4|leaf\n0|Top URI|uri|closed\n1|Chapter|1|leaf\n0|Added|2|closed\n"
        "1|Added|3|leaf\n");
    EXPECT_TRUE(QpdfIsClean(saved.Path()));
}

// A PageMode the input brought stays; one of a range never copied is no
// range of copied pages.
TEST(SplMrgOutlineTest, OwnPageModeStaysAndUncopiedPagesAreRefused) {
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(OutlineFile());
    ASSERT_NE(input, nullptr);
    merge.Output()->GetCatalog()->AddEntry("PageMode", CObjectPtr(new CNameObject("UseThumbs")));
    const CTextString title("Own");
    Testing::CLogCapture log;
    CReportingCopier copier(input, merge.Output(), 0);
    EXPECT_FALSE(copier.CopyOutlines(1, 2, 0));
    ASSERT_EQ(copier.context.reports.size(), 1u);
    EXPECT_EQ(copier.context.reports[0].argument, "page range");
    EXPECT_EQ(log.Count("Unable to copy outlines of page 2, because page has not been copied yet."), 1);
    ASSERT_TRUE(copier.CopyPages(1, 1));
    EXPECT_TRUE(merge.Output()->AddOutlineItem(title, 1, 0, 0, 0, 0, 0, 1, 0, true));
    EXPECT_TRUE(NameIs(merge.Output()->GetCatalog()->GetEntry("PageMode"), "UseThumbs"));
}

// ---- Hostile outlines

// A one-page file whose outline root's First is item 4 and whose items are
// the given bodies, numbered from 4.
std::string OutlineOfItems(const std::vector<std::string>& items) {
    Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [" + std::to_string(4 + items.size()) + " 0 R] /Count 1 >>");
    pdf.Object(3, "<< /First 4 0 R >>");
    for (std::size_t index = 0; index < items.size(); ++index)
        pdf.Object(static_cast<int>(4 + index), items[index]);
    const int page = static_cast<int>(4 + items.size());
    pdf.Object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
    pdf.XRefTable("/Size " + std::to_string(page + 1) + " /Root 1 0 R");
    return pdf.Text();
}

std::string Item(int number, const std::string& links) {
    return "<< /Title (I" + std::to_string(number) + ") /Dest [0 /Fit] " + links + " >>";
}

std::string Ref(std::size_t number) {
    return std::to_string(number) + " 0 R";
}

std::vector<std::string> Siblings(int count) {
    std::vector<std::string> items;
    for (int index = 0; index < count; ++index)
        items.push_back(Item(index, index + 1 < count ? "/Next " + Ref(5 + index) : ""));
    return items;
}

std::vector<std::string> Nested(int depth) {
    std::vector<std::string> items;
    for (int index = 0; index < depth; ++index)
        items.push_back(Item(index, index + 1 < depth ? "/First " + Ref(5 + index) + " /Count 1" : ""));
    return items;
}

// Copies page 1 of bytes with kCopyOutlineItems; the output's outline and
// the milliseconds the copy took (reported, not checked).
COutline* CopyOutlineOf(CMerge& merge, const std::string& bytes, long long& milliseconds) {
    CSplMrgInputDocument* input = merge.AddInput(bytes);
    if (input == nullptr) return nullptr;
    CSplMrgCopier copier(input, merge.Output(), kOutlines);
    const auto start = std::chrono::steady_clock::now();
    if (!copier.CopyPages(1, 1)) return nullptr;
    milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    return merge.Output()->GetOutlines();
}

// A parent copied for its child is open unless its Count is negative; the
// item itself only with a positive Count.
TEST(SplMrgOutlineTest, OpenStatesFollowTheCounts) {
    const struct {
        const char* parent;
        const char* child;
        bool parentOpen, childOpen;
    } cases[] = {
        {"", "", true, false},
        {"/Count 0", "/Count 0", true, false},
        {"/Count -1", "/Count -2", false, false},
        {"/Count 3", "/Count 2", true, true},
    };
    for (const auto& test : cases) {
        const std::string parent = std::string("<< /Title (P) /First 5 0 R ") + test.parent + " >>";
        const std::string child =
            std::string("<< /Title (C) /Dest [0 /Fit] /Parent 4 0 R ") + test.child + " >>";
        CMerge merge;
        long long milliseconds = 0;
        COutline* outline = CopyOutlineOf(merge, OutlineOfItems({parent, child}), milliseconds);
        ASSERT_NE(outline, nullptr);
        ASSERT_NE(outline->GetFirst(), nullptr);
        ASSERT_NE(outline->GetFirst()->GetFirst(), nullptr);
        EXPECT_EQ(outline->GetFirst()->IsOpen(), test.parentOpen) << test.parent;
        EXPECT_EQ(outline->GetFirst()->GetFirst()->IsOpen(), test.childOpen) << test.child;
    }
}

TEST(SplMrgOutlineTest, HostileOutlinesEnd) {
    std::vector<std::string> loop = Siblings(3);
    loop[2] = Item(2, "/Next 4 0 R");
    std::vector<std::string> self = Nested(2);
    self[1] = Item(1, "/First 4 0 R");
    const struct {
        const char* name;
        std::vector<std::string> items;
        const char* logged;
        int siblings, depth;
    } cases[] = {
        {"loop", loop, "Loop detected in outlines for object 4", 3, 1},
        {"first names an ancestor", self, "Loop in outlines detected for object 4", 1, 2},
        {"100,000 siblings", Siblings(100000), nullptr, 100000, 1},
        {"1,000 deep", Nested(1000), "Maximum outline item nesting depth 800 exceeded.", 1, 800},
    };
    for (const auto& test : cases) {
        Testing::CLogCapture log;
        CMerge merge;
        long long milliseconds = 0;
        COutline* outline = CopyOutlineOf(merge, OutlineOfItems(test.items), milliseconds);
        ASSERT_NE(outline, nullptr) << test.name;
        if (test.logged != nullptr) {
            EXPECT_EQ(log.Count(test.logged), 1) << test.name;
        }
        ASSERT_EQ(outline->GetChildren().GetSize(), test.siblings) << test.name;
        EXPECT_EQ(CTextString(outline->GetLast()->GetTitle()),
                  CTextString(("I" + std::to_string(test.siblings - 1)).c_str()))
            << test.name;
        int depth = 0;
        for (COutline* node = outline; node->GetFirst() != nullptr; node = node->GetFirst()) ++depth;
        EXPECT_EQ(depth, test.depth) << test.name;
        std::cout << test.name << ": copied in " << milliseconds << " ms\n";
        const std::string written = merge.Close();
        EXPECT_FALSE(written.empty()) << test.name;
    }
}

// ---- The LaTeX manuals

// The qpdf JSON outline as lines of depth, title and open state. (qpdf
// finds no page for a destination named in a tree whose values are
// dictionaries with D, as the manuals' are, so pages are mutool's to check.)
std::string QpdfOutline(const fs::path& path) {
    const std::string script = R"(
import json, subprocess, sys
data = json.loads(subprocess.run(["qpdf", "--json", "--json-key=outlines", sys.argv[1]],
                                 capture_output=True, text=True).stdout)
def walk(items, depth):
    for item in items:
        print(depth, item["title"], item["open"])
        walk(item["kids"], depth + 1)
walk(data["outlines"], 0)
)";
    return Testing::RunPython(script, Quoted(path));
}

std::string Mutool(const fs::path& path) {
    return Testing::Output("mutool show " + Quoted(path) + " outline 2>/dev/null");
}

// pdfinfo's named destinations as page, view and name.
struct CDest {
    int page;
    std::string view, name;
};

std::vector<CDest> Dests(const fs::path& path) {
    std::istringstream lines(Testing::Output("pdfinfo -dests " + Quoted(path) + " 2>/dev/null"));
    const std::regex line(R"re(\s*(\d+) (\[.*\]) "(.*)")re");
    std::vector<CDest> dests;
    std::smatch match;
    for (std::string text; std::getline(lines, text);)
        if (std::regex_match(text, match, line)) dests.push_back({std::stoi(match[1]), match[2], match[3]});
    return dests;
}

// One "page|name|view" a line, sorted; offset is added to the pages, and the
// names in renamed get ".R1".
std::vector<std::string> DestLines(const std::vector<CDest>& dests, int offset = 0,
                                   const std::set<std::string>& renamed = {}) {
    std::vector<std::string> lines;
    for (const CDest& dest : dests)
        lines.push_back(std::to_string(dest.page + offset) + "|" +
                        (renamed.contains(dest.name) ? dest.name + ".R1" : dest.name) + "|" + dest.view);
    std::sort(lines.begin(), lines.end());
    return lines;
}

constexpr unsigned kManualFlags =
    CSplMrgCopier::kCopyLinks | CSplMrgCopier::kCopyOutlineItems | CSplMrgCopier::kCopyNamedDestinations;

std::vector<fs::path> Manuals() {
    const fs::path folder = "/usr/share/doc/texlive-doc/latex/base";
    std::vector<fs::path> manuals;
    if (const char* corpus = std::getenv("CVRN_PDF_CORPUS"); corpus != nullptr && *corpus != '\0') {
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".pdf") manuals.push_back(entry.path());
        std::sort(manuals.begin(), manuals.end());
        return manuals;
    }
    for (const char* name : {"clsguide.pdf", "usrguide.pdf", "cfgguide.pdf"})
        if (fs::exists(folder / name)) manuals.push_back(folder / name);
    return manuals;
}

bool HasManualTools() {
    return Testing::HasPython("pikepdf") && Testing::Succeeds("mutool -v") &&
           Testing::Succeeds("pdfinfo -v") && Testing::Succeeds("qpdf --version");
}

// Split into two ranges and merged back, a manual keeps its outline (titles,
// nesting, open states and pages, as mutool and qpdf read them) and every
// named destination at its page.
TEST(SplMrgOutlineTest, ManualsSplitAndMergedBackKeepOutlineAndNames) {
    const std::vector<fs::path> manuals = Manuals();
    if (!HasManualTools() || manuals.empty()) GTEST_SKIP() << "no tools or no texlive-latex-base-doc";
    for (const fs::path& manual : manuals) {
        const std::string bytes = Testing::ReadFileBytes(manual.string());
        CMerge probe;
        CSplMrgInputDocument* opened = probe.AddInput(bytes);
        ASSERT_NE(opened, nullptr) << manual;
        const int count = opened->GetPageCount();
        // A last page of 0 would mean the last page: a one-page manual is
        // copied whole.
        const TRanges halves =
            count > 1 ? TRanges{{1, count / 2}, {count / 2 + 1, count}} : TRanges{{1, count}};
        const std::string merged = MergeRanges(bytes, kManualFlags, halves);
        ASSERT_FALSE(merged.empty()) << manual;
        const CSavedFile saved(merged, "manual");
        EXPECT_EQ(Mutool(saved.Path()), Mutool(manual)) << manual;
        EXPECT_EQ(QpdfOutline(saved.Path()), QpdfOutline(manual)) << manual;
        EXPECT_EQ(DestLines(Dests(saved.Path())), DestLines(Dests(manual))) << manual;
        EXPECT_TRUE(QpdfIsClean(saved.Path())) << manual;
    }
}

// Two manuals merged: the second's names that the first has are N.R1, at the
// second's pages, and its links name them.
TEST(SplMrgOutlineTest, SecondManualsCollidingNamesAreRenamed) {
    const std::vector<fs::path> manuals = Manuals();
    if (!HasManualTools() || manuals.size() < 2) GTEST_SKIP() << "no tools or no texlive-latex-base-doc";
    const std::string first = Testing::ReadFileBytes(manuals[0].string());
    const std::string second = Testing::ReadFileBytes(manuals[1].string());
    const std::string merged = Testing::MergeInputs({{first, {{1, 0}}}, {second, {{1, 0}}}}, kManualFlags);
    ASSERT_FALSE(merged.empty());
    CMerge probe;
    const int offset = probe.AddInput(first)->GetPageCount();
    const CSavedFile saved(merged, "manuals");
    std::set<std::string> taken;
    for (const CDest& dest : Dests(manuals[0])) taken.insert(dest.name);
    std::vector<std::string> expected = DestLines(Dests(manuals[0]));
    const std::vector<std::string> moved = DestLines(Dests(manuals[1]), offset, taken);
    expected.insert(expected.end(), moved.begin(), moved.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(DestLines(Dests(saved.Path())), expected);
    const std::string links = Testing::Output(
        std::string(Testing::kPython) + " " + Quoted(OutlineData("comparelinknames.py")) + " " +
        Quoted(manuals[1]) + " " + Quoted(saved.Path()) + " " + std::to_string(offset) + " 2>&1");
    EXPECT_EQ(links.rfind("ok ", 0), 0u) << links;
    EXPECT_NE(links, "ok 0\n");
    std::cout << "second manual's links by name compared: " << links;
    EXPECT_TRUE(QpdfIsClean(saved.Path()));
}

}  // namespace
}  // namespace PDF
