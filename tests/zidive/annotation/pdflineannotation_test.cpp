// The line annotation's model: the metrics that place the line, loading,
// storing, moving and transforming.
#include "zidive/annotation/pdflineannotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "annotation_support.h"
#include "drawing_support.h"

namespace PDF {
namespace {

using Testing::Body;
using Testing::CAnnotatedDocument;
using Testing::Corners;

constexpr double kPi = std::numbers::pi;

// Rounds to whole units, so the expected points below can be written as short texts and
// differences under half a unit do not count.
std::string Point(const ZAZ::CPoint& p) {
    return std::to_string(std::lround(p.x)) + " " + std::to_string(std::lround(p.y));
}

// Positive leader lengths go to the left of the direction from start to end: up for a line running
// right, to the right for one running down. In the first row the line is drawn at 100 + LLO 5 + LL
// 20 = 125, its leaders end at 129 with LLE, and a margin of 1 makes the top 130. A negative LL
// turns the offset and the extension round too.
TEST(LineAnnotation, MetricsPlaceLineLeadersAndRectangle) {
    using E = CAnnotation::TLineEnding;
    const E none = CAnnotation::eLineEndingNone, arrow = CAnnotation::eLineEndingOpenArrow;
    const struct {
        const char* what;
        double x1, y1, x2, y2;
        E start, end;
        // The width sets the margin of the rectangle and the shortening. With arrows at width 1
        // the rectangle reaches 10 beyond the points and each end draws back by 1; at width 2
        // these are 20 and 2. Butt and slash endings get the margin of 10 but do not shorten the
        // line.
        double width, ll, lle, llo;
        const char* rect;
        const char* a;  // the line's ends as drawn (displaced), on the page
        const char* b;
        // The start angle is the line's direction and the end angle is that less pi, not brought
        // back into a range: a line downwards has -pi/2 and -3pi/2. A line of no length counts as
        // running to the right.
        double startAngle, endAngle;
    } cases[] = {
        {"leader lines up", 100, 100, 200, 100, none, none, 1, 20, 4, 5, "99 99 201 130", "100 125",
         "200 125", 0, -kPi},
        {"leader lines down", 100, 100, 200, 100, none, none, 1, -20, 4, 5, "99 70 201 101", "100 75",
         "200 75", 0, -kPi},
        {"arrows shorten", 100, 100, 200, 100, arrow, arrow, 1, 0, 0, 0, "90 90 210 110", "101 100",
         "199 100", 0, -kPi},
        // Width 0 counts as 1.
        {"width 0", 100, 100, 200, 100, arrow, arrow, 0, 0, 0, 0, "90 90 210 110", "101 100", "199 100", 0,
         -kPi},
        {"right to left keeps its points", 200, 100, 100, 100, arrow, arrow, 1, 0, 0, 0, "90 90 210 110",
         "200 100", "100 100", kPi, 0},
        {"upwards shortens", 100, 100, 100, 200, arrow, arrow, 2, 0, 0, 0, "80 80 120 220", "100 102",
         "100 198", kPi / 2, -kPi / 2},
        {"downwards, leader to the right", 100, 200, 100, 100, none, none, 1, 10, 0, 0, "99 99 111 201",
         "110 200", "110 100", -kPi / 2, -3 * kPi / 2},
        {"butt does not shorten", 100, 100, 200, 100, CAnnotation::eLineEndingButt,
         CAnnotation::eLineEndingSlash, 1, 0, 0, 0, "90 90 210 110", "100 100", "200 100", 0, -kPi},
        {"a point", 50, 50, 50, 50, none, none, 1, 0, 0, 0, "49 49 51 51", "50 50", "50 50", 0, -kPi},
    };
    for (const auto& c : cases) {
        CLineAnnotation line;
        line.GetBorder()->SetWidth(c.width);
        line.SetStartPointEnding(c.start);
        line.SetEndPointEnding(c.end);
        line.SetLL(c.ll);
        line.SetLLE(c.lle);
        line.SetLLO(c.llo);
        line.SetLine(c.x1, c.y1, c.x2, c.y2);
        const CLineAnnotation::TMetrics& m = line.GetMetrics();
        const CRect rect = line.GetRect();
        EXPECT_EQ(Corners(rect), c.rect) << c.what;
        const ZAZ::CPoint corner(rect.left, rect.bottom);
        // The metrics have an origin of their own. Adding the shift gives a place in the
        // rectangle's box, and adding the box's lower left corner gives the place on the page.
        auto page = [&](const ZAZ::CPoint& p) {
            return Point(ZAZ::CPoint(p.x + m.shift.x + corner.x, p.y + m.shift.y + corner.y));
        };
        EXPECT_EQ(page(m.lineStart), c.a) << c.what;
        EXPECT_EQ(page(m.lineEnd), c.b) << c.what;
        // Compared as plain numbers, so an angle that points the same way but is a full turn off
        // would fail.
        EXPECT_NEAR(m.startAngle, c.startAngle, 1e-12) << c.what;
        EXPECT_NEAR(m.endAngle, c.endAngle, 1e-12) << c.what;
    }
}

// The leader values are set after the line here and before it in the test above; the metrics must
// come out right in both orders.
TEST(LineAnnotation, LeaderLinesRunFromTheOffsetPastTheLine) {
    CLineAnnotation line;
    line.GetBorder()->SetWidth(1);
    line.SetLine(100, 100, 200, 100);
    line.SetLL(20);
    line.SetLLE(4);
    line.SetLLO(5);
    const CLineAnnotation::TMetrics& m = line.GetMetrics();
    const ZAZ::CPoint corner(line.GetRect().left, line.GetRect().bottom);
    auto page = [&](const ZAZ::CPoint& p) {
        return Point(ZAZ::CPoint(p.x + m.shift.x + corner.x, p.y + m.shift.y + corner.y));
    };
    // The inner ends keep the offset from the points, 100 + 5. The outer ends lie beyond the drawn
    // line at 125 by the extension, 105 + 20 + 4 = 129.
    EXPECT_EQ(page(m.leader1Inner), "100 105");
    EXPECT_EQ(page(m.leader1Outer), "100 129");
    EXPECT_EQ(page(m.leader2Inner), "200 105");
    EXPECT_EQ(page(m.leader2Outer), "200 129");
}

// Line 4 with every entry, line 5 with none but L and an empty rectangle.
std::string File() {
    return Testing::AnnotatedFile(
        "[4 0 R 5 0 R]",
        {Body("<</Type /Annot /Subtype /Line /Rect [90 90 210 140] /L [100 100 200 100] /C [0 0 1]"
              " /LE [/OpenArrow /Bogus] /IC [1 0 0] /LL 20 /LLE 4 /LLO 5 /Cap true /CP /Top /CO [3 4]"
              " /BS <</W 2>>>>"),
         Body("<</Type /Annot /Subtype /Line /Rect [0 0 0 0] /L [10 10 50 10]>>")});
}

TEST(LineAnnotation, LoadsEveryEntry) {
    CAnnotatedDocument file(File());
    ASSERT_TRUE(file.opened);
    // The dynamic cast also proves that loading made a line annotation out of the Subtype, and not
    // a plain one.
    auto* full = dynamic_cast<CLineAnnotation*>(file.Annot(0));
    auto* bare = dynamic_cast<CLineAnnotation*>(file.Annot(1));
    ASSERT_NE(full, nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(Point(full->GetStartPoint()) + " " + Point(full->GetEndPoint()), "100 100 200 100");
    EXPECT_EQ(full->GetStartPointEnding(), CAnnotation::eLineEndingOpenArrow);
    // The file's second ending, /Bogus, is no known name and reads as none, while the first one is
    // still taken.
    EXPECT_EQ(full->GetEndPointEnding(), CAnnotation::eLineEndingNone);
    EXPECT_EQ(full->GetInteriorColor(), Testing::Rgb(1, 0, 0));
    EXPECT_EQ(full->GetLL(), 20);
    EXPECT_EQ(full->GetLLE(), 4);
    EXPECT_EQ(full->GetLLO(), 5);
    EXPECT_TRUE(full->GetCaption());
    EXPECT_EQ(full->GetCaptionStyle(), "Top");
    EXPECT_EQ(Point(full->GetCaptionOffset()), "3 4");
    // A rectangle from the file stays, an empty one too.
    EXPECT_EQ(Corners(full->GetRect()), "90 90 210 140");
    EXPECT_EQ(Corners(bare->GetRect()), "0 0 0 0");
    // Without C a line strokes black.
    EXPECT_EQ(bare->GetColor(), Testing::Rgb(0, 0, 0));
    // Checked after all the getters, so that one of them marking the annotation as modified would
    // be noticed too.
    EXPECT_FALSE(full->IsModified());
    EXPECT_FALSE(bare->IsModified());
    // With nothing modified, storing hands back the very object the annotation was loaded from.
    EXPECT_EQ(bare->Store(nullptr), bare->GetObject());
}

// The two lines go opposite ways: the full one is set back to its defaults and must lose the
// entries, the bare one is moved away from them and must gain them.
TEST(LineAnnotation, StoresOnlyWhatDiffersFromTheDefaults) {
    CAnnotatedDocument file(File());
    ASSERT_TRUE(file.opened);
    auto* full = dynamic_cast<CLineAnnotation*>(file.Annot(0));
    auto* bare = dynamic_cast<CLineAnnotation*>(file.Annot(1));
    full->SetLL(0);
    // The other end was already read as none, so this leaves both without an ending and LE has to
    // disappear as a whole.
    full->SetStartPointEnding(CAnnotation::eLineEndingNone);
    full->SetInteriorColorTransparent();
    full->SetCaption(false);
    // An empty name takes CP out. Naming Inline on the other line does write it, although PDF
    // readers assume Inline when CP is absent.
    full->SetCaptionStyle(CName());
    full->SetCaptionOffset(ZAZ::CPoint(0, 0));
    bare->SetCaption(true);
    bare->SetCaptionStyle("Inline");
    bare->SetCaptionOffset(ZAZ::CPoint(0, -2));
    // One ending alone still writes both elements of LE, with None for the start.
    bare->SetEndPointEnding(CAnnotation::eLineEndingRClosedArrow);
    const CObjectPtr one(full->Store(nullptr)), two(bare->Store(nullptr));
    for (const char* key : {"LE", "LL", "IC", "Cap", "CP", "CO"}) EXPECT_EQ(Entry(one, key), nullptr) << key;
    // LLE and LLO stay as they are when LL is 0.
    EXPECT_EQ(Entry(one, "LLE")->GetRealValue(), 4);
    EXPECT_EQ(Entry(one, "LLO")->GetRealValue(), 5);
    EXPECT_TRUE(Entry(two, "Cap")->GetBooleanValue());
    EXPECT_STREQ(NameOf(Entry(two, "CP")), "Inline");
    EXPECT_EQ(Entry(two, "CO")->GetAt(1)->GetRealValue(), -2);
    EXPECT_STREQ(NameOf(Entry(two, "LE")->GetAt(0)), "None");
    EXPECT_STREQ(NameOf(Entry(two, "LE")->GetAt(1)), "RClosedArrow");
}

// Each setter gets the value already loaded. It must neither set a modified flag nor run the
// metrics, which would replace the rectangle read from the file.
TEST(LineAnnotation, EqualValuesChangeNothing) {
    CAnnotatedDocument file(File());
    ASSERT_TRUE(file.opened);
    auto* full = dynamic_cast<CLineAnnotation*>(file.Annot(0));
    full->SetLL(20);
    full->SetLLE(4);
    full->SetLine(100, 100, 200, 100);
    full->SetStartPointEnding(CAnnotation::eLineEndingOpenArrow);
    full->SetInteriorColor(Testing::Rgb(1, 0, 0));
    full->SetCaption(true);
    full->SetCaptionStyle("Top");
    full->SetCaptionOffset(ZAZ::CPoint(3, 4));
    EXPECT_FALSE(full->IsModified());
    EXPECT_FALSE(full->IsUserModified());
    EXPECT_EQ(Corners(full->GetRect()), "90 90 210 140");
}

// The line's box is 102 by 2, and a target is accepted when its size is that to within 1. In the
// first row the box moves by 10 and -5, and so do both points. A box of 50 by 50 is refused and
// leaves everything as it was; the box it already has is accepted without drawing.
TEST(LineAnnotation, ResizeOnlyMoves) {
    const struct {
        CRect to;
        bool done;
        const char* points;
        bool drawn;
        const char* rect;  // drawing runs the metrics again
    } cases[] = {
        {CRect(109, 94, 211, 96), true, "110 95 210 95", true, "109 94 211 96"},
        // Within 1 of the size.
        {CRect(99, 99, 201.5, 101.5), true, "100 100 200 100", true, "99 99 201 101"},
        {CRect(0, 0, 50, 50), false, "100 100 200 100", false, "99 99 201 101"},
        {CRect(99, 99, 201, 101), true, "100 100 200 100", false, "99 99 201 101"},
    };
    for (const auto& c : cases) {
        // A fresh page for each row, as an appearance left from an earlier one would hide whether
        // this Resize drew.
        Testing::CDrawingPage page;
        auto line = page.Add<CLineAnnotation>();
        line->SetColor(Testing::Gray(0));
        line->SetLine(100, 100, 200, 100);
        ASSERT_EQ(Corners(line->GetRect()), "99 99 201 101");
        EXPECT_EQ(line->Resize(c.to), c.done) << Corners(c.to);
        EXPECT_EQ(Point(line->GetStartPoint()) + " " + Point(line->GetEndPoint()), c.points) << Corners(c.to);
        // Nothing else here creates an appearance, so having one shows that Resize drew the line
        // again.
        EXPECT_EQ(line->GetAppearance(eAnnotAPNormal, nullptr) != nullptr, c.drawn) << Corners(c.to);
        EXPECT_EQ(Corners(line->GetRect()), c.rect) << Corners(c.to);
    }
}

TEST(LineAnnotation, TransformMapsThePointsOnly) {
    CLineAnnotation line;
    line.SetLine(100, 100, 200, 100);
    line.SetLL(10);
    // Storing first means that the modified flag checked at the end is due to the transform.
    line.Store(nullptr);
    EXPECT_TRUE(line.Transform(ZAZ::CTransformMatrix::Identity));
    // The determinant is 1*4 - 2*2 = 0: such a matrix would flatten the page onto a line, so it is
    // refused and the points stay.
    EXPECT_FALSE(line.Transform(ZAZ::CTransformMatrix(1, 2, 2, 4, 0, 0)));
    EXPECT_EQ(Point(line.GetStartPoint()) + " " + Point(line.GetEndPoint()), "100 100 200 100");
    // A quarter turn: the line runs upwards and its leader lines to the left.
    ASSERT_TRUE(line.Transform(ZAZ::CTransformMatrix(0, 1, -1, 0, 0, 0)));
    // The matrix maps x, y to -y, x, so 200, 100 becomes -100, 200.
    EXPECT_EQ(Point(line.GetStartPoint()) + " " + Point(line.GetEndPoint()), "-100 100 -100 200");
    EXPECT_EQ(line.GetLL(), 10);
    // The leader length is kept as a number and follows the new direction: left of an upward line
    // at x -100 it reaches -110, and the margin of 1 makes the left edge -111.
    EXPECT_EQ(Corners(line.GetRect()), "-111 99 -99 201");
    EXPECT_TRUE(line.IsModified());
}

}  // namespace
}  // namespace PDF
