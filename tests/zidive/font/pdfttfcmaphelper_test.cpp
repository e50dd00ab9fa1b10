/*
 * Checks the step between cmap subtable records and lists of code ranges in both directions, and
 * the filling of CID-to-glyph maps from such records. Format0, Format4 and Format6 build records
 * in memory, which CTTFcmapHelper loads, or which FillCIDToGIDMap reads through Fill. In the other
 * direction ranges go in by Add and come out through StoreFormat4, StoreFormat0 or Store.
 * RangesOf, SegmentsOf and the two Text functions turn results into strings, so that a failed
 * comparison shows its codes, in decimal.
 */
#include "zidive/font/pdfttfcmaphelper.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ttf_support.h"
#include "zidive/object/pdfglyphlist.h"

namespace PDF {
namespace {

using TTF::CEncodingRecord;
using TRange = CTTFcmapHelper::TRange;

// One column of the four parallel format-4 arrays. With rangeOffset 0 the glyph is code + delta;
// otherwise rangeOffset is a distance in bytes from its own word to an entry of the glyph array.
struct TSegment {
    unsigned start, end;
    std::uint16_t delta, rangeOffset;
};

// Codes first to last shown with glyph, glyph + 1, ... by delta.
TSegment Codes(unsigned first, unsigned last, unsigned glyph) {
    // The difference may be negative and is kept modulo 2^16: codes from 0x20 with glyph 1 get
    // delta 0xFFE1, and 0x20 + 0xFFE1 wraps back to 1.
    return {first, last, static_cast<std::uint16_t>(glyph - first), 0};
}
TSegment One(unsigned code, unsigned glyph) {
    return Codes(code, code, glyph);
}

// A format-4 record of the segments given and the closing 0xFFFF one.
CEncodingRecord Format4(std::vector<TSegment> segments, std::vector<std::uint16_t> glyphs = {},
                        std::uint16_t platform = TTF::kPlatformWindows, std::uint16_t encoding = 1) {
    CEncodingRecord record;
    record.platformID = platform;
    record.encodingID = encoding;
    record.format = 4;
    // The closing segment maps 0xFFFF to glyph 0, as 0xFFFF + 1 wraps. It also adds a word to the
    // offset array, so a caller's rangeOffset has to count it.
    segments.push_back({0xFFFF, 0xFFFF, 1, 0});
    for (const TSegment& s : segments) {
        record.startCode.push_back(static_cast<std::uint16_t>(s.start));
        record.endCode.push_back(static_cast<std::uint16_t>(s.end));
        record.idDelta.push_back(s.delta);
        record.idRangeOffset.push_back(s.rangeOffset);
    }
    record.segCountX2 = static_cast<std::uint16_t>(2 * segments.size());
    // The size has to be read before the move on the next line empties glyphs.
    record.glyphCount = static_cast<std::uint16_t>(glyphs.size());
    record.glyphIdArray = std::move(glyphs);
    return record;
}

CEncodingRecord Format6(unsigned firstCode, std::vector<std::uint16_t> glyphs,
                        std::uint16_t platform = TTF::kPlatformWindows, std::uint16_t encoding = 1) {
    CEncodingRecord record;
    record.platformID = platform;
    record.encodingID = encoding;
    record.format = 6;
    // Format 6 stores no codes beyond the first: glyphs[i] belongs to firstCode + i.
    record.firstCode = static_cast<std::uint16_t>(firstCode);
    record.glyphCount = static_cast<std::uint16_t>(glyphs.size());
    record.glyphIdArray = std::move(glyphs);
    return record;
}

CEncodingRecord Format0(std::vector<std::pair<unsigned, std::uint16_t>> codes,
                        std::uint16_t platform = TTF::kPlatformMacintosh, std::uint16_t encoding = 0) {
    CEncodingRecord record;
    record.platformID = platform;
    record.encodingID = encoding;
    record.format = 0;
    // Codes that are not given keep glyph 0. The index in the loop below is not checked, so codes
    // have to be below 256.
    record.glyphIdArray.assign(256, 0);
    for (const auto& [code, glyph] : codes) record.glyphIdArray[code] = glyph;
    return record;
}

std::vector<TRange> RangesOf(const CTTFcmapHelper& helper) {
    std::vector<TRange> ranges;
    // Keeps the helper's own order; a test that wants ranges sorted or joined calls Sort() and
    // Reduce() beforehand.
    for (int i = 0; i < helper.GetCount(); ++i) ranges.push_back(helper[i]);
    return ranges;
}

// Writes each range as first-last>glyph with a blank after it: 0x41 with glyph 6 gives "65-65>6 ".
// An empty list gives an empty string.
std::string Text(const std::vector<TRange>& ranges) {
    std::string text;
    for (const TRange& r : ranges)
        text += std::to_string(r.first) + "-" + std::to_string(r.last) + ">" + std::to_string(r.glyph) + " ";
    return text;
}

std::vector<TSegment> SegmentsOf(const CEncodingRecord& record) {
    std::vector<TSegment> segments;
    // segCountX2 holds twice the number of segments, the closing one included.
    for (std::size_t i = 0; i < record.segCountX2 / 2u; ++i)
        segments.push_back(
            {record.startCode[i], record.endCode[i], record.idDelta[i], record.idRangeOffset[i]});
    return segments;
}

std::string Text(const std::vector<TSegment>& segments) {
    std::string text;
    for (const TSegment& s : segments)
        text += std::to_string(s.start) + "-" + std::to_string(s.end) + " d" + std::to_string(s.delta) +
                " o" + std::to_string(s.rangeOffset) + "; ";
    return text;
}

TEST(TTFcmapHelperTest, GetGlyphFollowsDeltaOrGlyphArray) {
    // Segment 0 by delta; segment 1 through the array (its offset reaches
    // entry 0 from its own word: 3 words of 4 segments); segment 2 offset
    // beyond the array.
    const CEncodingRecord record =
        Format4({{0x20, 0x22, 5, 0}, {0x41, 0x43, 2, 6}, {0x50, 0x50, 0, 0x100}}, {7, 0, 9});
    struct Case {
        std::size_t segment;
        std::uint16_t code, glyph;
    };
    // In segment 1 code 0x41 reads entry 7 and adds delta 2, giving 9, and 0x43 gives 9 + 2 = 11.
    // An entry of 0 means no glyph, so 0x42 stays 0 and does not become 2.
    const Case cases[] = {
        {0, 0x20, 0x25}, {0, 0x22, 0x27},
        {1, 0x41, 9},    {1, 0x42, 0} /* empty entry */,
        {1, 0x43, 11},   {2, 0x50, 0} /* outside the array */,
    };
    for (const Case& c : cases) EXPECT_EQ(record.GetGlyph(c.segment, c.code), c.glyph) << c.code;
    // Delta arithmetic wraps at 2^16.
    EXPECT_EQ(Format4({{0x20, 0x20, 0xFFE3, 0}}).GetGlyph(0, 0x20), 3);
}

TEST(TTFcmapHelperTest, StoreFormat4BuildsDeltaAndArraySegments) {
    std::vector<TRange> ascii;
    // 95 ranges of one code each, glyphs 3 to 97, which must come out as one segment with delta
    // 0xFFE3, that is -29.
    for (unsigned code = 0x20; code <= 0x7E; ++code)
        ascii.push_back({static_cast<unsigned short>(code), static_cast<unsigned short>(code),
                         static_cast<unsigned short>(code - 0x1D)});
    struct Case {
        const char* what;
        std::vector<TRange> ranges;
        std::vector<TSegment> segments;
        std::vector<std::uint16_t> glyphs;
    };
    // A segment takes 8 bytes and an array entry 2. For the short run one array segment costs 8 +
    // 3 x 2 = 14 bytes against 16 for two delta segments; for the 17 codes of the long run it
    // would cost 42 against 16. Offsets count words to the end of the offset array, then entries
    // already used: with three segments the first gets 3 x 2 = 6 and the second 2 x 2 + 2 x 2 = 8.
    const Case cases[] = {
        {"one run of single codes", ascii, {{0x20, 0x7E, 0xFFE3, 0}, {0xFFFF, 0xFFFF, 1, 0}}, {}},
        {"a short run breaking its sequence",
         {{0x41, 0x41, 10}, {0x42, 0x42, 30}, {0x43, 0x43, 31}},
         {{0x41, 0x43, 0, 4}, {0xFFFF, 0xFFFF, 1, 0}},
         {10, 30, 31}},
        {"a long run stays delta",
         {{0x20, 0x2F, 1}, {0x30, 0x30, 500}},
         {Codes(0x20, 0x2F, 1), One(0x30, 500), {0xFFFF, 0xFFFF, 1, 0}},
         {}},
        {"array segments count their offsets",
         {{0x10, 0x10, 1}, {0x11, 0x11, 9}, {0x40, 0x40, 2}, {0x41, 0x41, 8}},
         {{0x10, 0x11, 0, 6}, {0x40, 0x41, 0, 8}, {0xFFFF, 0xFFFF, 1, 0}},
         {1, 9, 2, 8}},
        {"one of two ranges of one first code",
         {{0x41, 0x41, 5}, {0x41, 0x41, 5}},
         {One(0x41, 5), {0xFFFF, 0xFFFF, 1, 0}},
         {}},
        {"nothing", {}, {{0xFFFF, 0xFFFF, 1, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTTFcmapHelper helper;
        for (const TRange& r : c.ranges) helper.Add(r.first, r.last, r.glyph);
        // Starts from a filled format-6 record, so glyphs left over from it would show up in the
        // comparisons.
        CEncodingRecord record = Format6(0, {1, 2, 3});
        ASSERT_TRUE(helper.StoreFormat4(record));
        EXPECT_EQ(record.format, 4);
        EXPECT_EQ(Text(SegmentsOf(record)), Text(c.segments));
        EXPECT_EQ(record.glyphIdArray, c.glyphs);
        EXPECT_EQ(record.glyphCount, c.glyphs.size());
    }
}

// Codes mapped one by one to glyphs that break every sequence, read back
// through the subtable built from them.
TEST(TTFcmapHelperTest, StoredFormat4ReadsBackEveryCode) {
    CTTFcmapHelper helper;
    // int leaves room for -1 as "not mapped", which no 16-bit glyph can equal.
    std::array<int, 0x10000> expected;
    expected.fill(-1);
    // Multiples of 7 are followed by a gap of two codes, and multiples of 11 leave the sequence:
    // 0x20 gives 1, 0x21 gives 33 x 13 = 429, 0x22 gives 3.
    for (unsigned code = 0x20; code < 0x3000; code += (code % 7 == 0 ? 3 : 1)) {
        const auto glyph = static_cast<unsigned short>(code % 11 == 0 ? code * 13 % 4000 : code - 0x1F);
        helper.Add(static_cast<unsigned short>(code), static_cast<unsigned short>(code), glyph);
        expected[code] = glyph;
    }
    CEncodingRecord record;
    ASSERT_TRUE(helper.StoreFormat4(record));
    std::array<int, 0x10000> found;
    found.fill(-1);
    ForEachFormat4Code(record, 0, 0xFFFF, [&](unsigned code, std::uint16_t glyph) { found[code] = glyph; });
    // Comparing the whole arrays also catches codes reported too many: 0xFFFF of the closing
    // segment has to stay -1.
    EXPECT_EQ(found, expected);
}

// Separate codes each need a segment of 8 bytes; a subtable passing 65,535
// bytes cannot be written, neither by segments nor by array entries.
TEST(TTFcmapHelperTest, StoreFormat4RefusesWhatSixteenBitsCannotHold) {
    // Codes two apart cannot share a delta segment. With the closing segment, 8,189 codes make 16
    // + 8 x 8,190 = 65,536 bytes, one too many, and 8,188 codes make 65,528.
    const auto separate = [](unsigned count) {
        CTTFcmapHelper helper;
        for (unsigned i = 0; i < count; ++i)
            helper.Add(static_cast<unsigned short>(2 * i), static_cast<unsigned short>(2 * i), 1);
        return helper;
    };
    CTTFcmapHelper entries;  // one array segment of 40,000 entries
    // The glyph moves by 7, or falls back by 993, from code to code, so no two codes share a
    // delta. One array segment would need 80,000 bytes for its entries, and single segments even
    // more.
    for (unsigned i = 0; i < 40000; ++i)
        entries.Add(static_cast<unsigned short>(i), static_cast<unsigned short>(i),
                    static_cast<unsigned short>(i * 7 % 1000));
    CTTFcmapHelper tooMany = separate(8189);  // 16 + 8 x 8,190 bytes
    for (CTTFcmapHelper* helper : {&tooMany, &entries}) {
        CEncodingRecord record = Format6(0x20, {1, 2, 3});
        EXPECT_FALSE(helper->StoreFormat4(record));
        // A refusal leaves the record as it was, so the caller can still use it or try another
        // format.
        EXPECT_EQ(record.format, 6);
        EXPECT_EQ(record.glyphIdArray.size(), 3u);
    }
    CTTFcmapHelper most = separate(8188);
    CEncodingRecord record;
    ASSERT_TRUE(most.StoreFormat4(record));
    EXPECT_EQ(record.segCountX2, 2 * 8189);
}

TEST(TTFcmapHelperTest, StoreFormat0TakesOneByteCodes) {
    CTTFcmapHelper symbols;
    // These codes begin above 0xFF, so format 0 has no place for any of them, and the record keeps
    // its old format.
    symbols.Add(0xF020, 0xF07E, 3);
    CEncodingRecord record = Format6(0x20, {1});
    EXPECT_FALSE(symbols.StoreFormat0(record));
    EXPECT_EQ(record.format, 6);

    CTTFcmapHelper edge;
    // A range that begins within one byte is accepted and cut off: 0xF0 gets 40, 0xFF gets 40 + 15
    // = 55, and 0x100 is dropped.
    edge.Add(0xF0, 0x100, 40);
    ASSERT_TRUE(edge.Store(record, 0));
    EXPECT_EQ(record.format, 0);
    ASSERT_EQ(record.glyphIdArray.size(), 256u);
    EXPECT_EQ(record.glyphIdArray[0xEF], 0);
    EXPECT_EQ(record.glyphIdArray[0xF0], 40);
    EXPECT_EQ(record.glyphIdArray[0xFF], 55);
    // Store takes the format as its second argument and refuses 6.
    EXPECT_FALSE(edge.Store(record, 6));
}

TEST(TTFcmapHelperTest, AddReplacesAndReduceJoins) {
    CTTFcmapHelper helper;
    helper.Add(0x41, 0x41, 5);
    helper.Add(0x30, 0x32, 1);
    helper.Add(0x41, 0x41, 6, true);  // the later glyph of 0x41 wins
    helper.Add(0x33, 0x33, 4);        // continues 0x30-0x32
    helper.Add(0x31, 0x31, 9);        // inside the range kept before it
    helper.Add(0x50, 0x4F, 1);        // inverted: never enters
    // The ranges were added out of order, so sorting comes first. Then 0x33 with glyph 4 joins
    // 0x30-0x32, because 1 + 3 = 4, and 0x31 with glyph 9 drops out, being covered already.
    helper.Sort();
    helper.Reduce();
    EXPECT_EQ(Text(RangesOf(helper)), "48-51>1 65-65>6 ");
}

TEST(TTFcmapHelperTest, LoadReadsEveryModelledFormat) {
    CEncodingRecord format2;
    format2.format = 2;
    format2.subHeaderKeys.assign(256, 0);
    format2.subHeaderKeys[0x81] = 8;    // two-byte codes 0x81xx through subheader 1
    format2.subHeaderKeys[0x82] = 16;   // subheader 2 does not exist
    format2.subHeaderKeys[0x83] = 800;  // nor does subheader 100
    format2.subHeaderCount = 2;
    // Subheader 0: one-byte codes 0x41 and 0x42 at entries 0 and 1; its
    // offset word lies 16 - 6 = 10 bytes before the array.
    // Subheader 1: second bytes 0x40 to 0x43 from entry 2, the last entry
    // beyond the array; its offset word lies 2 bytes before the array.
    format2.subHeaders = {{0x41, 2, 0, 10}, {0x40, 4, 1, 2 + 4}};
    // With delta 1 subheader 1 turns entry 20 into glyph 21 at 0x8140 and entry 22 into 23 at
    // 0x8142. Entry 0 gives no range for 0x8141, and 0x8143 would read a sixth entry, which does
    // not exist.
    format2.glyphIdArray = {7, 8, 20, 0, 22};
    format2.glyphCount = 5;
    CEncodingRecord format2Hostile = format2;
    format2Hostile.subHeaders[1] = {0x00, 0xFFFF, 0, 0xFFFE};  // every entry outside the array

    struct Case {
        const char* what;
        CEncodingRecord record;
        const char* ranges;
    };
    // Overlapping format-4 segments give a code to the earlier one: 0x41-0x45 is taken first, so
    // the segment from 0x43 supplies just 0x46 and 0x47, with 70 + 2 = 72. An inverted segment
    // adds nothing. A zero in a format-4 array is kept as a range with glyph 0, unlike in format
    // 2. Format 6 from 0xFFFE has codes for two of its three glyphs.
    const Case cases[] = {
        {"format 0", Format0({{0x41, 3}}), nullptr},
        {"format 2", format2, "65-65>7 66-66>8 33088-33088>21 33090-33090>23 "},
        {"format 2, subheader offsets outside the array", format2Hostile, "65-65>7 66-66>8 "},
        {"format 4, inverted and overlapping segments",
         Format4({{0x30, 0x20, 1, 0}, {0x41, 0x45, 1, 0}, {0x43, 0x47, 2, 0}, {0x44, 0x44, 0, 10}}),
         "65-69>66 70-71>72 "},
        {"format 4 through the array", Format4({{0x41, 0x42, 0, 4}}, {0, 9}), "65-65>0 66-66>9 "},
        {"format 6", Format6(0xFFFE, {4, 5, 6}), "65534-65534>4 65535-65535>5 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTTFcmapHelper helper;
        ASSERT_TRUE(helper.Load(c.record));
        if (c.ranges != nullptr) {
            EXPECT_EQ(Text(RangesOf(helper)), c.ranges);
        } else {
            // Format 0 loads as one range per code, glyph 0 included, so index and code agree and
            // helper[0x41] is code 0x41.
            ASSERT_EQ(helper.GetCount(), 256);
            EXPECT_EQ(Text({helper[0x41]}), "65-65>3 ");
        }
    }

    CTTFcmapHelper refused;
    CEncodingRecord format12;
    format12.format = 12;
    EXPECT_FALSE(refused.Load(format12));
    // A format-2 record without its subheader keys is refused like an unknown format, and neither
    // adds a range.
    CEncodingRecord bare2;
    bare2.format = 2;
    EXPECT_FALSE(refused.Load(bare2));
    EXPECT_EQ(refused.GetCount(), 0);
}

// A format-2 subtable as fontTools writes it: one-byte codes through
// subheader 0, two-byte codes 0x81xx through their own.
TEST(TTFcmapHelperTest, LoadReadsAWrittenFormat2Subtable) {
    TTF::CTTF font;
    std::ifstream file(CVRN_TEST_DATA_DIR + "/fontprogram/cmap-format2-windows.ttf", std::ios::binary);
    ASSERT_TRUE(TTF::Testing::ReadFont(font, TTF::Testing::TBytes(std::istreambuf_iterator<char>(file), {})));
    ASSERT_EQ(font.m_cmap.m_records.size(), 1u);
    CTTFcmapHelper helper;
    ASSERT_TRUE(helper.Load(font.m_cmap.m_records[0]));
    helper.Sort();
    helper.Reduce();
    // 33089-33090 are the two-byte codes 0x8141 and 0x8142 with glyphs 3 and 4, joined by
    // Reduce().
    EXPECT_EQ(Text(RangesOf(helper)), "32-32>1 49-49>5 65-65>2 33089-33090>3 ");
}

// 8,000 segments over every code cost one visit per code, not per segment
// and code.
TEST(TTFcmapHelperTest, HostileSegmentsAreVisitedOnce) {
    // All the segments cover the same codes 0 to 0xFFFE, and every second one goes through the
    // glyph array. Visiting each pair of segment and code would take over 500 million steps.
    std::vector<TSegment> segments(8000, TSegment{0, 0xFFFE, 0, 0});
    for (std::size_t i = 0; i < segments.size(); i += 2) segments[i].rangeOffset = 2;
    const CEncodingRecord record = Format4(segments, std::vector<std::uint16_t>(20000, 3));
    CTTFcmapHelper helper;
    ASSERT_TRUE(helper.Load(record));
    EXPECT_EQ(helper.GetCount(), 0xFFFF);  // every code once, through segment 0's array
    int visits = 0;
    ForEachFormat4SymbolCode(record, [&visits](unsigned, std::uint16_t) { ++visits; });
    // 512 is twice 256: the codes 0 to 0xFF and the symbol codes 0xF000 to 0xF0FF, once each.
    EXPECT_EQ(visits, 512);
}

TEST(TTFcmapHelperTest, AreRangesSymbolic) {
    CTTFcmapHelper helper;
    // With no ranges there is nothing to contradict it, so an empty helper counts as symbolic. A
    // single range reaching 0xF100 is enough to change the answer.
    EXPECT_TRUE(AreRangesSymbolic(helper));
    helper.Add(0xF020, 0xF0FF, 1);
    EXPECT_TRUE(AreRangesSymbolic(helper));
    helper.Add(0xF0FF, 0xF100, 1);
    EXPECT_FALSE(AreRangesSymbolic(helper));
}

std::vector<unsigned short> Fill(const CEncodingRecord& record, int n, bool symbolic,
                                 const std::vector<const char*>& names, bool* unresolved = nullptr,
                                 std::vector<unsigned short> map = {}) {
    // 0xFFFF marks an entry as empty. A map passed in keeps its values and needs at least n
    // entries.
    if (map.empty()) map.assign(static_cast<std::size_t>(n), 0xFFFF);
    const bool result =
        FillCIDToGIDMap(n, map.data(), record, 100, symbolic, names.empty() ? nullptr : names.data());
    if (unresolved) *unresolved = result;
    return map;
}

TEST(TTFcmapHelperTest, FillCIDToGIDMapByGlyphName) {
    // Codes 0 to 3 named A, Euro, a name in no list, .notdef; code 4 unnamed.
    const std::vector<const char*> names = {"A", "Euro", "nosuchglyph", ".notdef", nullptr};
    constexpr unsigned short kNone = 0xFFFF;
    struct Case {
        const char* what;
        CEncodingRecord record;
        std::vector<unsigned short> map;
        bool unresolved;
    };
    // The name leads to a different code in each kind of subtable: Euro is 0x20AC in Unicode, 0xDB
    // in Mac OS Roman and 0x80 in WinAnsi. Code 3 gets glyph 0 from the name .notdef without any
    // entry in the subtable. Where names are not used, as in (3,10), code 3 takes its glyph by
    // position, 31. The returned flag is true in the cases that go by name and false in the last
    // three.
    const Case cases[] = {
        {"(3,1) format 4 by Unicode",
         Format4({One(0x41, 10), One(0x20AC, 11)}),
         {10, 11, kNone, 0, kNone},
         true},
        {"(3,1) format 4, glyph beyond the font",
         Format4({One(0x41, 200)}),
         {kNone, kNone, kNone, 0, kNone},
         true},
        {"(1,0) format 4 by Mac OS Roman code",
         Format4({One(0x41, 12), One(0xDB, 13)}, {}, 1, 0),
         {12, 13, kNone, 0, kNone},
         true},
        {"(3,1) format 6 by Unicode", Format6(0x40, {1, 14}), {14, kNone, kNone, 0, kNone}, true},
        {"(1,0) format 0 by Mac OS Roman code",
         Format0({{0x41, 15}, {0xDB, 16}}),
         {15, 16, kNone, 0, kNone},
         true},
        {"(3,1) format 0 by WinAnsi code",
         Format0({{0x41, 15}, {0x80, 17}}, 3, 1),
         {15, 17, kNone, 0, kNone},
         true},
        {"(3,0) format 4 by code",
         Format4({Codes(0xF041, 0xF042, 20)}, {}, 3, 0),
         {kNone, kNone, kNone, kNone, kNone},
         false},
        {"(3,10) format 6 by position", Format6(2, {30, 31, 32}, 3, 10), {kNone, kNone, 30, 31, 32}, false},
        {"(0,3) format 4", Format4({One(0x41, 10)}, {}, 0, 3), {kNone, kNone, kNone, kNone, kNone}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool unresolved = false;
        EXPECT_EQ(Fill(c.record, 5, false, names, &unresolved), c.map);
        EXPECT_EQ(unresolved, c.unresolved);
    }
    // The symbol subtable fills by low byte, the code's name unused.
    const std::vector<unsigned short> symbols =
        Fill(Format4({Codes(0xF041, 0xF042, 20)}, {}, 3, 0), 0x50, false, names);
    EXPECT_EQ(symbols[0x41], 20);
    EXPECT_EQ(symbols[0x42], 21);
    // Without names nothing is filled.
    EXPECT_EQ(Fill(Format4({One(0x41, 10)}), 2, false, {}), (std::vector<unsigned short>{kNone, kNone}));
}

TEST(TTFcmapHelperTest, FillCIDToGIDMapSymbolicFillsEmptyEntriesByLowByte) {
    constexpr unsigned short kNone = 0xFFFF;
    CEncodingRecord format2;
    format2.format = 2;
    struct Case {
        const char* what;
        CEncodingRecord record;
        std::vector<unsigned short> map;  // entries 0x40 to 0x43
    };
    // The format-6 record starts at 0xF040, whose low byte 0x40 is filled already, so glyph 50 is
    // dropped and 51 goes to 0x41. Format 0 writes the glyph 0 of its unset code 0x43, while a
    // glyph beyond the font leaves the entry at 0xFFFF. Format 2 fills nothing here.
    const Case cases[] = {
        // 0x41 and 0xF041 share entry 0x41: the first segment's stays; 0x141
        // is no symbol code; 0x43 names a glyph beyond the font.
        {"format 4",
         Format4({One(0x41, 1), One(0x141, 7), Codes(0xF041, 0xF042, 3), One(0x43, 200)}),
         {99, 1, 4, kNone}},
        {"format 6", Format6(0xF040, {50, 51, 52, 200}), {99, 51, 52, kNone}},
        {"format 0", Format0({{0x41, 60}, {0x42, 61}}), {99, 60, 61, 0}},
        {"format 2", format2, {99, kNone, kNone, kNone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 0x44 entries end at index 0x43, so the comparison below looks at the last four.
        std::vector<unsigned short> map(0x44, kNone);
        map[0x40] = 99;  // filled already: stays
        const std::vector<unsigned short> filled = Fill(c.record, 0x44, true, {}, nullptr, map);
        EXPECT_EQ(std::vector<unsigned short>(filled.begin() + 0x40, filled.end()), c.map);
    }
}

TEST(TTFcmapHelperTest, Searches) {
    EXPECT_EQ(GetGlyphIndex(nullptr), -1);
    EXPECT_EQ(GetGlyphIndex("nosuchglyph"), -1);
    for (const char* name : {".notdef", "A", "Euro", "zukatakana"}) {
        const int index = GetGlyphIndex(name);
        // The index is used on g_szGlyph in the next line, so a name that was not found has to
        // stop the test here.
        ASSERT_GE(index, 0) << name;
        EXPECT_STREQ(g_szGlyph[index], name);
    }
    const SMapping mappings[] = {{10, -5}, {11, 0}, {12, 7}, {13, 40}};
    // Compares addresses: Find returns the element of the array itself and not a copy.
    for (const SMapping& m : mappings) EXPECT_EQ(Find(mappings, 4, m.m_key), &m);
    // These values fall below, between and above -5, 0, 7 and 40 in the second column.
    for (int key : {-6, 1, 41}) EXPECT_EQ(Find(mappings, 4, key), nullptr);
    // With a count of 0 the array is not searched, although it holds a 0.
    EXPECT_EQ(Find(mappings, 0, 0), nullptr);
}

}  // namespace
}  // namespace PDF
