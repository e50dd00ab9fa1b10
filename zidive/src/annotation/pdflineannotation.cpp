// The model of line annotations and the metrics that place the line, its
// leader lines and its endings; the appearance is in
// pdfdrawingappearance.cpp.
#include "zidive/annotation/pdflineannotation.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "annotation/pdfdrawingentries.h"
#include "object/pdfvalueaccess.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

// Room around the line for an ending's shape, in border widths.
constexpr double kEndingRoom = 9;

// The endings that reach back along the line, which is shortened for them.
bool Shortens(CAnnotation::TLineEnding ending) {
    // The test is a range over the enumeration, so each ending from the first to the second value
    // counts, and the order of the values matters here.
    return ending >= CAnnotation::eLineEndingOpenArrow && ending <= CAnnotation::eLineEndingDiamond;
}

// Zero gives 0 and not 1, which makes CalcMetrics drop the leader offset and extension of a line
// whose leader length is 0.
double Sign(double value) {
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

// Moves the sides of rect outwards by the components of v, each towards
// the side it points to.
void GrowTowards(ZAZ::CRect& rect, const ZAZ::CPoint& v) {
    // A component of 0 moves no side: v = (0, -12) lowers the bottom by 12 and leaves the other
    // three sides alone.
    if (v.x < 0) rect.left += v.x;
    if (v.x > 0) rect.right += v.x;
    if (v.y < 0) rect.bottom += v.y;
    if (v.y > 0) rect.top += v.y;
}

ZAZ::CPoint Plus(const ZAZ::CPoint& p, const ZAZ::CPoint& v, double factor = 1) {
    return ZAZ::CPoint(p.x + factor * v.x, p.y + factor * v.y);
}

CObjectPtr Real(double value) {
    return CObjectPtr(new CRealObject(value));
}

}  // namespace

CLineAnnotation::CLineAnnotation() : CMarkupAnnotation("Line") {
    // CalcMetrics reads the width through GetBorder() with no null test, so a border has to be in
    // place from construction on.
    ReplaceBorder(new CAnnotBorderStyle(this));
}

// ------------------------------------------------------------------ metrics

