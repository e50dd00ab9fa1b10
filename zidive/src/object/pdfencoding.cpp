/*
 * Translates between one-byte character codes, glyph names and Unicode values for the simple PDF
 * encodings. Each encoding starts from a table of 256 glyph-list indices, which fills the names
 * and values by code; Invert then prepares the sorted arrays that EncodeEx and Encode search the
 * other way. Constructors that change glyphs around Invert do so to let a code decode to something
 * that does not encode back to it. IToUnicode adds fallbacks on top of EncodeEx, and SetUSB turns
 * Unicode values into subset bits.
 */
#include "zidive/object/pdfencoding.h"

#include "pdfglyphlist.inc"
#include "zidive/object/pdfglyphlist.h"

namespace PDF {
namespace {

constexpr unsigned char kFirstPrintable = 32;
constexpr unsigned char kWinAnsiBullet = 149;
constexpr unsigned char kWinAnsiNoBreakSpace = 160;
constexpr unsigned char kWinAnsiSoftHyphen = 173;
constexpr unsigned char kMacRomanNoBreakSpace = 202;
constexpr unsigned short kSymbolicOffset = 0xF000;

// The first glyph-list entry not below name.
constexpr const char* const* LowerBound(std::string_view name) {
    return std::lower_bound(g_szGlyph, g_szGlyph + g_nGlyphs, name,
                            [](const char* entry, std::string_view key) { return entry < key; });
}

// The glyph list's own copy of a name it holds.
constexpr const char* GlyphName(std::string_view name) {
    // Only for names known to be in the list: there is no test for equality, so another name would
    // give the next entry, or one past the end. Taking the list's copy gives a pointer that does
    // not depend on the caller's text.
    return *LowerBound(name);
}

}  // namespace

int GlyphListIndex(std::string_view name) {
    const char* const* found = LowerBound(name);
    // The binary search yields where the name would stand, so the entry must still be compared,
    // and the end must be ruled out before it is read.
    return found != g_szGlyph + g_nGlyphs && name == *found ? static_cast<int>(found - g_szGlyph) : -1;
}

unsigned short GlyphListUnicode(std::string_view name) {
    const int index = GlyphListIndex(name);
    return index < 0 ? 0 : g_iUnicode[index];
}

constexpr CSimpleEncoding::CSimpleEncoding(const unsigned short (&glyphIndices)[256]) {
    for (int code = 0; code < 256; ++code)
        SetGlyph(code, g_szGlyph[glyphIndices[code]], g_iUnicode[glyphIndices[code]]);
}

unsigned long CSimpleEncoding::GetUnicodes(unsigned short code, unsigned short* out,
                                           unsigned long size) const {
    // Only the low byte counts, so 0x0141 reads the slot of 0x41.
    const unsigned short unicode = m_unicodes[code & 0xFF];
    if (unicode == 0) return 0;
    // The return value is 1 even without a buffer, so a caller can ask for the length first.
    if (size != 0 && out != nullptr) out[0] = unicode;
    return 1;
}

bool CSimpleEncoding::GetCIDToUnicodeMap(wchar_t* out, int count) const {
    for (int code = 0; code < std::min(count, 256); ++code)
        out[code] = static_cast<wchar_t>(m_unicodes[code]);
    return true;
}

void CSimpleEncoding::GetUnicodeSubsets(unsigned int* subsets) const {
    std::fill_n(subsets, 4, 0u);
    for (unsigned short unicode : m_unicodes) {
        if (unicode != 0) SetUSB(unicode, unicode, subsets);
    }
}

int CSimpleEncoding::EncodeEx(unsigned short unicode) const {
    // Only the first m_nUnicodes entries are in use, and the search relies on their being sorted
    // by value.
    const TUnicodeEntry* end = m_byUnicode.data() + m_nUnicodes;
    const TUnicodeEntry* found =
        std::lower_bound(m_byUnicode.data(), end, unicode,
                         [](const TUnicodeEntry& entry, unsigned short key) { return entry.unicode < key; });
    return found != end && found->unicode == unicode ? found->code : -1;
}

int CSimpleEncoding::Encode(const char* glyphName) const {
    if (glyphName == nullptr) return 0;
    const std::string_view name = glyphName;
    const TNameEntry* end = m_byName.data() + m_nNames;
    const TNameEntry* found = std::lower_bound(
        m_byName.data(), end, name,
        [](const TNameEntry& entry, std::string_view key) { return std::string_view(entry.name) < key; });
    return found != end && name == found->name ? found->code : -1;
}

int CSimpleEncoding::GetCharCode(unsigned short cid, unsigned char* out) const {
    out[0] = static_cast<unsigned char>(cid);
    return 1;
}

// Tries the value itself, then a plain substitute: space for U+00A0 and hyphen-minus for U+00AD.
// What is still unmatched in 0x20 to 0xFF is looked up 0xF000 higher, so 0x41 is sought as 0xF041.
int IToUnicode::Encode(unsigned short unicode) const {
    int code = EncodeEx(unicode);
    if (code != -1) return code;
    if (unicode == 0x00A0) code = EncodeEx(0x0020);
    if (unicode == 0x00AD) code = EncodeEx(0x002D);
    if (code != -1) return code;
    // Symbolic fonts map their codes to the private-use values U+F020 to U+F0FF.
    if (unicode >= 0x0020 && unicode <= 0x00FF) return EncodeEx(unicode + kSymbolicOffset);
    return -1;
}

unsigned int IToUnicode::GetUnicode32(unsigned short code) const {
    unsigned short units[3] = {};
    switch (GetUnicodes(code, units, 3)) {
        case 1:
            return units[0];
        case 2:
            // Joins a surrogate pair: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. Two units that form no pair, such as the two letters of a ligature, give 0,
            // since no single value describes them.
            if (units[0] >= 0xD800 && units[0] < 0xDC00 && units[1] >= 0xDC00 && units[1] < 0xE000)
                return 0x10000 + ((units[0] - 0xD800u) << 10) + (units[1] - 0xDC00u);
            return 0;
        default:
            return 0;
    }
}

constexpr CStandardEncoding::CStandardEncoding() : CSimpleEncoding(g_iStandardEncoding) {
    Invert();
}

constexpr CMacRomanEncoding::CMacRomanEncoding() : CSimpleEncoding(g_iMacRomanEncoding) {
    // U+00A0 encodes to its own code while "space" stays with 32.
    SetGlyph(kMacRomanNoBreakSpace, GlyphName(".notdef"), 0);
    Invert();
    // Comes after Invert so that the name does not enter the search arrays for this code; the
    // entry for U+00A0 then has to be added by hand.
    SetGlyph(kMacRomanNoBreakSpace, GlyphName("space"), 0x00A0);
    AddUnicodeEntry(kMacRomanNoBreakSpace, 0x00A0);
}

constexpr CWinAnsiEncoding::CWinAnsiEncoding() : CSimpleEncoding(g_iWinAnsiEncoding) {
    const char* const notdef = GlyphName(".notdef");
    const char* const bullet = GlyphName("bullet");
    // Only the proper bullet code encodes "bullet" and U+2022.
    for (int code = kFirstPrintable; code < 256; ++code) {
        if (std::string_view(m_glyphNames[code]) == bullet) SetGlyph(code, notdef, 0);
    }
    SetGlyph(kWinAnsiBullet, bullet, 0x2022);
    // Blank while Invert runs, so that the names space and hyphen do not lead to codes 160 and
    // 173.
    SetGlyph(kWinAnsiNoBreakSpace, notdef, 0);
    SetGlyph(kWinAnsiSoftHyphen, notdef, 0);
    Invert();
    // Every other code above 31 without a glyph of its own decodes to a bullet.
    for (int code = kFirstPrintable; code < 256; ++code) {
        const std::string_view name = m_glyphNames[code];
        // Set after Invert, so these codes read as bullets but neither the name nor U+2022 leads
        // back to them.
        if (name.empty() || name == notdef) SetGlyph(code, bullet, 0x2022);
    }
    // Codes 160 and 173 were blank too, so the loop above has just made them bullets; these lines
    // must follow it.
    SetGlyph(kWinAnsiNoBreakSpace, GlyphName("space"), 0x00A0);
    SetGlyph(kWinAnsiSoftHyphen, GlyphName("hyphen"), 0x00AD);
    AddUnicodeEntry(kWinAnsiSoftHyphen, 0x00AD);
    AddUnicodeEntry(kWinAnsiNoBreakSpace, 0x00A0);
}

constexpr CMacExpertEncoding::CMacExpertEncoding() : CSimpleEncoding(g_iMacExpertEncoding) {
    Invert();
}

constexpr CPDFDocEncoding::CPDFDocEncoding() : CSimpleEncoding(g_iPDFDocEncoding) {
    Invert();
}

constexpr CSymbolEncoding::CSymbolEncoding() : CSimpleEncoding(g_iSymbolEncoding) {
    Invert();
}

constexpr CZapfDingbatsEncoding::CZapfDingbatsEncoding() : CSimpleEncoding(g_iZapfDingbatsEncoding) {
    Invert();
}

// The caller owns the new object. Names match exactly; null and unknown names alike give the
// standard encoding, so a null result comes only from asCMap.
CEncoding* CEncoding::Create(const char* name, bool asCMap) {
    // The predefined CMap encodings are not part of this library yet.
    if (asCMap) return nullptr;
    const std::string_view text = name != nullptr ? name : "";
    if (text == "MacRomanEncoding") return new CMacRomanEncoding;
    if (text == "WinAnsiEncoding") return new CWinAnsiEncoding;
    if (text == "MacExpertEncoding") return new CMacExpertEncoding;
    if (text == "SymbolEncoding") return new CSymbolEncoding;
    if (text == "ZapfDingbatsEncoding") return new CZapfDingbatsEncoding;
    if (text == "PDFDocEncoding") return new CPDFDocEncoding;
    return new CStandardEncoding;
}

// A bit may belong to several rows and rows may overlap: U+2990 lies in 0x2900 to 0x29FF and in
// 0x2980 to 0x29FF, so it sets bits 37 and 38. A search must therefore go through the whole table.
const std::array<TUnicodeSubset, 92> g_usb = {{
    {0x0040, 0x007A, 0},  {0x00A0, 0x00FF, 1},  {0x0100, 0x017F, 2},  {0x0180, 0x024F, 3},
    {0x0250, 0x02AF, 4},  {0x02B0, 0x02FF, 5},  {0x0300, 0x036F, 6},  {0x0370, 0x03FF, 7},
    {0x0400, 0x052F, 9},  {0x0530, 0x058F, 10}, {0x0590, 0x05FF, 11}, {0x0600, 0x06FF, 13},
    {0x0700, 0x074F, 71}, {0x0780, 0x07BF, 72}, {0x0900, 0x097F, 15}, {0x0980, 0x09FF, 16},
    {0x0A00, 0x0A7F, 17}, {0x0A80, 0x0AFF, 18}, {0x0B00, 0x0B7F, 19}, {0x0B80, 0x0BFF, 20},
    {0x0C00, 0x0C7F, 21}, {0x0C80, 0x0CFF, 22}, {0x0D00, 0x0D7F, 23}, {0x0D80, 0x0DFF, 73},
    {0x0E00, 0x0E7F, 24}, {0x0E80, 0x0EFF, 25}, {0x0F00, 0x0FFF, 70}, {0x1000, 0x109F, 74},
    {0x10A0, 0x10FF, 26}, {0x1100, 0x11FF, 28}, {0x1200, 0x12BF, 75}, {0x13A0, 0x13FF, 76},
    {0x1400, 0x167F, 77}, {0x1680, 0x169F, 78}, {0x16A0, 0x16FF, 79}, {0x1700, 0x177F, 84},
    {0x1780, 0x17FF, 80}, {0x1800, 0x18AF, 81}, {0x19E0, 0x19FF, 80}, {0x1E00, 0x1EFF, 29},
    {0x1F00, 0x1FFF, 30}, {0x2000, 0x206F, 31}, {0x2070, 0x209F, 32}, {0x20A0, 0x20CF, 33},
    {0x20D0, 0x20FF, 34}, {0x2100, 0x214F, 35}, {0x2150, 0x218F, 36}, {0x2190, 0x21FF, 37},
    {0x2200, 0x22FF, 38}, {0x2300, 0x23FF, 39}, {0x2400, 0x243F, 40}, {0x2440, 0x245F, 41},
    {0x2460, 0x24FF, 42}, {0x2500, 0x257F, 43}, {0x2580, 0x259F, 44}, {0x25A0, 0x25FF, 45},
    {0x2600, 0x26FF, 46}, {0x2700, 0x27BF, 47}, {0x27C0, 0x27CF, 38}, {0x27F0, 0x27FF, 37},
    {0x2800, 0x28FF, 82}, {0x2900, 0x29FF, 37}, {0x2980, 0x29FF, 38}, {0x2A00, 0x2AFF, 38},
    {0x2E80, 0x2EFF, 59}, {0x2F00, 0x2FDF, 59}, {0x2FF0, 0x2FFF, 59}, {0x3000, 0x303F, 48},
    {0x3040, 0x309F, 49}, {0x30A0, 0x30FF, 50}, {0x3100, 0x312F, 51}, {0x3130, 0x318F, 52},
    {0x3190, 0x319F, 59}, {0x31A0, 0x31BF, 51}, {0x31F0, 0x31FF, 50}, {0x3200, 0x32FF, 54},
    {0x3300, 0x33FF, 55}, {0x3400, 0x4DBF, 59}, {0x4E00, 0x9FFF, 59}, {0xA000, 0xA4CF, 83},
    {0xAC00, 0xD7A3, 56}, {0xD800, 0xDFFF, 57}, {0xE000, 0xF8FF, 60}, {0xF900, 0xFAFF, 61},
    {0xFB00, 0xFB4F, 62}, {0xFB50, 0xFDFF, 63}, {0xFE20, 0xFE2F, 64}, {0xFE30, 0xFE4F, 65},
    {0xFE50, 0xFE6F, 66}, {0xFE70, 0xFEFE, 67}, {0xFF00, 0xFFEF, 68}, {0xFFF0, 0xFFFF, 69},
}};

void SetUSB(unsigned short first, unsigned short last, unsigned int* subsets) {
    for (const TUnicodeSubset& row : g_usb) {
        const bool holdsFirst = first >= row.first && first <= row.last;
        const bool holdsLast = last >= row.first && last <= row.last;
        // Bits are added and never cleared, so the caller zeroes the words first. Bit 37 goes to
        // word 37 / 32 = 1, place 37 % 32 = 5.
        if (holdsFirst || holdsLast) subsets[row.bit / 32] |= 1u << (row.bit % 32);
    }
}

// constinit makes the compiler build the tables, so static initialisers elsewhere can use them
// whatever the order. It also means these constructors must stay constexpr.
constinit const CWinAnsiEncoding CEncoding::m_winansi;
constinit const CMacRomanEncoding CEncoding::m_macroman;
constinit const CPDFDocEncoding CEncoding::m_pdfdoc;

}  // namespace PDF
