/*
 * Builds ToUnicode maps, writes them out as CMap text and checks that text, the refusals and what
 * readers make of it. A test sets up a CTestEncoding, fills a map through MapOf and takes the CMap
 * as a string from Write. It then compares the string directly, cuts it into entries with
 * RangeBlocks, or parses it again. One test also hands the output to external tools, so it needs
 * Python, pdftotext and mutool. The last test leaves the writer aside and calls Get on a single
 * range. Maps take the encoding by pointer, so the tests declare the encoding first.
 */
#include "font/pdftounicodewriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "stream_support.h"
#include "ttf_support.h"
#include "zidive/font/pdftounicode.h"

namespace PDF {
namespace {

using Testing::CFullStream;
using Testing::ReadAll;

// Codes of keys by their length: one byte (key), two bytes (key), or mixed:
// keys below 0x80 one byte, the others two bytes from lead byte 0x81 on.
class CTestEncoding : public CSimpleEncoding {
public:
    // Invert() runs in the constructor body, when m_codeLength is set and virtual calls already
    // reach the overrides below. From a base class constructor they would not.
    explicit CTestEncoding(int codeLength) : m_codeLength(codeLength) { Invert(); }
    const char* GetName() const override { return "Test"; }
    unsigned long GetUnicodes(unsigned short, unsigned short*, unsigned long) const override { return 0; }
    int GetCodeLength() const override { return m_codeLength; }
    int GetCIDCount() const override { return m_codeLength == 1 ? 256 : 0x10000; }
    bool IsIdentity() const override { return m_codeLength != 0; }
    // In mixed mode a byte from 0x80 on gives 0xFFFF, meaning no key, so a lead byte cannot pass
    // for a complete one-byte code.
    unsigned short GetCID1(unsigned short code) const override {
        return m_codeLength != 0 || code < 0x80 ? code : 0xFFFF;
    }
    unsigned short GetCID2(unsigned short code) const override {
        if (m_codeLength != 0) return code;
        // Undoes the mixed branch of GetCharCode: 0x8100 gives key 0x80 and 0x8201 gives key
        // 0x181. Two-byte codes below 0x8100 have no key.
        return code >= 0x8100 ? static_cast<unsigned short>(code - 0x8100 + 0x80) : 0xFFFF;
    }
    // Writes the code high byte first and returns its length, so out needs room for two bytes. In
    // mixed mode key 0x1FF becomes 0x8100 + 0x17F = 0x827F. Mixed keys have to stay at or below
    // 0x7F7F, whose code is 0xFFFF, the last one that two bytes hold.
    int GetCharCode(unsigned short key, unsigned char* out) const override {
        if (m_codeLength == 1 || (m_codeLength == 0 && key < 0x80)) {
            out[0] = static_cast<unsigned char>(key);
            return 1;
        }
        const unsigned code = m_codeLength == 0 ? 0x8100U + (key - 0x80U) : key;
        out[0] = static_cast<unsigned char>(code >> 8U);
        out[1] = static_cast<unsigned char>(code);
        return 2;
    }

private:
    int m_codeLength;
};

// Reinterprets the units in place without copying, so the pointer is valid only as long as text
// is.
const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// The buffer limits this lookup to texts of 16 units. A returned length of 0 gives an empty
// string, which differs from the non-empty texts the tests expect.
std::u16string TextOf(const IToUnicode& map, unsigned short key) {
    unsigned short units[16] = {};
    const unsigned long length = map.GetUnicodes(key, units, 16);
    return {reinterpret_cast<const char16_t*>(units), length};
}

std::string Utf8(const std::u16string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Joins a surrogate pair and steps over its second unit: D835 DC00 gives 0x10000 + (0x35
        // << 10) + 0 = 0x1D400. A high surrogate at the very end has no partner and goes through
        // the three-byte branch as it is.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            // The lead byte takes the bits above the low six: U+00E4 gives C3 A4.
            bytes += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
        } else if (c < 0x10000) {
            bytes += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                      static_cast<char>(0x80 | (c & 0x3F))};
        } else {
            // Four bytes carry 3 + 6 + 6 + 6 bits: U+1D400 gives F0 9D 90 80.
            bytes += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                      static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        }
    }
    return bytes;
}

