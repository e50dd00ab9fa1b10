// Guessed ToUnicode maps of fonts without a usable one.
#include "zidive/font/pdftounicodeguesser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "font_support.h"
#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/font/pdffont.h"
#include "zidive/object/pdffontcollection.h"
#include "zidive/object/pdflibrary.h"

namespace PDF {
namespace {

using Testing::CFontDocument;

// The text of a code as a UTF-16 string.
std::u16string Text(const IToUnicode& map, unsigned short code) {
    unsigned short units[8];
    const unsigned long length = map.GetUnicodes(code, units, 8);
    // GetUnicodes may report more units than the buffer holds; the limit keeps the string from
    // reading past its eight. The array is not cleared, so only the reported units may be used.
    return std::u16string(units, units + std::min(length, 8ul));
}

TEST(ToUnicodeGuesser, GuessesFromGlyphNames) {
    struct Case {
        const char* name;
        std::string differences;
        std::vector<std::pair<unsigned short, std::u16string>> texts;
    };
    // Each list fills the Differences array, where a number sets the code of the name after it and
    // later names count up. Code 150 is 0x96, an en dash in WinAnsiEncoding. In the second case
    // the "a" of /G4a turns 41 into 0x41, "A", where a decimal reading would give a parenthesis.
    // Private-use values are 0xF000 plus the code.
    const Case cases[] = {
        {"decimal numbered names give the WinAnsiEncoding value",
         "65 /g65 /g66 150 /C150",
         {{65, u"A"}, {66, u"B"}, {150, u"\u2013"}}},
        {"a hexadecimal letter makes every number hexadecimal",
         "1 /G41 /G4a /g42",
         {{1, u"A"}, {2, u"J"}, {3, u"B"}}},
        {"numbers above 255 give nothing of their own", "65 /g300", {{65, u"A"}}},
        {"uni names of seven characters", "1 /uni00E9 /UNI00e8", {{1, u"\u00e9"}, {2, u"\u00e8"}}},
        {"a longer uni name goes to the glyph list, then to the base encoding", "65 /uni00E9x", {{65, u"A"}}},
        {"glyph-list names", "1 /Aacute /ffi", {{1, u"\u00c1"}, {2, u"\ufb03"}}},
        {"a name nothing knows takes the base encoding's value", "66 /cid123", {{66, u"B"}}},
        {".notdef and unknown names of codes the base leaves empty get private use",
         "1 /.notdef /cid7",
         {{1, u"\uf001"}, {2, u"\uf002"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The base font name should match no installed font, so the values can come only from
        // glyph names and the base encoding.
        CFontDocument fixture({{3,
                                "<</Type /Font /Subtype /Type1 /BaseFont /NoSuchFontAtAll /Encoding "
                                "<</BaseEncoding /WinAnsiEncoding /Differences [" +
                                    c.differences + "]>>>>"}});
        CFont* font = fixture.Font(3);
        ASSERT_NE(font, nullptr);
        const IToUnicode* map = font->GuessToUnicode();
        ASSERT_NE(map, nullptr);
        for (const auto& [code, text] : c.texts) {
            SCOPED_TRACE(code);
            EXPECT_EQ(Text(*map, code), text);
        }
        EXPECT_TRUE(map->HasUnicodes());
        // A second call returns the same object, so the guess is made once and kept. Callers hold
        // a plain pointer and must not delete it.
        EXPECT_EQ(font->GuessToUnicode(), map);
    }
}

TEST(ToUnicodeGuesser, KeepsTheFontsOwnMap) {
    // Maps code 0x41 alone, to "Z". The name at that code, /g66, would suggest "B", so the test
    // shows which source wins; code 66 is left for the guess from /g200, and 200 is 0xC8.
    const std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> <FF> "
        "endcodespacerange 1 beginbfchar <41> <005A> endbfchar endcmap end end";
    CFontDocument fixture({{3,
                            "<</Type /Font /Subtype /Type1 /BaseFont /NoSuchFontAtAll /ToUnicode 4 0 R "
                            "/Encoding <</Differences [65 /g66 /g200]>>>>"},
                           {4, "stream:" + cmap}});
    CFont* font = fixture.Font(3);
    const IToUnicode* map = font->GuessToUnicode();
    // The guess is a separate map that takes over the font's entries, and not the font's own map
    // with values added.
    ASSERT_NE(map, font->GetToUnicode());
    EXPECT_EQ(Text(*map, 65), u"Z");
    EXPECT_EQ(Text(*map, 66), u"\u00c8");
    // Reverse lookup must work for both kinds of entry, the one taken over and the guessed one.
    EXPECT_EQ(map->EncodeEx(u'Z'), 65);
    EXPECT_EQ(map->EncodeEx(u'\u00c8'), 66);
    // Starts as zeros, so a code that was not written would show up as 0 in the checks below.
    std::vector<wchar_t> values(256, 0);
    map->GetCIDToUnicodeMap(values.data(), 256);
    EXPECT_EQ(values[65], L'Z');
    EXPECT_EQ(values[66], L'\u00c8');
}

TEST(ToUnicodeGuesser, GivesPrivateUseValuesWhereNothingElseIsKnown) {
    struct Case {
        const char* name;
        std::map<int, std::string> objects;
        unsigned short code;
        std::u16string text;
    };
    // The Identity ordering says nothing about characters, and the descriptor marks the font as
    // symbolic, so no source of real text is left.
    const std::string cidFont =
        "<</Type /Font /Subtype /CIDFontType2 /BaseFont /NoSuchFontAtAll /CIDSystemInfo <</Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0>> /FontDescriptor <</Flags 4 /FontName /NoSuchFontAtAll>>>>";
    // The two kinds of font start from different bases. The simple font adds its code to 0xF000,
    // so 65 gives 0xF041. The two-byte font adds it to 0xE000: 6399 is 0x18FF and gives 0xF8FF,
    // the last value of the private-use area.
    const Case cases[] = {
        {"a symbolic TrueType font without names",
         {{3,
           "<</Type /Font /Subtype /TrueType /BaseFont /NoSuchFontAtAll /FontDescriptor <</Flags 4 "
           "/FontName /NoSuchFontAtAll>>>>"}},
         65,
         u"\uf041"},
        {"an Identity-H font",
         {{3,
           "<</Type /Font /Subtype /Type0 /BaseFont /NoSuchFontAtAll /Encoding /Identity-H "
           "/DescendantFonts [4 0 R]>>"},
          {4, cidFont}},
         6399,
         u"\uf8ff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFontDocument fixture(c.objects);
        CFont* font = fixture.Font(3);
        ASSERT_NE(font, nullptr);
        const IToUnicode* map = font->GuessToUnicode();
        EXPECT_EQ(Text(*map, c.code), c.text);
        // Private-use values are no Unicode text.
        EXPECT_FALSE(map->HasUnicodes());
    }
}

namespace fs = std::filesystem;

// A subset of an installed font, embedded under the installed font's name,
// takes the installed font's values by glyph number only when it kept the
// glyph numbers: a renumbered subset would read wrong text.
TEST(ToUnicodeGuesser, TakesAnInstalledFontsValuesOnlyForGlyphsNumberedAlike) {
    const char* installed = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // GetFont receives only a pointer, so the name has to end with a zero.
    const unsigned short name[] = {'D', 'e', 'j', 'a', 'V', 'u', 'S', 'a', 'n', 's', 0};
    if (!fs::exists(installed) || !Testing::Succeeds("command -v hb-subset >/dev/null") ||
        !Testing::HasPython("pikepdf") ||
        CLibrary::GetInstance()->GetInstalledFontCollection()->GetFont(name) == nullptr)
        GTEST_SKIP() << "fonts-dejavu-core, hb-subset (harfbuzz) and python3-pikepdf are needed";
    const std::u16string text = u"Subset glyphs";
    struct Case {
        const char* options;
        bool guessed;
    };
    // By default hb-subset renumbers the glyphs it keeps, and a lookup by glyph number in the
    // installed font would then give other characters. With --retain-gids the numbers stay as they
    // were and the values can be taken over.
    for (const Case c : {Case{"", false}, Case{"--retain-gids", true}}) {
        SCOPED_TRACE(c.options);
        // The process number in the name keeps test processes running at the same time from
        // overwriting each other's files.
        const fs::path base = fs::path(::testing::TempDir()) / ("subset-" + std::to_string(getpid()));
        const std::string subset = base.string() + ".ttf", pdf = base.string() + ".pdf";
        ASSERT_TRUE(Testing::Succeeds(std::string("hb-subset ") + installed + " --text='Subset glyphs' " +
                                      c.options + " -o '" + subset + "'"));
        // The script writes the PDF and prints glyph numbers, which are read below as the codes to
        // look up, in the order of the text.
        std::istringstream gids(Testing::Output(
            "/usr/bin/python3 '" + (fs::path(CVRN_TEST_DATA_DIR) / "producers" / "embed_subset.py").string() +
            "' '" + subset + "' DejaVuSans 'Subset glyphs' '" + pdf + "'"));
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        ZAZ::CObjectPtr<ZAZ::CFileStream> input(
            new ZAZ::CFileStream(pdf.c_str(), ZAZ::CFileStream::eRead, nullptr));
        ASSERT_TRUE(document.Open(input.Get(), CTextString(), false));
        const CResources resources(document.GetPage(1).GetResources());
        CFont* font = resources.GetFont(&document, "F1");
        ASSERT_NE(font, nullptr);
        const IToUnicode* map = font->GuessToUnicode();
        std::u16string guessed;
        // Ends when no further number can be read. The texts are joined in that order, so the
        // comparison after the loop also notices a missing or swapped glyph.
        for (unsigned gid = 0; gids >> gid;) {
            const std::u16string one = Text(*map, static_cast<unsigned short>(gid));
            // A glyph without guess keeps its private-use value.
            if (!c.guessed) EXPECT_EQ(one, std::u16string(1, static_cast<char16_t>(0xE000 + gid)));
            guessed += one;
        }
        if (c.guessed) EXPECT_EQ(guessed, text);
        // Both passes use the same file names, so the files of one are removed before the next
        // creates its own.
        fs::remove(subset);
        fs::remove(pdf);
    }
}

TEST(ToUnicodeGuesser, MakesNothingForAFontWithoutEncoding) {
    // A null first argument gives no map, even with three of the four flags set.
    EXPECT_EQ(CToUnicodeGuesser::Create(nullptr, true, false, true, true), nullptr);
}

}  // namespace
}  // namespace PDF
