// The appearances squares, circles, lines, polygons, polylines and ink
// annotations draw: what is painted with what, where the shapes lie in the
// form, the cloudy outline's arcs and the opacity wrapper.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "annotation_support.h"
#include "drawing_support.h"
#include "hang_bound.h"
#include "zidive/annotation/pdflineannotation.h"
#include "zidive/annotation/pdfpolyannotation.h"
#include "zidive/annotation/pdfshapeannotation.h"

namespace PDF {
namespace {

using Testing::CDrawingPage;
using Testing::Count;
using Testing::NormalContent;
using Testing::Numbers;
using Testing::Operators;

// The content from the first path on; the writer folds "h S" into "s" and
// writes a curve whose first control point is the current point as "v".
std::string Path(const std::string& content) {
    // The result starts at the line holding the first moveto, so colour and width operators before
    // it drop out. Content without a path gives an empty string, which the one-point row of the
    // ink test expects.
    const std::size_t m = content.find(" m\n");
    if (m == std::string::npos) return "";
    // rfind lands on the newline that ends the preceding line and the + 1 steps over it; npos
    // means the moveto stands on the first line, so the text is taken from 0.
    const std::size_t line = content.rfind('\n', m);
    return content.substr(line == std::string::npos ? 0 : line + 1);
}

// The operands of the first "re" of a content.
std::vector<double> FirstRectangle(const std::string& content) {
    const std::size_t at = content.find(" re");
    if (at == std::string::npos) return {};
    const std::size_t line = content.rfind('\n', at);
    // The length at - line takes in the operands up to the space before "re". With no newline
    // before them, line is npos and the unsigned subtraction wraps to at + 1, which is the right
    // length for a start at 0.
    return Numbers(content.substr(line == std::string::npos ? 0 : line + 1, at - line));
}

// The four values are distances inward from the sides of the annotation's rectangle, carried in a
// CRect; they are not two corners.
ZAZ::CRect Insets(double left, double bottom, double right, double top) {
    return ZAZ::CRect(left, bottom, right, top);
}

TEST(DrawingAppearance, SquaresPaintWhatTheyHave) {
    const struct {
        const char* what;
        bool colour;
        // Width 0 rules out the stroke even when a colour is set: the first row then draws
        // nothing, the second only fills.
        double width;
        bool interior;
        ZAZ::CRect insets;
        const char* paint;  // the painting operator; null: no appearance
        // Operands of "re": x, y, width and height in form coordinates. The stroke is centred on
        // the path, so half the border width comes off each side after the insets: with width 2
        // and insets 2 3 4 5 on a 100 by 50 box, x = 2 + 1 = 3, y = 3 + 1 = 4, width = 100 - 2 - 4
        // - 2 = 92 and height = 50 - 3 - 5 - 2 = 40.
        std::vector<double> rectangle;
    } cases[] = {
        {"colour without width", true, 0, false, Insets(0, 0, 0, 0), nullptr, {}},
        {"interior only", true, 0, true, Insets(0, 0, 0, 0), "f", {0, 0, 100, 50}},
        {"stroke", true, 2, false, Insets(0, 0, 0, 0), "S", {1, 1, 98, 48}},
        {"stroke and fill, inset", true, 2, true, Insets(2, 3, 4, 5), "B", {3, 4, 92, 40}},
        {"no colour", false, 2, false, Insets(0, 0, 0, 0), nullptr, {}},
    };
    for (const auto& c : cases) {
        CDrawingPage page;
        auto square = page.Add<CSquareAnnotation>(CRect(100, 100, 200, 150));
        if (c.colour) square->SetColor(Testing::Rgb(1, 0, 0));
        square->GetBorder()->SetWidth(c.width);
        if (c.interior) square->SetInteriorColor(Testing::Rgb(0, 0, 1));
        square->SetRectangleDistance(c.insets);
        // A stale appearance goes when there is nothing to draw.
        square->SetAppearance(eAnnotAPNormal, nullptr, page.document.creator.CreateForm(CRect(0, 0, 1, 1)));
        // Having nothing to paint still counts as success; the missing appearance checked below is
        // what tells the two outcomes apart.
        EXPECT_TRUE(square->CreateAppearance(eAnnotAPNormal, nullptr, false)) << c.what;
        const CObjectPtr normal = square->GetAppearance(eAnnotAPNormal, nullptr);
        if (c.paint == nullptr) {
            EXPECT_EQ(normal, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(normal, nullptr) << c.what;
        CRect box;
        box = Entry(normal, "BBox");
        // The form has its own origin: the annotation lies at (100, 100) on the page, but the box
        // starts at 0 0 and keeps just the size.
        EXPECT_EQ(Testing::Corners(box), "0 0 100 50") << c.what;
        const std::string content = NormalContent(*square);
        // Six characters are the length of "m re " plus a one-letter painting operator, so this
        // compares the last three operators and leaves the colour and width settings before them
        // open.
        EXPECT_EQ(Operators(content).substr(Operators(content).size() - 6), "m re " + std::string(c.paint))
            << c.what << ": " << content;
        EXPECT_EQ(FirstRectangle(content), c.rectangle) << c.what << ": " << content;
    }
}

TEST(DrawingAppearance, CircleLiesInsideItsInsets) {
    CDrawingPage page;
    auto circle = page.Add<CCircleAnnotation>(CRect(0, 0, 100, 50));
    circle->SetColor(Testing::Gray(0.5));
    circle->GetBorder()->SetWidth(4);
    circle->SetRectangleDistance(Insets(2, 2, 2, 2));
    ASSERT_TRUE(circle->CreateAppearance(eAnnotAPNormal, nullptr, false));
    const std::string content = NormalContent(*circle);
    // Four curves make the ellipse, and "s" closes and strokes it; without an interior colour
    // there is no fill.
    EXPECT_EQ(Operators(Path(content)), "m c c c c s") << content;
    // The extremes of the path: the box inset by 2 + 4 / 2 on every side.
    const std::vector<double> numbers = Numbers(Path(content));
    double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
    // The operands of "m" and "c" are x y pairs throughout, so the path can be scanned without
    // telling the operators apart. Control points are included, and they must not reach beyond the
    // box either. For the top that gives 50 - 2 - 4 / 2 = 46.
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
        left = std::min(left, numbers[i]);
        right = std::max(right, numbers[i]);
        bottom = std::min(bottom, numbers[i + 1]);
        top = std::max(top, numbers[i + 1]);
    }
    EXPECT_DOUBLE_EQ(left, 4);
    EXPECT_DOUBLE_EQ(right, 96);
    EXPECT_DOUBLE_EQ(bottom, 4);
    EXPECT_DOUBLE_EQ(top, 46);
}

// The ellipse's perimeter by Ramanujan's second formula, independent of the
// elliptic integral the outline uses.
double Perimeter(double a, double b) {
    // h is 0 for a circle, which leaves 2 * pi * a, and swapping a and b changes nothing. For 49.5
    // and 24.5, h is about 0.114 and the perimeter about 239.2.
    const double h = (a - b) * (a - b) / ((a + b) * (a + b));
    return std::numbers::pi * (a + b) * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h)));
}

