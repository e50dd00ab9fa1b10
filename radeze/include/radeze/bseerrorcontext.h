// The error-context interface: what an object that can fail is given to
// report through. Kept apart from the handlers (bseerrorhandling.h) so that
// code that only reports does not pull in the stream and text classes the
// handlers print with.
#pragma once

#include <cstdarg>

#include "radeze/bsecommon.h"

namespace ZAZ {

class CContextError;
class CErrorHandler;

// Receiver of errors. The public operations are static so that an absent
// context (null, or any value below 4096) is never dereferenced: absence is
// logged on the "radeze" logger at information level and the error dropped.
class IErrorContext {
public:
    virtual ~IErrorContext() = default;

    // The handler at the root of the context's chain, or null (logs
    // "No error context." without a context).
    static CErrorHandler* GetErrorHandler(IErrorContext* context);

    // Gives `error` away to the context's chain. Without a context a non-null
    // error is logged as "Error {:#08X} not reported." and destroyed.
    static void ReportError(IErrorContext* context, CContextError* error);

    // A notice of `code` whose template is a printf-style format for the
    // arguments. Without a context logs "Message {:d} not reported.".
    static void ReportV(IErrorContext* context, TPDFErrorCode code, va_list arguments);
    static void Report(IErrorContext* context, TPDFErrorCode code, ...);

protected:
    virtual CErrorHandler* OnGetErrorHandler() = 0;
    // Takes over `error` (never null when called through ReportError).
    virtual void OnReportError(CContextError* error) = 0;
    virtual void OnReport(TPDFErrorCode code, va_list arguments) = 0;
    // Adds this context's information (properties) to `error`.
    virtual void OnAddContextInfo(CContextError* error) = 0;

    friend class CErrorHandler;
};

// A context that adds its own information and forwards everything to its
// parent. Derived classes say what they add in OnAddContextInfo.
class CBasicErrorContext : public IErrorContext {
public:
    explicit CBasicErrorContext(IErrorContext* parent) : m_pParent(parent) {}

protected:
    CErrorHandler* OnGetErrorHandler() override;
    void OnReportError(CContextError* error) override;
    void OnReport(TPDFErrorCode code, va_list arguments) override;

    // True when `context` is `target` or reaches it through the parents of
    // basic contexts: the chains a re-targetable context must not close
    // into a loop, which would forward an error for ever. A loop met on the
    // way that does not pass `target` ends the walk.
    static bool LeadsTo(const IErrorContext* context, const IErrorContext* target);

    IErrorContext* m_pParent;  // may be null; not owned
};

}  // namespace ZAZ
