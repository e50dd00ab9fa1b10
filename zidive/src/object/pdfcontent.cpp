/*
 * Keeps an object locked for the life of a guard, and on request unloads it once unlocked.
 */
#include "zidive/object/pdfcontent.h"

#include <utility>

namespace PDF {

CObjectLockGuard::CObjectLockGuard(const CObjectPtr& object, bool unloadOnExit)
    : m_object(object), m_bUnloadOnExit(unloadOnExit) {
    if (m_object != nullptr) m_object->OnLock();
}

CObjectLockGuard::CObjectLockGuard(CObjectLockGuard&& other) noexcept
    : m_object(std::move(other.m_object)), m_bUnloadOnExit(other.m_bUnloadOnExit) {
    // Emptied explicitly so that only the new guard unlocks.
    other.m_object = CObjectPtr();
}

CObjectLockGuard::~CObjectLockGuard() {
    if (m_object == nullptr) return;
    m_object->OnUnlock();
    if (m_bUnloadOnExit) m_object->OnUnload();
}

}  // namespace PDF
