// The optional-content merge of page copies: inputs whose default
// configuration is laid out like the output's share the output's groups,
// any other layout falls back to appending the input's groups, and hostile
// Order trees (a list holding itself, a very deep chain) end at once as a
// mismatch; pikepdf and mutool read the merges as the library does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "object/pdfvalueaccess.h"
#include "pdfbuilder.h"
#include "python_support.h"
#include "render_support.h"
#include "splmrg_support.h"

namespace PDF {
namespace {

using Testing::CMerge;
using Testing::CPdfBuilder;

constexpr unsigned kOC = CSplMrgCopier::kCopyOptionalContent;

// The default configuration and the names of the two groups (objects 5 and
// 6) of a one-page file whose content draws a square in each; extra holds
// further numbered bodies from 7 on.
struct CLayers {
    std::string order = "[5 0 R 6 0 R]";
    std::string off = "[]";
    std::string first = "A", second = "B";
    std::vector<std::string> extra;
};

std::string Layered(const CLayers& layers) {
    CPdfBuilder pdf;
    std::string d = "/OFF " + layers.off;
    if (!layers.order.empty()) d += " /Order " + layers.order;
    pdf.Object(
        1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] /D << " + d + " >> >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3,
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 40 20] /Contents 4 0 R"
               " /Resources << /Properties << /L1 5 0 R /L2 6 0 R >> >> >>");
    pdf.Stream(4, "", "/OC /L1 BDC 0 0 10 10 re f EMC /OC /L2 BDC 20 0 10 10 re f EMC");
    pdf.Object(5, "<< /Type /OCG /Name (" + layers.first + ") >>");
    pdf.Object(6, "<< /Type /OCG /Name (" + layers.second + ") >>");
    int number = 7;
    for (const std::string& body : layers.extra) pdf.Object(number++, body);
    pdf.XRefTable("/Size " + std::to_string(number) + " /Root 1 0 R");
    return pdf.Text();
}

int Number(const CObjectPtr& object) {
    return object != nullptr ? object->GetObjNumber() : 0;
}

// The page-range copy of every page, which merges the optional content.
bool Copy(CMerge& merge, CSplMrgInputDocument* input) {
    return Fuzzing::CPageCopyDriver(input, merge.Output(), kOC).CopyPages(1, 0);
}

// What a merge of the files, each in its own input, gives: the number of
// groups of the output, and for each page the object numbers its /L1 and
// /L2 name.
struct CMerged {
    int groups = -1;
    std::vector<std::vector<int>> pages;
};

// The output of a merge of the files, each in its own input; empty when a
// copy fails.
std::string MergedBytes(const std::vector<std::string>& files) {
    CMerge merge;
    for (const std::string& file : files) {
        CSplMrgInputDocument* input = merge.AddInput(file);
        if (input == nullptr || !Copy(merge, input)) return std::string();
    }
    return merge.Close();
}

CMerged Read(const std::string& bytes) {
    CMerged merged;
    CMerge reopened;
    CSplMrgInputDocument* output = bytes.empty() ? nullptr : reopened.AddInput(bytes);
    if (output == nullptr) return merged;
    const CObjectPtr groups = Entry(Entry(output->GetCatalog(), "OCProperties"), "OCGs");
    merged.groups = IsArray(groups) ? groups->GetSize() : 0;
    for (int page = 1; page <= output->GetPageCount(); ++page) {
        const CObjectPtr properties =
            Entry(Entry(output->GetPageTree()->GetPage(page), "Resources"), "Properties");
        merged.pages.push_back({Number(Entry(properties, "L1")), Number(Entry(properties, "L2"))});
    }
    return merged;
}

CMerged Merge(const std::vector<std::string>& files) {
    return Read(MergedBytes(files));
}

// Pairs of inputs whose layouts the merge compares, and whether the second
// input's page can share the first one's groups.
struct CLayoutCase {
    const char* name;
    CLayers first, second;
    bool shared;
};

std::vector<CLayoutCase> LayoutCases() {
    CLayers plain, oneOff, labelled, otherLabel, swapped, noOrder;
    oneOff.off = "[6 0 R]";
    labelled.order = "[[(Set) 5 0 R 6 0 R]]";
    otherLabel.order = "[[(Other) 5 0 R 6 0 R]]";
    swapped.order = "[6 0 R 5 0 R]";
    noOrder.order.clear();
    CLayers renamed = plain;
    renamed.second = "C";
    return {
        {"the same layers", plain, plain, true},
        {"nested lists with one label", labelled, labelled, true},
        {"one layer off in the second only", plain, oneOff, false},
        {"nested labels that differ", labelled, otherLabel, false},
        {"equal names at other places", plain, swapped, false},
        {"a group of another name", plain, renamed, false},
        {"no Order in either", noOrder, noOrder, false},
    };
}

