#include "radeze/bsethread.h"

#include <errno.h>

#include <chrono>
#include <cstdint>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "radeze/bsecharset.h"
#include "radeze/bselog.h"

namespace ZAZ {

namespace {

constexpr TPDFErrorCode kUnknownFatalError = 0x8030FFFF;
constexpr TPDFErrorCode kLastErrnoCode = 0x7FFF;
constexpr unsigned long kMessageUnits = 512;

IError* NewSuccessError() {
    return new CError(0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Critical sections and monitors

CCriticalSection::CCriticalSection() {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) return;
    m_pMutex = new (std::nothrow) pthread_mutex_t;
    if (m_pMutex != nullptr && (pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) != 0 ||
                                pthread_mutex_init(m_pMutex, &attributes) != 0)) {
        delete m_pMutex;
        m_pMutex = nullptr;
    }
    pthread_mutexattr_destroy(&attributes);
}

CCriticalSection::~CCriticalSection() {
    if (m_pMutex == nullptr) return;
    pthread_mutex_destroy(m_pMutex);
    delete m_pMutex;
}

bool CCriticalSection::Enter() {
    return m_pMutex != nullptr && pthread_mutex_lock(m_pMutex) == 0;
}

bool CCriticalSection::Leave() {
    return m_pMutex != nullptr && pthread_mutex_unlock(m_pMutex) == 0;
}

CMonitor::CMonitor(CCriticalSection* section) : m_pSection(section) {
    if (IsValidPointer(m_pSection)) m_pSection->Enter();
}

CMonitor::~CMonitor() {
    if (IsValidPointer(m_pSection)) m_pSection->Leave();
}

// ---------------------------------------------------------------------------
// Read-write sections

namespace {

// Writers go first: under the default kind readers that keep overlapping one
// another hold a writer off for ever.
bool InitializeWriterFirst(pthread_rwlock_t* lock) {
    pthread_rwlockattr_t attributes;
    if (pthread_rwlockattr_init(&attributes) != 0) return false;
    const bool ready =
        pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP) == 0 &&
        pthread_rwlock_init(lock, &attributes) == 0;
    pthread_rwlockattr_destroy(&attributes);
    return ready;
}

}  // namespace

CReadWriteSection::CReadWriteSection() {
    m_pLock = new (std::nothrow) pthread_rwlock_t;
    if (m_pLock != nullptr && InitializeWriterFirst(m_pLock)) return;
    delete m_pLock;
    m_pLock = nullptr;
    CVRN_LOG_ERROR(Logging::sz_Radeze, "Initialization failed.");
}

CReadWriteSection::~CReadWriteSection() {
    if (m_pLock == nullptr) return;
    pthread_rwlock_destroy(m_pLock);
    delete m_pLock;
}

bool CReadWriteSection::EnterRead() {
    return m_pLock == nullptr || pthread_rwlock_rdlock(m_pLock) == 0;
}

bool CReadWriteSection::LeaveRead() {
    return m_pLock == nullptr || pthread_rwlock_unlock(m_pLock) == 0;
}

bool CReadWriteSection::EnterWrite() {
    return m_pLock == nullptr || pthread_rwlock_wrlock(m_pLock) == 0;
}

bool CReadWriteSection::LeaveWrite() {
    return m_pLock == nullptr || pthread_rwlock_unlock(m_pLock) == 0;
}

// ---------------------------------------------------------------------------
// Events

timespec detail::AddMilliseconds(const timeval& now, int milliseconds) {
    constexpr long kNanosecondsPerSecond = 1000000000L;
    timespec deadline;
    deadline.tv_sec = now.tv_sec + milliseconds / 1000;
    deadline.tv_nsec = ((milliseconds % 1000) * 1000L + now.tv_usec) * 1000L;
    if (deadline.tv_nsec >= kNanosecondsPerSecond) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= kNanosecondsPerSecond;
    }
    return deadline;
}

CEvent::CEvent(bool manualReset) : m_bManualReset(manualReset) {
    m_pCondition = new (std::nothrow) pthread_cond_t;
    if (m_pCondition != nullptr && pthread_cond_init(m_pCondition, nullptr) != 0) {
        delete m_pCondition;
        m_pCondition = nullptr;
    }
}

CEvent::~CEvent() {
    if (m_pCondition == nullptr) return;
    pthread_cond_destroy(m_pCondition);
    delete m_pCondition;
}

