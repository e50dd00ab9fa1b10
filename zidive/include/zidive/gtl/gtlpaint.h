// The paints and strokes of the assembly layer: the format-neutral values
// with the few operations new content needs. Values, used by one thread at a
// time like the document their colour spaces belong to.
#pragma once

#include "cvrndoc/docgraphics.h"

namespace PDF {
class CColorSpace;
class CDocument;
}  // namespace PDF

namespace PDF::GTL {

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
};

class CStrokeParams : public DOC::CStrokeParams {
public:
    CStrokeParams() = default;
    explicit CStrokeParams(const DOC::CStrokeParams& params) : DOC::CStrokeParams(params) {}

    // Without colour space and pattern the parameters stand for no stroke.
    bool Strokes() const { return m_paint.m_pColorSpace != nullptr || m_paint.m_pPattern != nullptr; }
};

}  // namespace PDF::GTL
