// The appearance of free-text annotations and the merge of the default
// style into their rich text.
#include <gtest/gtest.h>

#include <string>

#include "annotation_support.h"
#include "drawing_support.h"
#include "object/pdfvalueaccess.h"
#include "zidive/annotation/pdffreetextannotation.h"

namespace PDF {
namespace {

using Testing::CDrawingPage;
using Testing::NormalContent;
using Testing::Operators;

// Anything that is not an array gives an empty string, so an expected "" below means that the
// entry is absent. Numbers are rounded to integers.
std::string Numbers(const CObjectPtr& array) {
    std::string text;
    for (int i = 0; IsArray(array) && i < array->GetSize(); ++i)
        text += (i > 0 ? " " : "") + std::to_string(std::lround(array->GetAt(i)->GetRealValue()));
    return text;
}

// Adds the annotation to the page and sets its border width, which decides in these tests whether
// an outline is stroked; 0 means none.
ZAZ::CObjectPtr<CFreeTextAnnotation> Make(CDrawingPage& page, const CRect& rect, double border) {
    ZAZ::CObjectPtr<CFreeTextAnnotation> annotation = page.Add<CFreeTextAnnotation>(rect);
    annotation->GetBorder()->m_dWidth = border;
    return annotation;
}

TEST(FreeTextAppearance, FormFollowsRectangleRotationAndInsets) {
    CDrawingPage page;
    // The rectangle is 100 by 50. At 90 and 270 degrees the form is laid out 50 by 100, and its
    // matrix turns it back to 100 by 50. The insets are left, bottom, right and top, so 2 3 4 5
    // leaves 100 - 2 - 4 = 94 by 50 - 3 - 5 = 42.
    const struct {
        int rotate;
        CRect rd;
        const char* bbox;
        const char* matrix;
    } cases[] = {
        {0, CRect(), "0 0 100 50", ""},
        {90, CRect(), "0 0 50 100", "0 1 -1 0 50 0"},
        {180, CRect(), "0 0 100 50", "-1 0 0 -1 100 50"},
        {270, CRect(), "0 0 50 100", "0 -1 1 0 0 100"},
        {0, CRect(2, 3, 4, 5), "0 0 94 42", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotate);
        auto annotation = Make(page, CRect(100, 100, 200, 150), 1);
        // Set while there is no appearance yet, so the matrix comes from CreateAppearance, offsets
        // included; turning an existing form writes a matrix without offsets.
        annotation->SetRotate(c.rotate);
        annotation->SetRectDiff(c.rd);
        annotation->SetContents(CString("Hello"));
        EXPECT_TRUE(annotation->CreateAppearance(eAnnotAPNormal, nullptr, true));
        const CObjectPtr form = annotation->GetAppearance(eAnnotAPNormal, nullptr);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(Numbers(Entry(form, "BBox")), c.bbox);
        EXPECT_EQ(Numbers(Entry(form, "Matrix")), c.matrix);
    }
}

TEST(FreeTextAppearance, PaintsBackgroundBorderAndText) {
    CDrawingPage page;
    // The operator after the rectangle shows what was painted: n ends the path without painting, f
    // fills, S strokes, and B fills and strokes in one go.
    const struct {
        bool background;
        double border;
        bool text;
        const char* paint;
    } cases[] = {
        {false, 0, false, "re n"},
        {true, 0, false, "re f"},
        {false, 2, false, "re S"},
        {true, 2, true, "re B"},
    };
    for (const auto& c : cases) {
        auto annotation = Make(page, CRect(10, 10, 110, 60), c.border);
        // The annotation's colour is the background of the box, not the colour of its text.
        if (c.background) annotation->SetColor(Testing::Rgb(1, 1, 0));
        if (c.text) annotation->SetContents(CString("Hello"));
        EXPECT_TRUE(annotation->CreateAppearance(eAnnotAPNormal, nullptr, true));
        const std::string ops = Operators(NormalContent(*annotation));
        EXPECT_NE(ops.find(c.paint), std::string::npos) << ops;
        // The marked content encloses background, border and text.
        EXPECT_EQ(ops.rfind("/Tx BMC", 0) == 0, c.text) << ops;
        EXPECT_EQ(ops.find("Tj") != std::string::npos || ops.find("TJ") != std::string::npos, c.text) << ops;
    }
    // A rectangle without area is no failure: the call answers true but makes no form.
    auto empty = Make(page, CRect(), 1);
    EXPECT_TRUE(empty->CreateAppearance(eAnnotAPNormal, nullptr, true));
    EXPECT_EQ(empty->GetAppearance(eAnnotAPNormal, nullptr), nullptr);
}

TEST(FreeTextAppearance, RichTextIsLaidOutOrLeavesTheOldAppearance) {
    CDrawingPage page;
    auto annotation = Make(page, CRect(10, 10, 210, 60), 1);
    annotation->SetRichText(CString("<body><p>Rich <span style=\"color:#FF0000\">red</span></p></body>"));
    EXPECT_EQ(Testing::Text(annotation->GetContents()), "Rich red");
    EXPECT_TRUE(annotation->CreateAppearance(eAnnotAPNormal, nullptr, true));
    const CObjectPtr before = annotation->GetAppearance(eAnnotAPNormal, nullptr);
    ASSERT_NE(before, nullptr);
    // The red of the span, #FF0000, as a fill colour in the content.
    EXPECT_NE(NormalContent(*annotation).find("1 0 0 rg"), std::string::npos);
    // Too narrow to lay out: nothing new.
    annotation->SetRect(CRect(10, 10, 13, 60));
    EXPECT_FALSE(annotation->CreateAppearance(eAnnotAPNormal, nullptr, true));
    // A failed attempt must not cost the annotation the appearance it had.
    EXPECT_EQ(annotation->GetAppearance(eAnnotAPNormal, nullptr), before);
    // Markup that does not parse: nothing new either.
    annotation->SetRect(CRect(10, 10, 210, 60));
    annotation->SetRichText(CString("<body><p>open"));
    EXPECT_FALSE(annotation->CreateAppearance(eAnnotAPNormal, nullptr, true));
    EXPECT_EQ(annotation->GetAppearance(eAnnotAPNormal, nullptr), before);
    // A style warning stores the appearance but answers false.
    annotation->SetRichText(CString("<body><p style=\"bogus:1\">x</p></body>"));
    EXPECT_FALSE(annotation->CreateAppearance(eAnnotAPNormal, nullptr, true));
    // So false alone does not tell a caller whether the appearance was replaced; here it was, in
    // contrast to the two failures above.
    EXPECT_NE(annotation->GetAppearance(eAnnotAPNormal, nullptr), before);
}

TEST(FreeTextAppearance, DefaultStyleMergesIntoTheBodyStyle) {
    // The default style goes in front of the body's own declarations, because in CSS the later of
    // two equal properties wins and the body has to keep the last word. An existing attribute
    // keeps its kind of quotes, a self-closing body gains the attribute before its slash, and text
    // without a body is returned unchanged.
    const struct {
        const char* rc;
        const char* merged;
    } cases[] = {
        {"<body><p>x</p></body>", "<body style=\"font-size:9pt\"><p>x</p></body>"},
        {"<body style=\"color:#FF0000\"><p>x</p></body>",
         "<body style=\"font-size:9pt;color:#FF0000\"><p>x</p></body>"},
        {"<body style='color:#FF0000'><p>x</p></body>",
         "<body style='font-size:9pt;color:#FF0000'><p>x</p></body>"},
        {"<body/>", "<body style=\"font-size:9pt\"/>"},
        {"<p>no body</p>", "<p>no body</p>"},
    };
    for (const auto& c : cases) {
        CFreeTextAnnotation annotation;
        annotation.SetRichText(CString(c.rc));
        annotation.SetDefaultStyle(CString("font-size:9pt"));
        EXPECT_EQ(Testing::Text(annotation.GetRichText()), c.merged);
    }
    // With no default style there is nothing to merge, and no empty style attribute is added.
    CFreeTextAnnotation plain;
    plain.SetRichText(CString("<body/>"));
    EXPECT_EQ(Testing::Text(plain.GetRichText()), "<body/>");
}

}  // namespace
}  // namespace PDF
