// Geometric value types of the whole library: points, rectangles and affine
// transformation matrices in the PDF convention; paths of lines and Bézier
// curves; and quadrilaterals as PDF annotations use them.
//
// All are plain values, copied freely; none is reference-counted. Growing a
// path may throw the static out-of-memory error as the library's arrays do.
// A matrix (a, b, c, d, e, f) maps (x, y) to (a·x + c·y + e, b·x + d·y + f),
// the row vector [x y 1] times [a b 0; c d 0; e f 1]. Operations that combine
// matrices put the new transformation in front (it acts first on a point),
// except RightMultiply. Nothing here allocates, throws or reports errors;
// operations that can fail say so in their return value.
#pragma once

#include <cstdint>
#include <optional>

#include "radeze/bsecoll.h"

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

// A width and a height, such as the step between pattern cells.
class CSize {
public:
    constexpr CSize() = default;
    constexpr CSize(double width, double height) : width(width), height(height) {}

    double width = 0;
    double height = 0;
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

// One point of a path with the kind of segment it ends.
struct CVertex {
    enum TType : std::uint8_t {
        eMoveTo = 0,
        eLineTo = 1,
        eBezier2 = 2,   // control point, end point
        eBezier3 = 3,   // two control points, end point
        eClose = 0x80,  // added to a type: the vertex closes its subpath
    };

    double x = 0;
    double y = 0;
    std::uint8_t type = eMoveTo;
};

// Vertices of moves, lines, quadratic and cubic Bézier curves and closed
// subpaths. Indexes outside the path read CBasicArray<CVertex>::null.
class CPath : public CBasicArray<CVertex> {
public:
    int GetCount() const { return size(); }
    void GetAt(int i, CVertex& vertex) const { vertex = (*this)[i]; }
    void Add(const CVertex& vertex) { push_back(vertex); }

    // A move right after a move replaces it.
    void MoveTo(double x, double y);
    // Segments start with a move when the path is empty or its last subpath
    // is closed: lines from the start of the closed subpath, curves from its
    // closing point.
    void LineTo(double x, double y);
    void Bezier2To(double x1, double y1, double x2, double y2);
    void Bezier3To(double x1, double y1, double x2, double y2, double x3, double y3);
    // Marks the last vertex as closing; a lone move gets a closing line to itself.
    void CloseSubPath();
    // A closed subpath counter-clockwise from (x, y) (or the lower left corner).
    void Rectangle(double x, double y, double width, double height);
    void Rectangle(const CRect& rect);

    // Bounds of vertices first to last (-1: the last vertex), control points
    // included; (0, 0, 0, 0) when last < first. Indexes outside the path
    // count as the null vertex (0, 0).
    void GetBBox(CRect& rect, int first = 0, int last = -1) const;
    // Bounds of all vertices transformed by matrix; (0, 0, 0, 0) when empty.
    void GetBBox(CRect& rect, const CTransformMatrix& matrix) const;

    // Same vertices, types and exactly equal coordinates.
    bool operator==(const CPath& other) const;

private:
    bool LastClosesSubPath() const;
    // Starts a curve at (x, y) on an empty path, else after a closed subpath at its closing point.
    void BeginCurve(double x, double y);
};

// A quadrilateral p1 → p2 → p3 → p4 with its axis-aligned hull. The
// operations expect counter-clockwise corners in a y-up system; FixQuad and
// CreateRect establish that order.
class CQuadPoints {
public:
    // Codes of CalculateTopology.
    enum TTopology {
        eClockwise = 0,
        eCounterClockwise = 1,
        eSelfIntersectingTurned = 2,  // the turns at p2 and p3 differ in sign
        eSelfIntersecting = 3,        // the turns at p2 and p3 agree in sign
        eConcave = 4,
        eDegenerate = 5,
    };

    CQuadPoints() = default;
    explicit CQuadPoints(const CRect& rect) { Set(rect); }
    CQuadPoints(const CPoint& p1, const CPoint& p2, const CPoint& p3, const CPoint& p4) {
        Set(p1, p2, p3, p4);
    }
    CQuadPoints(const CRect& rect, const CTransformMatrix& matrix) { Set(rect, matrix); }

    // Corners from the lower left counter-clockwise; the hull is the rectangle.
    void Set(const CRect& rect);
    void Set(const CPoint& p1, const CPoint& p2, const CPoint& p3, const CPoint& p4);
    // The rectangle's corners transformed by matrix.
    void Set(const CRect& rect, const CTransformMatrix& matrix);
    void SetHull();
    void Transform(const CTransformMatrix& matrix);
    // p4, p3, p2, p1.
    void ReverseOrientation();

    // A parallelogram with axis-parallel sides (exact comparisons).
    bool IsRect() const;
    double GetArea() const;
    TTopology CalculateTopology() const;

    // Whether the slanted edges admit the point; the caller tests the hull
    // widened by tolerance first.
    bool OnContains(const CPoint& point, double tolerance) const;
    // Whether every corner of quad lies in the widened hull and passes the edge test.
    bool OnContains(const CQuadPoints& quad, double tolerance) const;
    // False when an edge of either quadrilateral separates them.
    bool OnIntersects(const CQuadPoints& quad) const;
    // 0 inside.
    double DistanceFrom(const CPoint& point) const;
    // Rounds the corners outward to whole numbers.
    void Inflate();
    // Reorders the corners counter-clockwise and convex when possible;
    // false, unchanged, for degenerate and concave quadrilaterals.
    bool FixQuad();
    // The quadrilateral of the points ordered as FixQuad orders it, or
    // nothing when they are degenerate or concave.
    static std::optional<CQuadPoints> CreateRect(const CPoint& p1, const CPoint& p2, const CPoint& p3,
                                                 const CPoint& p4);

    CPoint p1, p2, p3, p4;
    CRect hull;

private:
    // Corners with p1 lower left, p2 lower right, p3 upper right, p4 upper left.
    bool IsUprightRect() const;
    double DistanceFromUprightRect(const CPoint& point) const;
    // The cross products of the edges at p2, p3, p4 and p1.
    void GetTurns(double turns[4]) const;
    // Whether one of this quadrilateral's edges has all of points on its outer side.
    bool HasSeparatingEdge(const CPoint (&points)[4]) const;
};

}  // namespace ZAZ
