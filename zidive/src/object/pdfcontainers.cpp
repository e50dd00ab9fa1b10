#include "zidive/object/pdfcontainers.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace PDF {
namespace {

// Takes a reference for a container slot.
CObject* Retain(const CObjectPtr& value) {
    CObject* object = value.Get();
    ZAZ::detail::AddRefObject(object);
    return object;
}

void Release(CObject* object) {
    ZAZ::detail::ReleaseObject(object);
}

}  // namespace

// ---------------------------------------------------------------- arrays

void CArrayObject::OnSetAt(int index, const CObjectPtr& value) {
    if (index < 0 || index >= m_elements.size()) return;
    Release(std::exchange(m_elements[index], Retain(value)));
}

void CArrayObject::OnAdd(const CObjectPtr& value) {
    CObject* object = Retain(value);
    try {
        m_elements.push_back(object);
    } catch (...) {
        Release(object);
        throw;
    }
}

void CArrayObject::OnSetSize(int size) {
    if (size < 0) size = 0;
    for (int i = m_elements.size() - 1; i >= size; --i) Release(std::exchange(m_elements[i], nullptr));
    m_elements.SetSize(size);
}

void CArrayObject::OnDelete(int index) {
    if (index < 0 || index >= m_elements.size()) return;
    CObject* removed = m_elements[index];
    m_elements.Delete(index);
    Release(removed);
}

// ---------------------------------------------------------------- dictionaries

namespace {

// Up to this many positions a search from start to end is faster than a hash
// index, and the usual dictionary has fewer.
constexpr int kMaxLinearSearch = 8;
constexpr std::int32_t kFirstCapacity = 4;
constexpr std::int32_t kEmptySlot = -1;

// Every key text a dictionary holds follows one byte that tells who owns the
// text: the shared set, or the dictionary with a copy of its own.
enum : char { kSharedText = 0, kOwnText = 1 };

// A copy of key (length bytes and its terminator) after its owner byte; null
// when memory is exhausted.
char* CopyKey(const char* key, std::size_t length, char owner) {
    auto* block = static_cast<char*>(std::malloc(length + 2));
    if (block == nullptr) return nullptr;
    block[0] = owner;
    std::memcpy(block + 1, key, length + 1);
    return block + 1;
}

void FreeKey(const char* key) {
    if (key != nullptr && key[-1] == kOwnText) std::free(const_cast<char*>(key - 1));
}

// Keys shared by every dictionary of the process. Files repeat the same few
// dozen keys (and resource names) in nearly every dictionary, and one shared
// copy each spares a heap block per entry. The set only grows, and only up to
// kMaxSharedKeys keys of at most kMaxSharedKeyLength bytes, so that a file of
// endless distinct keys cannot make it grow without bound: other keys get a
// copy of their own. Threads share it without a lock: a slot, once filled,
// never changes.
class CSharedKeys {
public:
    // The shared copy of key, made on first use; null when the key is not
    // shared.
    static const char* Get(const char* key, std::size_t length, std::uint32_t hash) {
        if (length > kMaxSharedKeyLength) return nullptr;
        char* made = nullptr;
        for (std::uint32_t slot = hash & kSlotMask;; slot = (slot + 1) & kSlotMask) {
            const char* shared = s_slots[slot].load(std::memory_order_acquire);
            if (shared == nullptr) {
                if (made == nullptr && (made = Make(key, length)) == nullptr) return nullptr;
                if (s_slots[slot].compare_exchange_strong(shared, made, std::memory_order_acq_rel,
                                                          std::memory_order_acquire))
                    return made;
                // Another thread filled the slot first: shared is its key.
            }
            if (std::strcmp(shared, key) == 0) {
                Unmake(made);
                return shared;
            }
        }
    }

private:
    // Real files use a few hundred distinct keys; at least a quarter of the
    // slots stay empty, so that probes stay short.
    static constexpr std::uint32_t kSlots = 16384;
    static constexpr std::uint32_t kSlotMask = kSlots - 1;
    static constexpr int kMaxSharedKeys = kSlots * 3 / 4;
    // Longer keys are rare and mostly unique.
    static constexpr std::size_t kMaxSharedKeyLength = 47;