// Counts asserted: the curves drawn (two per arc, 2,000 arcs at most however
// large the circle) and the bytes of the content; the time is a hang bound
// only, the speed is bench/zidive/hostile_bench.cpp's CloudyHugeCircle.
TEST(DrawingAppearance, CloudyCirclesHaveBoundedArcsThatClose) {
    // The semi-axes passed to Perimeter are half the box less half the border width, 50 - 0.5 =
    // 49.5. An arc takes about 8 units of perimeter per unit of intensity: 239.2 / 8 rounds to 30
    // arcs, 239.2 / 16 to 15. The 5 by 5 circle has a perimeter near 12.6, under one arc of 16,
    // and still gets 3. The huge one would need nearly four million and gets 2000.
    const struct {
        CRect rect;
        double intensity;
        int arcs;
    } cases[] = {
        {CRect(0, 0, 100, 50), 1, static_cast<int>(std::lround(Perimeter(49.5, 24.5) / 8))},
        {CRect(0, 0, 100, 50), 2, static_cast<int>(std::lround(Perimeter(49.5, 24.5) / 16))},
        {CRect(0, 0, 50, 100), 1, static_cast<int>(std::lround(Perimeter(24.5, 49.5) / 8))},
        {CRect(0, 0, 5, 5), 2, 3},
        // The arcs of a huge circle are widened to their bound.
        {CRect(0, 0, 1e7, 1e7), 1, 2000},
    };
    for (const auto& c : cases) {
        CDrawingPage page;
        auto circle = page.Add<CCircleAnnotation>(c.rect);
        circle->SetColor(Testing::Rgb(0, 0.5, 0));
        circle->GetBorder()->SetWidth(1);
        circle->SetBorderEffect(CAnnotBorderEffect(CAnnotBorderEffect::eCloudy, c.intensity));
        // The clock covers CreateAppearance alone, not building the page or reading the content
        // back.
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(circle->CreateAppearance(eAnnotAPNormal, nullptr, false));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_LT(seconds, std::chrono::duration<double>(PDF::Testing::kHangBound).count()) << c.rect.right;
        const std::string content = NormalContent(*circle);
        // 2000 arcs are 4000 curves, so the limit allows about 76 bytes a curve.
        EXPECT_LT(content.size(), 300u * 1024) << c.rect.right;
        if (c.arcs == 2000) {
            RecordProperty("huge_seconds", std::to_string(seconds));
            RecordProperty("huge_bytes", std::to_string(content.size()));
        }
        // "1 j" selects round joins, wanted where neighbouring arcs meet.
        EXPECT_NE(content.find("1 j"), std::string::npos);
        EXPECT_EQ(Count(content, "c"), 2 * c.arcs) << c.rect.right << " " << c.intensity;
        // The last curve ends where the path began.
        const std::string path = Path(content);
        // The first line of the path is the moveto, whose two operands are the starting point.
        const std::vector<double> start = Numbers(path.substr(0, path.find('\n')));
        const std::size_t curve = path.rfind(" c\n");
        // The slice runs from the newline before the last curve to the space before its "c". A
        // curve has six operands: two control points, then the end point at indices 4 and 5.
        const std::vector<double> last =
            Numbers(path.substr(path.rfind('\n', curve) + 1, curve - path.rfind('\n', curve)));
        ASSERT_EQ(start.size(), 2u);
        ASSERT_EQ(last.size(), 6u);
        // The tolerance grows with the circle: 0.001 for a right edge at 100, 100 for one at 1e7.
        EXPECT_NEAR(last[4], start[0], 1e-5 * c.rect.right);
        EXPECT_NEAR(last[5], start[1], 1e-5 * c.rect.right);
    }
}

