/*
 * Tests the CMap code from its lowest layer to its highest: the parser and the other entry
 * sources, the code-range table, and the decoders for Unicode text, widths and vertical metrics
 * that are loaded from such entries. Input is mostly a CMap program written as a string plus codes
 * in hex, and results are turned into short strings so that a whole case can be compared at once.
 * The decoders share one order of calls: load from a stream, CMap or font double first, then
 * decode, where each decoding call takes one code off the front of the bytes passed by reference.
 * Faults show up either as collected report lines or as a thrown ZAZ::CError, and the tests check
 * which of the two happens as well as the wording.
 */
#include "cvrndoc/doctexthelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmapdecoder_fuzz.h"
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
    // The kind is printed as the number of the enumerator, so the expected strings depend on those
    // numbers: 1 for a codespace, 2 for CIDs, 3 for notdef and 4 for destinations. Renumbering the
    // enumeration would fail nearly all the parser cases without any change in parsing.
    std::string text = std::to_string(entry.m_eType) + " " + HexOf(entry.m_low) + "-" + HexOf(entry.m_high);
    // A codespace entry falls through both branches and ends after its codes, as in "1 00-FF".
    if (entry.m_eType == CCmapEntry::eCidRange || entry.m_eType == CCmapEntry::eNotdefRange) {
        text += " " + std::to_string(entry.m_nCid);
    } else if (entry.m_eType == CCmapEntry::eDestinationRange) {
        text += " " + HexOf(entry.m_destination);
    }
    return text;
}

// Drains a source into Describe strings. The loop ends at the first entry that converts to false,
// so a source must signal its end that way and must not use an empty entry for something it merely
// skipped.
std::vector<std::string> ReadAll(CCmapEntrySource& source) {
    std::vector<std::string> entries;
    while (const CCmapEntry entry = source.GetNext()) entries.push_back(Describe(entry));
    EXPECT_FALSE(source.GetNext()) << "an exhausted source stays exhausted";
    return entries;
}

// One program with all that reading it must yield. Entries and reports are both listed because a
// faulty range is dropped and reading goes on, so a single program can produce both.
struct TParseCase {
    const char* name;
    const char* program;
    // In program order, in the form that Describe gives.
    std::vector<std::string> entries;
    // In the order reported, which for RangesThatAreNone is the order of the faulty ranges in the
    // program.
    std::vector<std::string> reports;
};

class CmapParserTest : public ::testing::TestWithParam<TParseCase> {};

// The parser works entry by entry on demand, so the reports are complete only after ReadAll has
// drained it; comparing the messages first would find them missing.
TEST_P(CmapParserTest, GivesTheEntriesAndReportsTheFaults) {
    CMessages messages;
    CCmapParser parser(StreamOf(GetParam().program).Get(), &messages);
    EXPECT_EQ(ReadAll(parser), GetParam().entries);
    EXPECT_EQ(messages.m_lines, GetParam().reports);
}

// An array gives one entry per element with the code counted up, so <00> <02> with two strings
// still gives 00 and 01 before the shortage is reported, and a surplus fourth string adds no
// entry. A faulty range is left out on its own: in RangesThatAreNone 20-7E survives four bad
// neighbours, and the array of the reversed range <02> <01> is skipped so that <03> is read
// correctly. In WhatIsNotRead the notdefchar gives nothing and reading stops at endcmap, so
// neither code 22 nor the unclosed parenthesis after it has an effect.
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

// A program whose first entry is good and whose second holds a value of the wrong kind. The test
// relies on exactly that shape: the first GetNext must succeed and the second must throw.
struct TThrowCase {
    const char* program;
    const char* message;
};

class CmapParserThrowTest : public ::testing::TestWithParam<TThrowCase> {};

TEST_P(CmapParserThrowTest, ThrowsWhereAValueIsOfTheWrongKind) {
    // No message sink is passed: these faults have to arrive as an exception, not as a report.
    CCmapParser parser(StreamOf(GetParam().program).Get(), nullptr);
    EXPECT_TRUE(parser.GetNext()) << "entries before the fault are given";
    // A try block is used in place of EXPECT_THROW because the text of the error is compared too.
    // FAIL returns from the test, so control passes it only when GetNext has thrown.
    try {
        parser.GetNext();
        FAIL() << "no error thrown";
    } catch (ZAZ::CError& error) {
        EXPECT_EQ(Testing::MessageOf(error), GetParam().message);
    }
}

// The last program ends after the code <21>, where a destination is still due, and that is an
// error. Ending after a complete entry is not: the parser case EndOfInputBetweenEntries stops
// there without a report.
INSTANTIATE_TEST_SUITE_P(
    Programs, CmapParserThrowTest,
    ::testing::Values(
        TThrowCase{"begincidchar <20> 1 /name 2 endcidchar",
                   "80310010: Unexpected token in CMap stream: expected string, found name."},
        TThrowCase{"begincidrange <20> <21> 1 <22> <23> (x) endcidrange",
                   "80310010: Unexpected token in CMap stream: expected integer, found string."},
        TThrowCase{"beginbfchar <20> <0041> <21>",
                   "80310010: Unexpected token in CMap stream: expected string, found end of file."}));

// The identity mapping comes as 256 ranges, one per leading byte, each starting at the CID equal
// to its low code. For the leading byte 81 that is 0x8100 = 33024, for FF it is 0xFF00 = 65280.
TEST(CmapSourceTest, IdentityGivesEveryTwoByteCodeItsOwnCid) {
    CIdentityCmapExtractor identity;
    const std::vector<std::string> entries = ReadAll(identity);
    ASSERT_EQ(entries.size(), 256u);
    EXPECT_EQ(entries.front(), "2 0000-00FF 0");
    EXPECT_EQ(entries[0x81], "2 8100-81FF 33024");
    EXPECT_EQ(entries.back(), "2 FF00-FFFF 65280");
}

TEST(CmapSourceTest, PredefinedGivesItsBasesFirstAndSplitsTwoByteRanges) {
    CStandardCmapExtractor base("UniJIS-UCS2-H");
    const std::vector<std::string> baseEntries = ReadAll(base);
    CStandardCmapExtractor vertical("UniJIS-UCS2-HW-V");
    const std::vector<std::string> entries = ReadAll(vertical);
    // This must be an ASSERT: std::equal below walks the full length of baseEntries and would read
    // past the end of a shorter entries vector.
    ASSERT_GT(entries.size(), baseEntries.size());
    EXPECT_TRUE(std::equal(baseEntries.begin(), baseEntries.end(), entries.begin()));
    for (const std::string& entry : entries) {
        // In Describe's form a two-byte code fills positions 2 to 5, which puts the hyphen at 6;
        // one-byte codes have it at 4 and are passed over. For "2 8140-817E 633" the substrings at
        // 2 and 7 are both "81", so the range stays under one leading byte.
        if (entry.find('-') == 6) EXPECT_EQ(entry.substr(2, 2), entry.substr(7, 2)) << entry;
    }
    // A name that is not predefined gives an empty source and does not throw.
    CStandardCmapExtractor unknown("No-Such-CMap");
    EXPECT_TRUE(ReadAll(unknown).empty());
}

