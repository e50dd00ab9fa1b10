// The answers the exported functions share: an error to report, the
// function's failure value with the thread's last error set, and a handle
// handed out.
#pragma once

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_handles.h"

inline CAPIError* Failure(TQlx_ErrorCode code) {
    return new CAPIError(code);
}

// Stores a failure of code (with text, when given) as the thread's last
// error and gives the function's failure value.
template <class R>
R FailWith(TQlx_ErrorCode code, const unsigned short* text = nullptr) {
    ZAZ::CLastErrorSetter lastError;
    lastError = new CAPIError(code, text);
    return R();
}

// Stores a refusal of code (with text, when given) in lastError and gives the
// function's failure value.
template <class R = bool>
R Refused(ZAZ::CLastErrorSetter& lastError, TQlx_ErrorCode code, const unsigned short* text = nullptr) {
    lastError = new CAPIError(code, text);
    return R();
}

// A new handle with one reference for the caller; null stays null.
template <class H>
H* HandedOut(H* handle) {
    if (handle != nullptr) handle->OnAddRef();
    return handle;
}
