/*
 * Holds the graphics state a content stream works with: Clear sets the initial values, assignment
 * copies a state, operator== compares two of them, and SetInherited replaces many values with
 * markers for "not set here". Rendering intents and blend modes are stored as indexes into two
 * name tables, which the setters search by name. Each state keeps a pointer to its document, from
 * which Clear takes the default gray colour space. Clear, operator=, operator== and SetInherited
 * each list the fields by hand, so a new field has to be considered in all four.
 */
#include "zidive/content/pdfgraphicsstate.h"

#include <cmath>
#include <cstring>

#include "zidive/color/pdfcolorspace.h"
#include "zidive/color/pdfdevicecolorspace.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {

namespace {

// Matrices further apart than this in any value are different CTMs: below it
// the difference is rounding from concatenation, not a change of state.
constexpr double kCtmTolerance = 1e-5;

// Text parameters that an inherited state cannot hold as a concrete value
// without clashing with a legal one: the initial value nudged by this much.
constexpr double kInheritedNudge = 3.141e-10;

bool CtmsClose(const CTransformMatrix& x, const CTransformMatrix& y) {
    const double values[][2] = {{x.a, y.a}, {x.b, y.b}, {x.c, y.c}, {x.d, y.d}, {x.e, y.e}, {x.f, y.f}};
    for (const auto& pair : values) {
        if (!(std::fabs(pair[0] - pair[1]) < kCtmTolerance)) return false;
    }
    return true;
}

// Any value differs, a NaN included.
bool MatricesDiffer(const CTransformMatrix& x, const CTransformMatrix& y) {
    // Negating the chain of equalities, instead of joining inequalities, gives the same result and
    // keeps all six values in one test. There is no tolerance here, unlike for the CTM.
    return !(x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.e == y.e && x.f == y.f);
}

// The count is compared first, so the loop reads entries that both states use; leftovers past the
// count do not matter. With the inherited count of -1 the loop does not run and the phase alone
// decides.
bool DashesEqual(const CGraphicsState& x, const CGraphicsState& y) {
    if (x.m_nDash != y.m_nDash) return false;
    for (int i = 0; i < x.m_nDash && i < CGraphicsState::kMaxDash; ++i) {
        if (x.m_dDash[i] != y.m_dDash[i]) return false;
    }
    return x.m_dDashPhase == y.m_dDashPhase;
}

CColor SingleComponent(double value) {
    CColor color;
    color.m_components[0] = value;
    color.m_count = 1;
    return color;
}

}  // namespace

// The position in this table is the value kept in m_iRenderingIntent, so reordering the names
// changes the meaning of stored states. Index 1 is the default that Clear and SetRenderingIntent
// use.
const std::array<const char*, 4> CGraphicsState::m_szRI = {"AbsoluteColorimetric", "RelativeColorimetric",
                                                           "Saturation", "Perceptual"};
// The position is the value of m_iBlendMode. Normal has to stay first, because Clear and both
// SetBlendMode methods use 0 as the fallback.
const std::array<const char*, 16> CGraphicsState::m_szBM = {
    "Normal",    "Multiply",  "Screen",     "Overlay",   "Darken", "Lighten",    "ColorDodge", "ColorBurn",
    "HardLight", "SoftLight", "Difference", "Exclusion", "Hue",    "Saturation", "Color",      "Luminosity"};

CGraphicsState::CGraphicsState(CDocument* document) : m_pDocument(document) {
    Clear();
}

// The document is taken over here because operator= leaves the target's document alone. The other
// members get their values from the assignment.
CGraphicsState::CGraphicsState(const CGraphicsState& other) : m_pDocument(other.m_pDocument) {
    *this = other;
}

