// Growable memory of the base library: byte storage that keeps small
// contents inside its owner, typed buffers over it, non-owning slices, and
// buffers of constructed objects.
//
// Contract: every allocation failure throws the static out-of-memory error as
// `const ZAZ::CError*` (see bseerror.h; never delete it) and leaves the
// storage being grown unchanged. Nothing else here throws.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace ZAZ {

// Throws the static out-of-memory error; the one exit of every failed
// allocation of the containers.
[[noreturn]] void ThrowMemoryAllocateError();

// malloc/realloc that throw the out-of-memory error instead of returning null.
void* AllocateOrThrow(std::size_t size);
void* ReallocateOrThrow(void* block, std::size_t size);

// Byte storage with N bytes inside the object; larger capacities live in a
// heap block of 32 << k bytes (or exactly the size asked of SetSize). While
// on the heap the first 8 inline bytes hold the heap capacity. With bClear,
// every byte the storage gains reads zero. The storage does not know how
// many bytes are in use: that is the owner's business.
template <bool bClear, std::size_t N>
class CBufferStorage {
public:
    static constexpr std::size_t kInlineBytes = N < 8 ? 8 : N;
    static constexpr std::size_t kAllOnes = std::numeric_limits<std::size_t>::max();

    explicit CBufferStorage(std::size_t size = 0) {
        if constexpr (bClear) std::memset(m_inline, 0, kInlineBytes);
        if (size > N) Realloc(N, ComputeSize(size));
    }

    CBufferStorage(const CBufferStorage& other) : CBufferStorage() { CopyFrom(other); }

    CBufferStorage(CBufferStorage&& other) noexcept { TakeFrom(other); }

    CBufferStorage& operator=(const CBufferStorage& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }

    CBufferStorage& operator=(CBufferStorage&& other) noexcept {
        if (this != &other) {
            FreeHeapBlock();
            TakeFrom(other);
        }
        return *this;
    }

    ~CBufferStorage() {
        FreeHeapBlock();
        if constexpr (bClear) std::memset(m_inline, 0, kInlineBytes);
    }

    // Capacity in bytes.
    std::size_t size() const { return IsInline() ? N : HeapCapacity(); }
    unsigned char* data() { return m_pData; }
    const unsigned char* data() const { return m_pData; }

    // N up to N; else the smallest 32 << k not below n; all ones when no
    // such power of two fits (its allocation then fails).
    static constexpr std::size_t ComputeSize(std::size_t n) {
        if (n <= N) return N;
        std::size_t capacity = 32;
        while (capacity < n) {
            if (capacity > kAllOnes / 2) return kAllOnes;
            capacity *= 2;
        }
        return capacity;
    }

    // Moves the contents into a capacity of newCapacity bytes (inline when it
    // is at most N, losing the bytes beyond N). oldCapacity is the current
    // capacity, as size() gives it.
    void Realloc(std::size_t oldCapacity, std::size_t newCapacity) {
        if (newCapacity > N) {
            unsigned char* block;
            if (IsInline()) {
                block = static_cast<unsigned char*>(AllocateOrThrow(newCapacity));
                std::memcpy(block, m_inline, N);
            } else {
                block = static_cast<unsigned char*>(ReallocateOrThrow(m_pData, newCapacity));
            }
            if constexpr (bClear) {
                if (newCapacity > oldCapacity) std::memset(block + oldCapacity, 0, newCapacity - oldCapacity);
            }
            SetHeapBlock(block, newCapacity);
        } else if (!IsInline()) {
            unsigned char* block = m_pData;
            std::memcpy(m_inline, block, N);
            std::free(block);
            m_pData = m_inline;
        }
    }

    // Capacity exactly size (but never below N); grows always, shrinks only
    // when asked.
    void SetSize(std::size_t size, bool shrink) {
        std::size_t capacity = this->size();
        if (size != capacity && (capacity < size || shrink)) Realloc(capacity, size);
    }

    // Capacity at least size by the power-of-two rule; with shrink, exactly
    // the rule's value. SetMinimalSize(0, true) returns the store inline.
    void SetMinimalSize(std::size_t size, bool shrink) {
        std::size_t capacity = this->size();
        if (shrink || capacity < size) {
            std::size_t target = ComputeSize(size);
            if (target != capacity && (capacity < target || shrink)) Realloc(capacity, target);
        }
        if constexpr (bClear) ClearFrom(size);
    }

private:
    bool IsInline() const { return m_pData == m_inline; }

