// Content streams and the values they reach.
//
// CObjectLockGuard marks a value as being visited for the length of a scope,
// so that a walk meeting it again further down (a form that draws itself, a
// reference cycle while writing) sees it locked and stops there.
#pragma once

#include "zidive/object/pdfobject.h"

namespace PDF {

class CObjectLockGuard {
public:
    // Locks object (a null one is ignored) and holds a reference to it; with
    // unloadOnExit the object also drops its loaded value at the end.
    CObjectLockGuard(const CObjectPtr& object, bool unloadOnExit);
    CObjectLockGuard(const CObjectLockGuard&) = delete;
    CObjectLockGuard& operator=(const CObjectLockGuard&) = delete;
    CObjectLockGuard(CObjectLockGuard&& other) noexcept;
    CObjectLockGuard& operator=(CObjectLockGuard&&) = delete;
    // Unlocks, unloads when asked, then releases the reference.
    ~CObjectLockGuard();

private:
    CObjectPtr m_object;
    bool m_bUnloadOnExit;
};

}  // namespace PDF
