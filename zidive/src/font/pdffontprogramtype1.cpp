// Type 1 font programs: reading, the answers of the font model, subsetting,
// merging, fingerprints, glyph duplication and writing.
#include "zidive/font/pdffontprogramtype1.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "font/pdffontfingerprint.h"
#include "radeze/bseerror.h"
#include "radeze/bsefile.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsemath.h"
#include "radeze/bsememorystream.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontprogramoutline.h"
#include "zidive/font/pdfttfcmaphelper.h"
#include "zidive/object/pdfencoding.h"
#include "zidive/object/pdfglyphlist.h"

namespace PDF {
namespace {

// Character codes run from 0 to kCodes - 1, and the encoding loops and per-code tables below share
// this bound.
constexpr int kCodes = PFB::CPFB::kEncodingSize;
// The font name's characters the program keeps.
constexpr int kMaxNameLength = 127;
// A charstring that only ends the glyph: an empty glyph of a subset.
constexpr unsigned char kEndChar = 14;

// OnGetFontWeight answers with one of these two values and nothing in between.
constexpr int kBold = 700;
constexpr int kNormal = 400;
// A bit in OnDoMerge's flags. When it is set, two programs whose encodings clash on a shared glyph
// are not merged.
constexpr int kMergeEncodings = 8;

// Tolerances under which two subsets' font values count as the same.
constexpr double kMatrixTolerance = 0.000001;
// Both tolerances are absolute, and a difference of exactly the tolerance still counts as the
// same.
constexpr double kBlueTolerance = 0.01;

// Null, empty and ".notdef" all mean that a code is free. The first and last code and the
// combining of encodings rely on this one test, so the three forms are treated alike.
bool IsNoName(const char* name) {
    return name == nullptr || *name == '\0' || std::strcmp(name, ".notdef") == 0;
}

// Only the single byte counts as empty. A glyph that sets a width before it ends has a longer
// charstring, so a real blank such as a space is not taken for a glyph that a subset left out.
bool IsEmptyGlyph(const unsigned char* charstring, std::int64_t length) {
    return length == 1 && charstring != nullptr && charstring[0] == kEndChar;
}

// Two blocks without bytes are equal whatever their pointers are. With a positive length a null
// pointer matches nothing, not even another null, so memcmp is never handed one.
bool SameBytes(const unsigned char* a, std::int64_t lengthA, const unsigned char* b, std::int64_t lengthB) {
    return lengthA == lengthB &&
           (lengthA <= 0 ||
            (a != nullptr && b != nullptr && std::memcmp(a, b, static_cast<std::size_t>(lengthA)) == 0));
}

// The counts must agree before any value is read, so the loop stays inside both arrays.
bool SameValues(const double* a, int countA, const double* b, int countB, double tolerance) {
    if (countA != countB) return false;
    for (int i = 0; i < countA; ++i)
        if (std::fabs(a[i] - b[i]) > tolerance) return false;
    return true;
}

// The array must come from malloc or be null, because realloc moves it bytewise. The member is
// assigned only after success, so on failure it still points to the old block and nothing leaks.
// The elements beyond the old size are not initialised; the caller fills them.
template <typename T>
void Grow(T*& array, std::size_t count) {
    void* grown = std::realloc(array, count * sizeof(T));
    if (grown == nullptr) throw ZAZ::CError::GetMemoryAllocateError();
    array = static_cast<T*>(grown);
}

// Turns a failed allocation into the library's own error and leaves the array as it was. The value
// is taken by copy, so an element of the same array may be passed, as OnDuplicateGlyph does with
// the width cache.
template <typename T>
void Append(std::vector<T>& array, T value) {
    try {
        array.push_back(value);
    } catch (const std::bad_alloc&) {
        throw ZAZ::CError::GetMemoryAllocateError();
    }
}

// The result is never null, and the caller owns it and releases it with std::free. At least one
// byte is requested because malloc(0) may return null, which would look like a lack of memory.
// With null input the buffer stays unset, which is why AppendGlyph records a length of 0 in that
// case.
unsigned char* CopyBytes(const unsigned char* bytes, std::int64_t length) {
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(length, 1));
    auto* copy = static_cast<unsigned char*>(std::malloc(size));
    if (copy == nullptr) throw ZAZ::CError::GetMemoryAllocateError();
    if (bytes != nullptr && length > 0) std::memcpy(copy, bytes, static_cast<std::size_t>(length));
    return copy;
}

// With the encodings combined, every code that other's encoding gives one of
// the identical glyphs must be free here or give the same name: whether any
// is free (the encodings must be combined), nullopt on a clash.
std::optional<bool> EncodingsToCombine(const PFB::CPFB& ours, const PFB::CPFB& theirs,
                                       const std::vector<std::pair<int, int>>& pairs) {
    // Only codes that name a glyph present in both programs are looked at; other codes cannot
    // cause a clash here. OnDoMerge pairs named glyphs only, so name is not null.
    bool combine = false;
    for (const auto& pair : pairs) {
        const char* name = theirs.m_aszGlyphNames[pair.second];
        for (int code = 0; code < kCodes; ++code) {
            const char* their = theirs.m_aszEncoding[code];
            if (their == nullptr || std::strcmp(their, name) != 0) continue;
            const char* our = ours.m_aszEncoding[code];
            // Say theirs gives code 65 the name "A". If our code 65 is free, the encodings have to
            // be combined; if it is "A" too, nothing changes; if it is "B", one code would have to
            // show two glyphs and the merge is off.
            if (IsNoName(our))
                combine = true;
            else if (std::strcmp(our, their) != 0)
                return std::nullopt;
        }
    }
    return combine;
}

// A real truncated toward zero to 32 bits. Values of a hostile font beyond
// 32 bits are held at the nearest limit, and one that is no number counts as
// 0.
std::int32_t Truncate(double value) {
    return ZAZ::Math::TruncatedWithin<std::int32_t>(value);
}

// The font-wide values of a font dictionary: its matrix, blue zones and
// subroutines.
void FeedFontValues(ZAZ::CHashFunction& hash, const PFB::CPFB& font) {
    // Each list goes in behind its count, the matrix with its fixed 6, so a value that moves from
    // the end of one list to the start of the next still changes the bytes fed. The order and byte
    // widths are part of the fingerprint: altering either changes the result for the same font.
    FeedInteger(hash, 6, 8);
    for (const double value : font.m_aFontMatrix) FeedScaled(hash, value, 10000);
    FeedInteger(hash, static_cast<std::uint64_t>(static_cast<std::int64_t>(font.m_nBlueValues)), 8);
    for (int i = 0; i < font.m_nBlueValues; ++i) FeedScaled(hash, font.m_aBlueValues[i], 10);
    FeedInteger(hash, static_cast<std::uint64_t>(static_cast<std::int64_t>(font.m_nOtherBlues)), 8);
    for (int i = 0; i < font.m_nOtherBlues; ++i) FeedScaled(hash, font.m_aOtherBlues[i], 10);
    FeedInteger(hash, static_cast<std::uint32_t>(font.m_nSubrs), 4);
    for (int i = 0; i < font.m_nSubrs; ++i) {
        // A negative length would become an enormous unsigned size in the cast, so it counts as 0.
        const std::int64_t length = std::max<std::int64_t>(font.m_anSubrLengths[i], 0);
        FeedBlock(hash, font.m_apSubrs[i], static_cast<std::uint64_t>(length));
    }
}

// A UTF-16 name in PDFDocEncoding, at most kMaxNameLength bytes, "?" for a
// character without a code.
std::string ToPdfDoc(const unsigned short* name) {
    // A null name gives an empty string. The limit counts UTF-16 units, so a character made of a
    // surrogate pair uses up two places.
    std::string bytes;
    for (int i = 0; name != nullptr && name[i] != 0 && i < kMaxNameLength; ++i) {
        const int code = CEncoding::m_pdfdoc.EncodeEx(name[i]);
        bytes += code > 0 && code < kCodes ? static_cast<char>(code) : '?';
    }
    return bytes;
}

// Records the first glyph of a name.
void AddName(std::unordered_map<std::string_view, int>& index, const char* name, int gid) {
    // emplace does not replace an existing entry, so with glyphs added in ascending order the
    // lowest number keeps the name. The key is a view of the characters, not a copy: the name must
    // outlive the index.
    if (name == nullptr) return;
    try {
        index.emplace(name, gid);
    } catch (const std::bad_alloc&) {
        throw ZAZ::CError::GetMemoryAllocateError();
    }
}

// Gives -1 for a name that is not in the index. The name must not be null, since a string_view is
// built from it.
int Lookup(const std::unordered_map<std::string_view, int>& index, const char* name) {
    const auto found = index.find(name);
    return found != index.end() ? found->second : -1;
}

// The glyph that code names in the standard encoding, or null.
const char* StandardName(std::int32_t code) {
    return code >= 0 && code < kCodes ? g_szGlyph[g_iStandardEncoding[code]] : nullptr;
}

// Every glyph of each standard code's name, in glyph order: one pass over
// the font for all the accented characters it holds.
std::array<std::vector<int>, kCodes> GlyphsOfStandardCodes(const PFB::CPFB& font) {
    // The index leads from a name to its code. Codes with an empty name are left out, and a name
    // that several codes share belongs to the lowest of them.
    std::unordered_map<std::string_view, int> codes;
    for (int code = 0; code < kCodes; ++code)
        if (*StandardName(code) != '\0') AddName(codes, StandardName(code), code);
    // A font may hold several glyphs of one name, and all are listed in ascending order.
    // Subsetting marks the whole list, while StandardGlyphs takes only its front.
    std::array<std::vector<int>, kCodes> glyphs;
    for (int gid = 0; gid < font.m_nGlyphs; ++gid) {
        const int code = font.m_aszGlyphNames[gid] != nullptr ? Lookup(codes, font.m_aszGlyphNames[gid]) : -1;
        if (code >= 0) Append(glyphs[static_cast<std::size_t>(code)], gid);
    }
    return glyphs;
}

}  // namespace

