/*
 * Tests the per-thread last error, locks, events, thread-local slots, thread classes and
 * thread-safe reference counts. Error tests store through a CLastErrorSetter in a block of its own
 * and read IError::s_lastError after the block has closed. Lock and event tests run contenders on
 * other threads and pass results back through atomics, or through plain variables read after a
 * join. That something stays blocked is checked after a short pause; a wait that must end gets a
 * generous bound or none. Helper thread classes stop and join in their own destructors, so a
 * failed assertion leaves no thread running on a dead object.
 */
#include "radeze/bsethread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "radeze/bselog.h"

namespace ZAZ {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Long enough for a blocked thread to have reached its lock if it could.
constexpr auto kSettle = 50ms;
// What a wait that must end is given, on a busy machine too: only a hang runs
// past it. Whether it ended by its signal is the wait's own answer.
constexpr auto kHangBound = 60s;

// An error of a type without a code gives 0xFFFFFFFF, a value that no test here expects as an
// error code.
TPDFErrorCode LastErrorCode() {
    auto* error = dynamic_cast<CContextError*>(static_cast<IError*>(IError::s_lastError));
    return error != nullptr ? error->GetErrorCode() : 0xFFFFFFFF;
}

// Runs `body` on a new thread and waits for it: a fresh last-error slot.
template <class F>
void OnFreshThread(F body) {
    // The join comes before the return, so `body` may capture the caller's locals by reference.
    // Errors the body sets stay in the new thread's slot and never reach the caller's.
    std::thread(body).join();
}

// The records of the "radeze" logger written while it lives.
struct CRadezeRecords {
    // The callback appends here without a lock, so records are expected from one thread at a time.
    std::vector<std::string> texts;

