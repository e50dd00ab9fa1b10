/*
 * Turns an XML rich text string into a flat list of styled text runs. Parse transcodes the text,
 * builds an XML document and walks it: an element other than br pushes a copy of the current
 * style, may change that copy, and pops it at its end, so text takes the style on top of the
 * stack. Style strings are read by small functions that move one shared cursor through
 * zero-terminated text and return whether they matched. Unknown elements and malformed styles are
 * reported as warnings and passed over, while an unreadable document makes Parse fail.
 */
#include "zidive/annotation/pdfrichtext.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "cvrnxml/xmlattr.h"
#include "cvrnxml/xmldocument.h"
#include "cvrnxml/xmlelement.h"
#include "cvrnxml/xmltext.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bsefiltercharset.h"
#include "radeze/bsememorystream.h"

namespace PDF {

namespace {

// "Rich text string: %msg%", a warning.
constexpr TPDFErrorCode kRichTextWarning = 0x00418810;
// "Rich text string cannot be parsed."
constexpr TPDFErrorCode kRichTextUnreadable = 0x8041080F;

// The properties in the order their names are compared as prefixes: "font"
// comes after the longer names it begins.
enum TProperty : int {
    eColor,
    eFontFamily,
    eFontSize,
    eFontStretch,
    eFontStyle,
    eFontWeight,
    eFont,
    eLineHeight,
    eTextAlign,
    eTextDecoration,
    eVerticalAlign,
    ePropertyCount
};
// Indexed by TProperty, so both lists must keep the same order and length. A name left out would
// leave a null pointer at the end, which ParseStyle would hand to StartsWith.
constexpr const char* kPropertyNames[ePropertyCount] = {
    "color", "font-family", "font-size",  "font-stretch",    "font-style",    "font-weight",
    "font",  "line-height", "text-align", "text-decoration", "vertical-align"};

// A word and what it stands for. Values must not be negative, because MatchKeyword returns -1 when
// nothing fits.
struct TKeyword {
    const char* text;
    int value;
};

// Family names as prefixes, in the order they are tried.
constexpr TKeyword kFamilies[] = {
    {"helvetica", CRichTextStyle::eHelvetica}, {"Helvetica", CRichTextStyle::eHelvetica},
    {"sans", CRichTextStyle::eHelvetica},      {"arial", CRichTextStyle::eHelvetica},
    {"Arial", CRichTextStyle::eHelvetica},     {"times", CRichTextStyle::eTimes},
    {"Times", CRichTextStyle::eTimes},         {"courier", CRichTextStyle::eCourier},
    {"Courier", CRichTextStyle::eCourier},     {"symbol", CRichTextStyle::eSymbol},
    {"Symbol", CRichTextStyle::eSymbol},       {"ZapfDingbats", CRichTextStyle::eZapfDingbats}};

// The value is the bold flag: 700 and above are bold, 600 and below are not.
constexpr TKeyword kWeights[] = {{"bold", 1}, {"700", 1}, {"800", 1}, {"900", 1}, {"normal", 0}, {"100", 0},
                                 {"200", 0},  {"300", 0}, {"400", 0}, {"500", 0}, {"600", 0}};

constexpr TKeyword kAlignments[] = {{"left", CRichTextParser::eAlignLeft},
                                    {"right", CRichTextParser::eAlignRight},
                                    {"center", CRichTextParser::eAlignCenter},
                                    {"justify", CRichTextParser::eAlignJustify}};

// "double word" before "word" and "double", which it begins or holds.
constexpr TKeyword kDecorations[] = {
    {"underline", CRichTextStyle::eUnderline},
    {"double word", CRichTextStyle::eUnderline | CRichTextStyle::eWord | CRichTextStyle::eDouble},
    {"word", CRichTextStyle::eUnderline | CRichTextStyle::eWord},
    {"double", CRichTextStyle::eUnderline | CRichTextStyle::eDouble},
    {"line-through", CRichTextStyle::eLineThrough}};

// Applied once at the end of ParseStyle when a script is set: a 12 point font becomes 8 points.
constexpr double kScriptFactor = 2.0 / 3.0;

bool IsWhite(unsigned short c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsDigit(unsigned short c) {
    return c >= '0' && c <= '9';
}

void SkipWhite(const unsigned short*& cursor) {
    while (IsWhite(*cursor)) ++cursor;
}

// Whether the text at cursor begins with keyword; nothing moves.
bool StartsWith(const unsigned short* cursor, const char* keyword) {
    // The text's terminating zero differs from every keyword character, so a text shorter than the
    // keyword ends the loop before anything past its end is read.
    for (; *keyword != 0; ++keyword, ++cursor)
        if (*cursor != static_cast<unsigned char>(*keyword)) return false;
    return true;
}

// The value of the first keyword the text continues with (after white
// space), the cursor past it; -1, the cursor after the white space, for none.
template <std::size_t N>
int MatchKeyword(const unsigned short*& cursor, const TKeyword (&keywords)[N]) {
    for (const TKeyword& keyword : keywords)
        if (CompareAndAdvance(cursor, keyword.text)) return keyword.value;
    return -1;
}

// Past the rest of a word: up to a space, ";" or the end.
void SkipWord(const unsigned short*& cursor) {
    while (*cursor != 0 && *cursor != ' ' && *cursor != ';') ++cursor;
}

// A family name beginning a word, the rest of the word skipped.
bool ParseFamily(const unsigned short*& cursor, int& family) {
    // Prefixes are enough here: "Helvetica-Bold" matches "Helvetica", and SkipWord then passes
    // "-Bold", which would otherwise be taken for the next word.
    const int found = MatchKeyword(cursor, kFamilies);
    if (found < 0) return false;
    family = found;
    SkipWord(cursor);
    return true;
}

// On no match the flag keeps its inherited value; only the cursor may have moved over white space.
bool ParseFontStyle(const unsigned short*& cursor, bool& italic) {
    if (CompareAndAdvance(cursor, "italic")) {
        italic = true;
        return true;
    }
    if (!CompareAndAdvance(cursor, "normal")) return false;
    italic = false;
    return true;
}

// A number 0 to 255 after any run of spaces and commas.
bool ParseComponent(const unsigned short*& cursor, unsigned& component) {
    while (*cursor == ' ' || *cursor == ',') ++cursor;
    if (!IsDigit(*cursor)) return false;
    component = 0;
    for (; IsDigit(*cursor); ++cursor) {
        component = component * 10 + (*cursor - '0');
        // Tested after each digit, so the number cannot overflow however many digits follow: "300"
        // goes 3, 30, 300 and is refused at the third.
        if (component > 255) return false;
    }
    return true;
}

int HexValue(unsigned short c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#RRGGBB" or "rgb(R, G, B)"; the colour changes only for a whole value.
bool ParseColor(const unsigned short*& cursor, unsigned& color) {
    unsigned parsed = 0;
    if (*cursor == '#') {
        ++cursor;
        for (int i = 0; i < 6; ++i, ++cursor) {
            const int digit = HexValue(*cursor);
            if (digit < 0) return false;
            parsed = parsed << 4 | static_cast<unsigned>(digit);
        }
        // RRGGBB read big end first; the style keeps red lowest.
        color = (parsed >> 16 & 0xFF) | (parsed & 0xFF00) | (parsed & 0xFF) << 16;
        return true;
    }
    // The test for a fourth character keeps the step of 4 from going past the terminating zero.
    if (!StartsWith(cursor, "rgb") || cursor[3] == 0) return false;
    cursor += 4;
    unsigned components[3];
    for (unsigned& component : components)
        if (!ParseComponent(cursor, component)) return false;
    // One closing character must follow the third component; it is passed as well, so that
    // ParseStyle goes on behind it.
    if (*cursor == 0) return false;
    ++cursor;
    // Red lowest, as in the "#" form: "rgb(255, 128, 0)" and "#FF8000" both give 0x0080FF.
    color = components[0] | components[1] << 8 | components[2] << 16;
    return true;
}

// Digits with an optional fraction, written into value as they are read.
bool ParseNumber(const unsigned short*& cursor, double& value) {
    if (!IsDigit(*cursor) && *cursor != '.') return false;
    value = 0;
    for (; IsDigit(*cursor); ++cursor) value = value * 10 + (*cursor - '0');
    if (*cursor == '.') {
        // Each digit after the point weighs a tenth of the one before: "12.5" gives 12 and then
        // adds 5 * 0.1.
        double scale = 0.1;
        for (++cursor; IsDigit(*cursor); ++cursor, scale /= 10) value += (*cursor - '0') * scale;
    }
    return true;
}

// Digits with an optional fraction and "pt" after optional white space; the
// number is stored without the unit as well.
bool ParseUnitNumber(const unsigned short*& cursor, double& value) {
    // Kept so that a number without its unit can be given back: the cursor returns to the first
    // digit, and another parser or a warning sees the whole text.
    const unsigned short* start = cursor;
    if (!ParseNumber(cursor, value)) return false;
    SkipWhite(cursor);
    if (StartsWith(cursor, "pt")) {
        cursor += 2;
        return true;
    }
    cursor = start;
    return false;
}

// The font shorthand: up to four passes over family, style, weight and size.
bool ParseFontShorthand(const unsigned short*& cursor, CRichTextStyle& style) {
    // A pass tries the four kinds in a fixed order, so words in another order need further passes.
    // With "bold 12pt Helvetica" the first pass takes the weight, the second the size and the
    // third the family. The size parser does not skip leading spaces, which is why the spaces are
    // skipped at the start of each pass.
    constexpr int kPasses = 4;
    bool matched = false;
    for (int pass = 0; pass < kPasses; ++pass) {
        while (*cursor == ' ') ++cursor;
        if (*cursor == 0 || *cursor == ';') break;
        if (ParseFamily(cursor, style.m_iFamily)) matched = true;
        if (ParseFontStyle(cursor, style.m_bItalic)) matched = true;
        if (ParseFontWeight(cursor, style.m_bBold)) matched = true;
        if (ParseUnitNumber(cursor, style.m_dSize)) matched = true;
    }
    return matched;
}

// The decoration's first keyword and an optional second one after spaces;
// an unknown second word is passed over.
bool ParseDecoration(const unsigned short*& cursor, unsigned& decoration) {
    // Reset first, so a new decoration replaces the inherited one instead of adding to it.
    decoration = 0;
    const int first = MatchKeyword(cursor, kDecorations);
    if (first < 0) return false;
    decoration = static_cast<unsigned>(first);
    if (*cursor != ' ') return true;
    while (*cursor == ' ') ++cursor;
    // "underline line-through" ends with both flags set. For an unknown second word MatchKeyword
    // leaves the cursor in place, and SkipWord passes the word so that ParseStyle does not take it
    // for a property.
    const unsigned short* second = cursor;
    const int found = MatchKeyword(cursor, kDecorations);
    if (found >= 0)
        decoration |= static_cast<unsigned>(found);
    else if (!IsWhite(*second))
        SkipWord(cursor);
    return true;
}

ZAZ::CBasicString<unsigned short> Ascii(const char* text) {
    ZAZ::CBasicString<unsigned short> wide;
    for (; *text != 0; ++text) wide += static_cast<unsigned short>(static_cast<unsigned char>(*text));
    return wide;
}

// The rich text's UTF-16 units as UTF-16LE bytes, whatever the host's order.
ZAZ::CObjectPtr<ZAZ::CMemoryStream> LittleEndianStream(const unsigned short* text) {
    std::vector<unsigned char> bytes;
    for (; *text != 0; ++text) {
        // Low byte first: the unit 0x20AC becomes AC 20. Parse names the same byte order when it
        // transcodes the stream.
        bytes.push_back(static_cast<unsigned char>(*text & 0xFF));
        bytes.push_back(static_cast<unsigned char>(*text >> 8));
    }
    return ZAZ::CObjectPtr<ZAZ::CMemoryStream>(
        new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
}

bool NameIs(const unsigned short* name, std::u16string_view expected) {
    if (name == nullptr) return false;
    std::size_t i = 0;
    for (; i < expected.size(); ++i)
        if (name[i] != expected[i]) return false;
    // The name must end here too, or "body" would pass for "b". The comparison is case-sensitive.
    return name[i] == 0;
}

}  // namespace

// ------------------------------------------------------------------ cursor functions

bool CompareAndAdvance(const unsigned short*& cursor, const char* keyword) {
    // Only a null cursor is caught here; SkipWhite and StartsWith read through it at once.
    if (cursor == nullptr) return false;
    SkipWhite(cursor);
    if (*cursor == 0 || !StartsWith(cursor, keyword)) return false;
    // Keywords hold one byte per character, so their length is also the number of UTF-16 units to
    // pass.
    cursor += std::strlen(keyword);
    return true;
}

// Passes any mix of white space and c. The character must not be zero, since the loop would then
// run over the end of the text.
void AdvanceWhitespaceIgnore(const unsigned short*& cursor, unsigned short c) {
    while (IsWhite(*cursor) || *cursor == c) ++cursor;
}

// ParseUnitNumber with leading white space allowed; the unit "pt" is still required.
bool ParseDouble(const unsigned short*& cursor, double& value) {
    SkipWhite(cursor);
    return ParseUnitNumber(cursor, value);
}

bool ParseFontWeight(const unsigned short*& cursor, bool& bold) {
    const int found = MatchKeyword(cursor, kWeights);
    if (found < 0) return false;
    bold = found != 0;
    return true;
}

// Only the sign of the offset counts, its amount is passed over: "-3pt" gives subscript and "3pt"
// superscript.
bool ParseVerticalAlign(const unsigned short*& cursor, CRichTextStyle::TScript& script) {
    SkipWhite(cursor);
    const unsigned short* start = cursor;
    if (*cursor == '-') {
        script = CRichTextStyle::eSubscript;
        ++cursor;
    } else {
        script = CRichTextStyle::eSuperscript;
    }
    while (IsDigit(*cursor) || *cursor == '.') ++cursor;
    SkipWhite(cursor);
    if (StartsWith(cursor, "pt")) {
        cursor += 2;
        return true;
    }
    cursor = start;
    return false;
}

// ------------------------------------------------------------------ parser

CRichTextParser::CRichTextParser() {
    // The bottom entry of the stack, so Top has a style to refer to even before the first Parse.
    m_styles.emplace_back();
}

CRichTextParser::~CRichTextParser() = default;

void CRichTextParser::SetRC(const unsigned short* richText) {
    m_pRichText = richText;
    // A new text makes the earlier result stale; until one is set, Parse returns true at once and
    // keeps the runs it has. SetDS does the same, since the default style goes into every run.
    m_bParsed = false;
}

void CRichTextParser::SetDS(const unsigned short* defaultStyle) {
    m_pDefaultStyle = defaultStyle;
    m_bParsed = false;
}

bool CRichTextParser::Parse(ZAZ::IErrorContext* context) {
    if (m_bParsed) return true;
    if (m_pRichText == nullptr) return false;
    // Set before any style is read, because ReportWarning sends its messages to this context.
    m_pContext = context;
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> utf8 = ZAZ::TranscodeStream(
        LittleEndianStream(m_pRichText).Get(),
        ZAZ::CByteEncoding(ZAZ::CByteEncoding::eUTF8, ZAZ::eByteOrderNotStated),
        ZAZ::CByteEncoding(ZAZ::CByteEncoding::eUTF16, ZAZ::eLittleEndian), ZAZ::CByteEncoding(), context);
    const ZAZ::CObjectPtr<XML::CDocument> document(
        new XML::CDocument(utf8.Get(), nullptr, true, nullptr, context, true));
    // Cleared before the document is checked, so a failed parse leaves no runs of an earlier text,
    // and m_bParsed stays false for another attempt.
    m_runs.Clear();
    // Every parse starts from the defaults, whatever the last one left.
    m_styles.ShrinkSize(0, false);
    m_styles.emplace_back();
    // The default style goes into the bottom entry, from which every pushed style descends.
    // Without a default style the null text leaves the entry as it was constructed.
    ParseStyle(m_pDefaultStyle, Top());
    if (!utf8 || !document->IsValid()) {
        ZAZ::IErrorContext::ReportError(m_pContext, new ZAZ::CError(kRichTextUnreadable));
        return false;
    }
    m_bParsed = true;
    Traverse(*document);
    return true;
}

void CRichTextParser::Push() {
    // A copy of its own, so that the new entry is not built from a reference into the list while
    // that list grows.
    const CRichTextStyle top = Top();
    m_styles.emplace_back(top);
}

void CRichTextParser::Pop() {
    // The bottom entry with the default style is never removed, so Top stays usable.
    if (m_styles.size() > 1) m_styles.ShrinkSize(m_styles.size() - 1, false);
}

int CRichTextParser::Visit(XML::CElement& element) {
    // OnElement and OnEndElement must frame the children: the style pushed by the first is on top
    // while the element's text is visited and gone when the next sibling is reached.
    OnElement(element);
    // Children only: the attributes' text is no content.
    VisitNode(element);
    OnEndElement(element);
    return 0;
}

int CRichTextParser::Visit(XML::CText& text) {
    const unsigned short* value = text.GetValue();
    if (value != nullptr) OnText(ZAZ::CBasicString<unsigned short>(value));
    return 0;
}

bool CRichTextParser::OnText(const unsigned short* text) {
    unsigned long length = 0;
    while (text[length] != 0) ++length;
    // The run is built from the style on top at this moment, so it has to be added before the
    // enclosing element's end pops that style.
    m_runs.Add(new CRichTextElement(Top(), text, length));
    return true;
}

// A break becomes a run of its own, holding a single line feed in the current style.
bool CRichTextParser::OnBeginBreak(XML::CElement&) {
    const unsigned short lineFeed = '\n';
    m_runs.Add(new CRichTextElement(Top(), &lineFeed, 1));
    return true;
}

bool CRichTextParser::OnBeginItalic(XML::CElement&) {
    // Changes only the copy OnElement has just pushed, so the matching Pop brings the outer style
    // back; the same holds for bold.
    Top().m_bItalic = true;
    return true;
}

bool CRichTextParser::OnBeginBold(XML::CElement&) {
    Top().m_bBold = true;
    return true;
}

bool CRichTextParser::OnBeginBody(XML::CElement& element) {
    return OnParseStyle(element, Top());
}

bool CRichTextParser::OnElement(XML::CElement& element) {
    const ZAZ::CBasicString<unsigned short> name(element.GetLocalName());
    // Handled before Push because a break opens no style of its own; OnEndElement leaves out the
    // Pop for the same name, and both tests must stay alike to keep the stack balanced.
    if (NameIs(name, u"br")) return OnBeginBreak(element);
    // body pushes too, so that its end pops its own entry.
    Push();
    if (NameIs(name, u"body")) return OnBeginBody(element);
    if (NameIs(name, u"i")) return OnBeginItalic(element);
    if (NameIs(name, u"b")) return OnBeginBold(element);
    if (NameIs(name, u"p") || NameIs(name, u"span")) return OnParseStyle(element, Top());
    // The element is ignored but not its content: its text still becomes runs, in the style
    // inherited through the pushed copy.
    ReportWarning(Ascii("Ignoring unknown element: '") + name + static_cast<unsigned short>('\''));
    return true;
}

bool CRichTextParser::OnEndElement(XML::CElement& element) {
    if (!NameIs(element.GetLocalName(), u"br")) Pop();
    return true;
}

bool CRichTextParser::OnParseStyle(XML::CElement& element, CRichTextStyle& style) {
    const ZAZ::CObjectPtr<XML::CAttr> attribute(
        element.GetAttribute(reinterpret_cast<const unsigned short*>(u"style")));
    // A missing or empty attribute is no error; the element then keeps the inherited style.
    if (attribute == nullptr) return true;
    const unsigned short* value = attribute->GetTextContent();
    if (value == nullptr || *value == 0) return true;
    // The document's text buffer serves every getter: keep a copy.
    const ZAZ::CBasicString<unsigned short> text(value);
    return ParseStyle(text, style);
}

// Reads "property: value" pairs into style, changing only what the text names. A bad pair costs a
// warning and never the rest of the text, so the result is true in every case.
bool CRichTextParser::ParseStyle(const unsigned short* text, CRichTextStyle& style) {
    const unsigned short* cursor = text;
    while (cursor != nullptr) {
        while (*cursor == ';' || IsWhite(*cursor)) ++cursor;
        // Reached after each value as well, so a semicolon between pairs is not required. Whatever
        // follows an accepted value is read as the next property.
        if (*cursor == 0) break;
        int property = 0;
        while (property < ePropertyCount && !StartsWith(cursor, kPropertyNames[property])) ++property;
        if (property == ePropertyCount) {
            StyleWarningAndAdvance("Ignoring unknown or malformed style", cursor);
            continue;
        }
        cursor += std::strlen(kPropertyNames[property]);
        AdvanceWhitespaceIgnore(cursor, ':');
        // A failed parser may stop in the middle of the value. Going back here lets the warning
        // quote all of it: "color:#12G" is reported with '#12G', not just 'G'.
        const unsigned short* value = cursor;
        if (!ParseValue(property, cursor, style)) {
            cursor = value;
            StyleElementWarningAndAdvance(kPropertyNames[property], cursor);
        }
    }
    // Done after the whole text is read, so the order of font-size and vertical-align makes no
    // difference.
    if (style.m_script != CRichTextStyle::eScriptNone) style.m_dSize *= kScriptFactor;
    return true;
}

// Sends the value to the parser for its property; false makes ParseStyle warn and skip to the next
// semicolon. Most results go into style and end with the element, but line height and alignment
// are kept in the parser itself, where Pop does not undo them.
bool CRichTextParser::ParseValue(int property, const unsigned short*& cursor, CRichTextStyle& style) {
    switch (property) {
        case eColor:
            // ParseColor leaves its target alone on failure, so a malformed colour ends as 0 and
            // not as the inherited one.
            style.m_color = 0;
            return ParseColor(cursor, style.m_color);
        case eFontFamily:
            return ParseFamily(cursor, style.m_iFamily);
        case eFontSize:
            return ParseDouble(cursor, style.m_dSize);
        case eFontStretch:
            // The one accepted value; nothing is stored for it.
            return CompareAndAdvance(cursor, "normal");
        case eFontStyle:
            return ParseFontStyle(cursor, style.m_bItalic);
        case eFontWeight:
            return ParseFontWeight(cursor, style.m_bBold);
        case eFont:
            return ParseFontShorthand(cursor, style);
        case eLineHeight:
            m_bLineHeight = ParseDouble(cursor, m_dLineHeight) || m_bLineHeight;
            return m_bLineHeight;
        case eTextAlign: {
            const int found = MatchKeyword(cursor, kAlignments);
            if (found >= 0) m_alignment = static_cast<TAlignment>(found);
            return found >= 0;
        }
        case eTextDecoration:
            return ParseDecoration(cursor, style.m_decoration);
        case eVerticalAlign:
            return ParseVerticalAlign(cursor, style.m_script);
        default:
            return false;
    }
}

void CRichTextParser::StyleWarningAndAdvance(const char* message, const unsigned short*& cursor) {
    WarnAndAdvance(Ascii(message), cursor);
}

void CRichTextParser::StyleElementWarningAndAdvance(const char* property, const unsigned short*& cursor) {
    // The quoted text then starts at the value itself; if the value is missing, the quotes are
    // empty.
    SkipWhite(cursor);
    WarnAndAdvance(Ascii("Ignoring unknown or malformed ") + Ascii(property) + Ascii(" style"), cursor);
}

void CRichTextParser::WarnAndAdvance(const ZAZ::CBasicString<unsigned short>& message,
                                     const unsigned short*& cursor) {
    const unsigned short* start = cursor;
    while (*cursor != 0 && *cursor != ';') ++cursor;
    // Set for problems in style text only; an unknown element goes straight to ReportWarning and
    // leaves this flag alone.
    m_bStyleWarning = true;
    // The cursor now stands on the semicolon or the end, so the quoted text runs from start up to
    // but not including it, and ParseStyle passes the semicolon itself.
    ReportWarning(message + Ascii(": '") +
                  ZAZ::CBasicString<unsigned short>(start, static_cast<unsigned long>(cursor - start)) +
                  static_cast<unsigned short>('\''));
}

void CRichTextParser::ReportWarning(const ZAZ::CBasicString<unsigned short>& message) {
    // The message travels as the parameter "msg", which fills the placeholder in the warning's
    // text.
    ZAZ::IErrorContext::ReportError(
        m_pContext, new ZAZ::CError(kRichTextWarning, "msg", static_cast<const unsigned short*>(message)));
}

}  // namespace PDF
