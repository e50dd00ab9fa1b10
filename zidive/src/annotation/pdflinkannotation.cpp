/*
 * Keeps a link's target, as an action or a plain destination, together with its quadrilaterals,
 * and loads, moves, draws and stores them. Quadrilaterals are a flat list of numbers, eight to
 * each, from which the rectangle is derived when they are set or transformed. CreateAppearance
 * draws them relative to that rectangle. Load and Transform hold a CTrackingOff while they set
 * several members and then set the modified flag themselves. Store relies on that flag: an
 * unmodified link gives back its present object, a modified one has its entries rewritten.
 */
#include "zidive/annotation/pdflinkannotation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "annotation/pdftextmarkupform.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/annotation/pdfannotborder.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

constexpr double kAngleEpsilon = 1e-6;
// The hull of a transformed quadrilateral starts out empty from these.
constexpr double kHullStart = 1e+101;

// The type may be null, which strcmp must not be given.
bool IsGoTo(const CAction& action) {
    const char* type = action.GetType();
    return type != nullptr && std::strcmp(type, "GoTo") == 0;
}

void AddPoint(std::vector<double>& numbers, const ZAZ::CPoint& point) {
    numbers.push_back(point.x);
    numbers.push_back(point.y);
}

// Links draw no border thinner than this.
constexpr double kMinBorderWidth = 1;

// The style is read from the link's dictionary, not from the border object that supplies width and
// dashes.
bool IsUnderlined(const CObjectPtr& link) {
    return NameIs(Entry(Entry(link, "BS"), "S"), "U");
}

// One quadrilateral's outline: a rectangle when its edges are upright in
// either corner order, else the closed path through its corners.
void DrawQuadrilateral(CContentGeneratorEx& generator, const double* q) {
    const double x1 = q[0], y1 = q[1], x2 = q[2], y2 = q[3], x3 = q[4], y3 = q[5], x4 = q[6], y4 = q[7];
    const double left = std::min({x1, x2, x3, x4}), bottom = std::min({y1, y2, y3, y4});
    // The first edge is upright here and level in the second case. The corners (0, 10), (50, 10),
    // (50, 0), (0, 0) fail this test and pass the second, giving a rectangle at (0, 0) of 50 by
    // 10. The comparisons are exact, so a slightly tilted shape is drawn as a path.
    if (x1 == x2 && y2 == y3 && x3 == x4 && y4 == y1) {
        generator.Rectangle(left, bottom, std::fabs(x3 - x1), std::fabs(y4 - y3));
    } else if (y1 == y2 && x2 == x3 && y3 == y4 && x4 == x1) {
        generator.Rectangle(left, bottom, std::fabs(x2 - x1), std::fabs(y3 - y2));
    } else {
        generator.Move(x1, y1);
        generator.Line(x2, y2);
        generator.Line(x3, y3);
        generator.Line(x4, y4);
        generator.CloseSubpath();
    }
}

}  // namespace

void CLinkAnnotation::SetAction(const CAction& action) {
    // A link has one target when set through here: a real action displaces the plain destination,
    // while an empty one leaves it in place.
    if (!action.IsEmpty()) m_destination = CDestination();
    CAnnotation::SetAction(action);
}

CDestination CLinkAnnotation::GetDestination() const {
    // An action takes precedence. Load may leave both an action and a destination, and a link
    // whose action is not a GoTo then reports no destination.
    if (GetAction().IsEmpty()) return m_destination;
    return IsGoTo(GetAction()) ? CDestination(GetAction().GetDestination()) : CDestination();
}

CDestination CLinkAnnotation::GetDestination(const CDocument* document) const {
    if (document == nullptr) return CDestination();
    // A plain destination is looked up through the document, unlike in the overload without one,
    // which returns it as held.
    if (GetAction().IsEmpty()) return document->GetDestination(m_destination.GetObject());
    return IsGoTo(GetAction()) ? CDestination(GetAction().GetDestination(document)) : CDestination();
}

void CLinkAnnotation::SetDestination(const CDestination& destination) {
    if (destination.IsEmpty()) {
        // Clearing affects the plain destination only; an action stays, and with nothing to clear
        // the link is not marked as changed.
        if (m_destination.IsEmpty()) return;
        m_destination = CDestination();
        MarkChanged(true);
        return;
    }
    if (IsGoTo(GetAction())) {
        // A new action is made instead of altering the present one, so an action object shared
        // with others keeps its target. The actions chained under Next are carried over, as they
        // would be lost with the old object.
        CActionGoTo action = CActionGoTo::CreateNew(destination.GetObject());
        if (const CObjectPtr next = Entry(GetAction().GetObject(), "Next"); next != nullptr)
            action.GetObject()->AddEntry("Next", next);
        CAnnotation::SetAction(action);
        m_destination = CDestination();
    } else {
        // Any other action has to go, since it would take precedence over the destination in
        // GetDestination.
        CAnnotation::SetAction(CAction());
        m_destination = destination;
    }
    MarkChanged(true);
}

