// The answers the exported functions share: an error to report, the
// function's failure value with the thread's last error set, the answer of
// functions whose parts are not built yet, and a handle handed out.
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

// The answer of the functions on a page or document whose parts are not
// built yet: code 2 for an unusable handle, else 1.
template <class R, class H>
R NotBuiltYet(H* handle) {
    return FailWith<R>(IsUsableHandle(handle) ? QLX_ERROR_NOT_SUPPORTED : QLX_ERROR_ILLEGAL_STATE);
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
