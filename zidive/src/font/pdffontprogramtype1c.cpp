// CFF font programs: reading, the font's name, metrics and flags, widths,
// glyph names, the built-in encoding and the maps between codes, CIDs and
// glyphs.
#include "font/pdffontprogramtype1c.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffontprogramoutline.h"
#include "zidive/font/pdffontprogramtype1.h"
#include "zidive/font/pdfttfcmaphelper.h"
#include "zidive/fontfile/cfftables.h"
#include "zidive/fontfile/pfb.h"
#include "zidive/fontfile/pfm.h"
#include "zidive/object/pdfencoding.h"
#include "zidive/object/pdfglyphlist.h"

namespace PDF {
namespace {

constexpr int kCodes = 256;
// Marks a code or CID that has no glyph in the maps of OnGetCIDToGIDMap. It differs from 0, which
// is a real index, that of the first glyph.
constexpr unsigned short kNoGlyph = 0xFFFF;
// A charstring that starts with endchar draws nothing.
constexpr unsigned char kEndChar = 14;
// The standard string "space".
constexpr unsigned short kSpaceSID = 1;

// The one weight that OnSetFontWeight records in the font.
constexpr int kBold = 700;

// Blue zones come in (bottom, top) pairs, BlueValues' first the baseline
// zone: the ascent looks at the bottoms of the zones above it, the descent
// at the bottoms of OtherBlues' zones.
constexpr int kFirstAscentBlue = 2;
// The last index is the bottom of the last pair a full array can hold: 14 BlueValues end with the
// pair at 12 and 13, 10 OtherBlues with the pair at 8 and 9.
constexpr int kLastAscentBlue = 12;
constexpr int kLastDescentBlue = 8;

}  // namespace

// SID 0 counts as no string, which lets CodeName tell an unassigned code from a named one. SIDs
// past the standard strings index the font's own strings from 0, so the first of them needs a
// string index with at least one entry.
bool HasString(const CFF::CCFF& cff, unsigned short sid) {
    return sid != 0 && sid - CFF::nStandardStrings < cff.m_stringIndex.m_nCount;
}

// Returns a borrowed pointer, into the standard table or the font's string index, so it must not
// be freed and depends on the font staying loaded. A SID without a string gives ".notdef", an
// entry without data an empty name; the result is not null in either case.
const char* GlyphName(const CFF::CCFF& cff, unsigned short sid) {
    if (!HasString(cff, sid)) return ".notdef";
    if (sid < CFF::nStandardStrings) return CFF::StandardStrings[sid];
    const CFF::CData& data = cff.m_stringIndex.Entry(sid - CFF::nStandardStrings);
    return data.m_pData != nullptr ? reinterpret_cast<const char*>(data.m_pData) : "";
}

// Falls back step by step, so callers get a usable dictionary for whatever gid they pass. A gid
// out of range, such as the -1 of the matrix getter without a glyph, takes font dictionary 0, as
// does a selector past the array. A font that is not CID-keyed, or a null array slot, gives the
// top dictionary itself, which callers can detect by comparing addresses.
const CFF::CDictionary& FontDictOf(const CFF::CDictionary& top, int gid) {
    if (!top.IsCIDKeyed() || top.m_nFDArray <= 0 || top.m_apFDArray == nullptr) return top;
    int fd = 0;
    if (top.m_pFDSelect != nullptr && gid >= 0 && gid < top.m_charStrings.m_nCount) fd = top.m_pFDSelect[gid];
    const CFF::CDictionary* dict = top.m_apFDArray[fd < top.m_nFDArray ? fd : 0];
    return dict != nullptr ? *dict : top;
}

// Yields one byte for each 16-bit unit, with '?' for a unit that has no code from 1 to 255. The
// result therefore holds no zero byte and can be handed on as a C string.
std::string ToPdfDocName(const unsigned short* name) {
    std::string bytes;
    for (int i = 0; name != nullptr && name[i] != 0 && i < kMaxCFFNameLength; ++i) {
        const int code = CEncoding::m_pdfdoc.EncodeEx(name[i]);
        bytes += code > 0 && code < kCodes ? static_cast<char>(code) : '?';
    }
    return bytes;
}

namespace {

// Extends a malloc-family array and zeroes the new tail. T must be a plain type, since realloc
// moves raw bytes. The caller's pointer changes only after success: when realloc fails the old
// block is still allocated and still owned by the caller, so the throw leaks nothing.
template <typename T>
void Grow(T*& array, int from, int to) {
    auto* grown = static_cast<T*>(std::realloc(array, static_cast<std::size_t>(to) * sizeof(T)));
    if (grown == nullptr) throw ZAZ::CError::GetMemoryAllocateError();
    std::fill(grown + from, grown + to, T{});
    array = grown;
}

}  // namespace

// Makes room for count glyphs and never shrinks. New glyphs start with charset value 0 and font
// dictionary 0. The charstring index grows last because its count is the glyph count the other
// methods loop to: if an earlier step throws, that count still fits the old arrays.
void GrowGlyphArrays(CFF::CDictionary& top, int count) {
    const int glyphs = top.m_charStrings.m_nCount;
    if (count <= glyphs) return;
    Grow(top.m_pCharset, glyphs, count);
    if (top.m_pFDSelect != nullptr) Grow(top.m_pFDSelect, glyphs, count);
    top.m_charStrings.Alloc(count);
}

bool CFontProgramType1C::OnRead(ZAZ::CBufferedInputStream* stream, const unsigned short*, bool repair) {
    return ReadFont(stream, repair, false);
}

bool CFontProgramType1C::ReadFromSource(ZAZ::CBufferedInputStream* stream, bool repair) {
    return ReadFont(stream, repair, true);
}

// Both ways of reading end here and differ in glyphsOnUse alone. State from the font read before,
// such as its GID to CID copy and its name, is reset first, so a failed read does not leave it
// behind.
bool CFontProgramType1C::ReadFont(ZAZ::CBufferedInputStream* stream, bool repair, bool glyphsOnUse) {
    Clear();
    m_aGIDToCID = {};
    m_szBaseFont[0] = 0;
    // The read leaves the glyphs to the operations that need them, which
    // interpret them under the font's operator budget.
    return m_cff.Read(stream, repair, true, glyphsOnUse);
}

// A CID-keyed font can hold thousands of glyphs, so the one asked for is repaired alone. For other
// fonts the answer covers the whole font: one failure makes this false for every gid.
bool CFontProgramType1C::GlyphRepaired(int gid) {
    return OnIsCID() ? m_cff.RepairGlyph(gid) : GlyphsRepaired();
}

bool CFontProgramType1C::OnWrite(ZAZ::CBufferedOutputStream* stream) {
    return GlyphsRepaired() && m_cff.Write(stream);
}

bool CFontProgramType1C::OnWrite(ZAZ::CBufferedOutputStream* stream, CFont* font, const char* fileName,
                                 bool fileForm, bool extractableNames) {
    const char* failure = WriteFileForm(stream, font, fileName, fileForm, extractableNames);
    if (failure == nullptr) return true;
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "CFF font program not written to {}: {}.",
                   fileName != nullptr ? fileName : "a stream", failure);
    return false;
}

