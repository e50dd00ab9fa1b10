// The text-markup model: the quadrilaterals set from quadrilaterals and from
// text, kept in step with the rectangle on Resize and Transform, loaded and
// stored. The appearances are in pdftextmarkupappearance.cpp.
#include "zidive/annotation/pdftextmarkupannotation.h"

#include <algorithm>
#include <cmath>

#include "annotation/pdfquadpointsentry.h"
#include "radeze/bsecrtl.h"
#include "radeze/bselog.h"
#include "radeze/bsestringutils.h"

namespace PDF {

namespace {

// Below this a width, height, angle or skew counts as none.
constexpr double kEpsilon = 1e-6;
// The start of a hull that every point widens.
constexpr double kHullStart = 1e101;

bool IsBlank(unsigned short unit) {
    return unit == ' ' || (unit >= '\t' && unit <= '\r');
}

// The number of one piece of the text, 0 (logged) when it holds none.
double PieceValue(const ZAZ::CBasicString<unsigned short>& piece) {
    static const unsigned short kFormat[] = {'%', 'l', 'f', 0};
    unsigned long first = 0, end = piece.size();
    while (first < end && IsBlank(piece[first])) ++first;
    while (end > first && IsBlank(piece[end - 1])) --end;
    const ZAZ::CBasicString<unsigned short> trimmed(static_cast<const unsigned short*>(piece) + first,
                                                    end - first);
    double value = 0;
    if (zaz_swscanf(trimmed, kFormat, &value) != 1) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "String for quad points has a wrong format.");
        return 0;
    }
    return value;
}

void AddPoint(std::vector<double>& numbers, const ZAZ::CPoint& point) {
    numbers.push_back(point.x);
    numbers.push_back(point.y);
}

ZAZ::CPoint PointAt(const double* numbers) {
    return ZAZ::CPoint(numbers[0], numbers[1]);
}

bool SameRect(const CRect& one, const CRect& other) {
    return one.left == other.left && one.bottom == other.bottom && one.right == other.right &&
           one.top == other.top;
}

// A rectangle that the first point widened makes that point; the rectangle
// constructor would turn it upright.
CRect EmptyHull() {
    CRect hull;
    hull.left = hull.bottom = kHullStart;
    hull.right = hull.top = -kHullStart;
    return hull;
}

void Widen(CRect& hull, double x, double y) {
    hull.left = std::min(hull.left, x);
    hull.bottom = std::min(hull.bottom, y);
    hull.right = std::max(hull.right, x);
    hull.top = std::max(hull.top, y);
}

}  // namespace

// ------------------------------------------------------------ quadrilaterals

void CTextMarkupAnnotation::GetQuadPoints(TQuadPointsBuffer& quads) {
    const std::vector<double>& numbers = GetQuadPoints();
    const std::size_t count = numbers.size() / 8;
    quads.SetSize(count);
    for (std::size_t quad = 0; quad < count; ++quad) {
        const double* n = numbers.data() + 8 * quad;
        // The file's P3, P4, P2, P1: counter-clockwise from the lower left.
        quads[quad] = ZAZ::CQuadPoints(PointAt(n + 4), PointAt(n + 6), PointAt(n + 2), PointAt(n));
    }
}

void CTextMarkupAnnotation::SetQuadPoints(const TQuadPointsBuffer& quads) {
    std::vector<double> numbers;
    numbers.reserve(8 * quads.size());
    CRect hull = EmptyHull();
    for (const ZAZ::CQuadPoints& quad : quads) {
        for (const ZAZ::CPoint* point : {&quad.p4, &quad.p3, &quad.p1, &quad.p2}) {
            AddPoint(numbers, *point);
            Widen(hull, point->x, point->y);
        }
    }
    if (!numbers.empty()) SetRect(hull);
    CAnnotation::SetQuadPoints(numbers);
}

