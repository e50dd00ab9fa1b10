#include "radeze/bseobject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "radeze/bsecommon.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"

// Memory exhaustion on demand: this test binary is linked with malloc and
// realloc wrapped (tests/CMakeLists.txt), and the containers take their heap
// blocks from them.
namespace {
thread_local bool t_bFailAllocations = false;
}

extern "C" {
void* __real_malloc(std::size_t size);
void* __real_realloc(void* block, std::size_t size);
void* __wrap_malloc(std::size_t size) {
    return t_bFailAllocations ? nullptr : __real_malloc(size);
}
void* __wrap_realloc(void* block, std::size_t size) {
    return t_bFailAllocations ? nullptr : __real_realloc(block, size);
}
}

namespace {

// While it lives, every allocation of this thread through malloc fails.
class CExhaustedMemory {
public:
    CExhaustedMemory() { t_bFailAllocations = true; }
    CExhaustedMemory(const CExhaustedMemory&) = delete;
    CExhaustedMemory& operator=(const CExhaustedMemory&) = delete;
    ~CExhaustedMemory() { t_bFailAllocations = false; }
};

using namespace std::chrono_literals;
// What a lock that must come is given, on a busy machine too: only a hang
// runs past it. The short waits that must time out stay short.
constexpr std::chrono::milliseconds kHangBound = 60s;
using ZAZ::CObject;
using ZAZ::CObjectPtr;
using ZAZ::COwnerPtr;
using ZAZ::IObject;
using ZAZ::PreReleaseLock;
using ZAZ::SelfDestructionTracker;
using Registration = ZAZ::SelfDestructionTracker::Registration;
using ZAZ::Logging::CLogger;
using ZAZ::Logging::Level;
using ZAZ::Logging::LogMessage;

// Counts its destructions, so that a test can tell "destroyed exactly once".
class CCounted : public CObject {
public:
    explicit CCounted(int* destroyed = nullptr) : m_pDestroyed(destroyed) {}
    // Released through the low-count hook (the base's, unless overridden).
    explicit CCounted(TLowCountHook hook, int* destroyed = nullptr)
        : CObject(hook), m_pDestroyed(destroyed) {}
    CCounted(const CCounted&) = default;
    CCounted& operator=(const CCounted&) = default;
    ~CCounted() override {
        if (m_pDestroyed) ++*m_pDestroyed;
    }
    bool OnIsValid() const override { return true; }

private:
    int* m_pDestroyed;
};

class CDerived : public CCounted {
public:
    using CCounted::CCounted;
};

// Captures the error records of the "radeze" logger for one test.
class ObjectLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        CLogger::InitializeCallback([this](const LogMessage& message) {
            std::lock_guard lock(m_mutex);
            m_records.emplace_back(message.message);
        });
        CLogger::GetInstance().SetLogLevel(ZAZ::Logging::sz_Radeze, Level::Error);
    }
    void TearDown() override { CLogger::InitializeFromEnv(); }

    std::vector<std::string> Records() {
        std::lock_guard lock(m_mutex);
        return m_records;
    }
    void ClearRecords() {
        std::lock_guard lock(m_mutex);
        m_records.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_records;
};

// A plain object and one constructed for the low-count hook.
CCounted* NewCounted(bool hooked, int* destroyed) {
    return hooked ? new CCounted(CObject::kLowCountHook, destroyed) : new CCounted(destroyed);
}

TEST(ObjectTest, CountStartsAtZeroAndTheLastReleaseDestroysOnce) {
    for (const bool hooked : {false, true}) {
        SCOPED_TRACE(hooked ? "hooked" : "plain");
        int destroyed = 0;
        auto* object = NewCounted(hooked, &destroyed);
        EXPECT_EQ(object->OnGetRefCount(), 0);
        EXPECT_EQ(object->OnAddRef(), static_cast<IObject*>(object));
        object->OnAddRef();
        EXPECT_EQ(object->OnGetRefCount(), 2);
        object->OnRelease();
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(object->OnGetRefCount(), 1);
        object->OnRelease();
        EXPECT_EQ(destroyed, 1);
    }
}

TEST(ObjectTest, CopiesStartUnreferencedAndAssignmentKeepsTheCount) {
    CObjectPtr<CCounted> source = new CCounted;
    CObjectPtr<CCounted> extra = source;
    CObjectPtr<CCounted> copy = new CCounted(*source);
    EXPECT_EQ(copy->OnGetRefCount(), 1);
    *copy = *source;
    EXPECT_EQ(copy->OnGetRefCount(), 1);
    EXPECT_EQ(source->OnGetRefCount(), 2);
}

