// Navigation and interactive content of a document as the document model
// hands them out: destinations, the outline and the form-field tree. The
// outline items and the form fields themselves are not read yet: an outline
// is empty, and a field tree does not load.
#pragma once

#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfsemantic.h"

namespace PDF {

class CDocument;

// A destination: the array that names a page and a view; empty when nothing
// was found.
class CDestination {
public:
    explicit CDestination(const CObjectPtr& object = CObjectPtr()) : m_pObject(object) {}

    const CObjectPtr& GetObject() const { return m_pObject; }
    bool IsEmpty() const { return m_pObject == nullptr; }

private:
    CObjectPtr m_pObject;
};

// The root of a document's outline.
class COutline : public CSemanticObject {
public:
    using CSemanticObject::Load;
    // Keeps the outline dictionary (an empty one leaves the outline empty).
    virtual bool Load(PDF::CObject* outlines, CDocument* document);
};

// A node of the interactive form's field tree.
class CSubForm : public CSemanticObject {
public:
    // The number of child fields.
    virtual int GetChildCount() const { return 0; }
};

// The root of a document's field tree.
class CFormFieldRoot : public CSubForm {
public:
    explicit CFormFieldRoot(CDocument*) {}

    using CSubForm::Load;
    // Reads the fields and the form-wide entries; false, as no field can be
    // read yet.
    virtual bool Load();
};

// One number of UTF-16 text, moving text behind it: blanks (codes 1 to 32)
// skipped, then "0x" and hexadecimal digits, a character in single quotes,
// or decimal digits after an optional "-". The value is kept to 32 bits
// (wrapping); text that starts with no digit gives 0 with text left on it.
int parseInt(const unsigned short*& text);

}  // namespace PDF
