// Reference-counted objects and the pointers that own them.
//
// Every shared object derives from CObject, is created with new and destroys
// itself when its last reference is released. A new object has count 0: the
// first owner that stores it adds the first reference. CObjectPtr owns one
// counted reference, COwnerPtr owns the one reference it was handed.
//
// Pointer values below 4096 (see IsValidPointer) may be stored in both pointer
// templates but are never dereferenced: no reference is added or released on
// them, and they are never converted between types through a virtual base.
//
// A derived object may be told when its count falls to 1 or 0
// (OnRefCountChangeLow) and hand back a PreReleaseLock, which the release holds
// until it is complete; SelfDestructionTracker hands out these locks for the
// registrations that objects keep inside them. Such a class constructs its
// CObject with kLowCountHook: a release of any other object pays for no hook.
// The class allocator throws the static out-of-memory error (const CError*)
// when memory is exhausted.
//
// Object collections hold exactly one reference per stored element: taken when
// it goes in, given back when it leaves, is overwritten, or the collection is
// cleared or destroyed. Their allocation failures throw as the containers of
// bsecoll.h do.
#pragma once

#include <algorithm>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "radeze/bsecoll.h"
#include "radeze/bsecommon.h"

namespace ZAZ {

// Root interface of every object and interface; always inherited virtually.
// Objects are destroyed only by their own last release, never through this
// interface, hence the protected non-virtual destructor.
class IObject {
public:
    // Adds one reference and returns the object.
    virtual IObject* OnAddRef() = 0;
    // Gives back one reference; the last one destroys the object.
    virtual void OnRelease() = 0;
    virtual bool OnIsValid() const = 0;

protected:
    IObject() = default;
    IObject(const IObject&) = default;
    IObject& operator=(const IObject&) = default;
    ~IObject() = default;
};

class SelfDestructionTracker;

namespace detail {

// A mutex that a tracker lends to one object while locks hold or wait for it
// (defined with the tracker).
struct TTrackerSlot;

}  // namespace detail

// A locked per-object mutex and the way to unregister the object from its
// tracker. An empty lock holds neither. Destruction unlocks the mutex and then
// lets go of it.
class PreReleaseLock {
public:
    PreReleaseLock() noexcept = default;
    // Stores both, then locks the mutex (std::system_error when that fails).
    PreReleaseLock(std::shared_ptr<std::mutex> mutex, std::function<void()> unregister);
    PreReleaseLock(PreReleaseLock&& other) noexcept;
    PreReleaseLock& operator=(PreReleaseLock&& other) noexcept;
    PreReleaseLock(const PreReleaseLock&) = delete;
    PreReleaseLock& operator=(const PreReleaseLock&) = delete;
    ~PreReleaseLock() { Unlock(); }

    // Whether the lock holds a mutex: only then may a hook touch its object.
    explicit operator bool() const noexcept { return m_pMutex != nullptr; }

    // Unregisters the object: through the callback, or from the tracker that
    // lent the mutex. Nothing for an empty lock.
    void unregisterObject();

private:
    friend class SelfDestructionTracker;

    // Takes over the slot's mutex, which the caller has locked.
    PreReleaseLock(SelfDestructionTracker& tracker, detail::TTrackerSlot& slot) noexcept;
    void Unlock() noexcept;
    void TakeFrom(PreReleaseLock& other) noexcept;

    std::mutex* m_pMutex = nullptr;  // the locked mutex
    // A mutex given by the caller, with its callback.
    std::shared_ptr<std::mutex> m_mutex;
    std::function<void()> m_unregister;
    // A mutex lent by a tracker, given back after unlocking.
    SelfDestructionTracker* m_pTracker = nullptr;
    detail::TTrackerSlot* m_pSlot = nullptr;
};

// Gives each registered object a mutex of its own, which serialises the hooks
// of concurrent releases of that object with its destruction.
//
// An object keeps its registration inside it, so that a lock finds the
// object's mutex there and the tracker keeps no table of objects. An object
// holds a mutex only while locks hold or wait for it: a file has many
// thousands of registered objects and only those being released need one.
// Mutexes let go of are kept for the next lock, so that a lock costs no
// allocation; there are never more of them than locks were held at once.
//
// Lock order: an object's mutex is always taken before the tracker mutex, never
// while holding it, so a release that destroys an object (holding its mutex,
// then unregistering) cannot deadlock with a lock() on the same object.
class SelfDestructionTracker {
public:
    // An object's registration, a member of the object. It is registered from
    // its construction: nothing can lock an object before it exists. The
    // object unregisters it before it goes (its last release does so through
    // its lock); a registration destroyed while registered must have no lock
    // holding or waiting for it.
    class Registration {
    public:
        Registration() noexcept = default;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        friend class SelfDestructionTracker;

