// The appearances that squares, circles, lines, polygons, polylines and ink
// annotations draw of themselves: a form of the rectangle's size whose
// content strokes the shape in the annotation colour and fills it with the
// interior colour, wrapped for the opacity when it is not 1.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "annotation/pdfapgenerator.h"
#include "content/pdfcontentgeneratorex.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bsemath.h"
#include "zidive/annotation/pdflineannotation.h"
#include "zidive/annotation/pdfpolyannotation.h"
#include "zidive/annotation/pdfshapeannotation.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

// The control-point factor of a quarter ellipse drawn as one cubic curve.
constexpr double kKappa = 0.5522847498307936;
// A cloudy outline has one arc per this many points of perimeter and
// intensity, but never fewer than kMinCloudArcs nor more than kMaxCloudArcs:
// each arc costs a search along the ellipse and two curves of content, and a
// huge rectangle from a file would otherwise ask for millions; the arcs of a
// larger ellipse are widened instead.
constexpr double kCloudStep = 8;
constexpr double kMinCloudArcs = 3;
constexpr double kMaxCloudArcs = 2000;
// Steps of the bisection that finds the end of each cloud arc.
constexpr int kCloudSearchSteps = 50;
// Two consecutive points closer than this give a polyline ending no angle.
constexpr double kAngleEpsilon = 1e-6;

using ZAZ::CPoint;

CPoint Add(const CPoint& p, const CPoint& q, double factor = 1) {
    return CPoint(p.x + factor * q.x, p.y + factor * q.y);
}

CPoint Sub(const CPoint& p, const CPoint& q) {
    return CPoint(p.x - q.x, p.y - q.y);
}

// The form being drawn for an annotation, with its content writer; Store
// ends the content and makes it the annotation's appearance.
class CDrawnForm {
public:
    CDrawnForm(CMarkupAnnotation& annotation, const CRect& rect) : m_annotation(annotation) {
        CDocument* document = annotation.GetDocument();
        if (document == nullptr) return;
        m_form = document->CreateForm(CRect(0, 0, rect.right - rect.left, rect.top - rect.bottom));
        if (m_form == nullptr) return;
        m_encoder = m_form->GetEncodeFilter("FlateDecode", CObjectPtr());
        m_generator.emplace(document, m_resources, m_encoder.Get());
        m_generator->m_iPrecision = 6;
    }

    explicit operator bool() const { return m_generator.has_value(); }
    CContentGeneratorEx& Generator() { return *m_generator; }

    bool Store(TAnnotAPKey key, const char* state) {
        m_generator->EndStream();
        m_generator.reset();
        // The encoder completes its data when the last reference to it goes.
        m_encoder = nullptr;
        m_form->AddEntry("Resources", m_resources);
        CObjectPtr appearance = m_form;
        const double opacity = m_annotation.GetOpacity();
        if (opacity != 1) appearance = MakeAS(m_annotation.GetDocument()->GetFile(), m_form, opacity);
        m_annotation.SetAppearance(key, state, appearance);
        return true;
    }

private:
    CMarkupAnnotation& m_annotation;
    CObjectPtr m_form;
    CObjectPtr m_resources{new CDictionaryObject()};
    CByteStreamPtr m_encoder;
    std::optional<CContentGeneratorEx> m_generator;
};

bool NothingToDraw(CAnnotation& annotation, TAnnotAPKey key, const char* state) {
    annotation.SetAppearance(key, state, CObjectPtr());
    return true;
}

// The device space of an interior colour: RGB for three components, CMYK
// for four, gray for any other count but none.
CColorSpace* InteriorSpace(CAnnotation& annotation, const CColor& interior) {
    switch (interior.m_count) {
        case 0:
            return nullptr;
        case 3:
            return annotation.CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
        case 4:
            return annotation.CreateColorSpace(DOC::IColorSpace::eDeviceCMYK);
        default:
            return annotation.CreateColorSpace(DOC::IColorSpace::eDeviceGray);
    }
}

