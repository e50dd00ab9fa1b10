/*
 * Parses small CMap programs held in memory and checks the text, key ranges and reverse lookups of
 * the resulting map. Most tests wrap a body in the same prologue and epilogue, parse it together
 * with an encoding, and read keys back as UTF-16 strings, where an empty string means the key has
 * no text. Others fill a map or a range list by hand; a map built that way is inverted after its
 * keys are added and before it is searched. One test reads the same programs with a second decoder
 * and requires equal results.
 */
#include "zidive/font/pdftounicode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cvrndoc/doctexthelper.h"
#include "radeze/bsememorystream.h"
#include "tounicode_fuzz.h"

namespace PDF {
namespace {

using Fuzzing::CFuzzFont;
using Fuzzing::CTwoByteEncoding;

// Owns the raw pointer that Create returns, so each map is freed with its test. A refused program
// arrives as an empty pointer, which is why callers compare with nullptr before they dereference
// the map.
std::unique_ptr<CToUnicode> Read(const std::string& cmap, CEncoding* encoding, bool strict = false) {
    ZAZ::CObjectPtr<ZAZ::IByteStream> stream =
        new ZAZ::CMemoryStream(reinterpret_cast<const unsigned char*>(cmap.data()), cmap.size());
    return std::unique_ptr<CToUnicode>(CToUnicode::Create(stream, encoding, strict));
}

// The text of a key as UTF-16 units.
std::u16string TextOf(const IToUnicode& map, unsigned short key) {
    // The buffer is longer than the longest text expected here, 32 units, so a cut at 32 comes
    // from the map and not from this buffer.
    unsigned short units[40] = {};
    const unsigned long length = map.GetUnicodes(key, units, 40);
    return std::u16string(reinterpret_cast<const char16_t*>(units), length);
}

// Declares a one-byte code space for every body, even for bodies with two-byte codes. The number
// of bytes a key may have is therefore tested against the encoding passed to Read, not against
// this line.
std::string Program(const std::string& body) {
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
           "/CMapName /Adobe-Identity-UCS def\n"
           "1 begincodespacerange <00> <FF> endcodespacerange\n" +
           body + "\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
}

TEST(ToUnicode, EntriesOfASimpleFont) {
    CFuzzFont font(CFont::kType1, u"Helvetica");
    struct Case {
        const char* body;
        std::vector<std::pair<unsigned short, std::u16string>> texts;
    };
    // Each body is paired with the keys to look up. In the range from <41> with <00660069>, key
    // 0x43 is two past the start, so the last unit becomes 0x0069 + 2 = 0x006B and the text is
    // "fk". A destination may also be a plain decimal number: 66 is 0x42, hence "B".
    const Case cases[] = {
        // A range of one-unit values, and a text running on unit by unit:
        // the last unit of a longer text is raised, never folded into a
        // ligature.
        {"1 beginbfrange <20> <7E> <0020> endbfrange", {{0x20, u" "}, {0x7E, u"~"}}},
        {"1 beginbfrange <41> <43> <00660069> endbfrange", {{0x41, u"fi"}, {0x42, u"fj"}, {0x43, u"fk"}}},
        {"1 beginbfrange <01> <03> <00410042> endbfrange", {{1, u"AB"}, {2, u"AC"}, {3, u"AD"}}},
        {"1 beginbfrange <01> <03> [<0058> <00590059> <D835DC00>] endbfrange",
         {{1, u"X"}, {2, u"YY"}, {3, u"\U0001D400"}}},
        {"2 beginbfchar <05> <D835DC00> <06> 66 endbfchar", {{5, u"\U0001D400"}, {6, u"B"}}},
        // Later entries win over earlier ones for the keys they share.
        {"1 beginbfrange <41> <5A> <0061> endbfrange 1 beginbfchar <42> <0058> endbfchar",
         {{0x41, u"a"}, {0x42, u"X"}, {0x43, u"c"}}},
        {"1 beginbfchar <42> <0058> endbfchar 1 beginbfrange <41> <43> <0061> endbfrange",
         {{0x41, u"a"}, {0x42, u"b"}, {0x43, u"c"}}},
        {"1 beginbfchar <42> <00580058> endbfchar 1 beginbfchar <42> <0059> endbfchar", {{0x42, u"Y"}}},
        {"1 beginbfchar <42> <0059> endbfchar 1 beginbfchar <42> <00580058> endbfchar", {{0x42, u"XX"}}},
        // A two-byte code of a one-byte font counts only where the encoding
        // gives the code no text of its own.
        {"2 beginbfchar <0001> <0041> <0042> <0043> endbfchar", {{1, u"A"}, {0x42, u"B"}}},
        // U+0000 is no text: of an identity map from it, and of a cidrange
        // from CID 0, code 0 alone has none (and falls back to the encoding).
        {"1 beginbfrange <00> <FF> <0000> endbfrange",
         {{0, u""}, {1, u"\u0001"}, {0x41, u"A"}, {0xFF, u"\u00FF"}}},
        {"1 begincidrange <00> <7F> 0 endcidrange", {{0, u""}, {0x41, u"A"}}},
        {"1 beginbfrange <FE> <FF> <FFFF> endbfrange", {{0xFE, u"\uFFFF"}, {0xFF, u""}}},
        // A value raised past U+FFFF ends its range.
        {"1 beginbfrange <01> <03> <FFFF> endbfrange", {{1, u"\uFFFF"}, {2, u""}}},
        // Reading ends where a code-space range lacks its strings; what was
        // read stays.
        {"1 beginbfchar <01> <0041> endbfchar 1 begincodespacerange <00> endcodespacerange "
         "1 beginbfchar <02> <0042> endbfchar",
         {{1, u"A"}, {2, u""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto map = Read(Program(c.body), font.GetEncoding());
        ASSERT_NE(map, nullptr);
        for (const auto& [key, text] : c.texts) EXPECT_EQ(TextOf(*map, key), text) << key;
    }
}

TEST(ToUnicode, MapsReadAsTheFormatNeutralDecoderReadsThem) {
    CFuzzFont font(CFont::kType1, u"Helvetica");
    for (const char* body :
         {"1 beginbfrange <00> <FF> <0000> endbfrange", "1 begincidrange <00> <FF> 0 endcidrange",
          "1 beginbfrange <00> <7F> <0020> <80> <FF> <00660066> endbfrange"}) {
        SCOPED_TRACE(body);
        const std::string program = Program(body);
        const auto map = Read(program, font.GetEncoding());
        ASSERT_NE(map, nullptr);
        DOC::CToUnicodeDecoder decoder;
        // The program gets a stream of its own for the second reader, so its result cannot depend
        // on where the first reader stopped.
        ZAZ::CObjectPtr<ZAZ::IByteStream> stream =
            new ZAZ::CMemoryStream(reinterpret_cast<const unsigned char*>(program.data()), program.size());
        decoder.LoadToUnicode(stream.Get(), nullptr);
        // Runs through all one-byte codes, so the edges count too: code 0, which has no text in an
        // identity map, and 0xFF, the end of the ranges.
        for (int code = 0; code < 256; ++code) {
            const auto byte = static_cast<unsigned char>(code);
            DOC::CBytes bytes(&byte, 1);
            // A new string for each code keeps text decoded for one code out of the next
            // comparison.
            ZAZ::CBasicString<unsigned short> text;
            decoder.DecodeChar(text, bytes);
            // A code the map gives no text (U+0000) is an unmapped one,
            // which the decoder reads as U+FFFD.
            std::u16string expected = TextOf(*map, static_cast<unsigned short>(code));
            if (expected.empty()) expected = u"\uFFFD";
            EXPECT_EQ(
                std::u16string(reinterpret_cast<const char16_t*>(static_cast<const unsigned short*>(text)),
                               text.size()),
                expected)
                << code;
        }
    }
}

TEST(ToUnicode, KeysWithoutEntriesFallBackToTheEncoding) {
    CFuzzFont font(CFont::kType1, u"Helvetica");
    const auto map = Read(Program("1 beginbfrange <20> <7E> <0020> endbfrange"), font.GetEncoding());
    ASSERT_NE(map, nullptr);
    CCodeRanges ranges;
    // Falling back to the encoding adds no range: only the keys 0x20 to 0x7E that the program
    // lists are reported, although 0xA1 below still yields text.
    ASSERT_TRUE(map->GetRanges(ranges));
    ASSERT_EQ(ranges.GetCount(), 1);
    EXPECT_EQ(ranges[0].m_first, 0x20);
    EXPECT_EQ(ranges[0].m_last, 0x7E);
    EXPECT_EQ(TextOf(*map, 0xA1), u"\u00A1");  // exclamdown of StandardEncoding
    // The reverse lookup undoes the range arithmetic: 0x41 lies 0x21 above the first value 0x20,
    // so the key is 0x20 + 0x21 = 0x41.
    EXPECT_EQ(map->EncodeEx(u'A'), 0x41);
}

TEST(ToUnicode, StrictReadingSkipsCodesOfAnotherLength) {
    CFuzzFont font(CFont::kType1, u"Helvetica");
    // The same entry gives key 1 the text "A" when read without the strict flag. With it, the
    // two-byte code is dropped because the font's codes have one byte, yet the map itself is still
    // created.
    const auto map = Read(Program("1 beginbfchar <0001> <0041> endbfchar"), font.GetEncoding(), true);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(TextOf(*map, 1), u"");
}

TEST(ToUnicode, RefusedAndCutEntries) {
    CFuzzFont font(CFont::kType1, u"Helvetica");
    // The two ends of the range differ in length, one byte against two, and this refuses the whole
    // map instead of skipping the entry.
    EXPECT_EQ(Read(Program("1 beginbfrange <01> <0003> <0041> endbfrange"), font.GetEncoding()), nullptr);
    // With neither entries nor an encoding to fall back to, no map is made.
    EXPECT_EQ(Read(Program(""), nullptr), nullptr);
    // 140 hex digits are 70 bytes, or 35 units of 0x4444. The text is cut to 32 units and the
    // entry kept.
    const auto map =
        Read(Program("1 beginbfchar <01> <" + std::string(140, '4') + "> endbfchar"), font.GetEncoding());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(TextOf(*map, 1), std::u16string(32, u'\u4444'));
}

TEST(ToUnicode, TheNameIdentityOverASimpleEncodingFallsBackToIt) {
    CFuzzFont font(CFont::kType1, u"Helvetica");
    const std::unique_ptr<CToUnicode> map(
        CToUnicode::Create(CObjectPtr(new CNameObject("Identity-H")), font.GetEncoding(), false));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(TextOf(*map, 0x41), u"A");
    // Having an encoding to fall back to is not enough: a name such as this one yields no map.
    EXPECT_EQ(CToUnicode::Create(CObjectPtr(new CNameObject("WinAnsiEncoding")), font.GetEncoding(), false),
              nullptr);
}

TEST(ToUnicode, BuiltKeysAreSplitByLaterOnes) {
    CToUnicode map(nullptr);
    const unsigned short a = u'a';
    // Keys 1 to 10 take the values "a" to "j".
    map.AddUnicodeRange(1, 10, &a, 1);
    // Key 5 lies inside that range and cuts it into 1 to 4, 5, and 6 to 10. The right-hand part
    // must start at an advanced value: key 6 is five past key 1, so it still reads "f".
    map.AddUnicode(5, u'X');
    map.Invert();
    CCodeRanges ranges;
    map.GetRanges(ranges);
    ASSERT_EQ(ranges.GetCount(), 3);
    EXPECT_EQ(ranges[0].m_last, 4);
    EXPECT_EQ(ranges[1].m_first, 5);
    EXPECT_EQ(ranges[2].m_first, 6);
    EXPECT_EQ(TextOf(map, 6), u"f");
    const unsigned short yz[] = {u'y', u'z'};
    // Replaces "g" at key 7 with a text of two units, after the map was inverted. The neighbour 8
    // keeps "h", and looking up "h" still finds it without another call to Invert.
    EXPECT_TRUE(map.SetUnicode(7, yz, 2));
    EXPECT_EQ(TextOf(map, 7), u"yz");
    EXPECT_EQ(TextOf(map, 8), u"h");
    EXPECT_EQ(map.EncodeEx(u'h'), 8);
    // A range whose first key lies above its last is refused.
    EXPECT_FALSE(map.AddUnicodeRange(3, 2, &a, 1));
}

TEST(ToUnicode, ValuesEncodeToTheFirstKeyThatHasThem) {
    CToUnicode map(nullptr);
    const unsigned short a = u'a', c = u'c', last = 0xFFFF;
    map.AddUnicodeRange(10, 20, &a, 1);
    map.AddUnicodeRange(1, 3, &c, 1);
    map.AddUnicodeRange(30, 32, &last, 1);  // values wrap past U+FFFF
    map.Invert();
    // "d" is the value of key 13 in the first range and of key 2 in the second. The lowest key
    // wins, not the range added first.
    EXPECT_EQ(map.EncodeEx(u'd'), 2);
    EXPECT_EQ(map.EncodeEx(u'k'), 20);
    EXPECT_EQ(map.EncodeEx(0xFFFF), 30);
    EXPECT_EQ(map.EncodeEx(0x0001), 32);
    // A value that no key has gives -1, so key 0 stays usable as a result.
    EXPECT_EQ(map.EncodeEx(u'z'), -1);
}

TEST(CodeRanges, AddWithResolveAndSimplify) {
    CCodeRanges resolved;
    // The last argument makes Add settle overlaps at once; it returns true when the new range
    // touches no key already present.
    EXPECT_TRUE(resolved.Add(1, 10, 100, true));
    EXPECT_FALSE(resolved.Add(4, 6, 500, true));  // splits 1 to 10
    // Keys 7 to 10 were left with 106 to 109 by the split, so 11 with 110 continues them in both
    // key and value, and the two become one range.
    EXPECT_TRUE(resolved.Add(11, 12, 110, true));
    resolved.Sort();
    ASSERT_EQ(resolved.GetCount(), 3);
    EXPECT_EQ(resolved[0].m_last, 3);
    EXPECT_EQ(resolved[2].m_first, 7);
    EXPECT_EQ(resolved[2].m_last, 12);  // 7 to 10 continued by 11 to 12
    EXPECT_EQ(resolved[2].m_cid, 106);

    // Without that argument, overlapping ranges are stored as given and Simplify sorts them out
    // later. It returns false here, where two ranges share keys 2 and 3. The ranges from 20 and 22
    // join because 7 + 2 = 9.
    CCodeRanges merged;
    merged.Add(1, 3, 10, false);
    merged.Add(2, 9, 50, false);
    merged.Add(20, 21, 7, false);
    merged.Add(22, 23, 9, false);
    EXPECT_FALSE(merged.Simplify());
    ASSERT_EQ(merged.GetCount(), 3);
    EXPECT_EQ(merged[0].m_last, 1);  // the longer range keeps the shared keys
    EXPECT_EQ(merged[1].m_first, 2);
    EXPECT_EQ(merged[2].m_first, 20);
    EXPECT_EQ(merged[2].m_last, 23);
}

TEST(ToUnicode, CollectionsAndMeaningfulText) {
    unsigned short unit = 0;
    // CID 34 of this collection is the letter A, so the lookup must go through the collection's
    // table and not treat the CID as a Unicode value.
    EXPECT_EQ(GetUnicodes(GetOrdering("Japan1"), 34, &unit, 1), 1u);
    EXPECT_EQ(unit, u'A');
    EXPECT_EQ(GetOrdering("Nowhere"), nullptr);
    // The identity collection names no character: CID 0x41 is no "A".
    EXPECT_EQ(GetOrdering("Identity")->m_nRanges, 0);
    EXPECT_EQ(GetUnicodes(GetOrdering("Identity"), 0x41, &unit, 1), 0u);

    CFuzzFont font(CFont::kType1, u"Helvetica");
    // usecmap names the collection, which the map then reports as its ordering. Key 1 gets a
    // private-use value and key 2 a control character, neither of which counts as meaningful; key
    // 3 shows that a text of two units does.
    const auto map = Read(Program("/Adobe-Japan1-UCS2 usecmap 3 beginbfchar <01> <E000> <02> <0009> <03> "
                                  "<00410042> endbfchar"),
                          font.GetEncoding());
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->GetOrdering()->m_ordering, "Japan1");
    EXPECT_FALSE(IsMeaningfulUnicode(map.get(), 1));
    EXPECT_FALSE(IsMeaningfulUnicode(map.get(), 2));
    EXPECT_TRUE(IsMeaningfulUnicode(map.get(), 3));
    EXPECT_TRUE(IsMeaningfulUnicode(map.get(), 0x41));
    EXPECT_FALSE(IsMeaningfulUnicode(nullptr, 0x41));
}

TEST(ToUnicode, TwoByteKeysComeFromTheEncoding) {
    CTwoByteEncoding encoding;
    const auto map = Read(Program("2 beginbfrange <0100> <0102> <00410042> <0200> <0202> <FFFF> endbfrange "
                                  "1 beginbfchar <05> <0043> endbfchar"),
                          &encoding);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(TextOf(*map, 0x101), u"AC");
    EXPECT_EQ(TextOf(*map, 0x200), u"\uFFFF");
    EXPECT_EQ(TextOf(*map, 0x201), u"");  // raised past U+FFFF: the range ends
    EXPECT_EQ(TextOf(*map, 5), u"C");     // the one-byte code's other reading
    // Zeroed and just long enough to include key 0x100. An entry holds one unit, so the two-unit
    // text of that key leaves its place at 0.
    wchar_t unicodes[0x110] = {};
    EXPECT_TRUE(map->GetCIDToUnicodeMap(unicodes, 0x110));
    EXPECT_EQ(unicodes[5], L'C');
    EXPECT_EQ(unicodes[0x100], 0);  // two units
}

// Whole-range lines and long character lists cost time by their entries, not
// by the products of their keys (each read took minutes when every key was
// added on its own and compared with all before it).
TEST(ToUnicode, LargeMapsKeepTheirEntries) {
    CTwoByteEncoding encoding;
    std::string ranges = "100 beginbfrange\n";
    // Every line covers all 65536 keys again, so adding key by key would mean more than six
    // million insertions.
    for (int line = 0; line < 100; ++line) ranges += "<0000> <FFFF> <00410042>\n";
    ranges += "endbfrange";
    std::string chars = "65536 beginbfchar\n";
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto hex = [&](unsigned value) {
        std::string text = "<";
        // Shifts of 12, 8, 4 and 0 always give four digits, so each code is written with two
        // bytes, as this encoding needs.
        for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 15];
        return text + ">";
    };
    // 7919 is odd, so the products modulo 0x10000 take each value exactly once. Neighbouring codes
    // have values 7919 apart, which keeps them from joining into ranges: the map has to hold the
    // entries singly. Code 0xFFFE, for example, gets 0xC222.
    for (unsigned code = 0; code < 0x10000; ++code)
        chars += hex(code) + " " + hex((code * 7919) & 0xFFFF) + "\n";
    chars += "endbfchar";
    for (const std::string& body : {ranges, chars}) {
        const auto map = Read(Program(body), &encoding);
        ASSERT_NE(map, nullptr);
        EXPECT_FALSE(TextOf(*map, 0xFFFE).empty());
    }
}

}  // namespace
}  // namespace PDF