// The name buffer and the component table are reset before parsing, so that nothing worked out for
// an earlier font answers for the new one, even when the read fails.
bool CFontProgramType1::OnRead(ZAZ::CBufferedInputStream* stream, const unsigned short*, bool) {
    Clear();
    m_szBaseFont[0] = 0;
    m_aStandardGlyphs = {};
    return m_pfb.Read(stream, true);
}

bool CFontProgramType1::OnWrite(ZAZ::CBufferedOutputStream* stream) {
    return WriteModel(stream, false);
}

// Both OnWrite overloads end here when the font stays Type 1. The caches are dropped whether or
// not writing succeeded, since the model may have changed before the failure, and they are built
// again when next asked for.
bool CFontProgramType1::WriteModel(ZAZ::CBufferedOutputStream* stream, bool segmented) {
    const bool written = m_pfb.Write(stream, segmented);
    // The writer may rename glyphs and add copies: accented glyphs could find
    // other components now.
    m_aStandardGlyphs = {};
    DropOutlines();
    m_aWidthCache = {};
    m_aCharsetCache = {};
    m_aEncodingCache = {};
    m_aGIDToUnicodeCache = {};
    // An empty set means that no glyphs are marked for a subset, and it must stay empty. Otherwise
    // it needs one entry per glyph: with 5 marks and 7 glyphs after writing, two zeros are added,
    // so the added glyphs count as unused.
    std::vector<unsigned char>& set = GlyphSet();
    if (!set.empty() && set.size() < static_cast<std::size_t>(m_pfb.m_nGlyphs)) {
        try {
            set.resize(static_cast<std::size_t>(m_pfb.m_nGlyphs), 0);
        } catch (const std::bad_alloc&) {
            throw ZAZ::CError::GetMemoryAllocateError();
        }
    }
    return written;
}

// A negative length would turn into a huge unsigned value, so it is reported as 0.
unsigned long CFontProgramType1::OnGetLength1() {
    return m_pfb.m_nLength1 > 0 ? static_cast<unsigned long>(m_pfb.m_nLength1) : 0;
}

// The result points into a member buffer that the next call overwrites. At most kMaxNameLength
// characters are stored, followed by the closing zero.
const unsigned short* CFontProgramType1::OnGetBaseFont() {
    const char* name = m_pfb.m_szFontName != nullptr ? m_pfb.m_szFontName : "";
    int i = 0;
    for (; i < kMaxNameLength && name[i] != '\0'; ++i) {
        unsigned short unit = 0;
        // A byte without exactly one character ends the name.
        if (CEncoding::m_pdfdoc.GetUnicodes(static_cast<unsigned char>(name[i]), &unit, 1) != 1 || unit == 0)
            break;
        m_szBaseFont[i] = unit;
    }
    m_szBaseFont[i] = 0;
    return m_szBaseFont;
}