// Returns null on success, otherwise a reason that the caller puts in its log line. The file's
// extension is tested before fileForm, so a name ending in pfb, ttf or otf selects its format even
// when fileForm is false. With fileForm true, a name ending in cff still gets bare data, while a
// name with some other extension gets OpenType.
const char* CFontProgramType1C::WriteFileForm(ZAZ::CBufferedOutputStream* stream, CFont* font,
                                              const char* fileName, bool fileForm, bool extractableNames) {
    // Must come before each of the branches, as all of them write or convert the glyphs.
    if (!GlyphsRepaired()) return "its glyphs run too many operators";
    const auto named = [fileName](const char* extension) { return HasFileExtension(fileName, extension); };
    if (named("pfb")) {
        // The Type 1 kind writes the converted font as its own: with the PDF
        // font's encoding, a measured box, extractable names and its PFM.
        CFontProgramType1 type1;
        CFF::CDictionary* top = Dictionary();
        PFM::CPFM metrics;
        if (top == nullptr || !top->ConvertToType1(type1.m_pfb, metrics))
            return "it holds no font to convert";
        if (!type1.OnWrite(stream, font, fileName, fileForm, extractableNames))
            return "its Type 1 form or its metrics could not be written";
        return nullptr;
    }
    if (named("ttf"))
        return WriteConverted(stream, font, extractableNames) ? nullptr
                                                              : "its TrueType form could not be made";
    // A file named for CFF data takes them bare; the stand-alone form of any
    // other is the OpenType font around them.
    if (named("otf") || (fileForm && !named("cff")))
        return WriteConvertedOpenType(m_cff, stream, font, extractableNames)
                   ? nullptr
                   : "its OpenType form could not be made";
    return m_cff.Write(stream) ? nullptr : "its CFF data could not be written";
}

