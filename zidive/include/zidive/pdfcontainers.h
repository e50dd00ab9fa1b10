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
// Lookups hash the key in place and allocate nothing.
#pragma once

#include "radeze/bsecoll.h"
#include "zidive/pdfobject.h"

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
    ~CDictionaryObject() override { Clear(); }

    TObjectType OnGetType() const override { return eDictionary; }
    bool OnIsDictionary() override { return true; }
    CObjectPtr OnGetEntry(const char* key) override { return Find(key); }
    // -1 also for a key stored without value.
    int OnGetIndex(const char* key) override;
    int OnGetBegin() override { return SkipEmpty(m_entries.GetBegin()); }
    int OnGetNext(int position) override { return SkipEmpty(m_entries.GetNext(position)); }
    int OnGetEnd() override { return m_entries.GetEnd(); }
    // Null for a hole and outside the positions.
    const char* OnGetKey(int position) override {
        return static_cast<const char*>(m_entries.GetKey(position));
    }
    CObjectPtr OnGetValue(int position) override { return ValueAt(position); }
    int OnAddEntry(const char* key, const CObjectPtr& value) override;
    void OnDeleteEntry(const char* key) override;
    int OnGetSize() override { return m_entries.GetCount(); }
    void* OnGetUserData() override { return m_pUserData; }
    void OnSetUserData(void* data) override { m_pUserData = data; }

    // Releases every value; positions start again at 0.
    void Clear();

private:
    // The value under key without a reference of its own, or null.
    CObject* Find(const char* key) const;
    static std::size_t KeyBytes(const char* key);
    CObject* ValueAt(int position) const { return static_cast<CObject*>(m_entries.GetValue(position)); }
    int SkipEmpty(int position) const;

    ZAZ::CBasicMap m_entries;  // key with its terminator -> value holding one reference
    void* m_pUserData = nullptr;
};

}  // namespace PDF
