// Concurrency primitives of the library, thin classes over POSIX threads:
// a recursive critical section with its scoped monitor, a read-write section,
// an event with manual or automatic reset and timed waits, thread-local slots
// (among them the thread's last error), threads with two looping variants and
// the reference-counted base whose count is changed atomically.
//
// Every lock owns its system object through a pointer that stays null when the
// system refused to create it; the operations then degrade as documented per
// class and never crash. Nothing here throws, except that creating an error
// object may throw the static out-of-memory error (const CError*).
#pragma once

#include <pthread.h>
#include <sys/time.h>

#include <atomic>
#include <concepts>
#include <cstdint>
#include <ctime>

#include "radeze/bsecommon.h"
#include "radeze/bseerror.h"
#include "radeze/bseobject.h"

namespace ZAZ {

// Recursive mutex: the thread that holds it may enter again and must leave as
// often as it entered.
class CCriticalSection {
public:
    CCriticalSection();
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;
    virtual ~CCriticalSection();

    // False when the section has no mutex or the system call failed.
    bool Enter();
    bool Leave();

private:
    friend class CEvent;  // waits on its condition with the section's mutex

    pthread_mutex_t* m_pMutex = nullptr;
};

// Holds a critical section for its own lifetime. A null section, or one
// without a mutex, is not locked.
class CMonitor {
public:
    explicit CMonitor(CCriticalSection* section);
    CMonitor(const CMonitor&) = delete;
    CMonitor& operator=(const CMonitor&) = delete;
    virtual ~CMonitor();

private:
    CCriticalSection* m_pSection;  // not owned
};

// Shared (read) or exclusive (write) ownership. A waiting writer goes before
// readers that come after it, so readers cannot starve it; hence a thread
// that holds the section must not enter it again, for reading either, and a
// reader must not upgrade to writer. When the system lock cannot be created
// the section logs "Initialization failed." and works on without locking.
class CReadWriteSection {
public:
    CReadWriteSection();
    CReadWriteSection(const CReadWriteSection&) = delete;
    CReadWriteSection& operator=(const CReadWriteSection&) = delete;
    ~CReadWriteSection();

    // True on success, and always true without a lock.
    bool EnterRead();
    bool LeaveRead();
    bool EnterWrite();
    bool LeaveWrite();

private:
    pthread_rwlock_t* m_pLock = nullptr;
};

// A flag that threads wait for. A manual-reset event stays signalled until
// Reset; an automatic-reset one is consumed by the one wait that sees it.
class CEvent {
public:
    explicit CEvent(bool manualReset);
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;
    virtual ~CEvent();

    static constexpr int kInfinite = -1;

    // Wakes every waiter (manual reset) or one (automatic reset); a signal
    // that no waiter takes stays pending. False when waking failed.
    bool Signal();
    bool Reset();
    // True when the event was or became signalled within `milliseconds`
    // (kInfinite: no limit; any other negative value counts as 0), false when
    // the limit passed. Deadlines follow the wall clock.
    bool Wait(int milliseconds);

private:
    // A null deadline waits without limit.
    bool WaitUntil(const timespec* deadline);

    bool m_bManualReset;
    pthread_cond_t* m_pCondition = nullptr;
    CCriticalSection m_section;  // guards m_bSignalled
    bool m_bSignalled = false;
};

namespace detail {
// The absolute time `milliseconds` after `now`, nanoseconds normalised below
// one second. Public for the tests of the carry.
timespec AddMilliseconds(const timeval& now, int milliseconds);
}  // namespace detail

// One untyped pointer per thread, null until the thread stores one. Values
// that threads stored are not freed when the slot goes. Without a key (the
// system refused one) Get gives null and Set stores nothing.
class CTLSBase {
public:
    CTLSBase() : CTLSBase(nullptr) {}
    CTLSBase(const CTLSBase&) = delete;
    CTLSBase& operator=(const CTLSBase&) = delete;
    virtual ~CTLSBase();

    void* Get() const;
    // True when the value was stored.
    bool Set(void* value);

protected:
    // threadEnd runs at the end of every thread whose value is not null.
    explicit CTLSBase(void (*threadEnd)(void*));

private:
    // Atomic so that a slot used after its destruction at process end reads
    // as keyless instead of using a deleted key.
    std::atomic<pthread_key_t*> m_pKey{nullptr};
};

// One unsigned integer per thread, 0 until the thread stores one.
template <class T>
requires std::unsigned_integral<T> &&(sizeof(T) <= sizeof(void*)) class CTLSInteger : public CTLSBase {
public:
    T Get() const { return static_cast<T>(reinterpret_cast<std::uintptr_t>(CTLSBase::Get())); }
    void Set(T value) { CTLSBase::Set(reinterpret_cast<void*>(static_cast<std::uintptr_t>(value))); }
};

// One typed pointer per thread; whether it is owned is the subclass's affair.
template <class T>
class CTLSPtr : public CTLSBase {
public:
    T* Get() const { return static_cast<T*>(CTLSBase::Get()); }
    bool Set(T* value) { return CTLSBase::Set(value); }

protected:
    CTLSPtr() = default;
    explicit CTLSPtr(void (*threadEnd)(void*)) : CTLSBase(threadEnd) {}
};

// The calling thread's last error, owned by the slot (the process has one:
// IError::s_lastError). Get and Set are raw: Set does not destroy the error
// held before. A thread's error is destroyed when the thread ends; the
// destructor at process end destroys the error of the thread that runs it.
class CTLSError : public CTLSPtr<IError> {
public:
    CTLSError();
    ~CTLSError() override;

