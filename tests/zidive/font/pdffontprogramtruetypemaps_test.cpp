// The character maps, glyph names and Unicode maps of TrueType programs: on
// small fonts of one kind of cmap each (tests/data/fontprogram, written by
// make_cmap_fixtures.py), on the TrueType fonts Debian installs
// (fonts-dejavu-core, fonts-liberation2, fonts-noto-core, fonts-freefont-ttf,
// fonts-droid-fallback) and on the TrueType programs embedded in PDF files of
// the font tests, against what fontTools and FreeType read of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "radeze/bsememorystream.h"
#include "tool_support.h"
#include "truetype_maps_support.h"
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
using Testing::FontToolsMaps;
using Testing::FreeTypeDifferences;
using Testing::kNone;
using Testing::Open;
using Testing::TReference;
using Testing::Values;

std::string Fixture(const char* name) {
    return CVRN_TEST_DATA_DIR + "/fontprogram/" + name;
}

std::vector<std::string> Names(const char* const* names, int count) {
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) result.push_back(names[i] ? names[i] : "(null)");
    return result;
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

// Code points beyond U+FFFF reach their glyphs through the font's map of the
// whole Unicode range (format 12 or 13), the others through it or the (3,1)
// map, as FreeType finds them (tests/data/fontprogram/freetype_codepoints.py).
TEST(FontProgramTrueTypeMapsTest, CodePointsAsFreeTypeMapsThem) {
    const std::string traits = CVRN_TEST_DATA_DIR + "/producers/traits/";
    const struct {
        std::string path;
        int beyondBmp;
    } fonts[] = {{traits + "format12.ttf", 2},
                 {traits + "format13.ttf", 256},
                 {"/usr/share/fonts/truetype/freefont/FreeSerif.ttf", 1638}};
    for (const auto& font : fonts) {
        SCOPED_TRACE(font.path);
        if (!fs::exists(font.path)) continue;  // fonts-freefont-ttf
        std::istringstream lines(Testing::Output("/usr/bin/python3 '" + CVRN_TEST_DATA_DIR +
                                                 "/fontprogram/freetype_codepoints.py' '" + font.path + "'"));
        std::vector<wchar_t> codes;
        std::vector<unsigned short> expected;
        for (unsigned long code = 0, glyph = 0; lines >> code >> glyph;) {
            codes.push_back(static_cast<wchar_t>(code));
            expected.push_back(static_cast<unsigned short>(glyph));
        }
        ASSERT_FALSE(codes.empty()) << "python3-freetype is missing";
        EXPECT_EQ(std::count_if(codes.begin(), codes.end(), [](wchar_t code) { return code > 0xFFFF; }),
                  font.beyondBmp);
        const auto program = Open(font.path);
        ASSERT_NE(program, nullptr);
        const auto map = program->OnGetCIDToGIDMap(static_cast<int>(codes.size()), codes.data());
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(Values(map.get(), static_cast<int>(codes.size())), expected);
    }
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

TEST(FontProgramTrueTypeMapsTest, FixtureSubtablesAgreeWithFreeType) {
    std::vector<std::string> fonts;
    for (const auto& file : fs::directory_iterator(CVRN_TEST_DATA_DIR + "/fontprogram"))
        if (file.path().extension() == ".ttf") fonts.push_back(file.path());
    const std::vector<TReference> references = FontToolsMaps(fonts);
    ASSERT_EQ(references.size(), fonts.size()) << "fontTools or FreeType could not read every font";
    std::set<TReference::TSubtable> kinds;
    for (const TReference& font : references) {
        SCOPED_TRACE(font.path);
        const auto program = Open(font.path);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(FreeTypeDifferences(*program, font), std::vector<std::string>{});
        for (const auto& entry : font.freeType) kinds.insert(entry.first);
    }
    // Every format of every platform and encoding the maps read.
    EXPECT_EQ(kinds,
              (std::set<TReference::TSubtable>{{1, 0, 0}, {3, 0, 4}, {3, 1, 2}, {3, 1, 4}, {3, 1, 6}}));
}

// The TrueType programs embedded in PDF files of the font tests: that of the
// page-tree file written by an office suite, and those pdftocairo embeds for
// the simple and the CID font of the composite-font tests' source page. Each
// measures as fontTools reads its hmtx, names its glyphs in fontTools' order
// where its post table has names, maps codes as FreeType does, and prepared
// for the PDF font that embeds it, is a font ots-sanitize accepts.
TEST(FontProgramTrueTypeMapsTest, EmbeddedProgramsAgreeWithTheReferences) {
    if (!Testing::Succeeds("/usr/bin/python3 -c 'import pikepdf, freetype'") ||
        !Testing::Succeeds("command -v pdftocairo") || !Testing::Succeeds("ots-sanitize --version"))
        GTEST_SKIP() << "needs python3-pikepdf, python3-freetype, poppler-utils and opentype-sanitizer";
    const fs::path folder = fs::temp_directory_path() / ("cvrn-fontfile2-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string python = "PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 '" + CVRN_TEST_DATA_DIR;
    const std::string source = (folder / "source.pdf").string(), cairo = (folder / "cairo.pdf").string();
    ASSERT_TRUE(Testing::Succeeds(python + "/fonts/type0.py' source '" + source + "'"));
    ASSERT_TRUE(Testing::Succeeds("pdftocairo -pdf '" + source + "' '" + cairo + "'"));
    std::istringstream listing(Testing::Output(python + "/fontprogram/fontfile2_programs.py' '" +
                                               folder.string() + "' '" + CVRN_TEST_DATA_DIR +
                                               "/pagetrees/office.pdf' '" + cairo + "'"));
    std::vector<std::string> programs;
    std::map<std::string, int> modes;
    std::string path;
    for (int mode = 0; listing >> path >> mode;) {
        programs.push_back(path);
        modes[path] = mode;
    }
    ASSERT_EQ(programs.size(), 3U);
    const std::vector<TReference> references = FontToolsMaps(programs);
    std::string command = python + "/ttf/fonttools_program.py'";
    for (const std::string& path : programs) command += " '" + path + "'";
    const std::vector<std::string> advances = TTF::Testing::Lines(TTF::Testing::RunCommand(command));
    ASSERT_EQ(references.size(), programs.size());
    ASSERT_EQ(advances.size(), programs.size());

    for (std::size_t i = 0; i < programs.size(); ++i) {
        const TReference& font = references[i];
        SCOPED_TRACE(font.path);
        const auto program = Open(font.path);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(FreeTypeDifferences(*program, font), std::vector<std::string>{});
        ASSERT_EQ(program->OnGetGlyphCount(), font.glyphs);

        std::istringstream reference(advances[i]);
        double unitsPerEm = 0;
        ASSERT_TRUE(reference >> unitsPerEm) << advances[i];
        std::vector<double> expected;
        for (double advance = 0; reference >> advance;) expected.push_back(advance * 1000 / unitsPerEm);
        const double* widths = program->OnGetWidths();
        ASSERT_NE(widths, nullptr);
        EXPECT_EQ(std::vector<double>(widths, widths + font.glyphs), expected);
        if (font.post == "2.0") EXPECT_EQ(Names(program->OnGetCharset(), font.glyphs), font.order);

        // The programs lack tables a stand-alone font needs (OS/2, and in
        // pdftocairo's also name and post), which ots-sanitize asks for: the
        // font layer's own steps that make a font file supply them.
        const int mode = modes[font.path];
        ASSERT_TRUE(program->OnUpdateForPdf(mode));
        ASSERT_TRUE(program->OnSetBaseFont(TTF::Testing::Utf16("Embedded").data()));
        ASSERT_TRUE(program->m_ttf.UpdateForWindows(mode == 1, mode == 4));
        EXPECT_TRUE(TTF::Testing::Sanitizes(TTF::Testing::WriteFont(program->m_ttf)));
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace PDF
