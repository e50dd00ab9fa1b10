// The polygon, polyline and ink annotations' model: vertices and strokes,
// the rectangle that follows them, loading, storing, resizing and
// transforming.
#include "zidive/annotation/pdfpolyannotation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annotation_support.h"
#include "drawing_support.h"

namespace PDF {
namespace {

using Testing::Body;
using Testing::CAnnotatedDocument;
using Testing::Corners;

// Takes the flat x, y, x, y numbers as they come and checks nothing, so a test can also build an
// empty stroke or one with an odd count.
CInkAnnotation::TStroke Stroke(const std::vector<double>& values) {
    CInkAnnotation::TStroke stroke;
    for (const double v : values) stroke.push_back(v);
    return stroke;
}

// Copies into a std::vector, which gtest can compare with a braced list and print when a check
// fails.
std::vector<double> Values(const ZAZ::CBasicArray<double>& array) {
    return std::vector<double>(array.begin(), array.end());
}

// The tight box of the three vertices is 10 10 50 40. A border of 2 moves each side out by 2,
// giving 8 8 52 42; width 0 still moves them by 1. An arrow on a border of 2 pushes the polyline's
// sides out by 20, to -10 -10 70 60, but at width 0 it adds nothing. The polygon's column does not
// react to the ending, which is set on the polyline alone.
TEST(PolyAnnotation, BoundingBoxesGrowByTheBorder) {
    const struct {
        const char* what;
        double width;
        CAnnotation::TLineEnding start;
        const char* polygon;
        const char* polyline;
    } cases[] = {
        {"width 0", 0, CAnnotation::eLineEndingNone, "9 9 51 41", "9 9 51 41"},
        {"width 2", 2, CAnnotation::eLineEndingNone, "8 8 52 42", "8 8 52 42"},
        {"width 2, an arrow", 2, CAnnotation::eLineEndingOpenArrow, "8 8 52 42", "-10 -10 70 60"},
        {"width 0, an arrow", 0, CAnnotation::eLineEndingOpenArrow, "9 9 51 41", "9 9 51 41"},
    };
    for (const auto& c : cases) {
        CPolygonAnnotation polygon;
        CPolyLineAnnotation polyline;
        polyline.SetStartPointEnding(c.start);
        // Both kinds are driven through the base class pointer, so a differing rectangle comes
        // from what each class does behind the same calls.
        for (CPolybaseAnnotation* poly :
             {static_cast<CPolybaseAnnotation*>(&polygon), static_cast<CPolybaseAnnotation*>(&polyline)}) {
            poly->GetBorder()->SetWidth(c.width);
            // The first entry names std::pair and so fixes the list's element type; the others can
            // then be bare braces.
            for (const auto& [x, y] : {std::pair{10.0, 10.0}, {50.0, 10.0}, {30.0, 40.0}})
                poly->AddVertex(x, y);
            // Adding vertices leaves the rectangle.
            EXPECT_EQ(Corners(poly->GetRect()), "0 0 0 0");
            // Width, ending and vertices must be in place before this call, because it is what
            // moves the rectangle away from zero.
            poly->AdjustBoundingBox();
        }
        EXPECT_EQ(Corners(polygon.GetRect()), c.polygon) << c.what;
        EXPECT_EQ(Corners(polyline.GetRect()), c.polyline) << c.what;
    }
    // Ink: the box of every stroke.
    const struct {
        // In the second case x runs from 10 to 40 and y from 5 to 30 over both strokes, and width
        // 3 turns that into 7 2 43 33. Without strokes the box is taken as zero and still grows by
        // 1 on every side.
        double width;
        std::vector<std::vector<double>> strokes;
        const char* rect;
    } inks[] = {
        {0, {{10, 10, 20, 30}}, "9 9 21 31"},
        {3, {{10, 10, 20, 30}, {40, 5}}, "7 2 43 33"},
        {1, {}, "-1 -1 1 1"},
    };
    for (const auto& c : inks) {
        CInkAnnotation ink;
        ink.GetBorder()->SetWidth(c.width);
        for (const auto& stroke : c.strokes) ink.AddVerticesToInkList(Stroke(stroke));
        ink.AdjustBoundingBox();
        EXPECT_EQ(Corners(ink.GetRect()), c.rect);
    }
}

// Polygon 4 with five numbers, polyline 5 with endings, ink 6 with a stroke
// that is no array.
std::string File() {
    return Testing::AnnotatedFile(
        "[4 0 R 5 0 R 6 0 R]",
        {Body(
             "<</Type /Annot /Subtype /Polygon /Rect [0 0 100 100] /Vertices [10 20 30 40 50] /IC [0 1 0]>>"),
         Body(
             "<</Type /Annot /Subtype /PolyLine /Rect [0 0 100 100] /Vertices [1 2 3 4] /LE [/Bogus /Diamond]"
             " /C [1 0 0]>>"),
         Body("<</Type /Annot /Subtype /Ink /Rect [0 0 100 100] /InkList [[1 2 3 4] 5 [6 7]]>>")});
}

TEST(PolyAnnotation, LoadsVerticesEndingsAndStrokes) {
    CAnnotatedDocument file(File());
    ASSERT_TRUE(file.opened);
    auto* polygon = dynamic_cast<CPolygonAnnotation*>(file.Annot(0));
    auto* polyline = dynamic_cast<CPolyLineAnnotation*>(file.Annot(1));
    auto* ink = dynamic_cast<CInkAnnotation*>(file.Annot(2));
    ASSERT_NE(polygon, nullptr);
    ASSERT_NE(polyline, nullptr);
    ASSERT_NE(ink, nullptr);
    // The fifth number has no partner, so it is dropped on loading and two points remain.
    EXPECT_EQ(Values(polygon->GetVertices()), (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(polygon->GetInteriorColor(), Testing::Rgb(0, 1, 0));
    EXPECT_EQ(polygon->GetColor(), Testing::Rgb(0, 0, 0));
    // An unknown ending name reads as no ending and does not disturb the second entry of LE.
    EXPECT_EQ(polyline->GetStartPointEnding(), CAnnotation::eLineEndingNone);
    EXPECT_EQ(polyline->GetEndPointEnding(), CAnnotation::eLineEndingDiamond);
    ASSERT_EQ(ink->GetInkList().size(), 3);
    EXPECT_EQ(Values(*ink->GetInkList()[0]), (std::vector<double>{1, 2, 3, 4}));
    // The entry that is no array becomes an empty stroke, which keeps [6 7] at index 2.
    EXPECT_EQ(ink->GetInkList()[1]->size(), 0);
    EXPECT_EQ(Values(*ink->GetInkList()[2]), (std::vector<double>{6, 7}));
    for (CAnnotation* annotation : {file.Annot(0), file.Annot(1), file.Annot(2)}) {
        EXPECT_FALSE(annotation->IsModified());
        // While nothing has changed, Store hands back the very object the annotation was read
        // from.
        EXPECT_EQ(annotation->Store(nullptr), annotation->GetObject());
    }
}

// An emptied vertex list is written as an empty array, whereas an emptied ink list loses its key.
// LE goes once both ends are none; the start already was, since its name in the file is unknown.
TEST(PolyAnnotation, StoresVerticesAlwaysAndStrokesWhenThereAreAny) {
    CAnnotatedDocument file(File());
    ASSERT_TRUE(file.opened);
    auto* polygon = dynamic_cast<CPolygonAnnotation*>(file.Annot(0));
    auto* polyline = dynamic_cast<CPolyLineAnnotation*>(file.Annot(1));
    auto* ink = dynamic_cast<CInkAnnotation*>(file.Annot(2));
    polygon->ClearVertices();
    polygon->SetInteriorColorTransparent();
    polyline->SetEndPointEnding(CAnnotation::eLineEndingNone);
    ink->ClearInkList();
    const CObjectPtr one(polygon->Store(nullptr)), two(polyline->Store(nullptr)), three(ink->Store(nullptr));
    ASSERT_NE(Entry(one, "Vertices"), nullptr);
    EXPECT_EQ(Entry(one, "Vertices")->GetSize(), 0);
    EXPECT_EQ(Entry(one, "IC"), nullptr);
    EXPECT_EQ(Entry(two, "LE"), nullptr);
    EXPECT_EQ(Entry(two, "Vertices")->GetSize(), 4);
    EXPECT_EQ(Entry(three, "InkList"), nullptr);
    // A change after the first Store is picked up by the next one. The odd fifth number is written
    // too: a stroke is not cut to whole points here.
    ink->AddVerticesToInkList(Stroke({1, 1, 2, 2, 3}));
    const CObjectPtr list = Entry(CObjectPtr(ink->Store(nullptr)), "InkList");
    ASSERT_EQ(list->GetSize(), 1);
    EXPECT_EQ(list->GetAt(0)->GetSize(), 5);
}

// Going from 100 by 100 to 50 by 50 halves the coordinates: 90, 20 becomes 45, 10 and 50, 80
// becomes 25, 40.
TEST(PolyAnnotation, ResizeScalesThePoints) {
    Testing::CDrawingPage page;
    auto polygon = page.Add<CPolygonAnnotation>(CRect(0, 0, 100, 100));
    auto ink = page.Add<CInkAnnotation>(CRect(0, 0, 100, 100));
    for (CAnnotation* annotation :
         {static_cast<CAnnotation*>(polygon.Get()), static_cast<CAnnotation*>(ink.Get())})
        annotation->SetColor(Testing::Rgb(0, 0, 1));
    // Width 1 puts the polygon's final rectangle 1 outside its scaled vertices: 5 10 45 40 becomes
    // 4 9 46 41.
    polygon->GetBorder()->SetWidth(1);
    for (const auto& [x, y] : {std::pair{10.0, 20.0}, {90.0, 20.0}, {50.0, 80.0}}) polygon->AddVertex(x, y);
    ink->AddVerticesToInkList(Stroke({10, 20, 90, 20, 50, 80}));
    ink->AddVerticesToInkList(Stroke({}));
    // A target without height or width is refused. The exact halves further down show that the
    // refused calls left the points alone.
    EXPECT_FALSE(polygon->Resize(CRect(0, 0, 50, 0)));
    EXPECT_FALSE(ink->Resize(CRect(0, 0, 0, 50)));
    ASSERT_TRUE(polygon->Resize(CRect(0, 0, 50, 50)));
    ASSERT_TRUE(ink->Resize(CRect(0, 0, 50, 50)));
    EXPECT_EQ(Values(polygon->GetVertices()), (std::vector<double>{5, 10, 45, 10, 25, 40}));
    EXPECT_EQ(Values(*ink->GetInkList()[0]), (std::vector<double>{5, 10, 45, 10, 25, 40}));
    EXPECT_EQ(ink->GetInkList()[1]->size(), 0);
    EXPECT_NE(polygon->GetAppearance(eAnnotAPNormal, nullptr), nullptr);
    EXPECT_NE(ink->GetAppearance(eAnnotAPNormal, nullptr), nullptr);
    // The polygon's appearance fits its rectangle to the vertices again.
    EXPECT_EQ(Corners(polygon->GetRect()), "4 9 46 41");
    // The ink annotation keeps the rectangle that Resize gave it, even after its appearance was
    // asked for.
    EXPECT_EQ(Corners(ink->GetRect()), "0 0 50 50");
}

// The second matrix maps x to 2x + 5 and y to y - 5, so 10, 10 lands on 25, 5 and 20, 30 on 45,
// 25. Unlike AddVertex, Transform also refits the rectangle, here 1 outside the new points.
TEST(PolyAnnotation, TransformMapsEveryPoint) {
    CPolyLineAnnotation polyline;
    CInkAnnotation ink;
    polyline.AddVertex(10, 10);
    polyline.AddVertex(20, 30);
    ink.AddVerticesToInkList(Stroke({10, 10, 20, 30}));
    // The first matrix has determinant 1 * 1 - 1 * 1 = 0. Both classes refuse it and keep their
    // points, or the results below would be off.
    const ZAZ::CTransformMatrix singular(1, 1, 1, 1, 0, 0), move(2, 0, 0, 1, 5, -5);
    EXPECT_FALSE(polyline.Transform(singular));
    EXPECT_FALSE(ink.Transform(singular));
    EXPECT_TRUE(polyline.Transform(move));
    EXPECT_TRUE(ink.Transform(move));
    EXPECT_EQ(Values(polyline.GetVertices()), (std::vector<double>{25, 5, 45, 25}));
    EXPECT_EQ(Values(*ink.GetInkList()[0]), (std::vector<double>{25, 5, 45, 25}));
    EXPECT_EQ(Corners(polyline.GetRect()), "24 4 46 26");
    EXPECT_EQ(Corners(ink.GetRect()), "24 4 46 26");
}

}  // namespace
}  // namespace PDF