TEST_F(ObjectLogTest, OverReleaseIsLoggedAndNeverDestroys) {
    for (const bool hooked : {false, true}) {
        SCOPED_TRACE(hooked ? "hooked" : "plain");
        int destroyed = 0;
        auto* object = NewCounted(hooked, &destroyed);
        object->OnRelease();
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(object->OnGetRefCount(), -1);
        delete object;  // destruction with a count that is not 0 is logged too
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(Records(), (std::vector<std::string>{"nOldCount == 0 (should be 1)", "m_nRefCount == -1"}));
        ClearRecords();
    }
}

TEST_F(ObjectLogTest, BaseValidityIsLoggedAsNotImplemented) {
    struct CPlain : CObject {};
    CObjectPtr<CPlain> plain = new CPlain;
    EXPECT_FALSE(plain->IsValid());
    EXPECT_EQ(Records(), std::vector<std::string>{"ZAZ Object: IsValid() not implemented."});
    CObjectPtr<CCounted> counted = new CCounted;
    EXPECT_TRUE(counted->IsValid());
}

// Records the hook calls and returns a lock on a mutex of the test, so that a
// test can see that the lock is held across the destruction.
class CHooked : public CCounted {
public:
    CHooked(std::vector<int>* calls, std::shared_ptr<std::mutex> mutex, int* unregistered)
        : CCounted(kLowCountHook),
          m_pCalls(calls),
          m_mutex(std::move(mutex)),
          m_pUnregistered(unregistered) {}
    ~CHooked() override { s_mutexHeldAtDestruction = IsHeldElsewhere(*m_mutex); }

    PreReleaseLock OnRefCountChangeLow(int newCount) override {
        m_pCalls->push_back(newCount);
        return PreReleaseLock(m_mutex, [this] { ++*m_pUnregistered; });
    }

    static inline bool s_mutexHeldAtDestruction = false;

    // Asked from another thread: try_lock on a mutex the caller holds is undefined.
    static bool IsHeldElsewhere(std::mutex& mutex) {
        return std::async(std::launch::async,
                          [&mutex] {
                              if (!mutex.try_lock()) return true;
                              mutex.unlock();
                              return false;
                          })
            .get();
    }

private:
    std::vector<int>* m_pCalls;
    std::shared_ptr<std::mutex> m_mutex;
    int* m_pUnregistered;
};

TEST(ObjectTest, LowCountHookRunsAtOneAndZeroAndItsLockOutlivesTheObject) {
    std::vector<int> calls;
    auto mutex = std::make_shared<std::mutex>();
    int unregistered = 0;
    auto* object = new CHooked(&calls, mutex, &unregistered);
    for (int i = 0; i < 3; ++i) object->OnAddRef();
    object->OnRelease();
    EXPECT_TRUE(calls.empty());
    object->OnRelease();
    EXPECT_EQ(calls, std::vector<int>{1});
    EXPECT_EQ(unregistered, 0);
    EXPECT_FALSE(CHooked::IsHeldElsewhere(*mutex));  // the lock of a release to 1 is given back

    CHooked::s_mutexHeldAtDestruction = false;
    object->OnRelease();
    EXPECT_EQ(calls, (std::vector<int>{1, 0}));
    EXPECT_EQ(unregistered, 1);
    EXPECT_TRUE(CHooked::s_mutexHeldAtDestruction);
    EXPECT_FALSE(CHooked::IsHeldElsewhere(*mutex));
}

// Records the count each hook call is told and the count it finds; takes a
// reference inside its first hook for 1, as a holder racing with the release
// would.
class CCountChecking : public CCounted {
public:
    explicit CCountChecking(int* destroyed) : CCounted(kLowCountHook, destroyed) {}

    PreReleaseLock OnRefCountChangeLow(int newCount) override {
        m_calls.push_back({newCount, OnGetRefCount()});
        if (newCount == 1 && m_bAddRefOnce) {
            m_bAddRefOnce = false;
            OnAddRef();
        }
        return {};
    }

    std::vector<std::pair<int, int>> m_calls;
    bool m_bAddRefOnce = true;
};