bool CEvent::Signal() {
    m_section.Enter();
    m_bSignalled = true;
    m_section.Leave();
    // Woken outside the section, so that a waiter does not wake into a held
    // mutex. Without a condition nobody can be asleep on it.
    if (m_pCondition == nullptr) return false;
    const int result =
        m_bManualReset ? pthread_cond_broadcast(m_pCondition) : pthread_cond_signal(m_pCondition);
    return result == 0;
}

bool CEvent::Reset() {
    m_section.Enter();
    m_bSignalled = false;
    m_section.Leave();
    return true;
}

bool CEvent::Wait(int milliseconds) {
    if (milliseconds == kInfinite) return WaitUntil(nullptr);
    // A negative limit would make a deadline the system rejects.
    timeval now;
    gettimeofday(&now, nullptr);
    const timespec deadline = detail::AddMilliseconds(now, milliseconds < 0 ? 0 : milliseconds);
    return WaitUntil(&deadline);
}

bool CEvent::WaitUntil(const timespec* deadline) {
    m_section.Enter();
    // The section's mutex is entered exactly once here, so the wait releases
    // it fully. Spurious wake-ups loop back to the flag.
    while (!m_bSignalled && m_pCondition != nullptr && m_section.m_pMutex != nullptr) {
        const int result = deadline == nullptr
                               ? pthread_cond_wait(m_pCondition, m_section.m_pMutex)
                               : pthread_cond_timedwait(m_pCondition, m_section.m_pMutex, deadline);
        // A timeout ends the wait without looking at the flag again; so does
        // any other failure, which would otherwise repeat forever.
        if (result != 0) {
            m_section.Leave();
            return false;
        }
    }
    const bool signalled = m_bSignalled;
    if (!m_bManualReset) m_bSignalled = false;
    m_section.Leave();
    return signalled;
}

// ---------------------------------------------------------------------------
// Thread-local slots

CTLSBase::CTLSBase(void (*threadEnd)(void*)) {
    auto* key = new (std::nothrow) pthread_key_t;
    if (key != nullptr && pthread_key_create(key, threadEnd) != 0) {
        delete key;
        key = nullptr;
    }
    m_pKey.store(key, std::memory_order_release);
}

CTLSBase::~CTLSBase() {
    pthread_key_t* key = m_pKey.exchange(nullptr, std::memory_order_acq_rel);
    if (key == nullptr) return;
    pthread_key_delete(*key);
    delete key;
}

void* CTLSBase::Get() const {
    const pthread_key_t* key = m_pKey.load(std::memory_order_acquire);
    return key == nullptr ? nullptr : pthread_getspecific(*key);
}

bool CTLSBase::Set(void* value) {
    const pthread_key_t* key = m_pKey.load(std::memory_order_acquire);
    return key != nullptr && pthread_setspecific(*key, value) == 0;
}

// ---------------------------------------------------------------------------
// The thread's last error

namespace {

void DestroyThreadError(void* error) {
    delete static_cast<IError*>(error);
}

// Stands for success when the slot cannot store anything; never destroyed,
// so it is valid whenever the slot hands it out.
IError* KeylessSuccessError() {
    static IError* const error = NewSuccessError();
    return error;
}

}  // namespace

CTLSError IError::s_lastError;

CTLSError::CTLSError() : CTLSPtr<IError>(DestroyThreadError) {}

CTLSError::~CTLSError() {
    delete Get();
    Set(nullptr);
}

IError* CTLSError::GetOrCreate() {
    if (IError* error = Get()) return error;
    IError* error = NewSuccessError();
    if (Set(error)) return error;
    delete error;
    return KeylessSuccessError();
}

void CTLSError::Replace(IError* error) {
    IError* previous = Get();
    if (previous == error) return;
    if (!Set(error)) delete error;
    delete previous;
}

IError* CTLSError::Detach() {
    IError* error = Get();
    if (error == nullptr) return NewSuccessError();
    Set(nullptr);
    return error;
}

TPDFErrorCode CTLSError::GetErrorCode() {
    const auto* error = dynamic_cast<const CContextError*>(Get());
    return error != nullptr ? error->GetErrorCode() : 0;
}