// ---------------------------------------------------------------------------
// The code-range table

struct TDecoded {
    // Above zero it is the number of bytes in the code; 0 means that no code starts like this, and
    // -1 that the bytes end before a code is complete.
    std::int64_t length;
    std::int32_t value;
};

TDecoded DecodeInt(const CCmapDecoder<std::int32_t>& table, const std::string& hex) {
    const std::vector<unsigned char> bytes = Hex(hex);
    // A start value that no test stores, so a test can tell whether Decode wrote to it.
    std::int32_t value = -7;
    const std::int64_t length = table.Decode(value, Bytes(bytes));
    return {length, value};
}

// With increment the value grows with the distance from the low code; without it all codes of the
// range get the same value. With overwrite false, values already in the table stay. The result is
// false when the table refuses the range.
bool AddInt(CCmapDecoder<std::int32_t>& table, const std::string& low, const std::string& high,
            std::int32_t value, bool increment, bool overwrite) {
    const std::vector<unsigned char> lo = Hex(low), hi = Hex(high);
    return table.AddRange(Bytes(lo), Bytes(hi), value, increment, overwrite);
}

::testing::AssertionResult Decodes(const CCmapDecoder<std::int32_t>& table, const std::string& hex,
                                   std::int64_t length, std::int32_t value) {
    const TDecoded decoded = DecodeInt(table, hex);
    // The value counts only when a code was found. Otherwise it is still the -7 from DecodeInt, so
    // callers may pass any number, by habit 0.
    if (decoded.length == length && (length <= 0 || decoded.value == value))
        return ::testing::AssertionSuccess();
    // The length is written before std::hex takes effect and is therefore decimal, while the value
    // is hexadecimal like the expectations.
    return ::testing::AssertionFailure()
           << hex << " gives length " << decoded.length << " value " << std::hex << decoded.value;
}

// An unknown byte gives 0 and no bytes at all give -1. The difference matters to a caller that
// must choose between skipping input and treating it as cut short.
TEST(CmapDecoderTest, AFreshTableKnowsNoCode) {
    const CCmapDecoder<std::int32_t> table;
    EXPECT_TRUE(Decodes(table, "41", 0, 0));
    EXPECT_TRUE(Decodes(table, "", -1, 0));
    EXPECT_EQ(DecodeInt(table, "41").value, -7) << "the value is left alone";
}

// A range that covers all trailing bytes needs no sub-table per leading byte, so 65,536 codes fit
// in the one root table. The value is still exact: 1234 gives 0x12 * 0x100 + 0x34. In FFFF41 the
// third byte is left alone, and 12 by itself is the start of a longer code, hence -1.
TEST(CmapDecoderTest, AWholeRangeTakesOneCellPerLeadingByte) {
    CCmapDecoder<std::int32_t> table;
    ASSERT_TRUE(AddInt(table, "0000", "FFFF", 0, true, true));
    EXPECT_EQ(table.GetTableCount(), 1u);
    EXPECT_TRUE(Decodes(table, "1234", 2, 0x1234));
    EXPECT_TRUE(Decodes(table, "FFFF41", 2, 0xFFFF));
    EXPECT_TRUE(Decodes(table, "12", -1, 0));
}

// Each byte has to lie within the bounds for its own position: here 81 to 84, then 40 to BE. So
// 81FF is outside although its number lies between the two ends. The value still grows by the
// plain numeric distance, gaps included: 84BE - 8140 = 0x37E. A lone 85 gives 0 and not -1,
// because no longer code starts with it.
TEST(CmapDecoderTest, RangesAreRectangles) {
    CCmapDecoder<std::int32_t> table;
    ASSERT_TRUE(AddInt(table, "8140", "84BE", 1000, true, true));
    EXPECT_TRUE(Decodes(table, "8140", 2, 1000));
    EXPECT_TRUE(Decodes(table, "8240", 2, 1000 + 0x100));
    EXPECT_TRUE(Decodes(table, "84BE", 2, 1000 + 0x37E));
    EXPECT_TRUE(Decodes(table, "81FF", 0, 0));
    EXPECT_TRUE(Decodes(table, "85", 0, 0));
}

// The second range covers part of a cell that stands for all of 8100 to 81FF, so the cell must be
// split with the old values kept at their own offsets: 813F stays 0x1000 + 0x3F. With overwrite,
// 81FF becomes 0x2000 + (0xFF - 0x40) = 0x20BF; without it, the old 0x10FF stays and the call
// still returns true.
TEST(CmapDecoderTest, OverwritingSplitsAWholeRange) {
    for (const bool overwrite : {true, false}) {
        CCmapDecoder<std::int32_t> table;
        ASSERT_TRUE(AddInt(table, "8100", "81FF", 0x1000, true, true));
        ASSERT_TRUE(AddInt(table, "8140", "81FF", 0x2000, true, overwrite));
        EXPECT_TRUE(Decodes(table, "813F", 2, 0x103F));
        EXPECT_TRUE(Decodes(table, "8141", 2, overwrite ? 0x2001 : 0x1041));
        EXPECT_TRUE(Decodes(table, "81FF", 2, overwrite ? 0x20BF : 0x10FF));
    }
}

// A leading byte can either be a code itself or lead on to longer codes, not both, so the two adds
// of 81 and the later add of 8150 compete for the same place. The steps build on one another and
// cannot be reordered.
TEST(CmapDecoderTest, CodesOfOtherLengthsConflict) {
    CCmapDecoder<std::int32_t> table;
    ASSERT_TRUE(AddInt(table, "8140", "8142", 5, true, true));
    ASSERT_TRUE(AddInt(table, "81", "81", 9, false, false));
    EXPECT_TRUE(Decodes(table, "8141", 2, 6)) << "without overwrite the longer codes stay";
    ASSERT_TRUE(AddInt(table, "81", "81", 9, false, true));
    EXPECT_TRUE(Decodes(table, "8141", 1, 9)) << "with overwrite the sub-table is cut off";
    // Overwrite is false here and the shorter code is lost all the same. Protection from
    // overwriting works in one direction: longer codes are kept from a shorter one, but a shorter
    // one gives way to a longer one.
    ASSERT_TRUE(AddInt(table, "8150", "8150", 3, false, false));
    EXPECT_TRUE(Decodes(table, "8150", 2, 3)) << "a longer code drops the shorter one";
    // The dropped code 81 does not come back as a fallback: 8151 is unknown, and 81 alone now
    // counts as incomplete.
    EXPECT_TRUE(Decodes(table, "8151", 0, 0));
    EXPECT_TRUE(Decodes(table, "81", -1, 0));
}

