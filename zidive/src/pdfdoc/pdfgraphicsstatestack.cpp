/*
 * Keeps the current graphics state in the object's own CGraphicsState part and the saved copies in
 * m_slots, of which the first m_depth are live. The constructor fills the state and saves it once,
 * so slot 0 holds the state that Reset goes back to. The getters pass through Use, which notes
 * parameters that are read without having been set, and then return the value.
 */
#include "pdfdoc/pdfdocinterpreter.h"
#include "radeze/bselog.h"
#include "zidive/color/pdfcolorspace.h"

namespace PDFDOC {

CGraphicsStateStack::CGraphicsStateStack(PDF::CDocument* document, const CGraphicsState* initial) {
    m_uncoloredPaint.m_pColorSpace =
        document != nullptr ? document->CreateColorSpace(DOC::IColorSpace::eDeviceGray) : nullptr;
    GetDefaultColor(m_uncoloredPaint.m_pColorSpace, m_uncoloredPaint.m_color, m_uncoloredPaint.m_pPattern);
    if (initial != nullptr)
        CGraphicsState::operator=(*initial);
    else
        Initialize(document, eAll);
    Save();
}

bool CGraphicsStateStack::Save() {
    // Slots at or above m_depth are left over from earlier restores, so they are overwritten
    // before the vector has to grow.
    if (m_depth < m_slots.size()) {
        m_slots[m_depth] = *this;
    } else if (m_depth <= kMaxDepth) {
        m_slots.push_back(*this);
    } else {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "ERROR: Graphics state stack overflow");
        // Counted so that the Restore pairing with this refused Save is swallowed as well and the
        // outer pairs still match.
        ++m_refused;
        return false;
    }
    ++m_depth;
    return true;
}

bool CGraphicsStateStack::Restore() {
    if (m_refused > 0) {
        --m_refused;
        return false;
    }
    // Depth 1 is the initial copy, which has to stay for Reset.
    if (m_depth < 2) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "ERROR: Graphics stack underflow");
        return false;
    }
    --m_depth;
    CGraphicsState::operator=(m_slots[m_depth]);
    return true;
}

bool CGraphicsStateStack::Reset() {
    m_depth = 0;
    m_refused = 0;
    // The state is copied out of slot 0 before Save writes it back there and sets the depth to 1.
    CGraphicsState::operator=(m_slots.front());
    return Save();
}

CGraphicsState& CGraphicsStateStack::GetCurrent() {
    Use(eAll);
    return *this;
}

CGraphicsState::TParam CGraphicsStateStack::Use(TParam mask) {
    // With mask 0b110 and m_setMask 0b010, just 0b100 is recorded and returned.
    const TParam used = mask & ~m_setMask;
    m_usedButNotSet |= used;
    return used;
}

double CGraphicsStateStack::GetFlatnessTolerance() {
    Use(eFlatness);
    return m_dFlatness;
}

const CColorParams& CGraphicsStateStack::GetColorParams() {
    Use(eColorParams);
    return m_colorParams;
}

double CGraphicsStateStack::GetSmoothnessTolerance() {
    Use(eSmoothness);
    return m_dSmoothness;
}

const CPaint& CGraphicsStateStack::GetFillPaint() {
    Use(eFillPaint);
    return m_fill;
}

double CGraphicsStateStack::GetFillAlpha() {
    Use(eFillAlpha);
    return m_fill.m_dAlpha;
}

bool CGraphicsStateStack::GetFillOverprint() {
    Use(eFillOverprint);
    return m_fill.m_bOverprint;
}

const CPaint& CGraphicsStateStack::GetStrokePaint() {
    Use(eStrokePaint);
    return m_stroke;
}

const DOC::CStrokeShape& CGraphicsStateStack::GetStrokeShape() {
    Use(eStrokeShape);
    return m_strokeShape;
}

bool CGraphicsStateStack::IsTextPainted() {
    Use(eFont | eFontSize);
    return m_textParams.m_pFont != nullptr && m_textParams.m_dFontSize != 0;
}

const CTextParams& CGraphicsStateStack::GetTextParams() {
    Use(eTextParams);
    return m_textParams;
}

bool CGraphicsStateStack::GetTextKnockout() {
    Use(eTextKnockout);
    return m_bTextKnockout;
}

double CGraphicsStateStack::GetLeading() {
    Use(eLeading);
    return m_dLeading;
}

int CGraphicsStateStack::GetTextRenderingMode() {
    Use(eTextRenderingMode);
    return m_iTextRenderingMode;
}

}  // namespace PDFDOC
