// The annotations the output document makes from the assembly layer's paints,
// strokes, paths and points, and the tests and conversions that turn paints
// and strokes into annotation properties.
#include "cvrndoc/doccolorspaceimpl.h"
#include "radeze/bselog.h"
#include "zidive/annotation/pdffileattachmentannotation.h"
#include "zidive/annotation/pdffreetextannotation.h"
#include "zidive/annotation/pdflineannotation.h"
#include "zidive/annotation/pdflinkannotation.h"
#include "zidive/annotation/pdfpolyannotation.h"
#include "zidive/annotation/pdfshapeannotation.h"
#include "zidive/annotation/pdftextannotation.h"
#include "zidive/annotation/pdftextmarkupannotation.h"
#include "zidive/content/pdfpath.h"
#include "zidive/document/pdfembeddedfile.h"
#include "zidive/gtl/gtldocument.h"
#include "zidive/gtl/gtlpaint.h"

namespace PDF::GTL {

namespace {

// The height of a predefined stamp made without one.
constexpr double kDefaultStampHeight = 30;
// The fields of the creation date: year to second, the UTC offset and the
// weekday.
constexpr unsigned kCreationDateFields = 959;
// The only miter limit an annotation border draws with.
constexpr double kAnnotationMiterLimit = 10;

// The fewest components a colour of the family has, 0 for the families an
// annotation cannot show.
int RequiredComponents(DOC::IColorSpace::TType family) {
    // The length of a PDF annotation's colour array tells its space: 1 number is gray, 3 are RGB,
    // 4 are CMYK. The calibrated families share the count of their device counterparts. A family
    // that falls to 0 is refused by IsValidForAnnotation, whatever its colour holds.
    switch (family) {
        case DOC::IColorSpace::eDeviceGray:
        case DOC::IColorSpace::eCalGray:
            return 1;
        case DOC::IColorSpace::eDeviceRGB:
        case DOC::IColorSpace::eCalRGB:
            return 3;
        case DOC::IColorSpace::eDeviceCMYK:
            return 4;
        default:
            return 0;
    }
}

// True for any alpha above 0, so a paint at 0.25 counts as opaque here. Just a fully transparent
// paint takes the branches that write an empty or transparent colour.
bool Opaque(const DOC::CPaint& paint) {
    return paint.m_transparency.m_dAlpha > 0;
}

// The markup factories call this as their last step, when no check can refuse any more.
void SetCreationDate(CMarkupAnnotation& annotation) {
    ZAZ::CDate now;
    now.SetLocalTime(nullptr, kCreationDateFields);
    annotation.SetCreationDate(CDate(now));
}

// Shared by the three SetInteriorAnnotationPaint overloads. The alpha only chooses between colour
// and transparent: a paint at 0.5 writes its plain colour and the 0.5 goes no further, since the
// annotation's opacity is set from the stroke.
template <class TAnnotation>
void SetInterior(TAnnotation& annotation, const DOC::CPaint& paint) {
    if (Opaque(paint))
        annotation.SetInteriorColor(CColor(paint.m_color));
    else
        annotation.SetInteriorColorTransparent();
}

// A stroke given where one may be left out is usable or refuses.
bool OptionalUsable(const CStrokeParams* stroke) {
    return stroke == nullptr || stroke->IsUsableForAnnotation();
}

// For lines, polylines and ink, which are nothing but their stroke: a missing stroke refuses like
// an unusable one, so the callers may dereference the pointer after this check.
bool Usable(const CStrokeParams* stroke) {
    return stroke != nullptr && stroke->IsUsableForAnnotation();
}

// A type byte holds the point's kind together with the close flag. Without the mask a closing
// point would not compare equal to its kind. The index is not checked, so it must lie within 0 to
// m_nCount - 1.
unsigned char Kind(const CPath& path, int index) {
    return path.m_pTypes[index] & CPath::kKindMask;
}

// Closing is a flag on the last point of a subpath, not a point of its own, so it adds no vertex.
bool Closes(const CPath& path, int index) {
    return (path.m_pTypes[index] & CPath::kClose) != 0;
}

// Adds the path's points as vertices; false for a curve point, or for a
// closing point anywhere (closedAtEnd false) or anywhere but at the end.
bool AddVertices(CPolybaseAnnotation& annotation, const CPath& path, bool closedAtEnd) {
    // For an empty path this is -1. The test for last < 0 then refuses a polygon before index -1
    // is read, while a polyline skips the loop and gets true with no vertices.
    const int last = path.m_nCount - 1;
    if (closedAtEnd && (last < 0 || !Closes(path, last))) return false;
    for (int index = 0; index <= last; ++index) {
        if (Kind(path, index) == CPath::kCurve) return false;
        // With three points and the close flag on the third, a polygon passes and a polyline is
        // refused at index 2. A flag on the second point refuses both, because neither annotation
        // can hold more than one outline.
        if (Closes(path, index) && !(closedAtEnd && index == last)) return false;
        // Vertices are added while the path is still being checked, so a false result can leave
        // the annotation partly filled. The caller must then discard it.
        annotation.AddVertex(path.m_pPoints[index].x, path.m_pPoints[index].y);
    }
    return true;
}

// One ink stroke per closed subpath and one for what follows the last
// close; a move alone starts none. False for a curve point or the start of a
// rectangle.
bool AddInkStrokes(CInkAnnotation& annotation, const CPath& path) {
    CInkAnnotation::TStroke stroke;
    for (int index = 0; index < path.m_nCount; ++index) {
        // The close flag is stripped first, so that a curve point that also closes its subpath is
        // still recognised and refused.
        const unsigned char type = path.m_pTypes[index] & ~CPath::kClose;
        if (type == CPath::kCurve || type == CPath::kRectangle) return false;
        stroke.push_back(path.m_pPoints[index].x);
        stroke.push_back(path.m_pPoints[index].y);
        // Points A, B, C with a close on C, then D and E, give two strokes: A B C with six numbers
        // and D E with four. If the last point also closes, both conditions hold at once and the
        // stroke is still added once.
        if (Closes(path, index) || index == path.m_nCount - 1) {
            // A copy is handed over, because the same buffer is cleared and filled again for the
            // next stroke.
            annotation.AddVerticesToInkList(CInkAnnotation::TStroke(stroke));
            stroke.Clear();
        }
    }
    return true;
}

}  // namespace

// ---- Paints and strokes

bool IsValidForAnnotation(const DOC::CPaint* paint) {
    // No paint means nothing to convert, which is valid; the factories test for null again before
    // they use it.
    if (paint == nullptr) return true;
    // A paint without a colour space fails here too, since the cast of a null pointer yields null.
    const auto* space = dynamic_cast<const DOC::CColorSpace*>(paint->m_pColorSpace.Get());
    if (space == nullptr) return false;
    const int required = RequiredComponents(space->GetType());
    // Surplus components are tolerated and missing ones are not: a DeviceCMYK colour with 3
    // components fails. Other blend modes are refused because the setters pass on just colour and
    // alpha, so the mode would be lost silently.
    return required > 0 && paint->m_color.m_count >= required &&
           paint->m_transparency.m_eBlendMode == DOC::eBlendNormal;
}

// Does no checking of its own and returns true on both branches; the factories call
// IsValidForAnnotation first.
bool CPaint::SetAnnotationPaint(CMarkupAnnotation* annotation) const {
    if (Opaque(*this)) {
        annotation->SetColor(CColor(m_color));
        annotation->SetOpacity(m_transparency.m_dAlpha);
    } else {
        // A colour without components stands for no colour at all. The opacity is left as it was.
        annotation->SetColor(CColor());
    }
    return true;
}

bool CPaint::SetInteriorAnnotationPaint(CCircleAnnotation* annotation) const {
    SetInterior(*annotation, *this);
    return true;
}

bool CPaint::SetInteriorAnnotationPaint(CSquareAnnotation* annotation) const {
    SetInterior(*annotation, *this);
    return true;
}

bool CPaint::SetInteriorAnnotationPaint(CPolybaseAnnotation* annotation) const {
    SetInterior(*annotation, *this);
    return true;
}

// Accepts just the strokes that SetAnnotationStroke can carry over without loss. It passes on
// colour, alpha, width and dash array, so any other cap, join, miter limit or dash phase would
// vanish unnoticed.
bool CStrokeParams::IsUsableForAnnotation() const {
    // In PDF, cap 0 is the butt cap and join 0 the mitred corner. The miter limit is compared
    // exactly, so 4 or 10.5 makes the stroke unusable.
    return m_paint.m_pColorSpace != nullptr && IsValidForAnnotation(&m_paint) && m_shape.m_nLineCap == 0 &&
           m_shape.m_nLineJoin == 0 && m_shape.m_dMiterLimit == kAnnotationMiterLimit &&
           m_shape.m_dDashPhase == 0;
}

void CStrokeParams::SetAnnotationStroke(CMarkupAnnotation* annotation) const {
    // A transparent stroke leaves before the border is touched, so its width and dash pattern are
    // not applied.
    if (!Opaque(m_paint)) {
        annotation->SetColor(CColor());
        return;
    }
    annotation->SetColor(CColor(m_paint.m_color));
    annotation->SetOpacity(m_paint.m_transparency.m_dAlpha);
    CBaseAnnotBorder* border = annotation->GetBorder();
    // Colour and opacity are already set at this point and stay; the caller is not told beyond the
    // log entry.
    if (border == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Annotation has no border style.");
        return;
    }
    border->SetWidth(m_shape.m_dLineWidth);
    // The phase stays behind: a border's dash pattern has none.
    border->SetDashPattern(m_shape.m_dashArray.data(), m_shape.m_dashArray.size());
}

// ---- Factories

ZAZ::CObjectPtr<CTextAnnotation> COutputDocument::CreateTextAnnotation(const ZAZ::CPoint& position,
                                                                       const unsigned short* text,
                                                                       CPaint* paint) {
    // The check comes before anything is created, so a refused paint returns null and leaves the
    // document untouched.
    if (!IsValidForAnnotation(paint)) return nullptr;
    const ZAZ::CObjectPtr<CTextAnnotation> note(new CTextAnnotation());
    note->Store(this);
    note->SetPosition(position);
    if (paint != nullptr) paint->SetAnnotationPaint(note.Get());
    if (text != nullptr) note->SetContents(CTextString(text));
    SetCreationDate(*note);
    return note;
}

ZAZ::CObjectPtr<CFreeTextAnnotation> COutputDocument::CreateFreeTextAnnotation(const PDF::CRect& rect,
                                                                               const unsigned short* text,
                                                                               CPaint* paint,
                                                                               CStrokeParams* stroke) {
    if (!OptionalUsable(stroke) || !IsValidForAnnotation(paint)) return nullptr;
    const ZAZ::CObjectPtr<CFreeTextAnnotation> freeText(new CFreeTextAnnotation());
    freeText->Store(this);
    freeText->SetRect(rect);
    if (stroke != nullptr) {
        // The stroke's colour goes to the text, because the annotation's own colour is set from
        // the paint further down. SetAnnotationStroke cannot be used here: it writes to that same
        // colour.
        freeText->SetFontColor(CColor(stroke->m_paint.m_color));
        if (CBaseAnnotBorder* border = freeText->GetBorder()) {
            border->SetWidth(stroke->m_shape.m_dLineWidth);
            border->SetDashPattern(stroke->m_shape.m_dashArray.data(), stroke->m_shape.m_dashArray.size());
        }
    }
    // Without paint: no colour, fully opaque.
    const CPaint opaque;
    (paint != nullptr ? *paint : opaque).SetAnnotationPaint(freeText.Get());
    if (text != nullptr) freeText->SetContents(CTextString(text));
    SetCreationDate(*freeText);
    return freeText;
}

ZAZ::CObjectPtr<CFileAttachmentAnnotation> COutputDocument::CreateFileAttachmentAnnotation(
    const ZAZ::CPoint& position, CEmbeddedFile* file, CPaint* paint) {
    // Just the paint can refuse. A null file is accepted and gives an attachment without contents.
    if (!IsValidForAnnotation(paint)) return nullptr;
    const ZAZ::CObjectPtr<CFileAttachmentAnnotation> attachment(new CFileAttachmentAnnotation());
    attachment->Store(this);
    attachment->SetPosition(position);
    attachment->SetAttachedFile(file);
    if (paint != nullptr) paint->SetAnnotationPaint(attachment.Get());
    if (file != nullptr) {
        const CEmbeddedFile::CUTF16& description = file->GetDesc();
        // The description wins over the file name: "Sales figures" with "q3.csv" shows "Sales
        // figures". If both are empty, the contents are not set.
        const CEmbeddedFile::CUTF16& name = description.size() > 0 ? description : file->GetFileName();
        if (name.size() > 0) attachment->SetContents(CTextString(static_cast<const unsigned short*>(name)));
    }
    SetCreationDate(*attachment);
    return attachment;
}

ZAZ::CObjectPtr<CStampAnnotation> COutputDocument::CreateStampAnnotation(
    const ZAZ::CPoint& position, const double* height, CStampAnnotation::TPredefinedName name) {
    const ZAZ::CObjectPtr<CStampAnnotation> stamp(new CStampAnnotation());
    // The name has to be set before the stamp text is looked up below, as the text is derived from
    // it.
    stamp->SetPredefinedStampName(name);
    stamp->SetIntent("Stamp");
    stamp->Store(this);
    const unsigned short* text = stamp->GetPredefinedStampTextEn();
    if (text == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Cannot create predefined stamp text from the custom stamp text");
        // The caller gets a stamp rather than null here, but one whose rectangle and creation date
        // were not set.
        return stamp;
    }
    const double ratio = CStampAnnotation::GetAspectRatio(this, text);
    const double h = height != nullptr ? *height : kDefaultStampHeight;
    // The position is the top left corner and the stamp extends down and to the right. At (100,
    // 700) without a height and with a ratio of 3, the rectangle runs from (100, 670) to (190,
    // 700).
    stamp->SetRect(CRect(position.x, position.y - h, position.x + h * ratio, position.y));
    SetCreationDate(*stamp);
    return stamp;
}

// Makes no appearance; CPage::AddAnnotation can be given a group to serve as one.
ZAZ::CObjectPtr<CStampAnnotation> COutputDocument::CreateCustomStampAnnotation(const PDF::CRect& rect) {
    const ZAZ::CObjectPtr<CStampAnnotation> stamp(new CStampAnnotation());
    stamp->Store(this);
    stamp->SetRect(rect);
    stamp->SetIntent("StampSnapshot");
    SetCreationDate(*stamp);
    return stamp;
}

namespace {

// The body of the four text markup factories, which differ only in the annotation type. A null
// paint leaves the colour as the new annotation has it.
template <class TMarkup>
ZAZ::CObjectPtr<TMarkup> CreateTextMarkup(COutputDocument& document, const CQuadPointsBuffer& quads,
                                          CPaint* paint) {
    if (!IsValidForAnnotation(paint)) return nullptr;
    const ZAZ::CObjectPtr<TMarkup> markup(new TMarkup());
    markup->Store(&document);
    if (paint != nullptr) paint->SetAnnotationPaint(markup.Get());
    markup->SetQuadPoints(quads);
    SetCreationDate(*markup);
    return markup;
}

// The SetTarget and SetArea overloads let CreateLink pick the setter by argument type, so one
// template serves the four pairings of rectangle or quads with destination or action.
void SetTarget(CLinkAnnotation& link, const CDestination& destination) {
    link.SetDestination(destination);
}

void SetTarget(CLinkAnnotation& link, const CAction& action) {
    link.SetAction(action);
}

void SetArea(CLinkAnnotation& link, const PDF::CRect& rect) {
    link.SetRect(rect);
}

void SetArea(CLinkAnnotation& link, const CQuadPointsBuffer& quads) {
    link.SetQuadPoints(quads);
}

// Links take no paint or stroke, so nothing is refused here, and they get no creation date.
template <class TArea, class TTarget>
ZAZ::CObjectPtr<CLinkAnnotation> CreateLink(COutputDocument& document, const TArea& area,
                                            const TTarget& target) {
    const ZAZ::CObjectPtr<CLinkAnnotation> link(new CLinkAnnotation());
    SetTarget(*link, target);
    SetArea(*link, area);
    link->Store(&document);
    return link;
}

}  // namespace

ZAZ::CObjectPtr<CHighlightAnnotation> COutputDocument::CreateHighlightAnnotation(
    const CQuadPointsBuffer& quads, CPaint* paint) {
    return CreateTextMarkup<CHighlightAnnotation>(*this, quads, paint);
}

ZAZ::CObjectPtr<CUnderlineAnnotation> COutputDocument::CreateUnderlineAnnotation(
    const CQuadPointsBuffer& quads, CPaint* paint) {
    return CreateTextMarkup<CUnderlineAnnotation>(*this, quads, paint);
}

ZAZ::CObjectPtr<CStrikeOutAnnotation> COutputDocument::CreateStrikeOutAnnotation(
    const CQuadPointsBuffer& quads, CPaint* paint) {
    return CreateTextMarkup<CStrikeOutAnnotation>(*this, quads, paint);
}

ZAZ::CObjectPtr<CSquigglyAnnotation> COutputDocument::CreateSquigglyAnnotation(const CQuadPointsBuffer& quads,
                                                                               CPaint* paint) {
    return CreateTextMarkup<CSquigglyAnnotation>(*this, quads, paint);
}

ZAZ::CObjectPtr<CLinkAnnotation> COutputDocument::CreateLinkAnnotation(const PDF::CRect& rect,
                                                                       const CDestination& destination) {
    return CreateLink(*this, rect, destination);
}

ZAZ::CObjectPtr<CLinkAnnotation> COutputDocument::CreateLinkAnnotation(const PDF::CRect& rect,
                                                                       const CAction& action) {
    return CreateLink(*this, rect, action);
}

ZAZ::CObjectPtr<CLinkAnnotation> COutputDocument::CreateLinkAnnotation(const CQuadPointsBuffer& quads,
                                                                       const CDestination& destination) {
    return CreateLink(*this, quads, destination);
}

ZAZ::CObjectPtr<CLinkAnnotation> COutputDocument::CreateLinkAnnotation(const CQuadPointsBuffer& quads,
                                                                       const CAction& action) {
    return CreateLink(*this, quads, action);
}

ZAZ::CObjectPtr<CLineAnnotation> COutputDocument::CreateLineAnnotation(const ZAZ::CPoint& start,
                                                                       const ZAZ::CPoint& end,
                                                                       CStrokeParams* stroke) {
    if (!Usable(stroke)) return nullptr;
    const ZAZ::CObjectPtr<CLineAnnotation> line(new CLineAnnotation());
    line->Store(this);
    line->SetLine(start.x, start.y, end.x, end.y);
    stroke->SetAnnotationStroke(line.Get());
    SetCreationDate(*line);
    return line;
}

ZAZ::CObjectPtr<CPolyLineAnnotation> COutputDocument::CreatePolyLineAnnotation(const PDF::CPath& path,
                                                                               CStrokeParams* stroke) {
    if (!Usable(stroke)) return nullptr;
    const ZAZ::CObjectPtr<CPolyLineAnnotation> polyLine(new CPolyLineAnnotation());
    // The vertices are checked before Store, so a refused path never reaches the document.
    if (!AddVertices(*polyLine, path, false)) return nullptr;
    // No rectangle is passed in, unlike for circles and squares. The box depends on the vertices,
    // so this has to follow them.
    polyLine->AdjustBoundingBox();
    polyLine->Store(this);
    stroke->SetAnnotationStroke(polyLine.Get());
    SetCreationDate(*polyLine);
    return polyLine;
}

ZAZ::CObjectPtr<CPolygonAnnotation> COutputDocument::CreatePolygonAnnotation(const PDF::CPath& path,
                                                                             CStrokeParams* stroke,
                                                                             CPaint* paint) {
    // Both stroke and paint may be left out; one that is given but unusable refuses the whole
    // polygon instead of being ignored.
    if (!OptionalUsable(stroke) || !IsValidForAnnotation(paint)) return nullptr;
    const ZAZ::CObjectPtr<CPolygonAnnotation> polygon(new CPolygonAnnotation());
    if (!AddVertices(*polygon, path, true)) return nullptr;
    polygon->AdjustBoundingBox();
    polygon->Store(this);
    if (stroke != nullptr) stroke->SetAnnotationStroke(polygon.Get());
    if (paint != nullptr) paint->SetInteriorAnnotationPaint(polygon.Get());
    SetCreationDate(*polygon);
    return polygon;
}

namespace {

// Circles and squares differ only in type: both are placed by their rectangle, a circle becoming
// the ellipse that fits it.
template <class TShape>
ZAZ::CObjectPtr<TShape> CreateShape(COutputDocument& document, const PDF::CRect& rect, CStrokeParams* stroke,
                                    CPaint* paint) {
    if (!OptionalUsable(stroke) || !IsValidForAnnotation(paint)) return nullptr;
    const ZAZ::CObjectPtr<TShape> shape(new TShape());
    shape->Store(&document);
    shape->SetRect(rect);
    // The stroke supplies outline colour and opacity, the paint just the interior, so the two
    // calls do not overwrite each other.
    if (stroke != nullptr) stroke->SetAnnotationStroke(shape.Get());
    if (paint != nullptr) paint->SetInteriorAnnotationPaint(shape.Get());
    SetCreationDate(*shape);
    return shape;
}

}  // namespace

ZAZ::CObjectPtr<CCircleAnnotation> COutputDocument::CreateCircleAnnotation(const PDF::CRect& rect,
                                                                           CStrokeParams* stroke,
                                                                           CPaint* paint) {
    return CreateShape<CCircleAnnotation>(*this, rect, stroke, paint);
}

ZAZ::CObjectPtr<CSquareAnnotation> COutputDocument::CreateSquareAnnotation(const PDF::CRect& rect,
                                                                           CStrokeParams* stroke,
                                                                           CPaint* paint) {
    return CreateShape<CSquareAnnotation>(*this, rect, stroke, paint);
}

ZAZ::CObjectPtr<CInkAnnotation> COutputDocument::CreateInkAnnotation(const PDF::CPath& path,
                                                                     CStrokeParams* stroke) {
    // Ink is stricter than the other stroked kinds: a dash pattern refuses it as well.
    if (!Usable(stroke) || !stroke->m_shape.m_dashArray.empty()) return nullptr;
    const ZAZ::CObjectPtr<CInkAnnotation> ink(new CInkAnnotation());
    if (!AddInkStrokes(*ink, path)) return nullptr;
    ink->AdjustBoundingBox();
    ink->Store(this);
    stroke->SetAnnotationStroke(ink.Get());
    if (CBaseAnnotBorder* border = ink->GetBorder()) border->SetWidth(1);
    SetCreationDate(*ink);
    return ink;
}

}  // namespace PDF::GTL
