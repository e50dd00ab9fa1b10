#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "annotation_support.h"
#include "document/pdfbtree.h"
#include "document_support.h"
#include "object/pdfvalueaccess.h"
#include "render_support.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/annotation/pdftextmarkupannotation.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

CRect BoxOf(const CObjectPtr& array) {
    CRect box;
    box = array;
    return box;
}

// Every subtype name, and one the model does not know, made with and
// without an appearance, put on a page and written: each keeps its subtype,
// rectangle and normal appearance.
TEST(CreatorAnnotationsTest, EverySubtypeKeepsItsRectAndAppearance) {
    Testing::CNewDocument document;
    CCreator& creator = document.creator;
    CObjectPtr page = creator.GetPageTree()->CreatePage();
    page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 600, 600)));
    ASSERT_GT(creator.GetPageTree()->AddPage(page, -1), 0);
    CPage_new* companion = creator.GetPageNew(page);
    ASSERT_NE(companion, nullptr);
    const std::vector<const char*> names = {
        "Text",        "Link",      "FreeText",       "Line",     "Square",    "Circle",  "Polygon",
        "PolyLine",    "Highlight", "Underline",      "Squiggly", "StrikeOut", "Stamp",   "Caret",
        "Ink",         "Popup",     "FileAttachment", "Sound",    "Movie",     "Widget",  "Screen",
        "PrinterMark", "TrapNet",   "Watermark",      "3D",       "Redact",    "Invented"};
    const CObjectPtr appearance = creator.CreateForm(CRect(0, 0, 10, 10));
    for (std::size_t i = 0; i < names.size(); ++i) {
        CRect rect(10.0 * i, 20, 10.0 * i + 8, 28);
        const bool withAppearance = i % 2 == 0;
        const ZAZ::CObjectPtr<CAnnotation> annotation(
            creator.CreateAnnotation(names[i], rect, withAppearance ? appearance : CObjectPtr()));
        ASSERT_NE(annotation, nullptr) << names[i];
        EXPECT_STREQ(static_cast<const char*>(annotation->GetSubtype()), names[i]);
        EXPECT_EQ(annotation->GetRect().left, 10.0 * i);
        EXPECT_EQ(annotation->GetAppearance(eAnnotAPNormal, nullptr) != nullptr, withAppearance) << names[i];
        EXPECT_TRUE(companion->AddAnnot(annotation)) << names[i];
    }
    creator.SetModified(true);
    const std::string written = document.Written();
    CDocument reread(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(reread.Open(Testing::Memory(written), CTextString(), false));
    const CObjectPtr annots = reread.GetPage(1)->GetEntry("Annots");
    ASSERT_EQ(annots->GetSize(), static_cast<int>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const CObjectPtr annotation = annots.GetProxy()[static_cast<int>(i)];
        EXPECT_STREQ(NameOf(Entry(annotation, "Subtype")), names[i]);
        EXPECT_EQ(Entry(annotation, "Rect").GetProxy()[0]->GetRealValue(), 10.0 * i);
        EXPECT_EQ(Entry(Entry(annotation, "AP"), "N") != nullptr, i % 2 == 0) << names[i];
    }
}

// A highlight in one call: placed from the page as shown (here turned a
// quarter clockwise, so the shown 400 by 200 page is the 200 by 400 media box
// on its side and its top edge the box's left one), with the rectangle as its one quadrilateral and an
// appearance that fills its box in the colour, multiplied.
TEST(CreatorAnnotationsTest, HighlightsInOneCall) {
    Testing::CNewDocument document;
    CCreator& creator = document.creator;
    for (const int rotate : {0, 90}) {
        CObjectPtr page = creator.GetPageTree()->CreatePage();
        page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 200, 400)));
        page->AddEntry("Rotate", CObjectPtr(new CIntegerObject(rotate)));
        ASSERT_GT(creator.GetPageTree()->AddPage(page, -1), 0);
    }
    CRect rect(10, 20, 50, 30);
    CColor yellow;
    yellow.CreateRgbColor(1, 1, 0);
    for (const int number : {0, -1, 3})
        EXPECT_EQ(creator.CreateAnnotationHighlight(number, rect, yellow, 4, CString(), CString()), nullptr);
    const struct {
        int page;
        const char* rect;
    } cases[] = {{1, "10 20 50 30"}, {2, "170 10 180 50"}};
    for (const auto& c : cases) {
        CHighlightAnnotation* highlight =
            creator.CreateAnnotationHighlight(c.page, rect, yellow, 4, CString("note"), CString("me"));
        ASSERT_NE(highlight, nullptr) << c.page;
        EXPECT_EQ(Testing::Corners(highlight->GetRect()), c.rect);
        EXPECT_EQ(highlight->GetPage(), creator.GetPageNew(creator.GetPage(c.page)));
        EXPECT_EQ(highlight->GetPage()->GetAnnotCount(), 1);
        EXPECT_EQ(highlight->GetFlags(), 4);
        EXPECT_EQ(highlight->GetColor(), yellow);
        EXPECT_EQ(highlight->GetTextLabel(), CString("me"));
        const CRect placed = highlight->GetRect();
        const std::vector<double> quad = {placed.left, placed.top,    placed.right, placed.top,
                                          placed.left, placed.bottom, placed.right, placed.bottom};
        EXPECT_EQ(highlight->GetHeldQuadPoints(), quad);
        const CObjectPtr form = highlight->GetAppearance(eAnnotAPNormal, nullptr);
        ASSERT_NE(form, nullptr);
        const std::string box = std::to_string(std::lround(placed.right - placed.left)) + " " +
                                std::to_string(std::lround(placed.top - placed.bottom));
        EXPECT_EQ(Testing::Corners(BoxOf(Entry(form, "BBox"))), "0 0 " + box);
        EXPECT_TRUE(NameIs(Entry(form, "Filter"), "FlateDecode"));
        std::string content = Testing::ReadAll(form->GetDecodedStream().Get());
        std::replace(content.begin(), content.end(), '\n', ' ');
        EXPECT_NE(content.find("1 1 0 rg"), std::string::npos) << content;
        EXPECT_NE(content.find("0 0 m " + box.substr(0, box.find(' ')) + " 0 l " + box), std::string::npos)
            << content;
        const CObjectPtr states = Entry(Entry(form, "Resources"), "ExtGState");
        ASSERT_TRUE(IsDictionary(states));
        EXPECT_TRUE(NameIs(Entry(states->GetValue(states->GetBegin()), "BM"), "Multiply"));
    }
    creator.SetModified(true);
    EXPECT_TRUE(Testing::QpdfAccepts(document.Written()));
}

}  // namespace
}  // namespace PDF
