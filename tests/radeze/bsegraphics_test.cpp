/*
 * Checks matrices, rectangles, paths and quadrilaterals against values worked out by hand. Many
 * tests walk a Case table, call a method on a copy of each entry and compare the result through
 * the Expect helpers, exactly where the arithmetic allows it. Mapped and Vertices turn a matrix or
 * a path into plain values for such comparisons. Path boxes and quads also take matrices, so their
 * expected numbers rest on the conventions the matrix tests establish.
 */
#include "radeze/bsegraphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <tuple>
#include <vector>

namespace ZAZ {
namespace {

constexpr double kPi = std::numbers::pi;

// With the default tolerance of 0 all six numbers must agree exactly. Callers pass a tolerance
// only where trigonometry or an inverse may round.
void ExpectSame(const CTransformMatrix& expected, const CTransformMatrix& actual, double tolerance = 0) {
    EXPECT_NEAR(expected.a, actual.a, tolerance);
    EXPECT_NEAR(expected.b, actual.b, tolerance);
    EXPECT_NEAR(expected.c, actual.c, tolerance);
    EXPECT_NEAR(expected.d, actual.d, tolerance);
    EXPECT_NEAR(expected.e, actual.e, tolerance);
    EXPECT_NEAR(expected.f, actual.f, tolerance);
}

// Takes the point by value, so the in-place Transform leaves the caller's point alone and calls
// can be nested.
CPoint Mapped(const CTransformMatrix& m, CPoint p) {
    m.Transform(&p, 1);
    return p;
}

TEST(TransformMatrixTest, QuarterTurnsAreExact) {
    const CTransformMatrix start(1.1, 0.3, -2.7, 0.9, 5, 6);
    CTransformMatrix m = start;
    // An int argument selects the overload in degrees, a double the one in radians. Four turns
    // must restore even 1.1 and -2.7 exactly, which a computed cosine of about 6e-17 instead of 0
    // would spoil.
    for (int i = 0; i < 4; ++i) m.Rotate(90);
    ExpectSame(start, m);

    // Degrees count modulo 360: 450 - 360 = 90, -90 + 360 = 270, and -720 is no turn at all.
    for (const auto& [turn, same] : {std::pair{-90, 270}, {450, 90}, {-720, 0}, {180, -180}}) {
        CTransformMatrix lhs = start, rhs = start;
        lhs.Rotate(turn);
        rhs.Rotate(same);
        ExpectSame(rhs, lhs);
    }

    // A quarter turn moves the x axis onto the y axis, without rounding.
    m = CTransformMatrix();
    m.Rotate(90);
    ExpectSame({0, 1, -1, 0, 0, 0}, m);
}

TEST(TransformMatrixTest, OtherAnglesRotateThroughRadians) {
    CTransformMatrix byDegrees, byRadians;
    byDegrees.Rotate(-315);
    byRadians.Rotate(kPi / 4);
    ExpectSame(byRadians, byDegrees, 1e-15);
    const CPoint p = Mapped(byDegrees, {1, 0});
    EXPECT_NEAR(std::sqrt(0.5), p.x, 1e-15);
    EXPECT_NEAR(std::sqrt(0.5), p.y, 1e-15);
}

TEST(TransformMatrixTest, PageTurnMatrices) {
    const CRect page(0, 0, 612, 792);
    struct Case {
        int degrees;
        CTransformMatrix expected;
    };
    // A page turn also shifts the turned page back to the origin: at 90, (x, y) goes to (y, 612 -
    // x), so the page fills 792 by 612. -90 counts as 270 and 450 as 90, while 45 is no quarter
    // turn and gives the identity.
    const Case cases[] = {
        {0, {1, 0, 0, 1, 0, 0}},      {90, {0, -1, 1, 0, 0, 612}},  {180, {-1, 0, 0, -1, 612, 792}},
        {270, {0, 1, -1, 0, 792, 0}}, {-90, {0, 1, -1, 0, 792, 0}}, {450, {0, -1, 1, 0, 0, 612}},
        {45, {1, 0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        ExpectSame(c.expected, CTransformMatrix(c.degrees, page));
    }

    const CTransformMatrix turned(90, page);
    const CPoint lowerRight = Mapped(turned, {612, 0}), upperLeft = Mapped(turned, {0, 792});
    EXPECT_EQ(0, lowerRight.x);
    EXPECT_EQ(0, lowerRight.y);
    EXPECT_EQ(792, upperLeft.x);
    EXPECT_EQ(612, upperLeft.y);
}

TEST(TransformMatrixTest, ProductsOrderTheirFactors) {
    const CTransformMatrix scale(2, 0, 0, 3, 0, 0), shift(1, 0, 0, 1, 10, 20);
    struct Case {
        CTransformMatrix self, other, left, right;
    };
    // The last two numbers show the order: shifting by (10, 20) and then scaling by (2, 3) gives
    // (20, 60), while scaling first leaves (10, 20).
    const Case cases[] = {
        // Left: other acts first; right: self acts first.
        {scale, shift, {2, 0, 0, 3, 20, 60}, {2, 0, 0, 3, 10, 20}},
        {shift, scale, {2, 0, 0, 3, 10, 20}, {2, 0, 0, 3, 20, 60}},
        {{0, 1, -1, 0, 0, 0}, {1, 2, 3, 4, 5, 6}, {-2, 1, -4, 3, -6, 5}, {3, 4, -1, -2, 5, 6}},
    };
    for (const Case& c : cases) {
        CTransformMatrix left = c.self, alias = c.self, right = c.self;
        left.LeftMultiply(c.other);
        alias.Concatenate(c.other);
        right.RightMultiply(c.other);
        ExpectSame(c.left, left);
        ExpectSame(c.left, alias);
        ExpectSame(c.right, right);
    }

    // The same order shows on points: m.Concatenate(n) maps p to m(n(p)).
    CTransformMatrix m(1, 2, 3, 4, 5, 6);
    const CTransformMatrix n(0.5, -1, 2, 0.25, -3, 7);
    // n sends (1.5, -2) to (-6.25, 5), and m sends that to (13.75, 13.5). This has to be computed
    // before Concatenate overwrites m.
    const CPoint expected = Mapped(m, Mapped(n, {1.5, -2}));
    m.Concatenate(n);
    const CPoint actual = Mapped(m, {1.5, -2});
    EXPECT_DOUBLE_EQ(expected.x, actual.x);
    EXPECT_DOUBLE_EQ(expected.y, actual.y);
}

TEST(TransformMatrixTest, TranslateScaleAndSkewActFirst) {
    CTransformMatrix m(0, 1, -1, 0, 5, 5);
    // The shift passes through the existing turn: (1, 2) becomes (-2, 1), so the offset (5, 5)
    // moves to (3, 6). Adding it directly would give (6, 7).
    m.Translate(1, 2);
    ExpectSame({0, 1, -1, 0, 3, 6}, m);
    m.Scale(2, 3);
    ExpectSame({0, 2, -3, 0, 3, 6}, m);

    CTransformMatrix skew;
    // A first argument of pi / 4 leans the x axis: (1, 0) goes to (1, 1), since tan(pi / 4) is 1,
    // and (0, 1) stays put.
    skew.Skew(kPi / 4, 0);
    const CPoint p = Mapped(skew, {0, 1});
    EXPECT_NEAR(0, p.x, 1e-15);
    EXPECT_NEAR(1, p.y, 1e-15);
    const CPoint q = Mapped(skew, {1, 0});
    EXPECT_NEAR(1, q.x, 1e-15);
    EXPECT_NEAR(1, q.y, 1e-15);
}

TEST(TransformMatrixTest, Invert) {
    struct Case {
        CTransformMatrix m;
        bool invertible;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A negative determinant, -2 in the second entry, is no obstacle, but 0, NaN or a value as
    // small as 1e-16 is. The limit bears on the determinant, so even a uniform scale by 1e-8 is
    // refused.
    const Case cases[] = {
        {{2, 0, 0, 4, 10, -8}, true},      {{1, 2, 3, 4, 5, 6}, true},  {{0, -1, 1, 0, 0, 612}, true},
        {{1e-8, 0, 0, 1e-8, 1, 1}, false},  // determinant 1e-16
        {{1, 2, 2, 4, 0, 0}, false},       {{0, 0, 0, 0, 0, 0}, false}, {{nan, 0, 0, 1, 0, 0}, false},
    };
    for (const Case& c : cases) {
        CTransformMatrix m = c.m;
        ASSERT_EQ(c.invertible, m.Invert());
        if (!c.invertible) {
            EXPECT_EQ(0, std::memcmp(&c.m, &m, sizeof m));  // untouched, NaN included
            continue;
        }
        m.Concatenate(c.m);
        ExpectSame(CTransformMatrix::Identity, m, 1e-12);
    }
}

TEST(TransformMatrixTest, Predicates) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        CTransformMatrix m;
        bool identity, simple, valid;
    };
    // IsIdentity is exact while IsSimple forgives tiny entries: 1e-16 off the diagonal fails only
    // the first. IsValid rejects a matrix that flattens the plane, and a NaN even in the offset,
    // which IsSimple lets pass.
    const Case cases[] = {
        {{1, 0, 0, 1, 0, 0}, true, true, true},     {{2, 0, 0, -3, 4, 5}, false, true, true},
        {{0, 1, -1, 0, 0, 0}, false, true, true},   {{1, 1e-16, 0, 1, 0, 0}, false, true, true},
        {{1, 0.5, 0, 1, 0, 0}, false, false, true}, {{0, 1, 0, 0, 0, 0}, false, false, false},
        {{1, 0, 0, 1, nan, 0}, false, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.identity, c.m.IsIdentity());
        EXPECT_EQ(c.simple, c.m.IsSimple());
        EXPECT_EQ(c.valid, c.m.IsValid());
    }
}

TEST(TransformMatrixTest, RectTransforms) {
    struct Case {
        CTransformMatrix m;
        CRect rect, expected;
    };
    // CRect lists left, bottom, right, top. All four corners must be mapped: the last matrix sends
    // the unit square to (0, 0), (1, 1), (0, 2) and (-1, 1), and two opposite corners alone would
    // give too small a box. Other than for the identity the result is ordered, so a factor of -2
    // turns 1..3 into -6..-2.
    const Case cases[] = {
        // The identity does not even normalise.
        {{}, {10, 20, 0, 5}, {10, 20, 0, 5}},
        {{1, 0, 0, 1, 1, 1}, {10, 20, 0, 5}, {1, 6, 11, 21}},
        {{0, -1, 1, 0, 0, 612}, {0, 0, 612, 792}, {0, 0, 792, 612}},
        {{-2, 0, 0, 1, 0, 0}, {1, 1, 3, 2}, {-6, 1, -2, 2}},
        {{1, 1, -1, 1, 0, 0}, {0, 0, 1, 1}, {-1, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        CRect r = c.rect;
        c.m.Transform(r);
        EXPECT_EQ(c.expected.left, r.left);
        EXPECT_EQ(c.expected.bottom, r.bottom);
        EXPECT_EQ(c.expected.right, r.right);
        EXPECT_EQ(c.expected.top, r.top);
    }

    CRect r(5, 6, 1, 2);
    r.Normalize();
    EXPECT_EQ(1, r.left);
    EXPECT_EQ(2, r.bottom);
    EXPECT_EQ(5, r.right);
    EXPECT_EQ(6, r.top);
    EXPECT_EQ(5, CPoint(1, 1).Distance({4, 5}));
}

TEST(TransformMatrixTest, OrientationCodesRoundTrip) {
    // Entry code - 1 belongs to code. Each matrix maps the unit square onto itself, which is why
    // the offsets are 0 or 1.
    const CTransformMatrix table[] = {
        {1, 0, 0, 1, 0, 0},   {-1, 0, 0, 1, 1, 0}, {-1, 0, 0, -1, 1, 1}, {1, 0, 0, -1, 0, 1},
        {0, -1, -1, 0, 1, 1}, {0, -1, 1, 0, 0, 1}, {0, 1, 1, 0, 0, 0},   {0, 1, -1, 0, 1, 0},
    };
    for (int code = 1; code <= 8; ++code) {
        SCOPED_TRACE(code);
        // Starting from all 3s shows that SetOrientation replaces every entry and does not
        // multiply into the old matrix.
        CTransformMatrix m(3, 3, 3, 3, 3, 3);
        m.SetOrientation(code);
        ExpectSame(table[code - 1], m);
        EXPECT_EQ(code, m.GetOrientation());
    }
    // Codes outside 1 to 8 reset the matrix to the identity; the old content is not kept.
    for (int code : {0, 9, -1}) {
        CTransformMatrix m(3, 3, 3, 3, 3, 3);
        m.SetOrientation(code);
        EXPECT_TRUE(m.IsIdentity());
    }
}

TEST(TransformMatrixTest, RotationAndSkew) {
    struct Case {
        const char* name;
        CTransformMatrix m;
        double rotation, xSkew, ySkew;
    };
    // The scale acts before the turn, so the axes stay at right angles and the angle is found with
    // zero skew even for factors 2 and 0.25.
    auto rotated = [](double radians, double sx, double sy) {
        CTransformMatrix m;
        m.Rotate(radians);
        m.Scale(sx, sy);
        return m;
    };
    // The last matrix sends (x, y) to (x + y, y). The x axis stays, so rotation and xSkew are 0;
    // the y axis leans by pi / 4, which is reported as ySkew.
    const Case cases[] = {
        {"identity", {}, 0, 0, 0},
        {"rotation", rotated(kPi / 6, 1, 1), kPi / 6, 0, 0},
        {"uniformly scaled", rotated(kPi / 3, 2, 2), kPi / 3, 0, 0},
        {"non-uniformly scaled", rotated(-kPi / 5, 2, 0.25), -kPi / 5, 0, 0},
        {"half turn", {-1, 0, 0, -1, 0, 0}, kPi, 0, 0},
        {"x skew", {1, 0, 1, 1, 0, 0}, 0, 0, kPi / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double rotation = -1, xSkew = -1, ySkew = -1;
        EXPECT_TRUE(c.m.GetRotationAndSkew(rotation, xSkew, ySkew));
        EXPECT_NEAR(c.rotation, rotation, 1e-15);
        EXPECT_NEAR(c.xSkew, xSkew, 1e-15);
        EXPECT_NEAR(c.ySkew, ySkew, 1e-15);
    }
    // Past pi / 2 the quadrant matters: an arctangent of the plain quotient would give -pi / 3.
    EXPECT_NEAR(2 * kPi / 3, rotated(2 * kPi / 3, 1, 1).GetRotation(), 1e-15);
    // Called on their own, the skew getters do not take the turn out, so a pure quarter turn reads
    // as pi / 2 and -pi / 2.
    EXPECT_NEAR(kPi / 2, CTransformMatrix(0, 1, -1, 0, 0, 0).GetXSkew(), 1e-15);
    EXPECT_NEAR(-kPi / 2, CTransformMatrix(0, 1, -1, 0, 0, 0).GetYSkew(), 1e-15);
}

TEST(TransformMatrixTest, BitmapDimensions) {
    struct Case {
        CTransformMatrix m;
        CRect rect;
        bool ok;
        int width, height;
    };
    const double huge = 1e300;
    // In these cases a side is the whole part of its span plus one: 100 gives 101 and 0.7 gives 1.
    // A span too large for int fails the call and sets that side to 1, while the other keeps its
    // value, as the height of 2 shows. NaN gives 1 by 1.
    const Case cases[] = {
        {{100, 0, 0, 50, 0, 0}, {0, 0, 1, 1}, true, 101, 51},
        {{0, 100, -50, 0, 0, 0}, {0, 0, 1, 1}, true, 101, 51},  // turned: spans swap axes
        {{-100, 0, 0, 50, 0, 0}, {0, 0, 1, 1}, true, 101, 51},
        {{1, 0, 0, 1, 0, 0}, {0.2, 0.2, 0.9, 0.9}, true, 1, 1},
        {{huge, 0, 0, 1, 0, 0}, {0, 0, 1, 1}, false, 1, 2},
        {{huge, 0, 0, huge, 0, 0}, {0, 0, 1, 1}, false, 1, 1},
        {{std::numeric_limits<double>::quiet_NaN(), 0, 0, 1, 0, 0}, {0, 0, 1, 1}, false, 1, 1},
    };
    for (const Case& c : cases) {
        int width = -1, height = -1;
        EXPECT_EQ(c.ok, c.m.GetBitmapDimensions(c.rect, width, height));
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.height, height);
    }
}

using TVertex = std::tuple<double, double, int>;

// The third number is the vertex type: 0 for a move, 1 for a line, 2 and 3 for quadratic and cubic
// points, plus 0x80 on the last vertex of a closed subpath. Tuples compare with ==, so whole paths
// can be checked at once.
std::vector<TVertex> Vertices(const CPath& path) {
    std::vector<TVertex> vertices;
    for (int i = 0; i < path.GetCount(); ++i) {
        CVertex v;
        path.GetAt(i, v);
        vertices.emplace_back(v.x, v.y, v.type);
    }
    return vertices;
}

void ExpectBox(const CRect& expected, const CRect& actual) {
    EXPECT_EQ(expected.left, actual.left);
    EXPECT_EQ(expected.bottom, actual.bottom);
    EXPECT_EQ(expected.right, actual.right);
    EXPECT_EQ(expected.top, actual.top);
}

TEST(PathTest, SegmentsStartWhereTheyShould) {
    CPath path;
    path.MoveTo(1, 1);
    path.MoveTo(3, 4);  // replaces the first move
    path.LineTo(5, 6);
    EXPECT_EQ((std::vector<TVertex>{{3, 4, 0}, {5, 6, 1}}), Vertices(path));

    // After a closed subpath a line starts at the subpath's start, a curve at the closing point.
    path.LineTo(5, 9);
    // Closing adds no vertex here but sets 0x80 on the last one, turning the line to (5, 9) from 1
    // into 0x81. The next LineTo then has to insert a move to (3, 4).
    path.CloseSubPath();
    path.LineTo(0, 0);
    path.CloseSubPath();
    path.Bezier3To(1, 2, 3, 4, 5, 6);
    path.CloseSubPath();
    path.Bezier2To(7, 8, 9, 10);
    EXPECT_EQ((std::vector<TVertex>{{3, 4, 0},
                                    {5, 6, 1},
                                    {5, 9, 0x81},
                                    {3, 4, 0},
                                    {0, 0, 0x81},
                                    {0, 0, 0},
                                    {1, 2, 3},
                                    {3, 4, 3},
                                    {5, 6, 0x83},
                                    {5, 6, 0},
                                    {7, 8, 2},
                                    {9, 10, 2}}),
              Vertices(path));

    struct Case {
        const char* name;
        void (*build)(CPath&);
        std::vector<TVertex> expected;
    };
    // On an empty path a segment has no current point, so a move to its own first point goes in
    // front. Closing a lone move adds a line to the same point to carry the bit; closing again
    // changes nothing. Rectangle takes x, y, width and height, so (5, 5, 1, 1) ends at (6, 6),
    // while a CRect gives corners. The fourth corner carries the closing bit, without a fifth
    // vertex.
    const Case cases[] = {
        {"line on empty path", [](CPath& p) { p.LineTo(2, 3); }, {{2, 3, 0}, {2, 3, 1}}},
        {"quadratic on empty path",
         [](CPath& p) { p.Bezier2To(1, 2, 3, 4); },
         {{1, 2, 0}, {1, 2, 2}, {3, 4, 2}}},
        {"cubic on empty path",
         [](CPath& p) { p.Bezier3To(1, 2, 3, 4, 5, 6); },
         {{1, 2, 0}, {1, 2, 3}, {3, 4, 3}, {5, 6, 3}}},
        {"close on empty path", [](CPath& p) { p.CloseSubPath(); }, {}},
        {"close after move",
         [](CPath& p) {
             p.MoveTo(2, 2);
             p.CloseSubPath();
         },
         {{2, 2, 0}, {2, 2, 0x81}}},
        {"close twice",
         [](CPath& p) {
             p.LineTo(2, 2);
             p.CloseSubPath();
             p.CloseSubPath();
         },
         {{2, 2, 0}, {2, 2, 0x81}}},
        {"rectangle",
         [](CPath& p) { p.Rectangle(0, 0, 10, 5); },
         {{0, 0, 0}, {10, 0, 1}, {10, 5, 1}, {0, 5, 0x81}}},
        {"rectangle replaces a trailing move",
         [](CPath& p) {
             p.MoveTo(7, 7);
             p.Rectangle(CRect(1, 2, 3, 4));
         },
         {{1, 2, 0}, {3, 2, 1}, {3, 4, 1}, {1, 4, 0x81}}},
        {"rectangle after a closed one",
         [](CPath& p) {
             p.Rectangle(0, 0, 1, 1);
             p.Rectangle(5, 5, 1, 1);
         },
         {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0x81}, {5, 5, 0}, {6, 5, 1}, {6, 6, 1}, {5, 6, 0x81}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPath p;
        c.build(p);
        EXPECT_EQ(c.expected, Vertices(p));
    }
}

TEST(PathTest, ArrayAccessAndEquality) {
    CPath path, same, other;
    for (CPath* p : {&path, &same, &other}) p->Rectangle(0, 0, 10, 5);
    EXPECT_TRUE(path == same);
    // The nines prove that GetAt writes its output for a bad index too: -1 and GetCount() both
    // yield the null vertex.
    CVertex v{9, 9, 9};
    path.GetAt(-1, v);
    EXPECT_EQ(TVertex(0, 0, 0), TVertex(v.x, v.y, v.type));
    path.GetAt(path.GetCount(), v);
    EXPECT_EQ(TVertex(0, 0, 0), TVertex(v.x, v.y, v.type));

    // Index 3 is the corner (0, 5) with type 0x81. Added back as a plain line it lacks the bit,
    // which CloseSubPath restores.
    other.Delete(3);
    EXPECT_FALSE(path == other);
    other.Add({0, 5, CVertex::eLineTo});
    EXPECT_FALSE(path == other);  // same point, no closing bit
    other.CloseSubPath();
    EXPECT_TRUE(path == other);
    // One vertex added and one removed bring the count back to 4, so only comparing the vertices
    // themselves can tell the paths apart.
    other.Add({0, 0, CVertex::eMoveTo});
    other.Delete(1);
    EXPECT_FALSE(path == other);
    other.Clear();
    EXPECT_EQ(0, other.GetCount());
    EXPECT_TRUE(other == CPath());
}

TEST(PathTest, BoundingBoxesIncludeControlPoints) {
    CPath path;
    path.MoveTo(0, 0);
    path.Bezier3To(-5, 10, 20, -3, 8, 8);
    path.Bezier2To(9, 12, 10, 9);
    struct Case {
        int first, last;
        CRect expected;
    };
    // A last index of -1 means the end of the path, and first beyond last gives a zero box. Vertex
    // 3 alone gives {8, 8, 8, 8}, so the box must start from the first vertex in range and not
    // from the origin. INT_MIN to INT_MAX gives the whole path's box, which contains (0, 0)
    // anyway.
    const Case cases[] = {
        {0, -1, {-5, -3, 20, 12}}, {1, 2, {-5, -3, 20, 10}},
        {3, 3, {8, 8, 8, 8}},      {3, 1, {0, 0, 0, 0}},
        {4, 10, {0, 0, 10, 12}},  // past the end reads the null vertex (0, 0)
        {-3, 0, {0, 0, 0, 0}},     {INT_MIN, INT_MAX, {-5, -3, 20, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        CRect box(1, 1, 1, 1);
        path.GetBBox(box, c.first, c.last);
        ExpectBox(c.expected, box);
    }

    CRect box;
    // The y range -3..12 becomes x from 100 - 12 = 88 to 103, and the x range -5..20 becomes y
    // from -10 to 40.
    path.GetBBox(box, CTransformMatrix(0, 2, -1, 0, 100, 0));  // (x, y) -> (100 - y, 2x)
    ExpectBox({88, -10, 103, 40}, box);

    const CPath empty;
    box = CRect(1, 1, 1, 1);
    empty.GetBBox(box);
    ExpectBox({0, 0, 0, 0}, box);
    box = CRect(1, 1, 1, 1);
    empty.GetBBox(box, CTransformMatrix(1, 0, 0, 1, 5, 5));
    ExpectBox({0, 0, 0, 0}, box);
}

// Compares position by position, so the same outline with another starting corner or direction
// fails.
void ExpectCorners(const std::array<CPoint, 4>& expected, const CQuadPoints& quad) {
    const CPoint actual[] = {quad.p1, quad.p2, quad.p3, quad.p4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i].x, actual[i].x) << "corner " << i + 1;
        EXPECT_EQ(expected[i].y, actual[i].y) << "corner " << i + 1;
    }
}

// The points with |x| + |y| <= 2. The area is 8 but the hull's is 16, so (1.5, 1.5) lies in the
// hull yet outside the shape, which tells a hull test from an edge test.
const CQuadPoints kDiamond({0, -2}, {2, 0}, {0, 2}, {-2, 0});

TEST(QuadPointsTest, ConstructionAndHull) {
    const CQuadPoints fromRect(CRect(1, 2, 5, 4));
    ExpectCorners({{{1, 2}, {5, 2}, {5, 4}, {1, 4}}}, fromRect);
    ExpectBox({1, 2, 5, 4}, fromRect.hull);
    EXPECT_EQ(8, fromRect.GetArea());

    const CQuadPoints turned(CRect(0, 0, 4, 2), CTransformMatrix(0, 1, -1, 0, 0, 0));
    ExpectCorners({{{0, 0}, {0, 4}, {-2, 4}, {-2, 0}}}, turned);
    ExpectBox({-2, 0, 0, 4}, turned.hull);
    EXPECT_EQ(8, turned.GetArea());

    ExpectBox({-2, -2, 2, 2}, kDiamond.hull);
    EXPECT_EQ(8, kDiamond.GetArea());
    CQuadPoints moved = kDiamond;
    moved.Transform(CTransformMatrix(1, 0, 0, 1, 10, 0));
    ExpectBox({8, -2, 12, 2}, moved.hull);
    moved.ReverseOrientation();
    ExpectCorners({{{8, 0}, {10, 2}, {12, 0}, {10, -2}}}, moved);
    EXPECT_EQ(0, CQuadPoints().GetArea());
}

TEST(QuadPointsTest, IsRectNeedsAxisParallelSides) {
    struct Case {
        const char* name;
        CQuadPoints quad;
        bool rect;
    };
    // Direction and starting corner do not matter, but the sides must follow the axes: the diamond
    // is a square and still fails. The bow-tie uses a rectangle's corners, but its first side is a
    // diagonal.
    const Case cases[] = {
        {"counter-clockwise", CQuadPoints(CRect(0, 0, 4, 2)), true},
        {"clockwise from the top right", CQuadPoints({4, 2}, {4, 0}, {0, 0}, {0, 2}), true},
        {"vertical first side", CQuadPoints({0, 0}, {0, 2}, {-4, 2}, {-4, 0}), true},
        {"diamond", kDiamond, false},
        {"sheared", CQuadPoints({0, 0}, {4, 0}, {5, 2}, {1, 2}), false},
        {"trapezoid", CQuadPoints({0, 0}, {4, 0}, {3, 2}, {1, 2}), false},
        {"bow-tie", CQuadPoints({0, 0}, {4, 2}, {4, 0}, {0, 2}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rect, c.quad.IsRect()) << c.name;
}

TEST(QuadPointsTest, TopologyCodes) {
    struct Case {
        const char* name;
        CQuadPoints quad;
        CQuadPoints::TTopology code;
    };
    // The bow-ties differ in which sides cross: first and third in the plain one, second and
    // fourth in the turned one. In the concave case (1, 1) lies inside the triangle of the other
    // three corners.
    const Case cases[] = {
        {"counter-clockwise", CQuadPoints(CRect(0, 0, 4, 2)), CQuadPoints::eCounterClockwise},
        {"clockwise", CQuadPoints({0, 0}, {0, 2}, {4, 2}, {4, 0}), CQuadPoints::eClockwise},
        {"bow-tie", CQuadPoints({0, 0}, {4, 2}, {4, 0}, {0, 2}), CQuadPoints::eSelfIntersecting},
        {"turned bow-tie", CQuadPoints({0, 0}, {4, 0}, {0, 2}, {4, 2}), CQuadPoints::eSelfIntersectingTurned},
        {"concave", CQuadPoints({0, 0}, {4, 0}, {1, 1}, {0, 4}), CQuadPoints::eConcave},
        {"three collinear corners", CQuadPoints({0, 0}, {1, 0}, {2, 0}, {1, 5}), CQuadPoints::eDegenerate},
        {"a corner twice", CQuadPoints({0, 0}, {0, 0}, {2, 2}, {0, 2}), CQuadPoints::eDegenerate},
        {"all zero", CQuadPoints(), CQuadPoints::eDegenerate},
    };
    for (const Case& c : cases) EXPECT_EQ(c.code, c.quad.CalculateTopology()) << c.name;
}

TEST(QuadPointsTest, FixQuadOrdersEveryConvexPermutation) {
    // Every order of the corners of a convex quadrilateral, bow-ties and
    // clockwise ones included, becomes the same counter-clockwise outline.
    for (const std::array<CPoint, 4>& shape : {std::array<CPoint, 4>{{{0, 0}, {4, 0}, {4, 2}, {0, 2}}},
                                               std::array<CPoint, 4>{{{0, 0}, {6, 1}, {5, 4}, {1, 3}}}}) {
        std::array<int, 4> order = {0, 1, 2, 3};
        // The first order is sorted, so next_permutation visits all 24 before it returns false: 4
        // counter-clockwise, 4 clockwise and 16 self-intersecting.
        do {
            SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2] << order[3]);
            const CPoint a = shape[order[0]], b = shape[order[1]], c = shape[order[2]], d = shape[order[3]];
            CQuadPoints quad(a, b, c, d);
            const CRect hull = quad.hull;
            ASSERT_TRUE(quad.FixQuad());
            EXPECT_EQ(CQuadPoints::eCounterClockwise, quad.CalculateTopology());
            const CQuadPoints outline(shape[0], shape[1], shape[2], shape[3]);
            // Which corner comes first after FixQuad is left open, so area and direction are
            // compared with the outline. The hull must not change, because the corners are only
            // reordered.
            EXPECT_DOUBLE_EQ(outline.GetArea(), quad.GetArea());
            ExpectBox(hull, quad.hull);

            const std::optional<CQuadPoints> created = CQuadPoints::CreateRect(a, b, c, d);
            ASSERT_TRUE(created);
            ExpectCorners({{quad.p1, quad.p2, quad.p3, quad.p4}}, *created);
            ExpectBox(hull, created->hull);
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST(QuadPointsTest, FixQuadRefusesDegenerateAndConcave) {
    // The last quad is a convex rectangle, but with a height of 1e-7 it is too thin and is refused
    // as well. A refusal leaves the corners as they were, and CreateRect returns an empty
    // optional.
    for (const CQuadPoints& bad :
         {CQuadPoints({0, 0}, {1, 0}, {2, 0}, {1, 5}), CQuadPoints({0, 0}, {4, 0}, {1, 1}, {0, 4}),
          CQuadPoints({0, 0}, {1, 0}, {1, 1e-7}, {0, 1e-7})}) {
        CQuadPoints quad = bad;
        EXPECT_FALSE(quad.FixQuad());
        ExpectCorners({{bad.p1, bad.p2, bad.p3, bad.p4}}, quad);
        EXPECT_FALSE(CQuadPoints::CreateRect(bad.p1, bad.p2, bad.p3, bad.p4));
    }
}

TEST(QuadPointsTest, ContainsTestsSlantedEdges) {
    struct Case {
        CPoint point;
        double tolerance;
        bool contained;
    };
    // On an edge |x| + |y| is 2. The point (1.05, 1) reaches 2.05 and passes only with tolerance
    // 0.1; the four points at 1.5 reach 3, one beyond each edge.
    const Case cases[] = {
        {{0, 0}, 0, true},       {{1.5, 1.5}, 0, false}, {{-1.5, -1.5}, 0, false}, {{1.5, -1.5}, 0, false},
        {{-1.5, 1.5}, 0, false}, {{1.05, 1}, 0, false},  {{1.05, 1}, 0.1, true},   {{0.9, 0.9}, 0, true},
        {{5, 5}, 0, false},      {{0, 1.9}, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.contained, kDiamond.OnContains(c.point, c.tolerance)) << c.point.x << ", " << c.point.y;

    // Axis-parallel edges are left to the hull test.
    EXPECT_TRUE(CQuadPoints(CRect(0, 0, 1, 1)).OnContains(CPoint(5, 5), 0));

    EXPECT_TRUE(kDiamond.OnContains(CQuadPoints(CRect(-0.5, -0.5, 0.5, 0.5)), 0));
    EXPECT_FALSE(kDiamond.OnContains(CQuadPoints(CRect(-0.5, -0.5, 1.5, 1.5)), 0));
    EXPECT_FALSE(kDiamond.OnContains(CQuadPoints(CRect(-0.5, -0.5, 0.5, 2.5)), 0));  // outside the hull
    EXPECT_FALSE(kDiamond.OnContains(CQuadPoints(CRect(-0.1, -0.1, 0.1, 2.05)), 0));
    // The upper corners reach |x| + |y| = 2.15, about 0.106 from the edge at right angles, and
    // still pass with 0.1. The tolerance is therefore not a plain perpendicular distance.
    EXPECT_TRUE(kDiamond.OnContains(CQuadPoints(CRect(-0.1, -0.1, 0.1, 2.05)), 0.1));
}

TEST(QuadPointsTest, Intersects) {
    const CQuadPoints square(CRect(0, 0, 2, 2));
    struct Case {
        const char* name;
        CQuadPoints a, b;
        bool intersect;
    };
    // Touching at x = 2 or x = 0 is no overlap, while containment counts although no edges cross.
    // The box from (1.5, 1.5) overlaps the diamond's hull, but its nearest corner has x + y = 3,
    // beyond the edge at 2; from (0.5, 0.5) the sum is 1, inside.
    const Case cases[] = {
        {"overlapping", square, CQuadPoints(CRect(1, 1, 3, 3)), true},
        {"inside", square, CQuadPoints(CRect(0.5, 0.5, 1, 1)), true},
        {"to the right", square, CQuadPoints(CRect(3, 0, 5, 2)), false},
        {"above", square, CQuadPoints(CRect(0, 3, 2, 5)), false},
        {"touching on the right", square, CQuadPoints(CRect(2, 0, 4, 2)), false},
        {"touching on the left", square, CQuadPoints(CRect(-2, 0, 0, 2)), false},
        {"hulls overlap, slanted edge separates", kDiamond, CQuadPoints(CRect(1.5, 1.5, 3, 3)), false},
        {"over a slanted edge", kDiamond, CQuadPoints(CRect(0.5, 0.5, 3, 3)), true},
        {"below a slanted edge", kDiamond, CQuadPoints(CRect(1.5, -3, 3, -1.5)), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.intersect, c.a.OnIntersects(c.b)) << c.name;
        EXPECT_EQ(c.intersect, c.b.OnIntersects(c.a)) << c.name << ", reversed";
    }
}

TEST(QuadPointsTest, DistanceFrom) {
    const CQuadPoints rect(CRect(0, 0, 10, 5));
    // The rectangle shortcut assumes p1 at the lower left; other starts take the general way.
    const CQuadPoints fromTopRight({10, 5}, {0, 5}, {0, 0}, {10, 0});
    struct Case {
        const char* name;
        const CQuadPoints& quad;
        CPoint point;
        double distance;
    };
    // Off a corner the distances come from 3-4-5 triangles. For the diamond, (2, 2) is (2 + 2 - 2)
    // / sqrt(2) = sqrt(2) from an edge, whereas the nearest point to (5, 0) is the corner (2, 0).
    const Case cases[] = {
        {"left and below", rect, {-3, -4}, 5},
        {"left", rect, {-3, 2}, 3},
        {"left and above", rect, {-3, 9}, 5},
        {"right and below", rect, {13, -4}, 5},
        {"right and above", rect, {13, 9}, 5},
        {"right", rect, {12, 5}, 2},
        {"below", rect, {4, -1}, 1},
        {"above", rect, {4, 7}, 2},
        {"inside", rect, {4, 2}, 0},
        {"on the border", rect, {10, 5}, 0},
        {"diamond: inside", kDiamond, {0.5, 0.5}, 0},
        {"diamond: outside an edge", kDiamond, {2, 2}, std::sqrt(2.0)},
        {"diamond: beyond a corner", kDiamond, {5, 0}, 3},
        {"from the top right: left", fromTopRight, {-3, 2}, 3},
        {"from the top right: right and above", fromTopRight, {13, 9}, 5},
        {"from the top right: inside", fromTopRight, {4, 2}, 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.distance, c.quad.DistanceFrom(c.point)) << c.name;
}

TEST(QuadPointsTest, InflateRoundsOutward) {
    CQuadPoints rect(CRect(0.2, 0.7, 9.5, 3.1));
    rect.Inflate();
    ExpectCorners({{{0, 0}, {10, 0}, {10, 4}, {0, 4}}}, rect);
    ExpectBox({0, 0, 10, 4}, rect.hull);

    // A rectangle given clockwise comes out counter-clockwise from the lower left.
    CQuadPoints clockwise({9.5, 3.1}, {9.5, 0.7}, {0.2, 0.7}, {0.2, 3.1});
    clockwise.Inflate();
    ExpectCorners({{{0, 0}, {10, 0}, {10, 4}, {0, 4}}}, clockwise);

    // Not a rectangle, so each corner goes to whole coordinates by itself and keeps its place in
    // the order. The hull has to follow the new corners.
    CQuadPoints slanted({0.2, 0.3}, {5.5, 0.7}, {6.4, 4.6}, {-1.5, 3.5});
    slanted.Inflate();
    ExpectCorners({{{0, 0}, {6, 1}, {7, 5}, {-2, 4}}}, slanted);
    ExpectBox({-2, 0, 7, 5}, slanted.hull);
}

}  // namespace
}  // namespace ZAZ