bool CFontProgramType1::OnSetBaseFont(const unsigned short* name) {
    m_pfb.SetName(nullptr, ToPdfDoc(name).c_str());
    return true;
}

// The model fills the codes its encoding leaves free with ".notdef": they
// name no glyph.
int CFontProgramType1::OnGetFirstChar() const {
    // The last code is not tested, because it is the answer either way. For an encoding without
    // any name this gives kCodes - 1 while OnGetLastChar gives 0, so FillPfm's loop from first to
    // last does not run at all.
    for (int code = 0; code < kCodes - 1; ++code)
        if (!IsNoName(m_pfb.m_aszEncoding[code])) return code;
    return kCodes - 1;
}

int CFontProgramType1::OnGetLastChar() const {
    for (int code = kCodes - 1; code > 0; --code)
        if (!IsNoName(m_pfb.m_aszEncoding[code])) return code;
    return 0;
}

const double* CFontProgramType1::OnGetWidths() {
    // The widths are measured by running every charstring once and are then kept. Code that
    // renumbers glyphs has to drop this cache, and code that adds one has to extend or drop it,
    // because it is indexed by glyph number.
    if (m_aWidthCache.empty() && m_pfb.m_nGlyphs > 0) {
        ResizeCache(m_aWidthCache, static_cast<std::size_t>(m_pfb.m_nGlyphs));
        PFB::CType1CharWidthParser parser(m_pfb);
        for (int gid = 0; gid < m_pfb.m_nGlyphs; ++gid) {
            // One parser serves all glyphs, so its state is reset for each. Without this, operands
            // or a current point left by one charstring would leak into the next, and a glyph that
            // sets no width would inherit the previous one's.
            parser.m_nStack = 0;
            parser.m_dCurX = parser.m_dCurY = 0;
            parser.m_dWidthX = 0;
            parser.Parse(m_pfb.m_apCharStrings[gid], static_cast<std::uint64_t>(std::max<std::int64_t>(
                                                         m_pfb.m_anCharStringLengths[gid], 0)));
            // The width goes from glyph units to thousandths of the font size. With a matrix scale
            // of 0.001 a width of 600 stays 600; with 0.0005 a width of 1200 becomes 600 as well.
            m_aWidthCache[static_cast<std::size_t>(gid)] = 1000 * parser.m_dWidthX * m_pfb.m_aFontMatrix[0];
        }
    }
    return m_aWidthCache.empty() ? nullptr : m_aWidthCache.data();
}

const char* const* CFontProgramType1::OnGetCharset() {
    // The cache holds the name pointers, not the text. Whoever renames glyphs has to reset it, as
    // WriteModel and MakeNamesExtractable do.
    if (m_aCharsetCache.empty() && m_pfb.m_nGlyphs > 0)
        m_aCharsetCache.assign(m_pfb.m_aszGlyphNames, m_pfb.m_aszGlyphNames + m_pfb.m_nGlyphs);
    return m_aCharsetCache.empty() ? nullptr : m_aCharsetCache.data();
}

const char* const* CFontProgramType1::OnGetEncoding() {
    if (OnIsCID()) return nullptr;
    if (m_aEncodingCache.empty()) {
        // Null entries of the model become empty strings, so a caller can read each of the kCodes
        // entries without a null test. Code that changes m_aszEncoding writes the new name into
        // this cache as well if it is already filled.
        ResizeCache(m_aEncodingCache, kCodes, "");
        for (int code = 0; code < kCodes; ++code)
            if (m_pfb.m_aszEncoding[code] != nullptr)
                m_aEncodingCache[static_cast<std::size_t>(code)] = m_pfb.m_aszEncoding[code];
    }
    return m_aEncodingCache.data();
}

// A null array, or a null entry in it, gives the code an empty name, which IsNoName counts as
// free. The names go into the font's pool, so the model does not depend on the caller's strings.
bool CFontProgramType1::OnSetEncoding(const char** names) {
    for (int code = 0; code < kCodes; ++code) {
        char* copy = m_pfb.Dup(names != nullptr && names[code] != nullptr ? names[code] : "");
        m_pfb.m_aszEncoding[code] = copy;
        if (!m_aEncodingCache.empty()) m_aEncodingCache[static_cast<std::size_t>(code)] = copy;
    }
    return true;
}

const unsigned short* CFontProgramType1::OnGetGIDToUnicodeMap() {
    if (m_aGIDToUnicodeCache.empty() && m_pfb.m_nGlyphs > 0) {
        ResizeCache(m_aGIDToUnicodeCache, static_cast<std::size_t>(m_pfb.m_nGlyphs));
        for (int gid = 0; gid < m_pfb.m_nGlyphs; ++gid) {
            const int index = GetGlyphIndex(m_pfb.m_aszGlyphNames[gid]);
            // A name that the glyph list does not know keeps the value ResizeCache put there.
            if (index >= 0) m_aGIDToUnicodeCache[static_cast<std::size_t>(gid)] = g_iUnicode[index];
        }
    }
    return m_aGIDToUnicodeCache.empty() ? nullptr : m_aGIDToUnicodeCache.data();
}

bool CFontProgramType1::OnGetFontMatrix(CTransformMatrix& matrix) {
    const double* m = m_pfb.m_aFontMatrix;
    matrix = CTransformMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
    return true;
}

// The comparison is exact: "Bold" gives 700, while "bold", "Semibold" or a missing weight give
// 400.
int CFontProgramType1::OnGetFontWeight() const {
    return m_pfb.m_szWeight != nullptr && std::strcmp(m_pfb.m_szWeight, "Bold") == 0 ? kBold : kNormal;
}

unsigned int CFontProgramType1::OnGetFlags() {
    // The answer starts from nonsymbolic whatever the encoding holds. An angle of either sign
    // makes the font italic.
    unsigned int flags = kFlagNonsymbolic;
    if (m_pfb.m_bIsFixedPitch) flags |= kFlagFixedPitch;
    if (m_pfb.m_dItalicAngle != 0) flags |= kFlagItalic;
    if (m_pfb.m_bForceBold) flags |= kFlagForceBold;
    return flags;
}

bool CFontProgramType1::OnGetFontBBox(ZAZ::CRect& box) {
    const double* b = m_pfb.m_aFontBBox;
    box = ZAZ::CRect(b[0], b[1], b[2], b[3]);
    return true;
}

