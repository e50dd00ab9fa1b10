// A cap on the findings of one parse. The parse reports through the cap: the
// first kMaxFindings findings reach the cap's parent context, later ones are
// counted and dropped, and Finish reports once how many were dropped. Hostile
// input can draw a finding from every element of a large document, and each
// finding costs a path up the tree; past the cap none of that helps anyone.
//
// Once full, the cap suppresses the handler behind it until Finish, so that
// the contexts below, which build no error path under a suppressor, stop
// paying for the paths of findings that are dropped anyway. Keep the cap's
// life to the parse whose findings go through it. Findings that arrive while
// another suppressor is active pass uncounted: the handler drops them anyway.
#pragma once

#include <optional>

#include "radeze/bseerrorhandling.h"

namespace XMP {

class CFindingCap : public ZAZ::CBasicErrorContext {
public:
    // Enough to show what is wrong with a damaged packet; more only repeats
    // the same few faults.
    static constexpr unsigned int kMaxFindings = 100;
    // The summary of the dropped findings ("count"): an error when one of
    // them was an error, else a warning.
    static constexpr TPDFErrorCode kDroppedErrors = 0x8A094411;
    static constexpr TPDFErrorCode kDroppedWarnings = 0x0A09C411;

    explicit CFindingCap(ZAZ::IErrorContext* parent);
    CFindingCap(const CFindingCap&) = delete;
    CFindingCap& operator=(const CFindingCap&) = delete;
    // Ends the suppression; reports nothing.
    ~CFindingCap() override = default;

    // Ends the suppression and reports the summary when findings were
    // dropped; later findings pass uncounted. Only the first call acts.
    void Finish();
    unsigned int GetDropped() const { return m_dropped; }

protected:
    void OnReportError(ZAZ::CContextError* error) override;
    void OnAddContextInfo(ZAZ::CContextError*) override {}

private:
    bool OtherSuppressorActive() const;
    void Suppress();

    ZAZ::CErrorHandler* m_pHandler;
    ZAZ::IErrorObserver* m_pObserverAtStart;
    std::optional<ZAZ::CErrorSuppressor> m_suppressor;
    unsigned int m_passed = 0;
    unsigned int m_dropped = 0;
    bool m_bDroppedError = false;
    bool m_bFinished = false;
};

}  // namespace XMP