        // Written under the tracker mutex: null while registered without a
        // mutex, the mutex's slot while locks use it, Unregistered() after
        // unregistering.
        std::atomic<detail::TTrackerSlot*> m_pSlot = nullptr;
    };

    SelfDestructionTracker() = default;
    SelfDestructionTracker(const SelfDestructionTracker&) = delete;
    SelfDestructionTracker& operator=(const SelfDestructionTracker&) = delete;
    // No lock that the tracker handed out may outlive it.
    ~SelfDestructionTracker();

    // Registers an unregistered registration again; a registered one keeps
    // its mutex.
    void registerObject(Registration& registration);
    // Without the tracker mutex when the registration is unregistered
    // already, as after the last release.
    void unregisterObject(Registration& registration);
    // For a registered object: its mutex, locked, with a way to unregister
    // it. Empty when it is not registered, also when it was unregistered while
    // this call waited for the mutex, and when there is no memory for a mutex.
    // The registration must be alive when the call starts.
    PreReleaseLock lock(Registration& registration);

    // Holds the tracker mutex for as long as it lives, so that no lock on any
    // object can be taken meanwhile: an object that no lock holds or waits
    // for (isIdle) may then be changed as if its own lock were held. One hold
    // for many objects costs less than a lock of each. The holder must not
    // release objects meanwhile: a release may lock.
    class Quiet {
    public:
        explicit Quiet(SelfDestructionTracker& tracker) : m_guard(tracker.m_mutex) {}
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

        bool isIdle(const Registration& registration) const noexcept;

    private:
        std::lock_guard<std::mutex> m_guard;
    };

private:
    friend class PreReleaseLock;
    using TSlot = detail::TTrackerSlot;

    // The registration's slot, counting one more user; null when it is not
    // registered or there is no memory for a slot.
    TSlot* Lend(Registration& registration);
    // From a lock that has unlocked the slot's mutex.
    void GiveBack(TSlot& slot) noexcept;
    // Unregisters the object that the slot is lent to, unless it was already.
    void UnregisterLent(TSlot& slot) noexcept;

    std::mutex m_mutex;        // guards the registrations' slots and the slots' books
    TSlot* m_pIdle = nullptr;  // slots to lend again
};

// Base of reference-counted objects.
class CObject : public virtual IObject {
public:
    // The constructor argument of an object whose class overrides
    // OnRefCountChangeLow.
    struct TLowCountHook {};
    static constexpr TLowCountHook kLowCountHook{};

    CObject() noexcept : m_nRefCount(0), m_bLowCountHook(false) {}
    explicit CObject(TLowCountHook) noexcept : m_nRefCount(0), m_bLowCountHook(true) {}
    // A copy starts unreferenced and keeps the hook of its original, and
    // assignment leaves both alone.
    CObject(const CObject& other) noexcept : m_nRefCount(0), m_bLowCountHook(other.m_bLowCountHook) {}
    CObject& operator=(const CObject&) noexcept { return *this; }

    IObject* OnAddRef() override;
    void OnRelease() override;
    // The base version logs that it is not implemented and answers false.
    bool OnIsValid() const override;
    virtual int OnGetRefCount() const;
    // Called by OnRelease when the count falls to 1 or below, with the count
    // after the release, for an object constructed with kLowCountHook; the
    // returned lock is held until the release is done.
    virtual PreReleaseLock OnRefCountChangeLow(int newCount);
    // Logs a count that is not 0; never throws.
    virtual ~CObject();

    // False for a pointer value below 4096, else OnIsValid().
    bool IsValid() const;

    // Throw the static out-of-memory error (const CError*) on exhaustion.
    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* p) noexcept;
    static void operator delete[](void* p) noexcept;

private:
    void ReleaseHooked();
    int RunHookAtOne();
    void ReleaseLast(int oldCount);

    std::atomic<int> m_nRefCount;
    const bool m_bLowCountHook;
};

