#include "radeze/bsegraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace ZAZ {
namespace {

constexpr double kPi = std::numbers::pi;

void ExpectSame(const CTransformMatrix& expected, const CTransformMatrix& actual, double tolerance = 0) {
    EXPECT_NEAR(expected.a, actual.a, tolerance);
    EXPECT_NEAR(expected.b, actual.b, tolerance);
    EXPECT_NEAR(expected.c, actual.c, tolerance);
    EXPECT_NEAR(expected.d, actual.d, tolerance);
    EXPECT_NEAR(expected.e, actual.e, tolerance);
    EXPECT_NEAR(expected.f, actual.f, tolerance);
}

CPoint Mapped(const CTransformMatrix& m, CPoint p) {
    m.Transform(&p, 1);
    return p;
}

TEST(TransformMatrixTest, QuarterTurnsAreExact) {
    const CTransformMatrix start(1.1, 0.3, -2.7, 0.9, 5, 6);
    CTransformMatrix m = start;
    for (int i = 0; i < 4; ++i)
        m.Rotate(90);
    ExpectSame(start, m);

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
    const Case cases[] = {
        {0, {1, 0, 0, 1, 0, 0}},        {90, {0, -1, 1, 0, 0, 612}},    {180, {-1, 0, 0, -1, 612, 792}},
        {270, {0, 1, -1, 0, 792, 0}},   {-90, {0, 1, -1, 0, 792, 0}},   {450, {0, -1, 1, 0, 0, 612}},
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
    const CPoint expected = Mapped(m, Mapped(n, {1.5, -2}));
    m.Concatenate(n);
    const CPoint actual = Mapped(m, {1.5, -2});
    EXPECT_DOUBLE_EQ(expected.x, actual.x);
    EXPECT_DOUBLE_EQ(expected.y, actual.y);
}

TEST(TransformMatrixTest, TranslateScaleAndSkewActFirst) {
    CTransformMatrix m(0, 1, -1, 0, 5, 5);
    m.Translate(1, 2);
    ExpectSame({0, 1, -1, 0, 3, 6}, m);
    m.Scale(2, 3);
    ExpectSame({0, 2, -3, 0, 3, 6}, m);

    CTransformMatrix skew;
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
    const Case cases[] = {
        {{2, 0, 0, 4, 10, -8}, true},
        {{1, 2, 3, 4, 5, 6}, true},
        {{0, -1, 1, 0, 0, 612}, true},
        {{1e-8, 0, 0, 1e-8, 1, 1}, false},  // determinant 1e-16
        {{1, 2, 2, 4, 0, 0}, false},
        {{0, 0, 0, 0, 0, 0}, false},
        {{nan, 0, 0, 1, 0, 0}, false},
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
    const Case cases[] = {
        {{1, 0, 0, 1, 0, 0}, true, true, true},
        {{2, 0, 0, -3, 4, 5}, false, true, true},
        {{0, 1, -1, 0, 0, 0}, false, true, true},
        {{1, 1e-16, 0, 1, 0, 0}, false, true, true},
        {{1, 0.5, 0, 1, 0, 0}, false, false, true},
        {{0, 1, 0, 0, 0, 0}, false, false, false},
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
    const CTransformMatrix table[] = {
        {1, 0, 0, 1, 0, 0},  {-1, 0, 0, 1, 1, 0},  {-1, 0, 0, -1, 1, 1}, {1, 0, 0, -1, 0, 1},
        {0, -1, -1, 0, 1, 1}, {0, -1, 1, 0, 0, 1}, {0, 1, 1, 0, 0, 0},   {0, 1, -1, 0, 1, 0},
    };
    for (int code = 1; code <= 8; ++code) {
        SCOPED_TRACE(code);
        CTransformMatrix m(3, 3, 3, 3, 3, 3);
        m.SetOrientation(code);
        ExpectSame(table[code - 1], m);
        EXPECT_EQ(code, m.GetOrientation());
    }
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
    auto rotated = [](double radians, double sx, double sy) {
        CTransformMatrix m;
        m.Rotate(radians);
        m.Scale(sx, sy);
        return m;
    };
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
    EXPECT_NEAR(2 * kPi / 3, rotated(2 * kPi / 3, 1, 1).GetRotation(), 1e-15);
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

}  // namespace
}  // namespace ZAZ
