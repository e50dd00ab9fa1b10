// The character maps, glyph names and Unicode maps of TrueType programs: on
// small fonts of one kind of cmap each (tests/data/fontprogram, written by
// make_cmap_fixtures.py) and on the TrueType fonts Debian installs
// (fonts-dejavu-core, fonts-liberation2, fonts-freefont-ttf,
// fonts-droid-fallback) against what fontTools reads of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "radeze/bsememorystream.h"
#include "ttf_support.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/font/pdftounicode.h"
#include "zidive/font/pdfttfcmaphelper.h"
#include "zidive/object/pdfencoding.h"
#include "zidive/object/pdfglyphlist.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using TBytes = std::vector<unsigned char>;
constexpr unsigned short kNone = 0xFFFF;

std::unique_ptr<CFontProgramTrueType> Open(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const TBytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
        new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
    auto* program = dynamic_cast<CFontProgramTrueType*>(CFontProgram::Create(stream, nullptr, true));
    return std::unique_ptr<CFontProgramTrueType>(program);
}

std::string Fixture(const char* name) {
    return std::string(CVRN_TEST_DATA_DIR "/fontprogram/") + name;
}

std::vector<std::string> Names(const char* const* names, int count) {
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) result.push_back(names[i] ? names[i] : "(null)");
    return result;
}

std::vector<unsigned short> Values(const unsigned short* values, int count) {
    return values ? std::vector<unsigned short>(values, values + count) : std::vector<unsigned short>{};
}

// The glyphs of the fixtures, named so in post tables of version 2.0.
enum { kNotdef, kSpace, kA, kB, kEuro, kOne, kUniE001, kAlt, kGlyphs };
const std::vector<std::string> kFixtureNames = {".notdef", "space", "A",       "B",
                                                "Euro",    "one",   "uniE001", "fixture.alt"};

