/*
 * Checks the growable buffers at three levels: raw byte storage with an inline part, a typed
 * buffer built on such storage, and a buffer for objects that need construction and destruction.
 * The storage tests fix the size rules, which the typed buffer then shows as element capacities.
 * Object lifetimes are followed through a counter shared by all Tracked instances.
 */
#include "radeze/bsebuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "radeze/bseerror.h"

namespace {

using ZAZ::CBuffer;
using ZAZ::CBufferStorage;

// The range is half open: from is checked, to is not.
bool AllZero(const unsigned char* bytes, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

TEST(BufferStorage, ComputeSizeKeepsInlineThenDoublesFrom32) {
    struct Case {
        std::size_t inlineBytes, request, expected;
    };
    // Requests that fit inline keep the inline size. Larger ones take the next power of two, but
    // at least 32: with 4 inline bytes a request for 5 gives 32, and with 8 a request for 33 gives
    // 64.
    const Case cases[] = {
        {4, 0, 4},       {4, 4, 4},        {4, 5, 32},  {8, 8, 8},       {8, 9, 32},      {20, 21, 32},
        {256, 257, 512}, {512, 513, 1024}, {8, 33, 64}, {8, 1000, 1024}, {8, 1024, 1024},
    };
    for (const Case& c : cases) {
        std::size_t got = 0;
        // The inline size is a template argument, so a value from the table has to be mapped to an
        // instantiation by hand. A new size in the table needs a case here, or got stays 0.
        switch (c.inlineBytes) {
            case 4:
                got = CBufferStorage<false, 4>::ComputeSize(c.request);
                break;
            case 8:
                got = CBufferStorage<false, 8>::ComputeSize(c.request);
                break;
            case 20:
                got = CBufferStorage<false, 20>::ComputeSize(c.request);
                break;
            case 256:
                got = CBufferStorage<false, 256>::ComputeSize(c.request);
                break;
            case 512:
                got = CBufferStorage<false, 512>::ComputeSize(c.request);
                break;
        }
        EXPECT_EQ(got, c.expected) << "N=" << c.inlineBytes << " n=" << c.request;
    }
    // No power of two above 2^63 fits in 64 bits, so one byte more yields the largest size_t
    // instead of wrapping to a small number. 2^63 itself is already a power of two and is returned
    // as it is.
    const std::size_t huge = (std::size_t{1} << 63) + 1;
    using Store = CBufferStorage<false, 8>;
    EXPECT_EQ(Store::ComputeSize(huge), ~std::size_t{0});
    EXPECT_EQ(Store::ComputeSize(std::size_t{1} << 63), std::size_t{1} << 63);
}

TEST(BufferStorage, SetSizeIsExactWhileSetMinimalSizeRoundsUp) {
    CBufferStorage<false, 8> exact;
    exact.SetSize(100, false);
    EXPECT_EQ(exact.size(), 100u);
    exact.SetSize(50, false);
    EXPECT_EQ(exact.size(), 100u) << "shrinks only when asked";
    exact.SetSize(50, true);
    EXPECT_EQ(exact.size(), 50u);

    CBufferStorage<false, 8> rounded;
    rounded.SetMinimalSize(100, false);
    EXPECT_EQ(rounded.size(), 128u);

    CBufferStorage<false, 8> store(64);
    ASSERT_EQ(store.size(), 64u);
    store.SetMinimalSize(10, false);
    EXPECT_EQ(store.size(), 64u);
    // With shrinking allowed, 10 bytes still need a block, and the smallest is 32; a request for 0
    // fits inline and returns to 8.
    store.SetMinimalSize(10, true);
    EXPECT_EQ(store.size(), 32u);
    store.SetMinimalSize(0, true);
    EXPECT_EQ(store.size(), 8u);
}

TEST(BufferStorage, GrowingKeepsContentsAndShrinkingInlineKeepsFirstBytes) {
    CBufferStorage<false, 8> store;
    std::memcpy(store.data(), "abcdefgh", 8);
    store.Realloc(store.size(), 1000);
    EXPECT_EQ(store.size(), 1000u);
    EXPECT_EQ(std::memcmp(store.data(), "abcdefgh", 8), 0);
    store.data()[999] = 'z';
    store.Realloc(store.size(), 4096);
    EXPECT_EQ(store.data()[999], 'z');
    // Going back to 8 bytes moves the data from the block into the inline part, so the first 8
    // bytes have to be copied before the block goes.
    store.Realloc(store.size(), 8);
    EXPECT_EQ(store.size(), 8u);
    EXPECT_EQ(std::memcmp(store.data(), "abcdefgh", 8), 0);
}

TEST(BufferStorage, ClearingVariantZeroesEveryGainedByte) {
    CBufferStorage<true, 8> store;
    std::memset(store.data(), 0xAB, 8);
    store.SetMinimalSize(64, false);
    ASSERT_EQ(store.size(), 64u);
    EXPECT_TRUE(AllZero(store.data(), 8, 64));
    std::memset(store.data(), 0xCD, 64);
    // The capacity stays at 64, yet bytes from 3 on are cleared: this variant treats everything
    // past the requested size as unused and zero.
    store.SetMinimalSize(3, false);
    EXPECT_EQ(store.size(), 64u);
    EXPECT_TRUE(AllZero(store.data(), 3, 64));
    EXPECT_EQ(store.data()[2], 0xCD);

    CBufferStorage<true, 8> constructed(100);
    EXPECT_EQ(constructed.size(), 128u);
    EXPECT_TRUE(AllZero(constructed.data(), 0, 128));
}

TEST(BufferStorage, CopyAndMoveFollowTheSourceCapacity) {
    CBufferStorage<false, 8> heap;
    heap.SetSize(100, false);
    std::memset(heap.data(), 'x', 100);

    CBufferStorage<false, 8> copy(heap);
    // The copy sizes itself by the rounding rule, so an exact 100 becomes 128, whereas the move
    // further down takes the block over with its 100.
    EXPECT_EQ(copy.size(), 128u);
    EXPECT_EQ(std::memcmp(copy.data(), heap.data(), 100), 0);
    EXPECT_NE(copy.data(), heap.data());

    CBufferStorage<false, 8> assigned;
    assigned = heap;
    EXPECT_EQ(assigned.size(), 128u);
    assigned = assigned;  // self-assignment keeps the contents
    EXPECT_EQ(assigned.data()[99], 'x');

    unsigned char* block = heap.data();
    CBufferStorage<false, 8> moved(std::move(heap));
    EXPECT_EQ(moved.data(), block) << "a heap block is handed over";
    EXPECT_EQ(moved.size(), 100u);
    EXPECT_EQ(heap.size(), 8u) << "the source is left inline";

    CBufferStorage<false, 8> inlineSource;
    std::memcpy(inlineSource.data(), "12345678", 8);
    CBufferStorage<false, 8> target(500);
    // Inline bytes cannot be handed over by pointer. They are copied, and the target gives up its
    // 500-byte request's block for the inline size.
    target = std::move(inlineSource);
    EXPECT_EQ(target.size(), 8u);
    EXPECT_EQ(std::memcmp(target.data(), "12345678", 8), 0);
}

TEST(BufferStorage, ImpossibleSizeThrowsTheOutOfMemoryErrorAndKeepsTheStore) {
    CBufferStorage<false, 8> store(40);
    store.data()[0] = 'k';
    try {
        // The size rounds to the largest size_t, which cannot be allocated. The error is thrown as
        // a pointer to one shared object, hence the comparison by address, and the 64-byte store
        // must survive with its contents.
        store.SetMinimalSize(~std::size_t{0} - 3, false);
        FAIL() << "no throw";
    } catch (const ZAZ::CError* error) {
        EXPECT_EQ(error, ZAZ::CError::GetMemoryAllocateError());
        EXPECT_EQ(error->GetErrorCode(), 0x80308001u);
    }
    EXPECT_EQ(store.size(), 64u);
    EXPECT_EQ(store.data()[0], 'k');
}

TEST(Buffer, InlineElementsThenPowerOfTwoGrowth) {
    CBuffer<int, false, 2> ints;
    EXPECT_EQ(ints.capacity(), 2u);
    ints.push_back(1);
    ints.push_back(2);
    EXPECT_EQ(ints.capacity(), 2u);
    // A third int needs 12 bytes, more than the 8 inline ones; the 32-byte block then holds 8
    // ints.
    ints.push_back(3);
    EXPECT_EQ(ints.capacity(), 8u) << "8 inline bytes grow to a 32-byte block";
    EXPECT_EQ((std::vector<int>(ints.begin(), ints.end())), (std::vector<int>{1, 2, 3}));

    CBuffer<char, false, 0> bytes;
    EXPECT_EQ(bytes.capacity(), 8u) << "no inline count still gives 8 bytes";

    CBuffer<unsigned short, false, 256> text;
    EXPECT_EQ(text.GetStorage().size(), 512u);
}

TEST(Buffer, PushBackOfOwnElementSurvivesGrowth) {
    CBuffer<int, false, 2> ints;
    ints.push_back(7);
    ints.push_back(8);
    // The argument refers into the storage that this very call replaces, so its value must be
    // secured before the old storage is given up.
    ints.push_back(ints[0]);
    EXPECT_EQ(ints[2], 7);
}

TEST(Buffer, ConstructionFromSliceAndSizes) {
    const char text[] = "hello, buffers";
    CBuffer<char, false, 8> copy(ZAZ::CSlice<const char>(text, sizeof text));
    EXPECT_EQ(copy.size(), sizeof text);
    // The text takes 15 bytes with its terminator, past the 8 inline ones, so the smallest block
    // of 32 is used.
    EXPECT_EQ(copy.capacity(), 32u);
    EXPECT_STREQ(copy.data(), text);

    // The first argument is the element count, the second the capacity to provide, rounded up from
    // 100 to 128.
    CBuffer<unsigned char, false, 8> sized(3, 100);
    EXPECT_EQ(sized.size(), 3u);
    EXPECT_EQ(sized.capacity(), 128u);

    CBuffer<int, true, 2> cleared;
    cleared.SetSize(5);
    for (int value : cleared) EXPECT_EQ(value, 0);
    cleared[4] = 9;
    // Dropping to two elements clears the 9 stored at index 4, so growing again must not show it.
    cleared.SetSize(2);
    cleared.SetSize(5);
    EXPECT_EQ(cleared[4], 0) << "the clearing variant zeroes bytes beyond the count";

    CBuffer<int, false, 2> source(20);
    source[19] = 42;
    CBuffer<int, false, 2> target;
    target = std::move(source);
    EXPECT_EQ(target.size(), 20u);
    EXPECT_EQ(target[19], 42);
    EXPECT_EQ(source.size(), 0u);
}

struct Tracked {
    static inline int live = 0;
    std::string text;
    explicit Tracked(std::string t) : text(std::move(t)) { ++live; }
    Tracked(const Tracked& other) : text(other.text) { ++live; }
    // A moved-from object still gets destroyed, so the move constructor counts up like the others;
    // without that the count would fall below the number of living objects.
    Tracked(Tracked&& other) noexcept : text(std::move(other.text)) { ++live; }
    ~Tracked() { --live; }
};

TEST(ObjectBuffer, GrowsFromTheStepByDoublingAndDestroysEveryElement) {
    {
        ZAZ::CObjectBuffer<Tracked, false, 3> buffer;
        EXPECT_EQ(buffer.capacity(), 0u);
        for (int i = 0; i < 7; ++i) buffer.emplace_back(std::to_string(i));
        // Capacity starts at the step of 3 and doubles to 6 and then 12 for the seventh element.
        EXPECT_EQ(buffer.capacity(), 12u);
        EXPECT_EQ(Tracked::live, 7);
        EXPECT_EQ(buffer[6].text, "6");
        // Five elements are destroyed, and with shrinking asked for, the capacity falls back to
        // one step, 3.
        buffer.ShrinkSize(2, true);
        EXPECT_EQ(buffer.size(), 2u);
        EXPECT_EQ(buffer.capacity(), 3u);
        EXPECT_EQ(Tracked::live, 2);
        EXPECT_EQ(buffer[1].text, "1");
        // Capacity 0 destroys the remaining elements too. The buffer stays usable afterwards, and
        // its destructor must then release the element added last.
        buffer.Reallocate(0);
        EXPECT_EQ(buffer.capacity(), 0u);
        EXPECT_EQ(Tracked::live, 0);
        buffer.emplace_back("again");
    }
    EXPECT_EQ(Tracked::live, 0);
}

}  // namespace