    std::size_t HeapCapacity() const {
        std::uint64_t capacity;
        std::memcpy(&capacity, m_inline, sizeof capacity);
        return static_cast<std::size_t>(capacity);
    }

    void SetHeapBlock(unsigned char* block, std::size_t capacity) {
        std::uint64_t stored = capacity;
        std::memcpy(m_inline, &stored, sizeof stored);
        m_pData = block;
    }

    void FreeHeapBlock() {
        if (!IsInline()) std::free(m_pData);
        m_pData = m_inline;
    }

    void ClearFrom(std::size_t offset) {
        std::size_t capacity = size();
        if (offset < capacity) std::memset(m_pData + offset, 0, capacity - offset);
    }

    void CopyFrom(const CBufferStorage& other) {
        std::size_t bytes = other.size();
        SetSize(ComputeSize(bytes), true);
        std::memcpy(m_pData, other.m_pData, bytes);
        if constexpr (bClear) ClearFrom(bytes);
    }

    void TakeFrom(CBufferStorage& other) {
        std::memcpy(m_inline, other.m_inline, kInlineBytes);
        m_pData = other.IsInline() ? m_inline : other.m_pData;
        other.m_pData = other.m_inline;
    }

    alignas(8) unsigned char m_inline[kInlineBytes];
    unsigned char* m_pData = m_inline;
};

// Non-owning view of count elements; CSlice<const T> is read-only.
template <typename T>
class CSlice {
public:
    CSlice() = default;
    CSlice(T* data, std::size_t count) : m_pData(data), m_nCount(count) {}
    template <typename U, typename = std::enable_if_t<std::is_same_v<const U, T>>>
    CSlice(const CSlice<U>& other) : m_pData(other.data()), m_nCount(other.size()) {}

    T* data() const { return m_pData; }
    std::size_t size() const { return m_nCount; }
    T& operator[](std::size_t i) const { return m_pData[i]; }
    T* begin() const { return m_pData; }
    T* end() const { return m_pData + m_nCount; }

private:
    T* m_pData = nullptr;
    std::uint64_t m_nCount = 0;
};

namespace detail {
// Bytes of count elements of width bytes; all ones on overflow, which then
// fails as an allocation would.
inline std::size_t ElementBytes(std::size_t count, std::size_t width) {
    return count > std::numeric_limits<std::size_t>::max() / width ? std::numeric_limits<std::size_t>::max()
                                                                   : count * width;
}
}  // namespace detail

// Typed buffer of plain elements (copied bitwise) with N elements inside the
// object (8 bytes for N = 0) and an element count.
template <typename T, bool bClear, std::size_t N>
class CBuffer {
    static_assert(std::is_trivially_copyable_v<T>, "CBuffer holds plain elements only");

public:
    using Storage = CBufferStorage<bClear, N == 0 ? 8 : N * sizeof(T)>;

    explicit CBuffer(std::size_t count = 0, std::size_t minimumBytes = 0)
        : m_storage(std::max(detail::ElementBytes(count, sizeof(T)), minimumBytes)), m_nCount(count) {}

    explicit CBuffer(CSlice<const T> elements) : m_storage(detail::ElementBytes(elements.size(), sizeof(T))) {
        if (elements.size() != 0) std::memcpy(m_storage.data(), elements.data(), elements.size() * sizeof(T));
        m_nCount = elements.size();
    }

    CBuffer(const CBuffer&) = default;
    CBuffer& operator=(const CBuffer&) = default;
    CBuffer(CBuffer&& other) noexcept : m_storage(std::move(other.m_storage)), m_nCount(other.m_nCount) {
        other.m_nCount = 0;
    }
    CBuffer& operator=(CBuffer&& other) noexcept {
        m_storage = std::move(other.m_storage);
        m_nCount = other.m_nCount;
        other.m_nCount = 0;
        return *this;
    }

    T* data() { return reinterpret_cast<T*>(m_storage.data()); }
    const T* data() const { return reinterpret_cast<const T*>(m_storage.data()); }
    // Element count.
    std::size_t size() const { return m_nCount; }
    // Capacity in elements.
    std::size_t capacity() const { return m_storage.size() / sizeof(T); }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T* begin() { return data(); }
    T* end() { return data() + m_nCount; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + m_nCount; }
    Storage& GetStorage() { return m_storage; }

    // Sets the count, the storage sized as SetMinimalSize sizes it.
    void SetSize(std::size_t count, bool shrink = false) {
        m_storage.SetMinimalSize(detail::ElementBytes(count, sizeof(T)), shrink);
        m_nCount = count;
    }

