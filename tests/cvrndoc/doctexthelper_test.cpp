/*
 * Tests the way from a CMap to a decoded character code: the parser and the built-in CMap sources,
 * which hand out entries one by one, and the table that maps codes to values. ReadAll drains a
 * source into short texts, so a parser case is just a program with the entries and the error
 * reports it should give. The table tests write codes as hexadecimal text, add or remove ranges
 * through AddRange and RemoveRange, and check both the length and the value that Decode returns.
 */
#include "cvrndoc/doctexthelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "texthelper_support.h"

namespace DOC {
namespace {

using Testing::Bytes;
using Testing::CMessages;
using Testing::Hex;
using Testing::HexOf;
using Testing::StreamOf;

// An entry as "kind low-high", with " cid" or " destination" where it has one.
std::string Describe(const CCmapEntry& entry) {
    // The kind appears as its enum number. In the expected texts 1 is a codespace range, 2 a CID
    // range, 3 a notdef range and 4 a destination range, so "2 8140-817E 633" maps 8140 to CID
    // 633.
    std::string text = std::to_string(entry.m_eType) + " " + HexOf(entry.m_low) + "-" + HexOf(entry.m_high);
    if (entry.m_eType == CCmapEntry::eCidRange || entry.m_eType == CCmapEntry::eNotdefRange) {
        text += " " + std::to_string(entry.m_nCid);
    } else if (entry.m_eType == CCmapEntry::eDestinationRange) {
        text += " " + HexOf(entry.m_destination);
    }
    return text;
}

// The loop ends at the first entry that converts to false. An exception from GetNext passes
// through to the test.
std::vector<std::string> ReadAll(CCmapEntrySource& source) {
    std::vector<std::string> entries;
    while (const CCmapEntry entry = source.GetNext()) entries.push_back(Describe(entry));
    EXPECT_FALSE(source.GetNext()) << "an exhausted source stays exhausted";
    return entries;
}

// One parser run and all it should give, both lists in order.
struct TParseCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* program;
    std::vector<std::string> entries;
    // Lines as CMessages writes them: the error code in eight hexadecimal digits, a colon and the
    // message.
    std::vector<std::string> reports;
};

class CmapParserTest : public ::testing::TestWithParam<TParseCase> {};

TEST_P(CmapParserTest, GivesTheEntriesAndReportsTheFaults) {
    CMessages messages;
    // The pointer that StreamOf returns is gone after this statement, so the parser has to hold a
    // reference of its own to the stream. `messages` is declared first and outlives the parser.
    CCmapParser parser(StreamOf(GetParam().program).Get(), &messages);
    // Draining the parser must come first: faults are reported while it reads, so the list of
    // reports is complete only afterwards.
    EXPECT_EQ(ReadAll(parser), GetParam().entries);
    EXPECT_EQ(messages.m_lines, GetParam().reports);
}

// A destination array is split into one entry per code. With <00> <02> and two elements, 00 and 01
// get entries and the missing third is reported; surplus elements are reported and dropped. A
// faulty range is reported and skipped, and reading goes on with the next one. Operators such as
// usecmap and beginnotdefchar are passed over without a report, and endcmap ends the reading, so
// neither the later entry nor the unclosed string after it matters.
INSTANTIATE_TEST_SUITE_P(
    Programs, CmapParserTest,
    ::testing::Values(
        TParseCase{"Codespace", "1 begincodespacerange <00> <FF> endcodespacerange", {"1 00-FF"}, {}},
        TParseCase{"CidCharAndRange",
                   "1 begincidchar <20> 1 endcidchar 1 begincidrange <8140> <817E> 633 endcidrange",
                   {"2 20-20 1", "2 8140-817E 633"},
                   {}},
        TParseCase{"NotdefRange", "beginnotdefrange <00> <1F> 1 endnotdefrange", {"3 00-1F 1"}, {}},
        TParseCase{
            "BfcharAndBfrange",
            "2 beginbfchar <01> <0041> <02> (AB) endbfchar beginbfrange <0000> <00FF> <0041> endbfrange",
            {"4 01-01 0041", "4 02-02 4142", "4 0000-00FF 0041"},
            {}},
        TParseCase{"DestinationArray",
                   "beginbfrange <00> <02> [<0041> <0042> <0043>] endbfrange",
                   {"4 00-00 0041", "4 01-01 0042", "4 02-02 0043"},
                   {}},
        TParseCase{"DestinationArrayTooShort",
                   "beginbfrange <00> <02> [<0041> <0042>] endbfrange",
                   {"4 00-00 0041", "4 01-01 0042"},
                   {"80310013: Invalid bfrange string list in CMap: Too few elements."}},
        TParseCase{"DestinationArrayTooLong",
                   "beginbfrange <00> <02> [<0041> <0042> <0043> <0044>] endbfrange",
                   {"4 00-00 0041", "4 01-01 0042", "4 02-02 0043"},
                   {"80310013: Invalid bfrange string list in CMap: Too many elements."}},
        TParseCase{"RangesThatAreNone",
                   "begincodespacerange <0100> <00FF> <00> <0100> <0000000000> <FFFFFFFFFF> <> <> <20> <7E> "
                   "endcodespacerange beginbfrange <02> <01> [<0041>] <03> <03> <0043> endbfrange",
                   {"1 20-7E", "4 03-03 0043"},
                   {"80310012: Invalid code range in CMap: low code is higher than high code.",
                    "80310011: Length mismatch between low and high code in CMap: 1 vs 2.",
                    "80310016: Limit of CMap exceeded: codes of 1 to 4 bytes.",
                    "80310016: Limit of CMap exceeded: codes of 1 to 4 bytes.",
                    "80310012: Invalid code range in CMap: low code is higher than high code."}},
        TParseCase{"SingleCodesTooLong",
                   "begincidchar <0102030405> 7 <41> 8 endcidchar",
                   {"2 41-41 8"},
                   {"80310016: Limit of CMap exceeded: codes of 1 to 4 bytes."}},
        TParseCase{
            "WhatIsNotRead",
            "/CMapName /Test def /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> "
            "/UniJIS-UCS2-H usecmap 1 beginnotdefchar <20> 1 endnotdefchar "
            "begincidchar <21> 2 endcidchar endcmap begincidchar <22> 3 endcidchar (",
            {"2 21-21 2"},
            {}},
        TParseCase{"EndOfInputBetweenEntries", "begincidrange <00> <01> 5", {"2 00-01 5"}, {}}),
    [](const ::testing::TestParamInfo<TParseCase>& info) { return info.param.name; });

// A program whose first entry is good and whose second breaks off, with the error this gives.
struct TThrowCase {
    const char* program;
    const char* message;
};

class CmapParserThrowTest : public ::testing::TestWithParam<TThrowCase> {};

// A value of the wrong kind is thrown as an error, unlike the range faults above, which are
// reported and skipped.
TEST_P(CmapParserThrowTest, ThrowsWhereAValueIsOfTheWrongKind) {
    // Runs without an error context, so the exception is the one way the fault can show.
    CCmapParser parser(StreamOf(GetParam().program).Get(), nullptr);
    EXPECT_TRUE(parser.GetNext()) << "entries before the fault are given";
    try {
        parser.GetNext();
        // Reached when nothing was thrown; FAIL records the failure and leaves the test.
        FAIL() << "no error thrown";
    } catch (ZAZ::CError& error) {
        EXPECT_EQ(Testing::MessageOf(error), GetParam().message);
    }
}

// In the last case the input ends inside an entry, after its code, and that throws. Input that
// ends between two entries is a plain end, as EndOfInputBetweenEntries shows.
INSTANTIATE_TEST_SUITE_P(
    Programs, CmapParserThrowTest,
    ::testing::Values(
        TThrowCase{"begincidchar <20> 1 /name 2 endcidchar",
                   "80310010: Unexpected token in CMap stream: expected string, found name."},
        TThrowCase{"begincidrange <20> <21> 1 <22> <23> (x) endcidrange",
                   "80310010: Unexpected token in CMap stream: expected integer, found string."},
        TThrowCase{"beginbfchar <20> <0041> <21>",
                   "80310010: Unexpected token in CMap stream: expected string, found end of file."}));

TEST(CmapSourceTest, IdentityGivesEveryTwoByteCodeItsOwnCid) {
    CIdentityCmapExtractor identity;
    const std::vector<std::string> entries = ReadAll(identity);
    // One entry per leading byte: 256 ranges of 256 codes cover 0000 to FFFF.
    ASSERT_EQ(entries.size(), 256u);
    EXPECT_EQ(entries.front(), "2 0000-00FF 0");
    // The first CID equals the low code: 0x8100 = 129 * 256 = 33024.
    EXPECT_EQ(entries[0x81], "2 8100-81FF 33024");
    EXPECT_EQ(entries.back(), "2 FF00-FFFF 65280");
}

TEST(CmapSourceTest, PredefinedGivesItsBasesFirstAndSplitsTwoByteRanges) {
    CStandardCmapExtractor base("UniJIS-UCS2-H");
    const std::vector<std::string> baseEntries = ReadAll(base);
    CStandardCmapExtractor vertical("UniJIS-UCS2-HW-V");
    const std::vector<std::string> entries = ReadAll(vertical);
    // Must hold before the comparison below, because std::equal reads as many entries from the
    // second list as the first one has.
    ASSERT_GT(entries.size(), baseEntries.size());
    EXPECT_TRUE(std::equal(baseEntries.begin(), baseEntries.end(), entries.begin()));
    for (const std::string& entry : entries) {
        // A dash at position 6 means a low code of four digits, that is two bytes. In "2 8140-817E
        // 633" the texts at 2 and 7 are both "81": a two-byte range must stay within one leading
        // byte.
        if (entry.find('-') == 6) EXPECT_EQ(entry.substr(2, 2), entry.substr(7, 2)) << entry;
    }
    // An unknown name gives a source without entries, not an error.
    CStandardCmapExtractor unknown("No-Such-CMap");
    EXPECT_TRUE(ReadAll(unknown).empty());
}

// ---------------------------------------------------------------------------
// The code-range table

struct TDecoded {
    // Positive: the bytes the code took. 0: no such code. -1: the input ended before a code was
    // complete.
    std::int64_t length;
    // Has a meaning only when length is positive.
    std::int32_t value;
};

TDecoded DecodeInt(const CCmapDecoder<std::int32_t>& table, const std::string& hex) {
    const std::vector<unsigned char> bytes = Hex(hex);
    // A marker that shows whether Decode wrote to the value; it must survive a failed lookup.
    std::int32_t value = -7;
    const std::int64_t length = table.Decode(value, Bytes(bytes));
    return {length, value};
}

// With increment the value grows along the range, without it the codes share one value. With
// overwrite the new range replaces what the table holds for the same codes. The result is false
// when the table refuses the range.
bool AddInt(CCmapDecoder<std::int32_t>& table, const std::string& low, const std::string& high,
            std::int32_t value, bool increment, bool overwrite) {
    const std::vector<unsigned char> lo = Hex(low), hi = Hex(high);
    return table.AddRange(Bytes(lo), Bytes(hi), value, increment, overwrite);
}

::testing::AssertionResult Decodes(const CCmapDecoder<std::int32_t>& table, const std::string& hex,
                                   std::int64_t length, std::int32_t value) {
    const TDecoded decoded = DecodeInt(table, hex);
    // The value is compared only for a match. Cases that expect length 0 or -1 pass 0 as a filler.
    if (decoded.length == length && (length <= 0 || decoded.value == value))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << hex << " gives length " << decoded.length << " value " << std::hex << decoded.value;
}

TEST(CmapDecoderTest, AFreshTableKnowsNoCode) {
    const CCmapDecoder<std::int32_t> table;
    EXPECT_TRUE(Decodes(table, "41", 0, 0));
    // Empty input could still become a code, so it counts as incomplete and not as unknown.
    EXPECT_TRUE(Decodes(table, "", -1, 0));
    EXPECT_EQ(DecodeInt(table, "41").value, -7) << "the value is left alone";
}

TEST(CmapDecoderTest, AWholeRangeTakesOneCellPerLeadingByte) {
    CCmapDecoder<std::int32_t> table;
    ASSERT_TRUE(AddInt(table, "0000", "FFFF", 0, true, true));
    // The second byte runs from 00 to FF for every leading byte, so the 256 cells of the first
    // table describe the whole range and no sub-table is made.
    EXPECT_EQ(table.GetTableCount(), 1u);
    EXPECT_TRUE(Decodes(table, "1234", 2, 0x1234));
    // Bytes after the code are ignored; the length tells a caller where the next code starts.
    EXPECT_TRUE(Decodes(table, "FFFF41", 2, 0xFFFF));
    EXPECT_TRUE(Decodes(table, "12", -1, 0));
}

TEST(CmapDecoderTest, RangesAreRectangles) {
    CCmapDecoder<std::int32_t> table;
    // Each byte has its own bounds: 81 to 84 for the first and 40 to BE for the second.
    ASSERT_TRUE(AddInt(table, "8140", "84BE", 1000, true, true));
    EXPECT_TRUE(Decodes(table, "8140", 2, 1000));
    // The value grows by the difference of the codes, gaps included: 8240 is 0x100 above 8140, and
    // 84BE is 0x37E above it.
    EXPECT_TRUE(Decodes(table, "8240", 2, 1000 + 0x100));
    EXPECT_TRUE(Decodes(table, "84BE", 2, 1000 + 0x37E));
    // FF lies outside 40 to BE although 81FF is between the two ends as a number. A leading byte
    // of 85 is refused after one byte, so the result is 0 and not -1.
    EXPECT_TRUE(Decodes(table, "81FF", 0, 0));
    EXPECT_TRUE(Decodes(table, "85", 0, 0));
}

TEST(CmapDecoderTest, OverwritingSplitsAWholeRange) {
    for (const bool overwrite : {true, false}) {
        CCmapDecoder<std::int32_t> table;
        ASSERT_TRUE(AddInt(table, "8100", "81FF", 0x1000, true, true));
        // The second range covers part of the first. 813F must keep 0x1000 + 0x3F in both runs.
        // 81FF becomes 0x2000 + 0xBF = 0x20BF with overwrite and stays 0x10FF without.
        ASSERT_TRUE(AddInt(table, "8140", "81FF", 0x2000, true, overwrite));
        EXPECT_TRUE(Decodes(table, "813F", 2, 0x103F));
        EXPECT_TRUE(Decodes(table, "8141", 2, overwrite ? 0x2001 : 0x1041));
        EXPECT_TRUE(Decodes(table, "81FF", 2, overwrite ? 0x20BF : 0x10FF));
    }
}

// The steps build on one table and depend on their order. A shorter code gives way or wins
// depending on overwrite, while a longer code replaces the shorter one even without it.
TEST(CmapDecoderTest, CodesOfOtherLengthsConflict) {
    CCmapDecoder<std::int32_t> table;
    ASSERT_TRUE(AddInt(table, "8140", "8142", 5, true, true));
    ASSERT_TRUE(AddInt(table, "81", "81", 9, false, false));
    EXPECT_TRUE(Decodes(table, "8141", 2, 6)) << "without overwrite the longer codes stay";
    ASSERT_TRUE(AddInt(table, "81", "81", 9, false, true));
    EXPECT_TRUE(Decodes(table, "8141", 1, 9)) << "with overwrite the sub-table is cut off";
    ASSERT_TRUE(AddInt(table, "8150", "8150", 3, false, false));
    EXPECT_TRUE(Decodes(table, "8150", 2, 3)) << "a longer code drops the shorter one";
    // Nothing of the cut-off sub-table comes back: 8150 is the one code under 81 now, and 81 alone
    // is again an incomplete code.
    EXPECT_TRUE(Decodes(table, "8151", 0, 0));
    EXPECT_TRUE(Decodes(table, "81", -1, 0));
}

TEST(CmapDecoderTest, RemovingSplitsARange) {
    CCmapDecoder<std::int32_t> table;
    ASSERT_TRUE(AddInt(table, "8100", "81FF", 0, true, true));
    const std::vector<unsigned char> code = Hex("8150");
    ASSERT_TRUE(table.RemoveRange(Bytes(code), Bytes(code)));
    // Both remaining parts keep their values: 8151 still gives 0x51 and is not counted anew from
    // the gap.
    EXPECT_TRUE(Decodes(table, "814F", 2, 0x4F));
    EXPECT_TRUE(Decodes(table, "8150", 0, 0));
    EXPECT_TRUE(Decodes(table, "8151", 2, 0x51));
    // Taken after the split, so that it shows what the second removal alone does.
    const std::uint64_t tables = table.GetTableCount();
    const std::vector<unsigned char> elsewhere = Hex("9000"), end = Hex("90FF");
    ASSERT_TRUE(table.RemoveRange(Bytes(elsewhere), Bytes(end)));
    EXPECT_EQ(table.GetTableCount(), tables) << "removing nothing makes no table";
}

TEST(CmapDecoderTest, FourByteCodesAreTheLongest) {
    CCmapDecoder<std::int32_t> table;
    ASSERT_TRUE(AddInt(table, "81308130", "8130FE39", 0, true, true));
    EXPECT_TRUE(Decodes(table, "81308131", 4, 1));
    // A step in the third byte counts 0x100 although the last byte takes only the ten values 30 to
    // 39.
    EXPECT_TRUE(Decodes(table, "81308230", 4, 0x100));
    EXPECT_TRUE(Decodes(table, "81308139", 4, 9));
    EXPECT_TRUE(Decodes(table, "8130813A", 0, 0));
    // Codes must have 1 to 4 bytes. A refused call leaves no trace, as the lookup of 00000000
    // shows.
    EXPECT_FALSE(AddInt(table, "0000000000", "FFFFFFFFFF", 0, true, true));
    EXPECT_FALSE(AddInt(table, "", "", 0, true, true));
    EXPECT_TRUE(Decodes(table, "00000000", 0, 0));
}

TEST(CmapDecoderTest, VerticalMetricsDoNotIncrement) {
    CCmapDecoder<CVerticalGlyphMetric> table;
    const std::vector<unsigned char> low = Hex("0000"), high = Hex("00FF");
    const CVerticalGlyphMetric metric{-1000, 500, 880};
    // Increment is asked for, yet each code of the range must give the metric unchanged.
    ASSERT_TRUE(table.AddRange(Bytes(low), Bytes(high), metric, true, true));
    const std::vector<unsigned char> code = Hex("0077");
    CVerticalGlyphMetric found;
    EXPECT_EQ(table.Decode(found, Bytes(code)), 2);
    EXPECT_EQ(found, metric);
}

TEST(CmapDecoderTest, StopsAtTheTableLimitsKeepingWhatItHas) {
    CCmapDecoder<std::int32_t> table;
    int added = 0;
    // Every pass up to 65536 has a new pair of middle bytes, so sub-tables pile up until AddRange
    // refuses one. The bound lies above that number to make sure the limit is what ends the loop.
    for (int i = 0; i < 70000; ++i) {
        const unsigned char code[4] = {0, static_cast<unsigned char>(i >> 8), static_cast<unsigned char>(i),
                                       0};
        if (!table.AddRange(CBytes(code, 4), CBytes(code, 4), i, false, true)) break;
        // Counts the accepted codes, so added - 1 is both the last stored value and the number its
        // code was made from.
        ++added;
    }
    EXPECT_LT(added, 70000);
    EXPECT_LE(table.GetTableCount(), CCmapDecoder<std::int32_t>::kMaxTables);
    // The refusal must not cost earlier codes: the first and the last accepted one still decode.
    EXPECT_TRUE(Decodes(table, "00000000", 4, 0));
    const unsigned char last[4] = {0, static_cast<unsigned char>((added - 1) >> 8),
                                   static_cast<unsigned char>(added - 1), 0};
    std::int32_t value = 0;
    EXPECT_EQ(table.Decode(value, CBytes(last, 4)), 4);
    EXPECT_EQ(value, added - 1);
}

}  // namespace
}  // namespace DOC