// A map over encoding with the given texts by key.
std::unique_ptr<CToUnicode> MapOf(CEncoding& encoding,
                                  const std::vector<std::pair<unsigned short, std::u16string>>& texts) {
    auto map = std::make_unique<CToUnicode>(&encoding);
    // Each text enters as a range of one key, so the test data itself holds no range of several
    // codes for the writer to copy.
    for (const auto& [key, text] : texts)
        EXPECT_TRUE(map->AddUnicodeRange(key, key, Units(text.c_str()), text.size()));
    map->Invert();
    return map;
}

std::string Write(const CToUnicode& map, const char16_t* name = u"F1", const bool* used = nullptr,
                  int count = 0, bool filter = false) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream = new ZAZ::CMemoryStream();
    // A null used with count 0 puts no limit on the keys. A failed write is reported here but does
    // not stop the test; the caller then sees whatever reached the stream.
    EXPECT_TRUE(map.WriteToUnicode(stream.Get(), Units(name), used, count, filter));
    // The stream has to go back to its start, or ReadAll would begin behind the bytes just
    // written.
    stream->Reset();
    return ReadAll(stream.Get());
}

// The lines between "beginbfrange" and "endbfrange", blocks apart.
std::vector<std::vector<std::string>> RangeBlocks(const std::string& cmap) {
    std::vector<std::vector<std::string>> blocks;
    std::size_t at = 0;
    while ((at = cmap.find("beginbfrange\n", at)) != std::string::npos) {
        // 13 is the length of "beginbfrange\n", so at now stands on the first entry.
        at += 13;
        const std::size_t end = cmap.find("endbfrange", at);
        blocks.emplace_back();
        // Steps from line start to line start and drops the newlines. It relies on each entry
        // ending in a newline and on each block being closed: the step past the last entry then
        // lands exactly on "endbfrange" and ends the loop.
        for (std::size_t line = at; line < end; line = cmap.find('\n', line) + 1)
            blocks.back().push_back(cmap.substr(line, cmap.find('\n', line) - line));
    }
    return blocks;
}

TEST(ToUnicodeWriter, SimpleFontProgramByteForByte) {
    CTestEncoding encoding(1);
    std::vector<std::pair<unsigned short, std::u16string>> texts;
    // 95 separate keys whose texts rise with them, expected below as the single entry <20> <7E>
    // <0020>. The space in the font name stays as it is in the Registry string but becomes #20 in
    // the CMapName.
    for (char16_t c = 32; c <= 126; ++c) texts.emplace_back(c, std::u16string(1, c));
    const auto map = MapOf(encoding, texts);
    EXPECT_EQ(Write(*map, u"ABCDEF+Font One"),
              "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
              "/CIDSystemInfo << /Registry (ABCDEF+Font One) /Ordering (UCS) /Supplement 0 >> def\n"
              "/CMapName /ABCDEF+Font#20One def\n/CMapType 2 def\n"
              "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
              "1 beginbfrange\n<20> <7E> <0020>\nendbfrange\n"
              "endcmap CMapName\ncurrentdict /CMap defineresource pop\nend\nend\n");
}

TEST(ToUnicodeWriter, EntriesMergeOnlyWhereReadersExpandThem) {
    struct Case {
        const char* what;
        int codeLength;
        std::vector<std::pair<unsigned short, std::u16string>> texts;
        std::vector<std::string> entries;
    };
    // Entries read first code, last code, text of the first code. A reader expands a range by
    // raising the last byte of the text, so 00FF followed by 0100 cannot share an entry, nor can
    // codes that differ in their high byte, such as 00FF and 0100. Longer texts may share one when
    // just the last unit rises: 0066 0069 to 0066 006A, or D83D DE00 to D83D DE01.
    const Case cases[] = {
        {"texts run on", 1, {{0x41, u"A"}, {0x42, u"B"}}, {"<41> <42> <0041>"}},
        {"texts do not run on", 1, {{0x41, u"A"}, {0x42, u"C"}}, {"<41> <41> <0041>", "<42> <42> <0043>"}},
        {"longer texts run on by their last unit", 1, {{1, u"fi"}, {2, u"fj"}}, {"<01> <02> <00660069>"}},
        {"codes not adjacent", 1, {{0x41, u"A"}, {0x43, u"B"}}, {"<41> <41> <0041>", "<43> <43> <0042>"}},
        {"codes in two blocks of 256",
         2,
         {{0x00FF, u"A"}, {0x0100, u"B"}},
         {"<00FF> <00FF> <0041>", "<0100> <0100> <0042>"}},
        {"the last unit's low byte would carry",
         1,
         {{0x41, u"\u00FF"}, {0x42, u"\u0100"}},
         {"<41> <41> <00FF>", "<42> <42> <0100>"}},
        {"a surrogate pair runs on in its last unit",
         2,
         {{0x0300, u"\U0001F600"}, {0x0301, u"\U0001F601"}},
         {"<0300> <0301> <D83DDE00>"}},
    };
    for (const Case& c : cases) {
        CTestEncoding encoding(c.codeLength);
        const auto map = MapOf(encoding, c.texts);
        const auto blocks = RangeBlocks(Write(*map));
        // Stops the test before blocks[0] is read from an empty list.
        ASSERT_EQ(blocks.size(), 1u) << c.what;
        EXPECT_EQ(blocks[0], c.entries) << c.what;
    }
}

