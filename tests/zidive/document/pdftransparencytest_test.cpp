// The transparency test of pages: graphics states, images, forms and
// annotations, cycles, shared and deep forms, and forms that another holder
// keeps locked.
#include "document/pdftransparencytest.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "content/content_support.h"
#include "document_support.h"
#include "stream_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfcontent.h"

namespace PDF {
namespace {

using Testing::Form;
using Testing::PageFile;

// The body of an image stream of 2 × 2 samples.
std::string Image(const std::string& entries, const std::string& samples = std::string("\0\xFF\xFF\0", 4)) {
    // The default samples are the bytes 0, 255, 255, 0, given with an explicit length because a
    // plain C string would end at the first zero byte. Length is taken from the samples, so other
    // sample strings need no further change.
    return "<</Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceGray" + entries + "/Length " +
           std::to_string(samples.size()) + ">>\nstream\n" + samples + "\nendstream";
}

// Whether page 1 of the file uses transparency.
bool Transparent(const std::string& file) {
    // Each call opens the file in a new document, so no verdict carries over from one case to the
    // next. A file that fails to open gives false as well, the same answer as an opaque page.
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(Testing::Memory(file), CTextString(), false)) return false;
    return document.GetPage(1).HasTransparency();
}

TEST(TransparencyTest, GraphicsStatesCountWhetherOrNotTheContentSelectsThem) {
    struct Case {
        std::string state;
        bool transparent;
    };
    // An opacity below 1 counts, for fills and strokes alike, while a value that is not a number
    // is ignored. In a blend mode array, Multiply counts even with Normal after it; an empty array
    // counts too, but one holding null does not.
    const Case cases[] = {
        {"/ca 0.5", true},        {"/CA 0.99", true},
        {"/ca 1 /CA 1", false},   {"/ca /Half", false},
        {"/BM /Normal", false},   {"/BM /Compatible", false},
        {"/BM [/Normal]", false}, {"/BM [/Multiply /Normal]", true},
        {"/BM /Multiply", true},  {"/BM [/Screen]", true},
        {"/BM []", true},         {"/BM [null]", false},
        {"/SMask /None", false},  {"/SMask <</S/Luminosity/G 9 0 R>>", true},
        {"/LW 3", false},
    };
    for (const Case& c : cases) {
        // The content draws a line and has no gs operator, so a verdict of true comes from the
        // state being listed in the resources.
        EXPECT_EQ(Transparent(PageFile("0 0 m 5 5 l S", "<</ExtGState<</GS0<<" + c.state + ">>>>>>")),
                  c.transparent)
            << c.state;
    }
    // Inherited from the page tree.
    Testing::CPdfBuilder pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    // The resources sit on the page tree node and the page has none of its own, so the test has to
    // look them up through the parent.
    pdf.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1/Resources<</ExtGState<</G<</ca 0.5>>>>>>>>");
    pdf.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>");
    pdf.XRefTable("/Size 4/Root 1 0 R");
    EXPECT_TRUE(Transparent(pdf.Text()));
}

TEST(TransparencyTest, ImagesWithPartialSoftMasksOrJpegAlphaAreTransparent) {
    struct Case {
        std::string name;
        std::map<int, std::string> objects;
        bool transparent;
    };
    // The byte 0x80 is 128, neither 0 nor 255, and this single sample is what turns an 8-bit mask
    // from opaque to partial.
    const std::string partial("\0\x80\xFF\0", 4);
    // Only the 8-bit masks are told apart by their samples here: a 16-bit mask or one without a
    // depth counts although its bytes are the default 0 and 255, and a 1-bit mask has no values in
    // between. SMaskInData counts when it is not 0 and JPXDecode is among the filters, and an
    // opaque SMask beside it does not cancel it.
    const Case cases[] = {
        {"no mask", {{5, Image("")}}, false},
        {"8-bit mask of 0 and 255", {{5, Image("/SMask 6 0 R")}, {6, Image("/BitsPerComponent 8")}}, false},
        {"8-bit mask with 128",
         {{5, Image("/SMask 6 0 R")}, {6, Image("/BitsPerComponent 8", partial)}},
         true},
        {"16-bit mask", {{5, Image("/SMask 6 0 R")}, {6, Image("/BitsPerComponent 16")}}, true},
        {"1-bit mask", {{5, Image("/SMask 6 0 R")}, {6, Image("/BitsPerComponent 1")}}, false},
        {"mask without depth", {{5, Image("/SMask 6 0 R")}, {6, Image("")}}, true},
        {"JPEG 2000 with its alpha", {{5, Image("/Filter/JPXDecode/SMaskInData 1")}}, true},
        {"JPEG 2000 in a filter array", {{5, Image("/Filter[/FlateDecode/JPXDecode]/SMaskInData 2")}}, true},
        {"JPEG 2000 without alpha", {{5, Image("/Filter/JPXDecode/SMaskInData 0")}}, false},
        {"alpha outside JPEG 2000", {{5, Image("/SMaskInData 1")}}, false},
        {"opaque mask on JPEG 2000 alpha",
         {{5, Image("/Filter/JPXDecode/SMaskInData 1/SMask 6 0 R")}, {6, Image("/BitsPerComponent 8")}},
         true},
    };
    // The content is empty, so it is enough that the page lists the image.
    for (const Case& c : cases)
        EXPECT_EQ(Transparent(PageFile("", "<</XObject<</Im 5 0 R>>>>", c.objects)), c.transparent) << c.name;
}

TEST(TransparencyTest, FormsAndAnnotationAppearancesAreExaminedOnceEach) {
    // The two forms differ only in their resources, so a verdict depends on which of them is
    // reached.
    const std::string clear = Form("", "/BBox[0 0 9 9]/Resources<<>>");
    const std::string translucent = Form("", "/BBox[0 0 9 9]/Resources<</ExtGState<</G<</CA 0.5>>>>>>");
    struct Case {
        std::string name, resources, annotations;
        std::map<int, std::string> objects;
        bool transparent;
    };
    // Without an appearance the subtype matters: a highlight counts by itself and a text note
    // counts with CA 0.5, but a square with the same CA does not. An opaque appearance settles the
    // highlight as opaque. The shared form checks that meeting form 5 a second time does not end
    // the search before form 6, and AS or V picks the one appearance state that is examined: On
    // leads to form 6, Off to form 5.
    const Case cases[] = {
        {"translucent form", "<</XObject<</F 5 0 R>>>>", "[]", {{5, translucent}}, true},
        {"form listing itself",
         "<</XObject<</F 5 0 R>>>>",
         "[]",
         {{5, Form("", "/BBox[0 0 9 9]/Resources<</XObject<</F 5 0 R>>>>")}},
         false},
        {"resources listing themselves",
         "6 0 R",
         "[]",
         {{6, "<</XObject<</F 5 0 R>>>>"}, {5, Form("", "/Resources 6 0 R")}},
         false},
        {"highlight without appearance", "<<>>", "[<</Subtype/Highlight>>]", {}, true},
        {"highlight with opaque appearance",
         "<<>>",
         "[<</Subtype/Highlight/AP<</N 5 0 R>>>>]",
         {{5, clear}},
         false},
        {"translucent text note", "<<>>", "[<</Subtype/Text/CA 0.5>>]", {}, true},
        {"translucent square", "<<>>", "[<</Subtype/Square/CA 0.5>>]", {}, false},
        {"opaque form shared by two annotations, then a translucent one",
         "<<>>",
         "[<</Subtype/Text/CA 0.5/AP<</N 5 0 R>>>> <</Subtype/Ink/AP<</N 5 0 R>>>> <</Subtype/Ink/AP<</N 6 0 "
         "R>>>>]",
         {{5, clear}, {6, translucent}},
         true},
        {"state chosen by AS",
         "<<>>",
         "[<</Subtype/Widget/AS/On/AP<</N<</On 6 0 R/Off 5 0 R>>>>>>]",
         {{5, clear}, {6, translucent}},
         true},
        {"state chosen by V",
         "<<>>",
         "[<</Subtype/Widget/V/Off/AP<</N<</On 6 0 R/Off 5 0 R>>>>>>]",
         {{5, clear}, {6, translucent}},
         false},
    };
    for (const Case& c : cases) {
        Testing::CPdfBuilder pdf;
        pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        pdf.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
        pdf.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Resources " + c.resources + "/Annots " +
                          c.annotations + ">>");
        // The cases use object numbers 5 and 6, which stay clear of the three objects above and
        // below the Size of 7.
        for (const auto& [number, body] : c.objects) pdf.Object(number, body);
        pdf.XRefTable("/Size 7/Root 1 0 R");
        EXPECT_EQ(Transparent(pdf.Text()), c.transparent) << c.name;
    }
}

