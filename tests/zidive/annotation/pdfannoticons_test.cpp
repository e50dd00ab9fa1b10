/*
 * Checks the icons that notes and file attachments draw for themselves: when they share a form,
 * how opacity wraps it, and which box, rectangle and colour result. CIconPage sets up a new
 * document with one page, and its Add puts an annotation there with rectangle, icon name and
 * colour already set. Each test then calls CreateAppearance, which has to come after those
 * settings because the drawing is made from them, and reads the result through Normal.
 */
#include <gtest/gtest.h>

#include <string>

#include "annotation_support.h"
#include "document/pdfbtree.h"
#include "object/pdfvalueaccess.h"
#include "zidive/annotation/pdffileattachmentannotation.h"
#include "zidive/annotation/pdftextannotation.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Corners;

CColor Rgb(double r, double g, double b) {
    CColor color;
    color.CreateRgbColor(r, g, b);
    return color;
}

// A creating document with one page that annotations are added to.
struct CIconPage {
    // The page gets its MediaBox and its place in the page tree before its companion is fetched;
    // annotations are then added through the companion.
    CIconPage() {
        CObjectPtr page = document.creator.GetPageTree()->CreatePage();
        page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 600, 600)));
        document.creator.GetPageTree()->AddPage(page, -1);
        companion = document.creator.GetPageNew(page);
    }
    template <class T>
    ZAZ::CObjectPtr<T> Add(const CRect& rect, const char* icon, const CColor& color) {
        ZAZ::CObjectPtr<T> annotation(new T());
        annotation->SetRect(rect);
        annotation->SetIconName(icon);
        // A colour without components is not set at all, so the annotation keeps its own default;
        // the colour cases below rely on this.
        if (color.m_count > 0) annotation->SetColor(color);
        companion->AddAnnot(annotation.Get());
        return annotation;
    }

    Testing::CNewDocument document;
    CPage_new* companion = nullptr;
};

CObjectPtr Normal(CAnnotation& annotation) {
    return annotation.GetAppearance(eAnnotAPNormal, nullptr);
}

// The form's bounding box as text, to compare it with one string.
std::string Box(const CObjectPtr& form) {
    CRect box;
    box = Entry(form, "BBox");
    return Corners(box);
}

TEST(AnnotationIcons, NotesShareTheirIconByColourAndName) {
    CIconPage page;
    const CRect rect(100, 100, 200, 200);
    auto first = page.Add<CTextAnnotation>(rect, "Comment", Rgb(1, 1, 0));
    auto second = page.Add<CTextAnnotation>(rect, "Comment", Rgb(1, 1, 0));
    auto other = page.Add<CTextAnnotation>(rect, "Comment", Rgb(0, 0, 1));
    for (CTextAnnotation* note : {first.Get(), second.Get(), other.Get()})
        EXPECT_TRUE(note->CreateAppearance(eAnnotAPNormal, nullptr, false));
    EXPECT_EQ(Normal(*first).Get(), Normal(*second).Get());
    EXPECT_NE(Normal(*first).Get(), Normal(*other).Get());
    ZAZ::CIObjectMap<char*>& shared = page.document.creator.GetAppearanceObjects();
    // The key joins a prefix, the colour components with six decimals and the icon name, so notes
    // that agree in colour and name find the same form.
    EXPECT_EQ(shared["SN_1.000000_1.000000_0.000000_Comment"], Normal(*first).Get());
    // Changing the colour draws a new icon.
    second->SetColor(Rgb(0, 0, 1));
    // The new colour shows only after the appearance is made again. The result is the blue icon
    // that the third note already put into the map, not a further copy.
    second->CreateAppearance(eAnnotAPNormal, nullptr, false);
    EXPECT_EQ(Normal(*second).Get(), Normal(*other).Get());

    // An opaque-less note gets a wrapper of its own around the shared icon.
    auto faded = page.Add<CTextAnnotation>(rect, "Comment", Rgb(1, 1, 0));
    faded->SetOpacity(0.5);
    auto faded2 = page.Add<CTextAnnotation>(rect, "Comment", Rgb(1, 1, 0));
    faded2->SetOpacity(0.5);
    faded->CreateAppearance(eAnnotAPNormal, nullptr, false);
    faded2->CreateAppearance(eAnnotAPNormal, nullptr, false);
    const CObjectPtr wrapper = Normal(*faded);
    EXPECT_NE(wrapper.Get(), Normal(*faded2).Get());
    // The wrapper holds the icon as a form resource, and that icon is the one the first, opaque
    // note uses, so opacity adds a small form but no second drawing.
    EXPECT_EQ(Entry(Entry(Entry(wrapper, "Resources"), "XObject"), "MWFOForm").Get(), Normal(*first).Get());
    // The wrapper must not take the icon's place in the map, or later opaque notes would turn out
    // faded.
    EXPECT_EQ(shared["SN_1.000000_1.000000_0.000000_Comment"], Normal(*first).Get());

    page.document.creator.Close();
    // Closing the document empties the map of shared icons.
    EXPECT_EQ(page.document.creator.GetAppearanceObjects().GetCount(), 0);
}