TEST(ObjectTest, LowCountHookRunsOnlyOnceTheCountHasFallen) {
    int destroyed = 0;
    auto* object = new CCountChecking(&destroyed);
    object->OnAddRef();
    object->OnAddRef();
    object->OnRelease();
    EXPECT_EQ(object->m_calls, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(object->OnGetRefCount(), 2) << "the reference taken in the hook counts";
    object->OnRelease();
    object->OnRelease();
    EXPECT_EQ(destroyed, 1);
}

TEST(ObjectPtrTest, CopiesShareAndDestructionReleases) {
    int destroyed = 0;
    {
        CObjectPtr<CCounted> first = new CCounted(&destroyed);
        EXPECT_EQ(first->OnGetRefCount(), 1);
        {
            CObjectPtr<CCounted> second = first;
            CObjectPtr<IObject> asInterface = second;
            EXPECT_EQ(second.Get(), first.Get());
            EXPECT_EQ(first->OnGetRefCount(), 3);
        }
        EXPECT_EQ(first->OnGetRefCount(), 1);
        CObjectPtr<CCounted> moved = std::move(first);
        EXPECT_EQ(first.Get(), nullptr);
        EXPECT_EQ(moved->OnGetRefCount(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(ObjectPtrTest, AssigningReleasesTheOldPointeeAndSelfAssignmentKeepsTheCount) {
    int destroyed = 0;
    CObjectPtr<CCounted> pointer = new CCounted(&destroyed);
    CCounted* raw = pointer;
    pointer = raw;
    auto& alias = pointer;
    pointer = alias;
    EXPECT_EQ(raw->OnGetRefCount(), 1);
    EXPECT_EQ(destroyed, 0);

    pointer = new CDerived(&destroyed);
    EXPECT_EQ(destroyed, 1);
    pointer = nullptr;
    EXPECT_EQ(destroyed, 2);
}

TEST(ObjectPtrTest, DetachAndAttachHandOverTheReference) {
    int destroyed = 0;
    CObjectPtr<CCounted> pointer = new CCounted(&destroyed);
    CCounted* raw = pointer.Detach();
    EXPECT_EQ(pointer.Get(), nullptr);
    EXPECT_EQ(raw->OnGetRefCount(), 1);
    CObjectPtr<CCounted> adopter;
    adopter.Attach(raw);
    EXPECT_EQ(raw->OnGetRefCount(), 1);
    adopter.Attach(nullptr);
    EXPECT_EQ(destroyed, 1);
}

// Values below 4096 are stored but never dereferenced: a dereference would
// crash (ASan reports it), including a conversion through the virtual base.
TEST(ObjectPtrTest, SmallPointerValuesAreNeverDereferenced) {
    for (std::uintptr_t value : {std::uintptr_t{1}, std::uintptr_t{8}, std::uintptr_t{4095}}) {
        SCOPED_TRACE(value);
        auto* small = reinterpret_cast<CCounted*>(value);
        CObjectPtr<CCounted> pointer = small;
        CObjectPtr<CCounted> copy = pointer;
        CObjectPtr<IObject> converted = copy;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(converted.Get()), value);
        copy = new CCounted;
        copy = pointer;
        EXPECT_EQ(copy.Get(), small);
        COwnerPtr<CCounted> owner(small);
    }
}

TEST(OwnerPtrTest, OwnsTheReferenceItIsHandedWithoutAddingOne) {
    int destroyed = 0;
    auto* object = new CCounted(&destroyed);
    object->OnAddRef();
    {
        COwnerPtr<CCounted> owner(object);
        EXPECT_EQ(object->OnGetRefCount(), 1);
        COwnerPtr<CCounted> next(std::move(owner));
        EXPECT_EQ(owner.Get(), nullptr);
        EXPECT_EQ(next.Get(), object);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);

    auto* kept = new CCounted(&destroyed);
    kept->OnAddRef();
    COwnerPtr<CCounted> owner(kept);
    EXPECT_EQ(owner.Detach(), kept);
    EXPECT_EQ(owner.Get(), nullptr);
    CObjectPtr<CCounted> adopter;
    adopter.Attach(kept);
    EXPECT_EQ(COwnerPtr<IObject>::null.Get(), nullptr);
}

// A lock of an object taken in another thread and held there until Release.
class CHeldElsewhere {
public:
    CHeldElsewhere(SelfDestructionTracker& tracker, Registration& object)
        : m_result(std::async(std::launch::async, [this, &tracker, &object] {
              const PreReleaseLock lock = tracker.lock(object);
              m_holding.set_value();
              m_letGo.get_future().wait();
              return bool(lock);
          })) {}
    CHeldElsewhere(const CHeldElsewhere&) = delete;
    CHeldElsewhere& operator=(const CHeldElsewhere&) = delete;
    ~CHeldElsewhere() {
        if (m_result.valid()) Release();
    }

    // Whether lock() has come back within the time.
    bool HoldsWithin(std::chrono::milliseconds time) {
        return m_holds.wait_for(time) == std::future_status::ready;
    }
    // Lets go of the lock and says whether it held a mutex.
    bool Release() {
        m_letGo.set_value();
        return m_result.get();
    }

private:
    std::promise<void> m_holding;
    std::future<void> m_holds = m_holding.get_future();
    std::promise<void> m_letGo;
    std::future<bool> m_result;
};

TEST(SelfDestructionTrackerTest, UnregisteredObjectsGiveEmptyLocks) {
    SelfDestructionTracker tracker;
    Registration object;
    EXPECT_TRUE(tracker.lock(object)) << "registered from the start";
    tracker.unregisterObject(object);
    tracker.unregisterObject(object);  // does nothing
    PreReleaseLock lock = tracker.lock(object);
    EXPECT_FALSE(lock);
    lock.unregisterObject();  // does nothing

    tracker.registerObject(object);
    PreReleaseLock held = tracker.lock(object);
    EXPECT_TRUE(held);
    held.unregisterObject();
    held = PreReleaseLock();
    EXPECT_FALSE(tracker.lock(object));
}

TEST(SelfDestructionTrackerTest, SecondRegistrationKeepsTheFirstMutex) {
    SelfDestructionTracker tracker;
    Registration object;
    PreReleaseLock held = tracker.lock(object);
    tracker.registerObject(object);
    // With the first mutex kept, another lock waits for the held one.
    auto waiter = std::async(std::launch::async, [&] { return bool(tracker.lock(object)); });
    EXPECT_EQ(waiter.wait_for(100ms), std::future_status::timeout);
    held = PreReleaseLock();
    EXPECT_TRUE(waiter.get());
}

TEST(SelfDestructionTrackerTest, LockWaitingThroughTheUnregisteringComesBackEmpty) {
    SelfDestructionTracker tracker;
    Registration object;
    PreReleaseLock held = tracker.lock(object);
    auto waiter = std::async(std::launch::async, [&] { return bool(tracker.lock(object)); });
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    // Whether the waiter blocked on the object's mutex or only looks the
    // object up after this, it must come back empty: the object is gone.
    held.unregisterObject();
    held = PreReleaseLock();
    EXPECT_FALSE(waiter.get());
}

TEST(SelfDestructionTrackerTest, AMutexIsKeptWhileALockWaitsForIt) {
    SelfDestructionTracker tracker;
    Registration object;
    PreReleaseLock held = tracker.lock(object);
    CHeldElsewhere first(tracker, object);
    EXPECT_FALSE(first.HoldsWithin(50ms));
    // Handed on to the waiting lock: a later one must wait for that one, not
    // get a mutex of its own.
    held = PreReleaseLock();
    EXPECT_TRUE(first.HoldsWithin(kHangBound));
    auto second = std::async(std::launch::async, [&] { return bool(tracker.lock(object)); });
    EXPECT_EQ(second.wait_for(100ms), std::future_status::timeout);
    EXPECT_TRUE(first.Release());
    EXPECT_TRUE(second.get());
    // Let go by everyone, the mutex is made again for the next lock.
    EXPECT_TRUE(tracker.lock(object));
}

// An object may be registered again while a lock from before its unregistering
// still waits. The renewed registration gets a mutex of its own at once, the
// waiting lock comes back empty, and its going leaves the new mutex in place.
TEST(SelfDestructionTrackerTest, AnObjectRegisteredAgainWhileALockWaitsGetsAMutexOfItsOwn) {
    SelfDestructionTracker tracker;
    Registration object;
    PreReleaseLock old = tracker.lock(object);
    auto oldWaiter = std::async(std::launch::async, [&] { return bool(tracker.lock(object)); });
    EXPECT_EQ(oldWaiter.wait_for(50ms), std::future_status::timeout);
    old.unregisterObject();
    tracker.registerObject(object);

    CHeldElsewhere renewed(tracker, object);
    EXPECT_TRUE(renewed.HoldsWithin(kHangBound)) << "waits for the old mutex";
    old = PreReleaseLock();
    EXPECT_EQ(oldWaiter.wait_for(kHangBound), std::future_status::ready);
    auto later = std::async(std::launch::async, [&] { return bool(tracker.lock(object)); });
    EXPECT_EQ(later.wait_for(50ms), std::future_status::timeout) << "got a mutex beside the held one";
    EXPECT_TRUE(renewed.Release());
    EXPECT_TRUE(later.get());
    EXPECT_FALSE(oldWaiter.get());
}

// Stalls the first hook call for a release to 1 until the test lets it go.
class CStalling : public CCounted {
public:
    CStalling(int* destroyed, std::promise<void>& inHook, std::shared_future<void> go)
        : CCounted(kLowCountHook, destroyed), m_inHook(inHook), m_go(std::move(go)) {}

    PreReleaseLock OnRefCountChangeLow(int newCount) override {
        if (newCount == 1 && !m_bStalled.exchange(true)) {
            m_inHook.set_value();
            m_go.wait_for(kHangBound);
        }
        return {};
    }

private:
    std::promise<void>& m_inHook;
    std::shared_future<void> m_go;
    std::atomic<bool> m_bStalled = false;
};

// The object must outlive the hook of a release to 1 even when the last
// reference goes in another thread meanwhile; the release that ends last
// destroys it.
TEST(ObjectTest, LastReleaseWaitsForTheHookOfAReleaseToOne) {
    int destroyed = 0;
    std::promise<void> inHook;
    std::promise<void> go;
    auto* object = new CStalling(&destroyed, inHook, go.get_future().share());
    object->OnAddRef();
    object->OnAddRef();
    std::thread first([object] { object->OnRelease(); });
    inHook.get_future().wait();
    std::thread([object] { object->OnRelease(); }).join();
    EXPECT_EQ(destroyed, 0);
    go.set_value();
    first.join();
    EXPECT_EQ(destroyed, 1);
}

// An object whose low-count hook goes through a tracker, as the numbered PDF
// objects do: the hook "unloads" (writes a member) when its lock holds a mutex.
class CTracked : public CObject {
public:
    CTracked(SelfDestructionTracker& tracker, std::atomic<int>& destroyed, std::atomic<int>& emptyLocks)
        : CObject(kLowCountHook), m_tracker(tracker), m_destroyed(destroyed), m_emptyLocks(emptyLocks) {}
    ~CTracked() override { ++m_destroyed; }

    PreReleaseLock OnRefCountChangeLow(int newCount) override {
        PreReleaseLock lock = m_tracker.lock(m_registration);
        if (!lock)
            ++m_emptyLocks;
        else if (newCount == 1)
            m_value.clear();
        return lock;
    }

private:
    SelfDestructionTracker& m_tracker;
    Registration m_registration;
    std::atomic<int>& m_destroyed;
    std::atomic<int>& m_emptyLocks;
    std::vector<int> m_value{1, 2, 3};
};

// Releases to 1 race with releases to 0 on every object. Neither may deadlock,
// touch a destroyed object (ASan/TSan report it) or run a hook without the
// object's lock; every object is destroyed exactly once.
TEST(SelfDestructionTrackerTest, ConcurrentReleasesNeitherDeadlockNorTouchDestroyedObjects) {
    constexpr int kThreads = 4;
    constexpr int kObjects = 20000;
    SelfDestructionTracker tracker;
    std::atomic<int> destroyed = 0;
    std::atomic<int> emptyLocks = 0;
    std::vector<CTracked*> objects;
    for (int i = 0; i < kObjects; ++i) {
        objects.push_back(new CTracked(tracker, destroyed, emptyLocks));
        for (int t = 0; t < kThreads; ++t) objects.back()->OnAddRef();
    }
    // All threads meet before each object, so that its releases really race.
    std::barrier meeting(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (CTracked* object : objects) {
                meeting.arrive_and_wait();
                object->OnRelease();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(destroyed.load(), kObjects);
    EXPECT_EQ(emptyLocks.load(), 0);
}

// Objects that the test keeps alive with one reference each, so that a
// collection's references show in the counts: Refs(i) - 1 is what others hold.
class ObjectCollectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto& object : m_objects) object = new CCounted(&m_destroyed);
    }
    CCounted* At(int i) { return m_objects[i]; }
    int Refs(int i) { return m_objects[i]->OnGetRefCount(); }
    // A reference the test gives away (to an owner pointer).
    COwnerPtr<IObject> OwnerOf(int i) {
        At(i)->OnAddRef();
        return COwnerPtr<IObject>(At(i));
    }

    int m_destroyed = 0;
    CObjectPtr<CCounted> m_objects[3];
};

TEST_F(ObjectCollectionTest, ArrayHoldsOneReferencePerElement) {
    {
        ZAZ::CIObjectArray array;
        array.Add(At(0));
        array.Add(At(1));
        array.Add(At(1));
        EXPECT_EQ(Refs(0), 2);
        EXPECT_EQ(Refs(1), 3);

        array.SetAt(0, At(0));  // the element already there stays alive
        EXPECT_EQ(Refs(0), 2);
        array.SetAt(0, At(2));
        EXPECT_EQ(Refs(0), 1);
        EXPECT_EQ(Refs(2), 2);
        array.SetAt(3, At(0));  // outside the array: nothing
        EXPECT_EQ(Refs(0), 1);

        array.Delete(1);
        array.Delete(7);
        EXPECT_EQ(Refs(1), 2);
        EXPECT_EQ(array.size(), 2);
        EXPECT_EQ(array[5], nullptr);
        EXPECT_EQ(array.Insert(1), nullptr);
        EXPECT_EQ(array.size(), 3);

        array.SetSize(1);  // drops the null slot and the second At(1)
        EXPECT_EQ(Refs(1), 1);
        EXPECT_EQ(array[0], static_cast<IObject*>(At(2)));
        array.Add(At(0));
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Refs(i), 1) << i;
    EXPECT_EQ(m_destroyed, 0);
}

TEST_F(ObjectCollectionTest, ArrayCopiesReferenceAndMovesHandOver) {
    ZAZ::CIObjectArray array;
    array.Add(At(0));
    array.Add(At(1));
    auto& self = array;
    array = self;
    EXPECT_EQ(Refs(0), 2);

    ZAZ::CIObjectArray copy(array);
    EXPECT_EQ(Refs(0), 3);
    ZAZ::CIObjectArray other;
    other.Add(At(0));
    other.Add(At(2));
    other = copy;  // shares At(0) with the source
    EXPECT_EQ(Refs(0), 4);
    EXPECT_EQ(Refs(2), 1);

    ZAZ::CIObjectArray moved(std::move(copy));
    EXPECT_EQ(copy.size(), 0);
    EXPECT_EQ(Refs(1), 4);
    other = std::move(moved);
    EXPECT_EQ(Refs(1), 3);
    other.Clear();
    array.Clear();
    EXPECT_EQ(Refs(0), 1);
    EXPECT_EQ(Refs(1), 1);
}

TEST_F(ObjectCollectionTest, ArrayAssignmentThatRunsOutOfMemoryChangesNothing) {
    ZAZ::CIObjectArray source;
    for (int i = 0; i < 40; ++i) source.Add(At(0));  // more than the inline storage holds
    ZAZ::CIObjectArray target;
    target.Add(At(1));
    {
        CExhaustedMemory exhausted;
        EXPECT_THROW(target = source, const ZAZ::CError*);
    }
    EXPECT_EQ(target.size(), 1);
    EXPECT_EQ(target[0], static_cast<IObject*>(At(1)));
    EXPECT_EQ(Refs(0), 41);
    EXPECT_EQ(Refs(1), 2);
}

TEST_F(ObjectCollectionTest, TypedArrayReadsOnlyItsOwnType) {
    struct COther : CObject {};
    CObjectPtr<COther> other = new COther;
    ZAZ::CObjectArray<CCounted*> array;
    array.Add(At(0));
    array.CIObjectArray::Add(other);
    EXPECT_EQ(array[0], At(0));
    EXPECT_EQ(array[1], nullptr);
    EXPECT_EQ(array[2], nullptr);
    EXPECT_EQ(array.Find(At(0)), 0);
    EXPECT_EQ(array.Find(At(1)), -1);
}

TEST_F(ObjectCollectionTest, SetReferencesEachMemberOnce) {
    ZAZ::IObjectSet set;
    const int row = set.AddEntry(At(0));
    EXPECT_EQ(set.AddEntry(At(0)), row);
    EXPECT_EQ(Refs(0), 2);
    const int second = set.AddEntry(At(1));
    EXPECT_TRUE(set.Delete(At(0)));
    EXPECT_FALSE(set.Delete(At(0)));
    EXPECT_FALSE(set.Delete(nullptr));
    EXPECT_EQ(Refs(0), 1);
    set.AddEntry(At(2));
    EXPECT_FALSE(set.DeleteAt(row)) << "a hole";
    EXPECT_FALSE(set.DeleteAt(-1));
    EXPECT_FALSE(set.DeleteAt(set.GetEnd()));
    EXPECT_TRUE(set.DeleteAt(second));
    EXPECT_EQ(Refs(1), 1);
    EXPECT_FALSE(set.Contains(At(1)));
    EXPECT_EQ(set.GetCount(), 1);
    set.Clear();
    EXPECT_EQ(Refs(2), 1);
}

TEST_F(ObjectCollectionTest, CompactingASetDropsItsHolesAndKeepsMembersOrderAndReferences) {
    ZAZ::IObjectSet set;
    for (int i = 0; i < 3; ++i) set.AddEntry(At(i));
    set.Delete(At(0));
    set.Compact();
    EXPECT_EQ(set.GetEnd(), 2);
    EXPECT_EQ(set.GetValue(set.GetBegin()), At(1));
    EXPECT_EQ(set.GetValue(set.GetNext(set.GetBegin())), At(2));
    EXPECT_EQ(set.GetIndex(At(2)), 1);
    EXPECT_EQ(Refs(1), 2);
    EXPECT_TRUE(set.Delete(At(1)));
    EXPECT_EQ(Refs(1), 1);
    set.Clear();
    EXPECT_EQ(Refs(2), 1);
    EXPECT_EQ(m_destroyed, 0);
}

template <class C>
class ObjectMapTest : public ObjectCollectionTest {
protected:
    // The key as text of the map's unit type.
    static std::basic_string<std::remove_const_t<C>> Key(const char* text) {
        return {text, text + std::char_traits<char>::length(text)};
    }
};
using KeyUnits = ::testing::Types<char, unsigned short>;
TYPED_TEST_SUITE(ObjectMapTest, KeyUnits);

TYPED_TEST(ObjectMapTest, TextKeyedMapReferencesValuesAndHandsThemBackOnDelete) {
    const auto a = this->Key("a");
    const auto b = this->Key("b");
    {
        ZAZ::CIObjectMap<TypeParam*> map;
        const int row = map.AddEntry(a.c_str(), this->At(0));
        map.AddEntry(b.c_str(), this->At(1));
        EXPECT_EQ(this->Refs(0), 2);
        EXPECT_EQ(map.AddEntry(a.c_str(), this->At(0)), row);
        EXPECT_EQ(this->Refs(0), 2);
        EXPECT_EQ(map.AddEntry(a.c_str(), this->At(2)), row);
        EXPECT_EQ(this->Refs(0), 1);
        EXPECT_EQ(map[a.c_str()], static_cast<IObject*>(this->At(2)));

        ZAZ::CIObjectMap<TypeParam*> copy(map);
        EXPECT_EQ(this->Refs(2), 3);
        copy = copy;
        EXPECT_EQ(this->Refs(2), 3);

        CObjectPtr<IObject> removed = map.Delete(b.c_str());
        EXPECT_EQ(removed.Get(), static_cast<IObject*>(this->At(1)));
        EXPECT_EQ(this->Refs(1), 3);  // the copy's, the test's and the one handed back
        EXPECT_EQ(map.Delete(b.c_str()).Get(), nullptr);
        EXPECT_EQ(map[nullptr], nullptr);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(this->Refs(i), 1) << i;
}

TEST_F(ObjectCollectionTest, ValueKeyedMapReleasesReplacedAndClearedValues) {
    {
        ZAZ::CValueKeyIObjectMap<const void*> map;
        map.AddEntry(this, At(0));
        map.AddEntry(nullptr, At(1));
        map.AddEntry(this, At(2));
        EXPECT_EQ(Refs(0), 1);
        EXPECT_EQ(Refs(2), 2);
        EXPECT_EQ(map[this], static_cast<IObject*>(At(2)));
    }
    EXPECT_EQ(Refs(1), 1);
    EXPECT_EQ(Refs(2), 1);
}

TEST_F(ObjectCollectionTest, PointerQueuesReferenceWhatTheyTakeAndReleaseOnClear) {
    ZAZ::CQueue<CObjectPtr<IObject>> queue(3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(queue.Push(At(i)));
    EXPECT_FALSE(queue.PushFront(At(0)));  // full: no reference taken
    EXPECT_EQ(Refs(0), 2);
    CObjectPtr<IObject> first = queue.Pop();
    EXPECT_EQ(first.Get(), static_cast<IObject*>(At(0)));
    EXPECT_EQ(Refs(0), 2);
    first = nullptr;
    queue.PushFront(At(0));
    queue.Clear();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Refs(i), 1) << i;
    EXPECT_EQ(queue.Pop().Get(), nullptr);

    ZAZ::CPriorityQueue<CObjectPtr<IObject>> byPriority(2);
    byPriority.Push(At(0), 0);
    byPriority.Push(At(1), 5);
    EXPECT_FALSE(byPriority.Push(At(2), 1));
    EXPECT_EQ(Refs(2), 1);
    EXPECT_EQ(byPriority.Pop().Get(), static_cast<IObject*>(At(1)));
    EXPECT_EQ(Refs(1), 1);
    byPriority.Clear();
    EXPECT_EQ(Refs(0), 1);
}

TEST_F(ObjectCollectionTest, OwnerQueuesTakeTheOwnersReferenceOnlyWhenTheyAcceptIt) {
    {
        ZAZ::CQueue<COwnerPtr<IObject>> queue(1);
        COwnerPtr<IObject> owner = OwnerOf(0);
        EXPECT_TRUE(queue.Push(owner));
        EXPECT_EQ(owner.Get(), nullptr);
        COwnerPtr<IObject> refused = OwnerOf(1);
        EXPECT_FALSE(queue.PushFront(refused));
        EXPECT_EQ(refused.Get(), static_cast<IObject*>(At(1)));
        EXPECT_EQ(Refs(0), 2);
        COwnerPtr<IObject> popped = queue.Pop();
        EXPECT_EQ(popped.Get(), static_cast<IObject*>(At(0)));
        EXPECT_EQ(Refs(0), 2);
        EXPECT_TRUE(queue.Push(popped));
    }
    EXPECT_EQ(Refs(0), 1);
    EXPECT_EQ(Refs(1), 1);
    {
        ZAZ::CPriorityQueue<COwnerPtr<IObject>> queue(1);
        COwnerPtr<IObject> owner = OwnerOf(2);
        COwnerPtr<IObject> refused = OwnerOf(1);
        EXPECT_TRUE(queue.Push(owner, 3));
        EXPECT_FALSE(queue.Push(refused, 3));
        EXPECT_EQ(owner.Get(), nullptr);
        EXPECT_EQ(refused.Get(), static_cast<IObject*>(At(1)));
        EXPECT_EQ(Refs(2), 2);
    }
    EXPECT_EQ(Refs(1), 1);
    EXPECT_EQ(Refs(2), 1);
}

// A listener type as the event sources of the library declare them.
class CListener : public ZAZ::CEventListener<CListener> {
public:
    void OnAddToCaller(TCaller* caller) override {
        ++m_nAdded;
        CEventListener::OnAddToCaller(caller);
    }
    void OnRemoveFromCaller(TCaller* caller) override {
        ++m_nRemoved;
        CEventListener::OnRemoveFromCaller(caller);
    }
    int m_nAdded = 0;
    int m_nRemoved = 0;
};

using CCaller = ZAZ::CEventCaller<CListener>;

TEST(EventTest, AddingTwiceRegistersOnceAndRemovalKeepsTheOrder) {
    CCaller caller;
    CListener first, second, third;
    for (CListener* listener : {&first, &second, &first, &third}) caller.AddEventListener(listener);
    EXPECT_EQ(first.m_nAdded, 1);
    caller.RemoveEventListener(&second);
    caller.RemoveEventListener(&second);
    EXPECT_EQ(second.m_nRemoved, 1);
    EXPECT_EQ(caller.GetEventListeners(), (std::vector<CListener*>{&first, &third}));
}

TEST(EventTest, DestroyingEitherSideDetachesItFromTheOther) {
    CListener survivor;
    {
        CCaller caller;
        CCaller other;
        {
            CListener shortLived;
            caller.AddEventListener(&shortLived);
            other.AddEventListener(&shortLived);
            caller.AddEventListener(&survivor);
        }
        EXPECT_EQ(caller.GetEventListeners(), std::vector<CListener*>{&survivor});
        EXPECT_TRUE(other.GetEventListeners().empty());
    }
    // The caller told the survivor, which no longer refers to it: destroying
    // the survivor afterwards must not touch the destroyed caller (ASan).
    EXPECT_EQ(survivor.m_nRemoved, 1);
}

TEST(MajorMinorVersionTest, ComparesMajorFirstThenMinor) {
    using ZAZ::CMajorMinorVersion;
    EXPECT_EQ(CMajorMinorVersion(), CMajorMinorVersion(0, 0));
    EXPECT_LT(CMajorMinorVersion(1, 7), CMajorMinorVersion(2, 0));
    EXPECT_LT(CMajorMinorVersion(1, 4), CMajorMinorVersion(1, 7));
    EXPECT_GT(CMajorMinorVersion(2, 0), CMajorMinorVersion(1, 9));
    EXPECT_EQ(CMajorMinorVersion(1, 4).m_nMajor, 1u);
    EXPECT_EQ(CMajorMinorVersion(1, 4).m_nMinor, 4u);
}

}  // namespace