bool CLineAnnotation::CalcMetrics() {
    const double width = GetBorder()->m_dWidth;
    // A width of 0 is measured as 1, so that such a line still gets a margin in the rectangle and
    // room for its endings.
    const double g = width == 0 ? 1 : width;
    const ZAZ::CPoint p1 = m_start, p2 = m_end;
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    TMetrics& m = m_metrics;
    const bool still =
        std::fabs(dx) <= Drawing::kGeometryEpsilon && std::fabs(dy) <= Drawing::kGeometryEpsilon;
    // A line within the tolerance in both directions has no usable direction and is taken as
    // pointing right.
    m.startAngle = still ? 0 : std::atan2(dy, dx);
    m.endAngle = m.startAngle - std::numbers::pi;

    // Upright lines get slope 0, which avoids dividing by zero; they are shortened along y in
    // cases of their own.
    const double slope = p1.y != p2.y && p1.x != p2.x ? dy / dx : 0;
    // A vector of length g along the line with a positive x part. For dx = 4, dy = 3 and g = 1 the
    // slope is 0.75, the root 1.25 and the step (0.8, 0.6).
    const ZAZ::CPoint step(g / std::sqrt(1 + slope * slope), slope * g / std::sqrt(1 + slope * slope));
    m.lineStart = p1;
    if (Shortens(m_eStartEnding) && p1.x < p2.x)
        m.lineStart = Plus(p1, step);
    else if (Shortens(m_eStartEnding) && p1.x == p2.x && p1.y < p2.y)
        m.lineStart = ZAZ::CPoint(p1.x, p1.y + g);
    const ZAZ::CPoint& a = m.lineStart;
    m.lineEnd = p2;
    // The end is compared with the start as already moved, not with p1, so the start has to be
    // settled first.
    if (Shortens(m_eEndEnding) && p2.x > a.x)
        m.lineEnd = Plus(p2, step, -1);
    else if (Shortens(m_eEndEnding) && p2.x == a.x && p2.y > a.y)
        m.lineEnd = ZAZ::CPoint(p2.x, p2.y - g);

    // The normal turns counter-clockwise from the line's direction.
    const double length = std::sqrt(dx * dx + dy * dy);
    // A line without length has no direction to turn, so its normal points straight up and nothing
    // is divided by zero.
    const ZAZ::CPoint normal = length > 0 ? ZAZ::CPoint(-dy / length, dx / length) : ZAZ::CPoint(0, 1);
    // The sign of the leader length carries offset and extension to the same side. With a length
    // of -10 and an offset of 2 on a line running right, the displacement is (0, -12).
    const double sigma = Sign(m_dLL);
    const ZAZ::CPoint displacement((m_dLL + sigma * m_dLLO) * normal.x, (m_dLL + sigma * m_dLLO) * normal.y);
    const ZAZ::CPoint extension(sigma * m_dLLE * normal.x, sigma * m_dLLE * normal.y);
    // The leader points are held without the displacement, which is part of m.shift. Adding it to
    // leader1Inner cancels the leader length and leaves p1 moved by the offset alone, which is the
    // gap between the point and its leader line.
    m.leader1Inner = Plus(p1, normal, -m_dLL);
    m.leader2Inner = Plus(m.lineEnd, normal, -m_dLL);
    m.leader1Outer = Plus(m.lineStart, extension);
    m.leader2Outer = Plus(m.lineEnd, extension);

    ZAZ::CRect rect(std::fmin(p1.x, p2.x) - g, std::fmin(p1.y, p2.y) - g, std::fmax(p1.x, p2.x) + g,
                    std::fmax(p1.y, p2.y) + g);
    // The sides only move outwards, so the rectangle covers the end points themselves as well as
    // the displaced line.
    GrowTowards(rect, displacement);
    if (m_dLLE != 0 && m_dLL != 0) GrowTowards(rect, extension);
    // One ending is enough to widen all four sides; a border of width 2 adds 18 to each.
    if (m_eStartEnding != eLineEndingNone || m_eEndEnding != eLineEndingNone) {
        const double room = kEndingRoom * g;
        rect = ZAZ::CRect(rect.left - room, rect.bottom - room, rect.right + room, rect.top + room);
    }
    SetRectAsIs(CRect(rect.left, rect.bottom, rect.right, rect.top));
    // Adding the shift takes a point into the rectangle's own coordinates. A line from (100, 100)
    // to (200, 100) of width 1, without leaders or endings, has its left bottom corner at (99,
    // 99), so its start lands on (1, 1).
    m.shift = ZAZ::CPoint(displacement.x - rect.left, displacement.y - rect.bottom);
    return true;
}

// ------------------------------------------------------------------ setters

void CLineAnnotation::Changed() {
    // The metrics come first, so that they and the rectangle match the new values by the time
    // MarkChanged runs.
    CalcMetrics();
    MarkChanged(true);
}

void CLineAnnotation::SetLine(double x1, double y1, double x2, double y2) {
    // Setting the line already held has to stop here: going on would replace a rectangle read from
    // the file by a computed one.
    if (x1 == m_start.x && y1 == m_start.y && x2 == m_end.x && y2 == m_end.y) return;
    m_start = ZAZ::CPoint(x1, y1);
    m_end = ZAZ::CPoint(x2, y2);
    Changed();
}

void CLineAnnotation::SetStartPointEnding(TLineEnding ending) {
    if (ending == m_eStartEnding) return;
    m_eStartEnding = ending;
    Changed();
}

void CLineAnnotation::SetEndPointEnding(TLineEnding ending) {
    if (ending == m_eEndEnding) return;
    m_eEndEnding = ending;
    Changed();
}

