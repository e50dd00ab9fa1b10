/*
 * Forwards findings to the parent context until kMaxFindings of them have counted, then tries to
 * start a suppressor. Findings that still arrive after that are counted and deleted here. Finish
 * lifts the suppressor and sends one summary with the number dropped, so it has to be called once
 * the parse is over.
 */
#include "cvrnxmp/xmpfindingcap.h"

#include "radeze/bseerror.h"

namespace XMP {

namespace {
constexpr TPDFErrorCode kErrorBit = 0x80000000;
}  // namespace

CFindingCap::CFindingCap(ZAZ::IErrorContext* parent)
    : ZAZ::CBasicErrorContext(parent),
      m_pHandler(ZAZ::IErrorContext::GetErrorHandler(parent)),
      m_pObserverAtStart(m_pHandler != nullptr ? m_pHandler->GetObserver() : nullptr) {}

bool CFindingCap::OtherSuppressorActive() const {
    return m_pHandler != nullptr &&
           dynamic_cast<ZAZ::CErrorSuppressor*>(m_pHandler->GetObserver()) != nullptr;
}

// Observers end in the reverse order of their start: the cap's suppressor may
// only start while no observer begun during the parse is still active.
void CFindingCap::Suppress() {
    if (m_pHandler != nullptr && m_pHandler->GetObserver() == m_pObserverAtStart)
        m_suppressor.emplace(m_pParent);
}

void CFindingCap::OnReportError(ZAZ::CContextError* error) {
    if (m_bFinished || m_passed < kMaxFindings) {
        // Read before the report, which gives the error away. Findings that another suppressor is
        // swallowing do not use up the cap.
        const bool counts = !m_bFinished && !OtherSuppressorActive();
        ZAZ::IErrorContext::ReportError(m_pParent, error);
        if (counts && ++m_passed == kMaxFindings) Suppress();
        return;
    }
    ++m_dropped;
    if ((error->GetErrorCode() & kErrorBit) != 0) m_bDroppedError = true;
    delete error;
}

void CFindingCap::Finish() {
    if (m_bFinished) return;
    m_bFinished = true;
    // The suppressor has to go first, or it would catch the summary too.
    m_suppressor.reset();
    if (m_dropped == 0) return;
    ZAZ::IErrorContext::ReportError(
        m_pParent, new ZAZ::CError(m_bDroppedError ? kDroppedErrors : kDroppedWarnings, "count",
                                   static_cast<long long>(m_dropped)));
}

}  // namespace XMP
