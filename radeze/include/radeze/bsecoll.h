// The library's containers: arrays of plain values and of owned strings, the
// open-addressing hash map on which every map and set is built, and bounded
// first-in-first-out and priority queues.
//
// Contract: maps iterate in order of first insertion; row indices are stable
// handles while the map lives. Lookups of absent keys give -1 or null, array
// indices outside the array give a shared element that reads as zero, empty
// queues give 0. Allocation failures throw the static out-of-memory error as
// `const ZAZ::CError*`; nothing else throws. Keys and owned strings are
// copied into the container; values of pointer maps are borrowed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "radeze/bsebuffer.h"
#include "radeze/bsecommon.h"

namespace ZAZ {

namespace detail {
// Units of a terminated text before its terminator; 0 for null.
template <typename C>
std::size_t TextLength(const C* text) {
    if (text == nullptr) return 0;
    std::size_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

// Heap copy (malloc) of a terminated text, null for null; throws the
// out-of-memory error.
template <typename C>
C* DuplicateText(const C* text) {
    if (text == nullptr) return nullptr;
    std::size_t bytes = (TextLength(text) + 1) * sizeof(C);
    C* copy = static_cast<C*>(AllocateOrThrow(bytes));
    std::memcpy(copy, text, bytes);
    return copy;
}

// Unit-by-unit comparison of terminated texts; null sorts before any text.
template <typename C>
int CompareTexts(const C* a, const C* b) {
    if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
    using U = std::make_unsigned_t<C>;
    for (;; ++a, ++b) {
        U ua = static_cast<U>(*a), ub = static_cast<U>(*b);
        if (ua != ub) return ua < ub ? -1 : 1;
        if (ua == 0) return 0;
    }
}
}  // namespace detail

// Growable array of plain values with signed 32-bit indices. Reading outside
// the array gives the static element `null`, which reads as zero.
template <typename T>
class CBasicArray {
    static_assert(std::is_trivially_copyable_v<T>, "CBasicArray holds plain values only");
    using Storage = CBufferStorage<false, 8>;

public:
    // One per thread, so that re-zeroing it never races with another thread.
    static inline thread_local T null{};

    CBasicArray() = default;
    CBasicArray(const CBasicArray& other) : m_storage(other.m_storage), m_nCount(other.m_nCount) {}
    CBasicArray(CBasicArray&& other) noexcept
        : m_storage(std::move(other.m_storage)), m_nCount(other.m_nCount) {
        other.m_nCount = 0;
    }
    CBasicArray& operator=(const CBasicArray& other) {
        if (this != &other) {
            m_storage = other.m_storage;
            m_nCount = other.m_nCount;
        }
        return *this;
    }
    CBasicArray& operator=(CBasicArray&& other) noexcept {
        if (this != &other) {
            m_storage = std::move(other.m_storage);
            m_nCount = other.m_nCount;
            other.m_nCount = 0;
        }
        return *this;
    }

    // A write through the reference of an index outside the array lands in
    // `null`, which is zeroed again each time it is handed out.
    T& operator[](int i) { return Contains(i) ? data()[i] : (null = T{}); }
    const T& operator[](int i) const { return Contains(i) ? data()[i] : (null = T{}); }

    int size() const { return static_cast<int>(m_nCount); }
    T* begin() { return data(); }
    T* end() { return data() + m_nCount; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + m_nCount; }

    // Count n (negative counts as 0), capacity exactly the storage rule's
    // value; new elements are zero.
    void SetSize(int n) {
        std::size_t count = n < 0 ? 0 : static_cast<std::size_t>(n);
        m_storage.SetMinimalSize(count * sizeof(T), true);
        if (count > m_nCount)
            std::memset(static_cast<void*>(data() + m_nCount), 0, (count - m_nCount) * sizeof(T));
        m_nCount = count;
    }

    void Clear() {
        m_nCount = 0;
        m_storage.SetMinimalSize(0, true);
    }

    void push_back(const T& value) {
        T copy = value;  // value may live in this array
        Grow();
        data()[m_nCount++] = copy;
    }

