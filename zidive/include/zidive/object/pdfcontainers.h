// Arrays and dictionaries of PDF values.
//
// Both hold one reference per element and never one to their parent, so
// ownership runs from the roots down; references back up a graph go through
// numbered objects.
//
// A dictionary keeps its keys (name texts with escapes resolved, compared byte
// for byte) at positions in the order they were first added. Replacing a
// value keeps its position; deleting a key leaves a hole that is never given
// to another key, so the end position does not fall. An entry added with an
// empty value counts in GetSize but is skipped by iteration and lookups.
// Lookups hash the key in place and allocate nothing. A small dictionary
// is searched from start to end; a large one keeps a hash index. Keys are
// shared between dictionaries where they can be (see pdfcontainers.cpp), so
// that the usual key costs no memory of its own; a key's text stays at its
// address while the key stays in the dictionary.
#pragma once

#include <cstddef>
#include <cstdint>

#include "radeze/bsecoll.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

class CArrayObject : public CObject {
public:
    CArrayObject() = default;
    CArrayObject(const CArrayObject&) = delete;
    CArrayObject& operator=(const CArrayObject&) = delete;
    ~CArrayObject() override { OnSetSize(0); }

    TObjectType OnGetType() const override { return eArray; }
    bool OnIsArray() override { return true; }
    int OnGetSize() override { return m_elements.size(); }
    // Empty for an empty slot and outside the array.
    CObjectPtr OnGetAt(int index) override { return m_elements[index]; }
    // Indices outside the array change nothing.
    void OnSetAt(int index, const CObjectPtr& value) override;
    void OnAdd(const CObjectPtr& value) override;
    // Releases the elements from the last down to size; new slots are empty.
    void OnSetSize(int size) override;
    // Opens an empty slot at index (0 to the count).
    void OnInsert(int index) override { m_elements.Insert(index); }
    void OnDelete(int index) override;

private:
    ZAZ::CBasicArray<CObject*> m_elements;
};

class CDictionaryObject : public CObject {
public:
    CDictionaryObject() = default;
    CDictionaryObject(const CDictionaryObject&) = delete;
    CDictionaryObject& operator=(const CDictionaryObject&) = delete;
    ~CDictionaryObject() override;

    TObjectType OnGetType() const override { return eDictionary; }
    bool OnIsDictionary() override { return true; }
    CObjectPtr OnGetEntry(const char* key) override { return Find(key); }
    // -1 also for a key stored without value.
    int OnGetIndex(const char* key) override;
    int OnGetBegin() override { return SkipEmpty(0); }
    int OnGetNext(int position) override { return SkipEmpty(position < 0 ? 0 : position + 1); }
    int OnGetEnd() override { return m_nEnd; }
    // Null for a hole and outside the positions.
    const char* OnGetKey(int position) override {
        return IsPosition(position) ? m_pEntries[position].key : nullptr;
    }
    CObjectPtr OnGetValue(int position) override { return ValueAt(position); }
    int OnAddEntry(const char* key, const CObjectPtr& value) override;
    void OnDeleteEntry(const char* key) override;
    int OnGetSize() override { return m_nCount; }
    void* OnGetUserData() override { return m_pExtra != nullptr ? m_pExtra->userData : nullptr; }
    // Throws when memory is exhausted.
    void OnSetUserData(void* data) override;

    // Releases every value; positions start again at 0.
    void Clear();
    // Gives back the room kept for keys to come, for a dictionary that is
    // complete, such as a parsed one. Adding keys later still works.
    void Compact();

private:
    // One position: a hole has neither key nor value.
    struct TEntry {
        const char* key;
        CObject* value;  // holds one reference
    };

    // A key's length and hash, from one pass over its text.
    struct TKeyMeasure {
        std::size_t length;
        std::uint32_t hash;
    };
    static TKeyMeasure Measure(const char* key);

    bool IsPosition(int position) const { return position >= 0 && position < m_nEnd; }
    CObject* ValueAt(int position) const {
        return IsPosition(position) ? m_pEntries[position].value : nullptr;
    }
    // The first position from position on that has a value, or the end.
    int SkipEmpty(int position) const;
    // The position holding key, whose hash is given, or -1.
    int Locate(const char* key, std::uint32_t hash) const;
    // The value under key without a reference of its own, or null.
    CObject* Find(const char* key) const;
    // Appends a new position for key (measured: its length and hash); throws
    // when memory is exhausted, leaving the dictionary as it was.
    int Append(const char* key, const TKeyMeasure& measure, CObject* value);
    void Grow();
    // Rebuilds the hash index over the keys, sized for the positions to come.
    void BuildIndex();
    void IndexPosition(int position);

    // What few dictionaries need, kept apart so that the usual one is small.
    struct TExtra {
        void* userData;
        // Slots of positions (-1: empty), only once the dictionary is too
        // large to search from start to end.
        std::int32_t* index;
        std::int32_t indexSize;
    };

    TExtra& Extra();
    const std::int32_t* Index() const { return m_pExtra != nullptr ? m_pExtra->index : nullptr; }
    std::int32_t IndexSize() const { return m_pExtra != nullptr ? m_pExtra->indexSize : 0; }

    TEntry* m_pEntries = nullptr;
    TExtra* m_pExtra = nullptr;
    std::int32_t m_nCapacity = 0;
    std::int32_t m_nEnd = 0;    // positions, holes included
    std::int32_t m_nCount = 0;  // keys, with or without value
};

}  // namespace PDF