TEST(ToUnicodeWriter, BlocksOfAHundredEntries) {
    CTestEncoding encoding(2);
    std::vector<std::pair<unsigned short, std::u16string>> texts;
    // Doubling the key leaves a gap after each code, and the texts are all alike, so nothing
    // merges and 250 keys stay 250 entries. A CMap block may hold at most 100 of them, hence 100,
    // 100 and 50.
    for (unsigned short key = 0; key < 250; ++key) texts.emplace_back(key * 2, u"x");
    const auto blocks = RangeBlocks(Write(*MapOf(encoding, texts)));
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].size(), 100u);
    EXPECT_EQ(blocks[1].size(), 100u);
    EXPECT_EQ(blocks[2].size(), 50u);
}

TEST(ToUnicodeWriter, CodeSpaceCoversEveryCodeOfItsLength) {
    struct Case {
        int codeLength;
        std::vector<std::pair<unsigned short, std::u16string>> texts;
        std::string space;
    };
    // In the mixed case keys 0x80, 0x180 and 0x380 have the codes 8100, 8200 and 8400. Lead bytes
    // 81 and 82 are neighbours and become one space, while 84 stands apart because 83 has no
    // entry.
    const Case cases[] = {
        {1, {{0x20, u" "}}, "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"},
        {2, {{0x0123, u"A"}}, "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"},
        // Mixed: one-byte spaces over the one-byte entries, and a block per
        // lead byte, neighbours joined.
        {0,
         {{0x20, u" "}, {0x7E, u"~"}, {0x80, u"A"}, {0x180, u"B"}, {0x380, u"C"}},
         "3 begincodespacerange\n  <20> <7E>\n  <8100> <82FF>\n  <8400> <84FF>\nendcodespacerange\n"},
    };
    for (const Case& c : cases) {
        CTestEncoding encoding(c.codeLength);
        const std::string cmap = Write(*MapOf(encoding, c.texts));
        EXPECT_NE(cmap.find(c.space), std::string::npos) << cmap;
    }
}

TEST(ToUnicodeWriter, WrittenMapReadsBackToTheSameTexts) {
    for (const int codeLength : {1, 2, 0}) {
        CTestEncoding encoding(codeLength);
        // Some neighbours run on, such as "ffi" and "ffj", so the reader has to expand ranges and
        // not just look up single entries.
        std::vector<std::pair<unsigned short, std::u16string>> texts = {
            {0x20, u" "}, {0x21, u"!"}, {0x30, u"ffi"}, {0x31, u"ffj"}, {0x7F, u"\u00FF"}};
        // Keys above 0xFF do not fit a one-byte code, so these texts are added for the other two
        // lengths.
        if (codeLength != 1)
            texts.insert(texts.end(), {{0x80, u"\u4E00"}, {0x81, u"\u4E01"}, {0x1FF, u"\U00020000"}});
        const auto map = MapOf(encoding, texts);
        // A name with the delimiters of a literal string round-trips.
        const std::string cmap = Write(*map, u"A)B\\C(");
        // The same name is escaped in two ways. The literal string puts a backslash before each
        // parenthesis and backslash; the name object writes the parentheses as #29 and #28 and
        // keeps the backslash.
        EXPECT_NE(cmap.find("/Registry (A\\)B\\\\C\\() /Ordering"), std::string::npos);
        EXPECT_NE(cmap.find("/CMapName /A#29B\\C#28 def"), std::string::npos);
        const std::unique_ptr<CToUnicode> read(CToUnicode::Create(Testing::Memory(cmap), &encoding, false));
        ASSERT_NE(read, nullptr) << cmap;
        for (const auto& [key, text] : texts) EXPECT_EQ(TextOf(*read, key), text) << codeLength << " " << key;
    }
}