TEST(DrawingAppearance, LinesStrokeOrFillTheirEndings) {
    const struct {
        const char* what;
        bool colour;
        bool interior;
        CAnnotation::TLineEnding ending;
        // Numbers of "S" and "f" operators expected. Shapes both filled and stroked use "B" and
        // count in neither.
        int strokes, fills;
    } cases[] = {
        // The line and two arrows.
        {"open arrows", true, false, CAnnotation::eLineEndingOpenArrow, 3, 0},
        {"squares filled and stroked", true, true, CAnnotation::eLineEndingSquare, 1, 0},
        // Two filled squares and no line.
        {"interior only", false, true, CAnnotation::eLineEndingSquare, 0, 2},
        {"neither", false, false, CAnnotation::eLineEndingSquare, 0, 0},
    };
    for (const auto& c : cases) {
        CDrawingPage page;
        auto line = page.Add<CLineAnnotation>();
        line->SetLine(100, 100, 200, 150);
        line->SetStartPointEnding(c.ending);
        line->SetEndPointEnding(c.ending);
        if (c.colour) line->SetColor(Testing::Rgb(0, 0, 0));
        if (c.interior) line->SetInteriorColor(Testing::Rgb(1, 0, 0));
        ASSERT_TRUE(line->CreateAppearance(eAnnotAPNormal, nullptr, false)) << c.what;
        // Unlike a square or polygon with nothing to draw, a line with neither colour gets an
        // appearance, one that simply paints nothing.
        ASSERT_NE(line->GetAppearance(eAnnotAPNormal, nullptr), nullptr) << c.what;
        const std::string content = NormalContent(*line);
        EXPECT_EQ(Count(content, "S"), c.strokes) << c.what << ": " << content;
        EXPECT_EQ(Count(content, "f"), c.fills) << c.what << ": " << content;
        // A single stroke singles out the filled and stroked row: the line itself is the "S", and
        // its two end squares are the two "B".
        if (c.strokes == 1) {
            EXPECT_EQ(Count(content, "B"), 2) << c.what << ": " << content;
        }
    }
}

