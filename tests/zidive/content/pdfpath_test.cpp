// Paths: the points and type bytes each operation appends, arcs and their
// bounds, capacity, bounding boxes, comparison and replay into a content
// generator.
#include "zidive/content/pdfpath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/pdfcontentgenerator.h"
#include "python_support.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "tool_support.h"

namespace PDF {
namespace {

constexpr double kPi = 3.141592653589793;

// Widened to int so that the bytes compare directly with the int lists in the tests and a mismatch
// prints as plain numbers.
std::vector<int> Types(const CPath& path) {
    return std::vector<int>(path.m_pTypes, path.m_pTypes + path.m_nCount);
}

// The point at index as "x y".
std::string Point(const CPath& path, int index) {
    // %g keeps six significant digits, so this text suits whole coordinates only: 20 + 5e-7 would
    // read as "20". The tests that need more precision compare the doubles themselves.
    char text[64];
    std::snprintf(text, sizeof text, "%g %g", path.m_pPoints[index].x, path.m_pPoints[index].y);
    return text;
}

int Curves(const CPath& path) {
    int points = 0;
    // The mask drops the flag bits, so a closing 0x82 counts like a plain 0x02. A curve appends
    // three points of its kind: nine such points give 3.
    for (int i = 0; i < path.m_nCount; ++i) points += (path.m_pTypes[i] & CPath::kKindMask) == CPath::kCurve;
    return points / 3;
}

// What the path replays into a content generator, filled.
std::string Replayed(const CPath& path) {
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    CContentGenerator generator(output.Get());
    // The fill follows the replay, so a path that replays normally ends in "f". A path that
    // replays nothing yields an empty text, without a lone "f".
    path.Generate(&generator);
    generator.FillPath();
    generator.EndStream();
    output->Reset();
    return Testing::ReadAll(output.Get());
}

TEST(Path, SegmentsStartWhereTheSyntaxNeedsThem) {
    CPath line;
    line.LineTo(3, 4);
    // With no current point, the line's own end also serves as the move, which gives two points
    // for one call. A curve on an empty path starts at its first control point instead.
    EXPECT_EQ(Types(line), (std::vector<int>{0x00, 0x01}));
    EXPECT_EQ(Point(line, 0), "3 4");

    CPath curve;
    curve.CurveTo(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(Types(curve), (std::vector<int>{0x00, 0x02, 0x02, 0x02}));
    EXPECT_EQ(Point(curve, 0), "1 2");

    // After a closed subpath a line starts at the subpath's start, a curve
    // at its closing point.
    CPath rectangle;
    rectangle.Rectangle(0, 0, 10, 20);
    // The low bits hold the kind, 0x40 marks the four points as one rectangle and 0x80 closes the
    // subpath: 0xC1 is a marked line that also closes.
    EXPECT_EQ(Types(rectangle), (std::vector<int>{0x40, 0x41, 0x41, 0xC1}));
    rectangle.LineTo(5, 5);
    EXPECT_EQ(Point(rectangle, 4), "0 0");
    rectangle.CloseSubpath();
    // The close put 0x80 on the line's byte at index 5 without adding a point. The curve then
    // needs a move of its own at index 6, and it lies at 5 5, not at the start 0 0.
    rectangle.CurveTo(1, 1, 2, 2, 3, 3);
    EXPECT_EQ(Types(rectangle), (std::vector<int>{0x40, 0x41, 0x41, 0xC1, 0x00, 0x81, 0x00, 2, 2, 2}));
    EXPECT_EQ(Point(rectangle, 6), "5 5");

    CPath closed;
    closed.CloseSubpath();
    EXPECT_EQ(closed.m_nCount, 0);
    closed.MoveTo(1, 1);
    // The close lands on the bare move, making it 0x80. The next line therefore cannot continue
    // that subpath and repeats the point 1 1 as a new move.
    closed.CloseSubpath();
    closed.LineTo(2, 2);
    closed.CloseSubpath();
    EXPECT_EQ(Types(closed), (std::vector<int>{0x80, 0x00, 0x81}));
    EXPECT_EQ(Point(closed, 1), "1 1");

    CPath corners;
    // The four values are opposite corners. Read as width and height, the second corner would be 5
    // 10 instead of 4 8.
    corners.Rectangle(ZAZ::CRect(1, 2, 4, 8));
    EXPECT_EQ(Point(corners, 0) + ", " + Point(corners, 2), "1 2, 4 8");
}

TEST(Path, CirclesAndEllipsesAsFourCurves) {
    CPath circle;
    circle.Circle(10, 20, 2);
    // One move and four curves of three points each: 1 + 4 * 3 = 13, with the quarter ends at
    // indexes 3, 6, 9 and 12.
    ASSERT_EQ(circle.m_nCount, 13);
    // The usual control distance for a quarter circle, 4/3 * (sqrt(2) - 1), times the radius 2.
    const double kr = 0.5522847498307935 * 2;
    EXPECT_EQ(Point(circle, 0), "12 20");
    EXPECT_DOUBLE_EQ(circle.m_pPoints[1].y, 20 + kr);
    EXPECT_EQ(Point(circle, 3) + ", " + Point(circle, 6) + ", " + Point(circle, 9) + ", " + Point(circle, 12),
              "10 22, 8 20, 10 18, 12 20");
    EXPECT_EQ(circle.m_pTypes[12], 2) << "not closed";

    CPath ellipse;
    // The arguments are the corners of the enclosing box, so the centre is 2 1. The outline starts
    // at the left, where Circle starts at the right, and both run counterclockwise.
    ellipse.Ellipse(0, 0, 4, 2);
    ASSERT_EQ(ellipse.m_nCount, 13);
    EXPECT_EQ(
        Point(ellipse, 0) + ", " + Point(ellipse, 3) + ", " + Point(ellipse, 6) + ", " + Point(ellipse, 9),
        "0 1, 2 0, 4 1, 2 2");
    // This factor is half the one for the circle because it multiplies the full height 2 and not
    // the radius 1.
    EXPECT_DOUBLE_EQ(ellipse.m_pPoints[1].y, 1 - 0.2761423749153967 * 2);
}

TEST(Path, ArcsOneCurvePerStartedEighthPlusOne) {
    // The expected count is the number of whole eighth turns in the sweep plus one: a quarter
    // gives 2 + 1, a half 4 + 1, no sweep 1. Sweeps beyond a full turn stop at 8 + 1. Angles that
    // are not finite give nothing, nor do -1e308 to 1e308, whose difference overflows to infinity.
    struct Case {
        double start, end;
        bool pie;
        int curves;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0, kPi / 2, false, 3}, {0, 2 * kPi, false, 9}, {kPi, 0, false, 5},   {0, 0, false, 1},
        {0, kPi / 2, true, 3},  {0, 1e18, false, 9},    {0, -1e18, false, 9}, {-1e308, 1e308, false, 0},
        {0, nan, false, 0},     {nan, 1, false, 0},     {0, inf, false, 0},   {-inf, 0, true, 0},
    };
    for (const Case& c : cases) {
        CPath path;
        path.Arc(0, 0, 20, 10, c.start, c.end, c.pie);
        EXPECT_EQ(Curves(path), c.curves) << c.start << " to " << c.end;
        if (c.curves == 0) {
            // No curves must also mean no stray move or joining line left in the path.
            EXPECT_EQ(path.m_nCount, 0);
            continue;
        }
        // Every curve ends on the ellipse (centre 10 5, radii 10 5).
        for (int i = path.m_nCount - 1; i > 0 && path.m_pTypes[i - 1] % 0x80 == CPath::kCurve; i -= 3) {
            // The loop goes back from the last point in steps of three, from curve end to curve
            // end, and stops at the move or line before the first curve. Scaled by the radii, an
            // end lies on the unit circle; the tolerance covers rounding in the trigonometry.
            const double x = (path.m_pPoints[i].x - 10) / 10, y = (path.m_pPoints[i].y - 5) / 5;
            EXPECT_NEAR(x * x + y * y, 1, 1e-12);
        }
        const unsigned char last = path.m_pTypes[path.m_nCount - 1];
        if (c.pie) {
            EXPECT_EQ(Types(path).front(), 0);
            EXPECT_EQ(Point(path, 0), "10 5") << "from the centre";
            EXPECT_EQ(path.m_pTypes[1], 1);
            // The last curve carries the close bit itself, so the edge back to the centre has no
            // line point of its own.
            EXPECT_EQ(last, 0x82);
        } else {
            EXPECT_EQ(last, 0x02);
        }
    }

    CPath tiny;
    // The angles are valid, but a box with sides of 1e-7 leaves the path empty, without even a
    // start point.
    tiny.Arc(0, 0, 1e-7, -1e-7, 0, 1, false);
    EXPECT_EQ(tiny.m_nCount, 0);
}

TEST(Path, ArcsJoinThePathByALine) {
    // Ends at the arc's start (20, 5) within 1e-6: no line.
    CPath near;
    near.MoveTo(0, 0);
    near.LineTo(20 + 5e-7, 5);
    near.Arc(0, 0, 20, 10, 0, 1, false);
    // The bytes 0 and 1 come from the MoveTo and LineTo above. A sweep of 1 radian holds one whole
    // eighth, hence two curves, or six curve points.
    EXPECT_EQ(Types(near), (std::vector<int>{0, 1, 2, 2, 2, 2, 2, 2}));

    CPath far;
    far.MoveTo(0, 0);
    far.Arc(0, 0, 20, 10, 0, 1, false);
    // The same bytes as above, but here the 1 is the joining line that the arc added, from 0 0 to
    // its start.
    EXPECT_EQ(Types(far), (std::vector<int>{0, 1, 2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(Point(far, 1), "20 5");

    // After a subpath closed right at its move, the arc starts its own.
    CPath lone;
    lone.MoveTo(0, 0);
    lone.CloseSubpath();
    lone.Arc(0, 0, 20, 10, 0, 1, false);
    EXPECT_EQ(Types(lone), (std::vector<int>{0x80, 0, 2, 2, 2, 2, 2, 2}));
}

TEST(Path, CapacityGrowsInBlocks) {
    // Expected capacities are powers of two up to 8192. After that growth is by 4096: 8193 points
    // get 12288, not 16384.
    struct Case {
        int points, capacity;
    };
    // Appending grows only when the points no longer fit.
    const Case cases[] = {{1, 32},      {32, 32},     {33, 64},     {64, 64},     {65, 128},
                          {2048, 2048}, {2049, 4096}, {4096, 4096}, {4097, 8192}, {8193, 12288}};
    for (const Case& c : cases) {
        CPath path;
        for (int i = 0; i < c.points; ++i) path.MoveTo(i, i);
        EXPECT_EQ(path.m_nCapacity, c.capacity) << c.points << " points";
        EXPECT_EQ(path.m_pPoints[c.points - 1].x, c.points - 1);
    }

    // A negative capacity is kept as given and allocates nothing. The first append has to cope
    // with it: the 13 points of the circle lead to the first block of 32.
    CPath none(-3);
    EXPECT_EQ(none.m_nCapacity, -3);
    EXPECT_EQ(none.m_pPoints, nullptr);
    none.Circle(0, 0, 1);
    EXPECT_EQ(none.m_nCapacity, 32);
    // Asking for fewer points than are in use drops none of them; only a request for 0 empties the
    // path and gives up its storage.
    none.Allocate(1);
    EXPECT_EQ(none.m_nCount, 13) << "points in use are kept";
    none.Allocate(0);
    EXPECT_EQ(none.m_nCount, 0);
    EXPECT_EQ(none.m_pTypes, nullptr);
    // Storage asked for n points.
    const Case asked[] = {{31, 32}, {32, 64}, {33, 64}, {100, 128}, {2047, 2048}, {2048, 4096}, {4096, 8192}};
    // A request always gets more room than it names: 32 gives 64, although appending 32 points one
    // by one stays at 32.
    for (const Case& c : asked) EXPECT_EQ(CPath(c.points).m_nCapacity, c.capacity) << c.points;
}

TEST(Path, BoundingBoxesWidenByTheLineVector) {
    CPath path;
    path.CurveTo(0, 0, 10, 30, 20, 10);

    CRect box;
    path.GetBBox(box, CTransformMatrix(), 0);
    EXPECT_EQ(box.left, 0);
    // The curve itself only rises to 16.875, at t = 0.75; the box takes the control point at 30.
    EXPECT_EQ(box.top, 30) << "control points count";
    EXPECT_EQ(box.right, 20);

    // The empty accumulator ignores zeros; the width vector goes through
    // the matrix's linear part.
    CRect widened;
    // x runs from 0 to 20, mapped to 5 to 45, and y from 0 to 30, mapped to 0 to -30. The width 1
    // becomes 2 across and 1 up, without the offset 5, giving 3 to 47 and -31 to 1.
    path.GetBBox(widened, CTransformMatrix(2, 0, 0, -1, 5, 0), 1);
    EXPECT_EQ(widened.left, 3);
    EXPECT_EQ(widened.right, 47);
    EXPECT_EQ(widened.bottom, -31);
    EXPECT_EQ(widened.top, 1);

    // A box that already holds something is extended, not replaced: its left side stays while the
    // top rises to 30.
    CRect start(-100, -100, -90, -90);
    path.GetBBox(start, CTransformMatrix(), 0);
    EXPECT_EQ(start.left, -100);
    EXPECT_EQ(start.top, 30);

    CRect untouched(1, 2, 3, 4);
    // A path without points leaves the box as it was, even with a width to widen by.
    CPath().GetBBox(untouched, CTransformMatrix(), 5);
    EXPECT_EQ(untouched.right, 3);
}

TEST(Path, EqualityComparesEveryField) {
    auto square = [](CPath& path) {
        path.Rectangle(0, 0, 1, 1);
        path.LineTo(2, 2);
    };
    CPath a, b;
    square(a);
    square(b);
    EXPECT_TRUE(a == b);
    b.m_iFillRule = 1;
    EXPECT_FALSE(a == b);
    // Each change is undone before the next, so that every comparison differs in one respect.
    b.m_iFillRule = 0;
    b.m_bClosedAtEnd = true;
    EXPECT_FALSE(a == b);
    b.m_bClosedAtEnd = false;
    // Closing adds no point here; it turns the last byte from 0x01 into 0x81.
    b.CloseSubpath();
    EXPECT_FALSE(a == b) << "type bytes";

    CPath zero, negativeZero;
    zero.MoveTo(0, 0);
    // -0.0 equals 0 as a number but differs in its sign bit.
    negativeZero.MoveTo(-0.0, 0);
    EXPECT_FALSE(zero == negativeZero) << "points compare bytewise";
    // Capacity takes no part in the comparison.
    EXPECT_TRUE(CPath(0) == CPath(64));
}

TEST(Path, ReplaysIntoAContentGenerator) {
    CPath rectangle;
    rectangle.Rectangle(1, 2, 3, 4);
    EXPECT_EQ(Replayed(rectangle), "1 2 3 4 re\nf\n");

    CPath lines;
    // These are the corners of the rectangle above, but without the 0x40 mark they are not
    // gathered into one "re".
    lines.MoveTo(1, 2);
    lines.LineTo(4, 2);
    lines.LineTo(4, 6);
    lines.LineTo(1, 6);
    lines.CloseSubpath();
    EXPECT_EQ(Replayed(lines), "1 2 m\n4 2 l\n4 6 l\n1 6 l\nh\nf\n");

    // A marked run that is no longer axis-aligned replays point by point.
    CPath skewed;
    skewed.Rectangle(0, 0, 1, 1);
    // Only the point moves; the four bytes still carry the rectangle mark, so the replay has to
    // check the geometry as well.
    skewed.m_pPoints[2].x = 2;
    EXPECT_EQ(Replayed(skewed), "0 0 m\n1 0 l\n2 1 l\n0 1 l\nh\nf\n");

    CPath curves;
    curves.MoveTo(0, 0);
    // The first control point equals the current point, which allows the shorter "v". In the
    // second curve below, the last control point equals the end, which allows "y".
    curves.CurveTo(0, 0, 1, 1, 2, 0);
    curves.CloseSubpath();
    curves.MoveTo(5, 5);
    curves.CurveTo(6, 6, 7, 7, 7, 7);
    EXPECT_EQ(Replayed(curves), "0 0 m\n1 1 2 0 v\nh\n5 5 m\n6 6 7 7 y\nf\n");

    // Points written directly: a cut-off curve and an unknown kind.
    CPath damaged;
    damaged.MoveTo(0, 0);
    damaged.MoveTo(1, 1);
    damaged.MoveTo(2, 2);
    damaged.m_pTypes[0] = 7;
    // A curve needs three points, but only indexes 1 and 2 remain, so the replay must stop instead
    // of reading past the count.
    damaged.m_pTypes[1] = CPath::kCurve;
    damaged.m_pTypes[2] = CPath::kRectangle | CPath::kCurve;
    EXPECT_EQ(Replayed(damaged), "");
    EXPECT_FALSE(damaged.Generate(static_cast<CGraphics*>(nullptr), true));
}

// The path's points as path_bounds.py reads them.
std::string Script(const char* name, const CPath& path, const CTransformMatrix& m) {
    std::ostringstream text;
    text.precision(17);
    // 17 significant digits bring a double back unchanged, so both sides work on the same
    // coordinates. The points are written untransformed, next to the matrix.
    text << "path " << name << " " << m.a << " " << m.b << " " << m.c << " " << m.d << " " << m.e << " "
         << m.f << "\n";
    for (int i = 0; i < path.m_nCount; ++i) {
        const CPoint* p = path.m_pPoints + i;
        switch (path.m_pTypes[i] & CPath::kKindMask) {
            case CPath::kMove:
                text << "m " << p->x << " " << p->y << "\n";
                break;
            case CPath::kLine:
                text << "l " << p->x << " " << p->y << "\n";
                break;
            default:
                text << "c " << p[0].x << " " << p[0].y << " " << p[1].x << " " << p[1].y << " " << p[2].x
                     << " " << p[2].y << "\n";
                // Moves on to the curve's end point, whose byte carries the close bit tested
                // below.
                i += 2;
                break;
        }
        if ((path.m_pTypes[i] & CPath::kClose) != 0) text << "h\n";
    }
    return text.str();
}

TEST(PathPeer, BoundingBoxesEqualFontToolsPens) {
    if (!Testing::HasPython("fontTools")) GTEST_SKIP() << "python3-fonttools is not installed";
    struct Case {
        const char* name;
        // A plain function pointer, which lambdas without captures convert to. The builder runs
        // once for the script and again for the comparison, so it must give the same path each
        // time.
        void (*build)(CPath&);
        CTransformMatrix matrix;
        // Whether no control point lies beyond the curves, so that the
        // curves' own bounds are the same.
        bool tight;
    };
    const CTransformMatrix identity;
    const CTransformMatrix scaled(2, 0, 0, -0.5, 100, -7);
    const CTransformMatrix rotated(std::cos(0.5), std::sin(0.5), -std::sin(0.5), std::cos(0.5), 3, 4);
    const CTransformMatrix skewed(1, 0.3, -0.7, 1.2, 0, 0);
    const auto circle = [](CPath& p) { p.Circle(10, 20, 5); };
    const auto ellipse = [](CPath& p) { p.Ellipse(-3, 2, 30, 10); };
    // A quarter from 0 begins and ends on the ellipse's axes, at its extremes, so the control
    // points do not reach beyond it.
    const auto quarter = [](CPath& p) { p.Arc(0, 0, 40, 20, 0, kPi / 2, false); };
    const auto whole = [](CPath& p) { p.Arc(0, 0, 40, 20, 0, 2 * kPi, false); };
    const auto odd = [](CPath& p) { p.Arc(5, 5, 40, 20, 0.3, 2.1, false); };
    const auto backwards = [](CPath& p) { p.Arc(5, 5, 17, 31, 4, -1, false); };
    const auto pie = [](CPath& p) {
        p.MoveTo(-50, 0);
        p.Arc(0, 0, 10, 10, 1, 2.5, true);
    };
    const auto mixed = [](CPath& p) {
        p.Rectangle(1, 1, 4, 3);
        p.LineTo(9, 9);
        p.CurveTo(0, 12, 20, 15, 3, -4);
        p.CloseSubpath();
    };
    const Case cases[] = {
        {"circle", circle, identity, true},         {"circle-scaled", circle, scaled, true},
        {"circle-rotated", circle, rotated, false}, {"ellipse", ellipse, identity, true},
        {"ellipse-skewed", ellipse, skewed, false}, {"quarter", quarter, identity, true},
        {"quarter-scaled", quarter, scaled, true},  {"whole", whole, identity, false},
        {"whole-rotated", whole, rotated, false},   {"odd", odd, identity, false},
        {"backwards", backwards, skewed, false},    {"pie", pie, rotated, false},
        {"mixed", mixed, identity, false},          {"mixed-skewed", mixed, skewed, false},
    };
    std::string script;
    for (const Case& c : cases) {
        CPath path;
        c.build(path);
        script += Script(c.name, path, c.matrix);
    }
    const std::filesystem::path input =
        std::filesystem::temp_directory_path() / ("cvrn-paths-" + std::to_string(getpid()) + ".txt");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Python opens it. The process id in its name keeps parallel runs apart.
    std::ofstream(input) << script;
    std::istringstream output(Testing::Output(std::string(Testing::kPython) + " '" + CVRN_TEST_DATA_DIR +
                                              "/content/path_bounds.py' '" + input.string() + "'"));
    // Removed before the checks, since a failing ASSERT leaves the test at once.
    std::filesystem::remove(input);
    for (const Case& c : cases) {
        std::string name, label;
        double control[4], tight[4];
        // Results are read in the order of the cases: the name, a label and four numbers, then
        // another label and four more. Labels are skipped; the name check shows when the two sides
        // fall out of step.
        ASSERT_TRUE(output >> name >> label >> control[0] >> control[1] >> control[2] >> control[3] >>
                    label >> tight[0] >> tight[1] >> tight[2] >> tight[3])
            << c.name;
        ASSERT_EQ(name, c.name);
        CPath path;
        c.build(path);
        CRect box;
        path.GetBBox(box, c.matrix, 0);
        // In the order of the numbers read above: lowest x, lowest y, highest x, highest y. The
        // width 0 keeps the box unwidened.
        const double ours[] = {box.left, box.bottom, box.right, box.top};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(ours[i], control[i], 1e-9) << c.name << " side " << i;
            if (c.tight) EXPECT_NEAR(ours[i], tight[i], 1e-9) << c.name << " side " << i;
        }
    }
}

}  // namespace
}  // namespace PDF
