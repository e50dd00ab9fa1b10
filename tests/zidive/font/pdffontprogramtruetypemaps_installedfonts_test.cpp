// The character maps, glyph names and Unicode maps of the TrueType fonts
// Debian installs (fonts-dejavu-core, fonts-liberation2, fonts-noto-core,
// fonts-freefont-ttf, fonts-droid-fallback) against what fontTools and
// FreeType read of them. Built into the program of the comparisons over
// installed fonts (tests/CMakeLists.txt), which runs optimised.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "truetype_maps_support.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdftounicode.h"
#include "zidive/object/pdfencoding.h"
#include "zidive/object/pdfglyphlist.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using Testing::FontToolsMaps;
using Testing::FreeTypeDifferences;
using Testing::kNone;
using Testing::Open;
using Testing::TReference;
using Testing::Values;

// Looks only at files directly inside each folder, not in subfolders. The order is whatever the
// directory iteration yields, so callers must not rely on it.
std::vector<std::string> InstalledTrueTypeFonts() {
    std::vector<std::string> fonts;
    for (const char* folder : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2",
                               "/usr/share/fonts/truetype/noto", "/usr/share/fonts/truetype/freefont",
                               "/usr/share/fonts/truetype/droid"}) {
        // Iterating a folder that does not exist would throw, so a system with only some of the
        // font packages still tests the fonts it has.
        if (!fs::is_directory(folder)) continue;
        for (const auto& file : fs::directory_iterator(folder))
            if (file.path().extension() == ".ttf") fonts.push_back(file.path());
    }
    return fonts;
}

// The value GIDToUnicode gives each glyph: its lowest code from 32 of the
// (3,1) subtable, else the glyph-list value of its post name.
std::vector<unsigned short> ExpectedUnicodes(const TReference& font, const char* const* charset) {
    // Zero means that no value has been found yet; the second loop fills in only such glyphs.
    std::vector<unsigned short> unicodes(static_cast<std::size_t>(font.glyphs), 0);
    // Walking from the highest code down lets lower codes overwrite higher ones. If 0x41 and 0xC0
    // both reach glyph 36, 0xC0 is stored first and 0x41 replaces it.
    for (auto it = font.unicodeCmap.rbegin(); it != font.unicodeCmap.rend(); ++it) {
        if (it->first >= 32 && it->first <= 0xFFFF && it->second != 0 && it->second < unicodes.size())
            unicodes[it->second] = static_cast<unsigned short>(it->first);
    }
    for (int glyph = 0; glyph < font.glyphs; ++glyph) {
        const char* name = charset[glyph];
        // With post version 3.0 the font stores no glyph names, so the charset entries are not
        // post names and must not supply a value here.
        if (unicodes[glyph] != 0 || font.post == "3.0" || name == nullptr || std::string(name) == ".notdef")
            continue;
        // A negative index means the name is not in the glyph list; the glyph then keeps 0.
        const int listed = GetGlyphIndex(name);
        if (listed >= 0) unicodes[glyph] = g_iUnicode[listed];
    }
    return unicodes;
}