// The interior colour as its space takes it: gray has one component.
CColor FillColor(const CColor& interior) {
    CColor fill = interior;
    if (fill.m_count != 3 && fill.m_count != 4) fill.m_count = 1;
    return fill;
}

// What a shape is painted with, decided before anything is drawn.
struct TPaint {
    CColorSpace* stroke = nullptr;
    CColorSpace* fill = nullptr;
    bool Any() const { return stroke != nullptr || fill != nullptr; }
};

// The stroke needs a width above 0 unless lines says otherwise.
TPaint ChoosePaint(CMarkupAnnotation& annotation, const CColor& interior, bool lines) {
    TPaint paint;
    if (lines || annotation.GetBorder()->m_dWidth > 0) paint.stroke = annotation.GetColorSpace();
    paint.fill = InteriorSpace(annotation, interior);
    return paint;
}

void SetUpPaint(CContentGeneratorEx& generator, CMarkupAnnotation& annotation, const CColor& interior,
                const TPaint& paint) {
    if (paint.stroke != nullptr) {
        CBaseAnnotBorder* border = annotation.GetBorder();
        generator.SetStrokeColorSpace(paint.stroke);
        generator.SetStrokeColor(annotation.GetColor(), CObjectPtr());
        generator.LineWidth(border->m_dWidth);
        if (border->IsDashed()) generator.DashPattern(border->m_aDashes, border->m_nDashes, 0);
    }
    if (paint.fill != nullptr) {
        generator.SetFillColorSpace(paint.fill);
        generator.SetFillColor(FillColor(interior), CObjectPtr());
    }
}

void PaintPath(CContentGeneratorEx& generator, const TPaint& paint) {
    if (paint.stroke == nullptr)
        generator.FillPath();
    else if (paint.fill != nullptr)
        generator.StrokeAndFillPath();
    else
        generator.StrokePath();
}

// The rectangle of a square or circle in form coordinates: inset by the
// rectangle differences and by half the border width.
ZAZ::CRect ShapeBox(CShapeAnnotation& annotation) {
    const CRect rect = annotation.GetRect();
    const ZAZ::CRect& d = annotation.GetRectangleDistance();
    const double half = annotation.GetBorder()->m_dWidth / 2;
    const double width = rect.right - rect.left, height = rect.top - rect.bottom;
    return ZAZ::CRect(d.left + half, d.bottom + half, width - d.right - half, height - d.top - half);
}

void PlainEllipse(CContentGeneratorEx& g, const ZAZ::CRect& box) {
    const double a = (box.right - box.left) / 2, b = (box.top - box.bottom) / 2;
    const double cx = box.left + a, cy = box.bottom + b, kx = kKappa * a, ky = kKappa * b;
    g.Move(box.left, cy);
    g.Curve(box.left, cy - ky, cx - kx, box.bottom, cx, box.bottom);
    g.Curve(cx + kx, box.bottom, box.right, cy - ky, box.right, cy);
    g.Curve(box.right, cy + ky, cx + kx, box.top, cx, box.top);
    g.Curve(cx - kx, box.top, box.left, cy + ky, box.left, cy);
    g.CloseSubpath();
}

// The ellipse's parameter where the arc from the start reaches length,
// found by bisection over one turn.
double ParameterAt(double major, double eccentricity, double length) {
    double low = 0, high = 2 * std::numbers::pi;
    for (int step = 0; step < kCloudSearchSteps; ++step) {
        const double middle = (low + high) / 2;
        if (major * ZAZ::Math::CEllipse::ellint_2(eccentricity, middle) < length)
            low = middle;
        else
            high = middle;
    }
    return (low + high) / 2;
}

// The number of cloud arcs for a perimeter and a step, within the bounds
// (also for a perimeter that is no number).
int CloudArcs(double perimeter, double step) {
    double arcs = std::round(perimeter / step);
    if (!(arcs >= kMinCloudArcs)) arcs = kMinCloudArcs;
    return static_cast<int>(std::min(arcs, kMaxCloudArcs));
}