// Copies the drawing parameters but keeps the target's own document. Colour spaces, patterns and
// the other referenced objects are shared with the source, not cloned, so after copying from a
// state of another document they still come from there.
CGraphicsState& CGraphicsState::operator=(const CGraphicsState& other) {
    if (this == &other) return *this;
    CDocument* const document = m_pDocument;
    // Member-wise: the owned references add theirs before releasing ours.
    m_ctm = other.m_ctm;
    m_pStrokeColorSpace = other.m_pStrokeColorSpace;
    m_pFillColorSpace = other.m_pFillColorSpace;
    m_strokeColor = other.m_strokeColor;
    m_fillColor = other.m_fillColor;
    m_pStrokePattern = other.m_pStrokePattern;
    m_pFillPattern = other.m_pFillPattern;
    m_iTextObject = other.m_iTextObject;
    m_dCharSpacing = other.m_dCharSpacing;
    m_dWordSpacing = other.m_dWordSpacing;
    m_dHorizontalScaling = other.m_dHorizontalScaling;
    m_dLeading = other.m_dLeading;
    m_dFontSize = other.m_dFontSize;
    m_iRenderingMode = other.m_iRenderingMode;
    m_dRise = other.m_dRise;
    m_bKnockout = other.m_bKnockout;
    m_textMatrix = other.m_textMatrix;
    m_textLineMatrix = other.m_textLineMatrix;
    m_dLineWidth = other.m_dLineWidth;
    m_iLineCap = other.m_iLineCap;
    m_iLineJoin = other.m_iLineJoin;
    m_dMiterLimit = other.m_dMiterLimit;
    m_nDash = other.m_nDash;
    // Copies the whole array, not just the m_nDash entries in use, so no length has to be checked
    // and an inherited count of -1 does no harm.
    std::memcpy(m_dDash, other.m_dDash, sizeof m_dDash);
    m_dDashPhase = other.m_dDashPhase;
    m_iRenderingIntent = other.m_iRenderingIntent;
    m_bStrokeOverprint = other.m_bStrokeOverprint;
    m_bFillOverprint = other.m_bFillOverprint;
    m_iOverprintMode = other.m_iOverprintMode;
    m_pFont = other.m_pFont;
    m_pBG = other.m_pBG;
    m_pBG2 = other.m_pBG2;
    m_pUCR = other.m_pUCR;
    m_pUCR2 = other.m_pUCR2;
    m_pTR = other.m_pTR;
    m_pTR2 = other.m_pTR2;
    m_pHT = other.m_pHT;
    m_dFlatness = other.m_dFlatness;
    m_dSmoothness = other.m_dSmoothness;
    m_bStrokeAdjustment = other.m_bStrokeAdjustment;
    m_iBlendMode = other.m_iBlendMode;
    m_pSoftMask = other.m_pSoftMask;
    m_dStrokeAlpha = other.m_dStrokeAlpha;
    m_dFillAlpha = other.m_dFillAlpha;
    m_bAlphaIsShape = other.m_bAlphaIsShape;
    m_dFontScale = other.m_dFontScale;
    m_dSpaceWidth = other.m_dSpaceWidth;
    m_dLegacySpaceWidth = other.m_dLegacySpaceWidth;
    m_bCIDFont = other.m_bCIDFont;
    m_bVertical = other.m_bVertical;
    m_bShapeOnlyGlyph = other.m_bShapeOnlyGlyph;
    m_bFlag4 = other.m_bFlag4;
    m_pDocument = document;
    return *this;
}

CGraphicsState::~CGraphicsState() {
    // With the document pointer null, Clear does not ask the document for its gray space, so
    // destroying a state makes no call into it. Clear then sets the references to null.
    m_pDocument = nullptr;
    Clear();
}