double CFontProgramType1::OnGetAscent() const {
    // The top of the box and the tops of the blue zones above the baseline.
    double ascent = std::max(0.0, m_pfb.m_aFontBBox[3]);
    // The values come in pairs, the first for the baseline, so the loop begins with the second
    // pair and reads the lower edge of each. With a box top of 650 and the values -15 0 660 670 it
    // reads 660, which becomes the ascent. The bound of 12 covers seven pairs.
    for (int k = 2; k <= 12 && k < m_pfb.m_nBlueValues; k += 2)
        ascent = std::max(ascent, m_pfb.m_aBlueValues[k]);
    return ascent;
}

double CFontProgramType1::OnGetDescent() const {
    // The start at 0 or below keeps the descent from being positive. The loop reads the lower edge
    // of up to five pairs: with a box bottom of -200 and the pair -217 -205 the descent is -217.
    double descent = std::min(0.0, m_pfb.m_aFontBBox[1]);
    for (int k = 0; k <= 8 && k < m_pfb.m_nOtherBlues; k += 2)
        descent = std::min(descent, m_pfb.m_aOtherBlues[k]);
    return descent;
}

std::unique_ptr<unsigned short[]> CFontProgramType1::OnGetCIDToGIDMap(int count, bool,
                                                                      const char* const* glyphNames) {
    // Without names there is nothing to look up, and null tells the caller that there is no map. A
    // failed allocation gives the same answer instead of an error.
    if (glyphNames == nullptr || count <= 0) return nullptr;
    std::unique_ptr<unsigned short[]> map(new (std::nothrow) unsigned short[static_cast<std::size_t>(count)]);
    if (map == nullptr) return nullptr;
    // 0xFFFF marks a code without a glyph. Codes from kCodes upward, empty names and names the
    // font lacks keep it.
    std::fill(map.get(), map.get() + count, 0xFFFF);
    for (int code = 0; code < std::min(count, kCodes); ++code) {
        const char* name = glyphNames[code];
        if (name == nullptr || *name == '\0') continue;
        // ".notdef" goes to glyph 0 without a search, wherever a glyph of that name stands in the
        // font.
        const int gid = std::strcmp(name, ".notdef") == 0 ? 0 : FindGlyph(name);
        if (gid >= 0) map[static_cast<std::size_t>(code)] = static_cast<unsigned short>(gid);
    }
    return map;
}

// A linear search that gives the first glyph of the name, or -1. The name must not be null.
// Merging uses an index instead, because there one search per glyph would take quadratic time.
int CFontProgramType1::FindGlyph(const char* name) const {
    for (int gid = 0; gid < m_pfb.m_nGlyphs; ++gid)
        if (m_pfb.m_aszGlyphNames[gid] != nullptr && std::strcmp(m_pfb.m_aszGlyphNames[gid], name) == 0)
            return gid;
    return -1;
}

// A glyph reduced to a lone end command still counts, as its length is 1: only a missing or
// zero-length charstring gives false.
bool CFontProgramType1::OnHasGlyphOutline(int gid) {
    return gid >= 0 && gid < m_pfb.m_nGlyphs && m_pfb.m_apCharStrings[gid] != nullptr &&
           m_pfb.m_anCharStringLengths[gid] > 0;
}

CFontProgram::COutline* CFontProgramType1::OnGetGlyphOutline(int gid, bool hinted) {
    std::unique_ptr<COutline>* slot = OutlineSlot(gid);
    if (slot == nullptr) return nullptr;
    if (*slot != nullptr) return slot->get();
    // The table lets the converter find the base and accent of an accented glyph. A finished
    // outline therefore contains other glyphs' shapes, and a change to the table or to a component
    // makes it stale along with them.
    CType1CharstringToOutlineConverter converter(m_pfb, hinted, StandardGlyphs());
    return KeepOutline(
        gid, *slot,
        converter.Parse(m_pfb.m_apCharStrings[gid], static_cast<std::uint64_t>(std::max<std::int64_t>(
                                                        m_pfb.m_anCharStringLengths[gid], 0))));
}

// The table gives the first glyph for each standard code and is built on first use. It depends on
// glyph names and numbers, so the methods that change either reset it.
const std::int32_t* CFontProgramType1::StandardGlyphs() {
    if (m_aStandardGlyphs.empty()) {
        const std::array<std::vector<int>, kCodes> glyphs = GlyphsOfStandardCodes(m_pfb);
        ResizeCache(m_aStandardGlyphs, kCodes);
        for (std::size_t code = 0; code < glyphs.size(); ++code)
            if (!glyphs[code].empty()) m_aStandardGlyphs[code] = glyphs[code].front();
    }
    return m_aStandardGlyphs.data();
}

bool CFontProgramType1::OnSetFontWeight(int weight) {
    // Only bold is recorded. Any other weight leaves the stored one as it is, and the call still
    // reports success.
    if (weight == kBold) m_pfb.m_szWeight = m_pfb.Dup("Bold");
    return true;
}

bool CFontProgramType1::OnSetFlags(unsigned int flags) {
    // Flags are only switched on here. A bit that is absent does not clear a value the font
    // already has.
    if ((flags & kFlagFixedPitch) != 0) m_pfb.m_bIsFixedPitch = true;
    if ((flags & kFlagForceBold) != 0) m_pfb.m_bForceBold = true;
    return true;
}

bool CFontProgramType1::OnSetFontBBox(const CRect& box) {
    // The box only grows, to the union of the old and the new one: 0 0 500 700 with -20 10 400 750
    // becomes -20 0 500 750. Merging and measuring depend on this.
    double* b = m_pfb.m_aFontBBox;
    b[0] = std::min(b[0], box.left);
    b[1] = std::min(b[1], box.bottom);
    b[2] = std::max(b[2], box.right);
    b[3] = std::max(b[3], box.top);
    return true;
}

bool CFontProgramType1::OnSetItalicAngle(double angle) {
    m_pfb.m_dItalicAngle = angle;
    return true;
}

bool CFontProgramType1::OnSetAscent(double ascent) {
    // The ascent has no field of its own and is kept as the top of the box, where OnGetAscent
    // looks for it. A lower value than the present top has no effect.
    m_pfb.m_aFontBBox[3] = std::max(m_pfb.m_aFontBBox[3], ascent);
    return true;
}

bool CFontProgramType1::OnSetDescent(double descent) {
    m_pfb.m_aFontBBox[1] = std::min(m_pfb.m_aFontBBox[1], descent);
    return true;
}

bool CFontProgramType1::OnSetStemV(double width) {
    m_pfb.m_dStdVW = width;
    return true;
}