    CRadezeRecords() {
        // The callback keeps `this`, so the object must stay where it was created until the
        // destructor has replaced the callback.
        Logging::CLogger::InitializeCallback(
            [this](const Logging::LogMessage& m) { texts.emplace_back(m.message); });
        Logging::CLogger::GetInstance().SetLogLevel(Logging::sz_Radeze, Logging::Level::Error);
    }
    ~CRadezeRecords() { Logging::CLogger::InitializeFromEnv(); }
};

// An error that tells when it is destroyed.
class CTrackedError : public CError {
public:
    // The flag must outlive the error, which may stay in the thread's slot long after the block
    // that stored it.
    CTrackedError(TPDFErrorCode code, bool* destroyed) : CError(code), m_pDestroyed(destroyed) {}
    ~CTrackedError() override { *m_pDestroyed = true; }

private:
    bool* m_pDestroyed;
};

// ---------------------------------------------------------------------------
// The thread's last error

TEST(LastError, FreshThreadReadsSuccess) {
    // The slot is usable before anything was stored: it must hold a success object, since GetLevel
    // is called on it without a null check.
    OnFreshThread([] {
        EXPECT_EQ(LastErrorCode(), 0u);
        EXPECT_EQ(IError::s_lastError->GetLevel(), 0);
        EXPECT_STREQ(IError::GetLastErrorMessage(), "The operation was completed successfully.");
    });
}

TEST(LastError, EachThreadReadsItsOwn) {
    // Neither thread reads until both have stored. With a slot shared between threads both would
    // then see the same code, and one of the two comparisons would fail.
    std::barrier bothSet(2);
    auto failWith = [&](TPDFErrorCode code) {
        // The code is captured by value because failWith has returned by the time the thread runs;
        // the barrier may be a reference, as both threads are joined before it goes.
        return [&bothSet, code] {
            {
                CLastErrorSetter setter;
                setter = code;
            }
            bothSet.arrive_and_wait();  // the other thread has set its own
            EXPECT_EQ(LastErrorCode(), code);
        };
    };
    std::thread first(failWith(2));
    std::thread second(failWith(0x8030FFFF));
    first.join();
    second.join();
}

TEST(LastError, SetterStoresTheErrorOfItsCode) {
    // `assign` tells a setter that was never assigned from one that was given 0; both must end in
    // success.
    struct Case {
        const char* name;
        bool assign;
        TPDFErrorCode code;
        bool errnoError;
        int level;
    };
    // The rows sit on the borders of the ranges: 2 to 0x7FFF become CErrnoError with level 2,
    // 0x8000 is a plain warning with level 1, and 0 is success with level 0 and no errno error.
    const Case cases[] = {
        {"unassigned", false, 0, false, 0},  {"success", true, 0, false, 0},
        {"errno", true, 2, true, 2},         {"largest errno", true, 0x7FFF, true, 2},
        {"warning", true, 0x8000, false, 1}, {"error", true, 0x8030FFFF, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CLastErrorSetter setter;
            setter = 0x80308001u;  // leaves an error that the next setter must replace
        }
        {
            CLastErrorSetter setter;
            if (c.assign) setter = c.code;
        }
        EXPECT_EQ(LastErrorCode(), c.code);
        EXPECT_EQ(dynamic_cast<CErrnoError*>(static_cast<IError*>(IError::s_lastError)) != nullptr,
                  c.errnoError);
        EXPECT_EQ(IError::s_lastError->GetLevel(), c.level);
    }
}

TEST(LastError, ErrnoErrorCarriesTheSystemText) {
    {
        CLastErrorSetter setter;
        setter = 2;
    }
    EXPECT_STREQ(IError::GetLastErrorMessage(), std::strerror(2));
}

TEST(LastError, EveryStoreDestroysThePreviousError) {
    bool firstDestroyed = false;
    bool secondDestroyed = false;
    {
        CLastErrorSetter setter;
        setter = new CTrackedError(0x8030FFFF, &firstDestroyed);
    }
    // The slot owns the very object it was given: it stays alive while it is current and is
    // destroyed by the next store, even if that one stores an error of code 0.
    EXPECT_FALSE(firstDestroyed);
    EXPECT_EQ(LastErrorCode(), 0x8030FFFFu);
    {
        CLastErrorSetter setter;
        setter = new CTrackedError(0, &secondDestroyed);
    }
    EXPECT_TRUE(firstDestroyed);
    // Also clears the slot before the test returns; the tracked error would otherwise outlive
    // secondDestroyed and write through a dangling pointer.
    IError::s_lastError.Replace(new CError(0));
    EXPECT_TRUE(secondDestroyed);
}

TEST(LastError, ThreadEndDestroysItsError) {
    bool destroyed = false;
    // The join returns only after the thread's local storage has been torn down, so the flag can
    // be read right after it.
    OnFreshThread([&] { IError::s_lastError.Replace(new CTrackedError(2, &destroyed)); });
    EXPECT_TRUE(destroyed);
}

TEST(LastError, PropagateKeepsTheErrorOfTheFailingCode) {
    // The exception leaves while the setter is still in scope, so the failure code is stored
    // during unwinding, before the catch block runs.
    auto failingStep = [] {
        CLastErrorSetter setter;
        setter = 0x8030FFFF;
        throw 1;
    };
    auto exportedFunction = [&] {
        CLastErrorSetter setter;
        try {
            failingStep();
            setter = 0;
        } catch (int) {
            // Without this call the outer setter would end unassigned and replace the inner
            // failure with success.
            setter.Propagate();
        }
    };
    exportedFunction();
    EXPECT_EQ(LastErrorCode(), 0x8030FFFFu);

    // With nothing stored, propagating keeps success.
    OnFreshThread([] {
        {
            CLastErrorSetter setter;
            setter.Propagate();
        }
        EXPECT_EQ(LastErrorCode(), 0u);
    });
}

TEST(LastError, MessageIsCutByTheFormatting) {
    const std::string longKey(600, 'k');
    {
        CLastErrorSetter setter;
        setter = new CError(0x00418604, "key", longKey.c_str());
    }
    // 511 characters plus the terminating zero make 512: a long argument shortens the message and
    // doesn't fail the call.
    EXPECT_EQ(std::strlen(IError::GetLastErrorMessage()), 511u);
}

TEST(LastError, ErrorWithoutTextGivesAnEmptyMessage) {
    {
        CLastErrorSetter setter;
        setter = 0;
    }
    // Makes sure the message was not empty beforehand, so that the empty text below must come from
    // the new error.
    ASSERT_STRNE(IError::GetLastErrorMessage(), "");
    {
        CLastErrorSetter setter;
        setter = 0x0030FEDC;
    }  // no template
    EXPECT_STREQ(IError::GetLastErrorMessage(), "");
}

// ---------------------------------------------------------------------------
// Critical sections and read-write sections

// Starts a thread that takes a lock with `enter`, raising `acquired`.
template <class F>
std::thread Contender(std::atomic<bool>& acquired, F enter) {
    // `enter` is copied but `acquired` is a reference and must outlive the thread. The flag means
    // that the lock was obtained at some time, not that it is still held, since `enter` may
    // release it again.
    return std::thread([&acquired, enter] {
        enter();
        acquired = true;
    });
}

TEST(CriticalSection, SameThreadReentersAndMustLeaveAsOften) {
    CCriticalSection section;
    std::atomic<bool> acquired = false;
    std::thread other;
    {
        CMonitor outer(&section);
        {
            CMonitor inner(&section);  // would deadlock if not recursive
            // Starts while the section is held twice. It can only be joined after the outer
            // monitor has gone; a join inside that block would never return.
            other = Contender(acquired, [&] { CMonitor monitor(&section); });
        }
        std::this_thread::sleep_for(kSettle);
        EXPECT_FALSE(acquired) << "one leave of two released the section";
    }
    other.join();
    EXPECT_TRUE(acquired);
}

TEST(CriticalSection, MonitorWithoutSectionDoesNothing) {
    // A null section must be accepted both on entry and on leaving; the test passes by getting
    // through.
    CMonitor monitor(nullptr);
}

TEST(ReadWriteSection, ReadersShareAndExcludeWriters) {
    CReadWriteSection section;
    ASSERT_TRUE(section.EnterRead());

    std::atomic<bool> readerIn = false;
    // Joined while this thread still holds its read lock, so the test would hang here if readers
    // excluded each other.
    Contender(readerIn, [&] {
        EXPECT_TRUE(section.EnterRead());
        EXPECT_TRUE(section.LeaveRead());
    }).join();
    EXPECT_TRUE(readerIn);

    std::atomic<bool> writerIn = false;
    // Keeps the writer inside the section until the late reader has been seen waiting; as a manual
    // event it stays signalled once set.
    CEvent writerMayLeave(true);
    std::thread writer([&] {
        EXPECT_TRUE(section.EnterWrite());
        writerIn = true;
        writerMayLeave.Wait(CEvent::kInfinite);
        EXPECT_TRUE(section.LeaveWrite());
    });
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(writerIn) << "a writer entered while a reader held the section";
    EXPECT_TRUE(section.LeaveRead());
    while (!writerIn) std::this_thread::yield();

    std::atomic<bool> lateReaderIn = false;
    std::thread lateReader = Contender(lateReaderIn, [&] {
        EXPECT_TRUE(section.EnterRead());
        EXPECT_TRUE(section.LeaveRead());
    });
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(lateReaderIn) << "a reader entered while a writer held the section";
    // Has to come before the joins: the writer waits for it, and the late reader waits for the
    // writer.
    writerMayLeave.Signal();
    writer.join();
    lateReader.join();
    EXPECT_TRUE(lateReaderIn);
}

// A contender that publishes its thread's id just before it takes the lock.
struct CLockTaker {
    // 0 means not yet published, as no thread has that id.
    std::atomic<pid_t> id = 0;
    std::atomic<bool> entered = false;
    std::thread thread;

