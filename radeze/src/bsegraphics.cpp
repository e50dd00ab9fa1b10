/*
 * Affine matrices, vector paths and quadrilaterals in double precision. A matrix takes a point to
 * (a*x + c*y + e, b*x + d*y + f); Translate, Scale, Rotate, Skew and Concatenate put the new step
 * before the existing ones, while RightMultiply puts it after. A path is a list of typed vertices
 * in which closing is a flag on the last vertex of a subpath. A quadrilateral keeps its corners
 * together with their bounding box in hull, and its containment, intersection and distance tests
 * rely on that box being current and on counter-clockwise corners, the order FixQuad establishes.
 */
#include "radeze/bsegraphics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

namespace ZAZ {

namespace {

CPoint Apply(const CTransformMatrix& m, double x, double y) {
    return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

// Grows box to take in the point.
void Extend(CRect& box, double x, double y) {
    box.left = std::min(box.left, x);
    box.bottom = std::min(box.bottom, y);
    box.right = std::max(box.right, x);
    box.top = std::max(box.top, y);
}

// The box of points, which must not be empty.
template <std::size_t N>
CRect BoundingBox(const CPoint (&points)[N]) {
    CRect box(points[0].x, points[0].y, points[0].x, points[0].y);
    for (const CPoint& p : points) Extend(box, p.x, p.y);
    return box;
}

// Brings any angle into 0 to 359 degrees.
int NormalizeDegrees(int degrees) {
    // The remainder takes the sign of the dividend: -90 % 360 is -90, which becomes 270.
    const int turned = degrees % 360;
    return turned < 0 ? turned + 360 : turned;
}

// Integer pixel coordinate of an image coordinate (shifted so that small
// negative coordinates truncate like positive ones), or nothing when it lies
// beyond integer range or is not a number.
std::optional<long long> PixelCoordinate(double value) {
    // Plain truncation would put -0.5 and 0.5 both on 0; shifted, they give 32767 and 32768. The
    // shift cancels out in the differences PixelSpan takes.
    const double shifted = std::trunc(value + 32768.0);
    // The negated comparison also refuses NaN, which compares false with everything.
    if (!(std::fabs(shifted) <= INT_MAX)) return std::nullopt;
    return static_cast<long long>(shifted);
}

// Pixels spanned from one image point to another, or 0 when that is not an int.
int PixelSpan(const CPoint& from, const CPoint& to) {
    const auto x0 = PixelCoordinate(from.x), y0 = PixelCoordinate(from.y);
    const auto x1 = PixelCoordinate(to.x), y1 = PixelCoordinate(to.y);
    if (!x0 || !y0 || !x1 || !y1) return 0;
    // Both end pixels count, so coordinates 0 and 99 span 100. The longer axis decides, and 64
    // bits hold the difference of two ints of opposite sign.
    const long long span = std::max(std::llabs(*x1 - *x0), std::llabs(*y1 - *y0)) + 1;
    return span <= INT_MAX ? static_cast<int>(span) : 0;
}

// Angle of a matrix axis from its two components: `along` the component that
// a pure rotation keeps as cosine, `across` the sine component.
double AxisAngle(double along, double across, bool negate) {
    double angle =
        std::fabs(along) > 1e-6 ? std::atan(std::fabs(across) / std::fabs(along)) : std::numbers::pi / 2;
    if (negate) angle = -angle;
    // The arctangent saw only magnitudes, so the left half plane is mirrored here: (-1, 1) gives
    // pi - pi/4, or pi + pi/4 with negate. Results therefore run from -pi/2 to 3*pi/2, not from
    // -pi to pi.
    if (along < 0) angle = std::numbers::pi - angle;
    return angle;
}

}  // namespace

const CTransformMatrix CTransformMatrix::Identity{};

double CPoint::Distance(const CPoint& other) const {
    return std::hypot(other.x - x, other.y - y);
}

void CRect::Normalize() {
    if (left > right) std::swap(left, right);
    if (bottom > top) std::swap(bottom, top);
}

// Turns a box that starts at the origin clockwise and shifts it back to the origin. For a box 200
// wide and 100 high, 90 degrees takes (200, 0) to (0, 0) and (0, 100) to (100, 200). Angles other
// than 90, 180 and 270 set nothing here.
CTransformMatrix::CTransformMatrix(int degrees, const CRect& box) {
    switch (NormalizeDegrees(degrees)) {
        case 90:
            *this = {0, -1, 1, 0, 0, box.right};
            break;
        case 180:
            *this = {-1, 0, 0, -1, box.right, box.top};
            break;
        case 270:
            *this = {0, 1, -1, 0, box.top, 0};
            break;
        default:
            break;
    }
}

bool CTransformMatrix::IsIdentity() const {
    return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0;
}

// Holds for scaling or mirroring along the axes, with or without a quarter turn, so an upright
// rectangle stays upright. The offsets e and f play no part.
bool CTransformMatrix::IsSimple() const {
    const auto zero = [](double v) { return std::fabs(v) < s_dEpsilon; };
    return (!zero(a) && !zero(d) && zero(b) && zero(c)) || (zero(a) && zero(d) && !zero(b) && !zero(c));
}

bool CTransformMatrix::IsValid() const {
    return std::fabs(a * d - b * c) > s_dEpsilon && !std::isnan(e + f);
}

void CTransformMatrix::Transform(CPoint* points, int count) const {
    for (int i = 0; i < count; ++i) points[i] = Apply(*this, points[i].x, points[i].y);
}

void CTransformMatrix::Transform(CRect& rect) const {
    // Identity leaves the rectangle exactly as it is, even with swapped edges, whereas the path
    // below returns ordered edges.
    if (IsIdentity()) return;
    const CPoint corners[] = {Apply(*this, rect.left, rect.bottom), Apply(*this, rect.right, rect.bottom),
                              Apply(*this, rect.right, rect.top), Apply(*this, rect.left, rect.top)};
    rect = BoundingBox(corners);
}

// The offset is measured in the coordinates that go into the matrix: with a = d = 2, moving by 5
// in x adds 10 to e.
void CTransformMatrix::Translate(double tx, double ty) {
    e += tx * a + ty * c;
    f += tx * b + ty * d;
}

void CTransformMatrix::Scale(double sx, double sy) {
    a *= sx;
    b *= sx;
    c *= sy;
    d *= sy;
}

// An int argument means degrees and a double means radians, so Rotate(90) and Rotate(90.0) differ.
// Quarter turns only exchange entries and signs, free of the rounding that sine and cosine bring.
void CTransformMatrix::Rotate(int degrees) {
    const double oldA = a, oldB = b;
    switch (const int normalized = NormalizeDegrees(degrees)) {
        case 0:
            break;
        case 90:
            a = c, b = d;
            c = -oldA, d = -oldB;
            break;
        case 180:
            a = -a, b = -b, c = -c, d = -d;
            break;
        case 270:
            a = -c, b = -d;
            c = oldA, d = oldB;
            break;
        default:
            Rotate(normalized * std::numbers::pi / 180);
            break;
    }
}

void CTransformMatrix::Rotate(double radians) {
    const double s = std::sin(radians), k = std::cos(radians);
    const double oldA = a, oldB = b;
    a = k * oldA + s * c;
    b = k * oldB + s * d;
    c = -s * oldA + k * c;
    d = -s * oldB + k * d;
}

void CTransformMatrix::Skew(double alpha, double beta) {
    const double ta = std::tan(alpha), tb = std::tan(beta);
    const CTransformMatrix old = *this;
    a = old.a + ta * old.c;
    b = old.b + ta * old.d;
    c = tb * old.a + old.c;
    d = tb * old.b + old.d;
}

// Points pass through m first and then through the old matrix. The entries are overwritten one by
// one while later lines still need the former values, hence the copy.
void CTransformMatrix::Concatenate(const CTransformMatrix& m) {
    const CTransformMatrix old = *this;
    a = m.a * old.a + m.b * old.c;
    b = m.a * old.b + m.b * old.d;
    c = m.c * old.a + m.d * old.c;
    d = m.c * old.b + m.d * old.d;
    e = m.e * old.a + m.f * old.c + old.e;
    f = m.e * old.b + m.f * old.d + old.f;
}

void CTransformMatrix::RightMultiply(const CTransformMatrix& m) {
    CTransformMatrix product = m;
    product.Concatenate(*this);
    *this = product;
}

// A matrix with a determinant near zero or NaN is left unchanged. {2, 0, 0, 4, 10, 20} has
// determinant 8 and becomes {0.5, 0, 0, 0.25, -5, -5}, which takes (10, 20) back to (0, 0).
bool CTransformMatrix::Invert() {
    const double det = a * d - b * c;
    if (!(std::fabs(det) > s_dEpsilon)) return false;
    *this = {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
    return true;
}

bool CTransformMatrix::GetBitmapDimensions(const CRect& rect, int& width, int& height) const {
    // The sizes follow the transformed bottom and left edges, so a turned image keeps its own
    // width and height rather than those of the box around it.
    const CPoint origin = Apply(*this, rect.left, rect.bottom);
    width = PixelSpan(origin, Apply(*this, rect.right, rect.bottom));
    height = PixelSpan(origin, Apply(*this, rect.left, rect.top));
    if (width != 0) return true;
    width = 1;
    if (height == 0) height = 1;
    return false;
}

CTransformMatrix::TOrientation CTransformMatrix::GetOrientation() const {
    // A b larger than d means that the axes are exchanged, and then the signs of b and c tell the
    // mirroring instead of those of a and d.
    if (std::fabs(b) > std::fabs(d)) {
        if (b < 0) return c < 0 ? eLeftTop : eRightTop;
        return c < 0 ? eLeftBottom : eRightBottom;
    }
    if (a < 0) return d < 0 ? eBottomRight : eTopRight;
    return d < 0 ? eBottomLeft : eTopLeft;
}

void CTransformMatrix::SetOrientation(int code) {
    if (code < eTopRight || code > eLeftBottom) {
        *this = Identity;
        return;
    }
    // The flips belong to the source axes, also when these are exchanged. A flipped axis maps x to
    // 1 - x, so the unit square lands on itself. GetOrientation reads the same code back from each
    // matrix built below.
    const bool flipX = code == eTopRight || code == eBottomRight || code == eLeftTop || code == eRightTop;
    const bool flipY = code == eBottomRight || code == eBottomLeft || code == eLeftTop || code == eLeftBottom;
    const bool transpose = code >= eLeftTop;
    const double xScale = flipX ? -1 : 1, xShift = flipX ? 1 : 0;
    const double yScale = flipY ? -1 : 1, yShift = flipY ? 1 : 0;
    if (transpose)
        *this = {0, xScale, yScale, 0, yShift, xShift};
    else
        *this = {xScale, 0, 0, yScale, xShift, yShift};
}

double CTransformMatrix::GetXSkew() const {
    return AxisAngle(a, b, b < 0);
}

double CTransformMatrix::GetYSkew() const {
    return AxisAngle(d, c, c < 0);
}

double CTransformMatrix::GetRotation() const {
    // In a pure rotation c is minus the sine, so the sign test is the opposite of the one in
    // GetYSkew. Both angles then agree, and their mean is the rotation.
    return (GetXSkew() + AxisAngle(d, c, c >= 0)) / 2;
}

bool CTransformMatrix::GetRotationAndSkew(double& rotation, double& xSkew, double& ySkew) const {
    const double x = GetXSkew(), y = GetYSkew();
    // A turn by 30 degrees gives x = pi/6 and y = -pi/6. A half turn gives pi for both, which are
    // not opposites and need the second test.
    const bool isRotation = y == -x || (std::fabs(x) == std::numbers::pi && std::fabs(y) == std::numbers::pi);
    rotation = isRotation ? x : 0;
    xSkew = isRotation ? 0 : x;
    ySkew = isRotation ? 0 : y;
    return true;
}

// Paths

void CPath::MoveTo(double x, double y) {
    // Consecutive moves collapse into one, so an unused start point leaves no vertex behind.
    if (GetCount() > 0) {
        CVertex& last = (*this)[GetCount() - 1];
        if (last.type == CVertex::eMoveTo) {
            last.x = x;
            last.y = y;
            return;
        }
    }
    Add({x, y, CVertex::eMoveTo});
}

bool CPath::LastClosesSubPath() const {
    return GetCount() > 0 && ((*this)[GetCount() - 1].type & CVertex::eClose);
}

void CPath::LineTo(double x, double y) {
    if (GetCount() == 0) {
        Add({x, y, CVertex::eMoveTo});
    } else if (LastClosesSubPath()) {
        // A line after a closed subpath continues from that subpath's start, so its move vertex is
        // repeated. The exact comparison finds it because CloseSubPath puts no flag on a move.
        for (int i = GetCount() - 1; i >= 0; --i) {
            if ((*this)[i].type == CVertex::eMoveTo) {
                Add((*this)[i]);
                break;
            }
        }
    }
    Add({x, y, CVertex::eLineTo});
}

void CPath::BeginCurve(double x, double y) {
    if (GetCount() == 0) {
        Add({x, y, CVertex::eMoveTo});
    } else if (LastClosesSubPath()) {
        const CVertex& closing = (*this)[GetCount() - 1];
        Add({closing.x, closing.y, CVertex::eMoveTo});
    }
}

void CPath::Bezier2To(double x1, double y1, double x2, double y2) {
    BeginCurve(x1, y1);
    Add({x1, y1, CVertex::eBezier2});
    Add({x2, y2, CVertex::eBezier2});
}

void CPath::Bezier3To(double x1, double y1, double x2, double y2, double x3, double y3) {
    BeginCurve(x1, y1);
    Add({x1, y1, CVertex::eBezier3});
    Add({x2, y2, CVertex::eBezier3});
    Add({x3, y3, CVertex::eBezier3});
}

void CPath::CloseSubPath() {
    if (GetCount() == 0) return;
    CVertex& last = (*this)[GetCount() - 1];
    // A lone move gets a line of zero length to carry the flag. Move vertices thus stay unflagged,
    // which the comparisons in MoveTo and LineTo depend on.
    if (last.type != CVertex::eMoveTo)
        last.type |= CVertex::eClose;
    else
        Add({last.x, last.y, CVertex::eLineTo | CVertex::eClose});
}

void CPath::Rectangle(double x, double y, double width, double height) {
    MoveTo(x, y);
    LineTo(x + width, y);
    LineTo(x + width, y + height);
    LineTo(x, y + height);
    CloseSubPath();
}

void CPath::Rectangle(const CRect& rect) {
    MoveTo(rect.left, rect.bottom);
    LineTo(rect.right, rect.bottom);
    LineTo(rect.right, rect.top);
    LineTo(rect.left, rect.top);
    CloseSubPath();
}

void CPath::GetBBox(CRect& rect, int first, int last) const {
    const int count = GetCount();
    if (last == -1) last = count - 1;
    if (last < first) {
        rect = CRect();
        return;
    }
    // The box starts inside out, so that the first vertex replaces all four sides.
    CRect box(1e15, 1e15, -1e15, -1e15);
    for (int i = std::max(first, 0); i <= std::min(last, count - 1); ++i)
        Extend(box, (*this)[i].x, (*this)[i].y);
    // Indexes outside the path read as the null vertex; one look at it is enough.
    if (first < 0 || last >= count) Extend(box, null.x, null.y);
    rect = box;
}

void CPath::GetBBox(CRect& rect, const CTransformMatrix& matrix) const {
    if (GetCount() == 0) {
        rect = CRect();
        return;
    }
    const CPoint start = Apply(matrix, (*this)[0].x, (*this)[0].y);
    rect = CRect(start.x, start.y, start.x, start.y);
    for (const CVertex& vertex : *this) {
        // Vertices are transformed before they are boxed, which under rotation is tighter than
        // transforming a finished box. Control points count too, so the box encloses the curves
        // but may be larger than they are.
        const CPoint p = Apply(matrix, vertex.x, vertex.y);
        Extend(rect, p.x, p.y);
    }
}

bool CPath::operator==(const CPath& other) const {
    if (GetCount() != other.GetCount()) return false;
    for (int i = 0; i < GetCount(); ++i) {
        const CVertex &v = (*this)[i], &w = other[i];
        if (v.type != w.type || v.x != w.x || v.y != w.y) return false;
    }
    return true;
}

// Quadrilaterals

namespace {

double Cross(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

// (n − v) × (p − v): positive when v turns counter-clockwise from p to n.
double Turn(const CPoint& v, const CPoint& n, const CPoint& p) {
    return Cross(n.x - v.x, n.y - v.y, p.x - v.x, p.y - v.y);
}

double SquaredDistance(const CPoint& a, const CPoint& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// This bounds a cross product, twice the area of a triangle, while kEdgeEpsilon bounds a
// difference of coordinates.
constexpr double kTurnEpsilon = 1e-6;
constexpr double kEdgeEpsilon = 1e-5;

}  // namespace

void CQuadPoints::Set(const CRect& rect) {
    p1 = {rect.left, rect.bottom};
    p2 = {rect.right, rect.bottom};
    p3 = {rect.right, rect.top};
    p4 = {rect.left, rect.top};
    hull = rect;
}

void CQuadPoints::Set(const CPoint& q1, const CPoint& q2, const CPoint& q3, const CPoint& q4) {
    p1 = q1, p2 = q2, p3 = q3, p4 = q4;
    SetHull();
}

void CQuadPoints::Set(const CRect& rect, const CTransformMatrix& matrix) {
    Set(rect);
    Transform(matrix);
}

void CQuadPoints::SetHull() {
    hull = BoundingBox({p1, p2, p3, p4});
}

void CQuadPoints::Transform(const CTransformMatrix& matrix) {
    for (CPoint* p : {&p1, &p2, &p3, &p4}) matrix.Transform(p, 1);
    SetHull();
}

void CQuadPoints::ReverseOrientation() {
    // The corners only trade places, so hull still holds.
    std::swap(p1, p4);
    std::swap(p2, p3);
}

bool CQuadPoints::IsRect() const {
    // Any starting corner and either direction will do, but the sides must be parallel to the
    // axes; a rectangle at a slant is refused.
    const bool parallelogram = p2.x - p1.x == p3.x - p4.x && p2.y - p1.y == p3.y - p4.y &&
                               p3.x - p2.x == p4.x - p1.x && p3.y - p2.y == p4.y - p1.y;
    return parallelogram && ((p2.x == p1.x && p3.y == p2.y) || (p2.y == p1.y && p3.x == p2.x));
}

bool CQuadPoints::IsUprightRect() const {
    return p1.y == p2.y && p2.x == p3.x && p3.y == p4.y && p4.x == p1.x && p1.x <= p2.x && p1.y <= p4.y;
}

double CQuadPoints::GetArea() const {
    // The sign of the sum depends on the direction of the corners, hence the absolute value. For
    // (0, 0), (10, 0), (10, 5), (0, 5) it is 100 and the area 50.
    const double twice = Cross(p1.x, p1.y, p2.x, p2.y) + Cross(p2.x, p2.y, p3.x, p3.y) +
                         Cross(p3.x, p3.y, p4.x, p4.y) + Cross(p4.x, p4.y, p1.x, p1.y);
    return std::fabs(twice) / 2;
}

void CQuadPoints::GetTurns(double turns[4]) const {
    turns[0] = Turn(p2, p3, p1);
    turns[1] = Turn(p3, p4, p2);
    turns[2] = Turn(p4, p1, p3);
    turns[3] = Turn(p1, p2, p4);
}

CQuadPoints::TTopology CQuadPoints::CalculateTopology() const {
    double turns[4];
    GetTurns(turns);
    int positive = 0;
    for (double turn : turns) {
        // Catches NaN as well. One corner in line with its neighbors is enough to make the whole
        // shape degenerate.
        if (!(std::fabs(turn) >= kTurnEpsilon)) return eDegenerate;
        positive += turn > 0;
    }
    switch (positive) {
        case 4:
            return eCounterClockwise;
        case 0:
            return eClockwise;
        case 2:
            // Equal signs at p2 and p3 mean that side p1-p2 crosses p3-p4; otherwise p2-p3 crosses
            // p4-p1.
            return (turns[0] > 0) == (turns[1] > 0) ? eSelfIntersecting : eSelfIntersectingTurned;
        default:
            return eConcave;
    }
}

bool CQuadPoints::FixQuad() {
    // Copies, because order overwrites the corners. Since it only rearranges them, hull needs no
    // update; concave and degenerate shapes return false with their corners as they were.
    const CPoint a = p1, b = p2, c = p3, d = p4;
    const auto order = [this](const CPoint& q1, const CPoint& q2, const CPoint& q3, const CPoint& q4) {
        p1 = q1, p2 = q2, p3 = q3, p4 = q4;
        return true;
    };
    switch (CalculateTopology()) {
        case eCounterClockwise:
            return true;
        case eClockwise:
            return order(d, c, b, a);
        case eSelfIntersecting:
            // For a = (0, 0), b = (1, 1), c = (1, 0), d = (0, 1) the turn at c is 1, so the order
            // becomes a, c, b, d, a counter-clockwise square. The other branch serves the mirrored
            // bow tie.
            return Turn(c, b, a) < 0 ? order(d, b, c, a) : order(a, c, b, d);
        case eSelfIntersectingTurned:
            return Turn(d, b, c) < 0 ? order(a, b, d, c) : order(c, d, b, a);
        default:
            return false;
    }
}

std::optional<CQuadPoints> CQuadPoints::CreateRect(const CPoint& p1, const CPoint& p2, const CPoint& p3,
                                                   const CPoint& p4) {
    CQuadPoints quad(p1, p2, p3, p4);
    if (!quad.FixQuad()) return std::nullopt;
    return quad;
}

// Tests sloping edges only, so the answer means containment just for a point already known to lie
// in the hull.
bool CQuadPoints::OnContains(const CPoint& point, double tolerance) const {
    const double eps = std::max(kEdgeEpsilon, tolerance), t = tolerance;
    const CPoint corners[] = {p1, p2, p3, p4, p1};
    for (int i = 0; i < 4; ++i) {
        const CPoint &v = corners[i], &w = corners[i + 1];
        if (!(std::fabs(v.x - w.x) > eps && std::fabs(v.y - w.y) > eps))
            continue;  // near-axis edges are the hull's business
        const double m = (w.y - v.y) / (w.x - v.x);
        if (v.x < w.x) {
            // Shifting x as well as y moves the line outward by the tolerance along both axes. At
            // tolerance 0, points on a lower edge count as inside and points on an upper edge as
            // outside.
            const double x = m > 0 ? point.x - t : point.x + t;
            if (v.y + m * (x - v.x) - t > point.y) return false;
        } else {
            const double x = m > 0 ? point.x + t : point.x - t;
            if (point.y >= v.y + m * (x - v.x) + t) return false;
        }
    }
    return true;
}

bool CQuadPoints::OnContains(const CQuadPoints& quad, double tolerance) const {
    for (const CPoint& p : {quad.p1, quad.p2, quad.p3, quad.p4}) {
        const bool inHull = p.x >= hull.left - tolerance && p.x <= hull.right + tolerance &&
                            p.y >= hull.bottom - tolerance && p.y <= hull.top + tolerance;
        if (!inHull || !OnContains(p, tolerance)) return false;
    }
    return true;
}

// An edge separates when all the points lie on its outer side. With counter-clockwise corners, an
// edge running right has the outside below it and one running left has it above.
bool CQuadPoints::HasSeparatingEdge(const CPoint (&points)[4]) const {
    const auto all = [&points](auto&& predicate) { return std::all_of(points, points + 4, predicate); };
    const CPoint corners[] = {p1, p2, p3, p4, p1};
    for (int i = 0; i < 4; ++i) {
        const CPoint &v = corners[i], &w = corners[i + 1];
        const double dx = w.x - v.x, dy = w.y - v.y;
        bool separates;
        if (std::fabs(dx) < kEdgeEpsilon) {
            if (std::fabs(v.x - hull.left) < kEdgeEpsilon)
                separates = all([&](const CPoint& p) { return p.x < v.x; });
            else
                separates = all([&](const CPoint& p) { return p.x >= v.x; });
        } else if (std::fabs(dy) < kEdgeEpsilon) {
            if (std::fabs(v.y - hull.bottom) < kEdgeEpsilon)
                separates = all([&](const CPoint& p) { return p.y < v.y; });
            else
                separates = all([&](const CPoint& p) { return p.y >= v.y; });
        } else {
            const double m = dy / dx, k = v.y - m * v.x;
            if (dx > 0)
                separates = all([&](const CPoint& p) { return p.y < m * p.x + k; });
            else
                separates = all([&](const CPoint& p) { return p.y >= m * p.x + k; });
        }
        if (separates) return true;
    }
    return false;
}

// Two convex shapes are apart when an edge of either has the other wholly outside, so both
// directions must be tried. Upright squares over 0 to 1 and 1 to 2 do not intersect: the right
// edge of the first separates them.
bool CQuadPoints::OnIntersects(const CQuadPoints& quad) const {
    return !HasSeparatingEdge({quad.p1, quad.p2, quad.p3, quad.p4}) &&
           !quad.HasSeparatingEdge({p1, p2, p3, p4});
}

double CQuadPoints::DistanceFromUprightRect(const CPoint& point) const {
    const double x = point.x, y = point.y;
    const bool inHull = x >= hull.left && x <= hull.right && y >= hull.bottom && y <= hull.top;
    if (inHull && OnContains(point, 0)) return 0;
    if (x < p1.x || x > p3.x) {
        const bool left = x < p1.x;
        if (y >= p1.y && y <= p3.y) return left ? p1.x - x : x - p3.x;
        // Diagonally outside, the nearest point is a corner: for a rectangle from (0, 0) to (10,
        // 5), the point (13, 9) is measured to p3 and gives 5.
        const CPoint& corner = y < p1.y ? (left ? p1 : p2) : (left ? p4 : p3);
        return point.Distance(corner);
    }
    if (y < p1.y) return p1.y - y;
    return y > p3.y ? y - p3.y : 0;
}

double CQuadPoints::DistanceFrom(const CPoint& point) const {
    if (IsUprightRect()) return DistanceFromUprightRect(point);
    const CPoint corners[] = {p1, p2, p3, p4, p1};
    // Stays negative while no edge has the point on its outer side; the result is then 0.
    double nearest = -1;
    for (int i = 0; i < 4; ++i) {
        const CPoint &v = corners[i], &w = corners[i + 1];
        const double cross = Cross(w.x - v.x, w.y - v.y, point.x - v.x, point.y - v.y);
        if (!(cross < 0)) continue;  // the point is not outside this edge
        // Squares are compared and a single root is taken at the end. cross is the edge length
        // times the perpendicular distance, so cross * cross / edge is that distance squared.
        const double edge = SquaredDistance(v, w), toV = SquaredDistance(point, v),
                     toW = SquaredDistance(point, w);
        const double candidate = edge > toV && edge > toW ? cross * cross / edge : std::min(toV, toW);
        if (nearest < 0 || candidate < nearest) nearest = candidate;
    }
    return nearest < 0 ? 0 : std::sqrt(nearest);
}

void CQuadPoints::Inflate() {
    if (IsRect()) {
        Set(CRect(std::floor(hull.left), std::floor(hull.bottom), std::ceil(hull.right),
                  std::ceil(hull.top)));
        return;
    }
    const auto outward = [](double value, double low, double high) {
        // Coordinates on the hull move outward and the others go to the nearest integer: with a
        // hull from 1.2 to 7.3, 1.2 becomes 1, 7.3 becomes 8 and 4.4 becomes 4.
        return value == low ? std::floor(value) : value == high ? std::ceil(value) : std::round(value);
    };
    for (CPoint* p : {&p1, &p2, &p3, &p4}) {
        p->x = outward(p->x, hull.left, hull.right);
        p->y = outward(p->y, hull.bottom, hull.top);
    }
    // The hull may change only after the loop, which compares each corner with its old sides.
    SetHull();
}

}  // namespace ZAZ
