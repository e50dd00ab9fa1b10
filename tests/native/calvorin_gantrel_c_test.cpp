/*
 * Exercises the handle base class through the C calls: references taken and given back on two
 * threads, a parent closed while a child is still held, and the equality and hash codes of
 * handles. CCountedHandle counts destructions in an atomic that the test owns, which shows when
 * and how often handles go. A new handle carries no reference for its creator, so a test takes one
 * with Qlx_AddRef before it calls Qlx_Release.
 */
#include "calvorin_gantrel_c.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "calvorin_gantrel_handles.h"

namespace {

// A handle that counts its destruction and answers validity like a child.
struct CCountedHandle : CApiObject {
    CCountedHandle(CApiObject* parent, std::atomic<int>* destroyed)
        : CApiObject(parent), m_pDestroyed(destroyed) {}
    ~CCountedHandle() override { ++*m_pDestroyed; }
    bool OnIsValid() const override { return m_bOpen; }
    bool DoClose() override {
        m_bOpen = false;
        return true;
    }

    bool m_bOpen = true;
    // Not owned; it must outlive the handle.
    std::atomic<int>* m_pDestroyed;
};

TEST(HandleRace, AddRefAndReleaseFromTwoThreadsDestroyOnce) {
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> destroyed{0};
        auto* handle = new CCountedHandle(nullptr, &destroyed);
        Qlx_AddRef(handle);  // the caller's reference
        Qlx_AddRef(handle);  // a second one, given back by the other thread
        std::atomic<bool> go{false};
        // Both threads spin on go so that their loops overlap. The 200 pairs leave the count as it
        // was; the two releases after the loops give back the two references taken above, and
        // whichever comes last destroys the handle.
        const auto churn = [&] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < 200; ++i) {
                Qlx_AddRef(handle);
                Qlx_Release(handle);
            }
            Qlx_Release(handle);
        };
        std::thread first(churn), second(churn);
        go = true;
        first.join();
        second.join();
        EXPECT_EQ(destroyed, 1);
    }
}

TEST(HandleTest, ClosingTheParentLeavesHeldChildrenInvalidButReleasable) {
    std::atomic<int> destroyed{0};
    auto* parent = new CCountedHandle(nullptr, &destroyed);
    Qlx_AddRef(parent);
    auto* kept = new CCountedHandle(parent, &destroyed);
    Qlx_AddRef(kept);
    // No reference is taken, so the parent alone keeps this child and it goes with the parent.
    auto* dropped = new CCountedHandle(parent, &destroyed);
    EXPECT_TRUE(IsUsableHandle(kept));

    // Closing runs on the children first; the parent then goes with its
    // caller's reference.
    EXPECT_TRUE(parent->Close());
    Qlx_Release(parent);
    EXPECT_EQ(destroyed, 2);  // the parent and the child nobody held
    EXPECT_FALSE(IsUsableHandle(kept));
    (void)dropped;
    Qlx_Release(kept);
    EXPECT_EQ(destroyed, 3);
}

TEST(HandleTest, HandleAddressIsItsApiObject) {
    auto* list = new TQlxGeomReal_QuadrilateralList();
    EXPECT_EQ(static_cast<void*>(static_cast<CApiObject*>(list)), static_cast<void*>(list));
    delete list;
}

TEST(PageCopyOptionsTest, EqualAndHashedBySettings) {
    TQlxPdf_PageCopyOptions a, b;
    a.m_links = b.m_links = 2;
    a.m_copyLogicalStructure = b.m_copyLogicalStructure = false;
    EXPECT_TRUE(Qlx_Equals(&a, &b));
    EXPECT_EQ(Qlx_GetHashCode(&a), Qlx_GetHashCode(&b));

    // The hash covers each setting widened to 32 bits, in field order.
    const std::int32_t settings[12] = {2, 1, 3, 1, 1, 1, 1, 0, 1, 1, 1, 0};
    // Twelve settings of four bytes each, 48 bytes in all, with bools counting as 0 or 1.
    EXPECT_EQ(a.GetHashCode(), Crc32(0, settings, sizeof settings));

    b.m_doNotCopyContent = true;
    EXPECT_FALSE(Qlx_Equals(&a, &b));
    EXPECT_NE(a.GetHashCode(), b.GetHashCode());
    TQlxPdf_Encryption encryption(nullptr, nullptr, 0);
    EXPECT_FALSE(Qlx_Equals(&a, &encryption));
    EXPECT_FALSE(Qlx_Equals(&encryption, &a));
}

TEST(HandleTest, DefaultHashIsCrcOfTheAddress) {
    TQlxGeomReal_QuadrilateralList list;
    const CApiObject* address = &list;
    // The checksum runs over the bytes of the pointer, not of the list it points to.
    EXPECT_EQ(list.GetHashCode(), Crc32(0, &address, sizeof address));
    EXPECT_TRUE(Qlx_Equals(&list, &list));
}

}  // namespace