bool CFontProgramType1::OnSetStemH(double width) {
    m_pfb.m_dStdHW = width;
    return true;
}

// Subsetting.

CType1SeacChecker::CType1SeacChecker(PFB::CPFB& font, unsigned char* glyphSet)
    : PFB::CType1CharStringParser(font),
      m_pGlyphSet(glyphSet),
      m_aGlyphsOfCode(GlyphsOfStandardCodes(font)) {}

// A charstring can carry any number as a code, so one outside the table marks nothing. The lists
// were made when the checker was constructed: it must not be used after glyphs are renumbered, and
// the set needs an entry for every glyph.
void CType1SeacChecker::Mark(std::int32_t code) {
    if (code < 0 || code >= kCodes) return;
    for (const int gid : m_aGlyphsOfCode[static_cast<std::size_t>(code)]) m_pGlyphSet[gid] = 1;
}

// The two codes are the base and the accent in the standard encoding, not in the font's own. The
// offsets play no part in which glyphs are needed.
void CType1SeacChecker::OnSeac(double, double, double, std::int32_t bchar, std::int32_t achar) {
    Mark(bchar);
    Mark(achar);
}

bool CFontProgramType1::OnPrepareSubsetting() {
    if (GlyphSet().empty()) return false;
    // The raw pointer stays valid because marking changes entries but never the size of the set.
    unsigned char* set = GlyphSet().data();
    CType1SeacChecker checker(m_pfb, set);
    for (int gid = 0; gid < m_pfb.m_nGlyphs; ++gid) {
        // The charstring is parsed only for the OnSeac calls it causes. If the kept glyph is an
        // accented A, the plain A and the accent are marked too; without them the subset could not
        // draw it.
        if (set[gid] == 1) {
            checker.m_nStack = 0;
            checker.m_dCurX = checker.m_dCurY = 0;
            checker.Parse(m_pfb.m_apCharStrings[gid], static_cast<std::uint64_t>(std::max<std::int64_t>(
                                                          m_pfb.m_anCharStringLengths[gid], 0)));
        } else if (m_pfb.m_aszGlyphNames[gid] != nullptr &&
                   std::strcmp(m_pfb.m_aszGlyphNames[gid], ".notdef") == 0) {
            // .notdef is kept even when no text uses it, because a font needs it for codes without
            // a glyph.
            set[gid] = 1;
        }
    }
    return true;
}

bool CFontProgramType1::OnDoSubsetting(int) {
    std::vector<unsigned char>& set = GlyphSet();
    if (set.empty()) return false;
    // A glyph beyond the end of the set counts as not kept.
    const auto keeps = [&set](int gid) {
        return static_cast<std::size_t>(gid) < set.size() && set[gid] == 1;
    };
    int count = 0;
    for (int gid = 0; gid < m_pfb.m_nGlyphs; ++gid) count += keeps(gid) ? 1 : 0;
    // With nothing to remove the model and its caches stay untouched, and false reports that no
    // subset was made.
    if (count == m_pfb.m_nGlyphs) return false;
    for (int gid = 0; gid < m_pfb.m_nGlyphs; ++gid) {
        if (keeps(gid)) continue;
        // Each charstring is a block of its own and is freed here, while the names belong to the
        // pool and are only forgotten.
        std::free(m_pfb.m_apCharStrings[gid]);
        m_pfb.m_apCharStrings[gid] = nullptr;
        m_pfb.m_aszGlyphNames[gid] = nullptr;
        m_pfb.m_anCharStringLengths[gid] = 0;
    }
    int kept = 0;
    for (int gid = 0; gid < m_pfb.m_nGlyphs; ++gid) {
        if (!keeps(gid)) continue;
        // Marks 1 0 1 0 1 move glyph 2 to 1 and glyph 4 to 2. The target slot was freed above or
        // already moved from, so overwriting it loses nothing, and the exchange empties the source
        // so that no charstring has two owners.
        if (gid != kept) {
            m_pfb.m_aszGlyphNames[kept] = std::exchange(m_pfb.m_aszGlyphNames[gid], nullptr);
            m_pfb.m_apCharStrings[kept] = std::exchange(m_pfb.m_apCharStrings[gid], nullptr);
            m_pfb.m_anCharStringLengths[kept] = std::exchange(m_pfb.m_anCharStringLengths[gid], 0);
        }
        ++kept;
    }
    m_pfb.m_nGlyphs = kept;
    // The kept glyphs are numbered anew: every per-glyph cache goes.
    set.assign(static_cast<std::size_t>(kept), 1);
    // The encoding cache is not among those dropped: codes refer to glyphs by name, so renumbering
    // does not affect it.
    m_aStandardGlyphs = {};
    m_aWidthCache = {};
    m_aCharsetCache = {};
    m_aGIDToUnicodeCache = {};
    DropOutlines();
    return true;
}

// Merging.

bool CFontProgramType1::SharesFontData(const CFontProgramType1& other) const {
    // Charstrings call subroutines by number and are scaled by the matrix, so a glyph draws the
    // same in the other program only if these agree. The subroutines must match byte for byte and
    // in the same order.
    const PFB::CPFB &a = m_pfb, &b = other.m_pfb;
    if (!SameValues(a.m_aFontMatrix, 6, b.m_aFontMatrix, 6, kMatrixTolerance) ||
        !SameValues(a.m_aBlueValues, a.m_nBlueValues, b.m_aBlueValues, b.m_nBlueValues, kBlueTolerance) ||
        !SameValues(a.m_aOtherBlues, a.m_nOtherBlues, b.m_aOtherBlues, b.m_nOtherBlues, kBlueTolerance) ||
        a.m_nSubrs != b.m_nSubrs)
        return false;
    for (int i = 0; i < a.m_nSubrs; ++i)
        if (!SameBytes(a.m_apSubrs[i], a.m_anSubrLengths[i], b.m_apSubrs[i], b.m_anSubrLengths[i]))
            return false;
    return true;
}

// Only the arrays grow; m_nGlyphs stays, and AppendGlyph raises it one glyph at a time. If a later
// Grow fails, the earlier arrays are merely longer than needed. The arrays may move, so pointers
// into them must be read again afterwards.
void CFontProgramType1::MakeRoom(std::size_t count) {
    if (count == 0) return;
    const auto total = static_cast<std::size_t>(m_pfb.m_nGlyphs) + count;
    Grow(m_pfb.m_aszGlyphNames, total);
    Grow(m_pfb.m_apCharStrings, total);
    Grow(m_pfb.m_anCharStringLengths, total);
}

