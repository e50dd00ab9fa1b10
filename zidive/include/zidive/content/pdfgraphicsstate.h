// The graphics state of content streams: the one record that every reader and
// writer of content keeps its current state in, copies onto its stack on "q"
// and compares against the state it last wrote.
//
// A plain value: copied, assigned and compared. Colour spaces, the font and
// the document are borrowed (they belong to the document's caches); the
// patterns, the soft mask and the function-like entries are owned references.
// A state used by one thread at a time, like its document.
#pragma once

#include <array>
#include <cstdint>

#include "cvrndoc/docgraphics.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfvaluetypes.h"

// Blend modes, line caps and line joins by their PDF integer values.
using TPDFBlendMode = DOC::TBlendMode;

enum TPDFLineCap : std::int32_t {
    ePDFButtCap = 0,
    ePDFRoundCap = 1,
    ePDFProjectingSquareCap = 2,
};

enum TPDFLineJoin : std::int32_t {
    ePDFMiterJoin = 0,
    ePDFRoundJoin = 1,
    ePDFBevelJoin = 2,
};

namespace PDF {

class CColorSpace;
class CDocument;
class CFont;

class CGraphicsState {
public:
    static constexpr int kMaxDash = 16;

    // Rendering intents and blend modes by index.
    static const std::array<const char*, 4> m_szRI;
    static const std::array<const char*, 16> m_szBM;

    // The initial state; its colour spaces are document's DeviceGray (null
    // without document).
    explicit CGraphicsState(CDocument* document);
    // The copy keeps the source's document.
    CGraphicsState(const CGraphicsState& other);
    // Copies everything but the document, which the target keeps.
    CGraphicsState& operator=(const CGraphicsState& other);
    ~CGraphicsState();

    // Every field back to its initial value.
    void Clear();

    // Equal up to a CTM tolerance of 1e-5; the text-object counter and the
    // document are not compared.
    bool operator==(const CGraphicsState& other) const;
    bool operator!=(const CGraphicsState& other) const { return !(*this == other); }

    // Marks every parameter as unknown, so that any concrete state compares
    // unequal and a writer sets each again; with keepTransparency the blend
    // mode, soft mask and alphas stay as they are. The CTM, the text
    // matrices, the dash values and the font-derived values are kept.
    void SetInherited(bool keepTransparency);

    // The index of name in m_szRI; 1 (RelativeColorimetric) for null and
    // any other name.
    void SetRenderingIntent(const char* name);
    // The index of name in m_szBM, 0 for "Compatible"; false (with 0) for
    // null and any other name.
    bool SetBlendMode(const char* name);
    // An ExtGState "BM" value: a name, or an array whose first known name
    // (or "Compatible") decides; 0 otherwise.
    void SetBlendMode(CObject* value);

    CTransformMatrix m_ctm;
    CColorSpace* m_pStrokeColorSpace = nullptr;
    CColorSpace* m_pFillColorSpace = nullptr;
    CColor m_strokeColor;
    CColor m_fillColor;
    CObjectPtr m_pStrokePattern;
    CObjectPtr m_pFillPattern;
    // Positive exactly inside a text object; its magnitude counts the text
    // objects begun.
    std::int32_t m_iTextObject = 0;
    double m_dCharSpacing = 0.0;
    double m_dWordSpacing = 0.0;
    // "Tz" as a factor.
    double m_dHorizontalScaling = 1.0;
    // "TL" negated.
    double m_dLeading = 0.0;
    double m_dFontSize = 1.0;
    std::int32_t m_iRenderingMode = 0;
    double m_dRise = 0.0;
    bool m_bKnockout = true;
    CTransformMatrix m_textMatrix;
    CTransformMatrix m_textLineMatrix;
    double m_dLineWidth = 1.0;
    std::int32_t m_iLineCap = 0;
    std::int32_t m_iLineJoin = 0;
    double m_dMiterLimit = 10.0;
    std::int32_t m_nDash = 0;
    double m_dDash[kMaxDash] = {};
    double m_dDashPhase = 0.0;
    std::int32_t m_iRenderingIntent = 1;
    bool m_bStrokeOverprint = false;
    bool m_bFillOverprint = false;
    std::int32_t m_iOverprintMode = 0;
    CFont* m_pFont = nullptr;
    CObjectPtr m_pBG;
    CObjectPtr m_pBG2;
    CObjectPtr m_pUCR;
    CObjectPtr m_pUCR2;
    CObjectPtr m_pTR;
    CObjectPtr m_pTR2;
    CObjectPtr m_pHT;
    double m_dFlatness = 1.0;
    double m_dSmoothness = 1.0;
    bool m_bStrokeAdjustment = false;
    std::int32_t m_iBlendMode = 0;
    // Empty for "None".
    CObjectPtr m_pSoftMask;
    double m_dStrokeAlpha = 1.0;
    double m_dFillAlpha = 1.0;
    bool m_bAlphaIsShape = false;
    // Derived from the current font: glyph-space to text-space factor, the
    // space widths in text space at the font size.
    double m_dFontScale = 0.001;
    double m_dSpaceWidth = 0.2;
    double m_dLegacySpaceWidth = 0.2;
    bool m_bCIDFont = false;
    bool m_bVertical = false;
    // Set by "d1" in a Type 3 glyph description.
    bool m_bShapeOnlyGlyph = false;
    bool m_bFlag4 = false;
    CDocument* m_pDocument;
};

// The colour-space comparison of the state's equality: device spaces of one
// family are equal, Pattern spaces compare their bases, any other only to
// itself; null equals only null.
bool CompareColorSpace(CColorSpace* a, CColorSpace* b);

}  // namespace PDF
