// Path geometry: an ordered list of points, each with a type byte that says
// what the point is and whether a rectangle or a subpath closing goes with it.
// A path is geometry only; whoever generates it decides how it is painted.
//
// Type byte: bits 0-5 the kind (0 starts a subpath, 1 ends a straight line,
// 2 is a curve point: a curve takes three consecutive points, two control
// points and its end; other kinds are kept but generate nothing), bit 6
// (kRectangle) marks the four points of a Rectangle, bit 7 (kClose) closes
// the subpath after the point. A rectangle is stored 0x40 0x41 0x41 0xC1.
//
// The fields are public: the path handles of the C interface, the content
// copier and the extraction parser read and write them directly. Points and
// types live in two arrays of the C allocator, grown together in blocks (32,
// 64, powers of two up to 2048, then steps of 4096 points), so appending is
// amortised constant time; a failed allocation throws the library's static
// out-of-memory error. A path is a plain object owned by its creator, used by
// one thread at a time.
#pragma once

#include <cstdint>

#include "zidive/object/pdfvaluetypes.h"

namespace PDF {

class CContentGenerator;
class CGraphics;

// The base of every drawing object: what puts the object into effect in a
// drawing target.
class CGraphicsResource {
public:
    virtual ~CGraphicsResource() = default;
    // Writes the object's operators into target; closeInPaint lets a path
    // leave its final close to the painting operator.
    virtual bool Generate(CGraphics* target, bool closeInPaint) = 0;
};

class CPath : public CGraphicsResource {
public:
    enum : unsigned char {
        kMove = 0,
        kLine = 1,
        kCurve = 2,
        kKindMask = 0x3F,
        kRectangle = 0x40,
        kClose = 0x80,
    };

    // An empty path with storage for n points by the capacity rule (none for
    // n <= 0).
    explicit CPath(int n = 0);
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;
    ~CPath() override;

    // Sets the storage to the capacity the rule gives for n, never below the
    // points in use; n <= 0 frees both arrays and empties the path.
    void Allocate(int n);

    void MoveTo(double x, double y);
    // On an empty path the line starts with a move to its own end point;
    // after a closed subpath, with a move to that subpath's start.
    void LineTo(double x, double y);
    // On an empty path the curve starts with a move to its first control
    // point; after a closed subpath, with a move to the closing point.
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    // A closed subpath of its own, counter-clockwise from (x, y) for positive
    // w and h; the CRect form from (left, bottom).
    void Rectangle(double x, double y, double w, double h);
    void Rectangle(const ZAZ::CRect& rect);
    // Four curves counter-clockwise from the rightmost point, not closed.
    void Circle(double cx, double cy, double r);
    // The ellipse inscribed in (x, y, w, h): four curves from the leftmost
    // point over the bottom edge first, not closed.
    void Ellipse(double x, double y, double w, double h);
    // The arc of the ellipse inscribed in (x, y, w, h) from angle start to
    // angle end (radians), one curve per started eighth of a turn plus one,
    // joined to the path by a line when its start lies elsewhere; with pie a
    // closed slice from the centre. A sweep beyond one full turn draws one
    // full turn; non-finite angles and a rectangle below 1e-6 both ways
    // append nothing.
    void Arc(double x, double y, double w, double h, double start, double end, bool pie);
    // Closes the subpath after the last point; nothing on an empty path.
    void CloseSubpath();

    // Widens r by every point transformed by m, control points included,
    // each widened by the vector (w, w) through m's linear part. An r of all
    // zeros starts out empty; an empty path leaves r as it is.
    void GetBBox(CRect& r, const CTransformMatrix& m, double w) const;

    // Same points (bytewise), types, fill rule and closed-at-end mark.
    bool operator==(const CPath& other) const;

    // Path-construction operators into a drawing target's content; with
    // closeInPaint a close after the last point is left to the painting
    // operator and the mark set. False for a null target.
    bool Generate(CGraphics* target, bool closeInPaint) override;
    // Replays the path into generator's path operations: Rectangle for an
    // axis-aligned rectangle run, Move, Line, Curve, and CloseSubpath after
    // each closing point. The mark is left alone.
    virtual void Generate(CContentGenerator* generator) const;

    CPoint* m_pPoints = nullptr;
    unsigned char* m_pTypes = nullptr;
    std::int32_t m_nCount = 0;
    std::int32_t m_nCapacity = 0;
    // 1: even-odd; anything else: nonzero winding. The path never changes it.
    std::int32_t m_iFillRule = 0;
    // Set when the last generation into a drawing target left the final
    // close to the painting operator.
    bool m_bClosedAtEnd = false;

private:
    // Room for extra more points.
    void Reserve(int extra);
    void Append(double x, double y, unsigned char type);
    bool LastIsClosed() const { return m_nCount > 0 && (m_pTypes[m_nCount - 1] & kClose) != 0; }
    // Whether the four points from index form an axis-aligned rectangle.
    bool IsRectangleAt(int index) const;
};

}  // namespace PDF
