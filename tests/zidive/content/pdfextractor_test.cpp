// The document extractor: page labels of every style with their bounds, the
// resources found once each whatever the cycles, extractors that agree with
// each other, the outline walk with its levels and cycles, and the close.
#include "zidive/content/pdfextractor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "document_support.h"
#include "pdfbuilder.h"
#include "pdfcopy/copier_support.h"
#include "stream_support.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfoutline.h"
#include "zidive/font/pdffont.h"
#include "zidive/image/pdfimage.h"

namespace PDF {
namespace {

// A file of pages pages, each with resources (a dictionary or a reference),
// the catalog's extra entries and numbered objects from 100 on.
std::string DocumentFile(int pages, const std::string& catalog, const std::string& resources,
                         const std::map<int, std::string>& objects = {}) {
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type/Catalog/Pages 2 0 R" + catalog + ">>");
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(10 + i) + " 0 R ";
    builder.Object(2, "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(pages) + ">>");
    builder.Stream(3, "", "");
    for (int i = 0; i < pages; ++i)
        builder.Object(10 + i, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Contents 3 0 R/Resources " +
                                   resources + ">>");
    int size = 10 + pages;
    for (const auto& [number, body] : objects) {
        builder.Object(number, body);
        size = std::max(size, number + 1);
    }
    builder.XRefTable("/Size " + std::to_string(size) + "/Root 1 0 R");
    return builder.Text();
}

std::string UTF8(const unsigned short* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text < 0x80 ? *text : '?');
    return out;
}

struct COpened {
    explicit COpened(const std::string& file) {
        opened = document.Open(Testing::Memory(file), CTextString(), false);
        extractor.OnSetDocument(&document);
    }
    std::vector<std::string> Labels() {
        std::vector<std::string> labels;
        for (int page = 1; page <= document.GetPageCount(); ++page)
            labels.push_back(UTF8(extractor.GetPageLabel(page)));
        return labels;
    }

