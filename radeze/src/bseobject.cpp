#include "radeze/bseobject.h"

#include <new>

#include "radeze/bsebuffer.h"
#include "radeze/bselog.h"

namespace ZAZ {

// ---------------------------------------------------------------- PreReleaseLock

PreReleaseLock::PreReleaseLock(std::shared_ptr<std::mutex> mutex, std::function<void()> unregister,
                               std::function<void()> unlocked)
    : m_mutex(std::move(mutex)), m_unregister(std::move(unregister)), m_unlocked(std::move(unlocked)) {
    if (m_mutex) m_mutex->lock();
}

PreReleaseLock::PreReleaseLock(PreReleaseLock&& other) noexcept
    : m_mutex(std::move(other.m_mutex)),
      m_unregister(std::move(other.m_unregister)),
      m_unlocked(std::move(other.m_unlocked)) {}

PreReleaseLock& PreReleaseLock::operator=(PreReleaseLock&& other) noexcept {
    if (this != &other) {
        Unlock();
        m_mutex = std::move(other.m_mutex);
        m_unregister = std::move(other.m_unregister);
        m_unlocked = std::move(other.m_unlocked);
    }
    return *this;
}

PreReleaseLock::~PreReleaseLock() {
    Unlock();
}

void PreReleaseLock::unregisterObject() {
    if (m_unregister) m_unregister();
}

void PreReleaseLock::Unlock() noexcept {
    if (m_mutex) m_mutex->unlock();
    m_unregister = nullptr;
    m_mutex.reset();
    if (const std::function<void()> unlocked = std::exchange(m_unlocked, nullptr)) unlocked();
}

// -------------------------------------------------------- SelfDestructionTracker

void SelfDestructionTracker::registerObject(const void* p) {
    try {
        std::lock_guard guard(m_mutex);
        m_map.try_emplace(p, nullptr);
    } catch (const std::bad_alloc&) {
        ThrowMemoryAllocateError();
    }
}

void SelfDestructionTracker::unregisterObject(const void* p) {
    std::lock_guard guard(m_mutex);
    m_map.erase(p);
}

// A registered object gets its mutex when it is looked up here, that is when
// it is locked, and loses it again when the last lock lets go of it: a file
// holds many thousands of objects, of which only those being released at the
// moment need one. Null also when there is no memory left for the mutex.
std::shared_ptr<std::mutex> SelfDestructionTracker::Find(const void* p) {
    std::lock_guard guard(m_mutex);
    auto entry = m_map.find(p);
    if (entry == m_map.end()) return nullptr;
    if (entry->second == nullptr) {
        try {
            entry->second = std::make_shared<std::mutex>();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return entry->second;
}

PreReleaseLock SelfDestructionTracker::lock(const void* p) {
    // The object's mutex is locked without holding the tracker mutex (see the
    // lock order in the header). While this call waited, the object may have
    // been destroyed and unregistered, and its address even registered again
    // by a new object: only the very mutex still registered for p counts.
    std::shared_ptr<std::mutex> mutex = Find(p);
    if (!mutex) return {};
    PreReleaseLock held(
        mutex, [this, p] { unregisterObject(p); }, [this, p] { DropIdleMutex(p); });
    if (Find(p) != mutex) return {};
    return held;
}

// Copies of the mutex are made only under the tracker mutex (Find): a mutex
// that the map alone holds has nobody holding or waiting for it.
void SelfDestructionTracker::DropIdleMutex(const void* p) {
    std::lock_guard guard(m_mutex);
    const auto entry = m_map.find(p);
    if (entry != m_map.end() && entry->second.use_count() == 1) entry->second = nullptr;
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

}  // namespace

IObject* CObject::OnAddRef() {
    m_nRefCount.fetch_add(1, std::memory_order_relaxed);
    return this;
}

// The fall from 2 to 1 is decided by the same compare-and-swap that makes it,
// so an AddRef arriving in between turns it into a plain step from 3 to 2 and
// the hook for 1 never runs on a count that is not 1. A fall to 1 while the
// hook for an earlier fall still runs is covered by that hook.
void CObject::OnRelease() {
    int oldValue = m_nRefCount.load(std::memory_order_relaxed);
    // Release publishes this owner's writes; acquire makes the writes of all
    // former owners visible to the thread that destroys the object.
    while (!m_nRefCount.compare_exchange_weak(oldValue, oldValue == 2 ? 1 + kHookAtOneRunning : oldValue - 1,
                                              std::memory_order_acq_rel, std::memory_order_relaxed)) {
    }
    if (oldValue == 2) {
        if (RunHookAtOne() == 0) ReleaseLast(1);
        return;
    }
    if (oldValue >= 2) return;
    if (oldValue <= 0) CVRN_LOG_ERROR(Logging::sz_Radeze, "nOldCount == {:d} (should be 1)", oldValue);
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

int IObjectSet::AddEntry(IObject* object) {
    if (const int index = GetIndex(object); index >= 0) return index;
    detail::AddRefObject(object);
    try {
        return CBasicPtrSet::AddEntry(object);
    } catch (...) {
        detail::ReleaseObject(object);
        throw;
    }
}

bool IObjectSet::Delete(IObject* object) {
    if (!Contains(object)) return false;
    CBasicPtrSet::Delete(object);
    detail::ReleaseObject(object);
    return true;
}

void IObjectSet::Clear() {
    for (int i = GetBegin(); i != GetEnd(); i = GetNext(i)) detail::ReleaseObject(GetValue(i));
    CBasicMap::Clear();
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
