// The failures the document adapter reports and throws.
#pragma once

#include "radeze/bseerror.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bselog.h"

namespace PDFDOC {

inline constexpr TPDFErrorCode kNotImplemented = 0x80300050;     // "Feature '%feature%' is not implemented."
inline constexpr TPDFErrorCode kUnknownFatalError = 0x8030FFFF;  // "Unknown fatal error."

// What a colour space or pattern of another document in content to write is
// told as: its object would be named as a reference into the other file.
inline constexpr const char* kNotCopied = "Content generator: color space or pattern was not copied";

// Reports that feature cannot be had yet.
inline void ReportNotImplemented(ZAZ::IErrorContext* context, const char* feature) {
    ZAZ::CError* error = new ZAZ::CError(kNotImplemented);
    error->GetProperties().Add("feature", feature);
    ZAZ::IErrorContext::ReportError(context, error);
}

// The error of a state an operation cannot go on from. It is thrown as the
// library throws its errors, as a const ZAZ::CError*: one object made once
// and never deleted, which catchers only read (they delete no error they
// catch).
inline const ZAZ::CError* FatalError() {
    static const ZAZ::CError* const error = new ZAZ::CError(kUnknownFatalError);
    return error;
}

// For states an operation cannot go on from: logs message, then throws
// FatalError().
[[noreturn]] inline void ThrowFatal(const char* message) {
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "{}", message);
    throw FatalError();
}

}  // namespace PDFDOC