TEST(DrawingAppearance, LineWithLeaderLinesInFormCoordinates) {
    CDrawingPage page;
    auto line = page.Add<CLineAnnotation>();
    line->SetColor(Testing::Gray(0));
    line->GetBorder()->SetWidth(1);
    line->SetLine(100, 100, 200, 100);
    line->SetLL(20);
    line->SetLLE(4);
    line->SetLLO(5);
    ASSERT_TRUE(line->CreateAppearance(eAnnotAPNormal, nullptr, false));
    // The leader lines reach from y = 100 + 5 = 105 to 100 + 5 + 20 + 4 = 129, and the rectangle
    // also encloses the given end points. Grown by 1, that gives 99 to 130 in y and 99 to 201 in
    // x.
    EXPECT_EQ(Testing::Corners(line->GetRect()), "99 99 201 130");
    // Two leader lines and the line, each m l S, relative to (99, 99).
    const std::string content = NormalContent(*line);
    const std::vector<double> numbers = Numbers(Path(content));
    // Subtracting 99 turns page into form coordinates: the leaders run from 6 to 30 at x = 1 and x
    // = 101, and the line is drawn at 26, which is y = 100 + 5 + 20 = 125 on the page.
    const std::vector<double> expected = {1, 6, 1, 30, 101, 6, 101, 30, 1, 26, 101, 26};
    ASSERT_GE(numbers.size(), expected.size()) << content;
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_DOUBLE_EQ(numbers[i], expected[i]) << i;
    EXPECT_EQ(Operators(Path(content)), "m l S m l S m l S");
}

// The outline takes one "m" and as many "l" as there are vertices, so two vertices give two "l"
// before the closing "s". A single vertex or none leaves no appearance, though the call still
// returns true.
TEST(DrawingAppearance, PolygonsNeedTwoVertices) {
    const struct {
        std::vector<double> vertices;
        const char* operators;  // null: no appearance
    } cases[] = {
        {{10, 10, 50, 10}, "m l l s"},
        {{10, 10, 50, 10, 30, 40}, "m l l l s"},
        {{10, 10}, nullptr},
        {{}, nullptr},
    };
    for (const auto& c : cases) {
        CDrawingPage page;
        auto polygon = page.Add<CPolygonAnnotation>();
        polygon->SetColor(Testing::Rgb(0, 0, 1));
        polygon->GetBorder()->SetWidth(1);
        // Comparing i + 1 with the size keeps the empty row out of the loop; size() - 1 would wrap
        // around there.
        for (std::size_t i = 0; i + 1 < c.vertices.size(); i += 2)
            polygon->AddVertex(c.vertices[i], c.vertices[i + 1]);
        ASSERT_TRUE(polygon->CreateAppearance(eAnnotAPNormal, nullptr, false));
        if (c.operators == nullptr) {
            EXPECT_EQ(polygon->GetAppearance(eAnnotAPNormal, nullptr), nullptr);
            continue;
        }
        const std::string content = NormalContent(*polygon);
        EXPECT_EQ(Operators(Path(content)), c.operators) << content;
    }
}

TEST(DrawingAppearance, PolylineEndingsFollowTheirSegments) {
    CDrawingPage page;
    auto polyline = page.Add<CPolyLineAnnotation>();
    polyline->SetColor(Testing::Rgb(0, 0, 0));
    polyline->GetBorder()->SetWidth(1);
    for (const auto& [x, y] : {std::pair{10.0, 10.0}, {50.0, 10.0}, {50.0, 40.0}}) polyline->AddVertex(x, y);
    polyline->SetStartPointEnding(CAnnotation::eLineEndingButt);
    polyline->SetEndPointEnding(CAnnotation::eLineEndingButt);
    ASSERT_TRUE(polyline->CreateAppearance(eAnnotAPNormal, nullptr, false));
    // [10 10 50 40] grown by 1 + 9.
    EXPECT_EQ(Testing::Corners(polyline->GetRect()), "0 0 60 50");
    const std::string content = NormalContent(*polyline);
    const std::string path = Path(content);
    EXPECT_EQ(Operators(path), "m l l S m l S m l S") << content;
    // A butt across the first segment (angle 0) is vertical at (10, 10); the
    // last (from (50, 40) back down) horizontal at (50, 40).
    const std::vector<double> n = Numbers(path);
    // Seven points: three of the polyline, then two for each butt. Indices 6 and 8 are the x
    // values of the first butt, 11 and 13 the y values of the second.
    ASSERT_EQ(n.size(), 14u);
    EXPECT_DOUBLE_EQ(n[6], 10);
    EXPECT_DOUBLE_EQ(n[8], 10);
    EXPECT_DOUBLE_EQ(n[11], 40);
    EXPECT_DOUBLE_EQ(n[13], 40);
}