    template <class F>
    void Start(F takeLock) {
        // The thread uses `this`, so the object may not move or go away before the test has joined
        // `thread`.
        thread = Contender(entered, [this, takeLock] {
            id = ::gettid();
            takeLock();
        });
    }
    // Until the thread sleeps in the kernel or has entered. Between publishing
    // its id and taking the lock it can only run or be preempted, and either
    // shows as running: a sleep is the wait for the lock. A fixed pause
    // instead may end before a busy machine has run the thread at all.
    void WaitUntilBlockedOrEntered() const {
        while (id == 0) std::this_thread::yield();
        const std::string statPath = "/proc/self/task/" + std::to_string(id) + "/stat";
        // Gives up silently after kHangBound; the test's own expectations then decide. If the stat
        // file can't be read, the line stays empty and the loop tries again.
        for (const auto deadline = Clock::now() + kHangBound; !entered && Clock::now() < deadline;) {
            // Opened anew on each round, because the kernel produces the state when the file is
            // read.
            std::ifstream stat(statPath);
            std::string line;
            std::getline(stat, line);
            // The state follows the name, which is in parentheses.
            const std::size_t close = line.rfind(')');
            if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S') return;
            std::this_thread::sleep_for(1ms);
        }
    }
};

// Readers that keep coming would otherwise hold a writer off for ever.
TEST(ReadWriteSection, AWaitingWriterGoesBeforeLaterReaders) {
    // This thread's read lock holds the writer back, and the late reader arrives only when the
    // writer is known to wait. A section that let the reader join the current one would give it
    // entry 1 instead of 2.
    CReadWriteSection section;
    ASSERT_TRUE(section.EnterRead());
    std::atomic<int> entries = 0;
    // Plain integers are enough: each is written by one thread and read after that thread was
    // joined.
    int writerEntry = 0;
    int lateReaderEntry = 0;
    CLockTaker writer;
    writer.Start([&] {
        EXPECT_TRUE(section.EnterWrite());
        writerEntry = ++entries;
        EXPECT_TRUE(section.LeaveWrite());
    });
    writer.WaitUntilBlockedOrEntered();
    CLockTaker lateReader;
    lateReader.Start([&] {
        EXPECT_TRUE(section.EnterRead());
        lateReaderEntry = ++entries;
        EXPECT_TRUE(section.LeaveRead());
    });
    lateReader.WaitUntilBlockedOrEntered();
    // Released only now, when both contenders are waiting, so the order of entry is the section's
    // choice and not the scheduler's.
    EXPECT_TRUE(section.LeaveRead());
    writer.thread.join();
    lateReader.thread.join();
    EXPECT_EQ(writerEntry, 1) << "a reader that came later entered before the waiting writer";
    EXPECT_EQ(lateReaderEntry, 2);
}

// ---------------------------------------------------------------------------
// Events

TEST(Event, WaitWithoutTimeReportsTheState) {
    struct Case {
        const char* name;
        bool manualReset;
        bool signal;
        bool firstWait;
        bool secondWait;
    };
    const Case cases[] = {
        {"automatic, not signalled", false, false, false, false},
        {"automatic, signalled: consumed", false, true, true, false},
        {"manual, not signalled", true, false, false, false},
        {"manual, signalled: stays", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEvent event(c.manualReset);
        if (c.signal) {
            EXPECT_TRUE(event.Signal());
        }
        // Two polls in a row tell the kinds apart: the first consumes the signal of an automatic
        // event, while a manual one still reports it the second time.
        EXPECT_EQ(event.Wait(0), c.firstWait);
        EXPECT_EQ(event.Wait(0), c.secondWait);
        EXPECT_TRUE(event.Reset());
        EXPECT_FALSE(event.Wait(0));
    }
}

// Signals once while three threads wait up to `limit` ms; the count woken.
int WakeThreeWaiters(CEvent& event, int limit) {
    // `limit` has to be finite for an automatic event, where two of the three waiters get no
    // signal and end by timing out; with kInfinite the joins would hang. It should also be well
    // above kSettle, so the waiters are still there when the signal comes.
    std::atomic<int> woken = 0;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) waiters.emplace_back([&] { woken += event.Wait(limit) ? 1 : 0; });
    std::this_thread::sleep_for(kSettle);
    EXPECT_TRUE(event.Signal());
    for (std::thread& waiter : waiters) waiter.join();
    return woken;
}

TEST(Event, AutomaticResetWakesOneWaiter) {
    CEvent event(false);
    EXPECT_EQ(WakeThreeWaiters(event, 400), 1);
    // The one waiter that woke took the signal with it, so nothing is left for a later wait.
    EXPECT_FALSE(event.Wait(0));
}

TEST(Event, ManualResetWakesAllWaiters) {
    CEvent event(true);
    EXPECT_EQ(WakeThreeWaiters(event, CEvent::kInfinite), 3);
    EXPECT_TRUE(event.Wait(0));
}

TEST(Event, TimedWaitTimesOut) {
    CEvent event(false);
    const auto start = Clock::now();
    EXPECT_FALSE(event.Wait(100));
    EXPECT_GE(Clock::now() - start, 90ms);  // the deadline follows the wall clock
}

TEST(Event, TimedWaitEndsWhenSignalled) {
    CEvent event(false);
    std::thread signaller([&] {
        std::this_thread::sleep_for(kSettle);
        event.Signal();
    });
    const auto start = Clock::now();
    EXPECT_TRUE(event.Wait(10000));
    EXPECT_LT(Clock::now() - start, kHangBound);
    signaller.join();
}

TEST(Event, NegativeLimitDoesNotBlock) {
    CEvent event(false);
    // A negative limit counts as already expired; a wait that took it for endless would hang here,
    // as nobody signals.
    EXPECT_FALSE(event.Wait(-5));
}

TEST(Event, DeadlineCarriesIntoSeconds) {
    struct Case {
        timeval now;
        int milliseconds;
        timespec deadline;
    };
    // tv_nsec must stay below 1000000000. In the first row 900 ms + 999 ms = 1899 ms, so one
    // second carries over and 899000000 ns remain. The last row reaches exactly one second and
    // must give {11, 0}.
    const Case cases[] = {
        {{10, 900000}, 999, {11, 899000000}},
        {{10, 999999}, 0, {10, 999999000}},
        {{10, 0}, 2500, {12, 500000000}},
        {{10, 500000}, 500, {11, 0}},
    };
    for (const Case& c : cases) {
        const timespec deadline = detail::AddMilliseconds(c.now, c.milliseconds);
        EXPECT_EQ(deadline.tv_sec, c.deadline.tv_sec) << c.milliseconds;
        EXPECT_EQ(deadline.tv_nsec, c.deadline.tv_nsec) << c.milliseconds;
    }
}

// ---------------------------------------------------------------------------
// Thread-local slots

TEST(TLSInteger, EachThreadHasItsOwnValue) {
    CTLSInteger<unsigned int> slot;
    EXPECT_EQ(slot.Get(), 0u);
    slot.Set(7);
    // The new thread starts from 0, not from the 7 set outside, and its own value must not leak
    // back. 0xFFFFFFFF is an ordinary value, not a sign of an unset slot.
    OnFreshThread([&] {
        EXPECT_EQ(slot.Get(), 0u);
        slot.Set(0xFFFFFFFF);
        EXPECT_EQ(slot.Get(), 0xFFFFFFFFu);
    });
    EXPECT_EQ(slot.Get(), 7u);
}

// ---------------------------------------------------------------------------
// Threads

// Runs until released, then returns its parameter as exit code.
class CGatedThread : public CThread {
public:
    // Manual reset, so the gate stays open once signalled: a second Start on the same object runs
    // straight through.
    CEvent gate{true};