// Taking one code out of a whole range leaves both neighbours with the values they had, 0x4F and
// 0x51; the part after the gap must not start counting afresh.
TEST(CmapDecoderTest, RemovingSplitsARange) {
    CCmapDecoder<std::int32_t> table;
    ASSERT_TRUE(AddInt(table, "8100", "81FF", 0, true, true));
    const std::vector<unsigned char> code = Hex("8150");
    ASSERT_TRUE(table.RemoveRange(Bytes(code), Bytes(code)));
    EXPECT_TRUE(Decodes(table, "814F", 2, 0x4F));
    EXPECT_TRUE(Decodes(table, "8150", 0, 0));
    EXPECT_TRUE(Decodes(table, "8151", 2, 0x51));
    // Taken after the split above, so the comparison covers just the second removal, which finds
    // nothing under 90.
    const std::uint64_t tables = table.GetTableCount();
    const std::vector<unsigned char> elsewhere = Hex("9000"), end = Hex("90FF");
    ASSERT_TRUE(table.RemoveRange(Bytes(elsewhere), Bytes(end)));
    EXPECT_EQ(table.GetTableCount(), tables) << "removing nothing makes no table";
}

// The rectangle rule holds at all four positions: the third byte runs from 81 to FE and the fourth
// from 30 to 39. So 81308230 is 0x100 above the low code, while 8130813A fails on its last byte.
// Lengths of five and of zero are refused, and the final lookup checks that the refused five-byte
// range left nothing behind.
TEST(CmapDecoderTest, FourByteCodesAreTheLongest) {
    CCmapDecoder<std::int32_t> table;
    ASSERT_TRUE(AddInt(table, "81308130", "8130FE39", 0, true, true));
    EXPECT_TRUE(Decodes(table, "81308131", 4, 1));
    EXPECT_TRUE(Decodes(table, "81308230", 4, 0x100));
    EXPECT_TRUE(Decodes(table, "81308139", 4, 9));
    EXPECT_TRUE(Decodes(table, "8130813A", 0, 0));
    EXPECT_FALSE(AddInt(table, "0000000000", "FFFFFFFFFF", 0, true, true));
    EXPECT_FALSE(AddInt(table, "", "", 0, true, true));
    EXPECT_TRUE(Decodes(table, "00000000", 0, 0));
}

// Increment is passed as true, yet code 0077 gives the same metric as the low code would: for this
// value type there is nothing to count up, and the flag has no effect.
TEST(CmapDecoderTest, VerticalMetricsDoNotIncrement) {
    CCmapDecoder<CVerticalGlyphMetric> table;
    const std::vector<unsigned char> low = Hex("0000"), high = Hex("00FF");
    const CVerticalGlyphMetric metric{-1000, 500, 880};
    ASSERT_TRUE(table.AddRange(Bytes(low), Bytes(high), metric, true, true));
    const std::vector<unsigned char> code = Hex("0077");
    CVerticalGlyphMetric found;
    EXPECT_EQ(table.Decode(found, Bytes(code)), 2);
    EXPECT_EQ(found, metric);
}

// Fills the table with four-byte codes 00 hh ll 00, where hh and ll come from the counter. As each
// differs in its third or second byte, they cannot share a last-level table, which uses tables up
// quickly. Reaching the limit must make AddRange return false and must not harm what was added
// before.
TEST(CmapDecoderTest, StopsAtTheTableLimitsKeepingWhatItHas) {
    CCmapDecoder<std::int32_t> table;
    int added = 0;
    for (int i = 0; i < 70000; ++i) {
        // The casts keep the low byte of each part, so the codes are distinct up to a counter of
        // 65,535 and would repeat after that. The limit has to strike earlier for the loop to
        // break.
        const unsigned char code[4] = {0, static_cast<unsigned char>(i >> 8), static_cast<unsigned char>(i),
                                       0};
        if (!table.AddRange(CBytes(code, 4), CBytes(code, 4), i, false, true)) break;
        ++added;
    }
    EXPECT_LT(added, 70000);
    EXPECT_LE(table.GetTableCount(), CCmapDecoder<std::int32_t>::kMaxTables);
    // The first code and the last accepted one are both read back, so damage at either end of the
    // filled tables would show.
    EXPECT_TRUE(Decodes(table, "00000000", 4, 0));
    const unsigned char last[4] = {0, static_cast<unsigned char>((added - 1) >> 8),
                                   static_cast<unsigned char>(added - 1), 0};
    std::int32_t value = 0;
    EXPECT_EQ(table.Decode(value, CBytes(last, 4)), 4);
    EXPECT_EQ(value, added - 1);
}

// ---------------------------------------------------------------------------
// To-Unicode decoder

using Testing::CCidFontDouble;
using Testing::CCustomCmapDouble;
using Testing::CDifferencesDouble;
using Testing::CPredefinedEncodingDouble;
using Testing::CSimpleFontDouble;
using Testing::CStandardCmapDouble;
using Testing::CToUnicodeDouble;
using Testing::CType3FontDouble;
using Testing::Readable;

constexpr auto kKeepKnown = CToUnicodeDecoder::eKeepKnownDifferences;

// The text of every code of the bytes, one code per DecodeChar, joined by |.
std::string DecodeEach(const CToUnicodeDecoder& decoder, const std::string& hex) {
    const std::vector<unsigned char> bytes = Hex(hex);
    CBytes rest = Bytes(bytes);
    std::string text;
    // The separator is empty for the first code and a bar afterwards, so there is one field per
    // code.
    for (const char* separator = ""; rest.size() > 0; separator = "|") {
        ZAZ::CBasicString<unsigned short> code;
        // DecodeChar reports the length of a code only by shortening rest, so the size before the
        // call is kept for comparison.
        const std::size_t before = rest.size();
        decoder.DecodeChar(code, rest);
        EXPECT_LT(rest.size(), before) << "a code takes at least one byte";
        // A code with no text still adds its separator. Three codes of which the first and last
        // are empty read "|B|", which keeps "no text" apart from U+FFFD.
        text += separator + Readable(code);
    }
    return text;
}

// Messages may stay null for cases that compare the text alone.
CToUnicodeDecoder FromToUnicode(const std::string& program, CMessages* messages = nullptr) {
    CToUnicodeDecoder decoder;
    decoder.LoadToUnicode(StreamOf(program).Get(), messages);
    return decoder;
}

// Codes are hex in which spaces are only for the reader. In the expected text a bar separates
// codes and units outside plain ASCII are written as <XXXX>.
struct TToUnicodeCase {
    const char* name;
    const char* program;
    const char* codes;
    const char* text;
};

class ToUnicodeDecoderTest : public ::testing::TestWithParam<TToUnicodeCase> {};

TEST_P(ToUnicodeDecoderTest, DecodesEachCode) {
    EXPECT_EQ(DecodeEach(FromToUnicode(GetParam().program), GetParam().codes), GetParam().text);
}