    // A copy counted against the limit; null when the set is full or memory
    // is exhausted.
    static char* Make(const char* key, std::size_t length) {
        if (s_count.fetch_add(1, std::memory_order_relaxed) >= kMaxSharedKeys) {
            s_count.fetch_sub(1, std::memory_order_relaxed);
            return nullptr;
        }
        char* copy = CopyKey(key, length, kSharedText);
        if (copy == nullptr) s_count.fetch_sub(1, std::memory_order_relaxed);
        return copy;
    }
    static void Unmake(char* copy) {
        if (copy == nullptr) return;
        std::free(copy - 1);
        s_count.fetch_sub(1, std::memory_order_relaxed);
    }

    static inline std::atomic<const char*> s_slots[kSlots] = {};
    static inline std::atomic<int> s_count = 0;
};

}  // namespace

// FNV-1a.
CDictionaryObject::TKeyMeasure CDictionaryObject::Measure(const char* key) {
    std::uint32_t hash = 2166136261u;
    std::size_t length = 0;
    for (; key[length] != 0; ++length) hash = (hash ^ static_cast<unsigned char>(key[length])) * 16777619u;
    return {length, hash};
}

CDictionaryObject::~CDictionaryObject() {
    Clear();
    std::free(m_pExtra);
}

CDictionaryObject::TExtra& CDictionaryObject::Extra() {
    if (m_pExtra == nullptr)
        m_pExtra = new (ZAZ::AllocateOrThrow(sizeof(TExtra))) TExtra{nullptr, nullptr, 0};
    return *m_pExtra;
}

void CDictionaryObject::OnSetUserData(void* data) {
    if (data != nullptr || m_pExtra != nullptr) Extra().userData = data;
}

int CDictionaryObject::SkipEmpty(int position) const {
    while (position < m_nEnd && m_pEntries[position].value == nullptr) ++position;
    return position < m_nEnd ? position : m_nEnd;
}

int CDictionaryObject::Locate(const char* key, std::uint32_t hash) const {
    const auto matches = [&](std::int32_t position) {
        const TEntry& entry = m_pEntries[position];
        // Keys are mostly the shared texts, and differ mostly at their first
        // byte: both are told before the texts are compared.
        return entry.key != nullptr &&
               (entry.key == key || (entry.key[0] == key[0] && std::strcmp(entry.key, key) == 0));
    };
    const std::int32_t* index = Index();
    if (index == nullptr) {
        for (std::int32_t position = 0; position < m_nEnd; ++position)
            if (matches(position)) return position;
        return -1;
    }
    const auto mask = static_cast<std::uint32_t>(IndexSize() - 1);
    for (std::uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::int32_t position = index[slot];
        if (position == kEmptySlot) return -1;
        // A hole keeps its slot until the index is rebuilt.
        if (matches(position)) return position;
    }
}

CObject* CDictionaryObject::Find(const char* key) const {
    return key != nullptr ? ValueAt(Locate(key, Measure(key).hash)) : nullptr;
}

int CDictionaryObject::OnGetIndex(const char* key) {
    if (key == nullptr) return -1;
    const int position = Locate(key, Measure(key).hash);
    return ValueAt(position) != nullptr ? position : -1;
}

void CDictionaryObject::Grow() {
    if (m_nCapacity > std::numeric_limits<std::int32_t>::max() / 2) ZAZ::ThrowMemoryAllocateError();
    const std::int32_t capacity = m_nCapacity == 0 ? kFirstCapacity : m_nCapacity * 2;
    m_pEntries = static_cast<TEntry*>(
        ZAZ::ReallocateOrThrow(m_pEntries, sizeof(TEntry) * static_cast<std::size_t>(capacity)));
    m_nCapacity = capacity;
}

