// The optional-content merge of page copies: inputs whose default
// configuration is laid out like the output's share the output's groups,
// any other layout falls back to appending the input's groups, and hostile
// Order trees (a list holding itself, a very deep chain) end at once as a
// mismatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object/pdfvalueaccess.h"
#include "pdfbuilder.h"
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

CMerged Merge(const std::vector<std::string>& files) {
    CMerged merged;
    CMerge merge;
    for (const std::string& file : files) {
        CSplMrgInputDocument* input = merge.AddInput(file);
        if (input == nullptr || !Copy(merge, input)) return merged;
    }
    const std::string bytes = merge.Close();
    CMerge reopened;
    CSplMrgInputDocument* output = reopened.AddInput(bytes);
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

TEST(SplMrgOCTest, LayoutsAlikeShareTheGroupsAndOthersAppendThem) {
    CLayers plain, oneOff, labelled, otherLabel, swapped, noOrder;
    oneOff.off = "[6 0 R]";
    labelled.order = "[[(Set) 5 0 R 6 0 R]]";
    otherLabel.order = "[[(Other) 5 0 R 6 0 R]]";
    swapped.order = "[6 0 R 5 0 R]";
    noOrder.order.clear();
    CLayers renamed = plain;
    renamed.second = "C";
    struct CCase {
        const char* name;
        CLayers first, second;
        bool shared;
    };
    const std::vector<CCase> cases = {
        {"the same layers", plain, plain, true},
        {"nested lists with one label", labelled, labelled, true},
        {"one layer off in the second only", plain, oneOff, false},
        {"nested labels that differ", labelled, otherLabel, false},
        {"equal names at other places", plain, swapped, false},
        {"a group of another name", plain, renamed, false},
        {"no Order in either", noOrder, noOrder, false},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.name);
        const CMerged merged = Merge({Layered(test.first), Layered(test.second)});
        ASSERT_EQ(merged.pages.size(), 2u);
        EXPECT_EQ(merged.groups, test.shared ? 2 : 4);
        EXPECT_NE(merged.pages[0][0], 0);
        EXPECT_NE(merged.pages[0][0], merged.pages[0][1]);
        EXPECT_EQ(merged.pages[0] == merged.pages[1], test.shared);
    }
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