// Pages whose fonts take written maps (assembled by make_tounicode_page.py)
// decode through pdftotext and mutool to the source text, for one-byte,
// two-byte and mixed codes; the font name's ")" and "\" do not cost the map.
TEST(ToUnicodeWriter, WrittenMapsDecodeInOtherReaders) {
    struct Case {
        const char* kind;
        int codeLength;
        std::vector<std::pair<unsigned short, std::u16string>> texts;
    };
    const Case cases[] = {
        {"simple", 1, {{0x21, u"G"}, {0x22, u"\u00E4"}, {0x23, u"n"}, {0x24, u"fi"}, {0x25, u"\u20AC"}}},
        {"cid", 2, {{0x0101, u"\u4E2D"}, {0x0102, u"\u6587"}, {0x0203, u"\U0001D400"}, {0x0300, u"\u03A9"}}},
        {"mixed", 0, {{0x41, u"A"}, {0x42, u"B"}, {0x80, u"\u5B57"}, {0x181, u"\u4F53"}, {0x43, u"C"}}},
    };
    // The process id keeps test processes running at the same time from overwriting each other's
    // files.
    const std::string base =
        (std::filesystem::temp_directory_path() / ("cvrn-tounicode-" + std::to_string(::getpid()))).string();
    for (const Case& c : cases) {
        CTestEncoding encoding(c.codeLength);
        const auto map = MapOf(encoding, c.texts);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the script opens it.
        std::ofstream(base + ".cmap", std::ios::binary) << Write(*map, u"Font(1)\\x");
        // The codes are strung together as hex in the order of the texts. The mixed case gives 41
        // 42 8100 8201 43, so a reader has to find its way back to one-byte codes after two-byte
        // ones.
        std::string codes, expected;
        for (const auto& [key, text] : c.texts) {
            unsigned char bytes[4];
            const int length = encoding.GetCharCode(key, bytes);
            for (int i = 0; i < length; ++i) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
                codes += hex;
            }
            expected += Utf8(text);
        }
        const std::string pdf = base + ".pdf";
        // RunCommand hands back output, so "echo ok" after && turns the script's success into
        // something to compare. On failure the test ends before a reader is started on a bad page.
        ASSERT_EQ(TTF::Testing::RunCommand("/usr/bin/python3 '" + CVRN_TEST_DATA_DIR +
                                           "/tounicode/make_tounicode_page.py' " + std::string(c.kind) +
                                           " '" + base + ".cmap' " + codes + " '" + pdf + "' && echo ok"),
                  "ok\n")
            << c.kind;
        // Readers lay out blanks, line ends and page breaks in their own way, so just the
        // characters and their order are compared. The source texts hold none of these characters
        // themselves.
        const auto withoutSpace = [](std::string text) {
            std::erase_if(text, [](char ch) { return ch == ' ' || ch == '\n' || ch == '\f'; });
            return text;
        };
        EXPECT_EQ(withoutSpace(TTF::Testing::RunCommand("pdftotext -q '" + pdf + "' -")), expected) << c.kind;
        EXPECT_EQ(
            withoutSpace(TTF::Testing::RunCommand("mutool draw -q -F txt -o - '" + pdf + "' 2>/dev/null")),
            expected)
            << c.kind;
    }
    std::filesystem::remove(base + ".cmap");
    std::filesystem::remove(base + ".pdf");
}

TEST(ToUnicodeWriter, KeysLeftOut) {
    CTestEncoding encoding(1);
    // With the filter on, F041 at code 41 and E042 at code 42 go, their low bytes being equal to
    // their codes. F000 at code 43 stays, since its low byte differs.
    const auto map = MapOf(encoding, {{0x41, u"\uF041"}, {0x42, u"\uE042"}, {0x43, u"\uF000"}, {0x44, u"D"}});
    // The private-use values of a symbolic font's codes; other texts stay.
    EXPECT_EQ(RangeBlocks(Write(*map, u"F", nullptr, 0, true)),
              (std::vector<std::vector<std::string>>{{"<43> <43> <F000>", "<44> <44> <0044>"}}));
    // Unused keys and keys from the count on.
    bool used[256] = {};
    // 0x42 is left out as unused. 0x44 is marked as used but equals the count passed below, which
    // is exclusive.
    used[0x41] = used[0x43] = used[0x44] = true;
    EXPECT_EQ(RangeBlocks(Write(*map, u"F", used, 0x44)),
              (std::vector<std::vector<std::string>>{{"<41> <41> <F041>", "<43> <43> <F000>"}}));
}