// Forms 10 to 10 + count - 1, each listing the next under two names; the
// last holds state.
std::map<int, std::string> DoublingForms(int count, const std::string& state) {
    // With a count of 3, form 10 lists form 11 twice, form 11 lists form 12 twice and form 12
    // holds the state, so four paths lead to the last form. Each further form doubles the paths.
    std::map<int, std::string> forms;
    for (int i = 0; i + 1 < count; ++i) {
        const std::string next = std::to_string(11 + i) + " 0 R";
        forms[10 + i] = Form("/A Do /B Do", "/Resources<</XObject<</A " + next + "/B " + next + ">>>>");
    }
    forms[10 + count - 1] = Form("", "/Resources<</ExtGState<</G<<" + state + ">>>>>>");
    return forms;
}

TEST(TransparencyTest, FormsReachedManyTimesOrNestedWithoutEndFinishAtOnce) {
    // Without the memo, 2^40 examinations.
    EXPECT_FALSE(Transparent(PageFile("", "<</XObject<</F 10 0 R>>>>", DoublingForms(41, "/ca 1"))));
    // The state sits in the last of 41 forms, so its verdict has to come back up through all of
    // them. The opaque run above also shows that 41 levels stay within the depth bound.
    EXPECT_TRUE(Transparent(PageFile("", "<</XObject<</F 10 0 R>>>>", DoublingForms(41, "/ca 0.2"))));
    // A chain deeper than the bound counts as transparent, without
    // examining it to the end.
    std::map<int, std::string> chain;
    const int length = 100'000;
    // The forms are numbered 10 to 100009 and the last one lists 100010, which the chain does not
    // contain. No form holds a graphics state, so a verdict of true can come only from the depth.
    for (int i = 0; i < length; ++i)
        chain[10 + i] = Form("", "/Resources<</XObject<</N " + std::to_string(11 + i) + " 0 R>>>>");
    EXPECT_TRUE(Transparent(PageFile("", "<</XObject<</F 10 0 R>>>>", chain)));
}

