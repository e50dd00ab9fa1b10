// Geometric value types of the whole library: points, rectangles and affine
// transformation matrices in the PDF convention.
//
// All are plain values of doubles, copied freely; none is reference-counted.
// A matrix (a, b, c, d, e, f) maps (x, y) to (a·x + c·y + e, b·x + d·y + f),
// the row vector [x y 1] times [a b 0; c d 0; e f 1]. Operations that combine
// matrices put the new transformation in front (it acts first on a point),
// except RightMultiply. Nothing here allocates, throws or reports errors;
// operations that can fail say so in their return value.
#pragma once

namespace ZAZ {

// Below this magnitude a determinant counts as zero.
inline constexpr double s_dEpsilon = 1e-15;

class CPoint {
public:
    constexpr CPoint() = default;
    constexpr CPoint(double x, double y) : x(x), y(y) {}

    // Euclidean distance.
    double Distance(const CPoint& other) const;

    double x = 0;
    double y = 0;
};

class CRect {
public:
    constexpr CRect() = default;
    constexpr CRect(double left, double bottom, double right, double top)
        : left(left), bottom(bottom), right(right), top(top) {}

    // Swaps the sides so that left <= right and bottom <= top.
    void Normalize();

    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
};

class CTransformMatrix {
public:
    // The eight axis-aligned orientations, numbered as TIFF numbers them;
    // each maps the unit square onto itself.
    enum TOrientation {
        eTopLeft = 1,
        eTopRight = 2,
        eBottomRight = 3,
        eBottomLeft = 4,
        eLeftTop = 5,
        eRightTop = 6,
        eRightBottom = 7,
        eLeftBottom = 8,
    };

    static const CTransformMatrix Identity;

    // The identity.
    constexpr CTransformMatrix() = default;
    constexpr CTransformMatrix(double a, double b, double c, double d, double e, double f)
        : a(a), b(b), c(c), d(d), e(e), f(f) {}
    // Turns a page box that starts at the origin by a multiple of 90 degrees
    // (any sign) so that the turned box starts at the origin again; other
    // angles give the identity.
    CTransformMatrix(int degrees, const CRect& box);

    bool IsIdentity() const;
    // Axis-aligned without skew (|value| < s_dEpsilon counts as zero).
    bool IsSimple() const;
    // Invertible (|determinant| > s_dEpsilon) with a translation that is a number.
    bool IsValid() const;

    // Transforms count points in place; nothing when count <= 0.
    void Transform(CPoint* points, int count) const;
    // The bounding box of the transformed corners; the identity leaves the
    // rectangle as it is, even unnormalised.
    void Transform(CRect& rect) const;

    void Translate(double tx, double ty);
    void Scale(double sx, double sy);
    // Multiples of 90 degrees are exact; other angles go through radians.
    void Rotate(int degrees);
    void Rotate(double radians);
    void Skew(double alpha, double beta);

    // this := m × this (m acts first). Concatenate and LeftMultiply are one operation.
    void Concatenate(const CTransformMatrix& m);
    void LeftMultiply(const CTransformMatrix& m) { Concatenate(m); }
    // this := this × m (this acts first).
    void RightMultiply(const CTransformMatrix& m);

    // False, leaving the matrix, when it is singular (|det| <= s_dEpsilon).
    bool Invert();

    // Pixel size that rect covers when drawn with this matrix. False (with
    // width 1, and height 1 if it was 0) when no width results, which is
    // also the case when a corner's image lies beyond integer range.
    bool GetBitmapDimensions(const CRect& rect, int& width, int& height) const;

    TOrientation GetOrientation() const;
    // Codes outside 2 to 8 set the identity.
    void SetOrientation(int code);

    // Angle of the image of the x axis, of the y axis, and their mean (with
    // the y angle's sign chosen so that a pure rotation by θ gives θ).
    double GetXSkew() const;
    double GetYSkew() const;
    double GetRotation() const;
    // A rotation (possibly scaled) gives its angle and zero skews; anything
    // else gives rotation 0 and both skew angles. Always true.
    bool GetRotationAndSkew(double& rotation, double& xSkew, double& ySkew) const;

    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double e = 0;
    double f = 0;
};

}  // namespace ZAZ
