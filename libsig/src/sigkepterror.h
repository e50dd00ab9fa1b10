// Keeps the caller's last error across a step whose own outcome is no
// answer of the operation that takes it (an encoding inside a lookup).
#pragma once

#include "radeze/bseerror.h"
#include "radeze/bsethread.h"

namespace SIG {

class CKeptLastError {
public:
    CKeptLastError() : m_pSaved(ZAZ::IError::s_lastError.Detach()) {}
    ~CKeptLastError() { ZAZ::IError::s_lastError.Replace(m_pSaved); }
    CKeptLastError(const CKeptLastError&) = delete;
    CKeptLastError& operator=(const CKeptLastError&) = delete;

private:
    ZAZ::IError* m_pSaved;
};

}  // namespace SIG
