// The graphics state of PDF content as the document adapter tracks it: the
// device-independent parameters that matter for painting (everything but the
// transformation and the clipping path), each with a bit in a set mask that
// tells whether the content has set it. Content readers keep one while they
// interpret a stream; forms and glyph procedures record the one in force
// where they are painted; the content generator writes one back out.
//
// A plain value: copying takes a reference on every counted object (patterns,
// the soft mask, the transfer functions); colour spaces and the font are
// borrowed from the document, which owns them. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cvrndoc/docgraphics.h"
#include "radeze/bsegraphics.h"
#include "radeze/bsestringutils.h"
#include "zidive/content/pdfgraphicsstate.h"
#include "zidive/object/pdfobject.h"

namespace PDF {
class CColorSpace;
class CDocument;
class CFont;
}  // namespace PDF

namespace PDFDOC {

// Rendering intent, transfer functions, overprint mode, blend mode, alpha
// source and soft mask.
struct CColorParams {
    // 0 AbsoluteColorimetric, 1 RelativeColorimetric, 2 Saturation, 3 Perceptual.
    std::int32_t m_iRenderingIntent = 1;
    // One per colour component; empty where none is set.
    PDF::CObjectPtr m_pTransferFunctions[4];
    std::int32_t m_iOverprintMode = 0;
    TPDFBlendMode m_eBlendMode = DOC::eBlendNormal;
    bool m_bAlphaIsShape = false;
    PDF::CObjectPtr m_pSoftMask;
    ZAZ::CTransformMatrix m_softMaskMatrix;
};

// A fill or stroke paint: a colour in a colour space, or a pattern with, for
// an uncoloured one, its tints.
struct CPaint {
    PDF::CColorSpace* m_pColorSpace = nullptr;  // borrowed
    DOC::CColor m_color;
    PDF::CObjectPtr m_pPattern;
    double m_dAlpha = 1.0;
    bool m_bOverprint = false;
};

struct CTextParams {
    double m_dCharacterSpacing = 0;
    double m_dWordSpacing = 0;
    // A factor: 1 is 100 percent.
    double m_dHorizontalScaling = 1;
    double m_dFontSize = 0;
    PDF::CFont* m_pFont = nullptr;  // borrowed
    double m_dTextRise = 0;
};

class CGraphicsState {
public:
    // A set of graphics-state parameters, one bit each: those a content
    // reads from where it is painted, or those a state has set.
    using TParam = std::uint32_t;

    // The parameters, in bit order. Bit 0x10 belongs to none.
    enum : TParam {
        eFlatness = 0x00000001,
        eRenderingIntent = 0x00000002,
        eBlendMode = 0x00000004,
        eSmoothness = 0x00000008,
        eFillColorSpace = 0x00000020,
        eFillColor = 0x00000040,
        eFillAlpha = 0x00000080,
        eFillOverprint = 0x00000100,
        eStrokeColorSpace = 0x00000200,
        eStrokeColor = 0x00000400,
        eStrokeAlpha = 0x00000800,
        eStrokeOverprint = 0x00001000,
        eLineWidth = 0x00002000,
        eLineCap = 0x00004000,
        eLineJoin = 0x00008000,
        eMiterLimit = 0x00010000,
        eDashPattern = 0x00020000,
        eStrokeAdjust = 0x00040000,
        eCharacterSpacing = 0x00080000,
        eWordSpacing = 0x00100000,
        eHorizontalScaling = 0x00200000,
        eLeading = 0x00400000,
        eFont = 0x00800000,
        eFontSize = 0x01000000,
        eTextRenderingMode = 0x02000000,
        eTextRise = 0x04000000,
        eTextKnockout = 0x08000000,
        eOverprintMode = 0x10000000,
        eAlphaSource = 0x20000000,
        eSoftMask = 0x40000000,
        eTransferFunction = 0x80000000,
        eAll = 0xFFFFFFFF,
    };
    // Groups of parameters.
    enum : TParam {
        eColorParams = 0xF0000006,
        eFillPaint = 0x000001E0,
        eStrokePaint = 0x00001E00,
        eStrokeShape = 0x0007E000,
        eTextParams = 0x05B80000,
        // What a transparency group starts with at the initial values.
        eGroupInitial = 0x60000884,
    };

    // Counted objects empty, no colour spaces, no colours, alphas and line
    // width 1, miter limit 10, solid line, identity soft-mask matrix; the set
    // mask 0. Its owner copies a state in or calls Initialize before use.
    CGraphicsState() = default;
    // Every parameter set to its initial value, the colour spaces
    // document's DeviceGray.
    explicit CGraphicsState(PDF::CDocument* document);