// Within a range the last unit is raised by the distance from the low code: <32> is 2 above <30>,
// so 0066 0066 becomes 0066 0068, "fh". With a surrogate pair the rise carries: D835 DFFE plus 2
// is D836 DC00. A range from D7FF gives D800 for its second code, a lone surrogate, hence U+FFFD.
// An unmapped code takes its length from the codespace, so 0002 gives one U+FFFD rather than two.
// An empty destination means no text, whereas a zero destination counts as unmapped.
INSTANTIATE_TEST_SUITE_P(
    Programs, ToUnicodeDecoderTest,
    ::testing::Values(
        TToUnicodeCase{"Bfchar", "beginbfchar <01> <0041> endbfchar", "01 02 01", "A|<FFFD>|A"},
        TToUnicodeCase{
            "UnmappedCodesKeepTheirLength",
            "begincodespacerange <0000> <FFFF> endcodespacerange beginbfchar <0001> <0041> endbfchar",
            "0002 0001 00", "<FFFD>|A|<FFFD>"},
        TToUnicodeCase{"RangeRaisesTheLastUnit",
                       "beginbfrange <20> <22> <0041> <30> <32> <00660066> endbfrange", "21 22 30 32",
                       "B|C|ff|fh"},
        TToUnicodeCase{"SurrogatePairs", "beginbfrange <41> <43> <D835DC00> endbfrange", "41 43",
                       "<D835><DC00>|<D835><DC02>"},
        TToUnicodeCase{"SurrogatesCarry", "beginbfrange <41> <45> <D835DFFE> endbfrange", "42 43 45",
                       "<D835><DFFF>|<D836><DC00>|<D836><DC02>"},
        // A surrogate without its partner reads as U+FFFD; the rest stays.
        TToUnicodeCase{
            "LoneSurrogatesAreReplaced",
            "beginbfchar <0e> <D8353500> <0f> <DC00> <10> <0041DC01D83D> <11> <D83DDE00> endbfchar "
            "beginbfrange <20> <21> <D7FF> endbfrange",
            "0e 0f 10 11 20 21", "<FFFD><3500>|<FFFD>|A<FFFD><FFFD>|<D83D><DE00>|<D7FF>|<FFFD>"},
        TToUnicodeCase{"ArraysAndLigatures",
                       "beginbfrange <00> <02> [<0066006C> <D83DDE00> <0041>] endbfrange", "00 01 02",
                       "fl|<D83D><DE00>|A"},
        TToUnicodeCase{"CidsAreTakenAsUnits", "begincidrange <10> <11> 65 endcidrange", "11", "B"},
        // A code mapped to U+0000 has no text: it reads as an unmapped one.
        TToUnicodeCase{"IdentityFromU0000", "beginbfrange <0000> <00FF> <0000> endbfrange", "0000 0041 0030",
                       "<FFFD>|A|0"},
        TToUnicodeCase{"CidsFromZero", "begincidrange <00> <7F> 0 endcidrange", "00 41", "<FFFD>|A"},
        TToUnicodeCase{"ZeroDestinationsAreUnmapped",
                       "begincodespacerange <0000> <FFFF> endcodespacerange "
                       "beginbfchar <0001> <0000> <0002> <0041> endbfchar",
                       "0001 0002", "<FFFD>|A"},
        TToUnicodeCase{"EmptyDestinationGivesNoText", "beginbfchar <01> <> <02> <0042> endbfchar", "01 02 01",
                       "|B|"},
        TToUnicodeCase{"LaterEntriesWin",
                       "beginbfrange <20> <7E> <0020> endbfrange beginbfchar <41> <0061> endbfchar", "41 42",
                       "a|B"}),
    [](const ::testing::TestParamInfo<TToUnicodeCase>& info) { return info.param.name; });

// Decode handles all the codes there are, so no bytes give no text. DecodeChar stands for one code
// and answers even here, with U+FFFD.
TEST(ToUnicodeDecoderTest, EmptyBytes) {
    const CToUnicodeDecoder decoder;
    ZAZ::CBasicString<unsigned short> text;
    CBytes none;
    decoder.Decode(text, none);
    EXPECT_EQ(text.size(), 0u);
    decoder.DecodeChar(text, none);
    EXPECT_EQ(Readable(text), "<FFFD>");
}

// The single byte 00 left at the end starts a two-byte code that never completes. It gives one
// U+FFFD and the result keeps the text before it.
TEST(ToUnicodeDecoderTest, AnIncompleteCodeTakesTheRest) {
    const CToUnicodeDecoder decoder = FromToUnicode(
        "begincodespacerange <0000> <FFFF> endcodespacerange beginbfchar <0041> <0041> endbfchar");
    const std::vector<unsigned char> bytes = Hex("0041 00");
    CBytes rest = Bytes(bytes);
    ZAZ::CBasicString<unsigned short> text;
    decoder.Decode(text, rest);
    EXPECT_EQ(Readable(text), "A<FFFD>");
}

// Adds 70,000 two-unit destinations where 65,536 can be listed. Code 00FFFF is the last to fit:
// 65535 % 0x5000 = 0xFFF, and 0x4E00 + 0xFFF = 0x5DFF. Code 010000 is the first one refused and
// reads as unmapped. The 4,464 refusals together give a single report.
TEST(ToUnicodeDecoderTest, ListedStringsStopAtTheirIndexLimit) {
    std::string program = "beginbfchar\n";
    constexpr int kCodes = 70000;
    for (int i = 0; i < kCodes; ++i) {
        char line[40];
        // Six digits make three-byte codes, needed because the count passes 65,536. The second
        // unit stays between 4E00 and 9DFF, clear of zero and of the surrogates, which would be
        // replaced in the text.
        std::snprintf(line, sizeof line, "<%06X> <0041%04X>\n", i, 0x4E00 + i % 0x5000);
        program += line;
    }
    program += "endbfchar";
    CMessages messages;
    const CToUnicodeDecoder decoder = FromToUnicode(program, &messages);
    EXPECT_EQ(DecodeEach(decoder, "000000 00FFFF 010000"), "A<4E00>|A<5DFF>|<FFFD>");
    EXPECT_EQ(messages.m_lines,
              std::vector<std::string>{"80310016: Limit of CMap exceeded: 65,536 multi-unit destinations."});
}