bool CFontProgramType1C::OnIsCID() const {
    return Dictionary() != nullptr && Dictionary()->IsCIDKeyed();
}

int CFontProgramType1C::OnGetGlyphCount() const {
    return Dictionary() != nullptr ? Dictionary()->m_charStrings.m_nCount : 0;
}

// Needs a loaded font and a gid below the glyph count, neither of which is checked here. The
// length test has to come first, since a charstring of length 0 has no first byte to read.
bool CFontProgramType1C::IsEmptyGlyph(int gid) const {
    const CFF::CData& charstring = Dictionary()->m_charStrings.Entry(gid);
    return charstring.m_nLength == 0 || charstring.m_pData[0] == kEndChar;
}

// The test makes sense for name-keyed fonts alone: in a CID-keyed font the charset holds CIDs, so
// a 1 there is CID 1 and not the name "space". As in IsEmptyGlyph, the caller ensures a loaded
// font and a valid gid.
bool CFontProgramType1C::IsSpace(int gid) const {
    const CFF::CDictionary& top = *Dictionary();
    return !top.IsCIDKeyed() && top.m_pCharset != nullptr && top.m_pCharset[gid] == kSpaceSID;
}

// To be called after glyphs change in number or content. An empty cache is the signal to rebuild,
// so the getters refill on their next call, and pointers they returned earlier must not be used
// any more. The encoding cache stays, being indexed by code and not by glyph.
void CFontProgramType1C::DropGlyphCaches() {
    m_aWidthCache = {};
    m_aCharsetCache = {};
    m_aGIDToUnicodeCache = {};
    DropOutlines();
    m_aGIDToCID = {};
}

int CFontProgramType1C::OnGetCharOffset() const {
    return OnIsCID() ? 0x8000 : 0xF000;
}

// Rebuilds the name in a member buffer on each call, so a change by OnSetBaseFont shows at once
// and a later call overwrites the earlier result. The length is capped so that the closing zero
// fits; a font without a name gives an empty string, not null.
const unsigned short* CFontProgramType1C::OnGetBaseFont() {
    const CFF::CData* name = m_cff.m_nameIndex.m_nCount > 0 ? &m_cff.m_nameIndex.Entry(0) : nullptr;
    const std::uint64_t length =
        name != nullptr ? std::min<std::uint64_t>(name->m_nLength, kMaxCFFNameLength) : 0;
    for (std::uint64_t i = 0; i < length; ++i) {
        unsigned short unit = 0;
        if (CEncoding::m_pdfdoc.GetUnicodes(name->m_pData[i], &unit, 1) != 1) unit = 0;
        m_szBaseFont[i] = unit;
    }
    m_szBaseFont[length] = 0;
    return m_szBaseFont;
}

bool CFontProgramType1C::OnSetBaseFont(const unsigned short* name) {
    if (m_cff.m_nameIndex.m_nCount == 0) m_cff.m_nameIndex.Alloc(1);
    CFF::CData& entry = m_cff.m_nameIndex.Entry(0);
    // The old name is released before the argument is checked, so a null name erases the stored
    // one and returns false.
    entry.Free();
    if (name == nullptr) return false;
    const std::string bytes = ToPdfDocName(name);
    entry.Alloc(static_cast<unsigned long>(bytes.size()));
    std::memcpy(entry.m_pData, bytes.data(), bytes.size());
    CFF::CDictionary* top = Dictionary();
    if (top == nullptr) return true;
    const auto sid = static_cast<unsigned short>(m_cff.PutString(bytes.c_str()));
    top->m_nFullName = top->m_nFamilyName = sid;
    // In a CID-keyed font the font dictionaries carry names of their own, which have to follow the
    // new one.
    for (int i = 0; top->IsCIDKeyed() && i < top->m_nFDArray; ++i)
        if (top->m_apFDArray[i] != nullptr) top->m_apFDArray[i]->m_nFontName = sid;
    return true;
}