TEST(DrawingAppearance, InkStrokesThinnedAndSmoothed) {
    using TStroke = CInkAnnotation::TStroke;
    auto stroke = [](std::vector<double> values) {
        TStroke made;
        for (const double v : values) made.push_back(v);
        return made;
    };
    const struct {
        const char* what;
        double width;
        std::vector<double> points;
        const char* operators;
        // An empty list leaves the coordinates unchecked. In the bend, the neighbours of (10, 10)
        // are 20 apart, so its controls lie 10 apart at (5, 10) and (15, 10). With four points the
        // middle segment has a control from each inner point, (15, 10) and (15, 0), and so is
        // written as a full "c".
        std::vector<double> numbers;  // relative to the rectangle [0 0 100 100]
    } cases[] = {
        {"two points", 2, {10, 10, 20, 20}, "m l S", {10, 10, 20, 20}},
        // Thinned to its ends, drawn to its own second point.
        {"one place", 2, {30, 30, 30, 30, 30, 30}, "m l S", {30, 30, 30, 30}},
        {"one place without width", 0, {30, 30, 30, 30, 30, 30}, "m v v S", {}},
        // Each inner point's controls half its neighbours' chord apart.
        {"a bend", 2, {0, 0, 10, 10, 20, 0}, "m v v S", {0, 0, 5, 10, 10, 10, 15, 10, 20, 0}},
        {"four points",
         1,
         {0, 0, 10, 10, 20, 0, 30, 10},
         "m v c v S",
         {0, 0, 5, 10, 10, 10, 15, 10, 15, 0, 20, 0, 25, 0, 30, 10}},
        {"one point", 1, {5, 5}, "", {}},
    };
    for (const auto& c : cases) {
        CDrawingPage page;
        auto ink = page.Add<CInkAnnotation>(CRect(0, 0, 100, 100));
        ink->SetColor(Testing::Rgb(0, 0, 1));
        ink->GetBorder()->SetWidth(c.width);
        ink->AddVerticesToInkList(stroke(c.points));
        ASSERT_TRUE(ink->CreateAppearance(eAnnotAPNormal, nullptr, false)) << c.what;
        const std::string content = NormalContent(*ink);
        const std::string path = Path(content);
        EXPECT_EQ(Operators(path), c.operators) << c.what << ": " << content;
        if (!c.numbers.empty()) {
            EXPECT_EQ(Numbers(path), c.numbers) << c.what;
        }
        // This tests for a non-empty operator string: where a stroke is drawn, joins and caps must
        // both be round.
        if (*c.operators != 0) {
            EXPECT_NE(content.find("1 j"), std::string::npos) << c.what;
            EXPECT_NE(content.find("1 J"), std::string::npos) << c.what;
        }
    }
    // An ink annotation without any stroke succeeds too and has no appearance.
    CDrawingPage page;
    auto empty = page.Add<CInkAnnotation>(CRect(0, 0, 100, 100));
    EXPECT_TRUE(empty->CreateAppearance(eAnnotAPNormal, nullptr, false));
    EXPECT_EQ(empty->GetAppearance(eAnnotAPNormal, nullptr), nullptr);
}

TEST(DrawingAppearance, OpacityWrapsTheForm) {
    CDrawingPage page;
    auto square = page.Add<CSquareAnnotation>(CRect(0, 0, 40, 30));
    // No border colour is set, so the inner form just fills, with "k" setting the CMYK colour.
    square->SetInteriorColor(Testing::Cmyk(0, 1, 0, 0));
    square->SetOpacity(0.6);
    ASSERT_TRUE(square->CreateAppearance(eAnnotAPNormal, nullptr, false));
    const CObjectPtr normal = square->GetAppearance(eAnnotAPNormal, nullptr);
    // With an opacity the normal appearance is an outer form; the square's own drawing is a second
    // form among its XObject resources, and the opacity sits in the outer form's graphics state.
    const CObjectPtr drawn = Entry(Entry(Entry(normal, "Resources"), "XObject"), "MWFOForm");
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(Operators(Testing::ReadAll(drawn->GetDecodedStream().Get())), "k m re f");
    EXPECT_DOUBLE_EQ(Entry(Entry(Entry(Entry(normal, "Resources"), "ExtGState"), "R0"), "CA")->GetRealValue(),
                     0.6);
}

}  // namespace
}  // namespace PDF
