// The paints and strokes of the assembly layer: the format-neutral values
// with the few operations new content needs. Values, used by one thread at a
// time like the document their colour spaces belong to.
#pragma once

#include "cvrndoc/docgraphics.h"

namespace PDF {
class CCircleAnnotation;
class CColorSpace;
class CDocument;
class CMarkupAnnotation;
class CPolybaseAnnotation;
class CSquareAnnotation;
}  // namespace PDF

namespace PDF::GTL {

// Whether an annotation can show paint (null can): a colour in DeviceGray or
// CalGray (1 component at least), DeviceRGB or CalRGB (3), DeviceCMYK (4),
// painted in the Normal blend mode.
bool IsValidForAnnotation(const DOC::CPaint* paint);

class CPaint : public DOC::CPaint {
public:
    CPaint() = default;
    explicit CPaint(const DOC::CPaint& paint) : DOC::CPaint(paint) {}

    // A colour of at least one component in a colour space.
    bool IsValid() const { return m_color.m_count > 0 && m_pColorSpace != nullptr; }
    // Null when the paint has none or it is no PDF colour space; no
    // reference for the caller.
    PDF::CColorSpace* GetColorSpace() const;
    // The document's device space of color's component count (none: gray 0
    // at opacity 0), which replaces the colour space and colour, opacity
    // set; false, the paint unchanged, for 2 or more than 4 components.
    bool SetDeviceColor(PDF::CDocument* document, const DOC::CColor& color, double opacity);

    // The annotation's colour and opacity become the paint's; a paint of
    // opacity 0 or less gives an empty colour and leaves the opacity. True.
    bool SetAnnotationPaint(PDF::CMarkupAnnotation* annotation) const;
    // The interior colour becomes the paint's colour, or transparent for a
    // paint of opacity 0 or less. True.
    bool SetInteriorAnnotationPaint(PDF::CCircleAnnotation* annotation) const;
    bool SetInteriorAnnotationPaint(PDF::CSquareAnnotation* annotation) const;
    bool SetInteriorAnnotationPaint(PDF::CPolybaseAnnotation* annotation) const;
};

class CStrokeParams : public DOC::CStrokeParams {
public:
    CStrokeParams() = default;
    explicit CStrokeParams(const DOC::CStrokeParams& params) : DOC::CStrokeParams(params) {}

    // Without colour space and pattern the parameters stand for no stroke.
    bool Strokes() const { return m_paint.m_pColorSpace != nullptr || m_paint.m_pPattern != nullptr; }

    // An annotation border can draw this stroke: a paint valid for
    // annotations with a colour space, butt caps, miter joins, miter limit
    // exactly 10 and dash phase exactly 0.
    bool IsUsableForAnnotation() const;
    // Colour, opacity, border width and dash pattern of the annotation from
    // the stroke (the dash phase is not carried: a border has none); a
    // stroke of opacity 0 or less gives an empty colour and leaves the
    // border. A missing border is logged.
    void SetAnnotationStroke(PDF::CMarkupAnnotation* annotation) const;
};

}  // namespace PDF::GTL