// Both CMaps map code 42, the base to "b" and the CMap on top to "X". The result "a|X" shows that
// the base is read first and then overridden, while 41 still comes from the base.
TEST(ToUnicodeDecoderTest, BasesLoadFirstAndOnce) {
    const ZAZ::CObjectPtr<CToUnicodeDouble> base(
        new CToUnicodeDouble("beginbfrange <41> <42> <0061> endbfrange"));
    const ZAZ::CObjectPtr<CToUnicodeDouble> own(new CToUnicodeDouble("beginbfchar <42> <0058> endbfchar"));
    own->m_base = base;
    CToUnicodeDecoder decoder;
    decoder.LoadToUnicode(own.Get(), nullptr);
    EXPECT_EQ(DecodeEach(decoder, "41 42"), "a|X");

    // Two kinds of cycle: the base naming itself, and the base naming the CMap that uses it.
    // Either must end with the same text as without a cycle and with one report.
    for (const bool twoCycle : {false, true}) {
        base->m_base = twoCycle ? own.Get() : base.Get();
        CMessages messages;
        CToUnicodeDecoder cycled;
        cycled.LoadToUnicode(own.Get(), &messages);
        EXPECT_EQ(DecodeEach(cycled, "41 42"), "a|X");
        EXPECT_EQ(messages.m_lines,
                  std::vector<std::string>{"80310016: Limit of CMap exceeded: a base CMap used by itself."});
    }
    // Breaks the cycle before the pointers go out of scope, since objects that hold each other
    // would not be released.
    base->m_base = nullptr;

    std::vector<ZAZ::CObjectPtr<CToUnicodeDouble> > chain;
    for (int i = 0; i < 20; ++i) {
        // The decimal digits 30 to 49 are read as hex, so each CMap gives code 41 a different
        // character, from U+0030 to U+0049. The last one made is the top of the chain and gives
        // "I", so the result tells which CMap was read last.
        chain.emplace_back(
            new CToUnicodeDouble("beginbfchar <41> <00" + std::to_string(30 + i) + "> endbfchar"));
        if (i > 0) chain[i]->m_base = chain[i - 1];
    }
    CMessages messages;
    CToUnicodeDecoder deep;
    deep.LoadToUnicode(chain.back().Get(), &messages);
    EXPECT_EQ(DecodeEach(deep, "41"), "I")
        << "the top CMap is read last; the bases below the cut are not read";
    EXPECT_EQ(messages.m_lines,
              std::vector<std::string>{"80310016: Limit of CMap exceeded: 8 nested base CMaps."});
}

// Builds an encoding from pairs of a code and a glyph name on top of a base, which may be null.
ZAZ::CObjectPtr<CDifferencesDouble> Differences(IPredefinedSimpleEncoding* base,
                                                std::vector<std::pair<int, std::string> > names) {
    ZAZ::CObjectPtr<CDifferencesDouble> differences(new CDifferencesDouble);
    differences->m_base = base;
    differences->m_names = std::move(names);
    return differences;
}

// Makes a new decoder for each call, so a test can change the font double between calls and
// nothing from an earlier load remains.
std::string FontText(IFont* font, const std::string& hex,
                     CToUnicodeDecoder::THeuristic heuristic = kKeepKnown) {
    CToUnicodeDecoder decoder;
    decoder.LoadFont(font, heuristic, nullptr);
    return DecodeEach(decoder, hex);
}

// One font double is changed step by step, and each step inherits what the earlier ones set. Name,
// m_nType and embedding are not reset, so moving or removing a step can alter the later ones.
TEST(ToUnicodeDecoderTest, SimpleFontsUseTheirEncodings) {
    const ZAZ::CObjectPtr<CPredefinedEncodingDouble> winAnsi(
        new CPredefinedEncodingDouble(IPredefinedSimpleEncoding::eWinAnsiEncoding));
    const ZAZ::CObjectPtr<CSimpleFontDouble> font(new CSimpleFontDouble);
    font->m_name = "Helvetica";
    font->m_eFormat = IStreamFont::eType1;
    font->m_encoding = winAnsi;
    EXPECT_EQ(FontText(font, "41 80 E4"), "A|<20AC>|<00E4>");

    font->m_encoding = Differences(winAnsi, {{65, "Adieresis"}});
    EXPECT_EQ(FontText(font, "41 42"), "<00C4>|B");

    // The name g12 gives no usable character. With known names kept, code 41 falls back to the
    // base and reads "A", while 42 still takes its name. With the heuristic at 0, both listed
    // codes lose their text, without falling back to the base; 43 is not listed and keeps its "C".
    font->m_encoding = Differences(winAnsi, {{65, "g12"}, {66, "Adieresis"}});
    EXPECT_EQ(FontText(font, "41 42 43"), "A|<00C4>|C") << "known names kept";
    EXPECT_EQ(FontText(font, "41 42 43", CToUnicodeDecoder::THeuristic(0)), "<FFFD>|<FFFD>|C")
        << "one unknown name drops the whole array";

    // Codes 27 and 60 are chosen because StandardEncoding has curly quotes there, where
    // WinAnsiEncoding has the straight apostrophe and the grave accent. A letter would not tell
    // the two apart.
    font->m_encoding = nullptr;
    EXPECT_EQ(FontText(font, "27 60"), "<2019>|<2018>") << "StandardEncoding when nothing else is known";
    font->m_name = "Symbol";
    font->m_nType = 1;
    EXPECT_EQ(FontText(font, "61"), "<03B1>");
    font->m_name = "ZapfDingbats";
    EXPECT_EQ(FontText(font, "21"), "<2701>");

    // The name is still ZapfDingbats and m_nType still 1, yet 41 reads as "A": for an embedded
    // TrueType program the name no longer selects the Dingbats encoding.
    font->m_bEmbedded = true;
    font->m_eFormat = IStreamFont::eTrueType;
    EXPECT_EQ(FontText(font, "41"), "A") << "a TrueType program that cannot be read: StandardEncoding";

    // The ToUnicode CMap is asked first, code by code: 41 is "Z" from it, and 42, which it does
    // not list, comes from the encoding.
    font->m_toUnicode = new CToUnicodeDouble("beginbfchar <41> <005A> endbfchar");
    font->m_encoding = winAnsi;
    EXPECT_EQ(FontText(font, "41 42"), "Z|B")
        << "the encoding answers for the codes the ToUnicode CMap leaves out";

    font->m_toUnicode = new CToUnicodeDouble("beginbfchar <41> <0000> <01> <0000> endbfchar");
    EXPECT_EQ(FontText(font, "41 01"), "A|<FFFD>")
        << "a code mapped to U+0000 takes the encoding's text, U+FFFD where it has none";
}

// Code 27 gives U+2019, the mark of StandardEncoding. Once m_nType is 1 there is no base to fall
// back on, and the codes named in the differences are the ones that have text.
TEST(ToUnicodeDecoderTest, Type3FontsTakeStandardEncodingUnlessSymbolic) {
    const ZAZ::CObjectPtr<CType3FontDouble> font(new CType3FontDouble);
    EXPECT_EQ(FontText(font, "41 27"), "A|<2019>");
    font->m_nType = 1;
    EXPECT_EQ(FontText(font, "41"), "<FFFD>");
    font->m_encoding = Differences(nullptr, {{1, "a"}});
    EXPECT_EQ(FontText(font, "01 41"), "a|<FFFD>");
}

