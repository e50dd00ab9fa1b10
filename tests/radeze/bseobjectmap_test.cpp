// The object-keyed map's ownership (one reference per value, released once
// on replacement, removal, Clear and destruction; keys never touched) and
// the disposing pointer.
#include "radeze/bseobjectmap.h"

#include <gtest/gtest.h>

#include <vector>

#include "radeze/bseautodispose.h"

namespace {

// Counts the destructions of its kind.
class CCounted : public ZAZ::CObject {
public:
    explicit CCounted(int& destroyed) : m_destroyed(destroyed) {}
    ~CCounted() override { ++m_destroyed; }
    bool OnIsValid() const override { return true; }

private:
    int& m_destroyed;
};

TEST(ValueKeyObjectMap, HoldsOneReferencePerValueAndReleasesItOnce) {
    int destroyed = 0;
    int keys[3] = {};
    {
        ZAZ::CValueKeyObjectMap<int*, CCounted> map;
        ZAZ::CObjectPtr<CCounted> kept = new CCounted(destroyed);
        map.Set(&keys[0], kept.Get());
        map.Set(&keys[1], new CCounted(destroyed));
        map.Set(&keys[2], new CCounted(destroyed));
        EXPECT_EQ(map.GetCount(), 3);
        EXPECT_EQ(map.Get(&keys[0]), kept.Get());
        // Replaced and removed values go at once; the caller's stays.
        map.Set(&keys[1], kept.Get());
        map.Remove(&keys[2]);
        EXPECT_EQ(destroyed, 2);
        std::vector<CCounted*> visited;
        map.ForEach([&](CCounted* value) { visited.push_back(value); });
        EXPECT_EQ(visited, std::vector<CCounted*>(2, kept.Get()));
        EXPECT_EQ(map.Get(&keys[2]), nullptr);
        map.Clear();
        EXPECT_EQ(map.GetCount(), 0);
        EXPECT_EQ(destroyed, 2);
        map.Set(&keys[0], new CCounted(destroyed));
    }
    // The value left in the map at its end, and the caller's.
    EXPECT_EQ(destroyed, 4);
}

TEST(AutoDisposePtr, DisposeDestroysOnceAndLeavesNull) {
    int destroyed = 0;
    ZAZ::CAutoDisposePtr<CCounted> owner(new CCounted(destroyed));
    owner.Dispose();
    EXPECT_EQ(owner, nullptr);
    owner.Dispose();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
