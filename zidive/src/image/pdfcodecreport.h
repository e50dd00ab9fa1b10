// The report of a codec that refuses a file or a page, or passes on a
// library's message: the text goes to the error context as a codec error.
#pragma once

#include "radeze/bseerror.h"

namespace PDF {

inline constexpr TPDFErrorCode kCodecErrorCode = 0x8A0F0000;

inline void ReportCodecError(ZAZ::IErrorContext* context, const char* text) {
    ZAZ::IErrorContext::ReportError(context, new ZAZ::CError(kCodecErrorCode, "msg", text));
}

}  // namespace PDF