void CLinkAnnotation::GetQuadPoints(TQuadPointsBuffer& quads) {
    const std::vector<double>& numbers = GetQuadPoints();
    // The division drops an incomplete last quadrilateral: 20 numbers give 2.
    const std::size_t count = numbers.size() / 8;
    quads.SetSize(count);
    for (std::size_t quad = 0; quad < count; ++quad) {
        const double* n = numbers.data() + 8 * quad;
        quads[quad] = ZAZ::CQuadPoints(ZAZ::CPoint(n[0], n[1]), ZAZ::CPoint(n[2], n[3]),
                                       ZAZ::CPoint(n[4], n[5]), ZAZ::CPoint(n[6], n[7]));
    }
}

// The rectangle: the hull of the points (x, y) of numbers, a trailing odd
// number taken with 0, widened by 1.
void CLinkAnnotation::SetBoundingRect(const std::vector<double>& numbers) {
    // The hull starts inside out, so the first point sets all four sides. An empty list would
    // leave it that way, hence callers need at least one number.
    double left = kHullStart, bottom = kHullStart, right = -kHullStart, top = -kHullStart;
    for (std::size_t i = 0; i < numbers.size(); i += 2) {
        const double x = numbers[i];
        const double y = i + 1 < numbers.size() ? numbers[i + 1] : 0;
        left = std::min(left, x);
        bottom = std::min(bottom, y);
        right = std::max(right, x);
        top = std::max(top, y);
    }
    // The points (10, 20) and (60, 35) give the rectangle 9, 19, 61, 36.
    SetRect(CRect(left - 1, bottom - 1, right + 1, top + 1));
}

void CLinkAnnotation::SetQuadPoints(const TQuadPointsBuffer& quads) {
    std::vector<double> numbers;
    numbers.reserve(8 * quads.size());
    for (std::size_t quad = 0; quad < quads.size(); ++quad) {
        AddPoint(numbers, quads[quad].p1);
        AddPoint(numbers, quads[quad].p2);
        AddPoint(numbers, quads[quad].p3);
        AddPoint(numbers, quads[quad].p4);
    }
    // An empty buffer removes the quadrilaterals but keeps the rectangle, as there are no points
    // to derive one from.
    if (!numbers.empty()) SetBoundingRect(numbers);
    CAnnotation::SetQuadPoints(numbers);
}

// This action is held apart from the link's own and stored under PA, so setting it leaves the
// target alone.
void CLinkAnnotation::SetURIAction(const CAction& action) {
    m_uriAction = action;
    MarkChanged(true);
}

bool CLinkAnnotation::Transform(const ZAZ::CTransformMatrix& matrix) {
    if (matrix.IsIdentity()) return true;
    double rotation = 0;
    double xSkew = 0;
    double ySkew = 0;
    matrix.GetRotationAndSkew(rotation, xSkew, ySkew);
    // Skewing is refused before anything is touched, so the link is unchanged on failure.
    if (std::fabs(xSkew) > kAngleEpsilon || std::fabs(ySkew) > kAngleEpsilon) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Skewing annotations is not implemented.");
        return false;
    }
    const CTrackingOff off(*this);
    // A rotation needs the corners, because an upright rectangle cannot express it. Without
    // rotation or held quadrilaterals only the rectangle moves, and the link gains no QuadPoints
    // entry.
    if (std::fabs(rotation) > kAngleEpsilon || !GetHeldQuadPoints().empty()) {
        std::vector<double> numbers = GetQuadPoints();
        for (std::size_t i = 0; i < numbers.size(); i += 2) {
            const double x = numbers[i];
            const double y = i + 1 < numbers.size() ? numbers[i + 1] : 0;
            // Both coordinates were copied beforehand, since this line overwrites x while the next
            // still needs it. A quarter turn with a = 0, b = 1, c = -1, d = 0 takes (10, 20) to
            // (-20, 10).
            numbers[i] = matrix.a * x + matrix.c * y + matrix.e;
            if (i + 1 < numbers.size()) numbers[i + 1] = matrix.b * x + matrix.d * y + matrix.f;
        }
        SetBoundingRect(numbers);
        CAnnotation::SetQuadPoints(numbers);
    } else {
        CRect rect = GetRect();
        matrix.Transform(rect);
        SetRect(rect);
    }
    SetModified(true);
    return true;
}

