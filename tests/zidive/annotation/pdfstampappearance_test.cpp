/*
 * Checks the forms that stamp annotations draw for themselves: when two stamps share one form,
 * what the form holds, and how opacity, rotation and conformance change it. The tests build a page
 * or open a small file, call CreateAppearance and walk the resulting dictionaries with the helpers
 * below. The creator's map of appearance objects is the common state, keyed by text, colour set,
 * opacity and rotation. Pointer identity, not equal content, shows whether a form was shared. A
 * lower opacity puts a wrapper around a form, since changing a shared form would change the other
 * stamps too.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <optional>
#include <string>

#include "annotation_support.h"
#include "document/pdfbtree.h"
#include "object/pdfvalueaccess.h"
#include "stamp_support.h"
#include "zidive/annotation/pdfstampannotation.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Body;
using Testing::CAnnotatedDocument;
using Testing::Corners;
using Testing::Form;

using Testing::TStamp;

// A creating document with one page that stamps are added to.
struct CStampPage {
    // The page has to be in the page tree before GetPageNew is asked for its companion. EXPECT is
    // used because the ASSERT macros return from the function, which a constructor does not allow.
    explicit CStampPage(std::optional<TPDFCompliance> compliance = std::nullopt) : document(compliance) {
        EXPECT_TRUE(document.created);
        page = document.creator.GetPageTree()->CreatePage();
        page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 600, 600)));
        document.creator.GetPageTree()->AddPage(page, -1);
        companion = document.creator.GetPageNew(page);
    }
    // The default rectangle is 190 wide and 50 high; the translation in the half-turn matrix
    // further down comes from these numbers.
    TStamp Add(CStampAnnotation::TPredefinedName name, double opacity = 1, int rotate = 0,
               const CRect& rect = CRect(100, 100, 290, 150)) {
        return Testing::AddStamp(*companion, name, rect, opacity, rotate);
    }
    ZAZ::CIObjectMap<char*>& Shared() { return document.creator.GetAppearanceObjects(); }

    // Declared first and so destroyed last: the page pointer goes before the document that made
    // it. The companion is a plain pointer that this struct does not delete.
    Testing::CNewDocument document;
    CObjectPtr page;
    CPage_new* companion = nullptr;
};

// Null when the annotation has no normal appearance, which the custom stamp test relies on.
CObjectPtr Normal(CAnnotation& annotation) {
    return annotation.GetAppearance(eAnnotAPNormal, nullptr);
}

// R0 is the graphics state a wrapper sets its opacity with. A drawn stamp form names its own
// states GS0 and GS1, so null here means that the form is not a wrapper.
CObjectPtr WrapperState(const CObjectPtr& form) {
    return Entry(Entry(Entry(form, "Resources"), "ExtGState"), "R0");
}

CObjectPtr Inner(const CObjectPtr& wrapper) {
    return Entry(Entry(Entry(wrapper, "Resources"), "XObject"), "MWFOForm");
}

// A missing entry reads as -1, which no opacity can be, so a comparison fails instead of
// dereferencing null.
double Number(const CObjectPtr& value) {
    return value != nullptr ? value->GetRealValue() : -1;
}

// Reads the decoded stream, so the text can be searched although the form is Flate-compressed. The
// form must not be null.
std::string Content(const CObjectPtr& form) {
    return Testing::ReadAll(form->GetDecodedStream().Get());
}

// Five significant digits hide rounding noise, so a width computed in two ways compares equal as
// text. A missing array gives "-", which differs from an empty one.
std::string Numbers(const CObjectPtr& array) {
    if (array == nullptr) return "-";
    std::string text;
    for (int i = 0; i < array->GetSize(); ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%.5g", array->GetAt(i)->GetRealValue());
        text += (i > 0 ? " " : "") + std::string(number);
    }
    return text;
}

// The key a stamp form is shared under, from OpenSSL's MD5.
std::string ExpectedKey(const std::u16string& text, int set, const char* tail) {
    // The hashed bytes are the word Text, the stamp text as UTF-16 with the low byte first, then
    // the colour set as four bytes, low byte first. For DRAFT in set 2 that is Text, 44 00 52 00
    // and so on, ending in 02 00 00 00.
    std::string bytes = "Text";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((set >> shift) & 0xFF);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
    std::string key = "STAMP_";
    for (unsigned int i = 0; i < size; ++i) {
        // Two hex digits and the terminating zero. MD5 yields 16 bytes, so 32 digits follow the
        // prefix.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        key += pair;
    }
    // The tail carries what the digest leaves out: the opacity with six decimals and the rotation
    // in degrees, as in "_0.500000_0".
    return key + tail;
}

// Five stamps differ from the first in nothing, opacity, rotation or name; each of the last three
// has to lead to a form of its own.
TEST(StampAppearance, EqualStampsShareOneFormAndOpacityGetsItsOwn) {
    CStampPage page;
    const TStamp first = page.Add(CStampAnnotation::eApproved);
    const TStamp second = page.Add(CStampAnnotation::eApproved);
    const TStamp faded = page.Add(CStampAnnotation::eApproved, 0.5);
    const TStamp turned = page.Add(CStampAnnotation::eApproved, 1, 90);
    const TStamp draft = page.Add(CStampAnnotation::eDraft);
    for (const TStamp& stamp : {first, second, faded, turned, draft})
        EXPECT_TRUE(stamp->CreateAppearance(eAnnotAPDown, nullptr, false));
    // The down appearance was asked for above, yet the form is stored as the normal one and the
    // down entry stays empty.
    EXPECT_EQ(first->GetAppearance(eAnnotAPDown, nullptr), nullptr);
    const CObjectPtr form = Normal(*first);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Normal(*second).Get(), form.Get());
    for (const TStamp& other : {faded, turned, draft}) EXPECT_NE(Normal(*other).Get(), form.Get());
    EXPECT_EQ(page.Shared()[ExpectedKey(u"APPROVED", 0, "_1.000000_0").c_str()], form.Get());
    EXPECT_EQ(page.Shared()[ExpectedKey(u"APPROVED", 0, "_1.000000_90").c_str()], Normal(*turned).Get());
    EXPECT_EQ(page.Shared()[ExpectedKey(u"DRAFT", 2, "_1.000000_0").c_str()], Normal(*draft).Get());
    // The faded stamp's form is wrapped for its opacity; the wrapper is what
    // is shared.
    const CObjectPtr wrapper = Normal(*faded);
    EXPECT_EQ(page.Shared()[ExpectedKey(u"APPROVED", 0, "_0.500000_0").c_str()], wrapper.Get());
    EXPECT_DOUBLE_EQ(Number(Entry(WrapperState(wrapper), "CA")), 0.5);
    const CObjectPtr inner = Inner(wrapper);
    ASSERT_NE(inner, nullptr);
    // The form inside the wrapper is not the opaque stamp's shared one but a separate form with
    // the same box.
    EXPECT_NE(inner.Get(), form.Get());
    EXPECT_EQ(Numbers(Entry(inner, "BBox")), Numbers(Entry(form, "BBox")));
    // Closing the creator empties the map. The pointers held here keep their objects beyond that.
    page.document.creator.Close();
    EXPECT_EQ(page.Shared().GetCount(), 0);
}

TEST(StampAppearance, FramedGradientTextOfTheColourSet) {
    CStampPage page;
    const TStamp stamp = page.Add(CStampAnnotation::eVoid);
    ASSERT_TRUE(stamp->CreateAppearance(eAnnotAPNormal, nullptr, false));
    const CObjectPtr form = Normal(*stamp);
    // The ratio is width over height, so times 50 it gives the width at that height. The letters
    // add up to 2445 thousandths, at size 30 that is 73.35, and with 22 of margin the width is
    // 95.35, not the 190 of the stamp's rectangle.
    const double width =
        CStampAnnotation::GetAspectRatio(&page.document.creator, stamp->GetPredefinedStampTextEn()) * 50;
    // VOID: V 667, O 778, I 278, D 722 thousandths of Helvetica-BoldOblique.
    EXPECT_NEAR(width, (667 + 778 + 278 + 722) * 0.03 + 22, 1e-6);
    EXPECT_EQ(Numbers(Entry(form, "BBox")), Numbers(static_cast<CObjectPtr>(CRect(0, 0, width, 50))));
    EXPECT_TRUE(NameIs(Entry(form, "Name"), "FRM"));
    EXPECT_TRUE(NameIs(Entry(form, "Subtype"), "Form"));
    EXPECT_TRUE(NameIs(Entry(form, "Filter"), "FlateDecode"));
    // An unturned form has no Matrix at all, rather than an identity one.
    EXPECT_EQ(Entry(form, "Matrix"), nullptr);
    EXPECT_TRUE(NameIs(Entry(Entry(form, "Group"), "S"), "Transparency"));
    const CObjectPtr resources = Entry(form, "Resources");
    const CObjectPtr pattern = Entry(Entry(resources, "Pattern"), "P0");
    EXPECT_EQ(IntegerOf(Entry(pattern, "PatternType")), 2);
    const CObjectPtr shading = Entry(pattern, "Shading");
    EXPECT_EQ(IntegerOf(Entry(shading, "ShadingType")), 2);
    // The axis of the gradient runs from the lower left corner of the box to the upper right one,
    // since Coords holds its two end points.
    EXPECT_EQ(Numbers(Entry(shading, "Coords")), Numbers(Entry(form, "BBox")));
    const CObjectPtr stitching = Entry(shading, "Function");
    EXPECT_EQ(IntegerOf(Entry(stitching, "FunctionType")), 3);
    // One pair means one inner function, and 1 0 runs it backwards: the axis starts at input 1,
    // which is C1, and ends at input 0, which is C0. The pinker C0 is therefore at the upper
    // right.
    EXPECT_EQ(Numbers(Entry(stitching, "Encode")), "1 0");
    const CObjectPtr exponential = Entry(stitching, "Functions")->GetAt(0);
    EXPECT_EQ(Numbers(Entry(exponential, "C0")), "1 0.78 0.78");
    EXPECT_EQ(Numbers(Entry(exponential, "C1")), "0.976 0.922 0.91");
    const CObjectPtr states = Entry(resources, "ExtGState");
    EXPECT_DOUBLE_EQ(Number(Entry(Entry(states, "GS0"), "ca")), 0.85);
    EXPECT_DOUBLE_EQ(Number(Entry(Entry(states, "GS1"), "CA")), 1);
    const std::string content = Content(form);
    // Each search starts at the previous hit, so the operators have to appear in this order: frame
    // first, then text. A miss leaves the position alone and the later steps are still checked.
    std::size_t at = 0;
    // Colours are written to three decimals.
    for (const char* step : {"/GS0 gs", "0.569 0.059 0.02 RG", "/Pattern cs", "/P0 scn", "10 3 m", "B\n",
                             "/GS1 gs", "0.569 0.059 0.02 rg", "BT", "9 13 Td", "(VOID)", "ET"}) {
        const std::size_t found = content.find(step, at);
        EXPECT_NE(found, std::string::npos) << step << "\n" << content;
        if (found != std::string::npos) at = found;
    }
}

TEST(StampAppearance, EdgeCasesOfConformanceRotationAndExistingAppearances) {
    // PDF/A-1 forbids transparency: no groups and no graphics states.
    {
        CStampPage page(ePDFA1b);
        const TStamp stamp = page.Add(CStampAnnotation::eFinal);
        ASSERT_TRUE(stamp->CreateAppearance(eAnnotAPNormal, nullptr, false));
        const CObjectPtr form = Normal(*stamp);
        EXPECT_EQ(Entry(form, "Group"), nullptr);
        EXPECT_EQ(Entry(Entry(form, "Resources"), "ExtGState"), nullptr);
        EXPECT_EQ(Content(form).find(" gs"), std::string::npos);
        // The page itself must not become a group either, as that would be transparency too.
        EXPECT_EQ(Entry(page.page, "Group"), nullptr);
    }
    // PDF/A-2 allows it; the page becomes a transparency group.
    {
        CStampPage page(ePDFA2b);
        const TStamp stamp = page.Add(CStampAnnotation::eFinal);
        ASSERT_TRUE(stamp->CreateAppearance(eAnnotAPNormal, nullptr, false));
        EXPECT_TRUE(NameIs(Entry(Entry(page.page, "Group"), "S"), "Transparency"));
        EXPECT_NE(Entry(Entry(page.page, "Group"), "CS"), nullptr);
        EXPECT_NE(Entry(Normal(*stamp), "Group"), nullptr);
    }
    // Rotations turn the form over the annotation's rectangle.
    const struct {
        // A point (x, y) of the 200 by 80 form goes to (80 - y, x) at 90 degrees, (200 - x, 80 -
        // y) at 180 and (y, 200 - x) at 270. The translation brings the turned form back to
        // non-negative coordinates.
        int rotate;
        const char* matrix;
    } rotations[] = {{90, "0 1 -1 0 80 0"}, {180, "-1 0 0 -1 200 80"}, {270, "0 -1 1 0 0 200"}};
    CStampPage page;
    for (const auto& r : rotations) {
        const TStamp stamp = page.Add(CStampAnnotation::eSold, 1, r.rotate, CRect(0, 0, 200, 80));
        ASSERT_TRUE(stamp->CreateAppearance(eAnnotAPNormal, nullptr, false));
        EXPECT_EQ(Numbers(Entry(Normal(*stamp), "Matrix")), r.matrix) << r.rotate;
    }
    // Without text the margin of 22 over the height of 50 remains: 0.44. Null and empty text count
    // alike, while a missing document gives 0.
    EXPECT_DOUBLE_EQ(CStampAnnotation::GetAspectRatio(&page.document.creator, nullptr), 0.44);
    const unsigned short empty[] = {0};
    EXPECT_DOUBLE_EQ(CStampAnnotation::GetAspectRatio(&page.document.creator, empty), 0.44);
    EXPECT_EQ(CStampAnnotation::GetAspectRatio(nullptr, empty), 0);
    // A custom stamp makes nothing; predefined ones outside the table neither.
    const TStamp custom(new CStampAnnotation());
    custom->SetStampName("Mine");
    page.companion->AddAnnot(custom.Get());
    EXPECT_FALSE(custom->CreateAppearance(eAnnotAPNormal, nullptr, false));
    EXPECT_EQ(Normal(*custom), nullptr);
    // The name passed in decides, not the stamp's own: eCustom draws nothing, and eDraft draws
    // although the stamp is still called Mine.
    EXPECT_FALSE(custom->CreateStampAppearancePredefined(eAnnotAPNormal, CStampAnnotation::eCustom, nullptr));
    EXPECT_TRUE(custom->CreateStampAppearancePredefined(eAnnotAPNormal, CStampAnnotation::eDraft, nullptr));
    EXPECT_NE(Normal(*custom), nullptr);
    // Without document no form can be made.
    CStampAnnotation alone;
    // The name is one that can be drawn, so the failure comes from the missing document alone.
    alone.SetPredefinedStampName(CStampAnnotation::eDraft);
    EXPECT_FALSE(alone.CreateAppearance(eAnnotAPNormal, nullptr, false));
}

// A stamp read from a file with an appearance of its own.
std::string OwnAppearanceFile(const char* entries) {
    // The annotation becomes object 4 and the form object 5, so the order of the two bodies has to
    // match the references. The extra entries are spliced in before the dictionary closes.
    return Testing::AnnotatedFile(
        "[4 0 R]", {Body(std::string("<</Type /Annot /Subtype /Stamp /Rect [0 0 10 10] /Name /SBDraft "
                                     "/AP <</N 5 0 R>> ") +
                         entries + ">>"),
                    Form()});
}

TEST(StampAppearance, AnExistingAppearanceKeepsItsLookAndIsWrappedOnce) {
    CAnnotatedDocument file(OwnAppearanceFile("/CA 0.5"));
    ASSERT_TRUE(file.opened);
    auto* stamp = static_cast<CStampAnnotation*>(file.Annot(0));
    // Taken before the first call, because afterwards the normal appearance is the wrapper.
    const CObjectPtr own = Normal(*stamp);
    // Repeated calls would nest wrapper in wrapper if an existing one were not recognised; the
    // form directly inside must still be the file's own.
    for (int call = 0; call < 3; ++call) ASSERT_TRUE(stamp->CreateAppearance(eAnnotAPNormal, nullptr, false));
    const CObjectPtr wrapper = Normal(*stamp);
    EXPECT_EQ(Inner(wrapper).Get(), own.Get());
    EXPECT_DOUBLE_EQ(Number(Entry(WrapperState(wrapper), "CA")), 0.5);
    EXPECT_DOUBLE_EQ(Number(Entry(WrapperState(wrapper), "ca")), 0.5);
    CRect box;
    box = Entry(own, "BBox");
    EXPECT_EQ(Corners(box), "0 0 10 10");
    EXPECT_EQ(Content(own), "0 0 1 rg 0 0 10 10 re f");
    // A new opacity changes the wrapper in place.
    stamp->SetOpacity(0.25);
    ASSERT_TRUE(stamp->CreateAppearance(eAnnotAPNormal, nullptr, false));
    // Same pointer as before: this wrapper belongs to one annotation, so its state can be
    // rewritten without touching another stamp.
    EXPECT_EQ(Normal(*stamp).Get(), wrapper.Get());
    EXPECT_DOUBLE_EQ(Number(Entry(WrapperState(wrapper), "CA")), 0.25);
}

TEST(StampAppearance, ChangingOneSharedStampLeavesTheOthers) {
    CStampPage page;
    const TStamp first = page.Add(CStampAnnotation::eTopSecret);
    const TStamp second = page.Add(CStampAnnotation::eTopSecret);
    for (const TStamp& stamp : {first, second}) stamp->CreateAppearance(eAnnotAPNormal, nullptr, false);
    const CObjectPtr form = Normal(*first);
    // The rest of the test means something only while both stamps show one form, hence ASSERT.
    ASSERT_EQ(Normal(*second).Get(), form.Get());
    const std::string content = Content(form);
    // Three regenerations at half opacity: one wrapper, at 0.5.
    first->SetOpacity(0.5);
    for (int call = 0; call < 3; ++call) ASSERT_TRUE(first->CreateAppearance(eAnnotAPNormal, nullptr, false));
    const CObjectPtr wrapper = Normal(*first);
    EXPECT_NE(wrapper.Get(), form.Get());
    EXPECT_DOUBLE_EQ(Number(Entry(WrapperState(wrapper), "CA")), 0.5);
    // What the wrapper shows is not a wrapper itself, so the three calls did not stack.
    EXPECT_EQ(WrapperState(Inner(wrapper)), nullptr);
    // The other stamp's form is untouched.
    EXPECT_EQ(Normal(*second).Get(), form.Get());
    EXPECT_EQ(WrapperState(form), nullptr);
    EXPECT_EQ(Entry(form, "Matrix"), nullptr);
    EXPECT_EQ(Content(form), content);
    // Turning a stamp takes the form of its rotation, not the shared one's
    // Matrix.
    second->SetRotate(180);
    // SetRotate alone has already replaced the appearance, with no call of CreateAppearance.
    // Writing a Matrix into the shared form would have turned the first stamp's form too.
    EXPECT_EQ(Entry(form, "Matrix"), nullptr);
    EXPECT_EQ(Numbers(Entry(Normal(*second), "Matrix")), "-1 0 0 -1 190 50");
    // Back to opaque, the first stamp shows the shared form again.
    first->SetOpacity(1);
    ASSERT_TRUE(first->CreateAppearance(eAnnotAPNormal, nullptr, false));
    EXPECT_EQ(Normal(*first).Get(), form.Get());
    // A stamp of a custom name, which has no look of its own to draw anew,
    // turns through a form of its own that shows the shared one.
    const TStamp custom = page.Add(CStampAnnotation::eTopSecret);
    custom->SetStampName("Mine");
    ASSERT_FALSE(custom->HasPredefinedName());
    // Draws the predefined text in red under a custom name, which leaves the stamp showing a form
    // that a later SetRotate cannot derive from the name.
    ASSERT_TRUE(custom->CreateStampAppearanceCustom(
        eAnnotAPNormal, CStampAnnotation::m_aPredefinedStampTextsEn[CStampAnnotation::eTopSecret],
        CStampAnnotation::eStampRed, nullptr, 0));
    const CObjectPtr shared = Normal(*custom);
    custom->SetRotate(90);
    const CObjectPtr turned = Normal(*custom);
    ASSERT_NE(turned.Get(), shared.Get());
    EXPECT_EQ(Entry(Entry(Entry(turned, "Resources"), "XObject"), "FRM").Get(), shared.Get());
    // This matrix turns without translating, so (x, y) goes to (-y, x). A viewer fits the
    // transformed box to the annotation's rectangle, which makes up for the negative coordinates.
    EXPECT_EQ(Numbers(Entry(turned, "Matrix")), "0 1 -1 0 0 0");
    EXPECT_EQ(Entry(shared, "Matrix"), nullptr);
}

}  // namespace
}  // namespace PDF