// Sets every parameter to its initial value and drops the references held before. Without a
// document both colour spaces become null, while the colours still get their single component of
// 0.
void CGraphicsState::Clear() {
    CColorSpace* const gray = m_pDocument != nullptr ? m_pDocument->GetDefaultDevGrayColorSpace() : nullptr;
    m_ctm = CTransformMatrix();
    m_pStrokeColorSpace = gray;
    m_pFillColorSpace = gray;
    m_strokeColor = SingleComponent(0.0);
    m_fillColor = SingleComponent(0.0);
    m_pStrokePattern = nullptr;
    m_pFillPattern = nullptr;
    m_iTextObject = 0;
    m_dCharSpacing = 0.0;
    m_dWordSpacing = 0.0;
    // Scaling is kept as a factor, so 1.0 stands for the 100 percent that PDF starts with.
    m_dHorizontalScaling = 1.0;
    m_dLeading = 0.0;
    m_dFontSize = 1.0;
    m_iRenderingMode = 0;
    m_dRise = 0.0;
    m_bKnockout = true;
    m_textMatrix = CTransformMatrix();
    m_textLineMatrix = CTransformMatrix();
    m_dLineWidth = 1.0;
    m_iLineCap = 0;
    m_iLineJoin = 0;
    m_dMiterLimit = 10.0;
    m_nDash = 0;
    std::memset(m_dDash, 0, sizeof m_dDash);
    m_dDashPhase = 0.0;
    // Index 1 in m_szRI, RelativeColorimetric.
    m_iRenderingIntent = 1;
    m_bStrokeOverprint = false;
    m_bFillOverprint = false;
    m_iOverprintMode = 0;
    m_pFont = nullptr;
    m_pBG = nullptr;
    m_pBG2 = nullptr;
    m_pUCR = nullptr;
    m_pUCR2 = nullptr;
    m_pTR = nullptr;
    m_pTR2 = nullptr;
    m_pHT = nullptr;
    m_dFlatness = 1.0;
    m_dSmoothness = 1.0;
    m_bStrokeAdjustment = false;
    m_iBlendMode = 0;
    m_pSoftMask = nullptr;
    m_dStrokeAlpha = 1.0;
    m_dFillAlpha = 1.0;
    m_bAlphaIsShape = false;
    m_dFontScale = 0.001;
    m_dSpaceWidth = 0.2;
    m_dLegacySpaceWidth = 0.2;
    m_bCIDFont = false;
    m_bVertical = false;
    m_bShapeOnlyGlyph = false;
    m_bFlag4 = false;
}

