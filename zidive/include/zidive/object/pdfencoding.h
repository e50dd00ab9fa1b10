// Font encodings: the mapping of character codes to glyph names and Unicode and
// back, and the single-byte encodings of simple fonts.
//
// The three shared encodings, CEncoding::m_winansi (WinAnsiEncoding),
// CEncoding::m_macroman (MacRomanEncoding) and CEncoding::m_pdfdoc
// (PDFDocEncoding, used by text strings), are built before any code runs and
// never change, so any thread may read them.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace PDF {

class CFont;
class CObjectPtr;
class CMacRomanEncoding;
class CPDFDocEncoding;
class CWinAnsiEncoding;

// Maps character codes (or CIDs) to Unicode and back. Implementations are
// owned by one holder and destroyed through the virtual destructor.
class IToUnicode {
public:
    virtual ~IToUnicode() = default;

    // Whether the map can yield any Unicode value.
    virtual bool HasUnicodes() const = 0;
    // Writes the UTF-16 text of a code into out (at most size units) and
    // returns its length in units, capped at size for a longer text; 0 when
    // the code has none. A one-unit text reports 1 even for a size of 0.
    virtual unsigned long GetUnicodes(unsigned short code, unsigned short* out, unsigned long size) const = 0;
    // Fills out[0 .. count-1] with the Unicode value of every code (0 where
    // there is none).
    virtual bool GetCIDToUnicodeMap(wchar_t* out, int count) const = 0;
    // Sets the bits of the OS/2 Unicode ranges that the mapped text touches in
    // a 128-bit set of four words.
    virtual void GetUnicodeSubsets(unsigned int* subsets) const = 0;
    // The code whose text is this single Unicode value, or -1.
    virtual int EncodeEx(unsigned short unicode) const = 0;

    // EncodeEx with fallbacks: a no-break space as a space, a soft hyphen as
    // a hyphen-minus, and U+0020 to U+00FF under the private-use value 0xF000
    // higher that symbolic fonts map their codes to. -1 when none fits.
    int Encode(unsigned short unicode) const;
    // The text of a code as one scalar value (a surrogate pair joined), or 0.
    unsigned int GetUnicode32(unsigned short code) const;
};

// A font encoding: codes with their glyph names, Unicode values and CIDs.
class CEncoding : public IToUnicode {
public:
    using IToUnicode::Encode;

    virtual bool IsIdentity() const = 0;
    virtual const char* GetName() const = 0;
    virtual bool IsVertical() const = 0;
    virtual unsigned short GetCID1(unsigned short code) const = 0;
    virtual unsigned short GetCID2(unsigned short code) const = 0;
    // Writes the code bytes of a CID and returns their number.
    virtual int GetCharCode(unsigned short cid, unsigned char* out) const = 0;
    virtual void SetOrdering(const char* ordering) = 0;
    virtual const char* GetOrdering() const = 0;
    // 1 or 2; 0 for codes of mixed lengths.
    virtual int GetCodeLength() const = 0;
    // The code of a glyph name, or -1.
    virtual int Encode(const char* glyphName) const = 0;
    virtual const char* Decode(int code) const = 0;
    // The 256 glyph names by code; null for CMap encodings.
    virtual const char* const* GetEncoding() const = 0;
    virtual int GetCIDCount() const = 0;

    // A new predefined encoding by name (StandardEncoding for a null or
    // unknown name), or with asCMap the predefined CMap of that name. The
    // caller owns the result; never null without asCMap.
    static CEncoding* Create(const char* name, bool asCMap);
    // The default encoding of a simple font whose dictionary names none.
    static CEncoding* Create(CFont* font);
    // The encoding of an Encoding entry: a name, or a dictionary read as a
    // Differences encoding (as an embedded CMap with asCMap); null for any
    // other entry.
    static CEncoding* Create(const CObjectPtr& entry, CFont* font, bool asCMap);

    static const CWinAnsiEncoding m_winansi;
    static const CMacRomanEncoding m_macroman;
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
    // At most 256 values.
    bool GetCIDToUnicodeMap(wchar_t* out, int count) const override;
    void GetUnicodeSubsets(unsigned int* subsets) const override;
    // Of several codes with one value the lowest; EncodeEx(0) finds the lowest
    // code without a value.
    int EncodeEx(unsigned short unicode) const override;

    bool IsIdentity() const override { return true; }
    bool IsVertical() const override { return false; }
    unsigned short GetCID1(unsigned short code) const override { return code; }
    unsigned short GetCID2(unsigned short code) const override { return code; }
    int GetCharCode(unsigned short cid, unsigned char* out) const override;
    void SetOrdering(const char*) override {}
    const char* GetOrdering() const override { return "Identity"; }
    int GetCodeLength() const override { return 1; }
    // The code of a glyph name (the lowest where it stands at several), 0 for
    // a null name and for ".notdef", -1 when no code has that glyph.
    int Encode(const char* glyphName) const override;
    // The glyph name of the code's low byte; empty for none.
    const char* Decode(int code) const override { return m_glyphNames[code & 0xFF]; }
    const char* const* GetEncoding() const override { return m_glyphNames.data(); }
    int GetCIDCount() const override { return 256; }

