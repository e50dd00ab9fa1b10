#include "radeze/bseobject.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "radeze/bsebuffer.h"
#include "radeze/bselog.h"

#if defined(__SANITIZE_THREAD__)
#define CVRN_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CVRN_THREAD_SANITIZER 1
#endif
#endif
#ifdef CVRN_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace ZAZ {

namespace detail {

// ------------------------------------------------------------------ TTrackerSlot

struct TTrackerSlot {
    std::mutex mutex;
    // The rest is guarded by the tracker mutex, except that a lock may read
    // bUnregistered once it holds the mutex.
    SelfDestructionTracker::Registration* registration = nullptr;  // while not unregistered
    int nUsers = 0;                                                // locks holding or waiting for the mutex
    std::atomic<bool> bUnregistered = false;
    TTrackerSlot* pNext = nullptr;  // in the tracker's idle list
};

namespace {

// What a registration holds once unregistered: never a slot's address.
TTrackerSlot* Unregistered() noexcept {
    return reinterpret_cast<TTrackerSlot*>(std::uintptr_t{1});
}

}  // namespace

}  // namespace detail

// ---------------------------------------------------------------- PreReleaseLock

PreReleaseLock::PreReleaseLock(std::shared_ptr<std::mutex> mutex, std::function<void()> unregister)
    : m_mutex(std::move(mutex)), m_unregister(std::move(unregister)) {
    if (!m_mutex) return;
    m_mutex->lock();
    m_pMutex = m_mutex.get();
}

PreReleaseLock::PreReleaseLock(SelfDestructionTracker& tracker, detail::TTrackerSlot& slot) noexcept
    : m_pMutex(&slot.mutex), m_pTracker(&tracker), m_pSlot(&slot) {}

PreReleaseLock::PreReleaseLock(PreReleaseLock&& other) noexcept {
    TakeFrom(other);
}

PreReleaseLock& PreReleaseLock::operator=(PreReleaseLock&& other) noexcept {
    if (this != &other) {
        Unlock();
        TakeFrom(other);
    }
    return *this;
}

void PreReleaseLock::TakeFrom(PreReleaseLock& other) noexcept {
    m_pMutex = std::exchange(other.m_pMutex, nullptr);
    m_mutex = std::move(other.m_mutex);
    m_unregister = std::move(other.m_unregister);
    m_pTracker = std::exchange(other.m_pTracker, nullptr);
    m_pSlot = std::exchange(other.m_pSlot, nullptr);
}

void PreReleaseLock::unregisterObject() {
    if (m_pSlot != nullptr)
        m_pTracker->UnregisterLent(*m_pSlot);
    else if (m_unregister)
        m_unregister();
}

void PreReleaseLock::Unlock() noexcept {
    if (std::mutex* mutex = std::exchange(m_pMutex, nullptr)) mutex->unlock();
    m_unregister = nullptr;
    m_mutex.reset();
    if (m_pSlot != nullptr) m_pTracker->GiveBack(*std::exchange(m_pSlot, nullptr));
    m_pTracker = nullptr;
}

// -------------------------------------------------------- SelfDestructionTracker

// Every slot still lent has a lock holding or waiting for it, and no lock
// outlives the tracker: the idle ones are all.
SelfDestructionTracker::~SelfDestructionTracker() {
    while (m_pIdle != nullptr) delete std::exchange(m_pIdle, m_pIdle->pNext);
}

void SelfDestructionTracker::registerObject(Registration& registration) {
    std::lock_guard guard(m_mutex);
    TSlot* expected = detail::Unregistered();
    registration.m_pSlot.compare_exchange_strong(expected, nullptr, std::memory_order_relaxed);
}

// A lock that waits for the object's mutex finds out that the object went
// when it gets the mutex; a lock after this one gets another mutex, also when
// the object is registered again meanwhile.
void SelfDestructionTracker::unregisterObject(Registration& registration) {
    // Only registerObject leaves this state, on the owner's thread.
    if (registration.m_pSlot.load(std::memory_order_acquire) == detail::Unregistered()) return;
    std::lock_guard guard(m_mutex);
    TSlot* slot = registration.m_pSlot.exchange(detail::Unregistered(), std::memory_order_acq_rel);
    if (slot != nullptr && slot != detail::Unregistered()) slot->bUnregistered = true;
}