TEST(FontProgramTrueTypeMapsTest, InstalledFontsAgreeWithFontTools) {
    const std::vector<std::string> fonts = InstalledTrueTypeFonts();
    if (fonts.empty()) GTEST_SKIP() << "no TrueType fonts installed";
    const std::vector<TReference> references = FontToolsMaps(fonts);
    // The loop below runs over the references, so a font missing from them would go unchecked
    // without this assertion.
    ASSERT_EQ(references.size(), fonts.size()) << "fontTools could not read every font";
    // Counts the fonts whose names were compared, so that the test cannot pass with that
    // comparison never having run.
    int namedFonts = 0;
    for (const TReference& font : references) {
        SCOPED_TRACE(font.path);
        const auto program = Open(font.path);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(FreeTypeDifferences(*program, font), std::vector<std::string>{});
        // Must hold before the reads below, which use the reference's glyph count as the bound for
        // the program's own arrays.
        ASSERT_EQ(program->OnGetGlyphCount(), font.glyphs);
        ASSERT_FALSE(font.unicodeCmap.empty());
        const char* const* charset = program->OnGetCharset();
        ASSERT_NE(charset, nullptr);
        if (font.post == "2.0") {
            ++namedFonts;
            int differing = 0;
            for (int glyph = 0; glyph < font.glyphs; ++glyph) {
                // fontTools renames repeated names "name#1".
                if (font.order[glyph].find('#') != std::string::npos) continue;
                // The null test comes first because comparing a std::string with a null pointer is
                // undefined. Each mismatch adds 1, giving one result per font instead of one per
                // glyph.
                differing += charset[glyph] == nullptr || font.order[glyph] != charset[glyph];
            }
            EXPECT_EQ(differing, 0);
        }
        EXPECT_EQ(Values(program->OnGetGIDToUnicodeMap(), font.glyphs), ExpectedUnicodes(font, charset));

        // Each entry holds its own index, so the resulting map can be indexed directly by Unicode
        // value.
        std::vector<wchar_t> codes(0x10000);
        for (unsigned code = 0; code < codes.size(); ++code) codes[code] = static_cast<wchar_t>(code);
        const auto map = program->OnGetCIDToGIDMap(static_cast<int>(codes.size()), codes.data());
        ASSERT_NE(map, nullptr);
        CCodeRanges toGlyph, toUnicode;
        ASSERT_TRUE(program->OnGetUnicodeRanges(toGlyph, toUnicode));
        // Mismatches are collected as text and compared with an empty list once per font, so a
        // failure shows which codes or glyphs differ.
        std::vector<std::string> wrong;
        const auto check = [&wrong](bool ok, const char* what, unsigned code) {
            if (!ok) wrong.push_back(std::string(what) + " " + std::to_string(code));
        };
        for (unsigned code = 0; code <= 0xFFFF; ++code) {
            const auto found = font.unicodeCmap.find(code);
            const CCodeRange* range = toGlyph.Find(static_cast<unsigned short>(code));
            // Codes fontTools maps must match exactly, and need a range unless they map to glyph
            // 0. A range starting at 0x41 with m_cid 36 gives 36 + 2 = 38 for 0x43. Unmapped codes
            // with a canonical decomposition are not checked, since the lookup may reach the glyph
            // of the base character instead.
            if (found != font.unicodeCmap.end()) {
                check(map[code] == found->second, "by Unicode", code);
                if (found->second != 0)
                    check(range != nullptr && range->m_cid + (code - range->m_first) == found->second,
                          "range", code);
            } else if (GetCanonicalDecomposition(static_cast<wchar_t>(code)) == 0) {
                // A code inside a segment may read glyph 0, which fontTools leaves out.
                check(map[code] == kNone || map[code] == 0, "unmapped", code);
            }
        }
        // Every glyph-to-Unicode range names codes that show its glyphs (a
        // delta segment may reach glyph 0, which fontTools leaves out).
        for (int i = 0; i < toUnicode.GetCount(); ++i) {
            // m_last is inclusive, hence the <=; a range of one glyph runs once with k = 0.
            for (unsigned k = 0; k <= static_cast<unsigned>(toUnicode[i].m_last - toUnicode[i].m_first);
                 ++k) {
                // Here the roles are swapped: m_first is a glyph and m_cid a code. A range from
                // glyph 36 with m_cid 0x41 claims at k = 2 that 0x43 shows glyph 38.
                const auto found = font.unicodeCmap.find(toUnicode[i].m_cid + k);
                if (toUnicode[i].m_first + k == 0) continue;
                check(found != font.unicodeCmap.end() && found->second == toUnicode[i].m_first + k, "glyph",
                      toUnicode[i].m_first + k);
            }
        }
        EXPECT_EQ(wrong, std::vector<std::string>{});
    }
    EXPECT_GT(namedFonts, 0);
}

}  // namespace
}  // namespace PDF