// Code 255 is not tested because it is also the result when nothing is found. With an empty
// encoding this gives 255 and OnGetLastChar gives 0, a first above the last; with codes 65 to 90
// assigned they give 65 and 90.
int CFontProgramType1C::OnGetFirstChar() const {
    for (int code = 0; Dictionary() != nullptr && code < kCodes - 1; ++code)
        if (Dictionary()->m_aEncoding[code] != 0) return code;
    return kCodes - 1;
}

int CFontProgramType1C::OnGetLastChar() const {
    for (int code = kCodes - 1; Dictionary() != nullptr && code > 0; --code)
        if (Dictionary()->m_aEncoding[code] != 0) return code;
    return 0;
}

// Gives widths in thousandths of the text unit, whatever the font's own units. With a matrix scale
// of 0.001 an advance of 600 stays 600; with 1/2048 an advance of 1024 becomes 1024 * 1000 / 2048
// = 500. Null means no glyphs or glyphs that could not be repaired.
const double* CFontProgramType1C::OnGetWidths() {
    const int count = OnGetGlyphCount();
    if (m_aWidthCache.empty() && count > 0) {
        // Checked before the cache is sized: a cache that is not empty counts as complete, so a
        // failure after that point would pass unfilled widths off as real ones on the next call.
        if (!GlyphsRepaired()) return nullptr;
        ResizeCache(m_aWidthCache, static_cast<std::size_t>(count));
        CFF::CType2WidthParser parser(Dictionary());
        CTransformMatrix matrix;
        for (int gid = 0; gid < count; ++gid) {
            parser.Parse(gid);
            // Asked for each glyph, since the glyphs of a CID-keyed font may belong to font
            // dictionaries with different matrices.
            OnGetFontMatrix(matrix, gid);
            m_aWidthCache[static_cast<std::size_t>(gid)] = parser.m_dWidth * 1000 * matrix.a;
        }
    }
    return m_aWidthCache.empty() ? nullptr : m_aWidthCache.data();
}

// A CID-keyed font has no glyph names, its charset being a list of CIDs, so it gives null. The
// array belongs to this object and its names are borrowed as GlyphName describes.
const char* const* CFontProgramType1C::OnGetCharset() {
    const int count = OnGetGlyphCount();
    if (OnIsCID() || count == 0 || Dictionary()->m_pCharset == nullptr) return nullptr;
    if (m_aCharsetCache.empty()) {
        ResizeCache(m_aCharsetCache, static_cast<std::size_t>(count));
        for (int gid = 0; gid < count; ++gid)
            m_aCharsetCache[static_cast<std::size_t>(gid)] = GlyphName(m_cff, Dictionary()->m_pCharset[gid]);
    }
    return m_aCharsetCache.data();
}

// The array must hold a name for each glyph in gid order; its length can't be checked here. A null
// array changes nothing and counts as success, but a CID-keyed font refuses before that is looked
// at.
bool CFontProgramType1C::OnSetCharset(const char** names) {
    if (OnIsCID()) return false;
    if (names == nullptr) return true;
    CFF::CDictionary* top = Dictionary();
    if (top == nullptr || top->m_pCharset == nullptr) return false;
    m_aCharsetCache = {};
    for (int gid = 0; gid < top->m_charStrings.m_nCount; ++gid)
        top->m_pCharset[gid] = static_cast<unsigned short>(m_cff.PutString(names[gid]));
    return true;
}

const char* const* CFontProgramType1C::OnGetEncoding() {
    if (OnIsCID() || Dictionary() == nullptr) return nullptr;
    if (m_aEncodingCache.empty()) {
        ResizeCache(m_aEncodingCache, kCodes);
        for (int code = 0; code < kCodes; ++code)
            m_aEncodingCache[static_cast<std::size_t>(code)] = CodeName(code);
    }
    return m_aEncodingCache.data();
}

bool CFontProgramType1C::OnSetEncoding(const char** names) {
    CFF::CDictionary* top = Dictionary();
    if (OnIsCID() || top == nullptr || names == nullptr) return false;
    if (m_aEncodingCache.empty()) ResizeCache(m_aEncodingCache, kCodes, "");
    for (int code = 0; code < kCodes; ++code) {
        top->m_aEncoding[code] = static_cast<unsigned short>(m_cff.PutString(names[code]));
        // The slot is refreshed in place, so an array obtained earlier from OnGetEncoding stays
        // valid and shows the new names.
        m_aEncodingCache[static_cast<std::size_t>(code)] = CodeName(code);
    }
    return true;
}