    ~CGatedThread() override {
        // Opening the gate and waiting must happen in this destructor, while `gate` and the OnRun
        // override still exist; a base class destructor would come too late.
        gate.Signal();
        Wait();
    }

protected:
    int OnRun(void* param) override {
        gate.Wait(CEvent::kInfinite);
        return static_cast<int>(reinterpret_cast<std::intptr_t>(param));
    }
};

// Passes a number as the thread parameter, which OnRun turns back into an int; through intptr_t
// negative codes such as -3 keep their value.
void* ExitCode(std::intptr_t code) {
    return reinterpret_cast<void*>(code);
}

TEST(Thread, SleepTakesMilliseconds) {
    const auto start = Clock::now();
    CThread::Sleep(-1);
    EXPECT_LT(Clock::now() - start, kHangBound);  // a negative time read as unsigned sleeps for weeks
    CThread::Sleep(20);
    EXPECT_GE(Clock::now() - start, 20ms);
}

TEST(Thread, WaitWithoutThreadSucceeds) {
    CGatedThread thread;
    // With no thread started there is nothing to wait for, which counts as success; the destructor
    // of CGatedThread relies on this as well.
    EXPECT_TRUE(thread.Wait());
    EXPECT_EQ(thread.GetExitCode(), 0);
}

TEST(Thread, StartsOnceAtATimeAndKeepsTheExitCode) {
    CGatedThread thread;
    {
        CLastErrorSetter setter;
        // Leaves an older error behind, so the check after Start shows that a successful start
        // resets the slot to 0.
        setter = 2;
    }
    ASSERT_TRUE(thread.Start(ExitCode(-3)));
    EXPECT_EQ(LastErrorCode(), 0u);

    {
        CRadezeRecords records;
        // The closed gate guarantees that the first run is still going. The refused start must
        // leave that run alone: the exit code is later -3, not 5.
        EXPECT_FALSE(thread.Start(ExitCode(5)));
        EXPECT_EQ(records.texts,
                  std::vector<std::string>{"Thread cannot be started because it is already running."});
    }
    EXPECT_EQ(LastErrorCode(), 0x8030FFFFu);

    thread.gate.Signal();
    EXPECT_TRUE(thread.Wait());
    EXPECT_EQ(thread.GetExitCode(), -3);

    ASSERT_TRUE(thread.Start(ExitCode(42)));  // a joined thread object starts anew
    EXPECT_TRUE(thread.Wait());
    EXPECT_EQ(thread.GetExitCode(), 42);
}

// Counts the calls of every hook.
class CCountingLoop : public CLoopingThread {
public:
    std::atomic<int> loops = 0;
    std::atomic<int> stops = 0;
    std::atomic<int> stopped = 0;

