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

// For states an operation cannot go on from: logs message, then throws.
[[noreturn]] inline void ThrowFatal(const char* message) {
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "{}", message);
    throw ZAZ::CError(kUnknownFatalError);
}

}  // namespace PDFDOC
