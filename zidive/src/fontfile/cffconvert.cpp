/*
 * Carries fonts between the CFF dictionaries and the Type 1 model in both directions, and turns
 * name-keyed CFF fonts into CID-keyed ones in place. Plain values go through one table of field
 * pairs that serves both directions; strings take a separate path, because a dictionary holds
 * string numbers of its font set and the Type 1 model holds text. From Type 1, the set takes a new
 * dictionary, which fills its values, strings and charset before the glyphs are translated. To
 * Type 1, values come first, then names or CID entries, then the charstrings, whose arrays must be
 * allocated before they are filled.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fontfile/cffvalues.h"
#include "radeze/bsebuffer.h"
#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/cfftype1convert.h"
#include "zidive/fontfile/cfftype2convert.h"
#include "zidive/fontfile/pfb.h"
#include "zidive/fontfile/pfm.h"

namespace CFF {

namespace {

// Callers rely on the memory being zeroed: an entry they leave alone reads as null, SID 0 or Font
// DICT 0. At least one element is requested, so a null result means failure even for a font
// without glyphs. The memory comes from calloc and must be released with std::free.
template <typename T>
T* AllocArray(std::size_t n) {
    auto* array = static_cast<T*>(std::calloc(n > 0 ? n : 1, sizeof(T)));
    if (array == nullptr) ZAZ::ThrowMemoryAllocateError();
    return array;
}

// The glyph order of a converted Type 1 font: .notdef first, as CFF
// requires, the others in their order; -1 stands for a .notdef the font
// lacks, drawn empty.
std::vector<int> CFFGlyphOrder(const PFB::CPFB& font) {
    int notdef = -1;
    for (int g = 0; g < font.m_nGlyphs && notdef < 0; ++g)
        if (font.m_aszGlyphNames != nullptr && font.m_aszGlyphNames[g] != nullptr &&
            std::strcmp(font.m_aszGlyphNames[g], ".notdef") == 0)
            notdef = g;
    // Glyphs A, .notdef, B give {1, 0, 2}. Without a .notdef, A and B give {-1, 0, 1}, one entry
    // more than the font has glyphs.
    std::vector<int> order = {notdef};
    // With notdef at -1 no glyph is left out. A second glyph named .notdef stays in the list as an
    // ordinary one.
    for (int g = 0; g < font.m_nGlyphs; ++g)
        if (g != notdef) order.push_back(g);
    return order;
}

// A SID without a string reads as .notdef, so callers get a usable name and never a null pointer.
const char* Text(const CCFF& cff, unsigned short sid) {
    const char* text = cff.GetString(sid);
    return text != nullptr ? text : ".notdef";
}

// One value both models hold, copied to the Type 1 model (toType1) or from
// it.
template <typename TDict, typename TType1>
void Move(TDict& dict, TType1& type1, bool toType1) {
    // This is a plain run-time test, so both casts must compile for whatever pair of types is
    // passed.
    if (toType1)
        type1 = static_cast<TType1>(dict);
    else
        dict = static_cast<TDict>(type1);
}

// Copies the whole capacity, used or not; how many elements count is a separate field, moved on
// its own.
template <typename TDict, typename TType1, std::size_t N, std::size_t M>
void MoveArray(TDict (&dict)[N], TType1 (&type1)[M], bool toType1) {
    static_assert(N == M, "both models hold the same capacity");
    for (std::size_t i = 0; i < N; ++i) Move(dict[i], type1[i], toType1);
}

}  // namespace

// A value added to both models needs a single line here to travel both ways. The caller deals with
// what has no direct counterpart: strings, encoding, glyph counts, CID entries and the
// m_bFontMatrix flag.
void MoveValues(CDictionary& d, PFB::CPFB& t, bool toType1) {
    Move(d.m_nPaintType, t.m_iPaintType, toType1);
    Move(d.m_nFontType, t.m_iFontType, toType1);
    Move(d.m_nFID, t.m_iFID, toType1);
    Move(d.m_nUniqueID, t.m_iUniqueID, toType1);
    Move(d.m_nUIDBase, t.m_iUIDBase, toType1);
    MoveArray(d.m_aFontMatrix, t.m_aFontMatrix, toType1);
    MoveArray(d.m_aFontBBox, t.m_aFontBBox, toType1);
    Move(d.m_dStrokeWidth, t.m_dStrokeWidth, toType1);
    Move(d.m_dItalicAngle, t.m_dItalicAngle, toType1);
    Move(d.m_bIsFixedPitch, t.m_bIsFixedPitch, toType1);
    Move(d.m_dUnderlinePosition, t.m_dUnderlinePosition, toType1);
    Move(d.m_dUnderlineThickness, t.m_dUnderlineThickness, toType1);
    MoveArray(d.m_aBlueValues, t.m_aBlueValues, toType1);
    Move(d.m_nBlueValues, t.m_nBlueValues, toType1);
    MoveArray(d.m_aOtherBlues, t.m_aOtherBlues, toType1);
    Move(d.m_nOtherBlues, t.m_nOtherBlues, toType1);
    MoveArray(d.m_aFamilyBlues, t.m_aFamilyBlues, toType1);
    Move(d.m_nFamilyBlues, t.m_nFamilyBlues, toType1);
    MoveArray(d.m_aFamilyOtherBlues, t.m_aFamilyOtherBlues, toType1);
    Move(d.m_nFamilyOtherBlues, t.m_nFamilyOtherBlues, toType1);
    Move(d.m_dBlueScale, t.m_dBlueScale, toType1);
    Move(d.m_nBlueShift, t.m_iBlueShift, toType1);
    Move(d.m_nBlueFuzz, t.m_iBlueFuzz, toType1);
    Move(d.m_dStdHW, t.m_dStdHW, toType1);
    Move(d.m_dStdVW, t.m_dStdVW, toType1);
    MoveArray(d.m_aStemSnapH, t.m_aStemSnapH, toType1);
    Move(d.m_nStemSnapH, t.m_nStemSnapH, toType1);
    MoveArray(d.m_aStemSnapV, t.m_aStemSnapV, toType1);
    Move(d.m_nStemSnapV, t.m_nStemSnapV, toType1);
    Move(d.m_bForceBold, t.m_bForceBold, toType1);
    Move(d.m_nLanguageGroup, t.m_iLanguageGroup, toType1);
    Move(d.m_nLenIV, t.m_iLenIV, toType1);
    Move(d.m_dExpansionFactor, t.m_dExpansionFactor, toType1);
}

// CID fonts, known by their registry, and multiple master fonts are refused before anything is
// changed, so on false this dictionary is as it was.
bool CDictionary::ConvertFromType1(PFB::CPFB& font) {
    if (font.m_szRegistry != nullptr || font.IsMultipleMaster()) return false;
    MoveValues(*this, font, false);
    // MoveValues brings the matrix but not the flag that goes with it.
    m_bFontMatrix = true;
    CCFF& cff = *m_pFont;
    const auto sid = [&cff](const char* text) { return static_cast<unsigned short>(cff.PutString(text)); };
    m_nCopyright = sid(font.m_szCopyright);
    m_nFamilyName = sid(font.m_szFamilyName);
    m_nFullName = sid(font.m_szFullName);
    m_nNotice = sid(font.m_szNotice);
    m_nVersion = sid(font.m_szVersion);
    m_nWeight = sid(font.m_szWeight);
    for (int code = 0; code < PFB::CPFB::kEncodingSize; ++code)
        m_aEncoding[code] = sid(font.m_aszEncoding[code]);
    const std::vector<int> order = CFFGlyphOrder(font);
    const int glyphs = static_cast<int>(order.size());
    std::free(m_pCharset);
    m_pCharset = AllocArray<unsigned short>(order.size());
    // Starts at 1 because order[0] may be -1, which is no index into the names. Entry 0 keeps the
    // zero it was allocated with, the SID of .notdef.
    for (int i = 1; i < glyphs; ++i) m_pCharset[i] = sid(font.m_aszGlyphNames[order[i]]);
    // A Type 2 charstring leaves out a width equal to the default and gives another as its
    // difference from the nominal one: with 600 for both, a width of 600 is omitted and 650 is
    // written as 50. Both are set before the converter receives this dictionary.
    m_dDefaultWidthX = m_dNominalWidthX = 600;
    m_charStrings.Alloc(0);
    m_charStrings.Alloc(glyphs);
    CType1ToType2Converter converter(font, this);
    // i is the place in the CFF font and order[i] the glyph in the Type 1 font; for A, .notdef, B,
    // entry 0 is parsed from glyph 1. The first call passes -1 if the font has no .notdef.
    for (int i = 0; i < glyphs; ++i) converter.Parse(order[i], &m_charStrings.Entry(i));
    return true;
}

// Serves the font itself and the Font DICTs of a CID-keyed one, so it handles only what both have:
// values, glyph count and strings.
void CDictionary::ConvertToPFB(PFB::CPFB& font) {
    MoveValues(*this, font, true);
    font.m_nGlyphs = m_charStrings.m_nCount;
    const CCFF& cff = *m_pFont;
    font.m_szCopyright = font.Dup(cff.GetString(m_nCopyright));
    font.m_szFamilyName = font.Dup(cff.GetString(m_nFamilyName));
    font.m_szFullName = font.Dup(cff.GetString(m_nFullName));
    font.m_szNotice = font.Dup(cff.GetString(m_nNotice));
    font.m_szVersion = font.Dup(cff.GetString(m_nVersion));
    font.m_szWeight = font.Dup(cff.GetString(m_nWeight));
    // Both fields now point to the same text, not to two copies; ConvertToType1 gives the font
    // name its own text when the set has a name.
    font.m_szFontName = font.m_szFullName;
}

bool CDictionary::ConvertToType1(PFB::CPFB& font, PFM::CPFM& metrics) {
    const CCFF& cff = *m_pFont;
    const char* name = cff.m_nameIndex.m_nCount > 0 && cff.m_nameIndex.Entry(0).m_pData != nullptr
                           ? reinterpret_cast<const char*>(cff.m_nameIndex.Entry(0).m_pData)
                           : "";
    std::snprintf(metrics.szFace, sizeof metrics.szFace, "%s", name);
    std::snprintf(metrics.szDriverInfo, sizeof metrics.szDriverInfo, "%s", name);
    ConvertToPFB(font);
    // The PostScript name is the set's name of the font: FullName may hold
    // spaces, which no PostScript name does.
    if (*name != '\0') font.m_szFontName = font.Dup(name);
    const int glyphs = m_charStrings.m_nCount;
    font.m_nGlyphs = glyphs;
    // Both branches fill the glyph names, but only ConvertNames sets the encoding and the widths;
    // for a CID-keyed font the widths in metrics stay as the caller passed them.
    if (IsCIDKeyed())
        ConvertCIDEntries(font);
    else
        ConvertNames(font, metrics);
    font.m_apCharStrings = AllocArray<unsigned char*>(static_cast<std::size_t>(glyphs));
    font.m_anCharStringLengths = AllocArray<std::int64_t>(static_cast<std::size_t>(glyphs));
    ConvertCharStrings(font);
    metrics.dfFirstChar = 0;
    metrics.dfLastChar = 255;
    // The PFM fields hold 32 bits at most, and the leading is computed in 64
    // so that the difference of two held values cannot overflow either.
    const std::int64_t top = TruncateToInt32(m_aFontBBox[3]), bottom = TruncateToInt32(m_aFontBBox[1]);
    metrics.dfAscent = static_cast<std::int32_t>(top);
    // The height of the font box beyond an em of 1000 units: a top of 900 and a bottom of -250
    // give 1150 - 1000 = 150. A box lower than 1000 gives a negative value.
    metrics.dfInternalLeading =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(top - bottom - 1000, INT32_MIN, INT32_MAX));
    metrics.dfItalic = TruncateToInt32(m_dItalicAngle);
    // Blue values come in pairs, bottom then top of a zone, and these two are the bottoms of the
    // fourth and second pairs: -15 0 500 515 650 665 700 715 gives a cap height of 700 and an
    // x-height of 500.
    metrics.etmCapHeight = TruncateToInt32(m_aBlueValues[6]);
    metrics.etmXHeight = TruncateToInt32(m_aBlueValues[2]);
    return true;
}

void CDictionary::ConvertCIDEntries(PFB::CPFB& font) {
    const CCFF& cff = *m_pFont;
    font.m_iCIDCount = m_nCIDCount;
    font.m_iSupplement = m_nSupplement;
    font.m_iCIDFontVersion = m_nCIDFontVersion;
    font.m_iCIDFontRevision = m_nCIDFontRevision;
    font.m_iCIDFontType = m_nCIDFontType;
    font.m_szCIDFontName = font.Dup(cff.GetString(m_nFontName));
    font.m_szOrdering = font.Dup(cff.GetString(m_nOrdering));
    // Goes through Text, unlike the ordering, so a registry is passed on even where the SID has no
    // string: ConvertFromType1 tells a CID font by its registry not being null.
    font.m_szRegistry = font.Dup(Text(cff, m_nRegistry));
    font.m_nFDArray = m_nFDArray;
    // Made with new[] because the elements are objects with constructors, so it is released with
    // delete[], unlike the arrays from AllocArray. A negative count becomes 0 here, since as a
    // size_t it would be huge.
    font.m_aFDArray = new PFB::CPFB[static_cast<std::size_t>(m_nFDArray > 0 ? m_nFDArray : 0)];
    // The Font DICTs receive values and strings only; glyph names and charstrings go to the outer
    // font.
    for (int j = 0; j < m_nFDArray; ++j) m_apFDArray[j]->ConvertToPFB(font.m_aFDArray[j]);
    const auto glyphs = static_cast<std::size_t>(m_charStrings.m_nCount);
    font.m_pFDSelect = AllocArray<unsigned char>(glyphs);
    // Without an FDSelect the zeros stand, and every glyph belongs to Font DICT 0.
    if (m_pFDSelect != nullptr) std::memcpy(font.m_pFDSelect, m_pFDSelect, glyphs);
    // A Type 1 font reaches its glyphs by name: each is named after its CID.
    font.m_aszGlyphNames = AllocArray<char*>(glyphs);
    for (std::size_t g = 0; g < glyphs; ++g) {
        const unsigned short cid = m_pCharset != nullptr ? m_pCharset[g] : 0;
        char name[16] = ".notdef";
        // The longest result, cid65535, takes 9 bytes with its terminator, so 16 suffice. CID 0
        // keeps the name .notdef, as do all glyphs when there is no charset.
        if (cid != 0) std::snprintf(name, sizeof name, "cid%u", cid);
        font.m_aszGlyphNames[g] = font.Dup(name);
    }
}

// Glyph names, encoding names and the width of every encoded code: that of
// the last glyph the code's name names.
void CDictionary::ConvertNames(PFB::CPFB& font, PFM::CPFM& metrics) {
    const CCFF& cff = *m_pFont;
    const int glyphs = m_charStrings.m_nCount;
    font.m_aszGlyphNames = AllocArray<char*>(static_cast<std::size_t>(glyphs));
    std::unordered_map<unsigned short, int> glyphOfSID;
    for (int g = 0; g < glyphs; ++g) {
        const unsigned short sid = m_pCharset != nullptr ? m_pCharset[g] : 0;
        font.m_aszGlyphNames[g] = font.Dup(Text(cff, sid));
        glyphOfSID[sid] = g;
    }
    CType2WidthParser width(this);
    for (int code = 0; code < PFB::CPFB::kEncodingSize; ++code) {
        font.m_aszEncoding[code] = font.Dup(Text(cff, m_aEncoding[code]));
        // SID 0 means the code is not encoded, so it is not looked up, though the map may hold
        // .notdef under 0. Such codes keep the width metrics came with, as do codes whose name no
        // glyph has.
        const auto found = m_aEncoding[code] != 0 ? glyphOfSID.find(m_aEncoding[code]) : glyphOfSID.end();
        if (found == glyphOfSID.end()) continue;
        // If code 65 has the SID of glyph 5, glyph 5 is parsed and its width goes to widths[65].
        // One parser serves all codes, so its width is read before the next Parse.
        width.Parse(found->second);
        metrics.widths[code] = TruncateToInt32(width.m_dWidth);
    }
}

void CDictionary::ConvertCharStrings(PFB::CPFB& font) {
    CType2ToType1Converter converter(this, font);
    for (int g = 0; g < m_charStrings.m_nCount; ++g) {
        const CData& source = m_charStrings.Entry(g);
        // Type 1 charstrings are copied byte for byte and Type 2 ones translated. With another
        // type the entry stays null with length 0, as ConvertToType1 allocated it.
        if (m_nCharstringType == 1) {
            // The extra byte stays zero and is not counted in the stored length. It also gives an
            // empty charstring a buffer, for which the copy below is skipped.
            font.m_apCharStrings[g] =
                AllocArray<unsigned char>(static_cast<std::size_t>(source.m_nLength) + 1);
            if (source.m_nLength > 0)
                std::memcpy(font.m_apCharStrings[g], source.m_pData,
                            static_cast<std::size_t>(source.m_nLength));
            font.m_anCharStringLengths[g] = static_cast<std::int64_t>(source.m_nLength);
        } else if (m_nCharstringType == 2) {
            unsigned long length = 0;
            converter.Parse(g, font.m_apCharStrings[g], length);
            font.m_anCharStringLengths[g] = static_cast<std::int64_t>(length);
        }
    }
}

// The one Font DICT of a font made CID-keyed: the font's values and
// subroutines without its strings, XUID and data offsets.
CDictionary* NewFontDict(CCFF& cff, const CDictionary& top) {
    // The caller takes ownership of the result; ConvertToCID keeps it in the font's m_apFDArray.
    auto* fd = new CDictionary(&cff);
    fd->Set(top);
    fd->m_nXUID = 0;
    fd->m_nVersion = fd->m_nNotice = fd->m_nCopyright = fd->m_nFullName = fd->m_nFamilyName = fd->m_nWeight =
        0;
    fd->m_nFontName = fd->m_nBaseFontName = 0;
    fd->m_nSyntheticBase = 0;
    fd->m_nBaseFontBlend = 0;
    // Offsets and sizes copied from the top dictionary describe where its data lay, not the data
    // of this new one.
    fd->m_nPrivateOffset = fd->m_nPrivateSize = fd->m_nSubrsOffset = 0;
    fd->m_nCharsetOffset = fd->m_nEncodingOffset = fd->m_nCharStringsOffset = 0;
    fd->m_nFDArrayOffset = fd->m_nFDSelectOffset = 0;
    fd->m_bFontMatrix = top.m_bFontMatrix;
    return fd;
}

// Replaces each accented endchar by its components' outlines; a glyph that
// does not convert keeps its charstring.
void ReplaceSeacs(CDictionary& font) {
    // Built once per font, as the same lookup serves all its glyphs.
    const CStandardCodeGlyphs components(font);
    for (int g = 0; g < font.m_charStrings.m_nCount; ++g) {
        CData block;
        CType2SeacReplacer replacer(&font, block, components);
        replacer.Parse(g);
        if (!replacer.m_bReplaced || replacer.m_nError != CCharStringParser::eNoError) continue;
        // The entry takes the new outlines, and the old charstring leaves with block at the end of
        // this pass.
        font.m_charStrings.Entry(g).Swap(block);
    }
}

bool CCFF::ConvertToCID(const bool*) {
    // The seacs are looked for in every glyph: the budget is checked first.
    if (!RepairGlyphs()) return false;
    for (CDictionary* font : m_apFonts) {
        if (font == nullptr || font->IsCIDKeyed()) continue;
        // Comes before the charset is replaced: an accented endchar gives its components as
        // StandardEncoding codes, which lead to glyphs by name, and the new charset holds CIDs
        // instead of names.
        ReplaceSeacs(*font);
        const int glyphs = font->m_charStrings.m_nCount;
        std::free(font->m_pCharset);
        font->m_pCharset = AllocArray<unsigned short>(static_cast<std::size_t>(glyphs));
        // Each glyph takes its own index as its CID, which agrees with the Identity ordering and
        // the CID count set below; glyph 0 stays CID 0, the .notdef.
        for (int g = 0; g < glyphs; ++g) font->m_pCharset[g] = static_cast<unsigned short>(g);
        // Made before the font takes its CID values, which the Font DICT
        // must not carry: a Font DICT with an ROS is written as a Top DICT,
        // without its Private DICT.
        font->m_apFDArray = AllocArray<CDictionary*>(1);
        font->m_apFDArray[0] = NewFontDict(*this, *font);
        font->m_nFDArray = 1;
        font->m_nFontName = font->m_nBaseFontName;
        font->m_nRegistry = static_cast<unsigned short>(PutString("Adobe"));
        font->m_nOrdering = static_cast<unsigned short>(PutString("Identity"));
        font->m_nSupplement = 1;
        font->m_nCIDFontVersion = 1;
        font->m_nCIDFontRevision = 0;
        font->m_nCIDFontType = 0;
        font->m_nCIDCount = glyphs;
        font->m_nUIDBase = 0;
        // The Font DICT made above has kept its copy of the flag, so the matrix is given there
        // alone. In a CID-keyed font the two matrices are multiplied: a scale of 0.001 in both
        // would give 0.000001.
        font->m_bFontMatrix = false;
        std::free(font->m_pFDSelect);
        // The zeros assign every glyph to the single Font DICT.
        font->m_pFDSelect = AllocArray<unsigned char>(static_cast<std::size_t>(glyphs));
    }
    return true;
}

// Needs an m_apFonts that already has a first slot, whose dictionary is replaced.
bool CCFF::ConvertFromType1(PFB::CPFB& font) {
    const char* name = font.m_szFontName;
    // The first name that is not empty wins: font name, then full name, then family name. If all
    // three are empty, the name index is left as it is.
    for (const char* candidate : {font.m_szFullName, font.m_szFamilyName})
        if (name == nullptr || *name == '\0') name = candidate;
    if (name != nullptr && *name != '\0') {
        m_nameIndex.Alloc(0);
        m_nameIndex.Alloc(1);
        const std::size_t length = std::strlen(name);
        // The length leaves out the terminator, because a CFF INDEX delimits its entries by
        // offsets.
        m_nameIndex.Entry(0).Alloc(static_cast<unsigned long>(length));
        std::memcpy(m_nameIndex.Entry(0).m_pData, name, length);
    }
    // The Top DICT INDEX runs parallel to the Name INDEX, one entry per font, and a Type 1 font
    // makes a set of one.
    m_topDictIndex.Alloc(0);
    m_topDictIndex.Alloc(1);
    delete m_apFonts[0];
    // The old dictionary is gone before the conversion is tried, so when it returns false the slot
    // holds a new dictionary without the font's values.
    m_apFonts[0] = new CDictionary(this);
    return m_apFonts[0]->ConvertFromType1(font);
}

}  // namespace CFF