// A positive length displaces the line counter-clockwise from its direction, a negative one to the
// other side; the offset and the extension follow this sign.
void CLineAnnotation::SetLL(double length) {
    if (length == m_dLL) return;
    m_dLL = length;
    Changed();
}

// While the leader length is 0, the extension is kept and stored but adds nothing to the metrics;
// the same holds for the offset.
void CLineAnnotation::SetLLE(double extension) {
    if (extension == m_dLLE) return;
    m_dLLE = extension;
    Changed();
}

void CLineAnnotation::SetLLO(double offset) {
    if (offset == m_dLLO) return;
    m_dLLO = offset;
    Changed();
}

// The interior colour does not enter the metrics, so the rectangle stays as it is.
void CLineAnnotation::SetInteriorColor(const CColor& color) {
    if (Drawing::ChangeColor(m_interior, color)) MarkChanged(true);
}

void CLineAnnotation::SetInteriorColorTransparent() {
    if (Drawing::MakeTransparent(m_interior)) MarkChanged(true);
}

// CalcMetrics reads none of the caption members, so this setter and the next two mark the change
// without recomputing.
void CLineAnnotation::SetCaption(bool shown) {
    if (shown == m_bCaption) return;
    m_bCaption = shown;
    MarkChanged(true);
}

void CLineAnnotation::SetCaptionStyle(const CName& style) {
    if (style == m_captionStyle) return;
    m_captionStyle = style;
    MarkChanged(true);
}

void CLineAnnotation::SetCaptionOffset(const ZAZ::CPoint& offset) {
    if (offset.x == m_captionOffset.x && offset.y == m_captionOffset.y) return;
    m_captionOffset = offset;
    MarkChanged(true);
}

// ----------------------------------------------------------------- geometry

bool CLineAnnotation::Resize(const CRect& rect) {
    const CRect current = GetRect();
    if (rect.left == current.left && rect.bottom == current.bottom && rect.right == current.right &&
        rect.top == current.top)
        return true;
    // The line can be moved but not scaled: a width going from 100 to 100.8 passes as a move, one
    // going to 101.5 is refused before anything has changed.
    if (std::fabs((rect.right - rect.left) - (current.right - current.left)) > 1 ||
        std::fabs((rect.top - rect.bottom) - (current.top - current.bottom)) > 1)
        return false;
    const double dx = rect.left - current.left, dy = rect.bottom - current.bottom;
    const ZAZ::CPoint start(m_start.x + dx, m_start.y + dy), end(m_end.x + dx, m_end.y + dy);
    // When only the right or top side differs, the shift is 0 and the line needs no new metrics.
    if (start.x != m_start.x || start.y != m_start.y || end.x != m_end.x || end.y != m_end.y) {
        m_start = start;
        m_end = end;
        Changed();
    }
    const CRect now = GetRect();
    if (now.left != rect.left || now.bottom != rect.bottom || now.right != rect.right ||
        now.top != rect.top) {
        // Changed() has derived the rectangle from the line, which may differ from the one asked
        // for; the requested rectangle wins.
        SetRect(rect);
        MarkChanged(true);
    }
    return CreateAppearance(eAnnotAPNormal, nullptr, true);
}

bool CLineAnnotation::Transform(const ZAZ::CTransformMatrix& matrix) {
    if (matrix.IsIdentity()) return true;
    if (!matrix.IsValid()) return false;
    // Only the end points go through the matrix. Leader lengths, offsets and the border width keep
    // their values even when the matrix scales, and the rectangle is then derived anew.
    matrix.Transform(&m_start, 1);
    matrix.Transform(&m_end, 1);
    CalcMetrics();
    MarkChanged(false);
    return true;
}

// ----------------------------------------------------------- load and store

