// Single-byte font encodings and the mapping between their codes and Unicode.
//
// The two shared encodings, CEncoding::m_pdfdoc (PDFDocEncoding, used by text
// strings) and CEncoding::m_winansi (WinAnsiEncoding), are built before any
// code runs and never change, so any thread may read them.
#pragma once

#include <array>

namespace PDF {

class CPDFDocEncoding;
class CWinAnsiEncoding;

// Maps character codes to Unicode and back. Implementations are owned by one
// holder and destroyed through the virtual destructor.
class IToUnicode {
public:
    virtual ~IToUnicode() = default;

    // Whether the map can yield any Unicode value.
    virtual bool HasUnicodes() const = 0;
    // Writes the UTF-16 text of a code into out (at most size units) and
    // returns its length in units; 0 when the code has no text.
    virtual unsigned long GetUnicodes(unsigned short code, unsigned short* out, unsigned long size) const = 0;
    // The code whose text is this single Unicode value, or -1.
    virtual int EncodeEx(unsigned short unicode) const = 0;

    // EncodeEx with fallbacks: a no-break space as a space, a soft hyphen as
    // a hyphen-minus, and U+0020 to U+00FF under the private-use value 0xF000
    // higher that symbolic fonts map their codes to. -1 when none fits.
    int Encode(unsigned short unicode) const;
};

// A font encoding: codes with their glyph names and Unicode values.
class CEncoding : public IToUnicode {
public:
    static const CWinAnsiEncoding m_winansi;
    static const CPDFDocEncoding m_pdfdoc;
};

// A single-byte encoding: a glyph name (empty for none) and a Unicode value (0
// for none) per code, with both reverse lookups as binary searches over tables
// built once.
class CSimpleEncoding : public CEncoding {
public:
    using IToUnicode::Encode;

    bool HasUnicodes() const override { return true; }
    // 1 and the Unicode value of the code's low byte (written only when size is
    // not 0), or 0 when it has none.
    unsigned long GetUnicodes(unsigned short code, unsigned short* out, unsigned long size) const override;
    // Of several codes with one value the lowest; EncodeEx(0) finds the lowest
    // code without a value.
    int EncodeEx(unsigned short unicode) const override;
    // The code of a glyph name (the lowest where it stands at several), 0 for
    // a null name and for ".notdef", -1 when no code has that glyph.
    int Encode(const char* glyphName) const;

protected:
    struct TNameEntry {
        unsigned char code;
        const char* name;
    };
    struct TUnicodeEntry {
        unsigned char code;
        unsigned short unicode;
    };

    // Every code gets its glyph name from names and the Unicode value that the
    // glyph list gives that name; then both reverse tables are built.
    constexpr explicit CSimpleEncoding(const std::array<const char*, 256>& names);

    constexpr void Invert();
    // Adds a pair to the Unicode table after Invert and sorts it again.
    constexpr void AddUnicodeEntry(unsigned char code, unsigned short unicode);
    constexpr void SortUnicodeEntries();
    constexpr void SetGlyph(int code, const char* name, unsigned short unicode) {
        m_glyphNames[code] = name;
        m_unicodes[code] = unicode;
    }

    std::array<TNameEntry, 256> m_byName{};
    std::array<TUnicodeEntry, 256> m_byUnicode{};
    std::array<const char*, 256> m_glyphNames{};
    std::array<unsigned short, 256> m_unicodes{};
    int m_nNames = 0;
    int m_nUnicodes = 0;
};

class CPDFDocEncoding : public CSimpleEncoding {
public:
    constexpr CPDFDocEncoding();
};

// Codes above 31 without a glyph of their own decode to a bullet; U+00A0 and
// U+00AD encode to 160 and 173.
class CWinAnsiEncoding : public CSimpleEncoding {
public:
    constexpr CWinAnsiEncoding();
};

}  // namespace PDF