// Two states are equal when the CTMs are close and the other compared values match exactly.
// m_iTextObject and m_pDocument take no part, so states that differ just in these are equal.
bool CGraphicsState::operator==(const CGraphicsState& o) const {
    if (!CtmsClose(m_ctm, o.m_ctm)) return false;
    // Colour spaces are compared by meaning where possible: two separate DeviceRGB objects match.
    // Patterns, by contrast, have to be the same object.
    if (!CompareColorSpace(m_pStrokeColorSpace, o.m_pStrokeColorSpace) ||
        !CompareColorSpace(m_pFillColorSpace, o.m_pFillColorSpace))
        return false;
    if (m_strokeColor != o.m_strokeColor || m_fillColor != o.m_fillColor) return false;
    if (m_pStrokePattern.Get() != o.m_pStrokePattern.Get() || m_pFillPattern.Get() != o.m_pFillPattern.Get())
        return false;
    if (m_dCharSpacing != o.m_dCharSpacing || m_dWordSpacing != o.m_dWordSpacing ||
        m_dHorizontalScaling != o.m_dHorizontalScaling || m_dLeading != o.m_dLeading ||
        m_dFontSize != o.m_dFontSize || m_iRenderingMode != o.m_iRenderingMode || m_dRise != o.m_dRise ||
        m_bKnockout != o.m_bKnockout)
        return false;
    if (MatricesDiffer(m_textMatrix, o.m_textMatrix) || MatricesDiffer(m_textLineMatrix, o.m_textLineMatrix))
        return false;
    if (m_dLineWidth != o.m_dLineWidth || m_iLineCap != o.m_iLineCap || m_iLineJoin != o.m_iLineJoin ||
        m_dMiterLimit != o.m_dMiterLimit || !DashesEqual(*this, o))
        return false;
    // Functions, halftone and soft mask are compared by address, so two objects with identical
    // content count as different.
    return m_iRenderingIntent == o.m_iRenderingIntent && m_bStrokeOverprint == o.m_bStrokeOverprint &&
           m_bFillOverprint == o.m_bFillOverprint && m_iOverprintMode == o.m_iOverprintMode &&
           m_pFont == o.m_pFont && m_pBG.Get() == o.m_pBG.Get() && m_pBG2.Get() == o.m_pBG2.Get() &&
           m_pUCR.Get() == o.m_pUCR.Get() && m_pUCR2.Get() == o.m_pUCR2.Get() &&
           m_pTR.Get() == o.m_pTR.Get() && m_pTR2.Get() == o.m_pTR2.Get() && m_pHT.Get() == o.m_pHT.Get() &&
           m_dFlatness == o.m_dFlatness && m_dSmoothness == o.m_dSmoothness &&
           m_bStrokeAdjustment == o.m_bStrokeAdjustment && m_iBlendMode == o.m_iBlendMode &&
           m_pSoftMask.Get() == o.m_pSoftMask.Get() && m_dStrokeAlpha == o.m_dStrokeAlpha &&
           m_dFillAlpha == o.m_dFillAlpha && m_bAlphaIsShape == o.m_bAlphaIsShape &&
           m_dFontScale == o.m_dFontScale && m_dSpaceWidth == o.m_dSpaceWidth &&
           m_dLegacySpaceWidth == o.m_dLegacySpaceWidth && m_bCIDFont == o.m_bCIDFont &&
           m_bVertical == o.m_bVertical && m_bShapeOnlyGlyph == o.m_bShapeOnlyGlyph && m_bFlag4 == o.m_bFlag4;
}

// Turns the state into one whose parameters are to come from outside, using values that a normally
// set state does not hold. The CTM, the text matrices, m_iTextObject and the font metrics fields
// stay as they are. With keepTransparency the blend mode, soft mask, alphas and alpha-is-shape
// flag stay too.
void CGraphicsState::SetInherited(bool keepTransparency) {
    m_pStrokeColorSpace = nullptr;
    m_pFillColorSpace = nullptr;
    m_strokeColor = CColor();
    m_fillColor = CColor();
    m_pStrokePattern = nullptr;
    m_pFillPattern = nullptr;

    // These parameters have no legal negative value, so -1 can mark them, and operator== then
    // reports a difference from any concrete setting. A dash count of 0 could not serve, as it
    // means a solid line.
    m_iRenderingMode = -1;
    m_iLineCap = -1;
    m_iLineJoin = -1;
    m_nDash = -1;
    m_iRenderingIntent = -1;
    m_iOverprintMode = -1;
    m_dLineWidth = -1.0;
    m_dMiterLimit = -1.0;
    m_dDashPhase = -1.0;
    m_dFlatness = -1.0;
    m_dSmoothness = -1.0;

    // Spacing, leading and rise may be negative, so -1 would be a legal value here. The nudge
    // differs from an explicit 0 in an exact comparison but is too small to move text visibly.
    m_dCharSpacing = kInheritedNudge;
    m_dWordSpacing = kInheritedNudge;
    m_dLeading = kInheritedNudge;
    m_dRise = kInheritedNudge;
    // The initial value is 1, so the nudge is added to 1; a double still tells the sum from 1.0.
    m_dHorizontalScaling = 1.0 + kInheritedNudge;
    // The font size and the flags below have no marker and get the same values as in Clear.
    m_dFontSize = 1.0;
    m_bKnockout = true;
    m_bStrokeOverprint = false;
    m_bFillOverprint = false;
    m_bStrokeAdjustment = false;
    m_pFont = nullptr;
    for (CObjectPtr* function : {&m_pBG, &m_pBG2, &m_pUCR, &m_pUCR2, &m_pTR, &m_pTR2, &m_pHT})
        *function = nullptr;

    // Everything below belongs to transparency. Returning here leaves those values as they were
    // before the call, not reset to their defaults.
    if (keepTransparency) return;
    m_iBlendMode = -1;
    m_pSoftMask = nullptr;
    m_dStrokeAlpha = -1.0;
    m_dFillAlpha = -1.0;
    m_bAlphaIsShape = false;
}