TEST(ToUnicodeWriter, ProbeAndRefusals) {
    CTestEncoding encoding(1);
    const auto map = MapOf(encoding, {{0x41, u"A"}});
    // A null stream writes nothing and just asks whether the map could be written.
    EXPECT_TRUE(map->WriteToUnicode(nullptr, Units(u"F"), nullptr, 0, false));
    const CToUnicode withoutEncoding(nullptr);
    EXPECT_FALSE(withoutEncoding.WriteToUnicode(nullptr, Units(u"F"), nullptr, 0, false));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream = new ZAZ::CMemoryStream();
    EXPECT_FALSE(withoutEncoding.WriteToUnicode(stream.Get(), Units(u"F"), nullptr, 0, false));
    // The refusal has to come before the first byte goes out.
    EXPECT_EQ(stream->GetLength(), 0);
    const ZAZ::CObjectPtr<CFullStream> full = new CFullStream();
    full->full = true;
    // The same map passed the probe above, so this failure comes from the stream and has to reach
    // the caller.
    EXPECT_FALSE(map->WriteToUnicode(full.Get(), Units(u"F"), nullptr, 0, false));
}

TEST(ToUnicodeWriter, NameIsCutAndUnencodableUnitsBecomeQuestionMarks) {
    CTestEncoding encoding(1);
    const auto map = MapOf(encoding, {{0x41, u"A"}});
    // 301 units go in and 255 characters are expected: the first unit becomes "?" and 254 of the
    // 300 letters follow.
    const std::u16string longName = u"\u4E00" + std::u16string(300, u'n');
    const std::string cmap = Write(*map, longName.c_str());
    EXPECT_NE(cmap.find("/Registry (?" + std::string(254, 'n') + ")"), std::string::npos);
}

TEST(ToUnicodeWriter, TextOfARangeAtACode) {
    const std::vector<unsigned short> full(11, 0xFFFF);
    struct Case {
        std::vector<unsigned short> text;
        unsigned short first, code;
        unsigned long size;
        std::vector<unsigned short> expected;  // empty: refused
    };
    // The distance from first to code is added to the text as to one long number: 'a' FFFF plus 1
    // gives 'b' 0. A code below first is refused. Room is checked before the result is known: one
    // unit is refused with 11 slots and accepted with 12, while eleven units need 13, for a
    // carried unit and the closing zero.
    const Case cases[] = {
        {{'A'}, 0x10, 0x12, 12, {'C'}},
        {{'a', 0xFFFF}, 0, 1, 12, {'b', 0}},
        // The carry passes the first unit and the text grows to the left.
        {{0xFFFF}, 0, 2, 12, {1, 1}},
        {{'A'}, 0x10, 0x0F, 12, {}},
        {{'A'}, 0, 0, 11, {}},
        {full, 0, 1, 12, {}},
        {full, 0, 1, 13, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CUcsRange range;
        // The first case asks for code 0x12 although m_last is 0x10 and still expects 'C', so Get
        // does not check the upper end of the range.
        range.m_first = range.m_last = c.first;
        range.m_length = c.text.size();
        std::copy(c.text.begin(), c.text.end(), range.m_text);
        // The filler makes a slot that was not written differ from a closing zero.
        std::vector<unsigned short> buffer(c.size, 0xAAAA);
        const unsigned short* got = Get(buffer.data(), c.size, c.code, range);
        if (c.expected.empty()) {
            EXPECT_EQ(got, nullptr) << c.code;
            continue;
        }
        ASSERT_NE(got, nullptr) << c.code;
        EXPECT_EQ(std::vector<unsigned short>(got, got + c.expected.size()), c.expected);
        // The text is placed against the end of the buffer, so the result usually points into its
        // middle and not at data().
        EXPECT_EQ(got + c.expected.size(), buffer.data() + c.size - 1);
        EXPECT_EQ(buffer.back(), 0);
    }
}

}  // namespace
}  // namespace PDF
