#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/pdfbtree.h"
#include "document_support.h"
#include "object/pdfvalueaccess.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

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

// The highlight class is still to come: pages out of range give null
// silently, a page in range gives null with the missing feature reported.
TEST(CreatorAnnotationsTest, HighlightsWaitForTheirClass) {
    Testing::CRecordingHandler reports;
    CCreator creator(&reports);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream);
    ASSERT_TRUE(
        creator.Create(output.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false));
    CObjectPtr page = creator.GetPageTree()->CreatePage();
    page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 100, 100)));
    ASSERT_GT(creator.GetPageTree()->AddPage(page, -1), 0);
    CRect rect(10, 10, 50, 20);
    CColor yellow;
    for (const int number : {0, -1, 2})
        EXPECT_EQ(creator.CreateAnnotationHighlight(number, rect, yellow, 4, CString(), CString()), nullptr);
    EXPECT_TRUE(reports.m_codes.empty());
    EXPECT_EQ(creator.CreateAnnotationHighlight(1, rect, yellow, 4, CString(), CString()), nullptr);
    EXPECT_EQ(reports.m_codes, std::vector<TPDFErrorCode>{0x80300050u});
}

}  // namespace
}  // namespace PDF
