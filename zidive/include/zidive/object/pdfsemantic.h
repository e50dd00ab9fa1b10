// Bases of the classes that give a PDF object its meaning (a page, a font, an
// annotation, a name tree being built).
#pragma once

#include "radeze/bseobject.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

class CDocument;

// Loaded from a PDF object and stored back into the document when modified.
// Derived classes set modified when they change and clear it at the end of
// their own loading, so that the document stores only what changed.
class CSemanticObject : public ZAZ::CObject {
public:
    CSemanticObject() = default;
    ~CSemanticObject() override = default;

    // Keeps object (one reference) and sets modified; derived classes call it
    // first, then read the object's entries.
    virtual bool Load(PDF::CObject* object);
    // Writes into the document and returns the object that now represents it;
    // the base writes nothing, clears modified and returns null.
    virtual PDF::CObject* Store(CDocument* document);

    PDF::CObject* GetObject() const { return m_object.Get(); }
    bool IsModified() const { return m_bModified; }
    void SetModified(bool modified) { m_bModified = modified; }

private:
    CObjectPtr m_object;
    bool m_bModified = false;
};

// A wrapper that is itself the pointer to its PDF object.
class CPtrSemanticObject : public CObjectPtr {
public:
    explicit CPtrSemanticObject(const CObjectPtr& object) : CObjectPtr(object) {}
    virtual ~CPtrSemanticObject() = default;
};

// A wrapper with access to the Type and Subtype names of its dictionary.
class CTypedObject : public CPtrSemanticObject {
public:
    explicit CTypedObject(const CObjectPtr& object) : CPtrSemanticObject(object) {}
    ~CTypedObject() override = default;

    bool TypeIs(const char* name) const { return EntryNameIs("Type", name); }
    bool SubtypeIs(const char* name) const { return EntryNameIs("Subtype", name); }
    // The name's text, valid while the dictionary keeps that entry; null
    // without object, without entry, or for an entry that is no name.
    const char* GetType() const { return EntryName("Type"); }
    const char* GetSubtype() const { return EntryName("Subtype"); }
    // Replace the entry; nothing without object.
    void SetType(const char* name) { SetEntryName("Type", name); }
    void SetSubtype(const char* name) { SetEntryName("Subtype", name); }

private:
    bool EntryNameIs(const char* key, const char* name) const;
    const char* EntryName(const char* key) const;
    void SetEntryName(const char* key, const char* name);
};

}  // namespace PDF
