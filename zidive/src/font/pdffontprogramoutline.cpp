// Glyph outlines: the path model with its stem references, the cubic to
// quadratic conversion, and the converters from Type 1 and Type 2
// charstrings.
#include "zidive/font/pdffontprogramoutline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <new>

#include "radeze/bseerror.h"
#include "zidive/fontfile/cfftables.h"
#include "zidive/fontfile/pfb.h"

namespace PDF {
namespace {

using CPoint = CFontProgram::CPoint;
using CPath = CFontProgram::CPath;

// Inflections this close to an end of the curve are not worth a split of
// their own; the curve is then cut in the middle.
constexpr double kInflectionMin = 0.1;
constexpr double kInflectionMax = 0.9;

double Cross(CPoint u, CPoint v) {
    return u.x * v.y - u.y * v.x;
}
bool IsZero(CPoint p) {
    return p.x == 0 && p.y == 0;
}
bool InRange(double t) {
    return t > kInflectionMin && t < kInflectionMax;
}

// Runs grow, a failed allocation thrown as the library's out-of-memory error.
template <typename TGrow>
void Grow(TGrow grow) {
    try {
        grow();
    } catch (const std::bad_alloc&) {
        throw ZAZ::CError::GetMemoryAllocateError();
    }
}

template <typename T>
void Allocate(std::vector<T>& array, int count) {
    Grow([&] { array.assign(static_cast<std::size_t>(std::max(count, 0)), T{}); });
}

// Ghost stems of Type 1 and Type 2 hints: a width of -20 or -21 marks an edge
// without a stem.
unsigned char GhostFlags(double width) {
    if (width == -20) return CPath::kStemGhost20;
    if (width == -21) return CPath::kStemGhost21;
    return 0;
}

// A point where the cubic is cut, with the curve's direction there.
struct CCut {
    CPoint point;
    CPoint direction;
};

// The direction from end towards the first of the others apart from it;
// zero when all lie on it.
CPoint Direction(CPoint end, std::initializer_list<CPoint> others) {
    for (const CPoint other : others) {
        if (!IsZero(other - end)) return other - end;
    }
    return {};
}

// Writes the cubic's quadratic pieces as the conversion finds them.
class CQuadraticWriter {
public:
    CQuadraticWriter(CPoint* dst, unsigned char* types) : m_pDst(dst), m_pTypes(types) {}