    // Adds mask to the set mask and gives each parameter of it its initial
    // value; a colour becomes the default of the colour space held then.
    void Initialize(PDF::CDocument* document, TParam mask);
    // Adds mask to the set mask; no value changes.
    void Set(TParam mask) { m_setMask |= mask; }
    // Takes every parameter other has set, and its set mask.
    void Set(const CGraphicsState& other);
    // The parameters of mask whose values differ; a NaN differs from
    // everything. The set masks are not consulted.
    TParam PartialCompare(const CGraphicsState& other, TParam mask) const;
    // A hash of the parameters of mask: states that PartialCompare finds
    // equal on mask hash alike.
    std::size_t PartialHash(TParam mask) const;
    // Concatenates m to the soft-mask matrix when a soft mask is set.
    void ModifyTransform(const ZAZ::CTransformMatrix& m);
    TParam GetSetMask() const { return m_setMask; }

    // The initial colour of space: for DeviceCMYK 0 0 0 1, for Indexed 0, for
    // Separation and DeviceN every tint 1, for Pattern that of its
    // underlying space (none without one), else every component 0. Releases
    // pattern.
    static void GetDefaultColor(PDF::CColorSpace* space, DOC::CColor& color, PDF::CObjectPtr& pattern);

    // Setters: each marks its parameters set.
    void SetFlatnessTolerance(double flatness);
    void SetSmoothnessTolerance(double smoothness);
    void SetAlphaIsShape(bool isShape);
    // Resets the soft-mask matrix to the identity.
    void SetSoftMask(PDF::CObject* mask);
    // Any of them may be null.
    void SetTransferFunctions(PDF::CObject* f1, PDF::CObject* f2, PDF::CObject* f3, PDF::CObject* f4);
    // Also resets the colour to the space's default.
    void SetFillColorSpace(PDF::CColorSpace* space);
    void SetStrokeColorSpace(PDF::CColorSpace* space);
    // Takes pattern (may be null) and sizes the colour to the colour
    // space's components; the caller writes them into the colour answered.
    // Null, with nothing but the mark changed, without a colour space.
    DOC::CColor* SetFillColor(PDF::CObject* pattern);
    DOC::CColor* SetStrokeColor(PDF::CObject* pattern);
    void SetFillAlpha(double alpha);
    void SetStrokeAlpha(double alpha);
    void SetFillOverprint(bool overprint);
    void SetStrokeOverprint(bool overprint);
    void SetLineWidth(double width);
    void SetLineCap(TPDFLineCap cap);
    void SetLineJoin(TPDFLineJoin join);
    void SetMiterLimit(double limit);
    // Stores phase; count kKeepDash keeps the lengths and answers null, any
    // other count makes room for that many lengths (0.0) for the caller.
    static constexpr unsigned long kKeepDash = static_cast<unsigned long>(-1);
    double* SetDashPattern(double phase, unsigned long count);
    void SetStrokeAdjust(bool adjust);
    void SetCharacterSpacing(double spacing);
    void SetWordSpacing(double spacing);
    void SetHorizontalScaling(double factor);
    void SetLeading(double leading);
    void SetFont(PDF::CFont* font, double size);
    void SetTextRenderingMode(int mode);
    void SetTextRise(double rise);
    void SetTextKnockout(bool knockout);
    // The name of a PDF rendering intent (exact spelling); anything else is
    // logged and answers false with RelativeColorimetric.
    bool SetRenderingIntent(const char* name);
    // The name of a PDF blend mode, "Compatible" giving Normal; anything
    // else is logged and answers false with Normal.
    bool SetBlendMode(const char* name);
    // A name, or an array whose first known name decides. Null sets Normal
    // without marking and answers false.
    bool SetBlendMode(PDF::CObject* value);
    // 0 or 1; anything else is logged and answers false, the mode kept.
    bool SetOverprintMode(int mode);

    TParam m_setMask = 0;
    CColorParams m_colorParams;
    double m_dFlatness = 1.0;
    // Negative: not set.
    double m_dSmoothness = -1.0;
    CPaint m_fill;
    CPaint m_stroke;
    DOC::CStrokeShape m_strokeShape;
    CTextParams m_textParams;
    bool m_bTextKnockout = true;
    double m_dLeading = 0;
    std::int32_t m_iTextRenderingMode = 0;

private:
    DOC::CColor* SetColor(CPaint& paint, TParam bit, PDF::CObject* pattern);
};

// Adds the name of every parameter of mask to names, one token each, in the
// order of the parameter groups.
void getNames(ZAZ::CConcatenator<char>& names, CGraphicsState::TParam mask);

}  // namespace PDFDOC