// GlyphName alone would call each unassigned code ".notdef". Here just code 0 gets that name and
// the others an empty one, so a reader can tell them from assigned codes.
const char* CFontProgramType1C::CodeName(int code) const {
    const unsigned short sid = Dictionary()->m_aEncoding[code];
    if (HasString(m_cff, sid)) return GlyphName(m_cff, sid);
    return code == 0 ? ".notdef" : "";
}

const unsigned short* CFontProgramType1C::OnGetGIDToUnicodeMap() {
    const int count = OnGetGlyphCount();
    if (m_aGIDToUnicodeCache.empty() && count > 0) {
        ResizeCache(m_aGIDToUnicodeCache, static_cast<std::size_t>(count));
        const char* const* names = OnGetCharset();
        for (int gid = 0; names != nullptr && gid < count; ++gid) {
            // The glyph list has priority; names of the form "uni20AC" are parsed only when it
            // lacks them. At most four hex digits are read, so "uni00410042" gives 0x0041. Names
            // that match neither way map to 0.
            const int listed = GetGlyphIndex(names[gid]);
            unsigned int value = 0;
            if (listed >= 0)
                value = g_iUnicode[listed];
            else if (std::sscanf(names[gid], "uni%04X", &value) != 1)
                value = 0;
            m_aGIDToUnicodeCache[static_cast<std::size_t>(gid)] = static_cast<unsigned short>(value);
        }
    }
    return m_aGIDToUnicodeCache.empty() ? nullptr : m_aGIDToUnicodeCache.data();
}

bool CFontProgramType1C::OnGetFontMatrix(CTransformMatrix& matrix) {
    // The -1 stands for no particular glyph: a CID-keyed font then answers with its first font
    // dictionary.
    return OnGetFontMatrix(matrix, -1);
}

bool CFontProgramType1C::OnGetFontMatrix(CTransformMatrix& matrix, int gid) {
    const CFF::CDictionary* top = Dictionary();
    if (top == nullptr) {
        matrix = CTransformMatrix(0.001, 0, 0, 0.001, 0, 0);
        return true;
    }
    const auto fromDict = [](const CFF::CDictionary& dict) {
        const double* m = dict.m_aFontMatrix;
        return CTransformMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
    };
    const CFF::CDictionary* fontDict = top->IsCIDKeyed() ? &FontDictOf(*top, gid) : nullptr;
    // The comparison with top matters because FontDictOf may hand back the top dictionary. Without
    // it that matrix would be multiplied by itself, and a scale of 0.001 would become 0.000001.
    if (fontDict != nullptr && fontDict != top && fontDict->m_bFontMatrix) {
        matrix = fromDict(*fontDict);
        // When both levels set a matrix the scales combine: 0.001 in the font dictionary and 1 in
        // the top one give 0.001. When just the font dictionary sets one, the top dictionary's
        // values are left out.
        if (top->m_bFontMatrix) matrix.LeftMultiply(fromDict(*top));
    } else {
        matrix = fromDict(*top);
    }
    return true;
}

unsigned int CFontProgramType1C::OnGetFlags() {
    const CFF::CDictionary* top = Dictionary();
    if (top == nullptr) return kFlagNonsymbolic;
    unsigned int flags = top->IsCIDKeyed() ? kFlagSymbolic : kFlagNonsymbolic;
    if (top->m_bIsFixedPitch) flags |= kFlagFixedPitch;
    if (top->m_dItalicAngle != 0) flags |= kFlagItalic;
    if (top->m_bForceBold) flags |= kFlagForceBold;
    return flags;
}

bool CFontProgramType1C::OnGetFontBBox(ZAZ::CRect& box) {
    const CFF::CDictionary* top = Dictionary();
    if (top == nullptr) return false;
    box = ZAZ::CRect(top->m_aFontBBox[0], top->m_aFontBBox[1], top->m_aFontBBox[2], top->m_aFontBBox[3]);
    return true;
}