namespace detail {

// U* to T* without touching the object, so that values below 4096 survive a
// conversion through a virtual base.
template <class T, class U>
T* ConvertObjectPointer(U* p) noexcept {
    return IsValidPointer(p) ? static_cast<T*>(p) : reinterpret_cast<T*>(reinterpret_cast<std::uintptr_t>(p));
}

template <class T>
void AddRefObject(T* p) {
    if (IsValidPointer(p)) const_cast<IObject*>(static_cast<const IObject*>(p))->OnAddRef();
}

template <class T>
void ReleaseObject(T* p) {
    if (IsValidPointer(p)) const_cast<IObject*>(static_cast<const IObject*>(p))->OnRelease();
}

}  // namespace detail

// Shared pointer that owns one counted reference to its pointee.
template <class T>
class CObjectPtr {
public:
    CObjectPtr() noexcept = default;
    CObjectPtr(std::nullptr_t) noexcept {}
    template <class U>
    requires std::convertible_to<U*, T*> CObjectPtr(U* p) : m_pObject(detail::ConvertObjectPointer<T>(p)) {
        detail::AddRefObject(m_pObject);
    }
    CObjectPtr(const CObjectPtr& other) : CObjectPtr(other.m_pObject) {}
    template <class U>
    requires std::convertible_to<U*, T*> CObjectPtr(const CObjectPtr<U>& other) : CObjectPtr(other.Get()) {}
    CObjectPtr(CObjectPtr&& other) noexcept : m_pObject(other.Detach()) {}
    ~CObjectPtr() { detail::ReleaseObject(m_pObject); }

    // Adds the new reference before giving back the old one, so assigning the
    // current pointee never destroys it.
    template <class U>
    requires std::convertible_to<U*, T*> CObjectPtr& operator=(U* p) {
        T* added = detail::ConvertObjectPointer<T>(p);
        detail::AddRefObject(added);
        detail::ReleaseObject(std::exchange(m_pObject, added));
        return *this;
    }
    CObjectPtr& operator=(std::nullptr_t) {
        detail::ReleaseObject(std::exchange(m_pObject, nullptr));
        return *this;
    }
    CObjectPtr& operator=(const CObjectPtr& other) { return *this = other.m_pObject; }
    template <class U>
    requires std::convertible_to<U*, T*> CObjectPtr& operator=(const CObjectPtr<U>& other) {
        return *this = other.Get();
    }
    CObjectPtr& operator=(CObjectPtr&& other) noexcept {
        if (this != &other) Attach(other.Detach());
        return *this;
    }

    T* Get() const noexcept { return m_pObject; }
    operator T*() const noexcept { return m_pObject; }
    T* operator->() const noexcept { return m_pObject; }
    T& operator*() const noexcept { return *m_pObject; }

    // Takes over a reference the caller already owns, releasing the old one.
    void Attach(T* p) noexcept { detail::ReleaseObject(std::exchange(m_pObject, p)); }
    // Hands the held reference to the caller and leaves the pointer empty.
    T* Detach() noexcept { return std::exchange(m_pObject, nullptr); }

protected:
    T* m_pObject = nullptr;
};

// Sole owner of the one reference it was given (it adds none), released when
// the owner goes. Moving it, or pushing it into an owning queue, empties it.
template <class T>
class COwnerPtr {
public:
    static const COwnerPtr null;

    COwnerPtr() noexcept = default;
    explicit COwnerPtr(T* p) noexcept : m_pObject(p) {}
    COwnerPtr(COwnerPtr&& other) noexcept : m_pObject(other.Detach()) {}
    COwnerPtr& operator=(COwnerPtr&& other) noexcept {
        if (this != &other) detail::ReleaseObject(std::exchange(m_pObject, other.Detach()));
        return *this;
    }
    COwnerPtr(const COwnerPtr&) = delete;
    COwnerPtr& operator=(const COwnerPtr&) = delete;
    ~COwnerPtr() { detail::ReleaseObject(m_pObject); }

    T* Get() const noexcept { return m_pObject; }
    operator T*() const noexcept { return m_pObject; }
    T* operator->() const noexcept { return m_pObject; }
    T& operator*() const noexcept { return *m_pObject; }

    // Hands the owned reference to the caller and leaves the owner empty.
    T* Detach() noexcept { return std::exchange(m_pObject, nullptr); }

private:
    T* m_pObject = nullptr;
};

template <class T>
const COwnerPtr<T> COwnerPtr<T>::null{};

// ------------------------------------------------------------ object collections