// MakeRoom must have been called for this glyph, because nothing here checks the size of the
// arrays.
void CFontProgramType1::AppendGlyph(const char* name, const unsigned char* charstring, std::int64_t length) {
    // The pool owns the name once made, so that nothing leaks when copying
    // the charstring fails.
    char* copiedName = m_pfb.Dup(name);
    unsigned char* copy = CopyBytes(charstring, length);
    // The count rises only when both copies exist, so a failed allocation leaves the model with
    // its former glyphs.
    const int gid = m_pfb.m_nGlyphs++;
    m_pfb.m_aszGlyphNames[gid] = copiedName;
    m_pfb.m_apCharStrings[gid] = copy;
    m_pfb.m_anCharStringLengths[gid] = charstring != nullptr ? std::max<std::int64_t>(length, 0) : 0;
}

// Gives 0 if the programs cannot be merged, 1 if glyphs or codes were taken over and 2 if this
// program already holds everything. All checks come before the first change, so a refusal leaves
// the font model as it was.
int CFontProgramType1::OnDoMerge(CFontProgram* other, int flags) {
    auto* source = dynamic_cast<CFontProgramType1*>(other);
    if (source == nullptr || OnIsCID() || source->OnIsCID() || !SharesFontData(*source)) return 0;
    const PFB::CPFB& theirs = source->m_pfb;
    // Names are looked up in an index, so that merging large programs takes
    // time in proportion to their glyphs.
    TGlyphIndex ours;
    for (int gid = 0; gid < m_pfb.m_nGlyphs; ++gid) AddName(ours, m_pfb.m_aszGlyphNames[gid], gid);
    // Suppose ours has A and an empty B, and theirs has the same A, a drawn B and a C. A becomes a
    // pair, B and C set changes, and the result is 1.
    bool changes = false;
    std::vector<std::pair<int, int>> pairs;  // identical glyphs: ours, theirs
    for (int gid = 0; gid < theirs.m_nGlyphs; ++gid) {
        const char* name = theirs.m_aszGlyphNames[gid];
        // A glyph without a name cannot be matched or encoded, so it is passed over here and in
        // MergeGlyphs alike.
        if (name == nullptr) continue;
        const int mine = Lookup(ours, name);
        if (mine < 0) {
            changes = true;
            continue;
        }
        const bool same = SameBytes(m_pfb.m_apCharStrings[mine], m_pfb.m_anCharStringLengths[mine],
                                    theirs.m_apCharStrings[gid], theirs.m_anCharStringLengths[gid]);
        if (IsEmptyGlyph(m_pfb.m_apCharStrings[mine], m_pfb.m_anCharStringLengths[mine])) {
            // Our subset left the glyph empty: theirs draws it.
            changes = changes || !same;
        } else if (same) {
            pairs.emplace_back(mine, gid);
        } else {
            // One name with two different drawings means that text set with one program would look
            // wrong with the other.
            return 0;
        }
    }
    // Programs that share no identical glyph are no subsets of one font.
    if (pairs.empty()) return 0;
    bool combine = false;
    if ((flags & kMergeEncodings) != 0) {
        const std::optional<bool> needed = EncodingsToCombine(m_pfb, theirs, pairs);
        if (!needed) return 0;
        combine = *needed;
    }
    // Every glyph of theirs is already here and no code is missing, so this program can serve for
    // both unchanged.
    if (!changes && !combine) return 2;
    // A glyph appended here needs its code too.
    if (MergeGlyphs(*source, ours) || combine) CombineEncodings(theirs);
    // An accented glyph draws its components into its outline: any glyph
    // taken or added may be one of them.
    DropOutlines();
    // The box is only widened, so it covers the glyphs of both programs.
    OnSetFontBBox(
        CRect(theirs.m_aFontBBox[0], theirs.m_aFontBBox[1], theirs.m_aFontBBox[2], theirs.m_aFontBBox[3]));
    return 1;
}

// Returns whether glyphs were appended. The index ours is extended on the way, so that a name
// occurring twice in theirs is appended only once.
bool CFontProgramType1::MergeGlyphs(CFontProgramType1& source, TGlyphIndex& ours) {
    const PFB::CPFB& theirs = source.m_pfb;
    const std::vector<unsigned char>& theirSet = source.GlyphSet();
    std::vector<unsigned char>& set = GlyphSet();
    const bool ourSet = !set.empty();
    // Their glyphs to append, numbered here in order; the arrays grow once.
    std::vector<int> added;
    for (int gid = 0; gid < theirs.m_nGlyphs; ++gid) {
        const char* name = theirs.m_aszGlyphNames[gid];
        if (name == nullptr) continue;
        const unsigned char theirMark = static_cast<std::size_t>(gid) < theirSet.size() ? theirSet[gid] : 0;
        const int mine = Lookup(ours, name);
        if (mine < 0) {
            // The number is the one the glyph will get later: with 10 glyphs here and 2 already
            // waiting it is 12. This holds because m_nGlyphs does not change during the loop and
            // the glyphs are appended in the order of added.
            AddName(ours, name, m_pfb.m_nGlyphs + static_cast<int>(added.size()));
            Append(added, gid);
            // The mark is added in the same order, so its place agrees with the glyph's future
            // number.
            if (ourSet) Append(set, theirMark);
            continue;
        }
        // A number from m_nGlyphs upward stands for a glyph that is only planned. It has no entry
        // in the arrays yet and must not be read.
        if (mine < m_pfb.m_nGlyphs &&
            IsEmptyGlyph(m_pfb.m_apCharStrings[mine], m_pfb.m_anCharStringLengths[mine]))
            TakeDrawing(mine, theirs, gid);
        // A glyph used in either subset is used in the merged one. Marks are only set, never
        // cleared.
        if (ourSet && !theirSet.empty() && theirMark == 1) set[static_cast<std::size_t>(mine)] = 1;
    }
    MakeRoom(added.size());
    for (const int gid : added)
        AppendGlyph(theirs.m_aszGlyphNames[gid], theirs.m_apCharStrings[gid],
                    theirs.m_anCharStringLengths[gid]);
    // A new glyph may supply a component that was missing so far. Taking a drawing changes no name
    // or number and needs no reset of this table.
    if (!added.empty()) m_aStandardGlyphs = {};
    return !added.empty();
}

