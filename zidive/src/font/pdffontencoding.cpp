/*
 * Maps the one-byte codes of a simple font to glyph names and Unicode texts, taken from a
 * predefined encoding, a font program's built-in names, or a base encoding changed by a
 * Differences array. CEncoding::Create picks the class for a font or a PDF entry. The constructors
 * fill the name and text of each code first and build the reverse tables last, because those are
 * derived from the finished entries. A CDifferenceEncoding made from a base name is filled through
 * AddCode instead, and Finish has to follow the last AddCode.
 */
#include "zidive/font/pdffontencoding.h"

#include <algorithm>
#include <string_view>

#include "zidive/font/pdfcmapencoding.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/object/pdfglyphlist.h"
#include "zidive/object/pdfobject.h"

namespace PDF {
namespace {

constexpr std::string_view kNotdef = ".notdef";

// The value of upper-case hexadecimal digits, or -1 for any other character.
long HexValue(std::string_view digits) {
    // Callers pass four to six digits, so the value stays at or below 0xFFFFFF and cannot overflow
    // a long.
    long value = 0;
    for (const char c : digits) {
        if (c >= '0' && c <= '9')
            value = value * 16 + (c - '0');
        else if (c >= 'A' && c <= 'F')
            value = value * 16 + (c - 'A' + 10);
        else
            return -1;
    }
    return value;
}

bool IsScalarValue(long value) {
    // HexValue's -1 fails this test too, so callers need no separate check for bad digits.
    return value >= 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

void AppendUTF16(std::u16string& text, long value) {
    if (value < 0x10000) {
        text += static_cast<char16_t>(value);
    } else {
        // U+1F600 leaves 0xF600 after the subtraction: its upper bits 0x3D give 0xD83D, its low
        // ten bits 0x200 give 0xDE00.
        text += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
    }
}

// The text a glyph name stands for, read from its part before the first
// period, as the glyph-list rules read it ("zero.os" is a form of "zero"):
// its glyph-list value, else the values that a name "uni" followed by
// groups of four digits, or "u" followed by four to six digits, spells
// (upper-case hexadecimal, no surrogates); empty for any other name.
std::u16string GlyphNameText(std::string_view glyphName) {
    // Without a period find returns npos and the whole name is kept; ".notdef" leaves an empty
    // part.
    const std::string_view name = glyphName.substr(0, glyphName.find('.'));
    std::u16string text;
    if (const unsigned short listed = GlyphListUnicode(name); listed != 0) {
        text += static_cast<char16_t>(listed);
    } else if (name.size() > 3 && name.substr(0, 3) == "uni" && (name.size() - 3) % 4 == 0) {
        // "uni00410042" gives the two units of "AB". One bad group discards the whole text, so
        // "uni0041D800" gives nothing.
        for (std::size_t at = 3; at < name.size(); at += 4) {
            const long value = HexValue(name.substr(at, 4));
            if (!IsScalarValue(value)) return {};
            AppendUTF16(text, value);
        }
    } else if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') {
        const long value = HexValue(name.substr(1));
        if (IsScalarValue(value)) AppendUTF16(text, value);
    }
    return text;
}

unsigned short SingleUnicode(const CEncoding& encoding, int code) {
    // Room for two units is needed to tell one from several: with room for one, a longer text
    // would be cut to a single unit and pass as a complete value.
    unsigned short units[2] = {};
    return encoding.GetUnicodes(static_cast<unsigned short>(code), units, 2) == 1 ? units[0] : 0;
}

}  // namespace

bool COwnedNamesEncoding::HasUnicodes() const {
    // Both tables count, since SetText keeps a text of several units in m_texts only and leaves 0
    // in m_unicodes.
    return std::any_of(m_unicodes.begin(), m_unicodes.end(),
                       [](unsigned short unicode) { return unicode != 0; }) ||
           std::any_of(m_texts.begin(), m_texts.end(),
                       [](const std::u16string& text) { return !text.empty(); });
}

unsigned long COwnedNamesEncoding::GetUnicodes(unsigned short code, unsigned short* out,
                                               unsigned long size) const {
    // The low byte of the code selects the text. A text longer than size is cut, and the result is
    // the number of units written.
    const std::u16string& text = m_texts[code & 0xFF];
    if (text.empty()) return CSimpleEncoding::GetUnicodes(code, out, size);
    const unsigned long length = std::min<unsigned long>(text.size(), size);
    std::copy_n(text.data(), length, out);
    return length;
}

bool COwnedNamesEncoding::GetCIDToUnicodeMap(wchar_t* out, int count) const {
    CSimpleEncoding::GetCIDToUnicodeMap(out, count);
    for (int code = 0; code < std::min(count, 256); ++code) {
        const std::u16string& text = m_texts[code];
        // A text of exactly one surrogate pair replaces the base class's entry with its full
        // value: D83D DE00 becomes 0x1F600. A text of two ordinary characters has no single value
        // and leaves that entry alone.
        if (text.size() == 2 && text[0] >= 0xD800 && text[0] < 0xDC00)
            out[code] = static_cast<wchar_t>(0x10000 + ((text[0] - 0xD800) << 10) + (text[1] - 0xDC00));
    }
    return true;
}

// Each call rewrites both tables: one unit goes to m_unicodes, a longer text to m_texts, and the
// table not used is cleared. False means that the name spells no text.
bool COwnedNamesEncoding::SetText(int code, std::string_view name) {
    std::u16string text = GlyphNameText(name);
    m_unicodes[code] = text.size() == 1 ? static_cast<unsigned short>(text[0]) : 0;
    m_texts[code] = text.size() > 1 ? std::move(text) : std::u16string();
    return m_unicodes[code] != 0 || !m_texts[code].empty();
}

void COwnedNamesEncoding::SetName(int code, const char* name) {
    // The name is copied and m_glyphNames points into the copy, so a pointer handed out for a code
    // can dangle after the next SetName for that code. Null becomes an empty name.
    m_names[code] = name != nullptr ? name : "";
    m_glyphNames[code] = m_names[code].c_str();
}

CIntrinsicEncoding::CIntrinsicEncoding(CFont* font) {
    // Some branches below name few codes or none; this gives the rest a non-null empty name.
    for (int code = 0; code < 256; ++code) SetName(code, "");
    if (font != nullptr && font->GetType() == CFont::kTrueType) {
        // A TrueType font has no built-in encoding of its own; one that names
        // the Symbol or ZapfDingbats font takes that font's.
        const CStandardFont* standard = FindStandardFont(font->GetBaseFont());
        if (standard != nullptr && standard->m_encoding != g_szStandardEncoding) {
            const std::unique_ptr<CEncoding> predefined(Create(standard->m_encoding, false));
            for (int code = 0; code < 256; ++code) {
                SetName(code, predefined->Decode(code));
                // The value comes from the predefined encoding itself, not from the spelling of
                // the name.
                m_unicodes[code] = SingleUnicode(*predefined, code);
            }
        } else {
            SetName(0, kNotdef.data());
        }
    } else if (CFontProgram* program = font != nullptr ? font->GetFontProgram() : nullptr) {
        if (const char* const* names = program->OnGetEncoding()) {
            for (int code = 0; code < 256; ++code) {
                SetName(code, names[code]);
                // Reads the stored name, in which SetName has already turned null into an empty
                // string; names[code] may be null.
                SetText(code, m_glyphNames[code]);
            }
        }
    }
    Invert();
}

CDifferenceEncoding::CDifferenceEncoding(const char* baseName) {
    if (baseName != nullptr) m_base.reset(Create(baseName, false));
}

CDifferenceEncoding::CDifferenceEncoding(const CObjectPtr& dictionary, CFont* font) {
    // Only a name may stand for the base encoding; any other value counts as
    // absent, so that a dictionary that names itself is not read again.
    const CObjectPtr baseEntry = dictionary->GetEntry("BaseEncoding");
    m_base.reset(baseEntry != nullptr && baseEntry->IsName() ? Create(baseEntry->GetName(), false)
                                                             : Create(font));
    for (int code = 0; code < 256; ++code) {
        SetName(code, m_base->Decode(code));
        // Base values are copied for all codes, then derived again from the name only where
        // Differences gave one.
        m_unicodes[code] = SingleUnicode(*m_base, code);
    }
    ReadDifferences(dictionary->GetEntry("Differences"));
    // A name that spells no text loses only its own code's text.
    for (int code = 0; code < 256; ++code) {
        if (m_changed[code] && !m_names[code].empty() && m_names[code] != kNotdef)
            SetText(code, m_names[code]);
    }
    InvertWithDifferences();
}

void CDifferenceEncoding::ReadDifferences(const CObjectPtr& differences) {
    if (differences == nullptr || !differences->IsArray()) return;
    // [65 /A /B 200 /C] names codes 65, 66 and 200. Names ahead of the first integer count from 0,
    // and elements that are neither integer nor name do not move the code.
    long long code = 0;
    for (int i = 0; i < differences->GetSize(); ++i) {
        const CObjectPtr element = differences->GetAt(i);
        if (element == nullptr) continue;
        if (element->IsInteger()) {
            code = element->Tell();
        } else if (element->IsName()) {
            if (code >= 0 && code <= 255) {
                SetName(static_cast<int>(code), element->GetName());
                m_changed[code] = true;
            }
            // Counts names outside 0 to 255 too, so after -1 the second name lands on code 0.
            ++code;
        }
    }
}

// Invert, but a name or Unicode value given by Differences encodes to its
// Differences code even when the base encoding has it at another code.
void CDifferenceEncoding::InvertWithDifferences() {
    for (int code = 0; code < 256; ++code) {
        m_byName[code] = {static_cast<unsigned char>(code), m_glyphNames[code]};
        m_byUnicode[code] = {static_cast<unsigned char>(code), m_unicodes[code]};
    }
    // Among equal keys the changed code sorts first, then the smaller one, and the loops below
    // keep the first. With "A" at 65 in the base and at 200 in Differences, "A" encodes to 200.
    const auto changedFirst = [this](unsigned char a, unsigned char b) {
        return m_changed[a] != m_changed[b] ? m_changed[a] : a < b;
    };
    std::sort(m_byName.begin(), m_byName.end(), [&](const TNameEntry& a, const TNameEntry& b) {
        const std::string_view nameA = a.name;
        return nameA != b.name ? nameA < b.name : changedFirst(a.code, b.code);
    });
    m_nNames = 0;
    for (const TNameEntry& entry : m_byName) {
        const std::string_view name = entry.name;
        // Duplicates are squeezed out in place: m_nNames never passes the entry being read, so no
        // unread entry is overwritten.
        if (name.empty() || (m_nNames > 0 && name == m_byName[m_nNames - 1].name)) continue;
        // .notdef encodes to 0 whichever code carries it.
        m_byName[m_nNames++] = {name == kNotdef ? static_cast<unsigned char>(0) : entry.code, entry.name};
    }
    std::sort(m_byUnicode.begin(), m_byUnicode.end(), [&](const TUnicodeEntry& a, const TUnicodeEntry& b) {
        return a.unicode != b.unicode ? a.unicode < b.unicode : changedFirst(a.code, b.code);
    });
    m_nUnicodes = 0;
    for (const TUnicodeEntry& entry : m_byUnicode) {
        if (m_nUnicodes > 0 && entry.unicode == m_byUnicode[m_nUnicodes - 1].unicode) continue;
        m_byUnicode[m_nUnicodes++] = entry;
    }
}

void CDifferenceEncoding::AddCode(unsigned char code, const char* glyphName) {
    SetName(code, glyphName);
    // Marks the code so that Finish does not put the base encoding's name over this one.
    m_added[code] = true;
}

void CDifferenceEncoding::Finish() {
    // Codes not added take the base name, or an empty one without a base. Texts are then derived
    // from the names for all codes, before Invert reads them.
    for (int code = 0; code < 256; ++code) {
        if (!m_added[code]) SetName(code, m_base != nullptr ? m_base->Decode(code) : "");
        SetText(code, m_glyphNames[code]);
    }
    Invert();
}

// A symbolic TrueType font, or another font whose program has built-in names, gets its intrinsic
// encoding; otherwise the standard font's encoding name decides. The caller owns the result.
CEncoding* CEncoding::Create(CFont* font) {
    if (font == nullptr) return Create(nullptr, false);
    const CStandardFont* standard = FindStandardFont(font->GetBaseFont());
    if (font->GetType() == CFont::kTrueType) {
        if (font->IsSymbolic()) return new CIntrinsicEncoding(font);
    } else if (CFontProgram* program = font->GetFontProgram();
               program != nullptr && program->OnGetEncoding()) {
        return new CIntrinsicEncoding(font);
    }
    return Create(standard != nullptr ? standard->m_encoding : nullptr, false);
}

// Null comes back for a missing entry, for one that is neither name, dictionary nor stream, and
// for a plain dictionary where a CMap is wanted.
CEncoding* CEncoding::Create(const CObjectPtr& entry, CFont* font, bool asCMap) {
    if (entry == nullptr) return nullptr;
    if (entry->IsName())
        return asCMap ? new CStandardCMapEncoding(entry->GetName()) : Create(entry->GetName(), false);
    if (!entry->IsDictionary() && !entry->IsStream()) return nullptr;
    if (asCMap) return entry->IsStream() ? new CEmbeddedCMapEncoding(entry) : nullptr;
    return new CDifferenceEncoding(entry, font);
}

}  // namespace PDF
