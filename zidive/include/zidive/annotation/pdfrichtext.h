// Rich text of annotations: an XHTML body whose elements carry CSS-like
// style attributes (the RC entry), with a default style (the DS entry), read
// into an ordered list of styled runs and one text alignment.
//
// The parser accepts a small fixed subset: the elements body, p, span, b, i
// and br, and the properties color, font-family, font-size, font-stretch,
// font-style, font-weight, font, line-height, text-align, text-decoration and
// vertical-align. Everything else is reported as a warning (0x00418810) to the
// error context given to Parse and skipped; markup that is not well-formed XML
// is the error 0x8041080F. The markup comes from files, so it is parsed as
// untrusted XML: nothing outside the string is read and entity references are
// not expanded (XML::CDocument). White space is kept as it stands.
//
// The parser borrows the caller's RC and DS texts (terminated UTF-16), which
// must stay alive and unchanged while a later Parse may read them; the runs
// hold copies of their texts. One thread at a time.
#pragma once

#include "cvrnxml/xmltraverser.h"
#include "radeze/bsebuffer.h"
#include "radeze/bseobject.h"
#include "radeze/bsestring.h"

namespace ZAZ {
class IErrorContext;
}

namespace PDF {

// The style of one run of rich text.
struct CRichTextStyle {
    enum TFamily : int { eHelvetica = 0, eTimes = 1, eCourier = 2, eSymbol = 3, eZapfDingbats = 4 };
    enum TScript : int { eScriptNone = 0, eSubscript = 1, eSuperscript = 2 };
    // Bits of m_decoration: word and double qualify the underline.
    enum TDecoration : unsigned { eUnderline = 1, eWord = 2, eDouble = 4, eLineThrough = 8 };

    int m_iFamily = eHelvetica;
    double m_dSize = 12;
    bool m_bBold = false;
    bool m_bItalic = false;
    // Red in bits 0-7, green in bits 8-15, blue in bits 16-23.
    unsigned m_color = 0;
    unsigned m_decoration = 0;
    TScript m_script = eScriptNone;
};

// One styled run: its style and its text.
class CRichTextElement : public ZAZ::CObject {
public:
    CRichTextElement(const CRichTextStyle& style, const unsigned short* text, unsigned long length)
        : m_style(style), m_text(text, length) {}

    CRichTextStyle m_style;
    ZAZ::CBasicString<unsigned short> m_text;
};

class CRichTextParser : public XML::CTraverser {
public:
    enum TAlignment : int { eAlignLeft = 0, eAlignRight = 1, eAlignCenter = 2, eAlignJustify = 3 };

    CRichTextParser();
    ~CRichTextParser() override;

    // Keep the pointer (null: none) and make the next Parse read again.
    void SetRC(const unsigned short* richText);
    void SetDS(const unsigned short* defaultStyle);

    // Reads the rich text into runs, once per change of RC or DS: true when
    // runs are available. False without RC (nothing reported) and for markup
    // that is not well-formed (0x8041080F, the runs then empty). Warnings and
    // errors go to context (may be null), which the parse keeps until the
    // next one.
    bool Parse(ZAZ::IErrorContext* context);

    const ZAZ::CObjectArray<CRichTextElement*>& GetRuns() const { return m_runs; }
    TAlignment GetTextAlignment() const { return m_alignment; }
    bool IsParsed() const { return m_bParsed; }
    // Set by every style warning since construction, whatever parses came after.
    bool HasStyleWarning() const { return m_bStyleWarning; }
    // line-height is read but takes no part in the layout.
    bool HasLineHeight() const { return m_bLineHeight; }
    double GetLineHeight() const { return m_dLineHeight; }

    // A declaration list (null: none) into style; problems are warnings, so
    // always true. A style with a script ends at 2/3 of its size.
    bool ParseStyle(const unsigned short* text, CRichTextStyle& style);
    // The element's style attribute, when it has one with text, into style.
    bool OnParseStyle(XML::CElement& element, CRichTextStyle& style);
    // What an element starts and ends: every element but br pushes a copy
    // of the style in force, which its end pops.
    bool OnElement(XML::CElement& element);
    bool OnEndElement(XML::CElement& element);
    // A run of one line feed.
    bool OnBeginBreak(XML::CElement& element);
    // A run of the text in the style in force.
    bool OnText(const unsigned short* text);
    bool OnBeginItalic(XML::CElement& element);
    bool OnBeginBold(XML::CElement& element);
    bool OnBeginBody(XML::CElement& element);

    // Report a style warning whose text is message, ": '", the text from the
    // cursor to the next ";" (or the end) and "'", and leave the cursor on
    // that ";". The second names the property whose value is malformed.
    void StyleWarningAndAdvance(const char* message, const unsigned short*& cursor);
    void StyleElementWarningAndAdvance(const char* property, const unsigned short*& cursor);

    using XML::CTraverser::Visit;
    int Visit(XML::CElement& element) override;
    int Visit(XML::CText& text) override;

private:
    // The style in force.
    CRichTextStyle& Top() { return m_styles[m_styles.size() - 1]; }
    void Push();
    // Never the bottom entry.
    void Pop();
    // One declaration's value, the cursor after its name; false when it is
    // malformed (the cursor then anywhere in it).
    bool ParseValue(int property, const unsigned short*& cursor, CRichTextStyle& style);
    // The style warning of both forms above.
    void WarnAndAdvance(const ZAZ::CBasicString<unsigned short>& message, const unsigned short*& cursor);
    void ReportWarning(const ZAZ::CBasicString<unsigned short>& message);

    bool m_bParsed = false;
    bool m_bStyleWarning = false;
    ZAZ::IErrorContext* m_pContext = nullptr;
    const unsigned short* m_pRichText = nullptr;
    const unsigned short* m_pDefaultStyle = nullptr;
    ZAZ::CObjectArray<CRichTextElement*> m_runs;
    TAlignment m_alignment = eAlignLeft;
    bool m_bLineHeight = false;
    double m_dLineHeight = 0;
    ZAZ::CObjectBuffer<CRichTextStyle, false, 128> m_styles;
};

// Cursor functions over terminated UTF-16 text; each moves the cursor past
// what it consumed. White space is space, tab, line feed and carriage return.

// Skips white space; then true, past keyword (ASCII, case-sensitive), when
// the text continues with it. False for a null cursor or at the end.
bool CompareAndAdvance(const unsigned short*& cursor, const char* keyword);
// Over any run of white space and c.
void AdvanceWhitespaceIgnore(const unsigned short*& cursor, unsigned short c);
// Digits with an optional fraction, then "pt" after optional white space.
// The number is written as it is read; on failure the cursor goes back to
// the first character that is not white space.
bool ParseDouble(const unsigned short*& cursor, double& value);
// bold, 700, 800, 900 (true) or normal, 100 to 600 (false); bold unchanged
// when none matches.
bool ParseFontWeight(const unsigned short*& cursor, bool& bold);
// A leading "-" makes a subscript, anything else a superscript; digits and
// "." are skipped and "pt" is required. The script is set even when the
// unit is missing, the magnitude never kept.
bool ParseVerticalAlign(const unsigned short*& cursor, CRichTextStyle::TScript& script);

}  // namespace PDF
