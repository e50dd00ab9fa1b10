// The square and circle annotations' model: interior colour, rectangle
// differences and the border effect, loaded, stored and resized.
#include "zidive/annotation/pdfshapeannotation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "annotation_support.h"
#include "drawing_support.h"
#include "zidive/file/pdffile.h"

namespace PDF {
namespace {

using Testing::Body;
using Testing::CAnnotatedDocument;

// Gives rectangles a text form, so a failed comparison shows the four distances. to_string writes
// six decimals, and smaller differences do not show.
std::string Insets(const ZAZ::CRect& d) {
    return std::to_string(d.left) + " " + std::to_string(d.bottom) + " " + std::to_string(d.right) + " " +
           std::to_string(d.top);
}

// Square 4 without C, circle 5 cloudy with every entry, circle 6 with a BE
// that cannot be read.
std::string File() {
    // The array refers to objects by number, and the bodies are numbered from 4 in the order given
    // here. Adding or moving one means changing both.
    return Testing::AnnotatedFile(
        "[4 0 R 5 0 R 6 0 R]",
        {Body("<</Type /Annot /Subtype /Square /Rect [10 10 50 50] /RD [1 -2 3]>>"),
         Body("<</Type /Annot /Subtype /Circle /Rect [60 10 160 60] /C [0 0 1] /IC [0.5]"
              " /RD [2 2 2 2] /BE <</S /C /I 2>>>>"),
         Body("<</Type /Annot /Subtype /Circle /Rect [60 70 160 120] /BE <</I 1>>>>")});
}

TEST(ShapeAnnotation, LoadsItsEntries) {
    CAnnotatedDocument file(File());
    ASSERT_TRUE(file.opened);
    auto* square = dynamic_cast<CSquareAnnotation*>(file.Annot(0));
    auto* circle = dynamic_cast<CCircleAnnotation*>(file.Annot(1));
    // dynamic_cast gives null when the loader made another type, so both have to be checked before
    // use.
    ASSERT_NE(square, nullptr);
    ASSERT_NE(circle, nullptr);
    // Without a C entry the colour is black, whereas a missing IC means no interior colour at all,
    // shown by a component count of 0.
    EXPECT_EQ(square->GetColor(), Testing::Rgb(0, 0, 0));
    EXPECT_EQ(square->GetInteriorColor().m_count, 0);
    // Loaded differences are not clamped; missing ones are 0.
    EXPECT_EQ(Insets(square->GetRectangleDistance()), Insets(ZAZ::CRect(1, -2, 3, 0)));
    EXPECT_EQ(circle->GetInteriorColor(), Testing::Gray(0.5));
    // The optional has to hold a value before the next lines read through it.
    ASSERT_TRUE(circle->GetBorderEffect().has_value());
    EXPECT_EQ(circle->GetBorderEffect()->m_eEffect, CAnnotBorderEffect::eCloudy);
    EXPECT_EQ(circle->GetBorderEffect()->m_dIntensity, 2);
    EXPECT_FALSE(square->IsModified());
    EXPECT_FALSE(circle->IsModified());
    // An unmodified annotation is not written anew: Store hands back the object it was loaded
    // from.
    EXPECT_EQ(circle->Store(nullptr), circle->GetObject());
    // The circle whose BE cannot be read is no annotation of the page.
    CCircleAnnotation broken;
    // Fetched by number to load it directly, which shows that it is Load that refuses: its BE has
    // an intensity but no S entry.
    const CObjectPtr dictionary = file.document.GetFile()->GetObject(6, 0);
    EXPECT_FALSE(broken.Load(dictionary.Get(), nullptr));
}

TEST(ShapeAnnotation, NegativeDifferencesBecomeZero) {
    CSquareAnnotation square;
    // A new annotation is stored and its flag cleared first, so that the flag seen later comes
    // from the setter under test.
    square.Store(nullptr);
    square.SetModified(false);
    // Each side is clamped by itself: -2 becomes 0 while 3, 0 and 1 stay.
    square.SetRectangleDistance(ZAZ::CRect(-2, 3, 0, 1));
    EXPECT_EQ(Insets(square.GetRectangleDistance()), Insets(ZAZ::CRect(0, 3, 0, 1)));
    EXPECT_TRUE(square.IsModified());
    square.SetModified(false);
    square.SetRectangleDistance(ZAZ::CRect(0, 3, 0, 1));
    // The new value equals the one held after clamping, so nothing is marked as changed. The same
    // goes for removing an interior colour that was not there.
    EXPECT_FALSE(square.IsModified());
    square.SetInteriorColorTransparent();
    EXPECT_FALSE(square.IsModified());
}

// The colour is set the same way in each case; whether IC is written depends on the compliance of
// the document that Store is given, with PDF/A-1 in both levels leaving it out.
TEST(ShapeAnnotation, InteriorColourIsLeftOutOfPdfA1) {
    const struct {
        // Empty stands for a document created without a compliance.
        std::optional<TPDFCompliance> compliance;
        bool written;
    } cases[] = {{std::nullopt, true}, {ePDFA1b, false}, {ePDFA1a, false}, {ePDFA2b, true}};
    for (const auto& c : cases) {
        Testing::CNewDocument document(c.compliance);
        CSquareAnnotation square;
        square.SetRect(CRect(0, 0, 10, 10));
        square.SetInteriorColor(Testing::Rgb(1, 0, 0));
        const CObjectPtr dictionary(square.Store(&document.creator));
        ASSERT_NE(dictionary, nullptr);
        EXPECT_EQ(Entry(dictionary, "IC") != nullptr, c.written)
            << static_cast<int>(c.compliance.value_or(ePDFUnknown));
    }
}

TEST(ShapeAnnotation, StoreRewritesItsEntries) {
    CAnnotatedDocument file(File());
    ASSERT_TRUE(file.opened);
    auto* square = dynamic_cast<CSquareAnnotation*>(file.Annot(0));
    auto* circle = dynamic_cast<CCircleAnnotation*>(file.Annot(1));
    // Without any distances the RD entry is dropped, not written as four zeros.
    square->SetRectangleDistance(ZAZ::CRect());
    square->SetInteriorColor(Testing::Cmyk(0, 0, 0, 1));
    circle->SetBorderEffect(std::nullopt);
    const CObjectPtr one(square->Store(nullptr)), two(circle->Store(nullptr));
    EXPECT_EQ(Entry(one, "RD"), nullptr);
    // The number of components follows the colour space, so a CMYK colour gives four.
    EXPECT_EQ(Entry(one, "IC")->GetSize(), 4);
    EXPECT_EQ(Entry(two, "BE"), nullptr);
    // An entry that was not touched survives the rewriting caused by another one.
    EXPECT_EQ(Entry(two, "RD")->GetSize(), 4);
    // Storing a second time has to bring back the BE entry that the first one removed.
    circle->SetBorderEffect(CAnnotBorderEffect(CAnnotBorderEffect::eCloudy, 1));
    EXPECT_EQ(Entry(CObjectPtr(circle->Store(nullptr)), "BE")->GetEntry("I")->GetRealValue(), 1);
}

TEST(ShapeAnnotation, ResizeDrawsAgainUnlessTheRectangleStays) {
    Testing::CDrawingPage page;
    auto circle = page.Add<CCircleAnnotation>(CRect(10, 10, 110, 60));
    circle->SetInteriorColor(Testing::Rgb(0, 1, 0));
    circle->SetRectangleDistance(ZAZ::CRect(5, 5, 5, 5));
    // The rectangle is the one the circle already has. The call succeeds but draws nothing, so
    // there is still no appearance.
    EXPECT_TRUE(circle->Resize(CRect(10, 10, 110, 60)));
    EXPECT_EQ(circle->GetAppearance(eAnnotAPNormal, nullptr), nullptr);
    EXPECT_TRUE(circle->Resize(CRect(0, 0, 50, 20)));
    EXPECT_EQ(Testing::Corners(circle->GetRect()), "0 0 50 20");
    EXPECT_NE(circle->GetAppearance(eAnnotAPNormal, nullptr), nullptr);
    // The differences are not scaled with the annotation: they stay at 5 although it shrank from
    // 100 by 50 to 50 by 20.
    EXPECT_EQ(Insets(circle->GetRectangleDistance()), Insets(ZAZ::CRect(5, 5, 5, 5)));
}

}  // namespace
}  // namespace PDF
