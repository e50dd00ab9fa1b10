// Unicode values made unique and usable for a font file's character map.
#include "zidive/font/pdfextractable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "font_support.h"
#include "hang_bound.h"
#include "zidive/font/pdfcmapencoding.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdftounicode.h"

namespace PDF {
namespace {

using Testing::CFontDocument;

// A ToUnicode CMap of one-byte (or two-byte) codes with the given bfchar lines
// ("<41> <0041>"), at most 100 to a block.
std::string ToUnicodeCMap(const std::vector<std::string>& entries, bool twoBytes = false) {
    // The code space must have the width of the codes in the entries, so the caller sets twoBytes
    // when it writes four-digit codes.
    std::string text = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange ";
    text += twoBytes ? "<0000> <FFFF>" : "<00> <FF>";
    text += " endcodespacerange\n";
    // 250 entries, for example, become blocks of 100, 100 and 50, each headed by its own count.
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        const std::size_t end = std::min(entries.size(), i + 100);
        text += std::to_string(end - i) + " beginbfchar\n";
        for (std::size_t j = i; j < end; ++j) text += entries[j] + "\n";
        text += "endbfchar\n";
    }
    return text + "endcmap end end";
}

// The map is object 4, so a fixture that uses this font has to supply its CMap under that number.
const std::string kSimpleFont =
    "<</Type /Font /Subtype /Type1 /BaseFont /NoSuchFontAtAll /Encoding /WinAnsiEncoding /ToUnicode 4 0 R>>";

// The Identity ordering and a font name that should not exist leave no source of Unicode values
// besides a ToUnicode map.
const std::string kCIDFont =
    "<</Type /Font /Subtype /CIDFontType2 /BaseFont /NoSuchFontAtAll /CIDSystemInfo <</Registry (Adobe) "
    "/Ordering (Identity) /Supplement 0>> /FontDescriptor <</Flags 4 /FontName /NoSuchFontAtAll>>>>";

// Returns one value for each of the 256 codes of a simple font. With rewrite left false the font's
// own map has to stay as it was.
std::vector<wchar_t> Simple(CFont* font, bool rewrite = false) {
    std::vector<wchar_t> values(256, 0);
    MakeEncodingExtractable(font->GetEncoding(), font, values.data(), 256, rewrite);
    return values;
}

// The buffer has room for two units so that a code with a longer text reports a count other than 1
// and gives 0, instead of passing for its first unit.
unsigned short Single(const IToUnicode* map, unsigned short code) {
    unsigned short text[2] = {};
    return map->GetUnicodes(code, text, 2) == 1 ? text[0] : 0;
}

TEST(Extractable, SimpleFontValues) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        // Lists only the codes worth checking; the other values of the 256 are not looked at.
        std::vector<std::pair<int, wchar_t>> values;
    };
    const Case cases[] = {
        // The encoding gives 'A' to 65, so 65 is the record that changes.
        {"two codes of one value: the capital's twin becomes the small letter",
         {"<41> <0041>", "<61> <0041>"},
         {{65, L'a'}, {97, L'A'}}},
        {"a C1 control is replaced by private use from 0xE000 + code",
         {"<41> <0041>", "<85> <0085>"},
         {{65, L'A'}, {0x85, 0xE085}}},
        {"a ToUnicode control of a code that the encoding names takes private use",
         {"<42> <0007>"},
         {{66, 0xE042}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own document, so no font or map is carried over from the case before.
        CFontDocument fixture({{3, kSimpleFont}, {4, "stream:" + ToUnicodeCMap(c.entries)}});
        CFont* font = fixture.Font(3);
        ASSERT_NE(font, nullptr);
        const std::vector<wchar_t> values = Simple(font);
        for (const auto& [code, value] : c.values) EXPECT_EQ(values[code], value) << code;
    }
}

TEST(Extractable, RewritesTheFontsMapOnlyWhenAsked) {
    CFontDocument fixture({{3, kSimpleFont}, {4, "stream:" + ToUnicodeCMap({"<41> <0041>", "<61> <0041>"})}});
    CFont* font = fixture.Font(3);
    ASSERT_NE(font, nullptr);
    // The call without rewrite has to come first: both codes must still read A after it, which
    // could not be seen once the second call has changed the map of this same font.
    Simple(font);
    EXPECT_EQ(Single(font->GetToUnicode(), 65), u'A');
    EXPECT_EQ(Single(font->GetToUnicode(), 97), u'A');
    const std::vector<wchar_t> values = Simple(font, true);
    EXPECT_EQ(Single(font->GetToUnicode(), 65), values[65]);
    EXPECT_EQ(Single(font->GetToUnicode(), 97), values[97]);
    // Shows that the rewritten map really separates the two codes; the two checks above would also
    // hold if both values had stayed A.
    EXPECT_NE(values[65], values[97]);
}

TEST(Extractable, LeavesADistinctMapAsItIs) {
    // WinAnsiEncoding gives the bullet to every unused code: StandardEncoding
    // repeats no value.
    std::string font = kSimpleFont;
    // Works on a copy and swaps the seven letters WinAnsi, so the name becomes StandardEncoding
    // and the shared constant stays intact.
    font.replace(font.find("WinAnsi"), 7, "Standard");
    CFontDocument fixture(
        {{3, font},
         {4, "stream:" + ToUnicodeCMap({"<00> <0100>", "<41> <0102>", "<42> <0101>", "<43> <0103>"})}});
    CFont* made = fixture.Font(3);
    ASSERT_NE(made, nullptr);
    std::vector<wchar_t> expected(256, 0);
    // Taken from the font's map before the call under test, for all 256 codes, so codes that the
    // CMap does not list are compared too.
    made->GetToUnicode()->GetCIDToUnicodeMap(expected.data(), 256);
    const std::vector<wchar_t> values = Simple(made);
    for (int code = 0; code < 256; ++code) EXPECT_EQ(values[code], expected[code]) << code;
}

TEST(Extractable, CIDFontWithoutValuesGetsItsCodes) {
    CFontDocument fixture({{3,
                            "<</Type /Font /Subtype /Type0 /BaseFont /NoSuchFontAtAll /Encoding /Identity-H "
                            "/DescendantFonts [4 0 R]>>"},
                           {4, kCIDFont}});
    CFont* font = fixture.Font(3);
    ASSERT_NE(font, nullptr);
    // The CID variant takes a CCMapEncoding, while GetEncoding returns a more general type; the
    // cast also proves that the Type 0 font got such an encoding.
    auto* encoding = dynamic_cast<CCMapEncoding*>(font->GetEncoding());
    ASSERT_NE(encoding, nullptr);
    struct Case {
        int count;
        std::vector<std::pair<int, wchar_t>> values;
    };
    // Private use is handed out in sequence here, not as 0xE000 plus the code. With 8000 codes, 1
    // to 31 take 0xE000 to 0xE01E, printable codes keep their own number, and 0x7F takes the next
    // one, 0xE01F. With 100 codes even 32 goes to private use, as 0xE000 + 31, and 99 ends at
    // 0xE062.
    const Case cases[] = {
        {8000, {{1, 0xE000}, {31, 0xE01E}, {32, 32}, {126, 126}, {0x7F, 0xE01F}, {0xA0, 0xA0}, {7999, 7999}}},
        {100, {{1, 0xE000}, {32, 0xE01F}, {99, 0xE062}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<wchar_t> values(static_cast<std::size_t>(c.count), 0);
        MakeCmapEncodingExtractable(encoding, font, values.data(), c.count);
        for (const auto& [code, value] : c.values) EXPECT_EQ(values[code], value) << code;
        // CID 0 is left without a value in both cases.
        EXPECT_EQ(values[0], 0);
    }
    // The document's font keeps no map of its own unless asked for one.
    EXPECT_EQ(dynamic_cast<CToUnicode*>(font->GetToUnicode()), nullptr);
}

// Counts asserted: the distinct values given, more than 60,000 of the 65,536
// codes; the time is a hang bound only.
TEST(Extractable, ManyCIDsOfOneValueResolveInOnePass) {
    constexpr int kCodes = 65536;
    std::vector<std::string> entries;
    entries.reserve(kCodes);
    char line[32];
    for (int code = 0; code < kCodes; ++code) {
        // Four hex digits match the two-byte code space asked for below; the longest line has 13
        // characters and fits the buffer.
        std::snprintf(line, sizeof line, "<%04X> <0041>", code);
        entries.emplace_back(line);
    }
    CFontDocument fixture({{3,
                            "<</Type /Font /Subtype /Type0 /BaseFont /NoSuchFontAtAll /Encoding /Identity-H "
                            "/DescendantFonts [4 0 R] /ToUnicode 5 0 R>>"},
                           {4, kCIDFont},
                           {5, "stream:" + ToUnicodeCMap(entries, true)}});
    CFont* font = fixture.Font(3);
    ASSERT_NE(font, nullptr);
    auto* encoding = dynamic_cast<CCMapEncoding*>(font->GetEncoding());
    ASSERT_NE(encoding, nullptr);
    std::vector<wchar_t> values(kCodes, 0);
    // The clock starts after the CMap has been built and the font created, so the bound covers the
    // resolving call.
    const auto start = std::chrono::steady_clock::now();
    MakeCmapEncodingExtractable(encoding, font, values.data(), kCodes);
    EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
    // CID 0 shows no glyph and gives way first, to the small letter; CID 65
    // keeps the value equal to itself; the others take private use, then
    // any free usable value, as long as values last.
    EXPECT_EQ(values[0], L'a');
    EXPECT_EQ(values[65], L'A');
    EXPECT_GE(values[2], 0xE000);
    std::set<wchar_t> distinct(values.begin(), values.end());
    // The range 0xE000 to 0xF8FF has just 6,400 values, so this many distinct ones cannot come
    // from there alone.
    EXPECT_GT(distinct.size(), 60000u);
    // The call did not ask for a rewrite, so the font's own map still gives A.
    EXPECT_EQ(Single(font->GetToUnicode(), 1), u'A');
}

}  // namespace
}  // namespace PDF
