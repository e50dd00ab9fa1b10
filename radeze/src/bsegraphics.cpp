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

// Brings any angle into 0 to 359 degrees.
int NormalizeDegrees(int degrees) {
    const int turned = degrees % 360;
    return turned < 0 ? turned + 360 : turned;
}

// Integer pixel coordinate of an image coordinate (shifted so that small
// negative coordinates truncate like positive ones), or nothing when it lies
// beyond integer range or is not a number.
std::optional<long long> PixelCoordinate(double value) {
    const double shifted = std::trunc(value + 32768.0);
    if (!(std::fabs(shifted) <= INT_MAX))
        return std::nullopt;
    return static_cast<long long>(shifted);
}

// Pixels spanned from one image point to another, or 0 when that is not an int.
int PixelSpan(const CPoint& from, const CPoint& to) {
    const auto x0 = PixelCoordinate(from.x), y0 = PixelCoordinate(from.y);
    const auto x1 = PixelCoordinate(to.x), y1 = PixelCoordinate(to.y);
    if (!x0 || !y0 || !x1 || !y1)
        return 0;
    const long long span = std::max(std::llabs(*x1 - *x0), std::llabs(*y1 - *y0)) + 1;
    return span <= INT_MAX ? static_cast<int>(span) : 0;
}

// Angle of a matrix axis from its two components: `along` the component that
// a pure rotation keeps as cosine, `across` the sine component.
double AxisAngle(double along, double across, bool negate) {
    double angle = std::fabs(along) > 1e-6 ? std::atan(std::fabs(across) / std::fabs(along))
                                           : std::numbers::pi / 2;
    if (negate)
        angle = -angle;
    if (along < 0)
        angle = std::numbers::pi - angle;
    return angle;
}

}  // namespace

const CTransformMatrix CTransformMatrix::Identity{};

double CPoint::Distance(const CPoint& other) const {
    return std::hypot(other.x - x, other.y - y);
}

void CRect::Normalize() {
    if (left > right)
        std::swap(left, right);
    if (bottom > top)
        std::swap(bottom, top);
}

CTransformMatrix::CTransformMatrix(int degrees, const CRect& box) {
    switch (NormalizeDegrees(degrees)) {
        case 90: *this = {0, -1, 1, 0, 0, box.right}; break;
        case 180: *this = {-1, 0, 0, -1, box.right, box.top}; break;
        case 270: *this = {0, 1, -1, 0, box.top, 0}; break;
        default: break;
    }
}

bool CTransformMatrix::IsIdentity() const {
    return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0;
}

bool CTransformMatrix::IsSimple() const {
    const auto zero = [](double v) { return std::fabs(v) < s_dEpsilon; };
    return (!zero(a) && !zero(d) && zero(b) && zero(c)) ||
           (zero(a) && zero(d) && !zero(b) && !zero(c));
}

bool CTransformMatrix::IsValid() const {
    return std::fabs(a * d - b * c) > s_dEpsilon && !std::isnan(e + f);
}

void CTransformMatrix::Transform(CPoint* points, int count) const {
    for (int i = 0; i < count; ++i)
        points[i] = Apply(*this, points[i].x, points[i].y);
}

void CTransformMatrix::Transform(CRect& rect) const {
    if (IsIdentity())
        return;
    const CPoint corners[] = {Apply(*this, rect.left, rect.bottom), Apply(*this, rect.right, rect.bottom),
                              Apply(*this, rect.right, rect.top), Apply(*this, rect.left, rect.top)};
    rect = {corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const CPoint& p : corners) {
        rect.left = std::min(rect.left, p.x);
        rect.bottom = std::min(rect.bottom, p.y);
        rect.right = std::max(rect.right, p.x);
        rect.top = std::max(rect.top, p.y);
    }
}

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

void CTransformMatrix::Rotate(int degrees) {
    const double oldA = a, oldB = b;
    switch (const int normalized = NormalizeDegrees(degrees)) {
        case 0: break;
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
        default: Rotate(normalized * std::numbers::pi / 180); break;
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

bool CTransformMatrix::Invert() {
    const double det = a * d - b * c;
    if (!(std::fabs(det) > s_dEpsilon))
        return false;
    *this = {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
    return true;
}

bool CTransformMatrix::GetBitmapDimensions(const CRect& rect, int& width, int& height) const {
    const CPoint origin = Apply(*this, rect.left, rect.bottom);
    width = PixelSpan(origin, Apply(*this, rect.right, rect.bottom));
    height = PixelSpan(origin, Apply(*this, rect.left, rect.top));
    if (width != 0)
        return true;
    width = 1;
    if (height == 0)
        height = 1;
    return false;
}

CTransformMatrix::TOrientation CTransformMatrix::GetOrientation() const {
    if (std::fabs(b) > std::fabs(d)) {
        if (b < 0)
            return c < 0 ? eLeftTop : eRightTop;
        return c < 0 ? eLeftBottom : eRightBottom;
    }
    if (a < 0)
        return d < 0 ? eBottomRight : eTopRight;
    return d < 0 ? eBottomLeft : eTopLeft;
}

void CTransformMatrix::SetOrientation(int code) {
    if (code < eTopRight || code > eLeftBottom) {
        *this = Identity;
        return;
    }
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
    return (GetXSkew() + AxisAngle(d, c, c >= 0)) / 2;
}

bool CTransformMatrix::GetRotationAndSkew(double& rotation, double& xSkew, double& ySkew) const {
    const double x = GetXSkew(), y = GetYSkew();
    const bool isRotation = y == -x || (std::fabs(x) == std::numbers::pi && std::fabs(y) == std::numbers::pi);
    rotation = isRotation ? x : 0;
    xSkew = isRotation ? 0 : x;
    ySkew = isRotation ? 0 : y;
    return true;
}

}  // namespace ZAZ
