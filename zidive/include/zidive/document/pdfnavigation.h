// Navigation and interactive content of a document as the document model
// hands them out: destinations, the outline and the form-field tree. The
// form fields themselves are not read yet: a field tree does not load.
#pragma once

#include "zidive/document/pdfdest.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfsemantic.h"

namespace PDF {

class CDocument;
// The outline (zidive/document/pdfoutline.h).
class COutline;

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