// A null or unknown name selects index 1, RelativeColorimetric, whatever was set before.
// "Perceptual", for example, gives 3.
void CGraphicsState::SetRenderingIntent(const char* name) {
    m_iRenderingIntent = 1;
    if (name == nullptr) return;
    for (std::size_t i = 0; i < m_szRI.size(); ++i) {
        if (std::strcmp(name, m_szRI[i]) == 0) m_iRenderingIntent = static_cast<std::int32_t>(i);
    }
}

namespace {

// The index of a blend-mode name; -1 for any other.
int BlendModeIndex(const char* name) {
    // Callers may pass the name of an object that has none, so null is treated like an unknown
    // name.
    if (name == nullptr) return -1;
    for (std::size_t i = 0; i < CGraphicsState::m_szBM.size(); ++i) {
        if (std::strcmp(name, CGraphicsState::m_szBM[i]) == 0) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// Returns whether the name was recognised. "Compatible" is not in the table but is accepted as a
// synonym of Normal, leaving index 0 with a result of true; an unknown or null name also leaves 0
// but returns false.
bool CGraphicsState::SetBlendMode(const char* name) {
    m_iBlendMode = 0;
    const int index = BlendModeIndex(name);
    if (index >= 0) m_iBlendMode = index;
    return index >= 0 || (name != nullptr && std::strcmp(name, "Compatible") == 0);
}

// Accepts a single name or an array of names in order of preference, and falls back to Normal when
// nothing matches. For the array [Foo Multiply Screen], Foo is skipped and Multiply sets index 1;
// Screen is not looked at.
void CGraphicsState::SetBlendMode(CObject* value) {
    m_iBlendMode = 0;
    if (value == nullptr) return;
    if (value->IsName()) {
        const int index = BlendModeIndex(value->GetName());
        if (index >= 0) m_iBlendMode = index;
        return;
    }
    const int size = value->GetSize();
    for (int i = 0; i < size; ++i) {
        const CObjectPtr element = value->GetAt(i);
        if (element == nullptr) continue;
        const char* name = element->GetName();
        // Compatible means Normal, which is already set, so the search ends here. Without this
        // test a later name in the array would win over it.
        if (name != nullptr && std::strcmp(name, "Compatible") == 0) return;
        const int index = BlendModeIndex(name);
        if (index >= 0) {
            m_iBlendMode = index;
            return;
        }
    }
}

// Tells whether two spaces are interchangeable for a graphics state. Two null pointers are equal;
// a null and a space are not.
bool CompareColorSpace(CColorSpace* a, CColorSpace* b) {
    while (a != nullptr && b != nullptr) {
        const auto type = a->GetType();
        if (type != b->GetType()) return false;
        switch (type) {
            case DOC::IColorSpace::eDeviceGray:
            case DOC::IColorSpace::eDeviceRGB:
            case DOC::IColorSpace::eDeviceCMYK:
                return true;
            // Pattern spaces are as equal as their underlying spaces, so the loop goes on with
            // those. If just one of them has a base, the loop ends and the final comparison gives
            // false.
            case DOC::IColorSpace::ePattern:
                a = a->GetBase();
                b = b->GetBase();
                continue;
            default:
                // Spaces with parameters of their own, such as ICC profiles, are not examined:
                // they match when they are the same object.
                return a == b;
        }
    }
    return a == b;
}

}  // namespace PDF
