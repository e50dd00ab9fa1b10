// The colour-use checker: colour values by colour-space kind, shadings and
// patterns, images and their per-document verdicts, inline images, forms
// that paint themselves, hidden content, and forms reached many times or
// nested without end.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "content/content_support.h"
#include "content/pdfpagechecks.h"
#include "document_support.h"
#include "stream_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfcontent.h"

namespace PDF {
namespace {

using Testing::Form;
using Testing::PageFile;
using namespace std::string_literals;

// The code that Count looks for after a form painting itself has been walked.
constexpr TPDFErrorCode kFormContainsItself = 0x8041080E;

// Opens a file held in memory and records the error codes reported while it is read. A constructor
// cannot use ASSERT, so the result of Open is kept in opened for the test to check before it
// relies on an answer.
struct CCheckedFile {
    explicit CCheckedFile(const std::string& file) {
        opened = document.Open(Testing::Memory(file), CTextString(), false);
    }
    std::optional<bool> HasColor(int page = 1) { return document.HasColor(page); }
    int Count(TPDFErrorCode code) const {
        return static_cast<int>(std::count(handler.m_codes.begin(), handler.m_codes.end(), code));
    }

    // Declared before document, whose initializer takes its address. Members are destroyed in
    // reverse order, so the handler also outlives the document that reports to it.
    Testing::CRecordingHandler handler;
    CDocument document{&handler};
    bool opened = false;
};

// Answers for page 1 of a file built around content. The function returns a value, so it can only
// EXPECT that the file opened: ASSERT needs a void function. An empty result means undecided and
// equals neither true nor false, so it fails a case expecting either.
std::optional<bool> HasColor(const std::string& content, const std::string& resources = "<<>>",
                             const std::map<int, std::string>& objects = {}) {
    CCheckedFile file(PageFile(content, resources, objects));
    EXPECT_TRUE(file.opened);
    return file.HasColor();
}

// Length counts the data alone, without the newline before endstream. It is taken from the
// string's size, so samples holding zero bytes are measured correctly.
std::string Stream(const std::string& entries, const std::string& data) {
    return "<<" + entries + "/Length " + std::to_string(data.size()) + ">>\nstream\n" + data + "\nendstream";
}

TEST(ColorChecker, ColourValuesAreNeutralWhenTheirComponentsAgree) {
    const std::string spaces =
        "<</ColorSpace<</L[/Lab<</WhitePoint[0.9505 1 1.089]>>]/I[/Indexed/DeviceRGB 1<FF0000808080>]"
        "/CG[/CalGray<</WhitePoint[0.9505 1 1.089]>>]>>>>";
    struct Case {
        std::string content;
        bool color;
    };
    // Neutral means R = G = B, or C = M = Y whatever K is, or a = b = 0 in Lab. So "0.2 0.2 0.2 1
    // K" is neutral, while "0 0 0.1 0 k" is coloured by its yellow alone.
    const Case cases[] = {
        {"0.5 0.5 0.5 rg 0 0 5 5 re f", false},
        {"1 0 0 rg", true},
        {"0 0 1 RG", true},
        {"0.2 0.2 0.2 0 k", false},
        {"0.2 0.2 0.2 1 K", false},
        {"0 0 0.1 0 k", true},
        {"0.3 g 0.7 G", false},
        {"/CG cs 0.5 sc", false},
        {"/L cs 50 0 0 sc", false},
        {"/L cs 50 20 0 sc", true},
        {"/I cs 1 sc", false},
        {"/I cs 0 sc", true},
        // Set but never painted, it still counts.
        {"q 1 0 0 rg Q", true},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(HasColor(c.content, spaces), c.color) << c.content;
}

TEST(ColorChecker, ShadingsAndShadingPatternsAreColourWhileTilingPatternsShowTheirContent) {
    // The shading of object 5 is in DeviceGray and is still expected to count as colour: shadings
    // are not examined for the colours they produce. Tiling patterns are, so 6 and 7 differ only
    // in the colour their content sets.
    const std::map<int, std::string> objects = {
        {5,
         "<</PatternType 2/Shading<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 1 0]"
         "/Function<</FunctionType 2/Domain[0 1]/N 1>>>>>>"},
        {6, Stream("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 1 1]/XStep 1/YStep 1/Resources<<>>",
                   "1 0 0 rg 0 0 1 1 re f")},
        {7, Stream("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 1 1]/XStep 1/YStep 1/Resources<<>>",
                   "0.5 g 0 0 1 1 re f")},
        // A pattern that fills with itself.
        {8, Stream("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 1 1]/XStep 1/YStep 1"
                   "/Resources<</Pattern<</P 8 0 R>>>>",
                   "/Pattern cs /P scn 0 0 1 1 re f")},
    };
    const std::string resources =
        "<</Pattern<</Sh 5 0 R/Red 6 0 R/Gray 7 0 R/P 8 0 R>>/Shading<</S 5 0 R>>>>";
    struct Case {
        std::string content;
        bool color;
    };
    // The third case sets the red pattern for strokes and paints nothing, so a pattern's content
    // is read when it is selected. The last one must come to an end although pattern 8 selects
    // itself, and it finds no colour on the way.
    const Case cases[] = {
        {"/S sh", true},
        {"/Pattern cs /Sh scn 0 0 5 5 re f", true},
        {"/Pattern CS /Red SCN", true},
        {"/Pattern cs /Gray scn 0 0 5 5 re f", false},
        {"/Pattern cs /P scn 0 0 5 5 re f", false},
    };
    for (const Case& c : cases) EXPECT_EQ(HasColor(c.content, resources, objects), c.color) << c.content;
}

// Two RGB pixels in one row: 6 bytes of samples at 8 bits, 12 at 16 bits, and a single padded byte
// at 1 bit.
std::string RgbImage(const std::string& samples, int bits = 8) {
    return Stream("/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent " +
                      std::to_string(bits),
                  samples);
}

TEST(ColorChecker, ImagesAreScannedForAChromaticPixelUnlessTheirDepthTellsAtOnce) {
    // The lengths are given because red holds zero bytes: built from a plain literal, the string
    // would end after its fourth byte.
    const std::string gray("\x10\x10\x10\x80\x80\x80", 6), red("\x10\x10\x10\xFF\x00\x00", 6);
    struct Case {
        std::string name, image;
        bool color;
    };
    // The 1-bit image has only zero samples, two equal pixels without chroma, and is still
    // answered with colour: for RGB at this depth the samples are not consulted. At 8 bits they
    // are, and data that ends after 2 of its 6 bytes gives no chromatic pixel.
    const Case cases[] = {
        {"gray pixels", RgbImage(gray), false},
        {"one red pixel", RgbImage(red), true},
        {"16 bits", RgbImage(gray + gray, 16), true},
        {"1 bit", RgbImage("\0"s, 1), true},
        {"DeviceGray",
         Stream("/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8", "ab"), false},
        {"stencil mask", Stream("/Subtype/Image/Width 8/Height 1/ImageMask true", "\x55"), false},
        {"short data", RgbImage("\x10\x10"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasColor("/Im Do", "<</XObject<</Im 5 0 R>>>>", {{5, c.image}}), c.color) << c.name;

    // The verdict is the document's, by object number: a gray image said to
    // be coloured is not scanned again.
    CCheckedFile file(PageFile("/Im Do", "<</XObject<</Im 5 0 R>>>>", {{5, RgbImage(gray)}}));
    EXPECT_EQ(file.HasColor(), false);
    // The count is checked before the entry is read, since operator[] of a map would create a
    // missing entry and the next check would pass on its default value.
    ASSERT_EQ(file.document.GetImageColorResults().count(5), 1u);
    EXPECT_FALSE(file.document.GetImageColorResults()[5]);
    // The pixels stay gray, so the answer can only turn to true if the second call takes the
    // stored verdict instead of scanning again.
    file.document.GetImageColorResults()[5] = true;
    EXPECT_EQ(file.HasColor(), true);
}

TEST(ColorChecker, InlineImagesReadTheirColourSpaceFromTheResources) {
    const std::string resources = "<</ColorSpace<</I[/Indexed/DeviceRGB 1<FF0000808080>]>>>>";
    struct Case {
        std::string content;
        bool color;
    };
    const Case cases[] = {
        {"BI /W 2 /H 1 /CS /RGB /BPC 8 ID \x10\x10\x10\x20\x20\x20 EI"s, false},
        {"BI /W 2 /H 1 /CS /RGB /BPC 8 ID \x10\x10\x10\x20\x21\x20 EI"s, true},
        {"BI /W 2 /H 1 /CS /I /BPC 8 ID \x01\x01 EI"s, false},
        {"BI /W 2 /H 1 /CS /I /BPC 8 ID \x01\x00 EI"s, true},
    };
    for (const Case& c : cases) EXPECT_EQ(HasColor(c.content, resources), c.color) << c.content;
}

TEST(ColorChecker, FormsAreParsedAsPartOfThePageAndHiddenContentCounts) {
    const std::map<int, std::string> objects = {
        {5, Form("0 0 1 rg 0 0 5 5 re f")},
        {6, Form("/Self Do 0.5 g", "/BBox[0 0 9 9]/Resources<</XObject<</Self 6 0 R>>>>")},
    };
    const std::string resources = "<</XObject<</Blue 5 0 R/Self 6 0 R>>>>";
    EXPECT_EQ(HasColor("/Blue Do", resources, objects), true);
    Testing::CPdfBuilder hidden;
    // The group is OFF in the default configuration, so the red fill marked with it on the page is
    // hidden from a viewer. The check must count it all the same.
    hidden.Object(1, "<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[5 0 R]/D<</OFF[5 0 R]>>>>>>");
    hidden.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    hidden.Object(3,
                  "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Resources<</Properties<</O 5 0 R>>>>"
                  "/Contents 4 0 R>>");
    hidden.Stream(4, "", "/OC /O BDC 1 0 0 rg 0 0 5 5 re f EMC");
    hidden.Object(5, "<</Type/OCG/Name(hidden)>>");
    hidden.XRefTable("/Size 6/Root 1 0 R");
    CCheckedFile hiddenFile(hidden.Text());
    ASSERT_EQ(hiddenFile.document.GetOCGCount(), 1);
    EXPECT_EQ(hiddenFile.HasColor(), true);

    CCheckedFile self(PageFile("/Self Do", resources, objects));
    // The form invokes itself before it sets its gray. The inner invocation is reported once and
    // not followed, and the walk still ends with a definite answer.
    EXPECT_EQ(self.HasColor(), false);
    EXPECT_EQ(self.Count(kFormContainsItself), 1);
    EXPECT_EQ(self.HasColor(2), false);
}

// A restore without a save is reported once per content, not once per Q:
// a stream of a hundred thousand of them costs one report, where it cost a
// report (an error object and its delivery) each.
TEST(ColorChecker, RestoresWithoutSaveAreReportedOnce) {
    constexpr TPDFErrorCode kStackUnderflow = 0x80410321;
    std::string restores;
    for (int i = 0; i < 100'000; ++i) restores += "Q ";
    CCheckedFile file(PageFile(restores + "0.5 g 0 0 1 1 re f", "<<>>"));
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.HasColor(), false);
    EXPECT_EQ(file.Count(kStackUnderflow), 1);
    // The total is compared as well, so neither opening the file nor the valid operators after the
    // restores may add a report of another kind.
    EXPECT_EQ(file.handler.m_codes.size(), 1u);
}

// Forms 10 on, each painting the next twice; the last paints last.
std::map<int, std::string> DoublingForms(int count, const std::string& last) {
    // With count 3, form 10 paints 11 twice, 11 paints 12 twice, and 12 holds last. The names A
    // and B lead to the same object, so the number of paintings doubles at each level while the
    // number of objects grows by one.
    std::map<int, std::string> forms;
    for (int i = 0; i + 1 < count; ++i) {
        const std::string next = std::to_string(11 + i) + " 0 R";
        forms[10 + i] = Form("0.5 g /A Do /B Do",
                             "/BBox[0 0 9 9]/Resources<</XObject<</A " + next + "/B " + next + ">>>>");
    }
    forms[10 + count - 1] = Form(last);
    return forms;
}

TEST(ColorChecker, FormsPaintedManyTimesAreParsedOnceAndChainsEndAtTheNestingBound) {
    const std::string resources = "<</XObject<</F 10 0 R>>>>";
    // 2^30 parses without the verdicts of the walk.
    EXPECT_EQ(HasColor("/F Do", resources, DoublingForms(31, "0.2 g")), false);
    // The same depth with a red last form shows that the end of the 31 forms is really reached, so
    // the gray answer above does not come from stopping early.
    EXPECT_EQ(HasColor("/F Do", resources, DoublingForms(31, "1 0 0 rg")), true);
    // A chain of 100,001 forms whose only colour sits in the last one, object 100010. The walk
    // stops at its nesting bound long before that, and the answer is then false, not undecided.
    std::map<int, std::string> chain;
    for (int i = 0; i < 100'000; ++i)
        chain[10 + i] =
            Form("/N Do", "/BBox[0 0 9 9]/Resources<</XObject<</N " + std::to_string(11 + i) + " 0 R>>>>");
    chain[10 + 100'000] = Form("1 0 0 rg");
    EXPECT_EQ(HasColor("/F Do", resources, chain), false);
}

// Each form invocation is charged as thousands of operators, so some five
// thousand distinct forms spend the budget of a page: what follows is not
// read, and the answer is that none can be given, never "no colour".
TEST(ColorChecker, APageThatSpendsTheOperatorBudgetIsUndecided) {
    // The forms are empty, so what the page spends comes from the invocations themselves. Each is
    // a distinct object, since a form already parsed would not be parsed again. The names need no
    // separator: in "/F0 10 0 R/F1 11 0 R" the slash begins the next one.
    const auto page = [](int forms, const std::string& before, const std::string& after) {
        std::string content = before, names;
        std::map<int, std::string> objects;
        for (int i = 0; i < forms; ++i) {
            content += "/F" + std::to_string(i) + " Do ";
            names += "/F" + std::to_string(i) + " " + std::to_string(10 + i) + " 0 R";
            objects[10 + i] = Form("");
        }
        return HasColor(content + after, "<</XObject<<" + names + ">>>>", objects);
    };
    const std::optional<bool> undecided;
    struct Case {
        int forms;
        const char* before;
        const char* after;
        std::optional<bool> answer;
    };
    // Past the budget, gray and red endings both give no answer, as neither is read. Colour found
    // before the forms settles the page, however many follow. With 4900 forms the end is still
    // reached and decides.
    const Case cases[] = {
        {5000, "", "1 0 0 rg", undecided}, {5000, "", "0.5 g", undecided}, {5000, "1 0 0 rg ", "", true},
        {4900, "", "1 0 0 rg", true},      {4900, "", "0.5 g", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(page(c.forms, c.before, c.after), c.answer) << c.forms << " " << c.before << c.after;
}

// The form exists only in memory, so the checker is driven directly: it is built on the content,
// ParseContent walks it with resources made by hand, and HasColor then tells the verdict.
TEST(ColorChecker, AFormThatIsLockedWhileItIsBuiltIsParsedAsAnyOther) {
    Testing::CNewDocument created;
    ASSERT_TRUE(created.created);
    CObjectPtr form = created.creator.GetFile()->CreateObject(0, 0, kNoObjectStream);
    form->AddEntry("Subtype", new CNameObject("Form"));
    form->AddEntry("BBox", CRect(0, 0, 9, 9));
    ASSERT_TRUE(form->Encode(Testing::Memory("1 0 0 rg 0 0 9 9 re f").Get(), nullptr, CObjectPtr()));
    const CObjectPtr xobjects(new CDictionaryObject()), resources(new CDictionaryObject());
    xobjects->AddEntry("F", form);
    resources->AddEntry("XObject", xobjects);
    const CByteStreamPtr content = Testing::Memory("/F Do");
    CColorChecker checker(&created.creator, content.Get(), CRect(0, 0, 10, 10), 0);
    CParserContext context(&created.creator, resources);
    checker.m_bIgnoreOptionalContent = true;
    // Held until the end of the test, so ParseContent meets the form while it is locked. Treating
    // the lock as a sign of recursion would skip the form and lose its red.
    const CObjectLockGuard building(form, false);
    checker.ParseContent(&context, false);
    EXPECT_TRUE(checker.HasColor());
}

}  // namespace
}  // namespace PDF
