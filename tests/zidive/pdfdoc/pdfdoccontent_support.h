// The few content operators the tests of the adapter's interpreter and
// extractor need, dispatched over either: q, Q, BT, ET, BMC, BDC, EMC, re,
// f (which reads only the fill paint) and Tj (a fragment of the text
// object, with a pending text to hold it).
#pragma once

#include <memory>

#include "pdfdoc/pdfdocinterpreter.h"

namespace PDFDOC::Testing {

template <class TBase>
class CDispatching : public TBase {
public:
    using TBase::TBase;
    using TToken = PDF::CScanner::TToken;
    using TBase::m_nOperands;
    using TBase::m_pOperands;

    static constexpr TToken Op(const char* name) { return PDF::CScanner::OperatorToken(name); }

    int OnOperator(TToken token) override {
        const PDF::CContentOperand* top = m_nOperands > 0 ? &m_pOperands[m_nOperands - 1] : nullptr;
        if (token == Op("q")) {
            this->SaveState();
        } else if (token == Op("Q")) {
            this->RestoreState();
        } else if (token == Op("BT")) {
            this->CContentStreamParser::BeginText();
        } else if (token == Op("ET")) {
            this->CloseText();
        } else if (token == Op("BMC")) {
            this->BeginMarkedContent(top != nullptr ? top->Name() : nullptr, nullptr, 0);
        } else if (token == Op("BDC") && m_nOperands >= 2) {
            this->BeginMarkedContent(m_pOperands[m_nOperands - 2].Name(), top, 1);
        } else if (token == Op("EMC")) {
            this->EndMarkedContent();
        } else if (token == Op("re") && m_nOperands >= 4) {
            const PDF::CContentOperand* o = &m_pOperands[m_nOperands - 4];
            this->m_path.Rectangle(o[0].Number(), o[1].Number(), o[2].Number(), o[3].Number());
        } else if (token == Op("f")) {
            Fill();
        } else if (token == Op("Tj")) {
            ShowText();
        }
        return m_nOperands;
    }

    // Where a test keeps the text shown; the extractor's own.
    virtual void ShowText() {}

private:
    void Fill() {
        CGraphicsStateStack& stack = this->m_stack;
        if (this->IsVisible())
            this->m_pHandler->PaintPath(this->m_resources, this->m_path, stack.GetFillPaint(),
                                        ePDFNonZeroWinding, stack.m_stroke, stack.m_strokeShape,
                                        this->m_bClip, this->m_eClipRule, stack.m_dFlatness,
                                        stack.m_colorParams, stack.m_dSmoothness);
        this->m_path.Clear();
        this->m_bClip = false;
    }
};

}  // namespace PDFDOC::Testing