// The slot's registration is alive until it is unregistered: the object goes
// only after that.
void SelfDestructionTracker::UnregisterLent(TSlot& slot) noexcept {
    std::lock_guard guard(m_mutex);
    if (slot.bUnregistered) return;
    slot.registration->m_pSlot.store(detail::Unregistered(), std::memory_order_release);
    slot.bUnregistered = true;
}

PreReleaseLock SelfDestructionTracker::lock(Registration& registration) {
    // The object's mutex is locked without holding the tracker mutex (see the
    // lock order in the header). While this call waited, the object may have
    // been destroyed and unregistered: its slot then says so.
    TSlot* slot = Lend(registration);
    if (slot == nullptr) return {};
    try {
        slot->mutex.lock();
    } catch (...) {
        GiveBack(*slot);
        throw;
    }
    if (slot->bUnregistered) {
        slot->mutex.unlock();
        GiveBack(*slot);
        return {};
    }
    return PreReleaseLock(*this, *slot);
}

SelfDestructionTracker::TSlot* SelfDestructionTracker::Lend(Registration& registration) {
    std::lock_guard guard(m_mutex);
    TSlot* slot = registration.m_pSlot.load(std::memory_order_relaxed);
    if (slot == detail::Unregistered()) return nullptr;
    if (slot == nullptr) {
        slot = m_pIdle != nullptr ? std::exchange(m_pIdle, m_pIdle->pNext) : new (std::nothrow) TSlot;
        if (slot == nullptr) return nullptr;
        slot->registration = &registration;
        slot->bUnregistered = false;
        slot->pNext = nullptr;
        registration.m_pSlot.store(slot, std::memory_order_relaxed);
    }
    ++slot->nUsers;
    return slot;
}

// An unregistered object's slot has left its registration already. An idle
// slot's mutex, which nobody holds or waits for, becomes the lock of
// whichever object borrows the slot next: ThreadSanitizer is told that the
// old lock ended, or it would read the releases of objects that borrowed
// two slots one after another, nested one way and then the other, as one
// pair of locks taken in both orders.
void SelfDestructionTracker::GiveBack(TSlot& slot) noexcept {
    std::lock_guard guard(m_mutex);
    if (--slot.nUsers > 0) return;
    if (!slot.bUnregistered) slot.registration->m_pSlot.store(nullptr, std::memory_order_relaxed);
    slot.registration = nullptr;
    slot.pNext = std::exchange(m_pIdle, &slot);
#ifdef CVRN_THREAD_SANITIZER
    __tsan_mutex_destroy(&slot.mutex, 0);
#endif
}

// Only objects whose registration holds a slot have a lock that holds or waits
// for their mutex; no other can get one while the tracker mutex is held.
bool SelfDestructionTracker::Quiet::isIdle(const Registration& registration) const noexcept {
    const TSlot* slot = registration.m_pSlot.load(std::memory_order_relaxed);
    return slot == nullptr || slot == detail::Unregistered();
}

// ----------------------------------------------------------------------- CObject

namespace {

// Added to the count while the release that took it from 2 to 1 runs the hook
// for that fall. Until that release clears it, the object stays alive even if
// the count reaches 0 meanwhile: the flagging release then destroys it. Far
// above any real count; a count below 0 (an over-release) never carries it.
constexpr int kHookAtOneRunning = 1 << 30;

int CountOf(int value) {
    return value >= kHookAtOneRunning ? value - kHookAtOneRunning : value;
}

// A release of an object whose count was not positive.
void ReportOverRelease(int oldValue) {
    CVRN_LOG_ERROR(Logging::sz_Radeze, "nOldCount == {:d} (should be 1)", oldValue);
}

}  // namespace

IObject* CObject::OnAddRef() {
    m_nRefCount.fetch_add(1, std::memory_order_relaxed);
    return this;
}

// Release publishes this owner's writes; acquire makes the writes of all
// former owners visible to the thread that destroys the object.
void CObject::OnRelease() {
    if (m_bLowCountHook) {
        ReleaseHooked();
        return;
    }
    const int oldValue = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel);
    if (oldValue > 1) return;
    if (oldValue == 1) {
        delete this;
        return;
    }
    ReportOverRelease(oldValue);
}

// The fall from 2 to 1 is decided by the same compare-and-swap that makes it,
// so an AddRef arriving in between turns it into a plain step from 3 to 2 and
// the hook for 1 never runs on a count that is not 1. A fall to 1 while the
// hook for an earlier fall still runs is covered by that hook.
void CObject::ReleaseHooked() {
    int oldValue = m_nRefCount.load(std::memory_order_relaxed);
    while (!m_nRefCount.compare_exchange_weak(oldValue, oldValue == 2 ? 1 + kHookAtOneRunning : oldValue - 1,
                                              std::memory_order_acq_rel, std::memory_order_relaxed)) {
    }
    if (oldValue == 2) {
        if (RunHookAtOne() == 0) ReleaseLast(1);
        return;
    }
    if (oldValue >= 2) return;
    if (oldValue <= 0) ReportOverRelease(oldValue);
    ReleaseLast(oldValue);
}