    // Opens a zero element at i (0 <= i <= count); other indices change
    // nothing.
    void Insert(int i) {
        if (i < 0 || static_cast<std::size_t>(i) > m_nCount) return;
        Grow();
        T* elements = data();
        std::memmove(static_cast<void*>(elements + i + 1), elements + i, (m_nCount - i) * sizeof(T));
        std::memset(static_cast<void*>(elements + i), 0, sizeof(T));
        ++m_nCount;
    }

    // Removes element i and shrinks the capacity to the rule's value; other
    // indices change nothing.
    void Delete(int i) {
        if (!Contains(i)) return;
        T* elements = data();
        std::memmove(static_cast<void*>(elements + i), elements + i + 1, (m_nCount - i - 1) * sizeof(T));
        --m_nCount;
        m_storage.SetMinimalSize(m_nCount * sizeof(T), true);
    }

    // Index of the first element equal to value, or the count.
    int Find(const T& value) const {
        for (std::size_t i = 0; i < m_nCount; ++i) {
            if (data()[i] == value) return static_cast<int>(i);
        }
        return size();
    }

    // Ascending; a NaN compares equal to everything.
    static int compare(const void* a, const void* b) {
        const T& x = *static_cast<const T*>(a);
        const T& y = *static_cast<const T*>(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    void Sort() { Sort(compare); }
    void Sort(int (*compareElements)(const void*, const void*)) {
        if (m_nCount > 1) std::qsort(data(), m_nCount, sizeof(T), compareElements);
    }

private:
    bool Contains(int i) const { return i >= 0 && static_cast<std::size_t>(i) < m_nCount; }
    T* data() { return reinterpret_cast<T*>(m_storage.data()); }
    const T* data() const { return reinterpret_cast<const T*>(m_storage.data()); }

    // Room for one more element; the count must stay a signed 32-bit value.
    void Grow() {
        if (m_nCount >= static_cast<std::size_t>(std::numeric_limits<int>::max())) ThrowMemoryAllocateError();
        std::size_t needed = (m_nCount + 1) * sizeof(T);
        if (m_storage.size() < needed) m_storage.Realloc(m_storage.size(), Storage::ComputeSize(needed));
    }

    Storage m_storage;
    std::uint64_t m_nCount = 0;
};

template <typename S>
class CStringArray;

// Array of owned heap copies of terminated texts (char* or unsigned short*);
// an element may be null.
template <typename C>
class CStringArray<C*> {
public:
    CStringArray() = default;
    CStringArray(const CStringArray& other) { CopyFrom(other); }
    CStringArray& operator=(const CStringArray& other) {
        if (this != &other) {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }
    ~CStringArray() { Clear(); }

    // The string at i, or null outside the array.
    C* operator[](int i) const { return m_array[i]; }
    int size() const { return m_array.size(); }
    C** begin() { return m_array.begin(); }
    C** end() { return m_array.end(); }
    C* const* begin() const { return m_array.begin(); }
    C* const* end() const { return m_array.end(); }

    // Appends a copy of text (null stays null) and returns the copy.
    C* Add(const C* text) {
        C* copy = detail::DuplicateText(text);
        try {
            m_array.push_back(copy);
        } catch (...) {
            std::free(copy);
            throw;
        }
        return copy;
    }

    // Opens a null element at i (0 <= i <= count) and returns it; outside
    // that range the shared null element.
    C*& Insert(int i) {
        int before = m_array.size();
        m_array.Insert(i);
        return m_array.size() == before ? (CBasicArray<C*>::null = nullptr) : m_array[i];
    }

    // Replaces the string at i by a copy of text; outside the array nothing
    // happens.
    void SetAt(int i, const C* text) {
        if (i < 0 || i >= m_array.size()) return;
        C* copy = detail::DuplicateText(text);
        std::free(m_array[i]);
        m_array[i] = copy;
    }

    void Delete(int i) {
        if (i < 0 || i >= m_array.size()) return;
        std::free(m_array[i]);
        m_array.Delete(i);
    }

    // Frees the strings from n on; new elements are null.
    void SetSize(int n) {
        for (int i = n < 0 ? 0 : n; i < m_array.size(); ++i) std::free(m_array[i]);
        m_array.SetSize(n);
    }

    void Clear() { SetSize(0); }

    // Index of the first element with the same text (null finds null), or the
    // count.
    int Find(const C* text) const {
        for (int i = 0; i < m_array.size(); ++i) {
            const C* element = m_array[i];
            if ((element == nullptr) == (text == nullptr) && detail::CompareTexts(element, text) == 0)
                return i;
        }
        return m_array.size();
    }

    // Ascending by unit values, null elements first.
    void Sort() {
        m_array.Sort([](const void* a, const void* b) {
            return detail::CompareTexts(*static_cast<C* const*>(a), *static_cast<C* const*>(b));
        });
    }

private:
    void CopyFrom(const CStringArray& other) {
        m_array.SetSize(other.size());
        for (int i = 0; i < other.size(); ++i) m_array[i] = detail::DuplicateText(other[i]);
    }

    CBasicArray<C*> m_array;
};

// Open-addressing hash map from copied byte-string keys to untyped values it
// does not own. Rows are appended in insertion order and never move; a
// deleted key leaves a hole (null key) that is skipped by iteration and never
// reused. The table starts at 32 slots and doubles when the rows (holes
// included) reach half of it, so probes stay short.
class CBasicMap {
public:
    // Shared key of every zero-length entry.
    static unsigned char m_dummyForZeroSizedKey;

    CBasicMap() = default;
    CBasicMap(const CBasicMap& other);
    CBasicMap(CBasicMap&& other) noexcept;
    CBasicMap& operator=(const CBasicMap& other);
    CBasicMap& operator=(CBasicMap&& other) noexcept;
    ~CBasicMap();

    // Adds the key or replaces its value; returns the key's row index.
    int AddEntry(const void* key, std::size_t length, void* value);
    // Row index of the key, or -1.
    int GetIndex(const void* key, std::size_t length) const;
    // Removes the key and returns its value; null when absent.
    void* Delete(const void* key, std::size_t length);
    // Removes the live row at index without searching its key, the slot
    // that found it staying as Delete leaves it; returns its value, null for
    // a hole or an index outside the rows.
    void* DeleteAt(int index);
    void Clear();

    // Number of live keys.
    int GetCount() const { return m_nLiveCount; }
    // Number of slots: 0 before the first insertion, then 32 << k.
    int GetTableSize() const { return m_nTableSize; }
    int GetBegin() const { return NextLive(0); }
    int GetNext(int index) const { return NextLive(index < 0 ? 0 : index + 1); }
    int GetEnd() const { return m_nEntryCount; }

    // The row at index: key bytes (null in a hole or outside the rows), key
    // length and value.
    const void* GetKey(int index) const { return IsRow(index) ? m_pEntries[index].key : nullptr; }
    std::size_t GetKeyLength(int index) const { return IsRow(index) ? m_pEntries[index].length : 0; }
    void* GetValue(int index) const { return IsRow(index) ? m_pEntries[index].value : nullptr; }
    // Replaces the value of a live row; other indices change nothing.
    void SetValue(int index, void* value) {
        if (IsRow(index) && m_pEntries[index].key != nullptr) m_pEntries[index].value = value;
    }

private:
    struct TEntry {
        unsigned char* key;
        std::uint64_t length;
        void* value;
        std::uint32_t hash;
    };

    static std::uint32_t Hash(const unsigned char* key, std::size_t length);
    bool IsRow(int index) const { return index >= 0 && index < m_nEntryCount; }
    int NextLive(int index) const;
    // Slot holding the key's row, or the empty slot where it would go.
    int FindSlot(const void* key, std::size_t length, std::uint32_t hash) const;
    void SetTableSize(int slots);
    void CopyFrom(const CBasicMap& other);
    void TakeFrom(CBasicMap& other);

    TEntry* m_pEntries = nullptr;
    std::int32_t* m_pIndex = nullptr;
    std::int32_t m_nTableSize = 0;
    std::int32_t m_nEntryCount = 0;
    std::int32_t m_nLiveCount = 0;
};

// Set of pointer values, keyed by the pointer's 8 bytes; the value of each
// entry is the pointer itself.
class CBasicPtrSet : public CBasicMap {
public:
    using CBasicMap::AddEntry;
    using CBasicMap::Delete;
    using CBasicMap::GetIndex;

    int AddEntry(const void* pointer) {
        return AddEntry(&pointer, sizeof pointer, const_cast<void*>(pointer));
    }
    int GetIndex(const void* pointer) const { return GetIndex(&pointer, sizeof pointer); }
    bool Contains(const void* pointer) const { return GetIndex(pointer) >= 0; }
    void* Delete(const void* pointer) { return Delete(&pointer, sizeof pointer); }
};

namespace detail {
// Row iteration that every typed map offers over its underlying map.
class CMapBase {
public:
    int GetCount() const { return m_map.GetCount(); }
    int GetBegin() const { return m_map.GetBegin(); }
    int GetNext(int index) const { return m_map.GetNext(index); }
    int GetEnd() const { return m_map.GetEnd(); }

protected:
    CBasicMap m_map;
};
}  // namespace detail

template <typename K>
class CStringMap;

// Map from copied text keys to owned copies of text values. The key bytes
// are the text with its terminator.
template <typename C>
class CStringMap<C*> : public detail::CMapBase {
public:
    CStringMap() = default;
    CStringMap(const CStringMap& other) : CMapBase() { CopyFrom(other); }
    CStringMap& operator=(const CStringMap& other) {
        if (this != &other) {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }
    ~CStringMap() { Clear(); }

    // Stores a copy of value (not null) under key, freeing the value it
    // replaces; returns the row index.
    int AddEntry(const C* key, const C* value) {
        C* copy = detail::DuplicateText(value);
        int index = m_map.GetIndex(key, KeyBytes(key));
        if (index >= 0) {
            std::free(m_map.GetValue(index));
            m_map.SetValue(index, copy);
            return index;
        }
        try {
            return m_map.AddEntry(key, KeyBytes(key), copy);
        } catch (...) {
            std::free(copy);
            throw;
        }
    }

    // The map's copy of the key's value, or null.
    const C* operator[](const C* key) const { return GetValue(m_map.GetIndex(key, KeyBytes(key))); }
    int GetIndex(const C* key) const { return m_map.GetIndex(key, KeyBytes(key)); }

    void Delete(const C* key) { std::free(m_map.Delete(key, KeyBytes(key))); }

    void Clear() {
        for (int i = m_map.GetBegin(); i != m_map.GetEnd(); i = m_map.GetNext(i))
            std::free(m_map.GetValue(i));
        m_map.Clear();
    }

    const C* GetKey(int index) const { return static_cast<const C*>(m_map.GetKey(index)); }
    const C* GetValue(int index) const { return static_cast<const C*>(m_map.GetValue(index)); }

private:
    static std::size_t KeyBytes(const C* key) { return (detail::TextLength(key) + 1) * sizeof(C); }

    // Live entries only, in iteration order: the copy has no holes.
    void CopyFrom(const CStringMap& other) {
        for (int i = other.GetBegin(); i != other.GetEnd(); i = other.GetNext(i)) {
            AddEntry(other.GetKey(i), other.GetValue(i));
        }
    }
};

template <typename K, typename V>
class CPtrMap;

// Map from copied text keys (with their terminator) to borrowed pointers.
template <typename C, typename V>
class CPtrMap<C*, V> : public detail::CMapBase {
    static_assert(std::is_pointer_v<V>, "CPtrMap values are pointers");

public:
    int AddEntry(const C* key, V value) { return m_map.AddEntry(key, KeyBytes(key), ToUntyped(value)); }
    // The stored pointer, or null.
    V operator[](const C* key) const { return GetValue(GetIndex(key)); }
    int GetIndex(const C* key) const { return m_map.GetIndex(key, KeyBytes(key)); }
    V Delete(const C* key) { return static_cast<V>(m_map.Delete(key, KeyBytes(key))); }
    void Clear() { m_map.Clear(); }

    const C* GetKey(int index) const { return static_cast<const C*>(m_map.GetKey(index)); }
    V GetValue(int index) const { return static_cast<V>(m_map.GetValue(index)); }

private:
    static std::size_t KeyBytes(const C* key) { return (detail::TextLength(key) + 1) * sizeof(C); }
    static void* ToUntyped(V value) { return const_cast<void*>(static_cast<const void*>(value)); }
};

// Map keyed by the bytes of a plain value (pointer or integer) to borrowed
// pointers.
template <typename K, typename V>
class CValueKeyPtrMap : public detail::CMapBase {
    static_assert(std::is_trivially_copyable_v<K>, "CValueKeyPtrMap keys are plain values");
    static_assert(std::is_pointer_v<V>, "CValueKeyPtrMap values are pointers");

public:
    int AddEntry(K key, V value) { return m_map.AddEntry(&key, sizeof key, ToUntyped(value)); }
    // The stored pointer, or null.
    V operator[](K key) const { return GetValue(GetIndex(key)); }
    V GetEntry(K key) const { return (*this)[key]; }
    int GetIndex(K key) const { return m_map.GetIndex(&key, sizeof key); }
    V Delete(K key) { return static_cast<V>(m_map.Delete(&key, sizeof key)); }
    void Clear() { m_map.Clear(); }

    // The key of a live row; a zero key for holes and other indices.
    K GetKey(int index) const {
        K key{};
        if (const void* bytes = m_map.GetKey(index); bytes != nullptr) std::memcpy(&key, bytes, sizeof key);
        return key;
    }
    V GetValue(int index) const { return static_cast<V>(m_map.GetValue(index)); }

private:
    static void* ToUntyped(V value) { return const_cast<void*>(static_cast<const void*>(value)); }
};

namespace detail {
// Lower-cases text in place by the fixed case mappings of the base runtime
// (strlwr for 8-bit text, zaz_wcslwr for UTF-16), never by the locale.
void FoldCase(char* text);
void FoldCase(unsigned short* text);

// A lower-cased copy of a key (null reads as empty), kept inside the object
// for the usual short keys.
template <typename C>
class CFoldedKey {
public:
    explicit CFoldedKey(const C* key) {
        const std::size_t length = TextLength(key);
        m_units.SetSize(length + 1);
        if (length != 0) std::memcpy(m_units.data(), key, length * sizeof(C));
        m_units[length] = 0;
        FoldCase(m_units.data());
    }
    const C* data() const { return m_units.data(); }
    // Key bytes of the underlying map: the text with its terminator.
    std::size_t bytes() const { return m_units.size() * sizeof(C); }

private:
    CBuffer<C, false, 64 / sizeof(C)> m_units;
};

// Base of the maps whose keys are looked up folded to lower case.
template <typename C>
class CFoldedMapBase : public CMapBase {
public:
    int GetIndex(const C* key) const {
        const CFoldedKey<C> folded(key);
        return m_map.GetIndex(folded.data(), folded.bytes());
    }
};
}  // namespace detail

template <typename K, typename V>
class CCIPtrMap;

// Map from text keys looked up without regard to case to borrowed pointers.
// The underlying map is keyed by the lower-cased key; each entry keeps the
// key as it was last given. Iteration is in order of first insertion.
template <typename C, typename V>
class CCIPtrMap<C*, V> : public detail::CFoldedMapBase<C> {
    static_assert(std::is_pointer_v<V>, "CCIPtrMap values are pointers");

public:
    using detail::CFoldedMapBase<C>::GetIndex;

    CCIPtrMap() = default;
    CCIPtrMap(const CCIPtrMap&) = delete;
    CCIPtrMap& operator=(const CCIPtrMap&) = delete;
    ~CCIPtrMap() { Clear(); }

    // Stores value under key; an existing entry (in any letter case) keeps
    // its place and takes the new key text and value. Returns the row.
    int AddEntry(const C* key, V value) {
        const detail::CFoldedKey<C> folded(key);
        TRecord* record = NewRecord(key, value);
        const int index = m_map.GetIndex(folded.data(), folded.bytes());
        if (index >= 0) {
            DestroyRecord(Record(index));
            m_map.SetValue(index, record);
            return index;
        }
        try {
            return m_map.AddEntry(folded.data(), folded.bytes(), record);
        } catch (...) {
            DestroyRecord(record);
            throw;
        }
    }

    // The value stored under key in any letter case, or null.
    V operator[](const C* key) const { return GetValue(GetIndex(key)); }

    // Removes the key and returns its value; null when absent.
    V Delete(const C* key) {
        const detail::CFoldedKey<C> folded(key);
        TRecord* record = static_cast<TRecord*>(m_map.Delete(folded.data(), folded.bytes()));
        if (record == nullptr) return nullptr;
        V value = record->value;
        DestroyRecord(record);
        return value;
    }

    void Clear() {
        for (int i = m_map.GetBegin(); i != m_map.GetEnd(); i = m_map.GetNext(i)) DestroyRecord(Record(i));
        m_map.Clear();
    }

    // The key as last stored, in its letter case; null outside live rows.
    const C* GetKey(int index) const {
        const TRecord* record = Record(index);
        return record != nullptr ? record->key : nullptr;
    }
    V GetValue(int index) const {
        const TRecord* record = Record(index);
        return record != nullptr ? record->value : nullptr;
    }

private:
    using detail::CFoldedMapBase<C>::m_map;

    struct TRecord {
        C* key;
        V value;
    };

    static TRecord* NewRecord(const C* key, V value) {
        C* copy = detail::DuplicateText(key != nullptr ? key : EmptyText());
        TRecord* record;
        try {
            record = static_cast<TRecord*>(AllocateOrThrow(sizeof(TRecord)));
        } catch (...) {
            std::free(copy);
            throw;
        }
        record->key = copy;
        record->value = value;
        return record;
    }
    static void DestroyRecord(TRecord* record) {
        if (record == nullptr) return;
        std::free(record->key);
        std::free(record);
    }
    static const C* EmptyText() {
        static const C empty[1] = {0};
        return empty;
    }
    TRecord* Record(int index) const { return static_cast<TRecord*>(m_map.GetValue(index)); }
};

template <typename K, typename V>
class CCIObjectMap;

// Map from text keys folded to lower case to counted objects: the map holds
// one reference to each value (pointers below 4096 are stored but never
// referenced). Iteration is in order of first insertion and gives the folded
// keys. V points to a class with OnAddRef and OnRelease.
template <typename C, typename V>
class CCIObjectMap<C*, V> : public detail::CFoldedMapBase<C> {
    static_assert(std::is_pointer_v<V>, "CCIObjectMap values are object pointers");

public:
    using detail::CFoldedMapBase<C>::GetIndex;

    CCIObjectMap() = default;
    CCIObjectMap(const CCIObjectMap&) = delete;
    CCIObjectMap& operator=(const CCIObjectMap&) = delete;
    ~CCIObjectMap() { Clear(); }

    // Takes a reference to object first, then releases the object it
    // replaces; an existing key keeps its place. Returns the row.
    int AddEntry(const C* key, V object) {
        const detail::CFoldedKey<C> folded(key);
        AddRef(object);
        const int index = m_map.GetIndex(folded.data(), folded.bytes());
        if (index >= 0) {
            V old = GetValue(index);
            m_map.SetValue(index, ToUntyped(object));
            Release(old);
            return index;
        }
        try {
            return m_map.AddEntry(folded.data(), folded.bytes(), ToUntyped(object));
        } catch (...) {
            Release(object);
            throw;
        }
    }

    // The object stored under key in any letter case, or null.
    V operator[](const C* key) const { return GetValue(GetIndex(key)); }

    // Releases every value, then empties the map.
    void Clear() {
        for (int i = m_map.GetBegin(); i != m_map.GetEnd(); i = m_map.GetNext(i)) Release(GetValue(i));
        m_map.Clear();
    }

    // The key folded to lower case.
    const C* GetKey(int index) const { return static_cast<const C*>(m_map.GetKey(index)); }
    V GetValue(int index) const { return static_cast<V>(m_map.GetValue(index)); }

private:
    using detail::CFoldedMapBase<C>::m_map;

    static void* ToUntyped(V value) { return const_cast<void*>(static_cast<const void*>(value)); }
    static void AddRef(V object) {
        if (IsValidPointer(object)) object->OnAddRef();
    }
    static void Release(V object) {
        if (IsValidPointer(object)) object->OnRelease();
    }
};

template <typename T>
class CQueue;

// Bounded first-in-first-out queue of non-zero 64-bit values; 0 means
// "nothing". A maximum of all ones means unbounded.
template <>
class CQueue<long> {
public:
    struct TNode {
        long value;
        TNode* next;
    };

    explicit CQueue(std::uint64_t maxSize = std::numeric_limits<std::uint64_t>::max())
        : m_nMaxSize(maxSize) {}
    CQueue(const CQueue&) = delete;
    CQueue& operator=(const CQueue&) = delete;
    virtual ~CQueue() { Clear(); }

    // False (the value stays with the caller) when the queue is full.
    bool Push(long value);
    bool PushFront(long value);
    // The first value, removed; 0 when empty.
    long Pop();
    long Peek() const { return m_pFirst != nullptr ? m_pFirst->value : 0; }
    void Clear();

    bool empty() const { return m_pFirst == nullptr; }
    std::uint64_t size() const { return m_nCount; }
    void SetMaxSize(std::uint64_t maxSize) { m_nMaxSize = maxSize; }

    TNode* GetBegin() const { return m_pFirst; }
    TNode* GetNext(TNode* node) const { return node != nullptr ? node->next : nullptr; }
    TNode* GetEnd() const { return nullptr; }
    long GetItem(TNode* node) const { return node != nullptr ? node->value : 0; }

private:
    TNode* NewNode(long value);

    TNode* m_pFirst = nullptr;
    TNode* m_pLast = nullptr;
    std::uint64_t m_nMaxSize;
    std::uint64_t m_nCount = 0;
};

// Queue of borrowed pointers (never null) over the queue of values.
template <typename T>
class CQueue : public CQueue<long> {
    static_assert(std::is_pointer_v<T>, "CQueue holds pointers");

public:
    using CQueue<long>::CQueue;
    bool Push(T pointer) { return CQueue<long>::Push(reinterpret_cast<long>(pointer)); }
    bool PushFront(T pointer) { return CQueue<long>::PushFront(reinterpret_cast<long>(pointer)); }
    T Pop() { return reinterpret_cast<T>(CQueue<long>::Pop()); }
    T Peek() const { return reinterpret_cast<T>(CQueue<long>::Peek()); }
    T GetItem(TNode* node) const { return reinterpret_cast<T>(CQueue<long>::GetItem(node)); }
};

template <typename T>
class CPriorityQueue;

// Queues by priority (0 or more); the highest priority is served first,
// equal priorities first in, first out.
template <>
class CPriorityQueue<long> {
public:
    explicit CPriorityQueue(std::uint64_t maxSize = std::numeric_limits<std::uint64_t>::max())
        : m_nMaxSize(maxSize) {}
    CPriorityQueue(const CPriorityQueue&) = delete;
    CPriorityQueue& operator=(const CPriorityQueue&) = delete;
    ~CPriorityQueue() { Clear(); }

    // False when the queue is full or the priority is negative.
    bool Push(long value, int priority);
    long Pop();
    long Peek() const;
    void Clear();

    bool empty() const { return m_nCount == 0; }
    std::uint64_t size() const { return m_nCount; }
    std::uint64_t size(int priority) const;
    void SetMaxSize(std::uint64_t maxSize) { m_nMaxSize = maxSize; }

private:
    CBasicArray<CQueue<long>*> m_queues;
    std::uint64_t m_nMaxSize;
    std::uint64_t m_nCount = 0;
};

}  // namespace ZAZ