    void Add(CPoint point, unsigned char type) {
        ++m_n;
        m_pDst[m_n] = point;
        m_pTypes[m_n] = type;
    }
    // The piece from one cut to the next: a quadratic whose control point is
    // where the tangents cross, when they cross ahead of the start and
    // behind the end; else a straight line.
    void Piece(const CCut& from, const CCut& to) {
        const CPoint start[2] = {from.point, from.point + from.direction};
        const CPoint end[2] = {to.point - to.direction, to.point};
        double s = 0, t = 0;
        const bool crossed = CPath::IntersectLines(start, end, s, t) && s >= 0 && t <= 1;
        if (crossed) {
            CPoint control;
            CPath::Line(control, start, s);
            Add(control, CPath::kQuadratic);
        }
        Add(to.point, crossed ? CPath::kQuadratic : CPath::kLineTo);
    }
    int Count() const { return m_n; }

private:
    CPoint* m_pDst;
    unsigned char* m_pTypes;
    int m_n = 0;
};

}  // namespace

void CPath::Alloc(int points, int stems) {
    Allocate(m_aPoints, points);
    Allocate(m_aTypes, points);
    m_nPointCapacity = std::max(points, 0);
    if (stems != 0) {
        Allocate(m_aStems, stems);
        Allocate(m_aStemRefs, points);
        m_nStemCapacity = std::max(stems, 0);
    } else {
        m_aStems.clear();
        m_aStemRefs.clear();
        m_nStemCapacity = 0;
    }
    m_nPoints = 0;
    m_nStems = 0;
}

void CPath::AddPoint(double x, double y, unsigned char type) {
    if (m_nPoints >= m_nPointCapacity) return;
    const auto i = static_cast<std::size_t>(m_nPoints++);
    m_aPoints[i] = {x, y};
    m_aTypes[i] = type;
    if (m_aStemRefs.empty()) return;
    std::array<std::int32_t, 2>& refs = m_aStemRefs[i];
    refs = {-1, -1};
    const auto lies = [](double v, const CStem& stem) {
        return v == stem.position || v == stem.position + stem.width;
    };
    // A point refers to the first stem it lies on.
    for (std::int32_t s = 0; s < m_nStems; ++s) {
        const CStem& stem = m_aStems[static_cast<std::size_t>(s)];
        if ((stem.flags & kStemDisabled) != 0) continue;
        if ((stem.flags & kStemYFirst) != 0) {
            if (lies(y, stem)) {
                refs[1] = s;
                return;
            }
        } else if ((stem.flags & kStemVertical) != 0) {
            if (lies(x, stem)) {
                refs[0] = s;
                return;
            }
        } else if ((stem.flags & kStemHorizontal) != 0 && lies(y, stem)) {
            refs[1] = s;
            return;
        }
    }
}

void CPath::AddStem(double position, double width, unsigned char flags) {
    if (m_nStems >= m_nStemCapacity) return;
    m_aStems[static_cast<std::size_t>(m_nStems++)] = {position, width, flags};
}

void CPath::ClosePath() {
    if (m_nPoints > 0) m_aTypes[static_cast<std::size_t>(m_nPoints - 1)] |= kClose;
}

bool CPath::IntersectLines(const CPoint a[2], const CPoint b[2], double& s, double& t) {
    const CPoint da = a[1] - a[0], db = b[1] - b[0], d0 = b[0] - a[0];
    const double det = Cross(da, db);
    if (det == 0) return false;
    s = Cross(d0, db) / det;
    t = Cross(d0, da) / det;
    return true;
}

void CPath::Line(CPoint& out, const CPoint seg[2], double t) {
    out = seg[0] + t * (seg[1] - seg[0]);
}

void CPath::CubicBezier(CPoint& out, const CPoint c[4], double t) {
    out = t * (t * (t * c[3] + c[2]) + c[1]) + c[0];
}

void CPath::CubicBezier1st(CPoint& out, const CPoint c[4], double t) {
    out = t * (t * (3 * c[3]) + 2 * c[2]) + c[1];
}

int CPath::CubicToQuadratic(const CPoint src[4], CPoint dst[], unsigned char types[]) {
    const CPoint p0 = src[0], p1 = src[1], p2 = src[2], p3 = src[3];
    // Power form: c[0] + c[1] t + c[2] t^2 + c[3] t^3.
    const CPoint c[4] = {p0, 3 * (p1 - p0), 3 * p0 - 6 * p1 + 3 * p2, (3 * p1 - p0) - 3 * p2 + p3};
    CQuadraticWriter out(dst, types);
    if (IsZero(c[3])) {
        if (IsZero(c[2])) {
            out.Add(p3, kLineTo);
        } else {
            out.Add(p0 + 1.5 * (p1 - p0), kQuadratic);
            out.Add(p3, kQuadratic);
        }
        return out.Count();
    }
    // Inflections: the roots of T t^2 + V t + U.
    const double T = 6 * Cross(c[2], c[3]), V = 6 * Cross(c[1], c[3]), U = 2 * Cross(c[1], c[2]);
    double splits[2];
    int n = 0;
    if (T != 0) {
        const double m = -V / (2 * T), D = m * m - U / T;
        if (D > 0) {
            const double r1 = m + std::sqrt(D), r2 = m - std::sqrt(D);
            if (InRange(r1)) splits[n++] = r1;
            if (InRange(r2)) splits[n++] = r2;
        } else if (D == 0 && InRange(m)) {
            splits[n++] = m;
        }
    } else if (V != 0) {
        if (InRange(-U / V)) splits[n++] = -U / V;
    } else {
        out.Add(p3, kLineTo);
        return out.Count();
    }
    if (n == 0) splits[n++] = 0.5;
    if (n == 2 && splits[0] > splits[1]) std::swap(splits[0], splits[1]);

    // The pieces run between the cut points, each tangent to the curve at
    // both of its ends. A control point lying on its end point gives no
    // tangent there: the next one apart from it does.
    CCut cuts[4] = {{p0, Direction(p0, {p1, p2, p3})}};
    for (int i = 0; i < n; ++i) {
        CubicBezier(cuts[i + 1].point, c, splits[i]);
        CubicBezier1st(cuts[i + 1].direction, c, splits[i]);
    }
    cuts[n + 1] = {p3, -1 * Direction(p3, {p2, p1, p0})};
    for (int i = 1; i <= n + 1; ++i) out.Piece(cuts[i - 1], cuts[i]);
    return out.Count();
}

// Charstring outlines.

namespace {

// The room a glyph's growing path starts with: most glyphs of Latin and CJK
// fonts fit in it.
constexpr std::int32_t kFirstPoints = 256;
constexpr std::int32_t kFirstStems = 32;
constexpr std::array<std::int32_t, 2> kNoStemRefs = {-1, -1};

template <typename T>
void Resize(std::vector<T>& array, std::int32_t count, const T& fill) {
    Grow([&] { array.resize(static_cast<std::size_t>(count), fill); });
}

template <typename T>
void AssignFirst(std::vector<T>& array, const std::vector<T>& from, std::int32_t count) {
    Grow([&] { array.assign(from.begin(), from.begin() + count); });
}

// Room in the growing path for one more point: it doubles, keeping the
// points held; points held before the first stem refer to none.
void RoomForPoint(CPath& path) {
    if (path.m_nPoints < path.m_nPointCapacity) return;
    const std::int32_t room = std::max(kFirstPoints, 2 * path.m_nPointCapacity);
    Resize(path.m_aPoints, room, CPoint{});
    Resize(path.m_aTypes, room, static_cast<unsigned char>(0));
    if (path.m_nStemCapacity != 0) Resize(path.m_aStemRefs, room, kNoStemRefs);
    path.m_nPointCapacity = room;
}

void RoomForStem(CPath& path) {
    if (path.m_nStems < path.m_nStemCapacity) return;
    const std::int32_t room = std::max(kFirstStems, 2 * path.m_nStemCapacity);
    Resize(path.m_aStems, room, CPath::CStem{});
    Resize(path.m_aStemRefs, path.m_nPointCapacity, kNoStemRefs);
    path.m_nStemCapacity = room;
}

// A path of just the room that the growing path's points and stems take,
// holding them; its points refer to stems only when it has any.
std::unique_ptr<CPath> Fitted(const CPath& grown) {
    auto path = std::make_unique<CPath>(grown.m_dValue);
    AssignFirst(path->m_aPoints, grown.m_aPoints, grown.m_nPoints);
    AssignFirst(path->m_aTypes, grown.m_aTypes, grown.m_nPoints);
    if (grown.m_nStems != 0) {
        AssignFirst(path->m_aStems, grown.m_aStems, grown.m_nStems);
        AssignFirst(path->m_aStemRefs, grown.m_aStemRefs, grown.m_nPoints);
    }
    path->m_nPoints = path->m_nPointCapacity = grown.m_nPoints;
    path->m_nStems = path->m_nStemCapacity = grown.m_nStems;
    return path;
}

}  // namespace

void COutlineBuilder::Start() {
    m_path.m_nPoints = m_path.m_nStems = 0;
    m_pCompound.reset();
}

std::unique_ptr<CFontProgram::COutline> COutlineBuilder::Take() {
    if (m_pCompound != nullptr) return std::move(m_pCompound);
    if (m_path.m_nPoints == 0) return nullptr;
    return Fitted(m_path);
}

void COutlineBuilder::Point(double x, double y, unsigned char type) {
    RoomForPoint(m_path);
    m_path.AddPoint(x, y, type);
}

void COutlineBuilder::Curve(double x, double y, double dx1, double dy1, double dx2, double dy2, double dx3,
                            double dy3) {
    const double x1 = x + dx1, y1 = y + dy1, x2 = x1 + dx2, y2 = y1 + dy2;
    Point(x1, y1, CPath::kCurve);
    Point(x2, y2, CPath::kCurve);
    Point(x2 + dx3, y2 + dy3, CPath::kCurve);
}

void COutlineBuilder::Stem(double position, double width, double ghost, unsigned char direction) {
    if (!m_bHints) return;
    RoomForStem(m_path);
    m_path.AddStem(position, width < 0 ? 0 : width, direction | GhostFlags(ghost));
}

void COutlineBuilder::Close() {
    m_path.ClosePath();
}

void COutlineBuilder::HintMask(const unsigned char* mask, int bytes) {
    if (!m_bHints) return;
    // One bit per stem in the order of their definition, the first in the
    // top bit of the first byte.
    for (std::int32_t s = 0; s < m_path.m_nStems && s / 8 < bytes; ++s) {
        unsigned char& flags = m_path.m_aStems[static_cast<std::size_t>(s)].flags;
        if ((mask[s / 8] & (0x80 >> (s % 8))) != 0) {
            flags &= static_cast<unsigned char>(~CPath::kStemDisabled);
        } else {
            flags |= CPath::kStemDisabled;
        }
    }
}

void COutlineBuilder::Accent(std::int32_t base, std::int32_t accent, double dx, double dy) {
    m_pCompound = std::make_unique<CFontProgram::CCompound>(0);
    m_pCompound->m_aComponents = {{base, CTransformMatrix()}, {accent, CTransformMatrix(1, 0, 0, 1, dx, dy)}};
}

// Type 1 charstrings.

CType1CharstringToOutlineConverter::CType1CharstringToOutlineConverter(PFB::CPFB& font, bool hints,
                                                                       const std::int32_t* standardGlyphs)
    : PFB::CType1CharStringParser(font), m_builder(hints), m_pStandardGlyphs(standardGlyphs) {}

void CType1CharstringToOutlineConverter::Run(const unsigned char* data, std::uint64_t length) {
    m_nStack = 0;
    m_nPSStack = 0;
    m_dCurX = m_dCurY = 0;
    m_dSbX = m_dSbY = 0;
    m_nFlex = 0;
    m_bFlex = false;
    PFB::CType1CharStringParser::Parse(data, length);
}

std::unique_ptr<CFontProgram::COutline> CType1CharstringToOutlineConverter::Parse(const unsigned char* data,
                                                                                  std::uint64_t length) {
    if (data == nullptr || length == 0) return nullptr;
    m_builder.Start();
    Run(data, length);
    return m_builder.Take();
}

// Stems are given from the side bearing; points lie in glyph space.
void CType1CharstringToOutlineConverter::OnHStem(double y, double dy) {
    m_builder.Stem(m_dSbY + y, dy, dy, CPath::kStemHorizontal);
}

void CType1CharstringToOutlineConverter::OnVStem(double x, double dx) {
    m_builder.Stem(m_dSbX + x, dx, dx, CPath::kStemVertical);
}

void CType1CharstringToOutlineConverter::OnLineTo(double dx, double dy) {
    m_builder.Point(m_dCurX + dx, m_dCurY + dy, CPath::kLineTo);
}

void CType1CharstringToOutlineConverter::OnMoveTo(double dx, double dy) {
    m_builder.Point(m_dCurX + dx, m_dCurY + dy, CPath::kMoveTo);
}

void CType1CharstringToOutlineConverter::OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3,
                                                   double dy3) {
    m_builder.Curve(m_dCurX, m_dCurY, dx1, dy1, dx2, dy2, dx3, dy3);
}

