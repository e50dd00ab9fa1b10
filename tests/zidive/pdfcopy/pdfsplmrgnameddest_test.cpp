// Named destinations of a merge: with kCopyNamedDestinations those of the
// copied pages enter the output's Dests tree (checked by pikepdf and
// pdfinfo), a name another input took gets a variant its links follow, and
// hostile name trees end.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "outline_support.h"
#include "pdfbuilder.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using Testing::CMerge;
using Testing::Quoted;

constexpr unsigned kLinks = CSplMrgCopier::kCopyLinks;
constexpr unsigned kNames = CSplMrgCopier::kCopyNamedDestinations;

// What readoutline.py and pdfinfo -dests say of the merged bytes, and
// whether qpdf finds faults.
struct CRead {
    std::string names, pdfinfo;
    bool clean;
};

CRead Read(const std::string& bytes) {
    const Testing::CSavedFile saved(bytes, "names");
    const fs::path& path = saved.Path();
    CRead read{Testing::ReadOutline(path), Testing::Output("pdfinfo -dests " + Quoted(path) + " 2>&1"),
               Testing::Succeeds("qpdf --check " + Quoted(path))};
    return read;
}

TEST(SplMrgNamedDestTest, NamedDestinationsOfTheCopiedPagesEnterTheOutput) {
    if (!Testing::HasPython("pikepdf") || !Testing::Succeeds("pdfinfo -v")) GTEST_SKIP() << "no pikepdf";
    const std::string outline = Testing::OutlineFile();
    const struct {
        unsigned flags;
        std::vector<std::pair<int, int>> ranges;
        const char* expected;
    } cases[] = {
        // The catalog's Dests and the tree's leaves, a value with D among
        // them; (gone), on page 6, is not copied.
        {kLinks | kNames, {{1, 5}}, "chap=1\nsec=5\nsubb=4\nlink=1:sec\n"},
        // A reference to a name that never reaches the output keeps it.
        {kLinks | kNames, {{1, 1}}, "chap=1\nlink=1:sec\n"},
        // Names of an earlier range and a link of a later one.
        {kLinks | kNames, {{2, 6}, {1, 1}}, "chap=6\ngone=5\nsec=4\nsubb=3\nlink=6:sec\n"},
        // Without the bit no tree, and the link is explicit.
        {kLinks, {{1, 5}}, "link=1:5\n"},
    };
    for (const auto& test : cases) {
        const std::string merged = Testing::MergeInputs({{outline, test.ranges}}, test.flags);
        ASSERT_FALSE(merged.empty()) << test.expected;
        const CRead read = Read(merged);
        EXPECT_EQ(read.names, test.expected);
        EXPECT_TRUE(read.clean) << test.expected;
    }
    // Names the first input took get variants in the second, and the
    // second's link follows its own.
    const CRead twice =
        Read(Testing::MergeInputs({{outline, {{1, 6}}}, {outline, {{1, 6}}}}, kLinks | kNames));
    EXPECT_EQ(twice.names,
              "chap=1\nchap.R1=7\ngone=6\ngone.R1=12\nsec=5\nsec.R1=11\nsubb=4\nsubb.R1=10\nlink=1:sec\n"
              "link=7:sec.R1\n");
    for (const char* line :
         {"   7 [ Fit                     ] \"chap.R1\"", "  11 [ XYZ   72  200 null      ] \"sec.R1\"",
          "   5 [ XYZ   72  200 null      ] \"sec\""})
        EXPECT_NE(twice.pdfinfo.find(line), std::string::npos) << line << twice.pdfinfo;
    EXPECT_TRUE(twice.clean);
}

// One page and the Dests name tree given as objects from 4.
std::string NameTreeFile(const std::vector<std::string>& nodes) {
    Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 4 0 R >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
    for (std::size_t index = 0; index < nodes.size(); ++index)
        pdf.Object(static_cast<int>(4 + index), nodes[index]);
    pdf.XRefTable("/Size " + std::to_string(4 + nodes.size()) + " /Root 1 0 R");
    return pdf.Text();
}

// A chain of Kids depth long below the root, whose first node also has a
// leaf with (top); (bottom) lies at the end of the chain.
std::vector<std::string> DeepTree(int depth) {
    std::vector<std::string> nodes{"<< /Kids [5 0 R 6 0 R] >>", "<< /Names [(top) [3 0 R /Fit]] >>"};
    for (int level = 0; level < depth; ++level)
        nodes.push_back("<< /Kids [" + std::to_string(7 + level) + " 0 R] >>");
    nodes.push_back("<< /Names [(bottom) [3 0 R /Fit]] >>");
    return nodes;
}

TEST(SplMrgNamedDestTest, HostileNameTreesEnd) {
    const struct {
        const char* name;
        std::vector<std::string> nodes;
        std::vector<const char*> entered;
    } cases[] = {
        // A kid naming the root; pairs whose key is no string, whose value is
        // no array, whose page index is outside the pages, and a key alone.
        {"kid names its root",
         {"<< /Kids [5 0 R 4 0 R] >>",
          "<< /Names [(a) [3 0 R /Fit] (b) 7 (c) [99 /Fit] 7 [3 0 R /Fit] (m) [2147483647 /Fit] (z) [0 /Fit] "
          "(d)] >>"},
         {"a", "z"}},
        {"100,000 deep", DeepTree(100000), {"top"}},
    };
    for (const auto& test : cases) {
        CMerge merge;
        CSplMrgInputDocument* input = merge.AddInput(NameTreeFile(test.nodes));
        ASSERT_NE(input, nullptr) << test.name;
        CSplMrgCopier copier(input, merge.Output(), kNames);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(copier.CopyPages(1, 1)) << test.name;
        std::cout << test.name << ": copied in "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                           start)
                         .count()
                  << " ms\n";
        const COutputNameTree& tree = merge.Output()->GetDestsTree();
        EXPECT_EQ(tree.GetCount(), static_cast<int>(test.entered.size())) << test.name;
        for (const char* name : test.entered)
            EXPECT_NE(tree[CString(name)], nullptr) << test.name << " " << name;
        EXPECT_FALSE(merge.Close().empty()) << test.name;
    }
}

}  // namespace
}  // namespace PDF
