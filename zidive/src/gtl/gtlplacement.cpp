// Placing a group on a page: what a group copied from a page carries beyond
// its drawing (annotations, structure elements, destinations to the source
// page) is moved onto the page it is painted on, transformed as it was
// painted.
#include <cmath>
#include <cstdint>
#include <numbers>

#include "gtl/gtlformfieldcopier.h"
#include "object/pdfvalueaccess.h"
#include "zidive/gtl/gtlcontent.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfsplmrgdocument.h"

namespace PDF::GTL {

namespace {

constexpr int kNoZoom = 8;
constexpr int kNoRotate = 16;

// The whole degrees of a matrix's rotation, the fraction dropped toward
// zero, in 0 to 359.
int WholeDegrees(const ZAZ::CTransformMatrix& matrix) {
    const auto degrees = static_cast<std::int64_t>(matrix.GetRotation() * 180 / std::numbers::pi);
    const std::int64_t turned = degrees % 360;
    return static_cast<int>(turned < 0 ? turned + 360 : turned);
}

int QuarterTurn(int degrees) {
    return (degrees + 45) / 90 * 90;
}

// old + quarter brought below 360, a negative sum kept as it is. Values
// read from a file may be any integer: the remainder is taken first, so
// that nothing overflows.
CObjectPtr TurnedBy(const CObjectPtr& old, int quarter) {
    std::int64_t value = IsInteger(old) ? old->Tell() : 0;
    if (value >= 360) value %= 360;
    value += quarter;
    if (value >= 360) value %= 360;
    return CObjectPtr(new CIntegerObject(static_cast<long long>(value)));
}

double RealAt(const CObjectPtr& array, int index) {
    const CObjectPtr value = index < array->GetSize() ? array->GetAt(index) : CObjectPtr();
    return value != nullptr ? value->GetRealValue() : 0;
}

// The bounding box of rect transformed.
void Map(const ZAZ::CTransformMatrix& t, CRect& rect) {
    t.Transform(rect);
}

CObjectPtr Real(double value) {
    return CObjectPtr(new CRealObject(value));
}

// The point of the annotation's rectangle that stays where it is when the
// placement keeps its size or orientation: its upper-left corner as the
// stamp's rotation shows it.
ZAZ::CPoint Anchor(const CRect& rect, std::int64_t stampRotation) {
    switch (stampRotation) {
        case 90:
            return {rect.left, rect.bottom};
        case 180:
            return {rect.right, rect.bottom};
        case 270:
            return {rect.right, rect.top};
        default:
            return {rect.left, rect.top};
    }
}

// Of the old size, at the transformed anchor.
CRect KeptRect(const ZAZ::CPoint& at, double width, double height, std::int64_t stampRotation) {
    switch (stampRotation) {
        case 90:
            return {at.x, at.y, at.x + width, at.y + height};
        case 180:
            return {at.x - width, at.y, at.x, at.y + height};
        case 270:
            return {at.x - width, at.y - height, at.x, at.y};
        default:
            return {at.x, at.y - height, at.x + width, at.y};
    }
}

// T turned about the anchor so that the annotation keeps its size (NoZoom)
// or its orientation (NoRotate) while the anchor goes where T takes it.
CTransformMatrix AnchoredTransform(CTransformMatrix t, const ZAZ::CPoint& anchor, int flags) {
    t.Translate(anchor.x, anchor.y);
    const double rotation = t.GetRotation();
    t.Rotate(-rotation);
    if ((flags & kNoZoom) != 0 && t.a != 0 && t.d != 0) t.Scale(1 / t.a, 1 / t.d);
    if ((flags & kNoRotate) == 0) t.Rotate(rotation);
    t.Translate(-anchor.x, -anchor.y);
    return t;
}

void TransformPoints(const CObjectPtr& annotation, const CTransformMatrix& t) {
    for (const char* key : {"QuadPoints", "CL", "L", "Vertices"}) {
        const CObjectPtr points = annotation->GetEntry(key);
        if (!IsArray(points)) continue;
        const int size = points->GetSize();
        for (int i = 0; i < size; i += 2) {
            ZAZ::CPoint point{RealAt(points, i), RealAt(points, i + 1)};
            t.Transform(point);
            points->SetAt(i, Real(point.x));
            points->SetAt(i + 1, Real(point.y));
        }
    }
}

// Appearance streams lie directly under N, R and D or under their states.
void TurnAppearances(const CObjectPtr& annotation, int quarter) {
    const CObjectPtr appearances = annotation->GetEntry("AP");
    if (!IsDictionary(appearances)) return;
    for (int at = appearances->GetBegin(); at != appearances->GetEnd(); at = appearances->GetNext(at)) {
        const CObjectPtr value = appearances->GetValue(at);
        if (value != nullptr && value->IsStream()) {
            TransformAP(quarter, value);
        } else if (IsDictionary(value)) {
            for (int state = value->GetBegin(); state != value->GetEnd(); state = value->GetNext(state))
                if (const CObjectPtr stream = value->GetValue(state); stream != nullptr && stream->IsStream())
                    TransformAP(quarter, stream);
        }
    }
}

struct CPlacement {
    CTransformMatrix m;
    // |(M.a, M.b)|: the scale of the default appearances' font sizes,
    // which ignores a distortion of the other axis.
    double scale;
    int quarter;
    bool turned;
};

void PlaceAnnotation(const CObjectPtr& annotation, const CPlacement& placement, const CObjectPtr& page) {
    const CObjectPtr subtype = annotation->GetEntry("Subtype");
    int flags = IntegerOf(annotation->GetEntry("F"));
    // Text annotations keep their size and orientation.
    if (NameIs(subtype, "Text")) flags |= kNoZoom | kNoRotate;
    CRect rect;
    rect = Entry(annotation, "Rect");
    const CObjectPtr rotate = annotation->GetEntry("Rotate");
    const std::int64_t stampRotation = NameIs(subtype, "Stamp") && IsInteger(rotate) ? rotate->Tell() : 0;
    CTransformMatrix t = placement.m;
    if ((flags & (kNoZoom | kNoRotate)) != 0) {
        const ZAZ::CPoint anchor = Anchor(rect, stampRotation);
        t = AnchoredTransform(t, anchor, flags);
        if ((flags & (kNoZoom | kNoRotate)) == (kNoZoom | kNoRotate)) {
            ZAZ::CPoint at = anchor;
            t.Transform(at);
            rect = KeptRect(at, rect.right - rect.left, rect.top - rect.bottom, stampRotation);
        } else {
            Map(t, rect);
        }
    } else {
        Map(t, rect);
    }
    annotation->AddEntry("Rect", rect);
    const bool turns = placement.turned && (flags & kNoRotate) == 0;
    if (turns) TurnAppearances(annotation, placement.quarter);
    TransformPoints(annotation, t);
    if (const CObjectPtr da = annotation->GetEntry("DA"); da != nullptr && da->IsString())
        annotation->AddEntry("DA", CDACopier(placement.scale).Copy(da->GetStringValue()));
    if (turns && (NameIs(subtype, "Widget") || NameIs(subtype, "Screen"))) {
        CObjectPtr characteristics = annotation->GetEntry("MK");
        if (!IsDictionary(characteristics)) {
            characteristics = new CDictionaryObject();
            annotation->AddEntry("MK", characteristics);
        }
        characteristics->AddEntry("R", TurnedBy(characteristics->GetEntry("R"), placement.quarter));
    } else if (turns && NameIs(subtype, "Stamp")) {
        annotation->AddEntry("Rotate", TurnedBy(rotate, placement.quarter));
    }
    if (annotation->GetEntry("P") != nullptr) annotation->AddEntry("P", page);
}

}  // namespace

void TransformAP(int rotation, const CObjectPtr& appearance) {
    CRect bbox;
    bbox = Entry(appearance, "BBox");
    CTransformMatrix matrix;
    matrix = Entry(appearance, "Matrix");
    matrix.LeftMultiply(CTransformMatrix(-rotation, bbox));
    appearance->AddEntry("Matrix", matrix);
    appearance->Store(true);
}

void AssociateWithPage(PDF::CObject* element, const CObjectPtr& groupObject, const PDF::CPage& page) {
    if (element == nullptr) return;
    element->Unlock();
    const CObjectPtr dictionary(page);
    const auto onGroup = [&groupObject](const CObjectPtr& pg) {
        return pg != nullptr && groupObject != nullptr && pg->GetObjNumber() > 0 &&
               pg->GetObjNumber() == groupObject->GetObjNumber();
    };
    if (onGroup(element->GetEntry("Pg"))) element->AddEntry("Pg", dictionary);
    const CObjectPtr kids = element->GetEntry("K");
    const int count = IsArray(kids) ? kids->GetSize() : 0;
    for (int index = 0; index < count; ++index) {
        const CObjectPtr kid = kids->GetAt(index);
        const CObjectPtr type = Entry(kid, "Type");
        if (!IsDictionary(kid) || !(NameIs(type, "MCR") || NameIs(type, "OBJR")) ||
            !onGroup(kid->GetEntry("Pg")))
            continue;
        kid->AddEntry("Pg", dictionary);
        if (kid->GetObjNumber() > 0) kid->Unlock();
    }
}

void CGroup::PlaceOnPage(CPage& page, const CTransformMatrix& matrix) {
    CTransformMatrix m = GetLtoRTransform();
    m.RightMultiply(matrix);
    for (const CObjectPtr& element : m_structElems)
        AssociateWithPage(element.Get(), m_pGroup, page.GetCorePage());
    const CObjectPtr dictionary(page.GetCorePage());
    if (m_nSourcePage > 0)
        if (auto* output = dynamic_cast<CSplMrgOutputDocument*>(m_pDocument); output != nullptr) {
            CRect bbox;
            bbox = Entry(m_pGroup, "BBox");
            output->GetDestinationManager().SetPageTransform(
                m_nSourceDocument, m_nSourcePage, m_pGroup != nullptr ? m_pGroup->GetObjNumber() : 0,
                dictionary, m, QuarterTurn(WholeDegrees(matrix)), bbox);
        }
    if (!m_annotations.empty()) {
        CObjectPtr annotations = dictionary->GetEntry("Annots");
        if (!IsArray(annotations)) {
            annotations = new CArrayObject();
            dictionary->AddEntry("Annots", annotations);
        }
        const double scale = m.b == 0 ? std::fabs(m.a) : m.a == 0 ? std::fabs(m.b) : std::hypot(m.a, m.b);
        const int degrees = WholeDegrees(m);
        const CPlacement placement{m, scale, QuarterTurn(degrees), degrees >= 45};
        for (const CObjectPtr& annotation : m_annotations) {
            PlaceAnnotation(annotation, placement, dictionary);
            annotations->Add(annotation);
            annotation->Unlock();
            if (!annotation->IsLocked()) {
                annotation->Store(true);
                annotation->Unload();
            }
        }
    }
    for (const CGroupRef& painted : m_paintedGroups) {
        CTransformMatrix nested = painted.matrix;
        nested.RightMultiply(m);
        painted.group->PlaceOnPage(page, nested);
    }
}

}  // namespace PDF::GTL
