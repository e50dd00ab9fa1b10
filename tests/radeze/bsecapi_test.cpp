#include "radeze/bsecapi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "radeze/bsememorystream.h"

namespace ZAZ {
namespace {

// A handle that records its closing in a shared journal, counts its
// destruction and stays valid until closed.
class CTestHandle : public CAPIObject {
public:
    struct TRecord {
        std::vector<std::string> closed;
        int destroyed = 0;
    };

    CTestHandle(CAPIObject* parent, TRecord& record, std::string name = "", bool closeResult = true)
        : CAPIObject(parent), m_record(record), m_name(std::move(name)), m_bCloseResult(closeResult) {}
    ~CTestHandle() override { ++m_record.destroyed; }

    bool DoClose() override {
        m_bClosed = true;
        m_record.closed.push_back(m_name);
        return m_bCloseResult;
    }
    bool OnIsValid() const override { return !m_bClosed; }

    // The time of the latest release, as a release in that second would set it.
    static void SetScheduledTime(std::int64_t seconds) {
        s_cleanupScheduledSection.EnterWrite();
        s_cleanupScheduledTime = seconds;
        s_cleanupScheduledSection.LeaveWrite();
    }

private:
    TRecord& m_record;
    std::string m_name;
    bool m_bCloseResult;
    bool m_bClosed = false;
};

using THandlePtr = CObjectPtr<CTestHandle>;

std::int64_t Now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

class CAPIObjectTest : public ::testing::Test {
protected:
    void SetUp() override { CTestHandle::SetScheduledTime(0); }
    void TearDown() override { CTestHandle::SetScheduledTime(0); }

    // A handle with the caller's reference, as the C interface hands it out.
    THandlePtr Make(CAPIObject* parent, std::string name = "", bool closeResult = true) {
        return THandlePtr(new CTestHandle(parent, m_record, std::move(name), closeResult));
    }
    // n children of parent that the caller still holds.
    std::vector<THandlePtr> MakeChildren(CAPIObject* parent, int n) {
        std::vector<THandlePtr> children;
        for (int i = 0; i < n; ++i) children.push_back(Make(parent));
        return children;
    }