const char* IError::GetLastErrorMessage() {
    // Created at the thread's first call, freed when the thread ends; the
    // result stays valid until the thread's next call.
    thread_local std::vector<unsigned short> wide;
    thread_local std::vector<char> narrow;
    if (wide.empty()) {
        wide.resize(kMessageUnits);
        narrow.resize(kMessageUnits);
    }
    // An error without a text must not leave the previous call's text behind.
    wide[0] = 0;
    s_lastError->FormatMessage(wide.data(), kMessageUnits);
    const unsigned long needed = zaz_w2a(nullptr, 0, wide.data());
    if (needed > narrow.size()) narrow.resize(needed);
    zaz_w2a(narrow.data(), narrow.size(), wide.data());
    return narrow.data();
}

// Success empties the slot, which reads as success (a success error is made
// when one is asked for): a call that succeeds allocates nothing.
CLastErrorSetter::~CLastErrorSetter() {
    IError::s_lastError.Replace(std::exchange(m_pPending, nullptr));
}

CLastErrorSetter& CLastErrorSetter::operator=(TPDFErrorCode code) {
    if (code >= 1 && code <= kLastErrnoCode)
        SetPending(new CErrnoError(code));
    else
        SetPending(new CError(code));
    return *this;
}

void CLastErrorSetter::Propagate() {
    SetPending(IError::s_lastError.Detach());
}

// A second pending error replaces the first instead of leaking it.
void CLastErrorSetter::SetPending(IError* error) {
    IError* previous = std::exchange(m_pPending, error);
    if (previous != error) delete previous;
}

// ---------------------------------------------------------------------------
// Threads

namespace {

// What the new thread needs; freed by the thread itself.
struct CThreadStart {
    CThread* thread;
    void* param;
};

}  // namespace

CThread::~CThread() {
    Wait();
}

bool CThread::Start(void* param) {
    if (m_pThread != nullptr) {
        CVRN_LOG_ERROR(Logging::sz_Radeze, "Thread cannot be started because it is already running.");
        IError::s_lastError.Replace(new CError(kUnknownFatalError));
        return false;
    }
    auto* thread = new (std::nothrow) pthread_t;
    auto* start = new (std::nothrow) CThreadStart{this, param};
    const int result =
        thread == nullptr || start == nullptr ? ENOMEM : pthread_create(thread, nullptr, Entry, start);
    if (result != 0) {
        delete thread;
        delete start;
        IError::s_lastError.Replace(new CErrnoError(result));
        return false;
    }
    m_pThread = thread;
    IError::s_lastError.Replace(NewSuccessError());
    return true;
}

bool CThread::Wait() {
    if (m_pThread == nullptr) return true;
    void* result = nullptr;
    if (pthread_join(*m_pThread, &result) != 0) return false;
    m_nExitCode = static_cast<int>(reinterpret_cast<std::intptr_t>(result));
    delete m_pThread;
    m_pThread = nullptr;
    return true;
}

// Not usleep: its 32-bit microsecond count wraps after 71 minutes, and a
// negative count must not become a long sleep.
void CThread::Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void* CThread::Entry(void* record) {
    const CThreadStart start = *static_cast<CThreadStart*>(record);
    delete static_cast<CThreadStart*>(record);
    const int exitCode = start.thread->OnRun(start.param);
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(exitCode));
}

bool CLoopingThread::Stop(bool cancel) {
    m_bStopping.store(true, std::memory_order_release);
    if (cancel) m_bCanceling.store(true, std::memory_order_release);
    OnStop();
    return true;
}

int CLoopingThread::OnRun(void* param) {
    bool flag = false;
    while (!IsStopping()) OnLoop(param, flag);
    OnStopped();
    return 0;
}

bool CSignaledThread::Stop(bool cancel) {
    CLoopingThread::Stop(cancel);
    return m_signal.Signal();
}

int CSignaledThread::OnRun(void* param) {
    m_signal.Wait(CEvent::kInfinite);
    return CLoopingThread::OnRun(param);
}

void CSignaledThread::OnLoop(void* param, bool& flag) {
    OnSignaled(param, flag);
    m_signal.Wait(CEvent::kInfinite);
}

// ---------------------------------------------------------------------------
// Thread-safe objects

IObject* CThreadSafeObject::OnAddRef() {
    m_nOwnCount.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void CThreadSafeObject::OnRelease() {
    // Acquire-release, so that the thread that destroys the object sees every
    // write that other threads made before their releases.
    const int count = m_nOwnCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    else if (count < 0)
        CVRN_LOG_ERROR(Logging::sz_Radeze, "m_nRefCount == {:d}", count);
}

int CThreadSafeObject::OnGetRefCount() const {
    return m_nOwnCount.load(std::memory_order_relaxed);
}

}  // namespace ZAZ