// One bump of the outline from r to q: two curves through the apex, half
// the chord to the left of its middle.
void CloudArc(CContentGeneratorEx& g, const CPoint& r, const CPoint& q) {
    const CPoint d = Sub(q, r), h(d.x / 2, d.y / 2), e(0.35 * d.x, 0.35 * d.y);
    const CPoint apex(r.x + h.x - h.y, r.y + h.y + h.x);
    const CPoint turn(apex.x + e.y, apex.y - e.x);
    const CPoint first = Add(r, e), last = Sub(q, e);
    g.Curve(first.x, first.y, turn.x, turn.y, apex.x, apex.y);
    g.Curve(turn.x, turn.y, last.x, last.y, q.x, q.y);
}

void CloudyEllipse(CContentGeneratorEx& g, const ZAZ::CRect& box, double intensity) {
    g.LineJoin(1);
    const double a = (box.right - box.left) / 2, b = (box.top - box.bottom) / 2;
    const double cx = box.left + a, cy = box.bottom + b;
    const bool wide = box.right - box.left > box.top - box.bottom;
    const double major = wide ? a : b, minor = wide ? b : a;
    const double eccentricity =
        major != 0 ? std::sqrt(std::max(0.0, 1 - minor * minor / (major * major))) : 0;
    const double perimeter = 4 * major * ZAZ::Math::CEllipse::ellint_2(eccentricity, std::numbers::pi / 2);
    const int arcs = CloudArcs(perimeter, kCloudStep * intensity);
    const double arc = perimeter / arcs;
    const double start = wide ? std::numbers::pi / 2 : 0, end = start + 2 * std::numbers::pi;
    auto at = [&](double theta) {
        theta = std::fmod(theta, 2 * std::numbers::pi);
        return CPoint(cx + a * std::cos(theta), cy + b * std::sin(theta));
    };
    CPoint previous = at(start);
    g.Move(previous.x, previous.y);
    for (int i = 1; i <= arcs; ++i) {
        const CPoint next = at(i == arcs ? end : start + ParameterAt(major, eccentricity, i * arc));
        CloudArc(g, previous, next);
        previous = next;
    }
    g.CloseSubpath();
}

// Draws the shape of a square or circle; nothing to draw leaves no
// appearance.
template <typename TDraw>
bool DrawShape(CShapeAnnotation& annotation, TAnnotAPKey key, const char* state, TDraw draw) {
    const TPaint paint = ChoosePaint(annotation, annotation.GetInteriorColor(), false);
    if (!paint.Any()) return NothingToDraw(annotation, key, state);
    CDrawnForm form(annotation, annotation.GetRect());
    if (!form) return false;
    SetUpPaint(form.Generator(), annotation, annotation.GetInteriorColor(), paint);
    draw(form.Generator(), ShapeBox(annotation));
    PaintPath(form.Generator(), paint);
    return form.Store(key, state);
}

// The vertices relative to the rectangle's lower-left corner (a missing
// last y reads 0).
std::vector<CPoint> RelativePoints(const ZAZ::CBasicArray<double>& coordinates, const CRect& rect) {
    std::vector<CPoint> points;
    points.reserve(static_cast<std::size_t>(coordinates.size() + 1) / 2);
    for (int i = 0; i < coordinates.size(); i += 2)
        points.emplace_back(coordinates[i] - rect.left, coordinates[i + 1] - rect.bottom);
    return points;
}

double EndAngle(const CPoint& from, const CPoint& to) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    return std::fabs(dx) <= kAngleEpsilon && std::fabs(dy) <= kAngleEpsilon ? 0 : std::atan2(dy, dx);
}

