// Text objects and text generators of the assembly layer, and the measure of
// text in a fragment's state.
#include "zidive/gtl/gtltext.h"

#include "gtl/gtlcontentgenerator.h"
#include "zidive/font/pdfcompoundfont.h"
#include "zidive/font/pdffont.h"
#include "zidive/object/pdfencoding.h"

namespace PDF::GTL {

namespace {

constexpr unsigned short kCR = 0x0D;
constexpr unsigned short kLF = 0x0A;
constexpr unsigned short kSpace = 0x20;
// The code of a character a font has none for.
constexpr int kNoCode = 0xFFFF;
// Simple fonts have one-byte codes.
constexpr int kSimpleCodes = 256;
// CID-keyed widths are in thousandths of the text space unit.
constexpr double kCIDScale = 0.001;
// Symbolic fonts map their codes to private-use values this far up; a
// character without code is tried there (16-bit arithmetic).
constexpr unsigned short kSymbolOffset = 0xF000;
// A generator's default leading, relative to its font size.
constexpr double kLeadingPerSize = 1.2;

unsigned long LengthOf(const unsigned short* text) {
    // The caller must pass a terminated, non-null text; GetWidthEx tests for null before it gets
    // here.
    unsigned long length = 0;
    while (text[length] != 0) ++length;
    return length;
}

// A missing map and a character the map cannot encode both end as kNoCode. That value lies above
// the 256 codes of a simple font, so WidthInState turns it into code 0 there.
int CodeOf(const IToUnicode* map, unsigned short character) {
    const int code = map != nullptr ? map->Encode(character) : -1;
    return code < 0 ? kNoCode : code;
}

}  // namespace

// Copies all but the position flag. A fragment that takes over another's state keeps its
// coordinates as the base for the next line, but does not count as positioned until MoveTo or
// EndLine sets the flag.
CTextFragment::CTextState& CTextFragment::CTextState::operator=(const CTextState& other) {
    m_fill = other.m_fill;
    m_bFillByDefault = other.m_bFillByDefault;
    m_stroke = other.m_stroke;
    m_pFont = other.m_pFont;
    m_dCharSpacing = other.m_dCharSpacing;
    m_dWordSpacing = other.m_dWordSpacing;
    m_dHorizontalScaling = other.m_dHorizontalScaling;
    m_dLeading = other.m_dLeading;
    m_dFontSize = other.m_dFontSize;
    m_dRise = other.m_dRise;
    m_dX = other.m_dX;
    m_dY = other.m_dY;
    m_bHasPosition = false;
    return *this;
}

// ---- Text

CTextFragment& CText::GetLast() {
    if (m_fragments.empty()) m_fragments.emplace_back(new CTextFragment());
    return *m_fragments.back();
}

// The new fragment starts with the state of the one before, by the assignment above, and with no
// text. The returned reference stays good as the list shares ownership.
CTextFragment& CText::Add() {
    ZAZ::CObjectPtr<CTextFragment> fragment(new CTextFragment());
    if (!m_fragments.empty()) fragment->m_state = m_fragments.back()->m_state;
    m_fragments.push_back(fragment);
    return *fragment;
}

// Shown text must keep the state it was shown in, so a change after it needs a fresh fragment.
// While the last fragment is still empty it is reused: setting font and size in a row alters one
// fragment, not two.
void CText::UpdateTS() {
    if (!GetLast().m_text.empty()) Add();
}

// ---- Generator

CTextGenerator::CTextGenerator(const ZAZ::CObjectPtr<CText>& text, CFont* font, double fontSize,
                               const ZAZ::CPoint* position)
    : m_pText(text) {
    SetFont(font);
    SetFontSize(fontSize);
    // A size of 10 gives a leading of 12. It is worked out once; a later SetFontSize leaves it as
    // it is.
    SetLeading(kLeadingPerSize * fontSize);
    // Without a position the text goes on from whatever the last fragment left.
    if (position != nullptr) MoveTo(*position);
}

// Each setter goes through here, so it changes the state of text still to come and never that of
// text already shown.
CTextFragment& CTextGenerator::Current() {
    m_pText->UpdateTS();
    return m_pText->GetLast();
}

void CTextGenerator::SetFont(CFont* font) {
    Current().m_state.m_pFont = font;
}

void CTextGenerator::SetFontSize(double size) {
    Current().m_state.m_dFontSize = size;
}

void CTextGenerator::SetCharSpacing(double spacing) {
    Current().m_state.m_dCharSpacing = spacing;
}

void CTextGenerator::SetWordSpacing(double spacing) {
    Current().m_state.m_dWordSpacing = spacing;
}

void CTextGenerator::SetHorizontalScaling(double factor) {
    Current().m_state.m_dHorizontalScaling = factor;
}

void CTextGenerator::SetLeading(double leading) {
    Current().m_state.m_dLeading = leading;
}

void CTextGenerator::SetRise(double rise) {
    Current().m_state.m_dRise = rise;
}

void CTextGenerator::SetFill(const CPaint* paint) {
    CTextFragment::CTextState& state = Current().m_state;
    // Cleared for a null paint too: the empty paint then counts as set by the caller and not as
    // the default.
    state.m_bFillByDefault = false;
    state.m_fill = paint != nullptr ? DOC::CPaint(*paint) : DOC::CPaint();
}

void CTextGenerator::SetStroke(const CStrokeParams* params) {
    Current().m_state.m_stroke = params != nullptr ? DOC::CStrokeParams(*params) : DOC::CStrokeParams();
}

// Two moves with no text between them land in the same fragment, and the second replaces the
// first.
void CTextGenerator::MoveTo(const ZAZ::CPoint& point) {
    CTextFragment::CTextState& state = Current().m_state;
    state.m_dX = point.x;
    state.m_dY = point.y;
    state.m_bHasPosition = true;
}

// The new line starts at the x of the last position, one leading lower: from y 700 with leading 12
// it goes to 688, then 676. The leading in force at the call counts; changing it afterwards does
// not move the line.
void CTextGenerator::EndLine() {
    CTextFragment::CTextState& state = m_pText->Add().m_state;
    state.m_dY -= state.m_dLeading;
    state.m_bHasPosition = true;
}

// Splits at CR, LF or CR LF. "A", CR, LF, "B" shows A, ends the line once and goes on at index 3
// with B. A break at the very end still moves to a new line, and a null text does nothing.
void CTextGenerator::Show(const unsigned short* text) {
    if (text == nullptr) return;
    for (unsigned long start = 0;;) {
        unsigned long end = start;
        while (text[end] != 0 && text[end] != kCR && text[end] != kLF) ++end;
        if (end > start) Show(text + start, end - start);
        if (text[end] == 0) return;
        // CR LF is one break.
        start = text[end] == kCR && text[end + 1] == kLF ? end + 2 : end + 1;
        EndLine();
    }
}

// Appends to the last fragment without UpdateTS, so successive calls in an unchanged state build
// up one fragment. Line breaks within the count are not looked for here.
void CTextGenerator::Show(const unsigned short* text, unsigned long count) {
    if (text != nullptr && count > 0) m_pText->GetLast().m_text.Append(text, count);
}

// The line ends even for a null text, and a text that closes with a break of its own moves down
// twice.
void CTextGenerator::ShowLine(const unsigned short* text) {
    Show(text);
    EndLine();
}

namespace {

// The advance of count units of text in state.
double WidthInState(const unsigned short* text, unsigned long count, const CTextFragment::CTextState& state) {
    CFont* font = state.m_pFont;
    if (font == nullptr || text == nullptr) return 0;
    const IToUnicode* map = font->GetToUnicode();
    const bool cid = font->IsCID();
    const bool vertical = cid && font->GetEncoding() != nullptr && font->GetEncoding()->IsVertical();
    const bool symbolic = cid && font->IsSymbolic();
    const int cidCount = cid ? font->GetCIDCount() : 0;
    const double scale = cid ? kCIDScale : font->GetScale();
    double width = 0;
    for (unsigned long i = 0; i < count; ++i) {
        const unsigned short character = text[i];
        // Code 0x41 missing from a symbolic CID font is tried again as 0xF041; the cast wraps
        // larger sums to 16 bits.
        int code = CodeOf(map, character);
        if (cid && code == kNoCode && symbolic)
            code = CodeOf(map, static_cast<unsigned short>(character + kSymbolOffset));
        // A character without a usable code is not skipped but measured with the width of code 0.
        if (code >= (cid ? cidCount : kSimpleCodes)) code = 0;
        // Word spacing goes by the character U+0020, whatever code the font gives it.
        const double spacing = state.m_dCharSpacing + (character == kSpace ? state.m_dWordSpacing : 0);
        if (vertical) {
            width += font->GetW1(code) * scale * state.m_dFontSize + spacing;
        } else {
            // Horizontal scaling covers the spacing as well, and is left out for vertical text. A
            // CID width of 500 at size 12 without spacing advances 500 * 0.001 * 12 = 6, or 3 at a
            // scaling of 0.5.
            width += (font->GetW0(code) * scale * state.m_dFontSize + spacing) * state.m_dHorizontalScaling;
        }
    }
    return width;
}

}  // namespace

// Measures in the state of the given fragment, with its one font throughout; unlike GetWidthEx it
// does not divide the text among the fonts of a compound font.
double CTextGenerator::GetWidth(const unsigned short* text, unsigned long count,
                                const CTextFragment& fragment) {
    return WidthInState(text, count, fragment.m_state);
}

// The runs follow the rule text output divides text by, so that what was
// measured is painted in the same fonts. The runs are measured in a copy of
// the state: measuring leaves the fragment's font as it was.
double CTextGenerator::GetWidthEx(const unsigned short* text) {
    // Reads the list directly, since GetLast would add a fragment to an empty text.
    const std::vector<ZAZ::CObjectPtr<CTextFragment>>& fragments = m_pText->GetFragments();
    if (text == nullptr || text[0] == 0 || fragments.empty()) return 0;
    CTextFragment::CTextState state = fragments.back()->m_state;
    CFont* font = state.m_pFont;
    const unsigned long count = LengthOf(text);
    if (font == nullptr) return 0;
    CCompoundFont* compound = font->GetCompoundFont();
    if (compound == nullptr) return WidthInState(text, count, state);
    int current = font->GetCodePage();
    double width = 0;
    unsigned long start = 0;
    for (unsigned long i = 0; i < count; ++i) {
        const int page = compound->GetCodePage(text[i], current);
        if (page == current) continue;
        CFont* next = compound->GetFont(page);
        // Without a font for that page the character stays in the running run, and current is
        // kept, so the next character is still compared with the page in use.
        if (next == nullptr) continue;
        // Closes the run before the font is switched. If the third character changes the page,
        // units 0 and 1 are measured in the old font and the new run starts at 2. A change at the
        // first character adds an empty run of width 0.
        width += WidthInState(text + start, i - start, state);
        state.m_pFont = next;
        current = page;
        start = i;
    }
    // The last run has no change of page after it to close it, so it is added here; a text in one
    // font is measured entirely by this line.
    return width + WidthInState(text + start, count - start, state);
}

}  // namespace PDF::GTL