// Typed pointers over the untyped pointer array; the array owns nothing.
template <class T>
class CPtrArray : public CBasicArray<void*> {
    static_assert(std::is_pointer_v<T>, "CPtrArray holds pointers");
    using TBase = CBasicArray<void*>;

public:
    // Outside the array: the shared null element.
    T& operator[](int i) { return reinterpret_cast<T&>(TBase::operator[](i)); }
    T operator[](int i) const { return static_cast<T>(TBase::operator[](i)); }

    void Add(T p) { push_back(ToUntyped(p)); }
    // Opens a null element at i (0 <= i <= count) and returns it.
    T& Insert(int i) {
        TBase::Insert(i);
        return (*this)[i];
    }
    // Index of the first element equal to p, or the count.
    int Find(T p) const { return TBase::Find(ToUntyped(p)); }

protected:
    static void* ToUntyped(T p) { return const_cast<void*>(static_cast<const void*>(p)); }
};

// Array of object references, one per element.
class CIObjectArray : protected CPtrArray<IObject*> {
    using TBase = CPtrArray<IObject*>;

public:
    CIObjectArray() = default;
    CIObjectArray(const CIObjectArray& other);
    // Hands the elements over without touching their counts.
    CIObjectArray(CIObjectArray&& other) noexcept = default;
    // Copies and references the source's elements before releasing the own
    // ones, so an element shared by both, or self-assignment, never destroys
    // anything, and a failed copy leaves this array as it was.
    CIObjectArray& operator=(const CIObjectArray& other);
    CIObjectArray& operator=(CIObjectArray&& other) noexcept;
    ~CIObjectArray() { Clear(); }

    using TBase::Find;
    using TBase::size;

    // The element at i; null outside the array.
    IObject* operator[](int i) const { return TBase::operator[](i); }

    void Add(IObject* object);
    // References object before releasing the element it replaces. Indices
    // outside the array change nothing.
    void SetAt(int i, IObject* object);
    // Opens a null slot at i (0 <= i <= count) and returns it: what the caller
    // stores there must be a reference it hands over to the array.
    IObject*& Insert(int i) { return TBase::Insert(i); }
    // Releases and removes element i; other indices change nothing.
    void Delete(int i);
    // Releases the elements from n on; new elements are null.
    void SetSize(int n);
    void Clear() { SetSize(0); }

private:
    void AddRefAll() const;
    void ReleaseAll() const;
};

// Object references read back as T (a pointer to an object class); a read
// gives null outside the array, for a null slot and for an object of another
// type.
template <class T>
class CObjectArray : public CIObjectArray {
    static_assert(std::is_pointer_v<T>, "CObjectArray holds object pointers");

public:
    T operator[](int i) const {
        IObject* object = CIObjectArray::operator[](i);
        return IsValidPointer(object) ? dynamic_cast<T>(object) : nullptr;
    }
    void Add(T object) { CIObjectArray::Add(ToObject(object)); }
    void SetAt(int i, T object) { CIObjectArray::SetAt(i, ToObject(object)); }
    // Index of the first element that is object, or -1.
    int Find(T object) const {
        const int index = CIObjectArray::Find(ToObject(object));
        return index < size() ? index : -1;
    }

private:
    static IObject* ToObject(T object) {
        return detail::ConvertObjectPointer<IObject>(
            const_cast<std::remove_const_t<std::remove_pointer_t<T>>*>(object));
    }
};

// Set of objects keyed by their address, one reference per member.
class IObjectSet : protected CBasicPtrSet {
public:
    IObjectSet() = default;
    IObjectSet(const IObjectSet&) = delete;
    IObjectSet& operator=(const IObjectSet&) = delete;
    ~IObjectSet() { Clear(); }

    using CBasicMap::GetBegin;
    using CBasicMap::GetCount;
    using CBasicMap::GetEnd;
    using CBasicMap::GetNext;
    using CBasicPtrSet::Contains;
    using CBasicPtrSet::GetIndex;

    IObject* GetValue(int index) const { return static_cast<IObject*>(CBasicMap::GetValue(index)); }

    // The member's row index; a new member is referenced first.
    int AddEntry(IObject* object);
    // Releases a member and returns true; false when object is no member.
    bool Delete(IObject* object);
    // Releases the member at row index, found without a search; false for a
    // hole or an index outside the rows.
    bool DeleteAt(int index);
    void Clear();
    // Moves the members to the first rows, in their order, dropping the
    // holes that deletions leave (and with them the table they fill); every
    // row index changes.
    void Compact();
};

