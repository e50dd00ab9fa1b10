/*
 * Stores a path as two parallel arrays, one of points and one of type bytes, and writes it out as
 * PDF path operators. The building methods all end in Append, which grows both arrays through
 * Reserve and Allocate. A type byte combines a kind with flags for closing and for rectangles, so
 * closing a subpath adds no point. Both Generate methods walk the arrays and use IsRectangleAt to
 * turn four corner points back into one rectangle operator.
 */
#include "zidive/content/pdfpath.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "content/pdfcontentgenerator.h"
#include "radeze/bsebuffer.h"
#include "zidive/content/pdfgraphics.h"

namespace PDF {

namespace {

constexpr double kPi = 3.141592653589793;
// 4(√2 − 1)/3: the control-point distance of a quarter circle of radius 1.
constexpr double kCircle = 0.5522847498307935;
// Half of it, applied to an ellipse's full width and height.
constexpr double kEllipse = 0.2761423749153967;
// Below this an arc's rectangle, or the gap to its start, counts as nothing.
constexpr double kArcEpsilon = 1e-6;
// The empty bounding-box accumulator.
constexpr double kEmptyBox = 1e15;

// The capacity for n points: 32, 64, powers of two up to 2048, then n + 4096
// rounded down to a multiple of 4096; n itself for n <= 0.
long long CapacityFor(long long n) {
    if (n <= 0) return n;
    if (n < 32) return 32;
    if (n <= 64) return 64;
    if (n < 2048) {
        long long capacity = 128;
        while (capacity < n) capacity *= 2;
        // For example, 600 points get room for 1024.
        return capacity;
    }
    // For example, 5000 points give 9096 / 4096 = 2 blocks, so 8192.
    return (n + 4096) / 4096 * 4096;
}

}  // namespace

CPath::CPath(int n) {
    Allocate(n);
}

CPath::~CPath() {
    std::free(m_pPoints);
    std::free(m_pTypes);
}

void CPath::Allocate(int n) {
    // Zero or a negative size empties the path and frees its arrays. The next Append allocates
    // again, because the count it needs exceeds this capacity.
    if (n <= 0) {
        std::free(m_pPoints);
        std::free(m_pTypes);
        m_pPoints = nullptr;
        m_pTypes = nullptr;
        m_nCount = 0;
        m_nCapacity = n;
        return;
    }
    // Taking the larger of n and m_nCount keeps a small request from cutting off stored points.
    const long long capacity = CapacityFor(std::max(n, m_nCount));
    if (capacity > INT_MAX) ZAZ::ThrowMemoryAllocateError();
    const auto slots = static_cast<std::size_t>(capacity);
    m_pPoints = static_cast<CPoint*>(ZAZ::ReallocateOrThrow(m_pPoints, slots * sizeof(CPoint)));
    m_pTypes = static_cast<unsigned char*>(ZAZ::ReallocateOrThrow(m_pTypes, slots));
    // Set after both arrays have grown: if either call throws, the capacity does not promise room
    // that one of the arrays lacks.
    m_nCapacity = static_cast<int>(capacity);
}

void CPath::Reserve(int extra) {
    // Added in 64 bits, so a count near INT_MAX is caught by the check below instead of
    // overflowing.
    const long long needed = static_cast<long long>(m_nCount) + extra;
    if (needed <= m_nCapacity) return;
    if (needed > INT_MAX) ZAZ::ThrowMemoryAllocateError();
    Allocate(static_cast<int>(needed));
}

void CPath::Append(double x, double y, unsigned char type) {
    // This may move both arrays, so pointers and references into them do not survive an Append.
    Reserve(1);
    m_pPoints[m_nCount] = CPoint(x, y);
    m_pTypes[m_nCount] = type;
    ++m_nCount;
}

// ---------------------------------------------------------------- building

void CPath::MoveTo(double x, double y) {
    Append(x, y, kMove);
}

void CPath::LineTo(double x, double y) {
    if (m_nCount == 0) {
        Append(x, y, kMove);
    } else if (LastIsClosed()) {
        // The closed subpath's start: a move, or the first corner of a
        // rectangle (kinds with bits 0 and 1 clear).
        for (int i = m_nCount - 1; i >= 0; --i) {
            // After Rectangle(10, 20, 30, 40), for example, the search goes back three points to
            // the corner (10, 20), and the new line starts there.
            if ((m_pTypes[i] & 3) == 0) {
                const CPoint start = m_pPoints[i];
                Append(start.x, start.y, kMove);
                break;
            }
        }
    }
    Append(x, y, kLine);
}

void CPath::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    // Three curve points and possibly a move before them. Reserving them together avoids repeated
    // growth in the Append calls.
    Reserve(4);
    if (m_nCount == 0) {
        // On an empty path there is no current point, so the first control point also serves as
        // the start.
        Append(x1, y1, kMove);
    } else if (LastIsClosed()) {
        const CPoint last = m_pPoints[m_nCount - 1];
        Append(last.x, last.y, kMove);
    }
    Append(x1, y1, kCurve);
    Append(x2, y2, kCurve);
    Append(x3, y3, kCurve);
}

