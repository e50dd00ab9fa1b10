#include "radeze/bsecoll.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "radeze/bsecrtl.h"

namespace ZAZ {

namespace {
constexpr std::int32_t kInitialTableSize = 32;
constexpr std::int32_t kEmptySlot = -1;

// The queues of a priority queue come from the C heap so that exhaustion
// throws the out-of-memory error like every other allocation here.
CQueue<long>* NewQueue() {
    return new (AllocateOrThrow(sizeof(CQueue<long>))) CQueue<long>();
}

void DestroyQueue(CQueue<long>* queue) {
    if (queue == nullptr) return;
    queue->~CQueue<long>();
    std::free(queue);
}
}  // namespace

namespace detail {
void FoldCase(char* text) {
    strlwr(text);
}
void FoldCase(unsigned short* text) {
    zaz_wcslwr(text);
}
}  // namespace detail

unsigned char CBasicMap::m_dummyForZeroSizedKey = 0;

CBasicMap::CBasicMap(const CBasicMap& other) {
    CopyFrom(other);
}

CBasicMap::CBasicMap(CBasicMap&& other) noexcept {
    TakeFrom(other);
}

CBasicMap& CBasicMap::operator=(const CBasicMap& other) {
    if (this != &other) {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

CBasicMap& CBasicMap::operator=(CBasicMap&& other) noexcept {
    if (this != &other) {
        Clear();
        TakeFrom(other);
    }
    return *this;
}

CBasicMap::~CBasicMap() {
    Clear();
}

// One-at-a-time hash on signed 32-bit arithmetic: the right shifts keep the
// sign, so that the slots (and with them the slot order of the table) are
// the same on every platform.
std::uint32_t CBasicMap::Hash(const unsigned char* key, std::size_t length) {
    auto shiftRight = [](std::uint32_t h, int bits) {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(h) >> bits);
    };
    std::uint32_t h = 0;
    for (std::size_t i = 0; i < length; ++i) {
        h = h * 1025u + key[i];
        h ^= shiftRight(h, 6);
    }
    h += h << 3;
    h ^= shiftRight(h, 11);
    h += h << 15;
    return h;
}

int CBasicMap::FindSlot(const void* key, std::size_t length, std::uint32_t hash) const {
    const std::uint32_t mask = static_cast<std::uint32_t>(m_nTableSize) - 1;
    for (std::uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
        std::int32_t row = m_pIndex[slot];
        if (row == kEmptySlot) return static_cast<int>(slot);
        const TEntry& entry = m_pEntries[row];
        if (entry.key != nullptr && entry.hash == hash && entry.length == length &&
            (length == 0 || std::memcmp(entry.key, key, length) == 0)) {
            return static_cast<int>(slot);
        }
    }
}

int CBasicMap::AddEntry(const void* key, std::size_t length, void* value) {
    if (m_nTableSize == 0) SetTableSize(kInitialTableSize);
    const std::uint32_t hash = Hash(static_cast<const unsigned char*>(key), length);
    int slot = FindSlot(key, length, hash);
    if (m_pIndex[slot] != kEmptySlot) {
        m_pEntries[m_pIndex[slot]].value = value;
        return m_pIndex[slot];
    }
    if (m_nEntryCount >= m_nTableSize / 2) {
        if (m_nTableSize > std::numeric_limits<std::int32_t>::max() / 2) ThrowMemoryAllocateError();
        SetTableSize(m_nTableSize * 2);
        slot = FindSlot(key, length, hash);
    }
    unsigned char* copy = &m_dummyForZeroSizedKey;
    if (length != 0) {
        copy = static_cast<unsigned char*>(AllocateOrThrow(length));
        std::memcpy(copy, key, length);
    }
    const std::int32_t row = m_nEntryCount++;
    m_pEntries[row] = TEntry{copy, length, value, hash};
    m_pIndex[slot] = row;
    ++m_nLiveCount;
    return row;
}

int CBasicMap::GetIndex(const void* key, std::size_t length) const {
    if (m_nTableSize == 0) return -1;
    const int slot = FindSlot(key, length, Hash(static_cast<const unsigned char*>(key), length));
    return m_pIndex[slot];
}

void* CBasicMap::Delete(const void* key, std::size_t length) {
    return DeleteAt(GetIndex(key, length));
}

void* CBasicMap::DeleteAt(int index) {
    if (!IsRow(index) || m_pEntries[index].key == nullptr) return nullptr;
    TEntry& entry = m_pEntries[index];
    void* value = entry.value;
    if (entry.length != 0) std::free(entry.key);
    entry = TEntry{nullptr, 0, nullptr, 0};
    --m_nLiveCount;
    return value;
}

void CBasicMap::Clear() {
    for (std::int32_t row = 0; row < m_nEntryCount; ++row) {
        if (m_pEntries[row].length != 0) std::free(m_pEntries[row].key);
    }
    std::free(m_pEntries);
    std::free(m_pIndex);
    m_pEntries = nullptr;
    m_pIndex = nullptr;
    m_nTableSize = 0;
    m_nEntryCount = 0;
    m_nLiveCount = 0;
}

int CBasicMap::NextLive(int index) const {
    while (index < m_nEntryCount && m_pEntries[index].key == nullptr) ++index;
    return index < m_nEntryCount ? index : m_nEntryCount;
}

// Re-places the live rows' slots, in old-slot order, into a fresh table of
// the given size; the rows stay where they are. On failure the map keeps its
// previous table.
void CBasicMap::SetTableSize(int slots) {
    auto* index =
        static_cast<std::int32_t*>(AllocateOrThrow(sizeof(std::int32_t) * static_cast<std::size_t>(slots)));
    TEntry* entries;
    try {
        entries = static_cast<TEntry*>(
            ReallocateOrThrow(m_pEntries, sizeof(TEntry) * static_cast<std::size_t>(slots / 2)));
    } catch (...) {
        std::free(index);
        throw;
    }
    m_pEntries = entries;
    std::memset(index, 0xFF, sizeof(std::int32_t) * static_cast<std::size_t>(slots));
    const std::uint32_t mask = static_cast<std::uint32_t>(slots) - 1;
    for (std::int32_t oldSlot = 0; oldSlot < m_nTableSize; ++oldSlot) {
        const std::int32_t row = m_pIndex[oldSlot];
        if (row == kEmptySlot || m_pEntries[row].key == nullptr) continue;
        std::uint32_t slot = m_pEntries[row].hash & mask;
        while (index[slot] != kEmptySlot) slot = (slot + 1) & mask;
        index[slot] = row;
    }
    std::free(m_pIndex);
    m_pIndex = index;
    m_nTableSize = slots;
}

// Same table size, rows in place (holes stay holes) and the same index table,
// so indices and iteration order agree with the source.
void CBasicMap::CopyFrom(const CBasicMap& other) {
    if (other.m_nTableSize == 0) return;
    SetTableSize(other.m_nTableSize);
    std::memcpy(m_pIndex, other.m_pIndex, sizeof(std::int32_t) * static_cast<std::size_t>(m_nTableSize));
    for (std::int32_t row = 0; row < other.m_nEntryCount; ++row) {
        TEntry entry = other.m_pEntries[row];
        if (entry.length != 0) {
            try {
                auto* copy = static_cast<unsigned char*>(AllocateOrThrow(entry.length));
                std::memcpy(copy, entry.key, entry.length);
                entry.key = copy;
            } catch (...) {
                Clear();
                throw;
            }
        }
        m_pEntries[row] = entry;
        m_nEntryCount = row + 1;
    }
    m_nLiveCount = other.m_nLiveCount;
}

void CBasicMap::TakeFrom(CBasicMap& other) {
    m_pEntries = std::exchange(other.m_pEntries, nullptr);
    m_pIndex = std::exchange(other.m_pIndex, nullptr);
    m_nTableSize = std::exchange(other.m_nTableSize, 0);
    m_nEntryCount = std::exchange(other.m_nEntryCount, 0);
    m_nLiveCount = std::exchange(other.m_nLiveCount, 0);
}

CQueue<long>::TNode* CQueue<long>::NewNode(long value) {
    auto* node = static_cast<TNode*>(AllocateOrThrow(sizeof(TNode)));
    node->value = value;
    node->next = nullptr;
    return node;
}

bool CQueue<long>::Push(long value) {
    if (m_nCount >= m_nMaxSize) return false;
    TNode* node = NewNode(value);
    if (m_pLast != nullptr) {
        m_pLast->next = node;
    } else {
        m_pFirst = node;
    }
    m_pLast = node;
    ++m_nCount;
    return true;
}

bool CQueue<long>::PushFront(long value) {
    if (m_nCount >= m_nMaxSize) return false;
    TNode* node = NewNode(value);
    node->next = m_pFirst;
    m_pFirst = node;
    if (m_pLast == nullptr) m_pLast = node;
    ++m_nCount;
    return true;
}

long CQueue<long>::Pop() {
    TNode* node = m_pFirst;
    if (node == nullptr) return 0;
    m_pFirst = node->next;
    if (m_pFirst == nullptr) m_pLast = nullptr;
    --m_nCount;
    long value = node->value;
    std::free(node);
    return value;
}

void CQueue<long>::Clear() {
    while (m_pFirst != nullptr) std::free(std::exchange(m_pFirst, m_pFirst->next));
    m_pLast = nullptr;
    m_nCount = 0;
}

bool CPriorityQueue<long>::Push(long value, int priority) {
    if (priority < 0 || m_nCount >= m_nMaxSize) return false;
    if (priority >= m_queues.size()) m_queues.SetSize(priority + 1);
    CQueue<long>*& queue = m_queues[priority];
    if (queue == nullptr) queue = NewQueue();
    if (!queue->Push(value)) return false;
    ++m_nCount;
    return true;
}

long CPriorityQueue<long>::Pop() {
    for (int priority = m_queues.size() - 1; priority >= 0; --priority) {
        CQueue<long>*& queue = m_queues[priority];
        if (queue == nullptr) continue;
        const bool hadValue = !queue->empty();
        const long value = queue->Pop();
        if (queue->empty()) {
            DestroyQueue(queue);
            queue = nullptr;
        }
        if (hadValue) {
            m_queues.SetSize(priority + 1);
            --m_nCount;
            return value;
        }
    }
    return 0;
}

long CPriorityQueue<long>::Peek() const {
    for (int priority = m_queues.size() - 1; priority >= 0; --priority) {
        if (const CQueue<long>* queue = m_queues[priority]; queue != nullptr && !queue->empty())
            return queue->Peek();
    }
    return 0;
}

void CPriorityQueue<long>::Clear() {
    for (CQueue<long>* queue : m_queues) DestroyQueue(queue);
    m_queues.Clear();
    m_nCount = 0;
}

std::uint64_t CPriorityQueue<long>::size(int priority) const {
    const CQueue<long>* queue = m_queues[priority];
    return queue != nullptr ? queue->size() : 0;
}

// The array, string-array and string-map instances in use, compiled whole
// here so that every member is checked before a caller needs it.
template class CBasicArray<void*>;
template class CBasicArray<double>;
template class CBasicArray<int>;
template class CBasicArray<unsigned long>;
template class CBasicArray<long long>;
template class CStringArray<char*>;
template class CStringArray<unsigned short*>;
template class CStringMap<char*>;
template class CStringMap<unsigned short*>;

}  // namespace ZAZ