// Names outside the glyph list read by their numeric forms; the Dingbats
// names (a1 to a191) as Dingbats only in a font named as a Dingbats font.
TEST(ToUnicodeDecoderTest, NumericGlyphNamesGiveTheirCharacters) {
    const ZAZ::CObjectPtr<CType3FontDouble> font(new CType3FontDouble);
    font->m_nType = 1;
    // After g or G the number is read as hex, so G42 is 0x42, "B"; after c or a it is decimal, so
    // c67 is "C" and a72 is "H". The uni and u forms are hex as well.
    font->m_encoding = Differences(nullptr, {{0x48, "a72"},
                                             {0x30, "g0041"},
                                             {0x31, "G42"},
                                             {0x32, "c67"},
                                             {0x33, "uni0044"},
                                             {0x34, "u00C9"},
                                             {0x35, "a70"},
                                             {0x36, "u1F600"},
                                             {0x37, "a1"},
                                             {0x38, "uniD800"},
                                             {0x39, "g0x"}});
    EXPECT_EQ(FontText(font, "48 30 31 32 33 34 35"), "H|A|B|C|D|<00C9>|F");
    EXPECT_EQ(FontText(font, "36 37 38 39"), "<FFFD>|<FFFD>|<FFFD>|<FFFD>")
        << "above U+FFFF, a control code, a surrogate, no number";
    // The encoding is unchanged and only the font name differs. It is recognised behind the subset
    // prefix, and a72 turns from "H" into a Dingbats character, while a1 gains one where it had
    // none.
    font->m_name = "ABCDEF+ZapfDingbats";
    EXPECT_EQ(FontText(font, "48 37"), "<274D>|<2701>");
}

// ---------------------------------------------------------------------------
// CID-keyed fonts without ToUnicode CMap

CCidSystemInfo Adobe(const char* ordering, int supplement) {
    return CCidSystemInfo{"Adobe", ordering, supplement};
}

// A CID-keyed font with its expected text. The CMap and the font each carry a character
// collection, and the outcome depends on how the two agree.
struct TCidFontCase {
    const char* name;
    const char* cmap;  // a predefined name, or a CMap program
    CCidSystemInfo cmapInfo;
    CCidSystemInfo fontInfo;
    const char* codes;
    const char* text;
    std::vector<std::string> reports;
};

class CidKeyedToUnicodeTest : public ::testing::TestWithParam<TCidFontCase> {};

TEST_P(CidKeyedToUnicodeTest, DecodesThroughTheCollection) {
    const TCidFontCase& test = GetParam();
    const ZAZ::CObjectPtr<CCidFontDouble> font(new CCidFontDouble);
    font->m_info = test.fontInfo;
    const std::string cmap = test.cmap;
    // Tells a name from a program by the space: predefined names have none, and a program needs
    // spaces between its tokens. A program without one would be taken for a name.
    if (cmap.find(' ') == std::string::npos) {
        font->m_encoding = new CStandardCmapDouble(cmap, test.cmapInfo);
    } else {
        font->m_encoding = new CCustomCmapDouble(cmap, test.cmapInfo);
    }
    CMessages messages;
    CToUnicodeDecoder decoder;
    decoder.LoadFont(font, kKeepKnown, &messages);
    EXPECT_EQ(DecodeEach(decoder, test.codes), test.text);
    EXPECT_EQ(messages.m_lines, test.reports);
}

// Each code becomes a CID through the CMap and then text through the collection: in Japan1, CID 34
// is "A" and CID 1 is U+00A0. Conflicting collections lose the text but not the code lengths, so
// 8140 still gives one U+FFFD. In EmbeddedCidRange no codespace covers 8143, so its two bytes fail
// separately. A notdef range gives no text although its CID 1 has some, as code 0020 shows. The
// refused four-byte range leaves 00000001 unknown, which makes four single bytes, while code 41
// from the later range still works.
INSTANTIATE_TEST_SUITE_P(
    Fonts, CidKeyedToUnicodeTest,
    ::testing::Values(
        TCidFontCase{"IdentityJapan1",
                     "Identity-H",
                     Adobe("Identity", 0),
                     Adobe("Japan1", 4),
                     "0001 0022 0000 FFFF 00",
                     "<00A0>|A|<FFFD>|<FFFD>|<FFFD>",
                     {}},
        TCidFontCase{"IdentityOfNoCollection",
                     "Identity-H",
                     Adobe("Identity", 0),
                     Adobe("Identity", 0),
                     "0001 0022",
                     "<FFFD>|<FFFD>",
                     {"80310015: Unknown CID system: Adobe-Identity-0."}},
        TCidFontCase{"PredefinedOfAnotherOrdering",
                     "90ms-RKSJ-H",
                     Adobe("Japan1", 2),
                     Adobe("GB1", 2),
                     "41 8140",
                     "<FFFD>|<FFFD>",
                     {"80310014: Conflicting ordering in CID system info: GB1 vs. Japan1."}},
        TCidFontCase{"PredefinedForAnIdentityFont",
                     "90ms-RKSJ-H",
                     Adobe("Japan1", 2),
                     Adobe("Identity", 0),
                     "41 8140 82A0",
                     "A|<2003>|<3042>",
                     {}},
        TCidFontCase{"EmbeddedCidRange",
                     "begincidrange <8140> <8142> 633 endcidrange usecmap",
                     Adobe("Japan1", 6),
                     Adobe("Japan1", 6),
                     "8141 8143",
                     "<3001>|<FFFD>|<FFFD>",
                     {}},
        TCidFontCase{"EmbeddedNotdefRange",
                     "begincodespacerange <0000> <FFFF> endcodespacerange beginnotdefrange <0000> <001F> 1 "
                     "endnotdefrange begincidrange <0020> <0021> 1 endcidrange",
                     Adobe("Japan1", 6),
                     Adobe("Japan1", 6),
                     "0005 0020 0021",
                     "<FFFD>|<00A0>|!",
                     {}},
        TCidFontCase{"CidsAboveSixteenBitsHaveNoUnicode",
                     "begincidrange <00> <01> 65536 endcidrange",
                     Adobe("Japan1", 6),
                     Adobe("Japan1", 6),
                     "00 01",
                     "<FFFD>|<FFFD>",
                     {}},
        TCidFontCase{"ExceptionRanges",
                     "begincidchar <01> 7641 endcidchar",
                     Adobe("Japan1", 6),
                     Adobe("Japan1", 6),
                     "01",
                     "<D863><DCDD>",
                     {}},
        TCidFontCase{
            "WholeFourByteRectangleIsRefused",
            "begincidrange <00000000> <FFFFFFFF> 0 endcidrange begincidrange <41> <41> 34 endcidrange",
            Adobe("Japan1", 6),
            Adobe("Japan1", 6),
            "41 00000001",
            "A|<FFFD>|<FFFD>|<FFFD>|<FFFD>",
            {"80310016: Limit of CMap exceeded: 16,777,216 codes of CID ranges."}}),
    [](const ::testing::TestParamInfo<TCidFontCase>& info) { return info.param.name; });