TEST(FontProgramTrueTypeMapsTest, GlyphNamesAndUnicodesByKindOfSubtable) {
    struct Case {
        const char* font;
        std::vector<std::string> charset;
        std::vector<unsigned short> unicodes;  // by glyph
    };
    const Case cases[] = {
        // Two codes reach A: the first found stays; U+0001 is a control code.
        {"cmap-format4-unicode.ttf", kFixtureNames, {0, 0x20, 0x41, 0x42, 0x20AC, 0x31, 0xE001, 0x4B}},
        // Without post names: the later code names A, WinAnsi first, then the
        // glyph list; a code whose value has no name leaves .notdef.
        {"cmap-post3-unicode.ttf",
         {".notdef", "space", "Agrave", "B", "Euro", "one", ".notdef", "K"},
         {0, 0x20, 0x41, 0x42, 0x20AC, 0x31, 0xE001, 0x4B}},
        // Format 6 gives the codes themselves; space has only its post name.
        {"cmap-format6-unicode.ttf", kFixtureNames, {0, 0x20, 0x41, 0x42, 0x43, 0x40, 0, 0}},
        // Mac OS Roman as MacRomanEncoding reads it: glyph 0 takes the value
        // of the last code it shows (0xFF, caron), 0xDB is the currency sign.
        {"cmap-format0-mac.ttf", kFixtureNames, {0x2C7, 0x20, 0x41, 0x42, 0xA4, 0x31, 0, 0}},
        // Symbol codes 0xF0xx are replaced by the values of glyph-list post
        // names; fixture.alt keeps its code.
        {"cmap-format4-symbol.ttf", kFixtureNames, {0, 0x20, 0x41, 0x42, 0x20AC, 0x31, 0, 0xF07E}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        const auto program = Open(Fixture(c.font));
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(Names(program->OnGetCharset(), kGlyphs), c.charset);
        EXPECT_EQ(Values(program->OnGetGIDToUnicodeMap(), kGlyphs), c.unicodes);
        EXPECT_EQ(program->OnGetCharset(), program->OnGetCharset());  // cached
    }
    // A format-12 subtable alone is none the maps read.
    const auto only12 = Open(Fixture("cmap-format12-only.ttf"));
    ASSERT_NE(only12, nullptr);
    EXPECT_EQ(only12->OnGetCharset(), nullptr);
    EXPECT_EQ(only12->OnGetEncoding(), nullptr);
    EXPECT_EQ(only12->OnGetGIDToUnicodeMap(), nullptr);
    CCodeRanges toGlyph, toUnicode;
    EXPECT_FALSE(only12->OnGetUnicodeRanges(toGlyph, toUnicode));
    EXPECT_EQ(only12->OnGetCIDToGIDMap(256, false, nullptr)[0x41], kNone);
    EXPECT_EQ(only12->OnGetGIDToCIDMap(), nullptr);
}

TEST(FontProgramTrueTypeMapsTest, BuiltInEncodingByWinAnsiCode) {
    const auto program = Open(Fixture("cmap-format4-unicode.ttf"));
    ASSERT_NE(program, nullptr);
    const char* const* encoding = program->OnGetEncoding();
    ASSERT_NE(encoding, nullptr);
    struct Case {
        int code;
        const char* name;
    };
    const Case cases[] = {
        {0x41, "A"},   {0xC0, "A"} /* Agrave's value reaches A */,     {0x80, "Euro"},
        {0x31, "one"}, {0x43, "C"} /* not mapped: StandardEncoding */, {0x01, ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(encoding[c.code], c.name) << c.code;
    // Mac OS Roman format 0: codes take their glyphs' names, glyph 0 too.
    const auto mac = Open(Fixture("cmap-format0-mac.ttf"));
    ASSERT_NE(mac, nullptr);
    EXPECT_STREQ(mac->OnGetEncoding()[0xDB], "Euro");
    EXPECT_STREQ(mac->OnGetEncoding()[0x43], ".notdef");
}

TEST(FontProgramTrueTypeMapsTest, CodeToGlyphMapsByNameAndByUnicode) {
    std::vector<const char*> names(256, nullptr);
    names[0x41] = "A";
    names[0x80] = "Euro";
    names[0x05] = "fixture.alt";  // in no glyph list: found through post
    names[0x06] = "nosuchglyph";
    names[0x07] = ".notdef";
    struct Case {
        const char* font;
        std::map<int, unsigned short> map;
    };
    const Case cases[] = {
        {"cmap-format4-unicode.ttf",
         {{0x41, kA}, {0x80, kEuro}, {0x05, kAlt}, {0x06, kNone}, {0x07, 0}, {0x42, kNone}}},
        {"cmap-post3-unicode.ttf", {{0x41, kA}, {0x80, kEuro}, {0x05, kNone}, {0x07, 0}}},
        {"cmap-format0-mac.ttf", {{0x41, kA}, {0x80, kEuro}, {0x05, kAlt}}},
        // U+20AC is beyond the subtable: post names the glyph.
        {"cmap-format6-unicode.ttf", {{0x41, kA}, {0x80, kEuro}, {0x05, kAlt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        const auto program = Open(Fixture(c.font));
        ASSERT_NE(program, nullptr);
        const auto map = program->OnGetCIDToGIDMap(256, false, names.data());
        ASSERT_NE(map, nullptr);
        for (const auto& [code, glyph] : c.map) EXPECT_EQ(map[code], glyph) << code;
    }
    // Names the Unicode subtable cannot place are taken by code from the
    // symbol subtable where the map is still empty.
    const auto both = Open(Fixture("cmap-unicode-and-symbol.ttf"));
    ASSERT_NE(both, nullptr);
    const auto fallback = both->OnGetCIDToGIDMap(256, false, names.data());
    EXPECT_EQ(fallback[0x41], kA);     // by name; 0xF041 does not override it
    EXPECT_EQ(fallback[0x06], kNone);  // unplaced, and no symbol code 0xF006
    EXPECT_EQ(both->OnGetCIDToGIDMap(256, false, std::vector<const char*>(256, "nosuchglyph").data())[0x42],
              kEuro);

    // Symbolic: the codes' low bytes, names unused; the glyphs' codes back.
    const auto symbol = Open(Fixture("cmap-format4-symbol.ttf"));
    ASSERT_NE(symbol, nullptr);
    const auto map = symbol->OnGetCIDToGIDMap(256, true, nullptr);
    EXPECT_EQ(Values(map.get(), 256)[0x41], kA);
    EXPECT_EQ(Values(map.get(), 256)[0x7E], kAlt);
    EXPECT_EQ(Values(map.get(), 256)[0x43], kNone);
    EXPECT_EQ(Values(symbol->OnGetGIDToCIDMap(), kGlyphs),
              (std::vector<unsigned short>{kNone, 0x20, 0x41, 0x42, kNone, 0x31, kNone, 0x7E}));
    EXPECT_EQ(symbol->OnGetCIDToGIDMap(0, true, nullptr), nullptr);

    // By Unicode value, with canonical decomposition as the second try.
    const wchar_t unicodes[] = {0x41, 0x20AC, 0xC0, 0x212A /* Kelvin: K */, 0x43, 0x1F600};
    const auto unicode = Open(Fixture("cmap-format4-unicode.ttf"));
    ASSERT_NE(unicode, nullptr);
    EXPECT_EQ(Values(unicode->OnGetCIDToGIDMap(6, unicodes).get(), 6),
              (std::vector<unsigned short>{kA, kEuro, kA, kAlt, kNone, kNone}));
    const auto format6 = Open(Fixture("cmap-format6-unicode.ttf"));
    ASSERT_NE(format6, nullptr);
    EXPECT_EQ(Values(format6->OnGetCIDToGIDMap(6, unicodes).get(), 6),
              (std::vector<unsigned short>{kA, kNone, kNone, kNone, kEuro, kNone}));
    EXPECT_EQ(unicode->OnGetCIDToGIDMap(0, unicodes), nullptr);
    EXPECT_EQ(unicode->OnGetCIDToGIDMap(6, nullptr), nullptr);
}

TEST(FontProgramTrueTypeMapsTest, UnicodeRangesBothWays) {
    const auto program = Open(Fixture("cmap-format4-unicode.ttf"));
    ASSERT_NE(program, nullptr);
    CCodeRanges toGlyph, toUnicode;
    ASSERT_TRUE(program->OnGetUnicodeRanges(toGlyph, toUnicode));
    for (const auto& [code, glyph] : std::map<unsigned short, unsigned short>{{0x01, kAlt},
                                                                              {0x20, kSpace},
                                                                              {0x41, kA},
                                                                              {0x4B, kAlt},
                                                                              {0xC0, kA},
                                                                              {0x20AC, kEuro},
                                                                              {0xE001, kUniE001}}) {
        const CCodeRange* range = toGlyph.Find(code);
        ASSERT_NE(range, nullptr) << code;
        EXPECT_EQ(range->m_cid + (code - range->m_first), glyph) << code;
    }
    // Glyph A, reached by U+0041 and U+00C0, gives the smaller value back.
    const CCodeRange* a = toUnicode.Find(kA);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_cid + (kA - a->m_first), 0x41);
}

// The fonts Debian installs: names, Unicode values and code-to-glyph maps of
// their (3,1) subtables agree with fontTools.
struct TReference {
    std::string path;
    int glyphs = 0;
    std::string post;
    std::vector<std::string> order;
    std::map<unsigned, unsigned> unicodeCmap;  // the (3,1) subtable
};

std::vector<TReference> FontToolsMaps(const std::vector<std::string>& fonts) {
    std::string command = "/usr/bin/python3 '" CVRN_TEST_DATA_DIR "/fontprogram/fonttools_maps.py'";
    for (const std::string& font : fonts) command += " '" + font + "'";
    std::vector<TReference> references;
    std::istringstream output(TTF::Testing::RunCommand(command));
    for (std::string line; std::getline(output, line);) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "==") {
            references.emplace_back();
            words >> references.back().path;
        } else if (references.empty()) {
            continue;
        } else if (key == "glyphs") {
            words >> references.back().glyphs >> key >> references.back().post;
        } else if (key == "order") {
            for (std::string name; words >> name;) references.back().order.push_back(name);
        } else if (key == "cmap") {
            int platform = 0, encoding = 0, format = 0;
            words >> platform >> encoding >> format;
            if (platform != 3 || encoding != 1 || !references.back().unicodeCmap.empty()) continue;
            unsigned code = 0, glyph = 0;
            char colon = 0;
            while (words >> code >> colon >> glyph) references.back().unicodeCmap[code] = glyph;
        }
    }
    return references;
}

std::vector<std::string> InstalledTrueTypeFonts() {
    std::vector<std::string> fonts;
    for (const char* folder : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2",
                               "/usr/share/fonts/truetype/freefont", "/usr/share/fonts/truetype/droid"}) {
        if (!fs::is_directory(folder)) continue;
        for (const auto& file : fs::directory_iterator(folder))
            if (file.path().extension() == ".ttf") fonts.push_back(file.path());
    }
    return fonts;
}

// The value GIDToUnicode gives each glyph: its lowest code from 32 of the
// (3,1) subtable, else the glyph-list value of its post name.
std::vector<unsigned short> ExpectedUnicodes(const TReference& font, const char* const* charset) {
    std::vector<unsigned short> unicodes(static_cast<std::size_t>(font.glyphs), 0);
    for (auto it = font.unicodeCmap.rbegin(); it != font.unicodeCmap.rend(); ++it) {
        if (it->first >= 32 && it->first <= 0xFFFF && it->second != 0 && it->second < unicodes.size())
            unicodes[it->second] = static_cast<unsigned short>(it->first);
    }
    for (int glyph = 0; glyph < font.glyphs; ++glyph) {
        const char* name = charset[glyph];
        if (unicodes[glyph] != 0 || font.post == "3.0" || name == nullptr || std::string(name) == ".notdef")
            continue;
        const int listed = GetGlyphIndex(name);
        if (listed >= 0) unicodes[glyph] = g_iUnicode[listed];
    }
    return unicodes;
}

TEST(FontProgramTrueTypeMapsTest, InstalledFontsAgreeWithFontTools) {
    const std::vector<std::string> fonts = InstalledTrueTypeFonts();
    if (fonts.empty()) GTEST_SKIP() << "no TrueType fonts installed";
    const std::vector<TReference> references = FontToolsMaps(fonts);
    ASSERT_EQ(references.size(), fonts.size()) << "fontTools could not read every font";
    int namedFonts = 0;
    for (const TReference& font : references) {
        SCOPED_TRACE(font.path);
        const auto program = Open(font.path);
        ASSERT_NE(program, nullptr);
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
                differing += charset[glyph] == nullptr || font.order[glyph] != charset[glyph];
            }
            EXPECT_EQ(differing, 0);
        }
        EXPECT_EQ(Values(program->OnGetGIDToUnicodeMap(), font.glyphs), ExpectedUnicodes(font, charset));

        std::vector<wchar_t> codes(0x10000);
        for (unsigned code = 0; code < codes.size(); ++code) codes[code] = static_cast<wchar_t>(code);
        const auto map = program->OnGetCIDToGIDMap(static_cast<int>(codes.size()), codes.data());
        ASSERT_NE(map, nullptr);
        CCodeRanges toGlyph, toUnicode;
        ASSERT_TRUE(program->OnGetUnicodeRanges(toGlyph, toUnicode));
        std::vector<std::string> wrong;
        const auto check = [&wrong](bool ok, const char* what, unsigned code) {
            if (!ok) wrong.push_back(std::string(what) + " " + std::to_string(code));
        };
        for (unsigned code = 0; code <= 0xFFFF; ++code) {
            const auto found = font.unicodeCmap.find(code);
            const CCodeRange* range = toGlyph.Find(static_cast<unsigned short>(code));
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
            for (unsigned k = 0; k <= static_cast<unsigned>(toUnicode[i].m_last - toUnicode[i].m_first);
                 ++k) {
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
