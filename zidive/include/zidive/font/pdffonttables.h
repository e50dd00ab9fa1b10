// The standard 14 fonts: their names, built-in encodings, resource tags,
// descriptor flags, metrics and glyph widths, with the synonyms under which
// documents name them.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>

#include "radeze/bsestring.h"

namespace PDF {

extern const char g_szStandardEncoding[];
extern const char g_szSymbolEncoding[];
extern const char g_szZapfDingbatsEncoding[];

// The advance width of a glyph in thousandths of an em, and the glyph's
// index in g_szGlyph.
struct TGlyphWidth {
    short m_width;
    unsigned short m_glyph;
};

struct CStandardFont {
    const char16_t* m_name;
    const char16_t* m_family;
    // The name in the Windows style, such as "Arial,Bold".
    const char16_t* m_synonym;
    // g_szStandardEncoding, g_szSymbolEncoding or g_szZapfDingbatsEncoding.
    const char* m_encoding;
    // The four-letter resource name of the font in forms.
    const char* m_tag;
    unsigned int m_weight;
    // The bits of a font descriptor's Flags.
    unsigned int m_flags;
    // Left, bottom, right, top; left <= right and bottom <= top.
    double m_fontBBox[4];
    // The metrics below are in glyph space, thousandths of an em.
    double m_italicAngle;
    double m_ascent;
    double m_descent;
    double m_capHeight;
    double m_xHeight;
    double m_stemV;
    double m_stemH;
    // Every glyph of the font, in the order of its metrics file.
    const TGlyphWidth* m_widths;
    short m_nWidths;
};

// The width tables of the standard fonts and their sizes; the four Courier
// fonts share one.
extern const TGlyphWidth g_Courier[];
extern const short g_nCourier;
extern const TGlyphWidth g_Helvetica[];
extern const short g_nHelvetica;
extern const TGlyphWidth g_HelveticaBold[];
extern const short g_nHelveticaBold;
extern const TGlyphWidth g_HelveticaBoldOblique[];
extern const short g_nHelveticaBoldOblique;
extern const TGlyphWidth g_HelveticaOblique[];
extern const short g_nHelveticaOblique;
extern const TGlyphWidth g_Symbol[];
extern const short g_nSymbol;
extern const TGlyphWidth g_TimesBold[];
extern const short g_nTimesBold;
extern const TGlyphWidth g_TimesBoldItalic[];
extern const short g_nTimesBoldItalic;
extern const TGlyphWidth g_TimesItalic[];
extern const short g_nTimesItalic;
extern const TGlyphWidth g_TimesRoman[];
extern const short g_nTimesRoman;
extern const TGlyphWidth g_ZapfDingbats[];
extern const short g_nZapfDingbats;

inline constexpr int g_nStandardFonts = 14;
extern const CStandardFont g_StandardFont[g_nStandardFonts];

struct CStandardFontSynonym {
    const char16_t* m_name;
    int m_font;
};

inline constexpr int g_nStandardFontSynonyms = 70;
// Sorted by 16-bit units.
extern const CStandardFontSynonym g_StandardFontSynonym[g_nStandardFontSynonyms];

// Per standard font (in the order of g_StandardFont) the installed fonts that
// may stand in for it, in the order to try them; each list ends with null.
extern const char16_t* const* const g_StandardFontSubstitutions[g_nStandardFonts];

// The standard font a base font name or one of its synonyms names, after
// dropping a subset tag ("ABCDEF+"); null when it names none.
const CStandardFont* FindStandardFont(const ZAZ::CBasicString<unsigned short>& baseFont);
// The standard font that exactly this name (subset tag included) or one of
// its synonyms names, compared unit by unit; null when it names none.
const CStandardFont* FindStandardFontExactly(std::u16string_view name);

// The Windows code pages 874, 1250, 1251, 1253 to 1257 as glyph-list indices
// by code: 0 for the control codes and the codes a page leaves free.
extern const unsigned short g_iCP874[256];
extern const unsigned short g_iCP1250[256];
extern const unsigned short g_iCP1251[256];
extern const unsigned short g_iCP1253[256];
extern const unsigned short g_iCP1254[256];
extern const unsigned short g_iCP1255[256];
extern const unsigned short g_iCP1256[256];
extern const unsigned short g_iCP1257[256];
// The geometric symbols of codes 32 to 55 that compound fonts show.
extern const unsigned short g_iStdSymbolsEncoding[256];

// A character whose canonical decomposition is a single character.
struct TDecomposition {
    int m_from;
    int m_to;
};
inline constexpr int g_nCanonicalDecompositions = 1035;
// Sorted by the decomposed character.
extern const TDecomposition g_CanonicalDecompositions[g_nCanonicalDecompositions];

// The single character a character decomposes to canonically, or 0.
wchar_t GetCanonicalDecomposition(wchar_t character);

// Codes first to last map to CIDs from cid up (or, in a collection, CIDs
// first to last to Unicode values from cid up).
struct CCodeRange {
    unsigned short m_first;
    unsigned short m_last;
    unsigned short m_cid;
};

// Codes of three or four bytes (length), read big-endian, first to last map
// to CIDs from cid up.
struct CLongCodeRange {
    unsigned m_first;
    unsigned m_last;
    unsigned short m_cid;
    unsigned char m_length;
};

// A code-space range of codes of one to four bytes: a code lies in it when
// each of its bytes lies between the bytes of low and high at that place.
struct TCodeSpaceRange {
    unsigned char low[4];
    unsigned char high[4];
    int length;
};

// A predefined CMap: its ranges of one-byte and two-byte codes, and the
// ranges of codes shown with a notdef CID. A vertical CMap that uses its
// horizontal twin holds only the codes that differ. A CMap of longer codes
// also holds them (sorted by length, then first code) and its code-space
// ranges, which tell the length of each code.
struct CStandardCMap {
    const char* m_name;
    const char* m_ordering;
    const char* m_usecmap;  // null when none
    const CCodeRange* m_cid1;
    int m_nCid1;
    const CCodeRange* m_cid2;
    int m_nCid2;
    const CCodeRange* m_notdef1;
    int m_nNotdef1;
    const CCodeRange* m_notdef2;
    int m_nNotdef2;
    bool m_vertical;
    const CLongCodeRange* m_cidLong;
    int m_nCidLong;
    const CLongCodeRange* m_notdefLong;
    int m_nNotdefLong;
    const TCodeSpaceRange* m_codeSpace;
    int m_nCodeSpace;
};

// A CJK character collection: the Unicode values of its CIDs.
struct COrdering {
    const char* m_ordering;
    const CCodeRange* m_ranges;
    int m_nRanges;
    // CIDs whose text is more than one unit: first CID, last CID and the
    // offset of the first text in m_text, each text ended by 0.
    const CCodeRange* m_strings;
    int m_nStrings;
    const unsigned short* m_text;
};

inline constexpr int g_nStandardCMaps = 75;
// Sorted by name in byte order.
extern const CStandardCMap g_StandardCMap[g_nStandardCMaps];
inline constexpr int g_nOrderings = 4;
extern const COrdering g_Ordering[g_nOrderings];

// The predefined CMaps and collections, reached through Load.
class CCJKTables {
public:
    // Sets the counts and tables, once however many threads ask.
    void Load();