// The lower supplement of the two is taken: 6 with 4 gives 4. An ordering of Identity yields to
// the other side's, whichever side it is on, but its supplement 0 still counts in the minimum.
// Registries that differ cannot be combined and throw, and the same output object is filled again
// by each call.
TEST(CidKeyedToUnicodeTest, CombinesTheSystemInfo) {
    const ZAZ::CObjectPtr<CStandardCmapDouble> encoding(new CStandardCmapDouble("X", Adobe("Japan1", 6)));
    CCidSystemInfo combined;
    CToUnicodeDecoder::GetCidSystemInfo(combined, encoding, Adobe("Japan1", 4));
    EXPECT_EQ(combined.m_nSupplement, 4);
    CToUnicodeDecoder::GetCidSystemInfo(combined, encoding, Adobe("Identity", 0));
    EXPECT_EQ(combined.m_ordering, "Japan1");
    EXPECT_EQ(combined.m_nSupplement, 0);
    encoding->m_info = Adobe("Identity", 0);
    CToUnicodeDecoder::GetCidSystemInfo(combined, encoding, Adobe("Korea1", 2));
    EXPECT_EQ(combined.m_ordering, "Korea1");
    encoding->m_info.m_registry = "Other";
    EXPECT_THROW(CToUnicodeDecoder::GetCidSystemInfo(combined, encoding, Adobe("Korea1", 2)), ZAZ::CError);
}

// ---------------------------------------------------------------------------
// Widths and vertical metrics

std::string Widths(const CWidthsDecoder& decoder, const std::string& hex) {
    const std::vector<unsigned char> bytes = Hex(hex);
    CBytes rest = Bytes(bytes);
    std::string text;
    // A code without a width throws and ends the loop, so the error text is always the last field
    // and the widths read before it are kept.
    try {
        while (rest.size() > 0) {
            const double width = decoder.DecodeChar(rest);
            // The cast cuts off fractions, so the tables in these tests use whole widths.
            text += (text.empty() ? "" : "|") + std::to_string(static_cast<int>(width));
        }
    } catch (ZAZ::CError& error) {
        text += (text.empty() ? "" : "|") + Testing::MessageOf(error);
    }
    return text;
}

// Each range is its first CID, a count and its values; the second number is not the last CID, so
// {250, 20, {600}} covers 250 to 269.
CGlyphMetrics<double> WidthTable(double defaultWidth,
                                 std::vector<std::tuple<int, int, std::vector<double> > > ranges) {
    CGlyphMetrics<double> widths(defaultWidth);
    for (const auto& [first, count, values] : ranges) {
        // A single value is repeated over the whole count. Otherwise only a pointer is passed on,
        // so the list must hold at least count values or the table would read past its end.
        if (values.size() == 1) {
            widths.AddConstantRange(first, count, values[0]);
        } else {
            widths.AddExplicitRange(first, count, values.data());
        }
    }
    return widths;
}

TEST(WidthsDecoderTest, SimpleFontsHaveAWidthForEveryByte) {
    const ZAZ::CObjectPtr<CSimpleFontDouble> font(new CSimpleFontDouble);
    // Byte 21 is listed twice and keeps 333 from the first range. The last range would run to 269:
    // byte FF is inside it and gets 600, while byte 00, which 256 would wrap to, keeps the default
    // 0.
    font->m_widths = WidthTable(0, {{32, 2, {250, 333}}, {33, 1, {999}}, {250, 20, {600}}});
    CWidthsDecoder decoder;
    decoder.LoadFont(font, nullptr);
    EXPECT_EQ(Widths(decoder, "20 21 22 41 FF 00"), "250|333|0|0|600|0")
        << "the first range wins where ranges overlap, and none wraps past 255";
}

// Unlike the text cases, the result may end in an error message, since a code without a CID has no
// width to give.
struct TWidthsCase {
    const char* name;
    const char* cmap;
    CGlyphMetrics<double> widths;
    const char* codes;
    const char* result;
};

class WidthsDecoderTest : public ::testing::TestWithParam<TWidthsCase> {};

TEST_P(WidthsDecoderTest, GivesEachCodeItsCidsWidth) {
    const ZAZ::CObjectPtr<CCidFontDouble> font(new CCidFontDouble);
    const std::string cmap = GetParam().cmap;
    if (cmap.find(' ') == std::string::npos) {
        font->m_encoding = new CStandardCmapDouble(cmap, Adobe("Identity", 0));
    } else {
        font->m_encoding = new CCustomCmapDouble(cmap, Adobe("Identity", 0));
    }
    font->m_widths = GetParam().widths;
    CWidthsDecoder decoder;
    decoder.LoadFont(font, nullptr);
    EXPECT_EQ(Widths(decoder, GetParam().codes), GetParam().result);
}

// The first range to name a CID wins and later ones fill what is left: with 10 to 20 at 700
// followed by 5 to 15 at 300, CID 7 is 300 and CID 12 is 700. In LaterRangesFillTheGaps the final
// range 39 to 42 reaches just 39 and 42, since 40 and 41 are taken. A notdef range does supply a
// width, so code 05 gets the 250 of CID 1. CID 65536 takes the default 1000 and does not wrap
// round to the 5 of CID 0.
INSTANTIATE_TEST_SUITE_P(
    Fonts, WidthsDecoderTest,
    ::testing::Values(
        TWidthsCase{"Identity", "Identity-H", WidthTable(1000, {{1, 95, {500}}}), "0005 0100 FF00 00",
                    "500|1000|1000|80310002: Unable to decode text fragment."},
        TWidthsCase{"NotdefRange",
                    "beginnotdefrange <00> <1F> 1 endnotdefrange begincidrange <20> <21> 1 endcidrange",
                    WidthTable(1000, {{1, 1, {250}}}), "05 20 21 30",
                    "250|250|1000|80310002: Unable to decode text fragment."},
        TWidthsCase{"ExplicitRange", "begincidrange <0A> <0C> 10 endcidrange",
                    WidthTable(1000, {{10, 3, {100, 200, 300}}}), "0A 0B 0C", "100|200|300"},
        TWidthsCase{"OverlappingRangesFirstWins", "begincidrange <00> <FF> 0 endcidrange",
                    WidthTable(1000, {{10, 11, {700}}, {5, 11, {300}}, {0, 3, {1, 2, 3}}, {1, 1, {9}}}),
                    "07 0C 14 15 01", "300|700|700|1000|2"},
        TWidthsCase{"LaterRangesFillTheGaps", "begincidrange <00> <FF> 0 endcidrange",
                    WidthTable(1000, {{3, 1, {1}}, {5, 1, {2}}, {0, 11, {7}}, {40, 2, {8}}, {39, 4, {6}}}),
                    "02 03 04 05 0A 0B 27 28 29 2A", "7|1|7|2|7|1000|6|8|8|6"},
        TWidthsCase{"CidsAboveSixteenBitsTakeTheDefault", "begincidrange <00> <01> 65535 endcidrange",
                    WidthTable(1000, {{0, 2, {5}}, {65535, 1, {7}}}), "00 01", "7|1000"}),
    [](const ::testing::TestParamInfo<TWidthsCase>& info) { return info.param.name; });