    ~CCountingLoop() override {
        // Stop has to precede Wait, since the loop ends only on request, and both have to run
        // before the counters and overrides are gone.
        Stop(false);
        Wait();
    }

protected:
    void OnLoop(void*, bool& flag) override {
        // The loop doesn't end because of a flipped flag: the test waits for three passes before
        // it asks for the stop.
        flag = !flag;
        ++loops;
        Sleep(1);
    }
    void OnStop() override { ++stops; }
    void OnStopped() override { ++stopped; }
};

TEST(LoopingThread, LoopsUntilStoppedAndKeepsCancellation) {
    CCountingLoop thread;
    ASSERT_TRUE(thread.Start(nullptr));
    while (thread.loops < 3) std::this_thread::yield();
    EXPECT_TRUE(thread.Stop(true));
    // A second, milder stop must not take back the cancellation. OnStop runs for each request,
    // hence 2, while OnStopped runs once at the end.
    EXPECT_TRUE(thread.Stop(false));
    EXPECT_TRUE(thread.IsStopping());
    EXPECT_TRUE(thread.IsCanceling());
    EXPECT_TRUE(thread.Wait());
    EXPECT_EQ(thread.stops, 2);
    EXPECT_EQ(thread.stopped, 1);
}

// Does one counted iteration per signal and reports it through `done`.
class CCountingSignaled : public CSignaledThread {
public:
    std::atomic<int> iterations = 0;
    std::atomic<int> stopped = 0;
    // Automatic reset, so each wait consumes the report of one iteration and can't pass on an old
    // one.
    CEvent done{false};