TEST(AnnotationIcons, ColoursBoxesAndRectangles) {
    CIconPage page;
    CColor two;
    // The count is set by hand, as no device colour space has two components.
    two.m_count = 2;
    // The annotation's rectangle shrinks to the size of the icon and keeps its upper left corner.
    // From 100 100 200 200 an icon of 20 by 18 gives the right edge 100 + 20 = 120 and the bottom
    // edge 200 - 18 = 182. Notes without a colour get one, while the paperclip stays without and
    // draws in black.
    const struct {
        bool note;
        const char* icon;
        CColor color;
        const char* colorAfter;  // components, rounded
        const char* box;
        const char* rect;
        const char* fill;  // an operator the content holds
    } cases[] = {
        {true, "Comment", CColor(), "1 1 0", "0 0 20 18", "100 182 120 200", "1 1 0 rg"},
        {true, "Key", CColor(), "1 1 1", "0 0 18 20", "100 180 118 200", "1 1 1 rg"},
        // A colour of no device space draws in black gray; the note keeps it.
        {true, "Note", two, "0 0", "0 0 18 20", "100 180 118 200", "0 g"},
        {false, "Graph", Rgb(0, 1, 0), "0 1 0", "0 0 20 20", "100 180 120 200", "0 1 0 rg"},
        {false, "Paperclip", CColor(), "", "0 0 20 20", "100 180 120 200", "0 g"},
        {false, nullptr, Rgb(1, 0, 0), "1 0 0", "0 0 20 20", "100 180 120 200", "1 0 0 rg"},
    };
    for (const auto& c : cases) {
        ZAZ::CObjectPtr<CMarkupAnnotation> annotation;
        if (c.note)
            annotation = page.Add<CTextAnnotation>(CRect(100, 100, 200, 200), c.icon, c.color);
        else
            annotation = page.Add<CFileAttachmentAnnotation>(CRect(100, 100, 200, 200), c.icon, c.color);
        // Any key replaces the normal appearance.
        EXPECT_TRUE(annotation->CreateAppearance(eAnnotAPRollover, nullptr, false));
        EXPECT_EQ(annotation->GetAppearance(eAnnotAPRollover, nullptr), nullptr);
        const CObjectPtr icon = Normal(*annotation);
        ASSERT_NE(icon, nullptr) << c.icon;
        std::string components;
        // Rounding turns the components into short text such as 1 1 0; a colour without components
        // gives an empty string.
        for (int i = 0; i < annotation->GetColor().m_count; ++i)
            components +=
                (i > 0 ? " " : "") + std::to_string(std::lround(annotation->GetColor().m_components[i]));
        EXPECT_EQ(components, c.colorAfter) << c.icon;
        EXPECT_EQ(Box(icon), c.box) << c.icon;
        EXPECT_EQ(Corners(annotation->GetRect()), c.rect) << c.icon;
        // The stream is stored compressed, so the operators can be found only in the decoded data.
        const std::string content = Testing::ReadAll(icon->GetDecodedStream().Get());
        EXPECT_NE(content.find(c.fill), std::string::npos) << c.icon << "\n" << content;
        EXPECT_TRUE(NameIs(Entry(icon, "Filter"), "FlateDecode")) << c.icon;
    }
}

}  // namespace
}  // namespace PDF