// The middle number of the default metric is not used as given but replaced by half the CID's
// width: 1000 / 2 = 500 for CID 5, and 800 / 2 = 400 for CID 4 with the default width. A metric
// listed for a CID is returned unchanged, so its 450 stays.
TEST(VerticalMetricsDecoderTest, UsesTheVerticalMetricsElseHalfTheWidth) {
    const ZAZ::CObjectPtr<CCidFontDouble> font(new CCidFontDouble);
    // The CIDs of the cidrange count up with the code, but those of the notdefrange do not: all
    // codes from 20 to 2F give CID 7, and so both ends have the metric listed for CIDs 6 and 7.
    font->m_encoding = new CCustomCmapDouble(
        "begincidrange <00> <0F> 0 endcidrange beginnotdefrange <20> <2F> 7 endnotdefrange",
        Adobe("Identity", 0));
    font->m_widths = WidthTable(800, {{5, 1, {1000}}});
    font->m_vertical = CGlyphMetrics<CVerticalGlyphMetric>(CVerticalGlyphMetric{-1000, 0, 880});
    const CVerticalGlyphMetric listed{-900, 450, 870};
    font->m_vertical.AddConstantRange(6, 2, listed);
    CVerticalMetricsDecoder decoder;
    decoder.LoadFont(font, nullptr);
    const auto metricOf = [&](const std::string& hex) {
        const std::vector<unsigned char> bytes = Hex(hex);
        CBytes rest = Bytes(bytes);
        CVerticalGlyphMetric metric;
        decoder.DecodeChar(rest, metric);
        // EXPECT is needed here, as the ASSERT macros return without a value and do not compile in
        // a lambda that returns one.
        EXPECT_EQ(rest.size(), 0u);
        return metric;
    };
    EXPECT_EQ(metricOf("05"), (CVerticalGlyphMetric{-1000, 500, 880}));
    EXPECT_EQ(metricOf("04"), (CVerticalGlyphMetric{-1000, 400, 880}));
    EXPECT_EQ(metricOf("06"), listed);
    EXPECT_EQ(metricOf("07"), listed);
    EXPECT_EQ(metricOf("20"), listed) << "a notdef range takes the metric of its CID";
    EXPECT_EQ(metricOf("2F"), listed);
    // Code 40 is in neither range, so decoding throws.
    const std::vector<unsigned char> unknown = Hex("40");
    CBytes rest = Bytes(unknown);
    CVerticalGlyphMetric metric;
    EXPECT_THROW(decoder.DecodeChar(rest, metric), ZAZ::CError);
    EXPECT_EQ(rest.size(), 1u) << "nothing is taken from a refused code";
}

// The two CMaps disagree on code 41: the base gives CID 1, the CMap itself CID 0x41. The default
// width 1000 for 41 shows that the CMap itself had the last word; in the opposite order the result
// would be 250.
TEST(CmapEncodingTest, BasesThatCycleAreLoadedOnce) {
    const ZAZ::CObjectPtr<CCustomCmapDouble> first(
        new CCustomCmapDouble("begincidrange <00> <FF> 0 endcidrange", Adobe("Identity", 0)));
    const ZAZ::CObjectPtr<CCustomCmapDouble> second(
        new CCustomCmapDouble("begincidchar <41> 1 endcidchar", Adobe("Identity", 0)));
    first->m_base = second;
    second->m_base = first;
    const ZAZ::CObjectPtr<CCidFontDouble> font(new CCidFontDouble);
    font->m_encoding = first;
    font->m_widths = WidthTable(1000, {{1, 1, {250}}});
    CMessages messages;
    CWidthsDecoder decoder;
    decoder.LoadFont(font, &messages);
    EXPECT_EQ(Widths(decoder, "01 41"), "250|1000") << "the base is read first, the CMap itself last";
    first->m_base = nullptr;  // the doubles' cycle would leak
    EXPECT_EQ(messages.m_lines,
              std::vector<std::string>{"80310016: Limit of CMap exceeded: a base CMap used by itself."});
}

// CMaps made to exhaust time or memory, through the fuzz target's path (all
// three decoders): each ends, refusing what passes a limit.
std::string Repeated(const char* head, const char* format, int count, const char* tail) {
    // The format gets the running index and a second number between 4E00 and 9DFF. A format with
    // one placeholder uses just the index, since printf functions ignore surplus arguments. It
    // must expand to fewer than 64 characters, or the line is cut.
    std::string program = head;
    for (int i = 0; i < count; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, format, i, i % 0x5000 + 0x4E00);
        program += line;
    }
    return program + tail;
}

// The program is a std::string here, not a pointer as in the other case types, because most of the
// programs are built at run time by Repeated.
struct THostileCase {
    const char* name;
    std::string program;
};

class HostileCmapTest : public ::testing::TestWithParam<THostileCase> {};

// The return value 0 says little; the point is that the call comes back at all, without a crash
// and without running out of time or memory. What is refused and how it is reported is checked in
// the tests above.
TEST_P(HostileCmapTest, Ends) {
    const std::string& program = GetParam().program;
    EXPECT_EQ(DOC::Fuzzing::FuzzCmapDecoder(reinterpret_cast<const uint8_t*>(program.data()), program.size()),
              0);
}

// Each case strains a different resource: the list of multi-unit strings, the count of tables,
// rewriting all 65,536 two-byte codes 100 times, 10,000 refused codespaces, a single range of 2^32
// codes, and an array of 100,000 strings for a range of two codes.
INSTANTIATE_TEST_SUITE_P(
    Programs, HostileCmapTest,
    ::testing::Values(
        THostileCase{"TwoUnitBfchars", Repeated("beginbfchar\n", "<%06X> <0041%04X>\n", 70000, "endbfchar")},
        THostileCase{"FourByteCodesOfDistinctPrefixes",
                     Repeated("begincidchar\n", "<00%06X> %d\n", 70000, "endcidchar")},
        THostileCase{"WholeRangesOverAndOver",
                     Repeated("begincidrange\n", "<0000> <FFFF> %d\n", 100, "endcidrange")},
        THostileCase{"FiveByteCodespaces",
                     Repeated("begincodespacerange\n", "<00%08X> <FF%08X>\n", 10000, "endcodespacerange")},
        THostileCase{"WholeFourByteCidRange", "begincidrange <00000000> <FFFFFFFF> 0 endcidrange"},
        THostileCase{"LongArray",
                     Repeated("beginbfrange <00> <01> [", "<%04X%04X> ", 100000, "] endbfrange")}),
    [](const ::testing::TestParamInfo<THostileCase>& info) { return info.param.name; });

}  // namespace
}  // namespace DOC