    int m_nCMaps = 0;
    const CStandardCMap* m_cmaps = nullptr;
    int m_nOrderings = 0;
    const COrdering* m_orderings = nullptr;

private:
    std::once_flag m_loaded;
};

extern CCJKTables g_cjk;

// The predefined CMap of a name (Identity-H and Identity-V included), or
// null.
const CStandardCMap* GetCMap(const char* name);

// The glyph-list name of every Unicode value that has one: of several names
// the shortest, of equally long ones the first in the list. Built on the first
// Load, once however many threads ask at the same time.
class CUnicodeToGlyphMap {
public:
    struct TEntry {
        unsigned short unicode;
        unsigned short glyph;  // index into g_szGlyph
    };

    CUnicodeToGlyphMap() = default;
    CUnicodeToGlyphMap(const CUnicodeToGlyphMap&) = delete;
    CUnicodeToGlyphMap& operator=(const CUnicodeToGlyphMap&) = delete;

    const CUnicodeToGlyphMap& Load();
    // The glyph name of a value; the empty name for 0; null when none.
    const char* GetGlyphName(unsigned short unicode) const;

    std::unique_ptr<TEntry[]> m_entries;
    int m_nEntries = 0;

private:
    std::once_flag m_loaded;
};

extern CUnicodeToGlyphMap g_unicodetoglyphmap;

// Glyph names by Unicode value, from parallel arrays of values and names.
class CUnicodeToGlyphNameMap {
public:
    struct TEntry {
        unsigned short unicode;
        const char* glyph;  // not owned
    };

    // Throws std::bad_array_new_length for a negative count.
    CUnicodeToGlyphNameMap(int count, const unsigned short* unicodes, const char** glyphs);

    // Sorted by Unicode value; of equal values in no particular order.
    std::unique_ptr<TEntry[]> m_entries;
    int m_nEntries = 0;
};

// The multiple-master sans-serif and serif Type 1 programs (PFB segments)
// from which replacements for fonts neither embedded nor installed are
// synthesised. The library carries none yet, so such a synthesis finds no
// program and fails.
inline constexpr const unsigned char* g_mm_zx = nullptr;
inline constexpr unsigned long g_mm_zx_size = 0;
inline constexpr const unsigned char* g_mm_zy = nullptr;
inline constexpr unsigned long g_mm_zy_size = 0;

}  // namespace PDF