// Returns the count once the hook is done. Its lock is given back before
// returning, in case the count reached 0 meanwhile and the final hook takes
// the same mutex again.
int CObject::RunHookAtOne() {
    PreReleaseLock lock = OnRefCountChangeLow(1);
    return m_nRefCount.fetch_sub(kHookAtOneRunning, std::memory_order_acq_rel) - kHookAtOneRunning;
}

void CObject::ReleaseLast(int oldCount) {
    PreReleaseLock lock = OnRefCountChangeLow(oldCount - 1);
    if (oldCount == 1) {
        // The mutex of the lock outlives the object, so a concurrent hook of
        // this object waits until the destruction is complete.
        lock.unregisterObject();
        delete this;
    }
}

bool CObject::OnIsValid() const {
    CVRN_LOG_ERROR(Logging::sz_Radeze, "ZAZ Object: IsValid() not implemented.");
    return false;
}

int CObject::OnGetRefCount() const {
    return CountOf(m_nRefCount.load(std::memory_order_relaxed));
}

PreReleaseLock CObject::OnRefCountChangeLow(int) {
    return {};
}

CObject::~CObject() {
    const int count = m_nRefCount.load(std::memory_order_relaxed);
    if (count != 0) CVRN_LOG_ERROR(Logging::sz_Radeze, "m_nRefCount == {:d}", count);
}

bool CObject::IsValid() const {
    return IsValidPointer(this) && OnIsValid();
}

namespace {

void* AllocateObject(std::size_t size) {
    void* p = ::operator new(size, std::nothrow);
    if (!p) ThrowMemoryAllocateError();
    return p;
}

}  // namespace

void* CObject::operator new(std::size_t size) {
    return AllocateObject(size);
}

void* CObject::operator new[](std::size_t size) {
    return AllocateObject(size);
}

void CObject::operator delete(void* p) noexcept {
    ::operator delete(p);
}

void CObject::operator delete[](void* p) noexcept {
    ::operator delete(p);
}

// -------------------------------------------------------------- CIObjectArray

CIObjectArray::CIObjectArray(const CIObjectArray& other) : TBase(other) {
    AddRefAll();
}

CIObjectArray& CIObjectArray::operator=(const CIObjectArray& other) {
    CIObjectArray copy(other);  // a failure here leaves this array untouched
    return *this = std::move(copy);
}

CIObjectArray& CIObjectArray::operator=(CIObjectArray&& other) noexcept {
    if (this != &other) {
        ReleaseAll();
        TBase::operator=(std::move(other));
    }
    return *this;
}

void CIObjectArray::Add(IObject* object) {
    detail::AddRefObject(object);
    try {
        TBase::Add(object);
    } catch (...) {
        detail::ReleaseObject(object);
        throw;
    }
}

void CIObjectArray::SetAt(int i, IObject* object) {
    if (i < 0 || i >= size()) return;
    detail::AddRefObject(object);
    IObject*& slot = TBase::operator[](i);
    detail::ReleaseObject(slot);
    slot = object;
}

void CIObjectArray::Delete(int i) {
    if (i < 0 || i >= size()) return;
    detail::ReleaseObject(TBase::operator[](i));
    TBase::Delete(i);
}

void CIObjectArray::SetSize(int n) {
    for (int i = std::max(n, 0); i < size(); ++i) detail::ReleaseObject(TBase::operator[](i));
    TBase::SetSize(n);
}

void CIObjectArray::AddRefAll() const {
    for (void* element : *this) detail::AddRefObject(static_cast<IObject*>(element));
}

void CIObjectArray::ReleaseAll() const {
    for (void* element : *this) detail::ReleaseObject(static_cast<IObject*>(element));
}

// ----------------------------------------------------------------- IObjectSet

// One search each: the count tells whether the member was new or gone.
int IObjectSet::AddEntry(IObject* object) {
    const int members = GetCount();
    const int index = CBasicPtrSet::AddEntry(object);
    if (GetCount() != members) detail::AddRefObject(object);
    return index;
}

