// Navigation and interactive content of a document as the document model
// hands them out: destinations, the outline and the form-field tree. The
// form-field tree is read in its own layer (zidive/forms).
#pragma once

#include "zidive/document/pdfdest.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfsemantic.h"

namespace PDF {

class CDocument;
// The outline (zidive/document/pdfoutline.h).
class COutline;

// The interactive form's field tree (zidive/forms/pdfformfield.h), whose
// layer defines the document's form members.
class CSubForm;
class CFormFieldRoot;

// One number of UTF-16 text, moving text behind it: blanks (codes 1 to 32)
// skipped, then "0x" and hexadecimal digits, a character in single quotes,
// or decimal digits after an optional "-". The value is kept to 32 bits
// (wrapping); text that starts with no digit gives 0 with text left on it.
int parseInt(const unsigned short*& text);

}  // namespace PDF