    ~CCountingSignaled() override {
        Stop(false);
        Wait();
    }

protected:
    void OnSignaled(void*, bool&) override {
        // Counted before the report, so that the test reads the new value as soon as its wait
        // returns.
        ++iterations;
        done.Signal();
    }
    void OnStopped() override { ++stopped; }
};

TEST(SignaledThread, OneIterationPerSignal) {
    CCountingSignaled thread;
    ASSERT_TRUE(thread.Start(nullptr));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(thread.Signal());
        // Waiting for each report before the next signal keeps the rounds apart and lets the count
        // be compared exactly. The later Stop must not add a fourth iteration.
        ASSERT_TRUE(thread.done.Wait(5000));
        EXPECT_EQ(thread.iterations, i);
    }
    EXPECT_TRUE(thread.Stop(false));
    EXPECT_TRUE(thread.Wait());
    EXPECT_EQ(thread.iterations, 3);
    EXPECT_EQ(thread.stopped, 1);
}

TEST(SignaledThread, StopWhileAsleepSkipsTheWork) {
    CCountingSignaled thread;
    ASSERT_TRUE(thread.Start(nullptr));
    // Gives the thread time to fall asleep. Stop must then wake it without the wake-up passing for
    // a signal, so OnSignaled is not called but OnStopped still is.
    std::this_thread::sleep_for(kSettle);
    EXPECT_TRUE(thread.Stop(false));
    EXPECT_TRUE(thread.Wait());
    EXPECT_EQ(thread.iterations, 0);
    EXPECT_EQ(thread.stopped, 1);
}