void CFontProgramType1::TakeDrawing(int gid, const PFB::CPFB& theirs, int theirGid) {
    // The copy is made before the old charstring is freed, so the glyph keeps its old drawing if
    // memory runs out. Its name and number stay the same.
    unsigned char* copy = CopyBytes(theirs.m_apCharStrings[theirGid], theirs.m_anCharStringLengths[theirGid]);
    std::free(m_pfb.m_apCharStrings[gid]);
    m_pfb.m_apCharStrings[gid] = copy;
    m_pfb.m_anCharStringLengths[gid] = std::max<std::int64_t>(theirs.m_anCharStringLengths[theirGid], 0);
}

void CFontProgramType1::CombineEncodings(const PFB::CPFB& theirs) {
    for (int code = 0; code < kCodes; ++code) {
        const char* their = theirs.m_aszEncoding[code];
        // Only a free code takes a name, and one already given is never replaced. If ours has 65
        // "A" with 66 free, and theirs has 65 "A" and 66 "B", only 66 is filled.
        if (!IsNoName(m_pfb.m_aszEncoding[code]) || IsNoName(their)) continue;
        m_pfb.m_aszEncoding[code] = m_pfb.Dup(their);
        if (!m_aEncodingCache.empty())
            m_aEncodingCache[static_cast<std::size_t>(code)] = m_pfb.m_aszEncoding[code];
    }
}

// Fingerprints.

bool CFontProgramType1::OnComputeFingerprint(ZAZ::CHashFunction& hash) {
    // The font name, the encoding and the glyphs are not fed, so differently named subsets with
    // the same font-wide values give the same bytes. Glyphs have their own fingerprint below.
    FeedInteger(hash, OnIsCID() ? 1 : 0, 1);
    FeedFontValues(hash, m_pfb);
    if (OnIsCID()) {
        FeedInteger(hash, static_cast<std::uint32_t>(m_pfb.m_nFDArray), 4);
        // In a CID font each dictionary has its own matrix, blue zones and subroutines, so all of
        // them are fed, in order and behind their count.
        for (int i = 0; i < m_pfb.m_nFDArray; ++i) FeedFontValues(hash, m_pfb.m_aFDArray[i]);
    }
    return true;
}

bool CFontProgramType1::OnComputeGlyphFingerprint(ZAZ::CHashFunction& hash, int gid, bool) {
    // For a number outside the font nothing is fed, and the caller learns it from the result.
    if (gid < 0 || gid >= m_pfb.m_nGlyphs) return false;
    const std::int64_t length = std::max<std::int64_t>(m_pfb.m_anCharStringLengths[gid], 0);
    FeedBlock(hash, m_pfb.m_apCharStrings[gid], static_cast<std::uint64_t>(length));
    return true;
}

int CFontProgramType1::OnDuplicateGlyph(int gid, int code, const char* name) {
    // 0 means failure and cannot be mistaken for a copy: the font has at least one glyph at this
    // point, so a copy's number is 1 or more.
    if (gid < 0 || gid >= m_pfb.m_nGlyphs || code < 0 || code >= kCodes || name == nullptr) return 0;
    m_pfb.m_aszEncoding[code] = m_pfb.Dup(name);
    if (!m_aEncodingCache.empty())
        m_aEncodingCache[static_cast<std::size_t>(code)] = m_pfb.m_aszEncoding[code];
    // Room is made before the original's charstring pointer is read, since growing can move the
    // array that holds it.
    MakeRoom(1);
    AppendGlyph(name, m_pfb.m_apCharStrings[gid], m_pfb.m_anCharStringLengths[gid]);
    const int copy = m_pfb.m_nGlyphs - 1;
    // The copy may become the component that accented glyphs find.
    m_aStandardGlyphs = {};
    DropOutlines();
    // The copy has the same charstring and therefore the same width, so the cache is extended
    // instead of measured again.
    if (!m_aWidthCache.empty()) Append(m_aWidthCache, m_aWidthCache[static_cast<std::size_t>(gid)]);
    // The copy starts unmarked, and a subset drops it unless it is marked later.
    if (!GlyphSet().empty()) Append(GlyphSet(), static_cast<unsigned char>(0));
    if (!m_aCharsetCache.empty()) Append<const char*>(m_aCharsetCache, m_pfb.m_aszGlyphNames[copy]);
    m_aGIDToUnicodeCache = {};
    return copy;
}

// Writing font files.

bool CFontProgramType1::OnWrite(ZAZ::CBufferedOutputStream* stream, CFont* font, const char* fileName,
                                bool pfb, bool extractableNames) {
    // Written as a file of its own, the font does not claim a weight.
    if (pfb) m_pfb.m_szWeight = nullptr;
    // Without a file name there is no extension to choose a format by, so the model is written as
    // it stands, with no change to encoding, box or names.
    if (fileName == nullptr) return WriteModel(stream, pfb);
    if (HasFileExtension(fileName, "ttf")) return WriteConverted(stream, font, extractableNames);
    if (HasFileExtension(fileName, "otf")) return WriteOpenType(stream, font, extractableNames);
    const CEncoding* encoding = font != nullptr && !font->IsCID() ? font->GetEncoding() : nullptr;
    // The encoding has to be in place before names are made extractable, because
    // MakeNamesExtractable finds the glyphs to rename through the names in m_aszEncoding.
    if (encoding != nullptr && encoding->GetEncoding() != nullptr)
        SetEncoding(const_cast<const char**>(encoding->GetEncoding()));
    MeasureEmptyBBox();
    if (extractableNames && encoding != nullptr && encoding->GetEncoding() != nullptr)
        MakeNamesExtractable(*encoding);
    if (!WriteModel(stream, pfb)) return false;
    // Only the segmented form gets a metrics file beside it, and it counts as written only if both
    // succeed.
    return !pfb || WritePfm(font, fileName);
}

bool CFontProgramType1::WriteOpenType(ZAZ::CBufferedOutputStream* stream, CFont* font, bool extractable) {
    CFF::CCFF cff;
    if (!cff.ConvertFromType1(m_pfb)) return false;
    // The CFF form is read back as a program of its own: it numbers the
    // glyphs as the CFF font holds them (.notdef first), and the widths,
    // outlines and code-to-glyph map of the converted font must count them
    // the same way.
    const std::vector<unsigned char> bytes = WrittenCff(cff);
    // No bytes means that the CFF font could not be written. The buffer is declared before the
    // program that reads it and so outlives it.
    if (bytes.empty()) return false;
    CFontProgramType1C program;
    if (!program.Read(ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>(
                          new ZAZ::CMemoryStream(bytes.data(), bytes.size())),
                      nullptr, false))
        return false;
    return program.WriteConvertedOpenType(program.m_cff, stream, font, extractable);
}