void CPath::Rectangle(double x, double y, double w, double h) {
    Reserve(4);
    // The four corners are stored as move, line, line and closing line, each with the rectangle
    // flag. Width and height may be negative; the corners then run the other way round.
    Append(x, y, kRectangle | kMove);
    Append(x + w, y, kRectangle | kLine);
    Append(x + w, y + h, kRectangle | kLine);
    Append(x, y + h, kRectangle | kLine | kClose);
}

void CPath::Rectangle(const ZAZ::CRect& r) {
    Rectangle(r.left, r.bottom, r.right - r.left, r.top - r.bottom);
}

void CPath::Circle(double cx, double cy, double r) {
    const double kr = kCircle * r;
    // One move and four curves of three points each.
    Reserve(13);
    // Starts at the rightmost point and goes through the top, left and bottom back to it, with y
    // pointing up. The last curve ends on the start, but no close flag is set.
    Append(cx + r, cy, kMove);
    CurveTo(cx + r, cy + kr, cx + kr, cy + r, cx, cy + r);
    CurveTo(cx - kr, cy + r, cx - r, cy + kr, cx - r, cy);
    CurveTo(cx - r, cy - kr, cx - kr, cy - r, cx, cy - r);
    CurveTo(cx + kr, cy - r, cx + r, cy - kr, cx + r, cy);
}

void CPath::Ellipse(double x, double y, double w, double h) {
    const double cx = x + 0.5 * w, cy = 0.5 * h + y;
    // The constant is half of kCircle because it multiplies the full width and height, not the
    // radii.
    const double kx = kEllipse * w, ky = kEllipse * h;
    Reserve(13);
    Append(x, cy, kMove);
    CurveTo(x, cy - ky, cx - kx, y, cx, y);
    CurveTo(cx + kx, y, x + w, cy - ky, x + w, cy);
    CurveTo(x + w, cy + ky, cx + kx, y + h, cx, y + h);
    CurveTo(cx - kx, y + h, x, cy + ky, x, cy);
}