void CType1CharstringToOutlineConverter::OnClosePath() {
    m_builder.Close();
}

std::int32_t CType1CharstringToOutlineConverter::StandardGlyph(std::int32_t code) {
    if (code < 0 || code > 255) return 0;
    return m_pStandardGlyphs != nullptr ? m_pStandardGlyphs[code] : std::max(ComponentGlyph(code), 0);
}

void CType1CharstringToOutlineConverter::OnSeac(double asb, double adx, double ady, std::int32_t bchar,
                                                std::int32_t achar) {
    // The accent's own side bearing point lands asb from its origin: its
    // origin lies at adx + sbx - asb of this glyph's.
    m_builder.Accent(StandardGlyph(bchar), StandardGlyph(achar), adx + m_dSbX - asb, ady);
}

// Type 2 charstrings.

CType2CharstringToOutlineConverter::CType2CharstringToOutlineConverter(CFF::CDictionary* dictionary,
                                                                       bool hints)
    : CFF::CType2Parser(dictionary), m_pDictionary(dictionary), m_builder(hints) {}

int CType2CharstringToOutlineConverter::CountPoints(int glyph) {
    m_builder.Start();
    CFF::CType2Parser::Parse(glyph);
    return m_builder.Points();
}

std::unique_ptr<CFontProgram::COutline> CType2CharstringToOutlineConverter::Parse(int glyph) {
    CountPoints(glyph);
    return m_builder.Take();
}