// ---------------------------------------------------------------------------
// Thread-safe objects

class CCountedObject : public CThreadSafeObject {
public:
    // The counter is shared by all objects of a test and must outlive them.
    explicit CCountedObject(std::atomic<int>* destructions) : m_pDestructions(destructions) {}
    ~CCountedObject() override { ++*m_pDestructions; }

private:
    std::atomic<int>* m_pDestructions;
};

TEST(ThreadSafeObject, LastReleaseFromAnyThreadDestroysOnce) {
    std::atomic<int> destructions = 0;
    constexpr int kRounds = 100;
    for (int round = 0; round < kRounds; ++round) {
        // The count starts at 0, so the two references make it 2 and the two threads use up one
        // each. The last release destroys the object, and the test must not delete it.
        auto* object = new CCountedObject(&destructions);
        object->OnAddRef();
        object->OnAddRef();
        std::barrier start(2);
        auto release = [&] {
            // Lets both threads release at nearly the same moment; the many rounds raise the
            // chance that the two decrements overlap.
            start.arrive_and_wait();
            object->OnRelease();
        };
        std::thread first(release);
        std::thread second(release);
        first.join();
        second.join();
        // Both a missed and a double destruction break the running total in the round where they
        // happen, and the assertion stops there.
        ASSERT_EQ(destructions, round + 1);
    }
}

TEST(ThreadSafeObject, ReleaseBelowZeroLeavesTheObject) {
    std::atomic<int> destructions = 0;
    auto* object = new CCountedObject(&destructions);
    EXPECT_EQ(object->OnGetRefCount(), 0);
    {
        CRadezeRecords records;
        object->OnRelease();
        EXPECT_EQ(records.texts, std::vector<std::string>{"m_nRefCount == -1"});
    }
    EXPECT_EQ(object->OnGetRefCount(), -1);
    EXPECT_EQ(destructions, 0);
    // A release from 0 goes to -1 and is logged but destroys nothing, so the object still belongs
    // to the test.
    delete object;
}

}  // namespace
}  // namespace ZAZ