template <class K>
class CIObjectMap;

// Map from copied text keys (their units with the terminator, compared exactly)
// to object references, one per value. A key pointer below 4096 reads as the
// empty text.
template <class C>
class CIObjectMap<C*> : public detail::CMapBase {
public:
    CIObjectMap() = default;
    // The copy has the same rows (holes included) and references every value.
    CIObjectMap(const CIObjectMap& other) : CMapBase(other) { AddRefAll(); }
    CIObjectMap& operator=(const CIObjectMap& other) {
        if (this != &other) {
            Clear();
            m_map = other.m_map;
            AddRefAll();
        }
        return *this;
    }
    ~CIObjectMap() { Clear(); }

    // References object before releasing the one it replaces; an existing key
    // keeps its row. Returns the row index.
    int AddEntry(const C* key, IObject* object) {
        detail::AddRefObject(object);
        const int index = GetIndex(key);
        if (index >= 0) {
            IObject* old = GetValue(index);
            m_map.SetValue(index, object);
            detail::ReleaseObject(old);
            return index;
        }
        try {
            return m_map.AddEntry(KeyText(key), KeyBytes(key), object);
        } catch (...) {
            detail::ReleaseObject(object);
            throw;
        }
    }
    // Removes the key; the result carries the map's former reference (empty
    // when the key was absent).
    CObjectPtr<IObject> Delete(const C* key) {
        CObjectPtr<IObject> removed;
        removed.Attach(static_cast<IObject*>(m_map.Delete(KeyText(key), KeyBytes(key))));
        return removed;
    }
    void Clear() {
        for (int i = GetBegin(); i != GetEnd(); i = GetNext(i)) detail::ReleaseObject(GetValue(i));
        m_map.Clear();
    }

    // The object under key, or null.
    IObject* operator[](const C* key) const { return GetValue(GetIndex(key)); }
    int GetIndex(const C* key) const { return m_map.GetIndex(KeyText(key), KeyBytes(key)); }
    const C* GetKey(int index) const { return static_cast<const C*>(m_map.GetKey(index)); }
    IObject* GetValue(int index) const { return static_cast<IObject*>(m_map.GetValue(index)); }

private:
    static const C* KeyText(const C* key) {
        static const C empty[1] = {};
        return IsValidPointer(key) ? key : empty;
    }
    static std::size_t KeyBytes(const C* key) { return (detail::TextLength(KeyText(key)) + 1) * sizeof(C); }

    void AddRefAll() const {
        for (int i = GetBegin(); i != GetEnd(); i = GetNext(i)) detail::AddRefObject(GetValue(i));
    }
};

// Map from the bytes of a plain key value (pointer, integer) to object
// references, one per value.
template <class K>
class CValueKeyIObjectMap : protected CValueKeyPtrMap<K, IObject*> {
    using TBase = CValueKeyPtrMap<K, IObject*>;

public:
    CValueKeyIObjectMap() = default;
    CValueKeyIObjectMap(const CValueKeyIObjectMap&) = delete;
    CValueKeyIObjectMap& operator=(const CValueKeyIObjectMap&) = delete;
    virtual ~CValueKeyIObjectMap() { Clear(); }

    using TBase::GetBegin;
    using TBase::GetCount;
    using TBase::GetEnd;
    using TBase::GetIndex;
    using TBase::GetKey;
    using TBase::GetNext;
    using TBase::GetValue;
    using TBase::operator[];

    // References object before releasing the one stored under key; returns
    // the row index.
    int AddEntry(K key, IObject* object) {
        detail::AddRefObject(object);
        IObject* old = (*this)[key];
        int index;
        try {
            index = TBase::AddEntry(key, object);
        } catch (...) {
            detail::ReleaseObject(object);
            throw;
        }
        detail::ReleaseObject(old);
        return index;
    }
    void Clear() {
        for (int i = GetBegin(); i != GetEnd(); i = GetNext(i)) detail::ReleaseObject(GetValue(i));
        TBase::Clear();
    }
};

// Queue holding one reference per element. Push adds one only when the queue
// takes the element (it is not full); Pop hands the queue's reference over.
template <>
class CQueue<CObjectPtr<IObject>> : public CQueue<IObject*> {
public:
    using CQueue<IObject*>::CQueue;
    ~CQueue() override { Clear(); }