bool CType2CharstringToOutlineConverter::ParseRepairing(CFF::CCFF& cff, int glyph,
                                                        std::unique_ptr<CFontProgram::COutline>& outline) {
    m_builder.Start();
    bool interpreted = false;
    if (!cff.RepairGlyph(glyph, *this, interpreted)) return false;
    outline = interpreted ? m_builder.Take() : Parse(glyph);
    return true;
}

// Ghost widths are told by their whole number.
void CType2CharstringToOutlineConverter::OnVStem(double x, double dx) {
    m_builder.Stem(x, dx, std::trunc(dx), CPath::kStemVertical);
}

void CType2CharstringToOutlineConverter::OnHStem(double y, double dy) {
    m_builder.Stem(y, dy, std::trunc(dy), CPath::kStemHorizontal);
}

void CType2CharstringToOutlineConverter::OnHintMask(const unsigned char* mask, int bytes) {
    m_builder.HintMask(mask, bytes);
}

void CType2CharstringToOutlineConverter::OnLineTo(double dx, double dy) {
    m_builder.Point(m_dX + dx, m_dY + dy, CPath::kLineTo);
}

void CType2CharstringToOutlineConverter::OnMoveTo(double dx, double dy) {
    m_builder.Point(m_dX + dx, m_dY + dy, CPath::kMoveTo);
}

