/*
 * Answers lookups from constant tables: which standard font a name stands for, what a character
 * decomposes to, which predefined CMap has a name and which glyph name fits a Unicode value. The
 * lookups are binary searches followed by an equality test, so they depend on tables sorted in the
 * order their comparison uses, and a miss gives null or 0. The tables for CMaps and glyph names
 * are set up once, on demand, under a once flag, and are only read afterwards. The results point
 * into static data that callers must not free.
 */
#include "zidive/font/pdffonttables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string_view>

#include "zidive/object/pdfglyphlist.h"

namespace PDF {

const char g_szStandardEncoding[] = "StandardEncoding";
const char g_szSymbolEncoding[] = "SymbolEncoding";
const char g_szZapfDingbatsEncoding[] = "ZapfDingbatsEncoding";

#include "pdfstandardfonts.inc"

namespace {

// Builds a list ended by a null pointer, one slot longer than its arguments, so that a reader of
// the plain pointer can find the end without a count. Two names give three slots.
template <typename... Names>
constexpr std::array<const char16_t*, sizeof...(Names) + 1> Substitutes(Names... names) {
    return {names..., nullptr};
}

constexpr auto kCourier = Substitutes(u"LiberationMono", u"NimbusMonL-Regu");
constexpr auto kCourierBold = Substitutes(u"LiberationMono-Bold", u"NimbusMonL-Bold");
constexpr auto kCourierBoldOblique = Substitutes(u"LiberationMono-BoldItalic", u"NimbusMonL-BoldObli");
constexpr auto kCourierOblique = Substitutes(u"LiberationMono-Italic", u"NimbusMonL-ReguObli");
constexpr auto kHelvetica = Substitutes(u"LiberationSans", u"NimbusSanL-Regu");
constexpr auto kHelveticaBold = Substitutes(u"LiberationSans-Bold", u"NimbusSanL-Bold");
constexpr auto kHelveticaBoldOblique = Substitutes(u"LiberationSans-BoldItalic", u"NimbusSanL-BoldItal");
constexpr auto kHelveticaOblique = Substitutes(u"LiberationSans-Italic", u"NimbusSanL-ReguItal");
constexpr auto kSymbol = Substitutes(u"OpenSymbol");
constexpr auto kTimesBold = Substitutes(u"LiberationSerif-Bold", u"NimbusRomNo9L-Medi");
constexpr auto kTimesBoldItalic = Substitutes(u"LiberationSerif-BoldItalic", u"NimbusRomNo9L-MediItal");
constexpr auto kTimesItalic = Substitutes(u"LiberationSerif-Italic", u"NimbusRomNo9L-ReguItal");
constexpr auto kTimesRoman = Substitutes(u"LiberationSerif", u"NimbusRomNo9L-Regu");
// An empty argument list still yields one slot holding the terminator, so this font has a valid
// list with no substitutes rather than a null pointer.
constexpr auto kZapfDingbats = Substitutes();

}  // namespace

// The slot numbers must agree with the font numbers in g_StandardFontSynonym: "Arial,Bold" has
// number 5 there, and slot 5 here is kHelveticaBold. The pointers stay valid because the arrays
// they come from have static storage.
const char16_t* const* const g_StandardFontSubstitutions[g_nStandardFonts] = {
    kCourier.data(),    kCourierBold.data(),   kCourierBoldOblique.data(),   kCourierOblique.data(),
    kHelvetica.data(),  kHelveticaBold.data(), kHelveticaBoldOblique.data(), kHelveticaOblique.data(),
    kSymbol.data(),     kTimesBold.data(),     kTimesBoldItalic.data(),      kTimesItalic.data(),
    kTimesRoman.data(), kZapfDingbats.data()};

// Must stay sorted by UTF-16 code unit, since FindStandardFontExactly searches it by halves. A
// comma (0x2C) sorts before a hyphen (0x2D) and both before letters, hence "Arial,Italic",
// "Arial-Bold", "ArialMT". An entry put in the wrong place can make itself or its neighbours
// unfindable.
const CStandardFontSynonym g_StandardFontSynonym[g_nStandardFontSynonyms] = {
    {u"Arial", 4},
    {u"Arial,Bold", 5},
    {u"Arial,BoldItalic", 6},
    {u"Arial,Italic", 7},
    {u"Arial-Bold", 5},
    {u"Arial-BoldItalic", 6},
    {u"Arial-BoldItalicMT", 6},
    {u"Arial-BoldMT", 5},
    {u"Arial-Italic", 7},
    {u"Arial-ItalicMT", 7},
    {u"ArialMT", 4},
    {u"ArialMT,Bold", 5},
    {u"ArialMT,BoldItalic", 6},
    {u"ArialMT,Italic", 7},
    {u"Courier", 0},
    {u"Courier,Bold", 1},
    {u"Courier,BoldItalic", 2},
    {u"Courier,BoldOblique", 2},
    {u"Courier,Italic", 3},
    {u"Courier,Oblique", 3},
    {u"Courier-Bold", 1},
    {u"Courier-BoldOblique", 2},
    {u"Courier-Oblique", 3},
    {u"CourierNew", 0},
    {u"CourierNew,Bold", 1},
    {u"CourierNew,BoldItalic", 2},
    {u"CourierNew,Italic", 3},
    {u"CourierNew-Bold", 1},
    {u"CourierNew-BoldItalic", 2},
    {u"CourierNew-Italic", 3},
    {u"CourierNewPS-BoldItalicMT", 2},
    {u"CourierNewPS-BoldMT", 1},
    {u"CourierNewPS-ItalicMT", 3},
    {u"CourierNewPSMT", 0},
    {u"Helvetica", 4},
    {u"Helvetica,Bold", 5},
    {u"Helvetica,BoldItalic", 6},
    {u"Helvetica,BoldOblique", 6},
    {u"Helvetica,Italic", 7},
    {u"Helvetica,Oblique", 7},
    {u"Helvetica-Bold", 5},
    {u"Helvetica-BoldItalic", 6},
    {u"Helvetica-BoldOblique", 6},
    {u"Helvetica-Italic", 7},
    {u"Helvetica-Oblique", 7},
    {u"Symbol", 8},
    {u"SymbolMT", 8},
    {u"Times,Bold", 9},
    {u"Times,BoldItalic", 10},
    {u"Times,Italic", 11},
    {u"Times-Bold", 9},
    {u"Times-BoldItalic", 10},
    {u"Times-Italic", 11},
    {u"Times-Roman", 12},
    {u"TimesNewRoman", 12},
    {u"TimesNewRoman,Bold", 9},
    {u"TimesNewRoman,BoldItalic", 10},
    {u"TimesNewRoman,Italic", 11},
    {u"TimesNewRoman-Bold", 9},
    {u"TimesNewRoman-BoldItalic", 10},
    {u"TimesNewRoman-Italic", 11},
    {u"TimesNewRomanPS", 12},
    {u"TimesNewRomanPS-Bold", 9},
    {u"TimesNewRomanPS-BoldItalic", 10},
    {u"TimesNewRomanPS-BoldItalicMT", 10},
    {u"TimesNewRomanPS-BoldMT", 9},
    {u"TimesNewRomanPS-Italic", 11},
    {u"TimesNewRomanPS-ItalicMT", 11},
    {u"TimesNewRomanPSMT", 12},
    {u"ZapfDingbats", 13},
};

namespace {

// The length of the subset tag that starts a base font name, "ABCDEF+".
constexpr unsigned long kSubsetTagLength = 7;

}  // namespace

// The comparison is case-sensitive and takes the name as it stands; a subset tag has to be removed
// by the caller, as FindStandardFont does.
const CStandardFont* FindStandardFontExactly(std::u16string_view name) {
    const auto* end = g_StandardFontSynonym + g_nStandardFontSynonyms;
    const auto* found = std::lower_bound(
        g_StandardFontSynonym, end, name,
        [](const CStandardFontSynonym& entry, std::u16string_view key) { return entry.m_name < key; });
    // The search yields the first entry not below the name, which may be another font:
    // "Arial,Black" lands on "Arial,Bold". The equality test turns such near misses into null.
    return found != end && name == found->m_name ? &g_StandardFont[found->m_font] : nullptr;
}

const CStandardFont* FindStandardFont(const ZAZ::CBasicString<unsigned short>& baseFont) {
    std::u16string_view name(reinterpret_cast<const char16_t*>(static_cast<const unsigned short*>(baseFont)),
                             baseFont.size());
    // Only the plus sign in the seventh place is tested, not the six characters before it.
    // "ABCDEF+Arial" becomes "Arial" and finds font 4, while a bare "ABCDEF+" is not longer than
    // the tag and is searched unchanged.
    if (name.size() > kSubsetTagLength && name[kSubsetTagLength - 1] == u'+')
        name.remove_prefix(kSubsetTagLength);
    return FindStandardFontExactly(name);
}

#include "pdffonttables.inc"

// Gives a single character, so 0 can serve as the answer for a character that has no entry. The
// table has to be sorted by m_from as int, the type the key is converted to before comparing.
wchar_t GetCanonicalDecomposition(wchar_t character) {
    const auto* end = g_CanonicalDecompositions + g_nCanonicalDecompositions;
    const auto* found =
        std::lower_bound(g_CanonicalDecompositions, end, static_cast<int>(character),
                         [](const TDecomposition& entry, int key) { return entry.m_from < key; });
    return found != end && found->m_from == static_cast<int>(character) ? static_cast<wchar_t>(found->m_to)
                                                                        : 0;
}

#include "pdfcmaps.inc"

namespace {

// One range covers all two-byte codes, so both Identity CMaps can share it and need no generated
// table.
constexpr CCodeRange kIdentityRange = {0x0000, 0xFFFF, 0};
constexpr CStandardCMap kIdentityH = {"Identity-H", "Identity", nullptr, nullptr, 0,     &kIdentityRange, 1,
                                      nullptr,      0,          nullptr, 0,       false, nullptr,         0,
                                      nullptr,      0,          nullptr, 0};
// Differs from kIdentityH in the name and in the one flag that is true here, for vertical writing.
constexpr CStandardCMap kIdentityV = {"Identity-V", "Identity", nullptr, nullptr, 0,    &kIdentityRange, 1,
                                      nullptr,      0,          nullptr, 0,       true, nullptr,         0,
                                      nullptr,      0,          nullptr, 0};

}  // namespace

CCJKTables g_cjk;

void CCJKTables::Load() {
    // The members are set by whichever thread comes first, and the others wait until that is done.
    // Code that reads them must call Load before, as GetCMap does.
    std::call_once(m_loaded, [this] {
        m_nCMaps = g_nStandardCMaps;
        m_cmaps = g_StandardCMap;
        m_nOrderings = g_nOrderings;
        m_orderings = g_Ordering;
    });
}

const CStandardCMap* GetCMap(const char* name) {
    if (name == nullptr) return nullptr;
    const std::string_view key = name;
    // The Identity CMaps are answered before the tables are loaded, so these frequent names cost
    // neither the load nor a search.
    if (key == kIdentityH.m_name) return &kIdentityH;
    if (key == kIdentityV.m_name) return &kIdentityV;
    g_cjk.Load();
    const CStandardCMap* end = g_cjk.m_cmaps + g_cjk.m_nCMaps;
    // Needs the CMap table sorted by name in byte order. As the names are compared as string
    // views, upper case sorts before lower case.
    const CStandardCMap* found =
        std::lower_bound(g_cjk.m_cmaps, end, key,
                         [](const CStandardCMap& entry, std::string_view k) { return entry.m_name < k; });
    return found != end && key == found->m_name ? found : nullptr;
}

CUnicodeToGlyphMap g_unicodetoglyphmap;

const CUnicodeToGlyphMap& CUnicodeToGlyphMap::Load() {
    std::call_once(m_loaded, [this] {
        // The map is built in a local array and handed to the member only when complete. If the
        // allocation throws, the once flag stays unset and a later call tries again.
        auto entries = std::make_unique<TEntry[]>(g_nGlyphs);
        // The glyph number is stored in 16 bits, so the glyph table may not grow beyond 65536
        // names.
        for (int glyph = 0; glyph < g_nGlyphs; ++glyph)
            entries[glyph] = {g_iUnicode[glyph], static_cast<unsigned short>(glyph)};
        // The stable sort leaves glyphs with the same Unicode value in the order of their numbers,
        // which settles ties in the merging below.
        std::stable_sort(entries.get(), entries.get() + g_nGlyphs,
                         [](const TEntry& a, const TEntry& b) { return a.unicode < b.unicode; });
        int count = 0;
        for (int i = 0; i < g_nGlyphs; ++i) {
            // Duplicates are merged in place. The write position count never passes the read
            // position i, so no entry is overwritten before it is read. For the very first entry
            // the index falls back to 0 instead of -1.
            TEntry& kept = entries[count > 0 ? count - 1 : 0];
            if (count > 0 && kept.unicode == entries[i].unicode) {
                // The shortest name wins, and the strict comparison keeps the lower glyph number
                // on a tie: names of 5, 3 and 3 letters for one value leave the second glyph.
                if (std::strlen(g_szGlyph[entries[i].glyph]) < std::strlen(g_szGlyph[kept.glyph]))
                    kept.glyph = entries[i].glyph;
            } else {
                entries[count++] = entries[i];
            }
        }
        m_entries = std::move(entries);
        m_nEntries = count;
    });
    return *this;
}

// Load must have run, since it fills and sorts the entries searched here.
const char* CUnicodeToGlyphMap::GetGlyphName(unsigned short unicode) const {
    const TEntry* begin = m_entries.get();
    const TEntry* end = begin + m_nEntries;
    const TEntry* found = std::lower_bound(
        begin, end, unicode, [](const TEntry& entry, unsigned short key) { return entry.unicode < key; });
    return found != end && found->unicode == unicode ? g_szGlyph[found->glyph] : nullptr;
}

namespace {

// The allocators disagree on what a negative array length throws (or whether
// it throws at all), so the length is checked first.
std::size_t ArrayLength(int count) {
    if (count < 0) throw std::bad_array_new_length();
    return static_cast<std::size_t>(count);
}

}  // namespace

// Both arrays must hold count elements. Entries with the same Unicode value are all kept, in no
// defined order, because std::sort is not stable and nothing merges them.
CUnicodeToGlyphNameMap::CUnicodeToGlyphNameMap(int count, const unsigned short* unicodes, const char** glyphs)
    : m_entries(new TEntry[ArrayLength(count)]), m_nEntries(count) {
    for (int i = 0; i < count; ++i) m_entries[i] = {unicodes[i], glyphs[i]};
    std::sort(m_entries.get(), m_entries.get() + count,
              [](const TEntry& a, const TEntry& b) { return a.unicode < b.unicode; });
}

}  // namespace PDF