    CTestHandle::TRecord m_record;
};

TEST_F(CAPIObjectTest, ParentSetHoldsOneReferencePerChild) {
    THandlePtr root = Make(nullptr);
    THandlePtr child = Make(root);
    EXPECT_EQ(root->OnGetRefCount(), 1);
    EXPECT_EQ(child->OnGetRefCount(), 2);

    // Released by the caller, the child lives on in its parent's set.
    CTestHandle* raw = child.Detach();
    raw->OnRelease();
    EXPECT_EQ(m_record.destroyed, 0);
    EXPECT_EQ(raw->OnGetRefCount(), 1);
}

TEST_F(CAPIObjectTest, CloseClosesDirectChildrenBeforeTheParentAndCutsThemLoose) {
    THandlePtr root = Make(nullptr, "root");
    THandlePtr page = Make(root, "page");
    THandlePtr annot = Make(page, "annot");

    EXPECT_TRUE(root->Close());

    EXPECT_EQ(m_record.closed, (std::vector<std::string>{"page", "root"}));
    EXPECT_FALSE(root->IsValid());
    EXPECT_FALSE(page->IsValid());
    // The root's reference to the page is gone and the page has no parent.
    EXPECT_EQ(page->OnGetRefCount(), 1);
    THandlePtr other = Make(nullptr);
    EXPECT_TRUE(page->SetParent(other));
    // A grandchild is not closed and stays in its own parent's set.
    EXPECT_TRUE(annot->IsValid());
    EXPECT_EQ(annot->OnGetRefCount(), 2);
}

TEST_F(CAPIObjectTest, CloseReturnsTheHandlesOwnResultWhateverItsChildrenReport) {
    struct Case {
        bool childResult, parentResult;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        THandlePtr root = Make(nullptr, "root", c.parentResult);
        THandlePtr child = Make(root, "child", c.childResult);
        EXPECT_EQ(root->Close(), c.parentResult) << c.childResult << c.parentResult;
    }
}

TEST_F(CAPIObjectTest, ClosingAChildLeavesItsParent) {
    THandlePtr root = Make(nullptr);
    THandlePtr child = Make(root);

    EXPECT_TRUE(child->Close());

    EXPECT_EQ(child->OnGetRefCount(), 1);
    EXPECT_EQ(root->DoCleanupChildren(), 0u);
    EXPECT_FALSE(root->DoRemoveChild(child));
}

TEST_F(CAPIObjectTest, ClosingAChildOnlyItsParentHoldsDestroysItSafely) {
    THandlePtr root = Make(nullptr);
    CTestHandle* child = Make(root).Get();  // the caller's reference is gone

    EXPECT_TRUE(child->Close());

    EXPECT_EQ(m_record.destroyed, 1);
}

TEST_F(CAPIObjectTest, TheParentLinkIsSetOnce) {
    THandlePtr first = Make(nullptr);
    THandlePtr second = Make(nullptr);
    THandlePtr child = Make(first);

    EXPECT_TRUE(child->SetParent(first));
    EXPECT_FALSE(child->SetParent(second));
    EXPECT_FALSE(child->SetParent(nullptr));
    EXPECT_EQ(child->OnGetRefCount(), 2);  // still in the first set only
    EXPECT_FALSE(second->DoRemoveChild(child));

    THandlePtr orphan = Make(nullptr);
    EXPECT_TRUE(orphan->SetParent(nullptr));
    EXPECT_TRUE(orphan->SetParent(second));
    EXPECT_EQ(orphan->OnGetRefCount(), 2);
}

TEST_F(CAPIObjectTest, PointersBelow4096AreAbsent) {
    THandlePtr root = Make(nullptr);
    auto* low = reinterpret_cast<CAPIObject*>(std::uintptr_t{0x800});

    EXPECT_TRUE(root->SetParent(low));  // read as no parent: the link stays free
    EXPECT_FALSE(root->DoAddChild(low));
    EXPECT_FALSE(root->DoRemoveChild(low));
    EXPECT_EQ(root->DoCleanupChildren(), 0u);
}

TEST_F(CAPIObjectTest, CleanupDropsOnlyTheChildrenTheParentAloneHolds) {
    THandlePtr root = Make(nullptr, "root");
    THandlePtr kept = Make(root, "kept");
    Make(root, "dropped");  // the caller's reference goes at once

    EXPECT_EQ(root->DoCleanupChildren(), 1u);

    EXPECT_EQ(m_record.closed, std::vector<std::string>{"dropped"});
    EXPECT_EQ(m_record.destroyed, 1);
    EXPECT_TRUE(kept->IsValid());
    EXPECT_EQ(kept->OnGetRefCount(), 2);
}

TEST_F(CAPIObjectTest, RequestedCleanupRunsOnlyAfterAReleaseInALaterSecond) {
    THandlePtr root = Make(nullptr);
    Make(root);

    root->CleanupChildren(false);  // no release since construction
    EXPECT_EQ(m_record.destroyed, 0);

    CAPIObject::ScheduleCleanup();
    root->CleanupChildren(false);
    EXPECT_EQ(m_record.destroyed, 1);

    // A release in the second of the last clean-up does not ask for another.
    Make(root);
    std::int64_t second;
    do {
        second = Now();
        CTestHandle::SetScheduledTime(second);
        root->CleanupChildren(true);
    } while (Now() != second);
    Make(root);
    root->CleanupChildren(false);
    EXPECT_EQ(m_record.destroyed, 2);

    CTestHandle::SetScheduledTime(second + 1);
    root->CleanupChildren(false);
    EXPECT_EQ(m_record.destroyed, 3);
}

TEST_F(CAPIObjectTest, AdditionsBeyond1024LookForReleasedChildren) {
    THandlePtr root = Make(nullptr);
    std::vector<THandlePtr> held = MakeChildren(root, 1025);
    held.resize(1000);  // 25 released, but no release was recorded yet

    Make(root);  // tests, finds no release, and keeps its own child
    EXPECT_EQ(m_record.destroyed, 0);

    CAPIObject::ScheduleCleanup();
    THandlePtr trigger = Make(root);  // drops the 25 and the one before
    EXPECT_EQ(m_record.destroyed, 26);
    EXPECT_TRUE(trigger->IsValid());

    // The counter restarted: 1025 more additions pass without a test.
    CTestHandle::SetScheduledTime(Now() + 1);
    held.resize(990);
    std::vector<THandlePtr> more = MakeChildren(root, 1025);
    EXPECT_EQ(m_record.destroyed, 26);
    Make(root);
    EXPECT_EQ(m_record.destroyed, 36);
}

// The holes that 1,980 cleaned-up children leave are dropped before the next
// addition; the children kept stay members, in their order.
TEST_F(CAPIObjectTest, ChildrenKeptThroughACompactionCloseInTheirOrder) {
    THandlePtr root = Make(nullptr);
    std::vector<THandlePtr> kept;
    std::vector<std::string> expected;
    for (int i = 0; i < 2000; ++i) {
        THandlePtr child = Make(root, std::to_string(i));
        if (i % 100 != 0) continue;
        kept.push_back(child);
        expected.push_back(std::to_string(i));
    }
    root->CleanupChildren(true);
    EXPECT_EQ(m_record.destroyed, 1980);
    THandlePtr last = Make(root, "last");
    expected.insert(expected.end(), {"last", ""});
    m_record.closed.clear();
    root->Close();
    EXPECT_EQ(m_record.closed, expected);
    EXPECT_EQ(m_record.destroyed, 1980);
}

TEST_F(CAPIObjectTest, DestroyingAParentReleasesItsChildrenAndCutsTheirLinks) {
    THandlePtr root = Make(nullptr);
    THandlePtr held = Make(root);
    Make(root);

    root = nullptr;

    EXPECT_EQ(m_record.destroyed, 2);  // the root and the released child
    EXPECT_EQ(held->OnGetRefCount(), 1);
    EXPECT_TRUE(held->IsValid());
    THandlePtr other = Make(nullptr);
    EXPECT_TRUE(held->SetParent(other));
}

TEST_F(CAPIObjectTest, ChildrenReleasedOnOtherThreadsAreDestroyedOnceByTheParent) {
    THandlePtr root = Make(nullptr);
    std::vector<THandlePtr> children = MakeChildren(root, 400);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&children, t] {
            for (int i = t; i < 400; i += 4) {
                children[i] = nullptr;
                CAPIObject::ScheduleCleanup();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(root->DoCleanupChildren(), 400u);
    EXPECT_EQ(m_record.destroyed, 400);
}

TEST(CNativeStreamTest, HoldsTheStreamUntilClosedOrDestroyed) {
    CObjectPtr<CMemoryStream> stream(new CMemoryStream());
    CTestHandle::TRecord record;
    CObjectPtr<CTestHandle> parent(new CTestHandle(nullptr, record));
    CObjectPtr<CNativeStream> handle(new CNativeStream(stream, parent));
    EXPECT_EQ(stream->OnGetRefCount(), 2);
    EXPECT_TRUE(handle->IsValid());
    EXPECT_EQ(handle->GetStream(), stream.Get());

    // Closing the handle it was obtained from closes the stream handle too.
    EXPECT_TRUE(parent->Close());
    EXPECT_EQ(stream->OnGetRefCount(), 1);
    EXPECT_FALSE(handle->IsValid());
    EXPECT_EQ(handle->GetStream(), nullptr);

    CObjectPtr<CNativeStream> second(new CNativeStream(stream, nullptr));
    EXPECT_EQ(stream->OnGetRefCount(), 2);
    second = nullptr;
    EXPECT_EQ(stream->OnGetRefCount(), 1);
}

// Records the hook calls and fails when they overlap or do not alternate.
class CCountingInitializer : public CCAPIInitializer {
public:
    std::atomic<int> initialized{0}, uninitialized{0};
    std::atomic<bool> failed{false};

protected:
    void OnInitialize() override { Enter(false, initialized); }
    void OnUninitialize() override { Enter(true, uninitialized); }

private:
    void Enter(bool expectUp, std::atomic<int>& calls) {
        if (m_bInside.exchange(true) || m_bUp != expectUp) failed = true;
        m_bUp = !expectUp;
        std::this_thread::yield();
        ++calls;
        m_bInside = false;
    }

    std::atomic<bool> m_bInside{false};
    bool m_bUp = false;
};

TEST(CCAPIInitializerTest, HooksRunOnTheFirstInitializeAndTheBalancingUninitialize) {
    struct Step {
        bool initialize;
        int initialized, uninitialized;  // hook calls so far
    };
    // The third Uninitialize is unbalanced and takes the count to -1: the next
    // Initialize only brings it back to 0, the one after that initialises.
    const Step steps[] = {{true, 1, 0},  {true, 1, 0}, {false, 1, 0}, {false, 1, 1},
                          {false, 1, 1}, {true, 1, 1}, {true, 2, 1}};
    CCountingInitializer counter;
    for (const Step& step : steps) {
        step.initialize ? counter.Initialize() : counter.Uninitialize();
        EXPECT_EQ(counter.initialized, step.initialized) << &step - steps;
        EXPECT_EQ(counter.uninitialized, step.uninitialized) << &step - steps;
    }
    EXPECT_FALSE(counter.failed);
}

TEST(CCAPIInitializerTest, ConcurrentCallsAreSerialised) {
    CCountingInitializer counter;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&counter] {
            for (int i = 0; i < 500; ++i) {
                counter.Initialize();
                counter.Uninitialize();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_FALSE(counter.failed);
    EXPECT_GE(counter.initialized, 1);
    EXPECT_EQ(counter.initialized, counter.uninitialized);
}

}  // namespace
}  // namespace ZAZ