    // Room for at least count elements; the element count stays unless the
    // storage shrank below it. With bClear the room past count reads zero.
    void SetMinimalSize(std::size_t count, bool shrink = false) {
        m_storage.SetMinimalSize(detail::ElementBytes(count, sizeof(T)), shrink);
        if (m_nCount > capacity()) m_nCount = capacity();
    }

    void push_back(const T& value) {
        std::size_t needed = detail::ElementBytes(m_nCount + 1, sizeof(T));
        if (m_storage.size() < needed) {
            T copy = value;  // value may live in this buffer
            m_storage.Realloc(m_storage.size(), Storage::ComputeSize(needed));
            data()[m_nCount++] = copy;
            return;
        }
        data()[m_nCount++] = value;
    }

private:
    Storage m_storage;
    std::uint64_t m_nCount = 0;
};

// Creates the library singleton if it does not exist yet (defined with it).
void EnsureLibraryCreated();

// Allocation policy of object buffers: C heap blocks, exhaustion thrown as
// the out-of-memory error. Buffers whose flag is set make sure the library
// singleton exists before every allocation and free, so that it outlives
// their first block.
template <bool bAlloc>
class CBufferAllocator {
public:
    static void* AllocateOrThrow(std::size_t size) {
        if constexpr (bAlloc) EnsureLibraryCreated();
        return ZAZ::AllocateOrThrow(size);
    }
    static void Free(void* block) {
        if constexpr (bAlloc) EnsureLibraryCreated();
        std::free(block);
    }
};

// Buffer of constructed objects: capacity 0 or N << k elements, elements
// copied or moved in order when the block changes.
template <typename T, bool bAlloc, std::size_t N>
class CObjectBuffer {
    static_assert(N > 0, "the growth step must be positive");
    using Allocator = CBufferAllocator<bAlloc>;

public:
    CObjectBuffer() = default;
    CObjectBuffer(const CObjectBuffer&) = delete;
    CObjectBuffer& operator=(const CObjectBuffer&) = delete;
    virtual ~CObjectBuffer() {
        DestroyFrom(0);
        Allocator::Free(m_pData);
    }

    std::size_t size() const { return m_nCount; }
    std::size_t capacity() const { return m_nCapacity; }
    T* data() { return m_pData; }
    const T* data() const { return m_pData; }
    T& operator[](std::size_t i) { return m_pData[i]; }
    const T& operator[](std::size_t i) const { return m_pData[i]; }

    // Capacity 0 for n = 0 (elements destroyed), else the smallest N << k not
    // below n; fewer elements than the count are never kept.
    void Reallocate(std::size_t n) {
        if (n == 0) {
            DestroyFrom(0);
            Allocator::Free(m_pData);
            m_pData = nullptr;
            m_nCapacity = 0;
            return;
        }
        std::size_t capacity = GrowthCapacity(n < m_nCount ? m_nCount : n);
        if (capacity == m_nCapacity) return;
        T* block = static_cast<T*>(Allocator::AllocateOrThrow(detail::ElementBytes(capacity, sizeof(T))));
        for (std::size_t i = 0; i < m_nCount; ++i) {
            new (block + i) T(std::move_if_noexcept(m_pData[i]));
            m_pData[i].~T();
        }
        Allocator::Free(m_pData);
        m_pData = block;
        m_nCapacity = capacity;
    }

    // Destroys the elements from start on; with release the block shrinks.
    void ShrinkSize(std::size_t start, bool release) {
        if (start > m_nCount) return;
        DestroyFrom(start);
        if (release) Reallocate(start);
    }

    template <typename... Args>
    T& emplace_back(Args&&... args) {
        if (m_nCount == m_nCapacity) Reallocate(m_nCount + 1);
        T* element = new (m_pData + m_nCount) T(std::forward<Args>(args)...);
        ++m_nCount;
        return *element;
    }

private:
    static std::size_t GrowthCapacity(std::size_t n) {
        std::size_t capacity = N;
        while (capacity < n) {
            if (capacity > std::numeric_limits<std::size_t>::max() / 2)
                return std::numeric_limits<std::size_t>::max();
            capacity *= 2;
        }
        return capacity;
    }

    void DestroyFrom(std::size_t start) {
        for (std::size_t i = start; i < m_nCount; ++i) m_pData[i].~T();
        if (start < m_nCount) m_nCount = start;
    }

    std::size_t m_nCount = 0;
    std::size_t m_nCapacity = 0;
    T* m_pData = nullptr;
};

}  // namespace ZAZ