double CFontProgramType1C::OnGetItalicAngle() const {
    return Dictionary() != nullptr ? Dictionary()->m_dItalicAngle : 0;
}

double CFontProgramType1C::OnGetAscent() const {
    const CFF::CDictionary* top = Dictionary();
    if (top == nullptr) return 0;
    // Starts from the box and lets the zones raise it. With a box top of 680 and BlueValues -15 0
    // 450 460 700 715, the bottoms 450 and 700 are compared and the ascent is 700. The 0 keeps the
    // result from being negative.
    double ascent = std::max(0.0, top->m_aFontBBox[3]);
    for (int i = kFirstAscentBlue; i <= kLastAscentBlue && i < top->m_nBlueValues; i += 2)
        ascent = std::max(ascent, top->m_aBlueValues[i]);
    return ascent;
}

double CFontProgramType1C::OnGetDescent() const {
    const CFF::CDictionary* top = Dictionary();
    if (top == nullptr) return 0;
    // The mirror of the ascent: a box bottom of -200 and OtherBlues -217 -205 give -217, and the
    // result is at most 0.
    double descent = std::min(0.0, top->m_aFontBBox[1]);
    for (int i = 0; i <= kLastDescentBlue && i < top->m_nOtherBlues; i += 2)
        descent = std::min(descent, top->m_aOtherBlues[i]);
    return descent;
}

double CFontProgramType1C::OnGetStemV() const {
    return Dictionary() != nullptr ? Dictionary()->m_dStdVW : 0;
}

double CFontProgramType1C::OnGetStemH() const {
    return Dictionary() != nullptr ? Dictionary()->m_dStdHW : 0;
}

// Returns a new array of count entries that the caller owns, or null when count is not positive.
// Without names the index is the CID, or the gid itself in a font that is not CID-keyed. With
// names, the array must have count entries and each code gets the first glyph of that name.
// Entries that find nothing keep kNoGlyph.
std::unique_ptr<unsigned short[]> CFontProgramType1C::OnGetCIDToGIDMap(int count, bool,
                                                                       const char* const* glyphNames) {
    if (count <= 0) return nullptr;
    std::unique_ptr<unsigned short[]> map(new (std::nothrow) unsigned short[static_cast<std::size_t>(count)]);
    if (map == nullptr) throw ZAZ::CError::GetMemoryAllocateError();
    std::fill_n(map.get(), count, kNoGlyph);
    const CFF::CDictionary* top = Dictionary();
    const int glyphs = OnGetGlyphCount();
    if (top == nullptr || (top->IsCIDKeyed() && top->m_pCharset == nullptr)) return map;
    if (glyphNames == nullptr) {
        // Each key names its first glyph.
        for (int gid = glyphs - 1; gid >= 0; --gid) {
            const int key = top->IsCIDKeyed() ? top->m_pCharset[gid] : gid;
            // Walking down from the last glyph lets the lowest gid write last: if glyphs 3 and 7
            // both have CID 50, entry 50 ends as 3. Keys at or above count have no slot and are
            // dropped.
            if (key < count) map[static_cast<std::size_t>(key)] = static_cast<unsigned short>(gid);
        }
        return map;
    }
    if (top->m_pCharset == nullptr) return map;
    // Keyed by the text of the name, as the caller's pointers differ from the font's. It also
    // spares a search through all glyphs for each code.
    std::unordered_map<std::string, unsigned short> firstGlyph;
    for (int gid = glyphs - 1; gid >= 0; --gid)
        firstGlyph[GlyphName(m_cff, top->m_pCharset[gid])] = static_cast<unsigned short>(gid);
    for (int code = 0; code < count; ++code) {
        const char* name = glyphNames[code];
        if (name == nullptr || *name == '\0') continue;
        const auto found = firstGlyph.find(name);
        if (found != firstGlyph.end()) map[static_cast<std::size_t>(code)] = found->second;
    }
    return map;
}

// The string is not used; the map follows from the font's charset alone.
std::unique_ptr<unsigned short[]> CFontProgramType1C::OnGetCIDToGIDMap(int count, const wchar_t*) {
    return OnGetCIDToGIDMap(count, false, nullptr);
}