bool IObjectSet::Delete(IObject* object) {
    const int members = GetCount();
    CBasicPtrSet::Delete(object);
    if (GetCount() == members) return false;
    detail::ReleaseObject(object);
    return true;
}

bool IObjectSet::DeleteAt(int index) {
    const int members = GetCount();
    IObject* member = GetValue(index);
    CBasicMap::DeleteAt(index);
    if (GetCount() == members) return false;
    detail::ReleaseObject(member);
    return true;
}

void IObjectSet::Clear() {
    for (int i = GetBegin(); i != GetEnd(); i = GetNext(i)) detail::ReleaseObject(GetValue(i));
    CBasicMap::Clear();
}

void IObjectSet::Compact() {
    // The references move with the pointers.
    CBasicPtrSet members;
    for (int i = GetBegin(); i != GetEnd(); i = GetNext(i)) members.AddEntry(GetValue(i));
    CBasicMap::operator=(std::move(members));
}

// ------------------------------------------------------ queues of object pointers

namespace {

// A queue element gains its reference only once the queue has taken it.
bool ReferenceIfTaken(bool taken, IObject* object) {
    if (taken) detail::AddRefObject(object);
    return taken;
}

bool HandOverIfTaken(bool taken, COwnerPtr<IObject>& owner) {
    if (taken) owner.Detach();
    return taken;
}

long ToQueueValue(IObject* object) {
    return reinterpret_cast<long>(object);
}
IObject* FromQueueValue(long value) {
    return reinterpret_cast<IObject*>(value);
}

// Pops every element (null ones included) and releases it.
template <class TQueue>
void ReleaseEveryElement(TQueue& queue) {
    while (!queue.empty()) detail::ReleaseObject(FromQueueValue(queue.Pop()));
}

}  // namespace

bool CQueue<CObjectPtr<IObject>>::Push(IObject* object) {
    return ReferenceIfTaken(CQueue<IObject*>::Push(object), object);
}

bool CQueue<CObjectPtr<IObject>>::PushFront(IObject* object) {
    return ReferenceIfTaken(CQueue<IObject*>::PushFront(object), object);
}

CObjectPtr<IObject> CQueue<CObjectPtr<IObject>>::Pop() {
    CObjectPtr<IObject> popped;
    popped.Attach(CQueue<IObject*>::Pop());
    return popped;
}

void CQueue<CObjectPtr<IObject>>::Clear() {
    ReleaseEveryElement(static_cast<CQueue<long>&>(*this));
}

bool CQueue<COwnerPtr<IObject>>::Push(COwnerPtr<IObject>& owner) {
    return HandOverIfTaken(CQueue<IObject*>::Push(owner.Get()), owner);
}

bool CQueue<COwnerPtr<IObject>>::PushFront(COwnerPtr<IObject>& owner) {
    return HandOverIfTaken(CQueue<IObject*>::PushFront(owner.Get()), owner);
}

COwnerPtr<IObject> CQueue<COwnerPtr<IObject>>::Pop() {
    return COwnerPtr<IObject>(CQueue<IObject*>::Pop());
}

void CQueue<COwnerPtr<IObject>>::Clear() {
    ReleaseEveryElement(static_cast<CQueue<long>&>(*this));
}

bool CPriorityQueue<CObjectPtr<IObject>>::Push(IObject* object, int priority) {
    return ReferenceIfTaken(CPriorityQueue<long>::Push(ToQueueValue(object), priority), object);
}

CObjectPtr<IObject> CPriorityQueue<CObjectPtr<IObject>>::Pop() {
    CObjectPtr<IObject> popped;
    popped.Attach(FromQueueValue(CPriorityQueue<long>::Pop()));
    return popped;
}

void CPriorityQueue<CObjectPtr<IObject>>::Clear() {
    ReleaseEveryElement(static_cast<CPriorityQueue<long>&>(*this));
}

bool CPriorityQueue<COwnerPtr<IObject>>::Push(COwnerPtr<IObject>& owner, int priority) {
    return HandOverIfTaken(CPriorityQueue<long>::Push(ToQueueValue(owner.Get()), priority), owner);
}

COwnerPtr<IObject> CPriorityQueue<COwnerPtr<IObject>>::Pop() {
    return COwnerPtr<IObject>(FromQueueValue(CPriorityQueue<long>::Pop()));
}

void CPriorityQueue<COwnerPtr<IObject>>::Clear() {
    ReleaseEveryElement(static_cast<CPriorityQueue<long>&>(*this));
}

}  // namespace ZAZ