    // Rebuilds both reverse tables from the glyph names and Unicode values.
    constexpr void Invert();

protected:
    struct TNameEntry {
        unsigned char code;
        const char* name;
    };
    struct TUnicodeEntry {
        unsigned char code;
        unsigned short unicode;
    };

    // Every code without glyph and without Unicode value.
    constexpr CSimpleEncoding() { m_glyphNames.fill(""); }
    // Every code gets the glyph-list entry the table gives it; the reverse
    // tables are left to Invert.
    constexpr explicit CSimpleEncoding(const unsigned short (&glyphIndices)[256]);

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

class CStandardEncoding : public CSimpleEncoding {
public:
    constexpr CStandardEncoding();
    const char* GetName() const override { return "StandardEncoding"; }
};

// "space" encodes to 32 and U+00A0 to 202.
class CMacRomanEncoding : public CSimpleEncoding {
public:
    constexpr CMacRomanEncoding();
    const char* GetName() const override { return "MacRomanEncoding"; }
};

// Codes above 31 without a glyph of their own decode to a bullet; U+00A0 and
// U+00AD encode to 160 and 173.
class CWinAnsiEncoding : public CSimpleEncoding {
public:
    constexpr CWinAnsiEncoding();
    const char* GetName() const override { return "WinAnsiEncoding"; }
};

class CMacExpertEncoding : public CSimpleEncoding {
public:
    constexpr CMacExpertEncoding();
    const char* GetName() const override { return "MacExpertEncoding"; }
};

class CPDFDocEncoding : public CSimpleEncoding {
public:
    constexpr CPDFDocEncoding();
    const char* GetName() const override { return "PDFDocEncoding"; }
};

// The built-in encoding of the Symbol font.
class CSymbolEncoding : public CSimpleEncoding {
public:
    constexpr CSymbolEncoding();
    const char* GetName() const override { return "SymbolEncoding"; }
};

// The built-in encoding of the ZapfDingbats font.
class CZapfDingbatsEncoding : public CSimpleEncoding {
public:
    constexpr CZapfDingbatsEncoding();
    const char* GetName() const override { return "ZapfDingbatsEncoding"; }
};

constexpr void CSimpleEncoding::SortUnicodeEntries() {
    std::sort(m_byUnicode.begin(), m_byUnicode.begin() + m_nUnicodes,
              [](const TUnicodeEntry& a, const TUnicodeEntry& b) {
                  return a.unicode != b.unicode ? a.unicode < b.unicode : a.code < b.code;
              });
}

constexpr void CSimpleEncoding::Invert() {
    for (int code = 0; code < 256; ++code) {
        m_byName[code] = {static_cast<unsigned char>(code), m_glyphNames[code]};
        m_byUnicode[code] = {static_cast<unsigned char>(code), m_unicodes[code]};
    }
    // Equal names and values sort by code, so the lowest code wins.
    std::sort(m_byName.begin(), m_byName.end(), [](const TNameEntry& a, const TNameEntry& b) {
        const std::string_view nameA = a.name;
        return nameA != b.name ? nameA < b.name : a.code < b.code;
    });
    m_nNames = 0;
    for (const TNameEntry& entry : m_byName) {
        const std::string_view name = entry.name;
        if (name.empty() || (m_nNames > 0 && name == m_byName[m_nNames - 1].name)) continue;
        m_byName[m_nNames++] = {name == ".notdef" ? static_cast<unsigned char>(0) : entry.code, entry.name};
    }
    m_nUnicodes = 256;
    SortUnicodeEntries();
    int kept = 0;
    for (const TUnicodeEntry& entry : m_byUnicode) {
        if (kept > 0 && entry.unicode == m_byUnicode[kept - 1].unicode) continue;
        m_byUnicode[kept++] = entry;
    }
    m_nUnicodes = kept;
}

constexpr void CSimpleEncoding::AddUnicodeEntry(unsigned char code, unsigned short unicode) {
    m_byUnicode[m_nUnicodes++] = {code, unicode};
    SortUnicodeEntries();
}

// A row of the Unicode ranges of the OS/2 table: the bit set for any value
// from first to last.
struct TUnicodeSubset {
    unsigned short first;
    unsigned short last;
    int bit;
};
extern const std::array<TUnicodeSubset, 92> g_usb;

// Sets the subset bit of every row whose range holds first or last.
void SetUSB(unsigned short first, unsigned short last, unsigned int* subsets);

}  // namespace PDF
