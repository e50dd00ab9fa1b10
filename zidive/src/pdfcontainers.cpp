/*
 * Stores the values of arrays and dictionaries as raw pointers, each slot owning one counted
 * reference. A value is retained before it enters a slot and released once it is replaced or
 * removed, so code that touches the slots must keep that balance.
 */
#include "zidive/pdfcontainers.h"

#include <cstring>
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
    // The new value is retained before the old one is released, so setting an element to the
    // object it already holds cannot destroy it.
    Release(std::exchange(m_elements[index], Retain(value)));
}

void CArrayObject::OnAdd(const CObjectPtr& value) {
    CObject* object = Retain(value);
    try {
        m_elements.push_back(object);
    } catch (...) {
        // The slot was not created, so the reference taken for it is given back.
        Release(object);
        throw;
    }
}

void CArrayObject::OnSetSize(int size) {
    if (size < 0) size = 0;
    // Shrinking from 5 to 3 releases elements 4 and 3; when growing, the loop does not run.
    for (int i = m_elements.size() - 1; i >= size; --i) Release(std::exchange(m_elements[i], nullptr));
    m_elements.SetSize(size);
}

void CArrayObject::OnDelete(int index) {
    if (index < 0 || index >= m_elements.size()) return;
    CObject* removed = m_elements[index];
    m_elements.Delete(index);
    // Released last, when the array no longer holds the pointer, as this may destroy the object.
    Release(removed);
}

// ---------------------------------------------------------------- dictionaries

std::size_t CDictionaryObject::KeyBytes(const char* key) {
    // Counts the terminating zero, so "Type" has 5 bytes. Adding, finding and deleting must agree
    // on this length.
    return std::strlen(key) + 1;
}

CObject* CDictionaryObject::Find(const char* key) const {
    if (key == nullptr) return nullptr;
    return ValueAt(m_entries.GetIndex(key, KeyBytes(key)));
}

int CDictionaryObject::OnGetIndex(const char* key) {
    if (key == nullptr) return -1;
    const int position = m_entries.GetIndex(key, KeyBytes(key));
    // An entry whose value is null counts as absent.
    return ValueAt(position) != nullptr ? position : -1;
}

int CDictionaryObject::SkipEmpty(int position) const {
    const int end = m_entries.GetEnd();
    while (position != end && ValueAt(position) == nullptr) position = m_entries.GetNext(position);
    return position;
}

int CDictionaryObject::OnAddEntry(const char* key, const CObjectPtr& value) {
    CObject* object = Retain(value);
    const std::size_t bytes = KeyBytes(key);
    const int position = m_entries.GetIndex(key, bytes);
    if (position >= 0) {
        CObject* previous = ValueAt(position);
        // An existing key keeps its position and only its value changes.
        m_entries.SetValue(position, object);
        Release(previous);
        return position;
    }
    try {
        return m_entries.AddEntry(key, bytes, object);
    } catch (...) {
        Release(object);
        throw;
    }
}

void CDictionaryObject::OnDeleteEntry(const char* key) {
    Release(static_cast<CObject*>(m_entries.Delete(key, KeyBytes(key))));
}

void CDictionaryObject::Clear() {
    // References are given back first, since clearing the table loses the pointers.
    for (int i = m_entries.GetBegin(); i != m_entries.GetEnd(); i = m_entries.GetNext(i)) Release(ValueAt(i));
    m_entries.Clear();
}

}  // namespace PDF