// The points of an ink stroke kept at least half a border width of path
// apart; the first and the last are always kept.
std::vector<CPoint> ThinnedStroke(const std::vector<CPoint>& points, double half) {
    std::vector<CPoint> kept{points.front()};
    double run = 0;
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        run += points[i].Distance(points[i - 1]);
        if (run < half) {
            run = points[i].Distance(kept.back());
        } else {
            kept.push_back(points[i]);
            run = 0;
        }
    }
    kept.push_back(points.back());
    return kept;
}

// The smooth curve through three or more kept points: each inner point's
// controls lie along the chord of its neighbours, split by their distances.
void SmoothCurve(CContentGeneratorEx& g, const std::vector<CPoint>& k) {
    const std::size_t q = k.size() - 1;
    std::vector<CPoint> before(k.size()), after(k.size());
    for (std::size_t i = 1; i < q; ++i) {
        const double d1 = k[i].Distance(k[i - 1]), d2 = k[i + 1].Distance(k[i]);
        const double f = d1 + d2 > 0 ? 0.5 * d1 / (d1 + d2) : 0.25;
        const CPoint v = Sub(k[i - 1], k[i + 1]);
        before[i] = Add(k[i], v, f);
        after[i] = Add(k[i], v, -(0.5 - f));
    }
    g.Move(k[0].x, k[0].y);
    g.Curve(k[0].x, k[0].y, before[1].x, before[1].y, k[1].x, k[1].y);
    for (std::size_t i = 1; i + 1 < q; ++i)
        g.Curve(after[i].x, after[i].y, before[i + 1].x, before[i + 1].y, k[i + 1].x, k[i + 1].y);
    g.Curve(k[q - 1].x, k[q - 1].y, after[q - 1].x, after[q - 1].y, k[q].x, k[q].y);
    g.StrokePath();
}

void DrawStroke(CContentGeneratorEx& g, const std::vector<CPoint>& points, double width) {
    if (points.size() < 2) return;
    const std::vector<CPoint> kept = points.size() == 2 ? points : ThinnedStroke(points, width / 2);
    if (kept.size() >= 3) return SmoothCurve(g, kept);
    // Thinned to its ends: a straight line to the path's own second point.
    g.Move(points[0].x, points[0].y);
    g.Line(points[1].x, points[1].y);
    g.StrokePath();
}

}  // namespace

// ----------------------------------------------------------------- shapes

bool CSquareAnnotation::CreateAppearance(TAnnotAPKey key, const char* state, bool) {
    return DrawShape(*this, key, state, [](CContentGeneratorEx& g, const ZAZ::CRect& box) {
        g.Move(box.left, box.bottom);
        g.Rectangle(box.left, box.bottom, box.right - box.left, box.top - box.bottom);
    });
}

bool CCircleAnnotation::CreateAppearance(TAnnotAPKey key, const char* state, bool) {
    const bool cloudy =
        m_effect && m_effect->m_eEffect == CAnnotBorderEffect::eCloudy && m_effect->m_dIntensity > 0;
    const double intensity = cloudy ? m_effect->m_dIntensity : 0;
    return DrawShape(*this, key, state, [cloudy, intensity](CContentGeneratorEx& g, const ZAZ::CRect& box) {
        if (cloudy)
            CloudyEllipse(g, box, intensity);
        else
            PlainEllipse(g, box);
    });
}

// ------------------------------------------------------------------- line