void CDictionaryObject::IndexPosition(int position) {
    const auto mask = static_cast<std::uint32_t>(m_pExtra->indexSize - 1);
    std::int32_t* index = m_pExtra->index;
    std::uint32_t slot = Measure(m_pEntries[position].key).hash & mask;
    while (index[slot] != kEmptySlot) slot = (slot + 1) & mask;
    index[slot] = position;
}

// Room for twice as many positions as there are, at most half the slots in
// use; holes are left out. On failure the old index stays.
void CDictionaryObject::BuildIndex() {
    TExtra& extra = Extra();
    std::int32_t size = 32;
    while (size < 4LL * (m_nEnd + 1)) {
        if (size > std::numeric_limits<std::int32_t>::max() / 2) ZAZ::ThrowMemoryAllocateError();
        size *= 2;
    }
    auto* index = static_cast<std::int32_t*>(
        ZAZ::AllocateOrThrow(sizeof(std::int32_t) * static_cast<std::size_t>(size)));
    std::memset(index, 0xFF, sizeof(std::int32_t) * static_cast<std::size_t>(size));
    std::free(std::exchange(extra.index, index));
    extra.indexSize = size;
    for (std::int32_t position = 0; position < m_nEnd; ++position)
        if (m_pEntries[position].key != nullptr) IndexPosition(position);
}

int CDictionaryObject::Append(const char* key, const TKeyMeasure& measure, CObject* value) {
    if (m_nEnd == m_nCapacity) Grow();
    if (m_nEnd >= kMaxLinearSearch && 2 * (m_nEnd + 1) > IndexSize()) BuildIndex();
    const char* shared = CSharedKeys::Get(key, measure.length, measure.hash);
    const char* stored = shared != nullptr ? shared : CopyKey(key, measure.length, kOwnText);
    if (stored == nullptr) ZAZ::ThrowMemoryAllocateError();
    const int position = m_nEnd++;
    m_pEntries[position] = TEntry{stored, value};
    ++m_nCount;
    if (Index() != nullptr) IndexPosition(position);
    return position;
}

int CDictionaryObject::OnAddEntry(const char* key, const CObjectPtr& value) {
    if (key == nullptr) return -1;
    CObject* object = Retain(value);
    const TKeyMeasure measure = Measure(key);
    const int position = Locate(key, measure.hash);
    if (position >= 0) {
        Release(std::exchange(m_pEntries[position].value, object));
        return position;
    }
    try {
        return Append(key, measure, object);
    } catch (...) {
        Release(object);
        throw;
    }
}

void CDictionaryObject::OnDeleteEntry(const char* key) {
    if (key == nullptr) return;
    const int position = Locate(key, Measure(key).hash);
    if (position < 0) return;
    TEntry& entry = m_pEntries[position];
    CObject* value = entry.value;
    FreeKey(entry.key);
    entry = TEntry{nullptr, nullptr};
    --m_nCount;
    Release(value);
}

void CDictionaryObject::Compact() {
    if (m_nCapacity == m_nEnd) return;
    if (m_nEnd == 0) {
        std::free(std::exchange(m_pEntries, nullptr));
    } else if (auto* entries = static_cast<TEntry*>(
                   std::realloc(m_pEntries, sizeof(TEntry) * static_cast<std::size_t>(m_nEnd)))) {
        m_pEntries = entries;
    } else {
        return;  // the larger block stays
    }
    m_nCapacity = m_nEnd;
}

// Detached first: releasing a value may run code that reads this dictionary.
void CDictionaryObject::Clear() {
    TEntry* entries = std::exchange(m_pEntries, nullptr);
    const std::int32_t end = std::exchange(m_nEnd, 0);
    if (m_pExtra != nullptr) {
        std::free(std::exchange(m_pExtra->index, nullptr));
        m_pExtra->indexSize = 0;
    }
    m_nCapacity = m_nCount = 0;
    for (std::int32_t position = 0; position < end; ++position) {
        FreeKey(entries[position].key);
        Release(entries[position].value);
    }
    std::free(entries);
}

}  // namespace PDF