void CFontProgramType1::MeasureEmptyBBox() {
    double* b = m_pfb.m_aFontBBox;
    // A box with both width and height is left alone. If either is zero, as in 0 0 0 0, all glyphs
    // are measured and the box is widened by the result.
    if (b[0] != b[2] && b[1] != b[3]) return;
    ZAZ::CRect box(b[0], b[1], b[2], b[3]);
    CType1CharstringToBBoxConverter measure(m_pfb);
    for (int gid = 0; gid < m_pfb.m_nGlyphs; ++gid)
        measure.Parse(m_pfb.m_apCharStrings[gid],
                      static_cast<std::uint64_t>(std::max<std::int64_t>(m_pfb.m_anCharStringLengths[gid], 0)),
                      box);
    OnSetFontBBox(CRect(box.left, box.bottom, box.right, box.top));
}

void CFontProgramType1::MakeNamesExtractable(const CEncoding& encoding) {
    const char* const* names = encoding.GetEncoding();
    for (int code = 0; code < kCodes; ++code) {
        // Names in the glyph list already lead to a character and need no replacement.
        if (names[code] == nullptr || *names[code] == '\0' || GetGlyphIndex(names[code]) >= 0) continue;
        unsigned short text[2] = {};
        // Only a code that stands for exactly one character gets a made name. Any other count
        // gives 0, which keeps the old name below.
        const unsigned short unicode =
            encoding.GetUnicodes(static_cast<unsigned short>(code), text, 2) == 1 ? text[0] : 0;
        // "uni", four hexadecimal digits and the closing zero fill the eight bytes exactly; a
        // 16-bit value never needs a fifth digit. U+0416 becomes "uni0416".
        char made[8];
        std::snprintf(made, sizeof made, "uni%04X", unicode);
        // A code without a character keeps its name, and so does one whose
        // made name another glyph already has: the written font would hold
        // two glyphs of one name, only one of which it can draw.
        if (unicode == 0 || FindGlyph(made) >= 0) continue;
        char* name = m_pfb.Dup(made);
        const char* old = m_pfb.m_aszEncoding[code];
        // Every glyph of the old name is renamed along with the code, because the encoding refers
        // to glyphs by name and would otherwise point to none.
        for (int gid = 0; old != nullptr && gid < m_pfb.m_nGlyphs; ++gid)
            if (m_pfb.m_aszGlyphNames[gid] != nullptr && std::strcmp(m_pfb.m_aszGlyphNames[gid], old) == 0)
                m_pfb.m_aszGlyphNames[gid] = name;
        m_pfb.m_aszEncoding[code] = name;
        if (!m_aEncodingCache.empty()) m_aEncodingCache[static_cast<std::size_t>(code)] = name;
    }
    // These three are worked out from glyph names. The widths do not depend on names and stay.
    m_aCharsetCache = {};
    m_aGIDToUnicodeCache = {};
    m_aStandardGlyphs = {};
}

bool CFontProgramType1::WritePfm(CFont* font, const char* fileName) {
    // Only the file name's own extension gives way: a dot in a folder name
    // stays.
    ZAZ::CFile path(fileName, nullptr);
    path.SetExtension("pfm");
    const ZAZ::CObjectPtr<ZAZ::CFileStream> file(
        new ZAZ::CFileStream(path.GetPath(), ZAZ::CFileStream::eWrite, nullptr));
    // The font itself has been written by now, but a metrics file that cannot be opened still
    // makes OnWrite report failure.
    if (!file->IsValid()) return false;
    FillPfm(font);
    const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
        new ZAZ::CBufferedOutputStream(file.Get(), true));
    return m_pfm.Write(output);
}

void CFontProgramType1::FillPfm(CFont* font) {
    // An angle of -12.7 is stored as -12, while one of -0.5 becomes 0, so the metrics do not call
    // that font italic.
    const std::int32_t angle = Truncate(m_pfb.m_dItalicAngle);
    m_pfm.dfAscent = Truncate(OnGetAscent());
    m_pfm.dfAvgWidth = Truncate(GetAvgWidth());
    m_pfm.dfMaxWidth = Truncate(GetMaxWidth());
    m_pfm.dfInternalLeading = m_pfm.dfExternalLeading = 0;
    m_pfm.dfFirstChar = OnGetFirstChar();
    m_pfm.dfLastChar = OnGetLastChar();
    m_pfm.etmSlant = angle;
    m_pfm.dfItalic = angle != 0 ? 1 : 0;
    // The weight is normal for every font, in line with the exported font file, which claims no
    // weight.
    m_pfm.dfWeight = kNormal;
    m_pfm.etmCapHeight = Truncate(OnGetCapHeight());
    m_pfm.etmXHeight = Truncate(OnGetXHeight());
    const std::string name = ToPdfDoc(OnGetBaseFont());
    // A name too long for the field is cut and still ends in a zero. The "%s" keeps a percent sign
    // in the name from being read as a format.
    std::snprintf(m_pfm.szFace, sizeof m_pfm.szFace, "%s", name.c_str());
    std::snprintf(m_pfm.szDriverInfo, sizeof m_pfm.szDriverInfo, "%s", name.c_str());
    const CEncoding* encoding = font != nullptr ? font->GetEncoding() : nullptr;
    // Without a font the count is 0 and there is no map, so every code below takes the width of
    // glyph 0.
    const int codes = font != nullptr ? font->GetCIDCount() : 0;
    const std::unique_ptr<unsigned short[]> map =
        OnGetCIDToGIDMap(codes, false, encoding != nullptr ? encoding->GetEncoding() : nullptr);
    const double* widths = OnGetWidths();
    for (int code = m_pfm.dfFirstChar; code <= m_pfm.dfLastChar; ++code) {
        // The map has an entry for each of the font's codes only, so the bound is tested before
        // reading. A code beyond it or without a glyph falls back to glyph 0.
        const int gid = map != nullptr && code < codes && map[static_cast<std::size_t>(code)] != 0xFFFF
                            ? map[static_cast<std::size_t>(code)]
                            : 0;
        // Adding one half before truncating rounds a width to the nearest whole number: 599.6
        // gives 600 and 499.4 gives 499. The widths are null when the font has no glyphs, so even
        // glyph 0 is read only if it exists.
        m_pfm.widths[code] = widths != nullptr ? Truncate(widths[gid] + 0.5) : 0;
    }
}

}  // namespace PDF