bool CLinkAnnotation::Load(PDF::CObject* dictionary, CPage_new* page) {
    // A link without C keeps no colour, so that storing it adds none: a
    // viewer would draw its border black.
    if (!CAnnotation::Load(dictionary, page)) return false;
    const CTrackingOff off(*this);
    // Quadrilaterals from before are dropped here, as a dictionary without the array sets none
    // below.
    CAnnotation::SetQuadPoints(std::vector<double>());
    const CObjectPtr link(dictionary);
    // Both as read: a shared action and a stray destination stay untouched.
    CAnnotation::SetAction(CAction(Entry(link, "A")));
    m_destination = CDestination(Entry(link, "Dest"));
    SetHighlightMode(NameOf(Entry(link, "H")));
    m_uriAction = CAction(Entry(link, "PA"));
    const CObjectPtr quads = Entry(link, "QuadPoints");
    if (IsArray(quads)) {
        // The array is kept at its full length, even when that is no multiple of 8, and a missing
        // element counts as 0, so later numbers keep their places.
        std::vector<double> numbers(static_cast<std::size_t>(quads->GetSize()));
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            const CObjectPtr number = quads->GetAt(static_cast<int>(i));
            numbers[i] = number != nullptr ? number->GetRealValue() : 0.0;
        }
        CAnnotation::SetQuadPoints(numbers);
    }
    SetModified(false);
    return true;
}

bool CLinkAnnotation::CreateAppearance(TAnnotAPKey key, const char* state, bool) {
    CBaseAnnotBorder* border = GetBorder();
    const double width = border != nullptr ? border->m_dWidth : 0;
    const CColor& color = GetColor();
    CColorSpace* space =
        color.m_count == 1 || color.m_count == 3 || color.m_count == 4 ? GetColorSpace() : nullptr;
    // A link without a usable colour or with too thin a border gets an empty appearance, and that
    // counts as success.
    if (space == nullptr || width < kMinBorderWidth) {
        SetAppearance(key, state, CObjectPtr());
        return true;
    }
    CDocument* document = GetDocument();
    if (document == nullptr) return false;
    const CRect rect = GetRect();
    const double w = rect.right - rect.left, h = rect.top - rect.bottom, half = width / 2;
    // The corners in the box, kept half a line width inside it.
    std::vector<double> numbers = GetQuadPoints();
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
        // The inner limit is applied first, so half the line width wins in a box too small for
        // both. With a width of 2 in a box 100 wide, a corner on the left side moves from 0 to 1
        // and one on the right side from 100 to 99.
        numbers[i] = std::max(half, std::min(w - half, numbers[i] - rect.left));
        numbers[i + 1] = std::max(half, std::min(h - half, numbers[i + 1] - rect.bottom));
    }
    const bool underline = IsUnderlined(CObjectPtr(GetObject()));
    const CObjectPtr form = DrawMarkupForm(*document, w, h, [&](CContentGeneratorEx& generator) {
        generator.SetStrokeColorSpace(space);
        generator.SetStrokeColor(color, CObjectPtr());
        generator.LineWidth(width);
        if (border->IsDashed()) generator.DashPattern(border->m_aDashes, border->m_nDashes, 0);
        // Only complete quadrilaterals are drawn; leftover numbers at the end are ignored.
        for (std::size_t at = 0; at + 8 <= numbers.size(); at += 8) {
            const double* q = numbers.data() + at;
            if (underline) {
                // The underline runs from the first corner to the second, so the corner order
                // decides which edge is drawn.
                generator.Move(q[0], q[1]);
                generator.Line(q[2], q[3]);
            } else {
                DrawQuadrilateral(generator, q);
            }
        }
        // One stroke paints the outlines of all quadrilaterals gathered in the path.
        generator.StrokePath();
    });
    if (form == nullptr) return false;
    SetAppearance(key, state, form);
    return true;
}

PDF::CObject* CLinkAnnotation::Store(CDocument* document) {
    if (GetObject() != nullptr && !IsModified()) return GetObject();
    PDF::CObject* stored = CAnnotation::Store(document);
    if (stored == nullptr) return nullptr;
    const CObjectPtr link(stored);
    // Old entries go first, so that a removed target or a default highlight mode leaves nothing
    // behind.
    for (const char* key : {"A", "Dest", "H", "PA", "QuadPoints"}) link->DeleteEntry(key);
    // Action and destination are written independently, so a link that was loaded with both keeps
    // both.
    if (!GetAction().IsEmpty()) link->AddEntry("A", GetAction().GetObject());
    if (!m_destination.IsEmpty()) link->AddEntry("Dest", m_destination.GetObject());
    // Invert is the default highlight mode in PDF, so leaving out the entry means the same.
    if (GetHighlightMode() != ePDFAnnotHighlightInvert)
        link->AddEntry("H", CObjectPtr(new CNameObject(g_aszPDFAnnotHighlightMode[GetHighlightMode()])));
    if (!m_uriAction.IsEmpty()) link->AddEntry("PA", m_uriAction.GetObject());
    // Only quadrilaterals the link itself holds are written; without them the rectangle alone
    // describes its area.
    if (const std::vector<double>& numbers = GetHeldQuadPoints(); !numbers.empty()) {
        const CObjectPtr array(new CArrayObject());
        for (const double number : numbers) array->Add(CObjectPtr(new CRealObject(number)));
        link->AddEntry("QuadPoints", array);
    }
    SetModified(false);
    return stored;
}

}  // namespace PDF