TEST(TransparencyTest, AFormThatIsLockedWhileItIsBuiltGivesItsOwnVerdict) {
    Testing::CNewDocument created;
    ASSERT_TRUE(created.created);
    CFile* file = created.creator.GetFile();
    // The form is built directly in a document that is still being created, so its entries are
    // live objects and not parsed from a file.
    CObjectPtr form = file->CreateObject(0, 0, kNoObjectStream);
    form->AddEntry("Type", new CNameObject("XObject"));
    form->AddEntry("Subtype", new CNameObject("Form"));
    form->AddEntry("BBox", CRect(0, 0, 9, 9));
    const CObjectPtr state(new CDictionaryObject());
    // The opacity of 0.5 is the only cause of transparency on this page, and it is reached through
    // the form's own resources.
    state->AddEntry("ca", new CRealObject(0.5));
    const CObjectPtr states(new CDictionaryObject());
    states->AddEntry("G", state);
    const CObjectPtr formResources(new CDictionaryObject());
    formResources->AddEntry("ExtGState", states);
    form->AddEntry("Resources", formResources);
    // The entries are filled in first, then Encode gives the form its content.
    ASSERT_TRUE(form->Encode(Testing::Memory("/G gs 0 0 9 9 re f").Get(), nullptr, CObjectPtr()));
    CPage page = created.creator.CreatePage();
    page.SetMediaBox(CRect(0, 0, 10, 10));
    const CObjectPtr xobjects(new CDictionaryObject());
    xobjects->AddEntry("F", form);
    page.CreateResources()->AddEntry("XObject", xobjects);
    {
        // The guard holds the lock until the end of the block. A lock held by someone else must
        // not be mistaken for a form already under examination, as in a cycle, because skipping
        // the form would make the page look opaque.
        const CObjectLockGuard building(form, false);
        EXPECT_TRUE(page.HasTransparency());
    }
    // Asked again once the lock is released; the verdict must be the same with and without it.
    EXPECT_TRUE(page.HasTransparency());
}

}  // namespace
}  // namespace PDF