void CTextMarkupAnnotation::SetQuadPoints(const unsigned short* text) {
    static const unsigned short kEmpty[] = {0};
    std::vector<double> numbers;
    ZAZ::CTokenizer<unsigned short> pieces(text != nullptr ? text : kEmpty, u',', 0, false, false);
    for (; pieces.WasFound(); pieces.FindNextToken()) numbers.push_back(PieceValue(pieces.GetToken()));
    if (numbers.size() % 8 != 0)
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "String for quad points has a wrong format. The number of contained numbers must be "
                       "a multiple of 8.");
    CAnnotation::SetQuadPoints(numbers);
}

// ------------------------------------------------------------------ geometry

bool CTextMarkupAnnotation::Resize(const CRect& rect) {
    const CRect old = GetRect();
    if (SameRect(rect, old)) return true;
    if (std::fabs(rect.right - rect.left) <= kEpsilon || std::fabs(rect.top - rect.bottom) <= kEpsilon)
        return false;
    const double oldWidth = old.right - old.left, oldHeight = old.top - old.bottom;
    std::vector<double> numbers = GetHeldQuadPoints();
    if (!numbers.empty() && std::fabs(oldWidth) > kEpsilon && std::fabs(oldHeight) > kEpsilon) {
        const double sx = (rect.right - rect.left) / oldWidth, sy = (rect.top - rect.bottom) / oldHeight;
        for (std::size_t i = 0; i < numbers.size(); ++i)
            numbers[i] = i % 2 == 0 ? rect.left + (numbers[i] - old.left) * sx
                                    : rect.bottom + (numbers[i] - old.bottom) * sy;
        CAnnotation::SetQuadPoints(numbers);
    }
    CRect normal = rect;
    normal.Normalize();
    SetRectAsIs(normal);
    MarkChanged(true);
    return CreateAppearance(eAnnotAPNormal, nullptr, true);
}

bool CTextMarkupAnnotation::Transform(const ZAZ::CTransformMatrix& matrix) {
    if (matrix.IsIdentity()) return true;
    double rotation = 0, xSkew = 0, ySkew = 0;
    matrix.GetRotationAndSkew(rotation, xSkew, ySkew);
    if (std::fabs(xSkew) > kEpsilon || std::fabs(ySkew) > kEpsilon) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Skewing annotations is not implemented.");
        return false;
    }
    const CTrackingOff off(*this);
    if (std::fabs(rotation) > kEpsilon || !GetHeldQuadPoints().empty()) {
        std::vector<double> numbers = GetQuadPoints();
        CRect hull = EmptyHull();
        for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
            const double x = numbers[i], y = numbers[i + 1];
            numbers[i] = matrix.a * x + matrix.c * y + matrix.e;
            numbers[i + 1] = matrix.b * x + matrix.d * y + matrix.f;
            Widen(hull, numbers[i], numbers[i + 1]);
        }
        CAnnotation::SetQuadPoints(numbers);
        if (numbers.size() >= 2) SetRectAsIs(hull);
        MarkChanged(false);
        return true;
    }
    CRect rect = GetRect();
    matrix.Transform(rect);
    rect.Normalize();
    if (SameRect(rect, GetRect())) {
        MarkChanged(false);
    } else {
        SetRectAsIs(rect);
        MarkChanged(true);
    }
    return true;
}

// ------------------------------------------------------- loading and storing

bool CTextMarkupAnnotation::Load(PDF::CObject* dictionary, CPage_new* page) {
    {
        const CTrackingOff off(*this);
        CAnnotation::SetQuadPoints(std::vector<double>());
        // Not the markup's SetColor: there is no appearance to follow it yet.
        CAnnotation::SetColor(CColor().CreateRgbColor(1, 1, 0));
    }
    if (!CMarkupAnnotation::Load(dictionary, page)) return false;
    const CTrackingOff off(*this);
    CAnnotation::SetQuadPoints(ReadQuadPoints(CObjectPtr(dictionary)));
    SetModified(false);
    return true;
}

PDF::CObject* CTextMarkupAnnotation::Store(CDocument* document) {
    if (GetObject() != nullptr && !IsModified()) return GetObject();
    PDF::CObject* stored = CMarkupAnnotation::Store(document);
    if (stored == nullptr) return nullptr;
    WriteQuadPoints(CObjectPtr(stored), GetHeldQuadPoints());
    SetModified(false);
    return stored;
}

}  // namespace PDF