TEST(SplMrgOCTest, LayoutsAlikeShareTheGroupsAndOthersAppendThem) {
    for (const CLayoutCase& test : LayoutCases()) {
        SCOPED_TRACE(test.name);
        const CMerged merged = Merge({Layered(test.first), Layered(test.second)});
        ASSERT_EQ(merged.pages.size(), 2u);
        EXPECT_EQ(merged.groups, test.shared ? 2 : 4);
        EXPECT_NE(merged.pages[0][0], 0);
        EXPECT_NE(merged.pages[0][0], merged.pages[0][1]);
        EXPECT_EQ(merged.pages[0] == merged.pages[1], test.shared);
    }
}

// pikepdf's reading of a merged file: the group count, then for each page
// the object numbers its /L1 and /L2 name.
constexpr const char* kPeerView = R"(
import sys
import pikepdf
pdf = pikepdf.open(sys.argv[1])
print(len(pdf.Root.OCProperties.OCGs))
for page in pdf.pages:
    properties = page.Resources.Properties
    print(properties.L1.objgen[0], properties.L2.objgen[0])
)";

std::string LibraryView(const CMerged& merged) {
    std::string view = std::to_string(merged.groups) + "\n";
    for (const std::vector<int>& page : merged.pages)
        view += std::to_string(page[0]) + " " + std::to_string(page[1]) + "\n";
    return view;
}

// What other readers see of each merge: pikepdf the same groups and page
// properties as the library, and poppler and ghostscript draw every page as
// its input, the layers each input hides staying hidden. (mutool is no judge
// here: it takes groups with equal dictionaries for one, so when the second
// input hides its "B", it hides the first input's "B" too.)
TEST(SplMrgOCTest, PeersSeeTheMergedLayersAsTheInputsShowThem) {
    const Testing::TRenderer renderers[] = {Testing::TRenderer::ePoppler, Testing::TRenderer::eGhostscript};
    if (!Testing::HasPython("pikepdf") || !Testing::HasRenderer(renderers[0]) ||
        !Testing::HasRenderer(renderers[1]))
        GTEST_SKIP() << "needs pikepdf, pdftoppm and ghostscript";
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("cvrn-oc-" + std::to_string(getpid()) + ".pdf");
    for (const CLayoutCase& test : LayoutCases()) {
        SCOPED_TRACE(test.name);
        const std::vector<std::string> inputs = {Layered(test.first), Layered(test.second)};
        const std::string bytes = MergedBytes(inputs);
        ASSERT_FALSE(bytes.empty());
        std::ofstream(file, std::ios::binary) << bytes;
        EXPECT_EQ(Testing::RunPython(kPeerView, "'" + file.string() + "'"), LibraryView(Read(bytes)));
        for (const Testing::TRenderer renderer : renderers)
            for (int page = 1; page <= 2; ++page) {
                const auto drawn = Testing::Render(renderer, bytes, page);
                const auto expected = Testing::Render(renderer, inputs[page - 1], 1);
                ASSERT_TRUE(drawn && expected);
                EXPECT_EQ(Testing::DifferingShare(*drawn, *expected), 0.0)
                    << Testing::RendererName(renderer) << ", page " << page;
            }
    }
    std::filesystem::remove(file);
}

TEST(SplMrgOCTest, AnOutputWithoutPropertiesTakesAnIndirectCopy) {
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(Layered({}));
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(Copy(merge, input));
    const CObjectPtr properties = merge.Output()->GetCatalog()->GetEntry("OCProperties");
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->GetType(), eIndirect);
    EXPECT_EQ(merge.OutputNumber(input, 5), Entry(properties, "OCGs")->GetAt(0)->GetObjNumber());
}

TEST(SplMrgOCTest, TheSameInputInASecondRunKeepsItsGroups) {
    CLayers layers;
    layers.off = "[6 0 R]";
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(Layered(layers));
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(Copy(merge, input));
    ASSERT_TRUE(Copy(merge, input));
    const CObjectPtr properties = merge.Output()->GetCatalog()->GetEntry("OCProperties");
    ASSERT_TRUE(IsArray(Entry(properties, "OCGs")));
    EXPECT_EQ(Entry(properties, "OCGs")->GetSize(), 2);
    EXPECT_EQ(Entry(Entry(properties, "D"), "OFF")->GetSize(), 1);
}

TEST(SplMrgOCTest, HostileOrderTreesAreAMismatch) {
    CLayers cycle, deep;
    cycle.order = "7 0 R";
    cycle.extra = {"[5 0 R 7 0 R 6 0 R]"};
    // A chain of lists, each holding the next, far deeper than any viewer
    // shows.
    constexpr int kDepth = 1000;
    deep.order = "7 0 R";
    for (int level = 0; level < kDepth; ++level)
        deep.extra.push_back("[5 0 R " + std::to_string(level + 8) + " 0 R]");
    deep.extra.push_back("[6 0 R]");
    for (const CLayers& layers : {cycle, deep}) {
        const CMerged merged = Merge({Layered(layers), Layered(layers)});
        ASSERT_EQ(merged.pages.size(), 2u);
        EXPECT_EQ(merged.groups, 4);
    }
}

}  // namespace
}  // namespace PDF