bool CLineAnnotation::Load(PDF::CObject* dictionary, CPage_new* page) {
    // These defaults are set before the base class loads, so that what it reads can replace them.
    SetQuadPoints(std::vector<double>());
    CColor black;
    CAnnotation::SetColor(black.CreateRgbColor(0, 0, 0));
    if (!CMarkupAnnotation::Load(dictionary, page)) return false;
    const CObjectPtr own(dictionary);
    const CObjectPtr line = Entry(own, "L");
    m_start = ZAZ::CPoint(Drawing::RealAt(line, 0), Drawing::RealAt(line, 1));
    m_end = ZAZ::CPoint(Drawing::RealAt(line, 2), Drawing::RealAt(line, 3));
    const CObjectPtr endings = Entry(own, "LE");
    m_eStartEnding = Drawing::EndingAt(endings, 0);
    m_eEndEnding = Drawing::EndingAt(endings, 1);
    m_interior = Entry(own, "IC");
    m_dLL = Drawing::RealOf(Entry(own, "LL"));
    m_dLLE = Drawing::RealOf(Entry(own, "LLE"));
    m_dLLO = Drawing::RealOf(Entry(own, "LLO"));
    const CObjectPtr caption = Entry(own, "Cap");
    m_bCaption = caption != nullptr && caption->GetBooleanValue();
    m_captionStyle = NameOf(Entry(own, "CP"));
    const CObjectPtr offset = Entry(own, "CO");
    m_captionOffset = ZAZ::CPoint(Drawing::RealAt(offset, 0), Drawing::RealAt(offset, 1));
    // The metrics of a line without a rectangle are made now; the rectangle
    // reads as the file holds it until the line changes or is drawn.
    const CRect rect = GetRect();
    if (rect.right - rect.left <= 0 || rect.top - rect.bottom <= 0) {
        // CalcMetrics overwrites the rectangle, which is why a copy was taken before and is put
        // back after it.
        CalcMetrics();
        SetRectAsIs(rect);
    }
    // Loading is not a change: with the flag cleared, Store hands back the object as it was read.
    SetModified(false);
    return true;
}

PDF::CObject* CLineAnnotation::Store(CDocument* document) {
    if (GetObject() != nullptr && !IsModified()) return GetObject();
    PDF::CObject* stored = CMarkupAnnotation::Store(document);
    if (stored == nullptr) return nullptr;
    const CObjectPtr dictionary(stored);
    // All entries are removed first, because those at their default are not written again; a
    // leader length set back to 0 would otherwise survive in the dictionary.
    for (const char* key : {"L", "IC", "LE", "LL", "LLE", "LLO", "Cap", "CP", "CO"})
        dictionary->DeleteEntry(key);
    const double line[] = {m_start.x, m_start.y, m_end.x, m_end.y};
    dictionary->AddEntry("L", Drawing::RealArray(line, 4));
    if (m_interior.m_count > 0) dictionary->AddEntry("IC", m_interior);
    Drawing::StoreEndings(dictionary, m_eStartEnding, m_eEndEnding);
    if (m_dLL != 0) dictionary->AddEntry("LL", Real(m_dLL));
    if (m_dLLE != 0) dictionary->AddEntry("LLE", Real(m_dLLE));
    if (m_dLLO != 0) dictionary->AddEntry("LLO", Real(m_dLLO));
    if (m_bCaption) dictionary->AddEntry("Cap", CObjectPtr(new CBooleanObject(true)));
    if (!m_captionStyle.ToStringView().empty())
        dictionary->AddEntry("CP", CObjectPtr(new CNameObject(static_cast<const char*>(m_captionStyle))));
    if (m_captionOffset.x != 0 || m_captionOffset.y != 0) {
        const double offset[] = {m_captionOffset.x, m_captionOffset.y};
        dictionary->AddEntry("CO", Drawing::RealArray(offset, 2));
    }
    // The flag is cleared only once every entry is in place; when the base class fails, the
    // annotation stays modified and can be stored again.
    SetModified(false);
    return stored;
}

}  // namespace PDF
