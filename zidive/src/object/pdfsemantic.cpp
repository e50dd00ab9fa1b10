/*
 * Gives semantic objects a default load and store that only track the modified flag, and lets
 * typed objects read, compare and set name entries of their dictionary.
 */
#include "zidive/object/pdfsemantic.h"

namespace PDF {

bool CSemanticObject::Load(PDF::CObject* object) {
    m_bModified = true;
    m_object = object;
    return true;
}

PDF::CObject* CSemanticObject::Store(CDocument*) {
    m_bModified = false;
    return nullptr;
}

bool CTypedObject::EntryNameIs(const char* key, const char* name) const {
    if (!ZAZ::IsValidPointer(m_pObject)) return false;
    // The entry is checked as well as the dictionary, so a missing key gives false and no call is
    // made through an absent object.
    const CObjectPtr entry = m_pObject->GetEntry(key);
    return ZAZ::IsValidPointer(entry.Get()) && entry->NameIs(name);
}

const char* CTypedObject::EntryName(const char* key) const {
    if (!ZAZ::IsValidPointer(m_pObject)) return nullptr;
    // The dictionary keeps the name object alive after this reference goes.
    const CObjectPtr entry = m_pObject->GetEntry(key);
    return ZAZ::IsValidPointer(entry.Get()) ? entry->GetName() : nullptr;
}

void CTypedObject::SetEntryName(const char* key, const char* name) {
    if (ZAZ::IsValidPointer(m_pObject)) m_pObject->AddEntry(key, new CNameObject(name));
}

}  // namespace PDF