    // The thread's last error, never null: an empty slot first receives a new
    // success error (code 0). Stays the slot's.
    IError* operator->() { return GetOrCreate(); }
    operator IError*() { return GetOrCreate(); }

    // Destroys the thread's last error and takes over `error` in its place
    // (null empties the slot).
    void Replace(IError* error);
    // Hands the thread's last error (a new success error when there is none)
    // to the caller and leaves the slot empty.
    IError* Detach();
    // The code of the thread's last error; 0 for none or one without a code.
    TPDFErrorCode GetErrorCode();

private:
    IError* GetOrCreate();
};

// Sets the thread's last error on every way out of a scope: to the pending
// error if one was given, else to success (the slot emptied). A setter holds at most
// one pending error: a second one replaces (and destroys) the first.
class CLastErrorSetter {
public:
    CLastErrorSetter() = default;
    CLastErrorSetter(const CLastErrorSetter&) = delete;
    CLastErrorSetter& operator=(const CLastErrorSetter&) = delete;
    ~CLastErrorSetter();

    // An error of `code`: a CErrnoError for 1 to 32767, else a CError without
    // properties (0 is success).
    CLastErrorSetter& operator=(TPDFErrorCode code);
    // Takes over an error object of any class.
    template <class E>
    requires std::derived_from<E, IError> CLastErrorSetter& operator=(E* error) {
        SetPending(error);
        return *this;
    }

    // Keeps the error that the failing code already stored: takes it out of
    // the slot, to be put back when the setter ends.
    void Propagate();

private:
    void SetPending(IError* error);

    IError* m_pPending = nullptr;
};

// A thread that runs OnRun(param). The object must outlive its thread: a
// derived class whose OnRun uses its own members ends the thread (Wait) in
// its own destructor, since the base destructor only joins.
class CThread {
public:
    CThread() = default;
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;
    // Joins a thread still held, blocking until it ends.
    virtual ~CThread();

    // False when a thread is held already (logged; last error 0x8030FFFF) or
    // the system refused one (last error: its error number). The calling
    // thread's last error is success when the thread started.
    bool Start(void* param);
    // Joins the thread and stores its result. True at once without a thread;
    // false, keeping the thread, when the join failed.
    bool Wait();
    int GetExitCode() const { return m_nExitCode; }

    // Suspends the calling thread; a negative time does not sleep.
    static void Sleep(int milliseconds);

protected:
    virtual int OnRun(void* param) = 0;

private:
    static void* Entry(void* record);

    pthread_t* m_pThread = nullptr;
    int m_nExitCode = 0;
};

// A thread that calls OnLoop until it is stopped; OnStopped runs on the thread
// itself at the end. `flag` keeps its value between iterations, for OnLoop's
// own use.
class CLoopingThread : public CThread {
public:
    // Asks the loop to end after the current iteration (does not wait for
    // it); cancel marks the stop as a cancellation, which stays marked.
    bool Stop(bool cancel);
    bool IsStopping() const { return m_bStopping.load(std::memory_order_acquire); }
    bool IsCanceling() const { return m_bCanceling.load(std::memory_order_acquire); }

protected:
    int OnRun(void* param) override;
    virtual void OnLoop(void* param, bool& flag) = 0;
    virtual void OnStop() {}
    virtual void OnStopped() {}

private:
    std::atomic<bool> m_bStopping{false};
    std::atomic<bool> m_bCanceling{false};
};

// A looping thread that sleeps until signalled and then does one iteration of
// work (OnSignaled) per signal.
class CSignaledThread : public CLoopingThread {
public:
    CSignaledThread() : m_signal(false) {}

    bool Signal() { return m_signal.Signal(); }
    // Stops as CLoopingThread::Stop, then wakes the sleeping thread so that it
    // sees the stop. The result of the wake-up.
    bool Stop(bool cancel);

protected:
    int OnRun(void* param) override;
    void OnLoop(void* param, bool& flag) override;
    virtual void OnSignaled(void* param, bool& flag) = 0;

private:
    CEvent m_signal;  // automatic reset: one iteration per signal
};

// Reference-counted object whose count may be changed from any thread. The
// count of the CObject part is not used.
class CThreadSafeObject : public CObject {
public:
    IObject* OnAddRef() override;
    // The release to 0 destroys the object; one below 0 is logged and leaves
    // the object alone.
    void OnRelease() override;
    int OnGetRefCount() const override;

private:
    std::atomic<int> m_nOwnCount{0};
};

}  // namespace ZAZ