    Testing::CRecordingHandler handler;
    CDocument document{&handler};
    CExtractor extractor;
    bool opened = false;
};

TEST(Extractor, PageLabelsOfEveryStyle) {
    struct Case {
        const char* nums;
        int pages;
        std::vector<std::string> labels;
    } cases[] = {
        {nullptr, 2, {"", ""}},
        {"0<</S/r>>3<</S/D/P(A-)/St 10>>", 5, {"i", "ii", "iii", "A-10", "A-11"}},
        {"0<</P(Cover)>>", 2, {"Cover", "Cover"}},
        {"0<</S/R/St 1994>>", 2, {"MCMXCIV", "MCMXCV"}},
        {"0<</S/R/St 3999>>", 2, {"MMMCMXCIX", "MMMM"}},
        {"0<</S/a/St 28>>", 1, {"bb"}},
        {"0<</S/A/St 26>>", 3, {"Z", "AA", "BB"}},
        {"0<</S/A/St 2000>>", 1, {std::string(77, 'X')}},
        // 32-bit starts go on counting past 2^31 - 1.
        {"0<</S/D/St 2147483647>>", 2, {"2147483647", "2147483648"}},
        {"0<</S/D/St -5>>", 1, {"-5"}},
        // Styles that cannot number 0 or less give no number.
        {"0<</S/R/St 0>>1<</S/a/St -3/P(x)>>", 2, {"", "x"}},
        {"0<</S/Q/P(odd)>>", 1, {"odd"}},
        // A tree whose first key lies above the first pages: those before it
        // are numbered in decimal from 1, as other readers number them.
        {"2<</S/D>>", 3, {"1", "2", "1"}},
        {"1<</P(x)>>", 2, {"1", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nums != nullptr ? c.nums : "none");
        COpened file(DocumentFile(
            c.pages, c.nums != nullptr ? std::string("/PageLabels<</Nums[") + c.nums + "]>>" : "", "<<>>"));
        ASSERT_TRUE(file.opened);
        EXPECT_EQ(file.Labels(), c.labels);
    }
}

TEST(Extractor, LongLabelNumbersStopAtTheirCap) {
    struct Case {
        const char* nums;
        std::string label;
    } cases[] = {
        {"0<</S/R/St 40000>>", std::string(40, 'M')},
        {"0<</S/r/St 2147483647/P(p)>>", "p" + std::string(CExtractor::kMaxLabelNumberChars, 'm')},
        {"0<</S/A/St 2147483647>>", std::string(CExtractor::kMaxLabelNumberChars, 'W')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nums);
        COpened file(DocumentFile(1, std::string("/PageLabels<</Nums[") + c.nums + "]>>", "<<>>"));
        ASSERT_TRUE(file.opened);
        EXPECT_EQ(UTF8(file.extractor.GetPageLabel(1)), c.label);
    }
    COpened file(DocumentFile(1, "", "<<>>"));
    EXPECT_EQ(UTF8(file.extractor.GetPageLabel(0)), "");
    CExtractor detached;
    EXPECT_EQ(detached.GetPageLabel(1), nullptr);
}

// Ten pages share resources 30, whose form 21 paints form 23, which refers
// back to 30, and a tiling pattern that holds image 25; the image 20 is on
// every page.
std::string ResourceFile() {
    const std::string image =
        "<</Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceRGB"
        "/BitsPerComponent 8/Length 3>>\nstream\nabc\nendstream";
    const auto form = [](const std::string& resources) {
        return "<</Type/XObject/Subtype/Form/BBox[0 0 1 1]/Resources " + resources +
               "/Group<</S/Transparency/CS/DeviceCMYK>>/Length 0>>\nstream\n\nendstream";
    };
    return DocumentFile(
        10, "", "30 0 R",
        {{20, image},
         {21, form("<</XObject<</Fm2 23 0 R>>/Pattern<</P 24 0 R/Sh 26 0 R>>>>")},
         {22, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"},
         {23, form("30 0 R")},
         {24,
          "<</PatternType 1/PaintType 1/TilingType 1/BBox[0 0 1 1]/XStep 1/YStep 1"
          "/Resources<</XObject<</Im 25 0 R>>>>/Length 0>>\nstream\n\nendstream"},
         {25, image},
         {26,
          "<</PatternType 2/Shading<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 1 0]"
          "/Function<</FunctionType 2/Domain[0 1]/N 1>>>>>>"},
         {30, "<</XObject<</Im 20 0 R/Fm 21 0 R>>/Font<</F1 22 0 R>>/ColorSpace<</CS0[/ICCBased 31 0 R]>>>>"},
         {31, "<</N 1/Alternate/DeviceGray/Length 0>>\nstream\n\nendstream"}});
}

struct TFound {
    std::vector<int> images, forms, fonts;
    std::vector<std::string> spaces;
    bool operator==(const TFound&) const = default;
};

TFound Found(CExtractor& extractor) {
    TFound found;
    for (CImage* image = extractor.GetFirstImageResource(); image != nullptr;
         image = extractor.GetNextImageResource())
        found.images.push_back((*image)->GetObjNumber());
    for (CObjectPtr form = extractor.GetFirstFormResource(); form != nullptr;
         form = extractor.GetNextFormResource())
        found.forms.push_back(form->GetObjNumber());
    for (CFont* font = extractor.GetFirstFontResource(); font != nullptr;
         font = extractor.GetNextFontResource())
        found.fonts.push_back(
            static_cast<const CObjectPtr&>(static_cast<const CPtrSemanticObject&>(*font))->GetObjNumber());
    for (CColorSpace* space = extractor.GetFirstColorSpaceResource(); space != nullptr;
         space = extractor.GetNextColorSpaceResource())
        found.spaces.push_back(space->GetName());
    return found;
}

TEST(Extractor, ResourcesAreFoundOnceAndAlike) {
    COpened file(ResourceFile());
    ASSERT_TRUE(file.opened);
    const TFound found = Found(file.extractor);
    EXPECT_EQ(found.images, (std::vector<int>{20, 25}));
    EXPECT_EQ(found.forms, (std::vector<int>{21, 23}));
    EXPECT_EQ(found.fonts, (std::vector<int>{22}));
    // The ICC space, the group's CMYK and the shading's gray (the images'
    // RGB is the document's one, made before).
    for (const char* name : {"ICCBased", "DeviceCMYK", "DeviceGray", "DeviceRGB"})
        EXPECT_NE(std::find(found.spaces.begin(), found.spaces.end(), name), found.spaces.end()) << name;
    EXPECT_EQ(file.extractor.GetNextImageResource(), nullptr);

    // A second extractor, and the first attached again, find the same.
    CExtractor second;
    second.OnSetDocument(&file.document);
    EXPECT_EQ(Found(second).images, found.images);
    EXPECT_EQ(Found(second).forms, found.forms);
    file.extractor.OnSetDocument(&file.document);
    EXPECT_EQ(Found(file.extractor).images, found.images);
    EXPECT_EQ(Found(file.extractor).forms, found.forms);
    EXPECT_FALSE(file.document.IsModified());
}

// The walk for the resources takes every page of a tree deeper than any
// balanced one, and pages written into their node, on a thread's stack of
// 256 KB: each page's font is found, as many as qpdf counts pages.
TEST(Extractor, ResourcesOfDegeneratePageTreesAreFoundOnASmallStack) {
    for (const Testing::CUnusualPageTree& tree : Testing::UnusualPageTrees()) {
        SCOPED_TRACE(tree.name);
        COpened file(tree.file);
        ASSERT_TRUE(file.opened);
        TFound found;
        ASSERT_TRUE(Testing::RunOnStack(256 * 1024, [&] { found = Found(file.extractor); }));
        std::vector<int> fonts;
        for (int font = 4; font < 4 + static_cast<int>(tree.fonts.size()); ++font) fonts.push_back(font);
        EXPECT_EQ(found.fonts, fonts);
        EXPECT_EQ(Testing::QpdfPageCount(tree.file), static_cast<int>(fonts.size()));
    }
}

// Outline items: parent 0 is the root (object 50); each item numbered from 51
// with its title, parent, count and the children given in order.
struct TItem {
    int number;
    int parent;
    int count;
};

std::string OutlineFile(const std::vector<TItem>& items, const std::map<int, int>& nextOverride = {}) {
    std::map<int, std::string> objects;
    std::map<int, std::vector<int>> children;
    for (const TItem& item : items) children[item.parent == 0 ? 50 : item.parent].push_back(item.number);
    const auto links = [&](int node) {
        const auto found = children.find(node);
        if (found == children.end()) return std::string();
        return "/First " + std::to_string(found->second.front()) + " 0 R/Last " +
               std::to_string(found->second.back()) + " 0 R";
    };
    objects[50] = "<</Type/Outlines" + links(50) + ">>";
    for (const TItem& item : items) {
        const std::vector<int>& siblings = children[item.parent == 0 ? 50 : item.parent];
        const auto at = std::find(siblings.begin(), siblings.end(), item.number);
        std::string next;
        if (nextOverride.count(item.number) != 0) {
            next = "/Next " + std::to_string(nextOverride.at(item.number)) + " 0 R";
        } else if (at + 1 != siblings.end()) {
            next = "/Next " + std::to_string(*(at + 1)) + " 0 R";
        }
        objects[item.number] = "<</Title(T" + std::to_string(item.number) + ")/Parent " +
                               std::to_string(item.parent == 0 ? 50 : item.parent) + " 0 R/Count " +
                               std::to_string(item.count) + links(item.number) + next + ">>";
    }
    return DocumentFile(1, "/Outlines 50 0 R", "<<>>", objects);
}

// Titles with their levels, as "level:title".
std::vector<std::string> Walk(CExtractor& extractor, int maxLevel, bool openOnly) {
    std::vector<std::string> walked;
    for (COutlineItem* item = extractor.GetFirstOutlineItem(); item != nullptr;
         item = extractor.GetNextOutlineItem(maxLevel, openOnly)) {
        walked.push_back(std::to_string(extractor.GetCurrentOutlineLevel()) + ":" + UTF8(item->GetTitle()));
        if (walked.size() > 1000) break;
    }
    EXPECT_EQ(extractor.GetCurrentOutlineLevel(), 0);
    return walked;
}

TEST(Extractor, OutlineItemsComeInReadingOrderWithTheirLevels) {
    // 51 (open) holds 52 (closed, holding 53) and 54; 55 is the second top
    // item.
    COpened file(OutlineFile({{51, 0, 3}, {52, 51, -1}, {53, 52, 0}, {54, 51, 0}, {55, 0, 0}}));
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(Walk(file.extractor, 100, false),
              (std::vector<std::string>{"1:T51", "2:T52", "3:T53", "2:T54", "1:T55"}));
    EXPECT_EQ(Walk(file.extractor, 1, false), (std::vector<std::string>{"1:T51", "1:T55"}));
    EXPECT_EQ(Walk(file.extractor, 100, true),
              (std::vector<std::string>{"1:T51", "2:T52", "2:T54", "1:T55"}));

    // 25 levels, deeper than any fixed path would hold.
    std::vector<TItem> deep;
    for (int level = 0; level < 25; ++level) deep.push_back({51 + level, level == 0 ? 0 : 50 + level, 1});
    COpened chain(OutlineFile(deep));
    ASSERT_TRUE(chain.opened);
    const std::vector<std::string> walked = Walk(chain.extractor, 100, false);
    ASSERT_EQ(walked.size(), 25u);
    EXPECT_EQ(walked.back(), "25:T75");
    EXPECT_EQ(Walk(chain.extractor, 20, false).size(), 20u);

    // A /Next that leads back ends the branch.
    COpened cycle(OutlineFile({{51, 0, 0}, {52, 0, 0}}, {{52, 51}}));
    ASSERT_TRUE(cycle.opened);
    EXPECT_EQ(Walk(cycle.extractor, 100, false), (std::vector<std::string>{"1:T51", "1:T52"}));
}

TEST(Extractor, EmbeddedFilesAndTheCloseOfTheDocument) {
    const std::string file =
        DocumentFile(1, "/Names<</EmbeddedFiles<</Names[(a.txt)100 0 R(b.txt)101 0 R]>>>>", "<<>>",
                     {{100, "<</Type/Filespec/F(a.txt)/UF(a.txt)/EF<</F 102 0 R>>>>"},
                      {101, "<</Type/Filespec/F(b.txt)/UF(b.txt)/EF<</F 102 0 R>>>>"},
                      {102, "<</Type/EmbeddedFile/Length 1>>\nstream\nx\nendstream"}});
    COpened opened(file);
    ASSERT_TRUE(opened.opened);
    std::vector<int> numbers;
    for (CObjectPtr spec = opened.extractor.GetFirstEmbeddedFile(); spec != nullptr;
         spec = opened.extractor.GetNextEmbeddedFile())
        numbers.push_back(spec->GetObjNumber());
    EXPECT_EQ(numbers, (std::vector<int>{100, 101}));

    // The close detaches the extractor: nothing more is answered.
    opened.document.Close();
    EXPECT_EQ(opened.extractor.GetPageLabel(1), nullptr);
    EXPECT_EQ(opened.extractor.GetFirstImageResource(), nullptr);
    EXPECT_EQ(opened.extractor.GetFirstEmbeddedFile(), nullptr);
    EXPECT_EQ(opened.extractor.GetFirstOutlineItem(), nullptr);
}

}  // namespace
}  // namespace PDF