void CPath::Arc(double x, double y, double w, double h, double start, double end, bool pie) {
    // Nothing is drawn when both sides are tiny; one tiny side alone does not stop the arc.
    if (std::fabs(w) < kArcEpsilon && std::fabs(h) < kArcEpsilon) return;
    double sweep = end - start;
    if (!std::isfinite(start) || !std::isfinite(sweep)) return;
    // More than one turn draws nothing new, and the segment count stays at
    // most 9.
    sweep = std::clamp(sweep, -2 * kPi, 2 * kPi);
    const double rx = 0.5 * w, ry = 0.5 * h;
    const double cx = x + rx, cy = y + ry;
    // Splits the sweep into pieces of less than 45 degrees, which one Bézier curve approximates
    // closely. A quarter turn gives 2 + 1 = 3 pieces of 30 degrees, a full turn 8 + 1 = 9 of 40. A
    // sweep of 0 still gives one piece, so there is no division by zero.
    const int n = static_cast<int>(std::fabs(sweep) * 4 / kPi + 1);
    const double step = sweep / n;
    const auto point = [&](double eta) { return CPoint(cx + rx * std::cos(eta), cy + ry * std::sin(eta)); };
    double theta1 = start;
    for (int segment = 0; segment < n; ++segment) {
        const double theta2 = theta1 + step;
        // Converts the angle seen from the centre to the ellipse's parameter, which differs when
        // the radii do. With rx = 20, ry = 10 and 45 degrees, eta is about 63.4 degrees, and point
        // gives an offset of about (8.94, 8.94), which does lie on the 45-degree ray.
        const double eta1 = std::atan2(std::sin(theta1) / ry, std::cos(theta1) / rx);
        const double eta2 = std::atan2(std::sin(theta2) / ry, std::cos(theta2) / rx);
        const CPoint p1 = point(eta1), p2 = point(eta2);
        // atan2 jumps by a full turn at 180 degrees, so eta2 - eta1 may be off by 2π. Both the
        // tangent of half the difference and the sine below repeat after 2π, so alpha comes out
        // the same.
        const double t = std::tan((eta2 - eta1) / 2);
        // The length of the control arms relative to the radii: about 0.1755 for a 30-degree piece
        // of a circle. It is negative for a negative sweep, which turns the arms round.
        const double alpha = std::sin(eta2 - eta1) * (std::sqrt(4 + 3 * t * t) - 1) / 3;
        if (segment == 0) {
            if (pie) {
                // A pie starts at the centre and runs along a radius to the arc; the close at the
                // end draws the other radius.
                Append(cx, cy, kMove);
                LineTo(p1.x, p1.y);
            } else if (m_nCount > 0 && m_pTypes[m_nCount - 1] != kClose) {
                const CPoint last = m_pPoints[m_nCount - 1];
                // Joins the arc to the existing path with a line, unless the path already ends
                // where the arc starts.
                if (std::fabs(last.x - p1.x) > kArcEpsilon || std::fabs(last.y - p1.y) > kArcEpsilon)
                    LineTo(p1.x, p1.y);
            } else {
                Append(p1.x, p1.y, kMove);
            }
        }
        CurveTo(p1.x - alpha * rx * std::sin(eta1), p1.y + alpha * ry * std::cos(eta1),
                p2.x + alpha * rx * std::sin(eta2), p2.y - alpha * ry * std::cos(eta2), p2.x, p2.y);
        theta1 = theta2;
    }
    if (pie) CloseSubpath();
}

void CPath::CloseSubpath() {
    // Marks the last point instead of adding one, so closing twice has no further effect and an
    // empty path stays empty.
    if (m_nCount > 0) m_pTypes[m_nCount - 1] |= kClose;
}

// --------------------------------------------------------------- measuring

void CPath::GetBBox(CRect& r, const CTransformMatrix& m, double w) const {
    if (m_nCount == 0) return;
    // An all-zero rectangle means that no box has been collected yet. It becomes an inverted box
    // that the first point replaces on all sides; any other rectangle is extended, so one box can
    // gather several paths.
    if (r.left == 0 && r.bottom == 0 && r.right == 0 && r.top == 0)
        r = ZAZ::CRect(kEmptyBox, kEmptyBox, -kEmptyBox, -kEmptyBox);
    const double dx = std::fabs(m.a * w + m.c * w), dy = std::fabs(m.b * w + m.d * w);
    for (int i = 0; i < m_nCount; ++i) {
        // Control points count like points on the curve, so the box encloses the curves but may be
        // larger than they are.
        const CPoint& p = m_pPoints[i];
        const double qx = m.a * p.x + m.c * p.y + m.e, qy = m.b * p.x + m.d * p.y + m.f;
        r.left = std::min(r.left, qx - dx);
        r.bottom = std::min(r.bottom, qy - dy);
        r.right = std::max(r.right, qx + dx);
        r.top = std::max(r.top, qy + dy);
    }
}

