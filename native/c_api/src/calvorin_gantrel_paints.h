// The paint handles: colour spaces of a document, paints in them and the
// transparency a paint carries.
#pragma once

#include <cstdint>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_handles.h"
#include "cvrndoc/docgraphics.h"
#include "zidive/color/pdfcolorspace.h"

namespace PDF {
class CCompliance;
namespace GTL {
class COutputDocument;
}  // namespace GTL
}  // namespace PDF

// Whether a conformance cannot carry transparency: PDF/A-1, no version or
// one below 1.4.
bool ForbidsTransparency(const PDF::CCompliance& compliance);
// A document made for a conformance without transparency refuses it (false);
// one made for none is raised to plain PDF 1.4 when its current conformance
// forbids it.
bool AdmitTransparency(PDF::GTL::COutputDocument& document);

// A colour space of a document, which keeps it alive until it closes.
struct TQlxPdfContent_ColorSpace : TComparedModelChild<TQlxPdfContent_ColorSpace> {
    TQlxPdfContent_ColorSpace(TQlxPdf_Document* document, PDF::CColorSpace* colorSpace)
        : TComparedModelChild(document), m_pColorSpace(colorSpace) {}

    // Not referenced: the document owns its colour spaces.
    PDF::CColorSpace* m_pColorSpace;
    static constexpr std::tuple kHeld{&TQlxPdfContent_ColorSpace::m_pColorSpace};
};

struct TQlxPdfContent_IccBasedColorSpace : TQlxPdfContent_ColorSpace {
    using TQlxPdfContent_ColorSpace::TQlxPdfContent_ColorSpace;

    // Makes the colour space the output intent of the document's output
    // document, with the texts the profile describes; false without output
    // document, for another kind of colour space and when the document
    // refuses it.
    virtual bool SetAsOutputIntent();
};

// A colour in a colour space of a document, with its alpha and blend mode.
struct TQlxPdfContent_Paint : CDocumentChild {
    TQlxPdfContent_Paint(TQlxPdf_Document* document, const DOC::CPaint& paint)
        : CDocumentChild(document), m_paint(paint) {}

    bool OnIsValid() const override {
        return IsDocumentOpen() && m_paint.m_pColorSpace != nullptr && m_paint.m_color.m_count > 0;
    }
    bool DoClose() override {
        m_paint = DOC::CPaint();
        m_pDocument = nullptr;
        return true;
    }

    DOC::CPaint m_paint;
};

// An alpha and a blend mode; a value that belongs to no document.
struct TQlxPdfContent_Transparency : CApiObject {
    explicit TQlxPdfContent_Transparency(double alpha, TQlxPdfContent_BlendMode mode = 0)
        : m_alpha(alpha), m_blendMode(mode) {}

    bool OnIsValid() const override { return true; }
    bool DoClose() override { return true; }
    // Over the blend mode's 4 bytes, then the alpha's 8.
    std::uint32_t GetHashCode() const override;
    bool Equals(CApiObject* other) override { return EqualsAs(this, other); }
    bool IsEqualTo(TQlxPdfContent_Transparency* other) {
        return m_alpha == other->m_alpha && m_blendMode == other->m_blendMode;
    }

    double m_alpha;
    TQlxPdfContent_BlendMode m_blendMode;
};
