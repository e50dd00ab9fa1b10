/*
 * Checks the built-in tables for the standard PDF fonts and the sorted map from Unicode values to
 * glyph names. StandardFont finds a record in the global table by name and AfmWidths reads an
 * installed AFM file into widths by glyph name, so that the first metrics test can compare the two
 * glyph by glyph. That test skips itself where the AFM files are not installed; the others compare
 * with constants written here. The map test builds its own small input and uses none of the global
 * tables.
 */
#include "zidive/font/pdffonttables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "zidive/object/pdfglyphlist.h"

namespace PDF {
namespace {

// Compares the whole name, case included, and returns a reference into the global table, not a
// copy. The name must be one the table holds.
const CStandardFont& StandardFont(std::u16string_view name) {
    const auto* found = std::find_if(std::begin(g_StandardFont), std::end(g_StandardFont),
                                     [name](const CStandardFont& font) { return name == font.m_name; });
    EXPECT_NE(found, std::end(g_StandardFont));
    return *found;
}

// The widths of the glyphs of an AFM file by name.
std::map<std::string, int> AfmWidths(const std::string& path) {
    std::map<std::string, int> widths;
    // A file that cannot be opened yields no lines and so an empty map, which the caller asserts
    // against.
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // Character lines start with C and a blank, so header lines such as CapHeight and kerning
        // lines such as KPX drop out here.
        if (line.rfind("C ", 0) != 0) continue;
        const std::size_t wx = line.find("; WX "), n = line.find("; N ");
        if (wx == std::string::npos || n == std::string::npos) continue;
        // In "C 32 ; WX 278 ; N space ; B 0 0 0 0 ;" adding 4 skips "; N " and the extraction
        // stops at the blank after the name; adding 5 below skips "; WX " and stoi stops after
        // 278.
        std::istringstream name(line.substr(n + 4));
        std::string glyph;
        name >> glyph;
        widths[glyph] = std::stoi(line.substr(wx + 5));
    }
    return widths;
}

// The widths of every standard font against the fonts of the same metrics that
// URW made: the glyphs listed are those whose widths differ there (or that
// are missing there, like commaaccent); all others must have the same width.
TEST(StandardFontMetrics, WidthsMatchTheMetricCompatibleFonts) {
    const std::string folder = "/usr/share/fonts/type1/urw-base35/";
    if (!std::ifstream(folder + "NimbusSans-Regular.afm"))
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    const std::set<std::string> courier = {"commaaccent"};
    const std::set<std::string> helvetica = {"commaaccent", "fraction", "summation"};
    std::set<std::string> times = {"commaaccent", "Delta",     "dcaron",    "greaterequal",
                                   "lcaron",      "lessequal", "lozenge",   "notequal",
                                   "partialdiff", "radical",   "summation", "tcaron"};
    std::set<std::string> timesItalic = times;
    // Times-Italic alone among the Times fonts also differs in Lcaron, so it gets its own copy of
    // the set.
    timesItalic.insert("Lcaron");
    const struct {
        const char16_t* font;
        const char* urw;
        // A reference, so fonts can share one set. For the entries given {} the braced
        // initialization keeps the empty temporary alive as long as the array.
        const std::set<std::string>& differences;
    } cases[] = {
        {u"Courier", "NimbusMonoPS-Regular", courier},
        {u"Courier-Bold", "NimbusMonoPS-Bold", courier},
        {u"Courier-BoldOblique", "NimbusMonoPS-BoldItalic", courier},
        {u"Courier-Oblique", "NimbusMonoPS-Italic", courier},
        {u"Helvetica", "NimbusSans-Regular", helvetica},
        {u"Helvetica-Bold", "NimbusSans-Bold", helvetica},
        {u"Helvetica-BoldOblique", "NimbusSans-BoldItalic", helvetica},
        {u"Helvetica-Oblique", "NimbusSans-Italic", helvetica},
        {u"Symbol", "StandardSymbolsPS", {}},
        {u"Times-Bold", "NimbusRoman-Bold", times},
        {u"Times-BoldItalic", "NimbusRoman-BoldItalic", times},
        {u"Times-Italic", "NimbusRoman-Italic", timesItalic},
        {u"Times-Roman", "NimbusRoman-Regular", times},
        {u"ZapfDingbats", "D050000L", {}},
    };
    int compared = 0;
    for (const auto& c : cases) {
        const CStandardFont& font = StandardFont(c.font);
        const std::map<std::string, int> urw = AfmWidths(folder + c.urw + ".afm");
        ASSERT_FALSE(urw.empty()) << c.urw;
        std::set<std::string> differences;
        for (int i = 0; i < font.m_nWidths; ++i) {
            const std::string glyph = g_szGlyph[font.m_widths[i].m_glyph];
            const auto found = urw.find(glyph);
            // A glyph the AFM file lacks counts as a difference just like one of another width.
            // The sets are then compared for equality, so a listed glyph whose widths come to
            // agree fails the test too.
            if (found == urw.end() || found->second != font.m_widths[i].m_width) differences.insert(glyph);
            ++compared;
        }
        EXPECT_EQ(differences, c.differences) << c.urw;
    }
    // Guards against a table that lost entries, which the comparison of differences would not
    // notice: 12 fonts of 315 widths, 190 for Symbol and 202 for ZapfDingbats make 3780 + 392 =
    // 4172.
    EXPECT_EQ(compared, 4172);
}

TEST(StandardFontMetrics, RecordsCarryTheCoreFontValues) {
    struct Case {
        const char16_t* font;
        double ascent, descent, capHeight, xHeight, italicAngle;
        short widths;
        const char* lastGlyph;
        short lastWidth;
    };
    for (const Case& c : {Case{u"Courier-BoldOblique", 629, -157, 562, 439, -12, 315, "Euro", 600},
                          Case{u"Helvetica", 718, -207, 718, 523, 0, 315, "Euro", 556},
                          Case{u"Times-Italic", 683, -217, 653, 441, -15, 315, "Euro", 500},
                          Case{u"Symbol", 1010, -293, 700, 500, 0, 190, "apple", 790},
                          Case{u"ZapfDingbats", 820, -143, 0, 0, 0, 202, "a191", 918}}) {
        const CStandardFont& font = StandardFont(c.font);
        EXPECT_EQ(font.m_ascent, c.ascent);
        EXPECT_EQ(font.m_descent, c.descent);
        EXPECT_EQ(font.m_capHeight, c.capHeight);
        EXPECT_EQ(font.m_xHeight, c.xHeight);
        EXPECT_EQ(font.m_italicAngle, c.italicAngle);
        // Must stop the test on a mismatch, because the count is used below to index the last
        // entry.
        ASSERT_EQ(font.m_nWidths, c.widths);
        EXPECT_STREQ(g_szGlyph[font.m_widths[c.widths - 1].m_glyph], c.lastGlyph);
        EXPECT_EQ(font.m_widths[c.widths - 1].m_width, c.lastWidth);
    }
    const CStandardFont& helvetica = StandardFont(u"Helvetica");
    EXPECT_EQ(std::vector<double>(helvetica.m_fontBBox, helvetica.m_fontBBox + 4),
              (std::vector<double>{-166, -225, 1000, 931}));
    EXPECT_EQ(helvetica.m_stemV, 88);
    EXPECT_EQ(helvetica.m_stemH, 76);
    // Compares addresses, not contents: the two Courier records have to share one width table.
    EXPECT_EQ(StandardFont(u"Courier-Bold").m_widths, StandardFont(u"Courier").m_widths);
    const CStandardFont& symbol = StandardFont(u"Symbol");
    EXPECT_TRUE(
        std::any_of(symbol.m_widths, symbol.m_widths + symbol.m_nWidths, [](const TGlyphWidth& entry) {
            // The view makes this a comparison of text; two plain char pointers would compare by
            // address.
            return std::string_view(g_szGlyph[entry.m_glyph]) == "Euro" && entry.m_width == 750;
        }));
    // Holds for every record: the lower left corner of the box may not lie beyond the upper right
    // one.
    for (const CStandardFont& font : g_StandardFont) {
        EXPECT_LE(font.m_fontBBox[0], font.m_fontBBox[2]);
        EXPECT_LE(font.m_fontBBox[1], font.m_fontBBox[3]);
    }
}

TEST(StandardFontSubstitutions, ListsEndWithNull) {
    const auto substitutes = [](int font) {
        std::vector<std::u16string_view> names;
        // The lists carry no length, so the null entry is the only thing that ends this loop.
        for (const char16_t* const* name = g_StandardFontSubstitutions[font]; *name != nullptr; ++name)
            names.emplace_back(*name);
        return names;
    };
    // The indices fit the order of the fonts in the width comparison above: 0 is Courier, 8
    // Symbol, 10 Times-BoldItalic and 13 ZapfDingbats. The last has no substitutes, so its list
    // starts with the null.
    EXPECT_EQ(substitutes(0), (std::vector<std::u16string_view>{u"LiberationMono", u"NimbusMonL-Regu"}));
    EXPECT_EQ(substitutes(10),
              (std::vector<std::u16string_view>{u"LiberationSerif-BoldItalic", u"NimbusRomNo9L-MediItal"}));
    EXPECT_EQ(substitutes(8), (std::vector<std::u16string_view>{u"OpenSymbol"}));
    EXPECT_TRUE(substitutes(13).empty());
}

TEST(UnicodeToGlyphNameMap, SortsByUnicodeValue) {
    // Out of order and with 0x41 twice: both entries must survive, since a value may have several
    // glyph names. Which of the two comes first is left open.
    const unsigned short unicodes[] = {0x62, 0x41, 0x61, 0x41};
    const char* glyphs[] = {"b", "A", "a", "A.alt"};
    const CUnicodeToGlyphNameMap map(4, unicodes, glyphs);
    ASSERT_EQ(map.m_nEntries, 4);
    std::vector<unsigned short> sorted;
    for (int i = 0; i < map.m_nEntries; ++i) sorted.push_back(map.m_entries[i].unicode);
    EXPECT_EQ(sorted, (std::vector<unsigned short>{0x41, 0x41, 0x61, 0x62}));
    // The names have to move with their values: "b" was given first and ends up last with 0x62.
    EXPECT_STREQ(map.m_entries[3].glyph, "b");
    // With no entries the null arrays must not be read. A negative count has to fail as an array
    // allocation of that size does, before any entry is copied.
    EXPECT_EQ(CUnicodeToGlyphNameMap(0, nullptr, nullptr).m_nEntries, 0);
    EXPECT_THROW(CUnicodeToGlyphNameMap(-1, unicodes, glyphs), std::bad_array_new_length);
}

}  // namespace
}  // namespace PDF
