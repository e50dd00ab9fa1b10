#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cff_support.h"
#include "file_shares.h"
#include "font/outline_support.h"
#include "hang_bound.h"
#include "python_support.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "ttf_support.h"
#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/cfftables.h"

namespace CFF {
namespace {

using Testing::Assemble;
using Testing::Dict;
using Testing::Index;
using Testing::ReadCFF;
using Testing::TBytes;
using TTF::Testing::CLogCapture;

// The structures of the fixtures lie at fixed offsets behind the header's
// INDEXes.
constexpr int kCharset = 1000, kPrivate = 1200, kEncoding = 1400, kCharStrings = 2000;
constexpr int kFDPrivate = 1500, kFDArray = 1600, kCIDCharStrings = 5000, kFDSelect = 100000;

const TBytes kEndchar = Testing::Charstring("endchar");

std::map<int, TBytes> NameKeyedBlocks(int glyphs) {
    return {{kCharStrings, Index(std::vector<TBytes>(static_cast<std::size_t>(glyphs), kEndchar))},
            {kPrivate, Dict("0 defaultWidthX")}};
}

std::string NameKeyedTop(const std::string& extra = "") {
    return extra + " " + std::to_string(kCharStrings) + " CharStrings 2 " + std::to_string(kPrivate) +
           " Private";
}

// A CID-keyed font of n glyphs with the FDSelect given and fonts Font DICTs.
TBytes CIDFont(int n, const TBytes& fdSelect, int fonts) {
    std::vector<TBytes> fontDicts(static_cast<std::size_t>(fonts),
                                  Dict("2 " + std::to_string(kFDPrivate) + " Private"));
    std::map<int, TBytes> blocks = {
        {kCIDCharStrings, Index(std::vector<TBytes>(static_cast<std::size_t>(n), kEndchar))},
        {kFDSelect, fdSelect},
        {kFDArray, Index(fontDicts)},
        {kFDPrivate, Dict("0 defaultWidthX")}};
    const std::string top = "391 392 0 ROS " + std::to_string(kCIDCharStrings) + " CharStrings " +
                            std::to_string(kFDSelect) + " FDSelect " + std::to_string(kFDArray) + " FDArray";
    return Assemble({1, 0, 4, 1}, {"CID"}, {Dict(top)}, {"Adobe", "Identity"}, blocks);
}

// The charstring of the first font's first glyph.
TBytes FirstGlyph(const CCFF& cff) {
    const CData& glyph = cff.m_apFonts[0]->m_charStrings.Entry(0);
    return TBytes(glyph.m_pData, glyph.m_pData + glyph.m_nLength);
}

TEST(CFFReaderTest, HeaderAndNamesDecideWhetherDataRead) {
    CLogCapture log;
    struct TCase {
        TBytes header;
        std::vector<std::string> names;
        bool read;
        const char* message;
    };
    const std::vector<std::string> seventeen(17, "F");
    const TCase cases[] = {
        {{1, 0, 4, 1}, {"F"}, true, nullptr},
        // Extra header bytes are skipped, however many the header says.
        {{1, 0, 5, 1, 0}, {"F"}, true, nullptr},
        {{1, 0, 8, 4, 0, 0, 0, 0}, {"F"}, true, nullptr},
        {{1, 0, 12, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {"F"}, true, nullptr},
        {{1, 0, 4, 0}, {"F"}, false, nullptr},
        {{1, 0, 4, 5}, {"F"}, false, nullptr},
        {{1, 0, 3, 1}, {"F"}, false, nullptr},
        {{1, 0, 4, 1}, {}, false, "Empty Names Index"},
        // More names than the set holds fonts.
        {{1, 0, 4, 1}, seventeen, false, "Too many fonts"},
    };
    for (const TCase& c : cases) {
        log.m_messages.clear();
        const std::vector<TBytes> tops(c.names.size(), Dict(NameKeyedTop()));
        CCFF cff;
        EXPECT_EQ(ReadCFF(cff, Assemble(c.header, c.names, tops, {}, NameKeyedBlocks(1)), true), c.read)
            << int(c.header[2]) << " " << int(c.header[3]) << " " << c.names.size();
        if (c.message != nullptr) {
            EXPECT_EQ(log.Count(c.message), 1) << c.message;
        }
        if (!c.read && c.message == nullptr) {
            EXPECT_TRUE(log.m_messages.empty());
        }
    }
}

TEST(CFFReaderTest, CharsetsAndEncodings) {
    struct TCase {
        int glyphs;
        std::string top;
        std::map<int, TBytes> blocks;
        std::vector<std::pair<int, int>> charset;   // glyph, SID
        std::vector<std::pair<int, int>> encoding;  // code, SID
    };
    const TCase cases[] = {
        // The predefined charset gives its 229 SIDs, further glyphs 0.
        {300, "", {}, {{0, 0}, {228, 228}, {229, 0}, {299, 0}}, {{65, 34}, {32, 1}}},
        // A range reaching beyond the glyphs stops with them.
        {4, "1000 charset", {{kCharset, {1, 0, 1, 4}}}, {{1, 1}, {2, 2}, {3, 3}}, {}},
        {3, "1000 charset", {{kCharset, {0, 0, 50, 0, 60}}}, {{1, 50}, {2, 60}}, {}},
        {3, "1000 charset", {{kCharset, {2, 0, 70, 0, 1}}}, {{1, 70}, {2, 71}}, {}},
        {1, "1 Encoding", {}, {}, {{32, 1}, {33, 229}}},
        // Format 0 without codes and one supplement: only that code is mapped.
        {3, "1400 Encoding", {{kEncoding, {0x80, 0, 1, 65, 0, 34}}}, {}, {{65, 34}, {66, 0}, {32, 0}}},
        {4,
         "1000 charset 1400 Encoding",
         {{kCharset, {0, 0, 50, 0, 60, 0, 70}}, {kEncoding, {0, 2, 97, 98}}},
         {},
         {{97, 50}, {98, 60}, {99, 0}}},
        {4,
         "1000 charset 1400 Encoding",
         {{kCharset, {0, 0, 50, 0, 60, 0, 70}}, {kEncoding, {1, 1, 254, 5}}},
         {},
         {{254, 50}, {255, 60}, {0, 0}}},
    };
    for (const TCase& c : cases) {
        std::map<int, TBytes> blocks = NameKeyedBlocks(c.glyphs);
        blocks.insert(c.blocks.begin(), c.blocks.end());
        CCFF cff;
        ASSERT_TRUE(
            ReadCFF(cff, Assemble({1, 0, 4, 1}, {"F"}, {Dict(NameKeyedTop(c.top))}, {}, blocks), false))
            << c.top;
        const CDictionary& font = *cff.m_apFonts[0];
        for (const auto& [glyph, sid] : c.charset)
            EXPECT_EQ(font.m_pCharset[glyph], sid) << c.top << " " << glyph;
        for (const auto& [code, sid] : c.encoding)
            EXPECT_EQ(font.m_aEncoding[code], sid) << c.top << " " << code;
    }
    CLogCapture log;
    std::map<int, TBytes> blocks = NameKeyedBlocks(2);
    blocks[kCharset] = {3};
    CCFF cff;
    EXPECT_FALSE(
        ReadCFF(cff, Assemble({1, 0, 4, 1}, {"F"}, {Dict(NameKeyedTop("1000 charset"))}, {}, blocks), false));
    EXPECT_EQ(log.Count("Charset format not supported:        3"), 1);
}

TEST(CFFReaderTest, CIDFontsSelectTheirFontDicts) {
    CLogCapture log;
    CCFF cff;
    // Glyphs 0 to 9 use Font DICT 0, the others 1.
    ASSERT_TRUE(ReadCFF(cff, CIDFont(12, {3, 0, 2, 0, 0, 0, 0, 10, 1, 0, 12}, 2), true));
    const CDictionary& font = *cff.m_apFonts[0];
    EXPECT_EQ(font.m_nFDArray, 2);
    EXPECT_EQ(font.m_pFDSelect[9], 0);
    EXPECT_EQ(font.m_pFDSelect[10], 1);
    EXPECT_EQ(font.m_pFDSelect[11], 1);

    // An entry naming no Font DICT is reported and becomes 0.
    ASSERT_TRUE(ReadCFF(cff, CIDFont(3, {0, 0, 2, 1}, 2), true));
    EXPECT_EQ(log.Count("Invalid FDSelect entry 2 (max 1)."), 1);
    EXPECT_EQ(cff.m_apFonts[0]->m_pFDSelect[1], 0);

    // No Font DICT, or more than a byte can address, is no font.
    EXPECT_FALSE(ReadCFF(cff, CIDFont(1, {0, 0}, 0), true));
    EXPECT_FALSE(ReadCFF(cff, CIDFont(1, {0, 0}, 257), true));
    EXPECT_EQ(log.Count("Invalid Font DICT INDEX."), 2);
}

TEST(CFFReaderTest, RepairClearsUnknownStringsAndChecksGlyphs) {
    CLogCapture log;
    const TBytes data = Assemble({1, 0, 4, 1}, {"F"}, {Dict(NameKeyedTop("500 Notice 391 FullName"))},
                                 std::vector<std::string>(10, "s"), NameKeyedBlocks(1));
    CCFF cff;
    ASSERT_TRUE(ReadCFF(cff, data, false));
    EXPECT_EQ(cff.m_apFonts[0]->m_nNotice, 500);
    ASSERT_TRUE(ReadCFF(cff, data, true));
    EXPECT_EQ(cff.m_apFonts[0]->m_nNotice, 0);
    EXPECT_EQ(cff.m_apFonts[0]->m_nFullName, 391);
    EXPECT_EQ(log.Count("String not defined:      500"), 1);

    // A glyph that does not interpret (a subroutine call without number, a
    // subroutine the font lacks) is emptied by the repairing read; the font
    // stays.
    for (const char* charstring : {"callsubr endchar", "5 callsubr endchar"}) {
        std::map<int, TBytes> blocks = NameKeyedBlocks(1);
        const TBytes glyph = Testing::Charstring(charstring);
        blocks[kCharStrings] = Index({glyph});
        const TBytes broken = Assemble({1, 0, 4, 1}, {"F"}, {Dict(NameKeyedTop())}, {}, blocks);
        ASSERT_TRUE(ReadCFF(cff, broken, false));
        EXPECT_EQ(FirstGlyph(cff), glyph);
        ASSERT_TRUE(ReadCFF(cff, broken, true)) << charstring;
        EXPECT_EQ(FirstGlyph(cff), TBytes{14}) << charstring;
        EXPECT_EQ(log.Count("Glyph 0 cannot be interpreted; it is left empty."), 1);
        log.m_messages.clear();
    }

    // A Top DICT beyond the names belongs to no font and is dropped.
    ASSERT_TRUE(ReadCFF(
        cff,
        Assemble({1, 0, 4, 1}, {"F"}, {Dict(NameKeyedTop()), Dict(NameKeyedTop())}, {}, NameKeyedBlocks(1)),
        true));
    EXPECT_EQ(cff.m_topDictIndex.m_nCount, 1);
}

TEST(CFFReaderTest, HostileFontsEndFast) {
    const auto start = std::chrono::steady_clock::now();
    CCFF cff;
    // FDSelect ranges going back and forth would set every glyph again and
    // again.
    TBytes ranges = {3, 0xFF, 0xFF, 0, 0};
    for (int r = 0; r < 0xFFFF; ++r)
        ranges.insert(ranges.end(), {0, static_cast<unsigned char>(r % 2 ? 0 : 0x4E),
                                     static_cast<unsigned char>(r % 2 ? 0 : 0x20)});
    EXPECT_TRUE(ReadCFF(cff, CIDFont(20000, ranges, 1), true));
    // Subroutines each calling the next forty times, with repair.
    std::vector<TBytes> chain;
    for (int level = 1; level < 10; ++level) {
        std::string calls;
        for (int i = 0; i < 40; ++i) calls += std::to_string(level - 107) + " callsubr ";
        chain.push_back(Testing::Charstring(calls));
    }
    chain.push_back(Testing::Charstring("return"));
    std::map<int, TBytes> blocks = NameKeyedBlocks(1);
    blocks[kCharStrings] = Index({Testing::Charstring("-107 callsubr endchar")});
    blocks[kPrivate] = Dict("3000 Subrs");
    blocks[kPrivate + 3000] = Index(chain);
    const TBytes top = Dict("2000 CharStrings 4 1200 Private");
    ASSERT_TRUE(ReadCFF(cff, Assemble({1, 0, 4, 1}, {"F"}, {top}, {}, blocks), true));
    EXPECT_EQ(FirstGlyph(cff), TBytes{14});  // emptied
    // Every one of 65,535 glyphs running just under its own operator budget
    // (180 calls of a subroutine making 180 calls of one that returns, 64,982
    // operators): some 4 billion operators, unless the font's budget stops
    // them at its 259th glyph.
    const auto calls = [](int number) {
        std::string text;
        for (int i = 0; i < 180; ++i) text += std::to_string(number) + " callsubr ";
        return Testing::Charstring(text);
    };
    const TBytes costly =
        Assemble({1, 0, 4, 1}, {"F"}, {Dict("10000 CharStrings 4 1200 Private")}, {},
                 {{kPrivate, Dict("3000 Subrs")},
                  {kPrivate + 3000, Index({calls(-106), calls(-105), Testing::Charstring("return")})},
                  {10000, Index(std::vector<TBytes>(0xFFFF, Testing::Charstring("-107 callsubr endchar")))}});
    CLogCapture log;
    EXPECT_TRUE(ReadCFF(cff, costly, false));
    EXPECT_FALSE(ReadCFF(cff, costly, true));
    EXPECT_EQ(log.Count("Too many operators in font, at glyph      258"), 1);
    // A bound far above the time taken, which sanitizers and a busy machine
    // stretch: it fails a runaway, not a slow run.
    EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
}

}  // namespace
}  // namespace CFF
