// A simple value of the XMP data model: text, fixed at creation, and the
// language of xml:lang (empty for none), or a URI value.
//
// Every text and language a literal holds can be written as XML 1.0: a packet
// holding a character XML cannot carry would not read back, and the whole
// packet would be lost with it.
#pragma once

#include "cvrnxmp/xmpnode.h"
#include "radeze/bsestring.h"

namespace XMP {

// text as XML 1.0 can carry it: C0 controls other than TAB, LF and CR become
// a blank; U+FFFE, U+FFFF and unpaired surrogates become U+FFFD. None gives
// the empty text.
ZAZ::CBasicString<unsigned short> ToXmlText(const unsigned short* text);

class CLiteral : public CNode {
public:
    // Copies of text and language made writable (ToXmlText); none gives the
    // empty text.
    CLiteral(CMeta* root, const unsigned short* text, const unsigned short* language);
    // The date in the XMP date form, "2023-04-05T10:20:30+02:00".
    CLiteral(CMeta* root, const ZAZ::CDate* date);
    // Decimal, "-" before negative values.
    CLiteral(CMeta* root, int value);
    // The "%g" form.
    CLiteral(CMeta* root, double value);
    // "True" or "False".
    CLiteral(CMeta* root, bool value);

    void Accept(IVisitor& visitor) override { visitor.Visit(*this); }

    void SetLanguage(const unsigned short* language) { m_language = ToXmlText(language); }
    const unsigned short* GetLanguage() const { return m_language; }

    // A URI value: its text is the URI of a resource it refers to, read from
    // and written as a reference (rdf:resource) rather than as text.
    bool IsUri() const { return m_bUri; }
    void SetIsUri(bool uri) { m_bUri = uri; }

    const unsigned short* _GetTextContent() const override { return m_text; }
    // The text interned in the root's URI pool; none without root.
    XML::CUri* _GetUriContent() const override;
    // False when the text is no XMP date.
    bool _GetDateContent(ZAZ::CDate* date) const override;

private:
    ZAZ::CBasicString<unsigned short> m_text;
    ZAZ::CBasicString<unsigned short> m_language;
    bool m_bUri = false;
};

}  // namespace XMP