void CType2CharstringToOutlineConverter::OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3,
                                                   double dy3) {
    m_builder.Curve(m_dX, m_dY, dx1, dy1, dx2, dy2, dx3, dy3);
}

void CType2CharstringToOutlineConverter::OnClosePath() {
    m_builder.Close();
}

std::int32_t CType2CharstringToOutlineConverter::StandardGlyph(int code) const {
    if (code < 0 || code > 255 || m_pDictionary->m_pCharset == nullptr) return 0;
    const unsigned short sid = CFF::StandardEncoding[code];
    for (int gid = 0; gid < m_pDictionary->m_charStrings.m_nCount; ++gid)
        if (m_pDictionary->m_pCharset[gid] == sid) return gid;
    return 0;
}

void CType2CharstringToOutlineConverter::OnSeac(double, double adx, double ady, int bchar, int achar) {
    m_builder.Accent(StandardGlyph(bchar), StandardGlyph(achar), adx, ady);
}

// Bounding boxes.

bool CType1CharstringToBBoxConverter::Parse(const unsigned char* data, std::uint64_t length,
                                            ZAZ::CRect& box) {
    if (data == nullptr) return false;
    m_pBox = &box;
    m_nStack = 0;
    m_nPSStack = 0;
    m_dCurX = m_dCurY = 0;
    PFB::CType1CharStringParser::Parse(data, length);
    m_pBox = nullptr;
    return true;
}

void CType1CharstringToBBoxConverter::Widen(double x, double y) {
    m_pBox->left = std::min(m_pBox->left, x);
    m_pBox->right = std::max(m_pBox->right, x);
    m_pBox->bottom = std::min(m_pBox->bottom, y);
    m_pBox->top = std::max(m_pBox->top, y);
}

void CType1CharstringToBBoxConverter::OnLineTo(double dx, double dy) {
    Widen(m_dCurX + dx, m_dCurY + dy);
}

void CType1CharstringToBBoxConverter::OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3,
                                                double dy3) {
    const double x1 = m_dCurX + dx1, y1 = m_dCurY + dy1, x2 = x1 + dx2, y2 = y1 + dy2;
    Widen(x1, y1);
    Widen(x2, y2);
    Widen(x2 + dx3, y2 + dy3);
}

}  // namespace PDF