// Returns a copy of the charset made on first use. Code that changes the charset has to call
// DropGlyphCaches, or the old CIDs stay visible here.
const unsigned short* CFontProgramType1C::OnGetGIDToCIDMap() {
    if (!OnIsCID()) return nullptr;
    const CFF::CDictionary* top = Dictionary();
    const int count = OnGetGlyphCount();
    if (m_aGIDToCID.empty() && count > 0 && top->m_pCharset != nullptr) {
        ResizeCache(m_aGIDToCID, static_cast<std::size_t>(count));
        std::copy_n(top->m_pCharset, count, m_aGIDToCID.begin());
    }
    return m_aGIDToCID.empty() ? nullptr : m_aGIDToCID.data();
}

// Gives the count that lets OnGetCIDToGIDMap cover the whole font. CIDs may have gaps, so it is
// the highest CID plus one and not the number of glyphs: CIDs 0, 5 and 900 give 901. With glyph
// names the index is a one-byte code, hence 256.
int CFontProgramType1C::OnGetCIDCount(const char* const* glyphNames) const {
    if (glyphNames != nullptr) return kCodes;
    const CFF::CDictionary* top = Dictionary();
    const int count = OnGetGlyphCount();
    if (!OnIsCID()) return count;
    int highest = 0;
    for (int gid = 0; top->m_pCharset != nullptr && gid < count; ++gid)
        highest = std::max<int>(highest, top->m_pCharset[gid]);
    return highest + 1;
}

// Weights other than 700 are accepted without effect, and the result is true even then.
bool CFontProgramType1C::OnSetFontWeight(int weight) {
    if (weight == kBold && Dictionary() != nullptr)
        Dictionary()->m_nWeight = static_cast<unsigned short>(m_cff.PutString("Bold"));
    return true;
}

// Flags can be switched on but not off: a clear bit leaves the font's value as it is. The italic
// bit is not stored, because OnGetFlags derives it from the angle that OnSetItalicAngle sets.
bool CFontProgramType1C::OnSetFlags(unsigned int flags) {
    CFF::CDictionary* top = Dictionary();
    if (top == nullptr) return true;
    if ((flags & kFlagFixedPitch) != 0) top->m_bIsFixedPitch = true;
    if ((flags & kFlagForceBold) != 0) top->m_bForceBold = true;
    return true;
}

// Widens the box to the union of both and never shrinks it. A stored box of 0 -200 1000 800 joined
// with -50 -100 900 850 becomes -50 -200 1000 850.
bool CFontProgramType1C::OnSetFontBBox(const CRect& box) {
    CFF::CDictionary* top = Dictionary();
    if (top == nullptr) return true;
    double* bbox = top->m_aFontBBox;
    bbox[0] = std::min(bbox[0], box.left);
    bbox[1] = std::min(bbox[1], box.bottom);
    bbox[2] = std::max(bbox[2], box.right);
    bbox[3] = std::max(bbox[3], box.top);
    return true;
}

// Replaces the angle, and with it the italic bit of OnGetFlags, which is set for an angle other
// than 0. Without a loaded font this and the other metric setters do nothing and still return
// true.
bool CFontProgramType1C::OnSetItalicAngle(double angle) {
    if (Dictionary() != nullptr) Dictionary()->m_dItalicAngle = angle;
    return true;
}

// Can only raise the top of the box: with a top of 750, an ascent of 700 changes nothing.
// OnGetAscent may still report more than the value set, as it also looks at the box and the blue
// zones.
bool CFontProgramType1C::OnSetAscent(double ascent) {
    if (Dictionary() != nullptr)
        Dictionary()->m_aFontBBox[3] = std::max(Dictionary()->m_aFontBBox[3], ascent);
    return true;
}

// Expects a value below the baseline as a negative number. It can only lower the bottom of the
// box, so a positive 200 leaves a bottom of -150 as it is.
bool CFontProgramType1C::OnSetDescent(double descent) {
    if (Dictionary() != nullptr)
        Dictionary()->m_aFontBBox[1] = std::min(Dictionary()->m_aFontBBox[1], descent);
    return true;
}

bool CFontProgramType1C::OnSetStemV(double width) {
    if (Dictionary() != nullptr) Dictionary()->m_dStdVW = width;
    return true;
}

bool CFontProgramType1C::OnSetStemH(double width) {
    if (Dictionary() != nullptr) Dictionary()->m_dStdHW = width;
    return true;
}

}  // namespace PDF
