// The drawing-annotation operations the assembly layer and the C interface
// hand over, one test each: changed, saved as an update and read back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "annotation_support.h"
#include "drawing_support.h"
#include "zidive/annotation/pdflineannotation.h"
#include "zidive/annotation/pdfpolyannotation.h"
#include "zidive/annotation/pdfshapeannotation.h"

namespace PDF {
namespace {

using Testing::Body;
using Testing::CAnnotatedDocument;
using Testing::Corners;

// Square 4, circle 5, line 6, polygon 7, polyline 8, ink 9.
std::string File() {
    // The order of the /Annots array fixes the indices the accessors below use: object 4 is index
    // 0, object 9 is index 5. Adding or moving an entry means changing those accessors and the
    // counts the test asserts.
    return Testing::AnnotatedFile(
        "[4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R]",
        {Body("<</Type /Annot /Subtype /Square /Rect [10 10 60 40] /C [1 0 0]>>"),
         Body("<</Type /Annot /Subtype /Circle /Rect [70 10 120 40] /C [0 0 1]>>"),
         Body("<</Type /Annot /Subtype /Line /Rect [9 59 111 61] /L [10 60 110 60] /C [0 0 0]>>"),
         Body("<</Type /Annot /Subtype /Polygon /Rect [9 99 51 141] /Vertices [10 100 50 100 30 140]>>"),
         Body("<</Type /Annot /Subtype /PolyLine /Rect [59 99 101 141] /Vertices [60 100 100 140]>>"),
         Body("<</Type /Annot /Subtype /Ink /Rect [9 159 51 181] /InkList [[10 160 50 180]] /C [0 1 0]>>")});
}

template <class T>
T* Kind(CAnnotatedDocument& file, int index) {
    // The cast gives null when the annotation at that index is of another kind. The table's
    // lambdas dereference the result at once, so index and type must match File().
    return dynamic_cast<T*>(file.Annot(index));
}

auto* Square(CAnnotatedDocument& f) {
    return Kind<CSquareAnnotation>(f, 0);
}
auto* Circle(CAnnotatedDocument& f) {
    return Kind<CCircleAnnotation>(f, 1);
}
auto* Line(CAnnotatedDocument& f) {
    return Kind<CLineAnnotation>(f, 2);
}
auto* Polygon(CAnnotatedDocument& f) {
    return Kind<CPolygonAnnotation>(f, 3);
}
auto* PolyLine(CAnnotatedDocument& f) {
    return Kind<CPolyLineAnnotation>(f, 4);
}
auto* Ink(CAnnotatedDocument& f) {
    return Kind<CInkAnnotation>(f, 5);
}

std::vector<double> Values(const ZAZ::CBasicArray<double>& array) {
    // Copying into a std::vector lets a check compare the whole sequence, length included, with a
    // literal list.
    return std::vector<double>(array.begin(), array.end());
}

std::string Normal(CAnnotation& annotation) {
    // Only the operator names are kept, so the checks built on this fix the kind and order of
    // drawing steps, not coordinates or colours.
    return Testing::Operators(Testing::NormalContent(annotation));
}

// One operation under test. change runs on the first document and check on the reopened one, so
// whatever check sees has passed through the written bytes.
struct THandOver {
    const char* name;
    std::function<void(CAnnotatedDocument&)> change;
    std::function<void(CAnnotatedDocument&)> check;
};

class DrawingHandOver : public ::testing::TestWithParam<THandOver> {};

TEST_P(DrawingHandOver, SurvivesSavingAndReopening) {
    std::string written;
    {
        // The inner block ends the first document before the second is opened; just the string
        // outlives it.
        CAnnotatedDocument file(File());
        ASSERT_TRUE(file.opened);
        ASSERT_EQ(file.Count(), 6);
        GetParam().change(file);
        // Store comes before Written so that pending changes are in the annotations' objects when
        // the file is saved. It runs on the untouched annotations as well, which must survive it.
        for (int index = 0; index < file.Count(); ++index) file.Annot(index)->Store(nullptr);
        written = file.Written();
    }
    CAnnotatedDocument reopened(written);
    ASSERT_TRUE(reopened.opened);
    ASSERT_EQ(reopened.Count(), 6);
    GetParam().check(reopened);
}

// The names become part of the test names, so they must be unique and made of letters and digits.
const THandOver kHandOvers[] = {
    {"InteriorColor", [](CAnnotatedDocument& f) { Square(f)->SetInteriorColor(Testing::Cmyk(0, 0, 1, 0)); },
     [](CAnnotatedDocument& f) { EXPECT_EQ(Square(f)->GetInteriorColor(), Testing::Cmyk(0, 0, 1, 0)); }},
    {"InteriorColorTransparent",
     [](CAnnotatedDocument& f) {
         // File() gives the polygon no interior colour, so one is set and stored first; otherwise
         // there would be nothing for the transparent setting to remove. Afterwards the colour
         // reads back with 0 components.
         Polygon(f)->SetInteriorColor(Testing::Gray(0.2));
         Polygon(f)->Store(nullptr);
         Polygon(f)->SetInteriorColorTransparent();
     },
     [](CAnnotatedDocument& f) { EXPECT_EQ(Polygon(f)->GetInteriorColor().m_count, 0); }},
    {"RectangleDistance",
     [](CAnnotatedDocument& f) { Circle(f)->SetRectangleDistance(ZAZ::CRect(1, 2, 3, 4)); },
     [](CAnnotatedDocument& f) {
         const ZAZ::CRect& d = Circle(f)->GetRectangleDistance();
         // Four different distances show up any swap of sides on the way through the file.
         EXPECT_EQ(std::vector<double>({d.left, d.bottom, d.right, d.top}),
                   std::vector<double>({1, 2, 3, 4}));
     }},
    {"BorderEffect",
     [](CAnnotatedDocument& f) {
         Circle(f)->SetBorderEffect(CAnnotBorderEffect(CAnnotBorderEffect::eCloudy, 2));
     },
     [](CAnnotatedDocument& f) {
         // An ASSERT in a lambda leaves that lambda alone; here it keeps the next line from
         // reading an empty optional.
         ASSERT_TRUE(Circle(f)->GetBorderEffect().has_value());
         EXPECT_EQ(Circle(f)->GetBorderEffect()->m_dIntensity, 2);
     }},
    {"Line", [](CAnnotatedDocument& f) { Line(f)->SetLine(20, 70, 120, 90); },
     [](CAnnotatedDocument& f) {
         EXPECT_EQ(Line(f)->GetStartPoint().x, 20);
         EXPECT_EQ(Line(f)->GetEndPoint().y, 90);
         // The change doesn't call AdjustBoundingBox, yet the rectangle has to follow the new end
         // points: 20 70 120 90 grown by 1 on each side.
         EXPECT_EQ(Corners(Line(f)->GetRect()), "19 69 121 91");
     }},
    {"LineEndings",
     [](CAnnotatedDocument& f) {
         // The two ends get different styles, so a mix-up of start and end would fail.
         Line(f)->SetStartPointEnding(CAnnotation::eLineEndingCircle);
         Line(f)->SetEndPointEnding(CAnnotation::eLineEndingSlash);
     },
     [](CAnnotatedDocument& f) {
         EXPECT_EQ(Line(f)->GetStartPointEnding(), CAnnotation::eLineEndingCircle);
         EXPECT_EQ(Line(f)->GetEndPointEnding(), CAnnotation::eLineEndingSlash);
     }},
    {"LeaderLines",
     [](CAnnotatedDocument& f) {
         // The negative length checks that the sign is kept.
         Line(f)->SetLL(-15);
         Line(f)->SetLLE(3);
         Line(f)->SetLLO(2);
     },
     [](CAnnotatedDocument& f) {
         EXPECT_EQ(Line(f)->GetLL(), -15);
         EXPECT_EQ(Line(f)->GetLLE(), 3);
         EXPECT_EQ(Line(f)->GetLLO(), 2);
     }},
    {"Caption",
     [](CAnnotatedDocument& f) {
         Line(f)->SetCaption(true);
         Line(f)->SetCaptionStyle("Top");
         Line(f)->SetCaptionOffset(ZAZ::CPoint(2, 5));
     },
     [](CAnnotatedDocument& f) {
         EXPECT_TRUE(Line(f)->GetCaption());
         EXPECT_EQ(Line(f)->GetCaptionStyle(), "Top");
         EXPECT_EQ(Line(f)->GetCaptionOffset().y, 5);
     }},
    {"LineInteriorColor", [](CAnnotatedDocument& f) { Line(f)->SetInteriorColor(Testing::Rgb(0, 1, 1)); },
     [](CAnnotatedDocument& f) { EXPECT_EQ(Line(f)->GetInteriorColor(), Testing::Rgb(0, 1, 1)); }},
    {"Vertices",
     [](CAnnotatedDocument& f) {
         // Without clearing, the three vertices from File() would stay in the list and the
         // comparison with two would fail.
         Polygon(f)->ClearVertices();
         Polygon(f)->AddVertex(1, 2);
         Polygon(f)->AddVertex(3, 4);
     },
     [](CAnnotatedDocument& f) {
         EXPECT_EQ(Values(Polygon(f)->GetVertices()), std::vector<double>({1, 2, 3, 4}));
     }},
    {"PolyLineEndings",
     [](CAnnotatedDocument& f) { PolyLine(f)->SetEndPointEnding(CAnnotation::eLineEndingButt); },
     [](CAnnotatedDocument& f) {
         // The start was never set, here or in File(), so setting the end must leave it at none.
         EXPECT_EQ(PolyLine(f)->GetStartPointEnding(), CAnnotation::eLineEndingNone);
         EXPECT_EQ(PolyLine(f)->GetEndPointEnding(), CAnnotation::eLineEndingButt);
     }},
    {"InkStrokes",
     [](CAnnotatedDocument& f) {
         Ink(f)->ClearInkList();
         CInkAnnotation::TStroke stroke;
         for (const double v : {5.0, 6.0, 7.0, 8.0}) stroke.push_back(v);
         Ink(f)->AddVerticesToInkList(std::move(stroke));
         // The rectangle is brought up to date explicitly after the strokes change: the points (5,
         // 6) and (7, 8) grown by 1 give 4 5 8 9.
         Ink(f)->AdjustBoundingBox();
     },
     [](CAnnotatedDocument& f) {
         ASSERT_EQ(Ink(f)->GetInkList().size(), 1);
         EXPECT_EQ(Values(*Ink(f)->GetInkList()[0]), std::vector<double>({5, 6, 7, 8}));
         EXPECT_EQ(Corners(Ink(f)->GetRect()), "4 5 8 9");
     }},
    {"AdjustBoundingBox",
     [](CAnnotatedDocument& f) {
         // Width and ending are set before the adjustment because both enter into it. The margin
         // is 2 for the border plus 9 * 2 for the endings, so 60 100 100 140 grows by 20 to 40 80
         // 120 160.
         PolyLine(f)->GetBorder()->SetWidth(2);
         PolyLine(f)->SetStartPointEnding(CAnnotation::eLineEndingClosedArrow);
         PolyLine(f)->AdjustBoundingBox();
     },
     [](CAnnotatedDocument& f) { EXPECT_EQ(Corners(PolyLine(f)->GetRect()), "40 80 120 160"); }},
    {"CreateAppearance",
     [](CAnnotatedDocument& f) {
         for (int index = 0; index < f.Count(); ++index)
             EXPECT_TRUE(f.Annot(index)->CreateAppearance(eAnnotAPNormal, nullptr, false));
     },
     [](CAnnotatedDocument& f) {
         // Width 1 is the content's own default; "s" closes and strokes.
         EXPECT_EQ(Normal(*Square(f)), "RG m re S");
         EXPECT_EQ(Normal(*Circle(f)), "RG m c c c c s");
         EXPECT_EQ(Normal(*Line(f)), "RG m l S");
         // File() sets no /C for the polygon or the polyline, and a stroke colour is still
         // expected in both contents.
         EXPECT_EQ(Normal(*Polygon(f)), "RG m l l l s");
         EXPECT_EQ(Normal(*PolyLine(f)), "RG m l S");
         // The ink content also sets cap and join, ahead of the colour; its two-point stroke is a
         // plain line without curves.
         EXPECT_EQ(Normal(*Ink(f)), "J j RG m l S");
     }},
};

// Each row becomes a test of its own, named by the row instead of by its index, so a failure tells
// which operation was lost.
INSTANTIATE_TEST_SUITE_P(Operations, DrawingHandOver, ::testing::ValuesIn(kHandOvers),
                         [](const ::testing::TestParamInfo<THandOver>& info) { return info.param.name; });

}  // namespace
}  // namespace PDF
