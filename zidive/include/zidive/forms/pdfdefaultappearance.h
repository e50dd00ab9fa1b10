// The default appearance (DA) of a variable-text field: the content
// fragment that sets the font, size and colours its value is drawn with,
// such as "/Helv 0 Tf 0 g". It is held either as its text or as the
// graphics state parsed from it, and converted on demand, so that a DA that
// is only read and written back is never parsed and a changed state is not
// written out until its text is asked for. Font names resolve through the
// document's AcroForm DR.
#pragma once

#include <memory>

#include "zidive/object/pdfstring.h"

namespace PDF {

class CDocument;
class CGraphicsState;

class CDefaultAppearance {
public:
    // Keeps a copy of text; document (borrowed) resolves the font names.
    CDefaultAppearance(const CString& text, CDocument* document);
    ~CDefaultAppearance();
    CDefaultAppearance(const CDefaultAppearance&) = delete;
    CDefaultAppearance& operator=(const CDefaultAppearance&) = delete;

    // Text to state, when there is no state. A DA that does not parse gives
    // the state the parser reached; a Tf name that DR /Font lacks gives no
    // font. An empty text gives the initial state (gray, no font, size 1).
    void DAtoGS() const;
    // State to text, when there is no text: only what differs from a fresh
    // content stream's state, the operators on one line separated by
    // spaces. Sets up the document-wide DA and DR first, as the font's
    // resource name is looked for in DR.
    void GStoDA() const;

    // The text, regenerated when only the state is held.
    const CString& GetDA() const;
    double GetFontSize() const;
    // Sets the size, taking the document's default font when the state has
    // none; false, with the size unchanged, when no default font can be had.
    bool SetFontSize(double size);

private:
    mutable std::unique_ptr<CGraphicsState> m_pState;
    mutable std::unique_ptr<CString> m_pText;
    CDocument* m_pDocument;
};

}  // namespace PDF