bool CLineAnnotation::CreateAppearance(TAnnotAPKey key, const char* state, bool) {
    if (!CalcMetrics()) return false;
    CDrawnForm form(*this, GetRect());
    if (!form) return false;
    CContentGeneratorEx& g = form.Generator();
    const TPaint paint = ChoosePaint(*this, m_interior, true);
    SetUpPaint(g, *this, m_interior, paint);
    const TMetrics& m = m_metrics;
    auto segment = [&g, &m](const CPoint& from, const CPoint& to) {
        g.Move(from.x + m.shift.x, from.y + m.shift.y);
        g.Line(to.x + m.shift.x, to.y + m.shift.y);
        g.StrokePath();
    };
    const double width = GetBorder()->m_dWidth;
    const bool stroked = paint.stroke != nullptr;
    if (stroked) {
        if (m_dLL != 0) {
            segment(m.leader1Inner, m.leader1Outer);
            segment(m.leader2Inner, m.leader2Outer);
        }
        segment(m.lineStart, m.lineEnd);
    }
    // The endings sit on the points, the line reaching into them.
    if (stroked || m_interior.m_count > 0) {
        drawLineEnding(g, Add(m_start, m.shift), m_eStartEnding, m_interior, width, m.startAngle, !stroked);
        drawLineEnding(g, Add(m_end, m.shift), m_eEndEnding, m_interior, width, m.endAngle, !stroked);
    }
    return form.Store(key, state);
}

// ---------------------------------------------------------- poly and ink

bool CPolygonAnnotation::CreateAppearance(TAnnotAPKey key, const char* state, bool) {
    if (GetVertices().size() < 4) return NothingToDraw(*this, key, state);
    AdjustBoundingBox();
    const TPaint paint = ChoosePaint(*this, GetInteriorColor(), false);
    if (!paint.Any()) return NothingToDraw(*this, key, state);
    CDrawnForm form(*this, GetRect());
    if (!form) return false;
    CContentGeneratorEx& g = form.Generator();
    SetUpPaint(g, *this, GetInteriorColor(), paint);
    const std::vector<CPoint> points = RelativePoints(GetVertices(), GetRect());
    g.Move(points[0].x, points[0].y);
    for (const CPoint& point : points) g.Line(point.x, point.y);
    g.CloseSubpath();
    PaintPath(g, paint);
    return form.Store(key, state);
}

bool CPolyLineAnnotation::CreateAppearance(TAnnotAPKey key, const char* state, bool) {
    if (GetVertices().size() < 4) return NothingToDraw(*this, key, state);
    AdjustBoundingBox();
    CDrawnForm form(*this, GetRect());
    if (!form) return false;
    CContentGeneratorEx& g = form.Generator();
    const TPaint paint = ChoosePaint(*this, GetInteriorColor(), true);
    SetUpPaint(g, *this, GetInteriorColor(), paint);
    const std::vector<CPoint> points = RelativePoints(GetVertices(), GetRect());
    const bool stroked = paint.stroke != nullptr;
    if (stroked) {
        g.Move(points[0].x, points[0].y);
        for (std::size_t i = 1; i < points.size(); ++i) g.Line(points[i].x, points[i].y);
        g.StrokePath();
    }
    const std::size_t n = points.size() - 1;
    const double width = GetBorder()->m_dWidth;
    drawLineEnding(g, points[0], m_eStartEnding, GetInteriorColor(), width, EndAngle(points[0], points[1]),
                   !stroked);
    drawLineEnding(g, points[n], m_eEndEnding, GetInteriorColor(), width, EndAngle(points[n], points[n - 1]),
                   !stroked);
    return form.Store(key, state);
}

bool CInkAnnotation::CreateAppearance(TAnnotAPKey key, const char* state, bool) {
    if (m_strokes.size() == 0) return NothingToDraw(*this, key, state);
    CDrawnForm form(*this, GetRect());
    if (!form) return false;
    CContentGeneratorEx& g = form.Generator();
    if (CColorSpace* space = GetColorSpace()) {
        CBaseAnnotBorder* border = GetBorder();
        g.SetStrokeColorSpace(space);
        g.SetStrokeColor(GetColor(), CObjectPtr());
        g.LineWidth(border->m_dWidth);
        g.LineJoin(1);
        g.LineCap(1);
        if (border->IsDashed()) g.DashPattern(border->m_aDashes, border->m_nDashes, 0);
        for (int i = 0; i < m_strokes.size(); ++i)
            DrawStroke(g, RelativePoints(*m_strokes[i], GetRect()), border->m_dWidth);
    }
    return form.Store(key, state);
}

}  // namespace PDF