    bool Push(IObject* object);
    bool PushFront(IObject* object);
    // Empty when the queue is empty.
    CObjectPtr<IObject> Pop();
    void Clear();
};

// Queue that owns the one reference of each element: a successful push
// empties the owner, a refused one leaves it the object.
template <>
class CQueue<COwnerPtr<IObject>> : public CQueue<IObject*> {
public:
    using CQueue<IObject*>::CQueue;
    ~CQueue() override { Clear(); }

    bool Push(COwnerPtr<IObject>& owner);
    bool PushFront(COwnerPtr<IObject>& owner);
    COwnerPtr<IObject> Pop();
    void Clear();
};

// The priority queues follow the two queues above: a reference, or the owner's
// reference, is taken only when the element is accepted.
template <>
class CPriorityQueue<CObjectPtr<IObject>> : public CPriorityQueue<long> {
public:
    using CPriorityQueue<long>::CPriorityQueue;
    ~CPriorityQueue() { Clear(); }

    bool Push(IObject* object, int priority);
    CObjectPtr<IObject> Pop();
    void Clear();
};

template <>
class CPriorityQueue<COwnerPtr<IObject>> : public CPriorityQueue<long> {
public:
    using CPriorityQueue<long>::CPriorityQueue;
    ~CPriorityQueue() { Clear(); }

    bool Push(COwnerPtr<IObject>& owner, int priority);
    COwnerPtr<IObject> Pop();
    void Clear();
};

template <class TListener>
class CEventListener;

// The listeners registered with an event source, not owned. The source fires
// its events by walking GetEventListeners(); a handler that may detach
// listeners should be fired over a copy of the list.
template <class TListener>
class CEventCaller {
public:
    CEventCaller() = default;
    CEventCaller(const CEventCaller&) = delete;
    CEventCaller& operator=(const CEventCaller&) = delete;
    // Detaches every listener still registered, telling each of them.
    ~CEventCaller() {
        while (!m_aEventListeners.empty()) {
            TListener* listener = m_aEventListeners.back();
            m_aEventListeners.pop_back();
            listener->OnRemoveFromCaller(this);
        }
    }

    // Registers the listener unless it is registered already.
    void AddEventListener(TListener* listener) {
        if (!IsValidPointer(listener) || Contains(listener)) return;
        listener->OnAddToCaller(this);
        m_aEventListeners.push_back(listener);
    }
    // Detaches the listener if registered, keeping the order of the rest.
    void RemoveEventListener(TListener* listener) {
        if (!IsValidPointer(listener) || !Contains(listener)) return;
        listener->OnRemoveFromCaller(this);
        Erase(listener);
    }

    const std::vector<TListener*>& GetEventListeners() const noexcept { return m_aEventListeners; }

private:
    friend class CEventListener<TListener>;

    bool Contains(const TListener* listener) const {
        return std::find(m_aEventListeners.begin(), m_aEventListeners.end(), listener) !=
               m_aEventListeners.end();
    }
    void Erase(const TListener* listener) { std::erase(m_aEventListeners, listener); }
    // For a listener being destroyed: drops it without calling back into it.
    void ForgetListener(const CEventListener<TListener>* listener) {
        std::erase_if(m_aEventListeners, [listener](TListener* entry) {
            return static_cast<const CEventListener<TListener>*>(entry) == listener;
        });
    }

    std::vector<TListener*> m_aEventListeners;
};

// Base of a listener type TListener (which derives from it): knows the callers
// it is registered with and leaves all of them when it is destroyed. Overrides
// of the two hooks must call the base version, which keeps that list.
template <class TListener>
class CEventListener {
public:
    using TCaller = CEventCaller<TListener>;

    CEventListener(const CEventListener&) = delete;
    CEventListener& operator=(const CEventListener&) = delete;
    virtual ~CEventListener() {
        for (TCaller* caller : m_aCallers) caller->ForgetListener(this);
    }

    // Records the caller unless it is recorded already.
    virtual void OnAddToCaller(TCaller* caller) {
        if (std::find(m_aCallers.begin(), m_aCallers.end(), caller) == m_aCallers.end())
            m_aCallers.push_back(caller);
    }
    // Forgets the caller, keeping the order of the rest.
    virtual void OnRemoveFromCaller(TCaller* caller) { std::erase(m_aCallers, caller); }

protected:
    CEventListener() = default;

private:
    std::vector<TCaller*> m_aCallers;
};

}  // namespace ZAZ