// Compares points byte by byte, so 0.0 and -0.0 differ. m_bClosedAtEnd takes part, and since
// Generate sets it, writing a path can change the result.
bool CPath::operator==(const CPath& other) const {
    if (m_nCount != other.m_nCount || m_iFillRule != other.m_iFillRule ||
        m_bClosedAtEnd != other.m_bClosedAtEnd)
        return false;
    if (m_nCount <= 0) return true;
    const auto count = static_cast<std::size_t>(m_nCount);
    return std::memcmp(m_pPoints, other.m_pPoints, count * sizeof(CPoint)) == 0 &&
           std::memcmp(m_pTypes, other.m_pTypes, count) == 0;
}

// -------------------------------------------------------------- generating

bool CPath::IsRectangleAt(int i) const {
    // The flag alone is not enough: the corners must still have sides parallel to the axes, as the
    // re operator can express nothing else. Otherwise the callers write the points as a move and
    // lines.
    if ((m_pTypes[i] & kRectangle) == 0 || m_nCount - i < 4) return false;
    const CPoint* p = m_pPoints + i;
    return p[0].x == p[3].x && p[0].y == p[1].y && p[2].x == p[1].x && p[2].y == p[3].y;
}

bool CPath::Generate(CGraphics* target, bool closeInPaint) {
    if (target == nullptr) return false;
    // Reset on each call, so the flag describes the latest output.
    m_bClosedAtEnd = false;
    for (int i = 0; i < m_nCount; ++i) {
        const CPoint* p = m_pPoints + i;
        if (IsRectangleAt(i)) {
            target->Write("%f %f %f %f re\n", p[0].x, p[0].y, p[2].x - p[0].x, p[2].y - p[0].y);
            // Skips the other three corners. The close flag on the last one needs no h, since re
            // closes its subpath itself.
            i += 3;
            continue;
        }
        switch (m_pTypes[i] & kKindMask) {
            case kMove:
                target->Write("%f %f m\n", p->x, p->y);
                break;
            case kLine:
                target->Write("%f %f l\n", p->x, p->y);
                break;
            case kCurve:
                // A curve needs its three points; a cut-off one is dropped.
                if (m_nCount - i < 3) return true;
                target->Write("%f %f %f %f %f %f c\n", p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
                // Moves to the curve's end point, which is where CloseSubpath put the flag tested
                // below.
                i += 2;
                break;
            default:
                break;
        }
        if ((m_pTypes[i] & kClose) == 0) continue;
        // With closeInPaint a close on the last point is not written but noted in m_bClosedAtEnd,
        // so the caller can choose a painting operator that closes, such as s instead of S.
        // Earlier subpaths still get their h.
        if (closeInPaint && i == m_nCount - 1)
            m_bClosedAtEnd = true;
        else
            target->Write("h\n");
    }
    return true;
}

// The same walk for a content generator, except that each close outside a rectangle is passed on,
// the last one too, and m_bClosedAtEnd is left alone.
void CPath::Generate(CContentGenerator* generator) const {
    if (generator == nullptr) return;
    for (int i = 0; i < m_nCount; ++i) {
        if (IsRectangleAt(i)) {
            const CPoint* p = m_pPoints + i;
            generator->Rectangle(p[0].x, p[0].y, p[2].x - p[0].x, p[2].y - p[0].y);
            i += 3;
            continue;
        }
        const CPoint& p = m_pPoints[i];
        switch (m_pTypes[i] & kKindMask) {
            case kMove:
                generator->Move(p.x, p.y);
                break;
            case kLine:
                generator->Line(p.x, p.y);
                break;
            case kCurve:
                // A curve needs its three points; a cut-off one is dropped.
                if (m_nCount - i < 3) return;
                generator->Curve(p.x, p.y, m_pPoints[i + 1].x, m_pPoints[i + 1].y, m_pPoints[i + 2].x,
                                 m_pPoints[i + 2].y);
                i += 2;
                break;
            default:
                break;
        }
        if ((m_pTypes[i] & kClose) != 0) generator->CloseSubpath();
    }
}

}  // namespace PDF
