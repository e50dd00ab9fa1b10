/*
 * Checks CFontProgramTrueType on fonts built in memory, and then on font files written for PDF
 * fonts and read back. Most tests set table fields directly through CProgram, call one of the
 * program's lookups, setters or preparation steps, and compare the fields of m_ttf afterwards with
 * values worked out by hand. Format4 builds cmap subtables and Glyph looks codes up in them, so a
 * test can compare code to glyph mappings before and after a conversion. The last two tests go
 * through CFont::Write by way of WriteFontFile and hand the resulting bytes to ots-sanitize, and
 * in one case to fontTools. Argument 1, 2 or 4 of OnUpdateForPdf selects preparation for a CID
 * font, a non-symbolic simple font or a symbolic one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "font_support.h"
#include "hang_bound.h"
#include "radeze/bsememorystream.h"
#include "ttf_support.h"
#include "zidive/font/pdffontprogram.h"

namespace PDF {
namespace {

using TTF::Testing::Narrow;
using TTF::Testing::ReadFile;
using TTF::Testing::Utf16;
using TBytes = std::vector<unsigned char>;

// Lengths that make the OS/2 and post fields count as present.
constexpr std::uint32_t kOs2Length = 96;
constexpr std::uint32_t kPostLength = 32;

// Sets just the three values that identify a subtable. The record maps no codes, which is enough
// for tests that look only at how subtables are chosen, kept or dropped.
TTF::CEncodingRecord Record(std::uint16_t platform, std::uint16_t encoding, std::uint16_t format = 4) {
    TTF::CEncodingRecord record;
    record.platformID = platform;
    record.encodingID = encoding;
    record.format = format;
    return record;
}

// A format-4 record of the segments (start, end, idDelta, idRangeOffset)
// and the final segment.
struct CSegment {
    // The glyph is code plus delta modulo 65536 while offset is 0, so 0x20 with delta 0xFFE3 gives
    // 3. A nonzero offset counts bytes from the segment's own idRangeOffset entry: with one
    // segment and the final one there are two entries, so offset 4 from the first lands on
    // glyphIdArray[0].
    std::uint16_t start, end, delta, offset;
};
// Takes the segments by value because the final segment is appended to them; callers therefore
// must not list it themselves. The segments are stored in the order given, unsorted and unchecked,
// which lets tests pass overlapping or inverted ones.
TTF::CEncodingRecord Format4(std::uint16_t platform, std::uint16_t encoding, std::vector<CSegment> segments,
                             std::vector<std::uint16_t> glyphs = {}) {
    TTF::CEncodingRecord record = Record(platform, encoding);
    // Delta 1 maps 0xFFFF to glyph 0, as 0xFFFF + 1 wraps around in 16 bits.
    segments.push_back({0xFFFF, 0xFFFF, 1, 0});
    for (const CSegment& segment : segments) {
        record.startCode.push_back(segment.start);
        record.endCode.push_back(segment.end);
        record.idDelta.push_back(segment.delta);
        record.idRangeOffset.push_back(segment.offset);
    }
    // The format stores twice the number of segments, the final one included, so a single segment
    // passed by a test gives 4.
    record.segCountX2 = static_cast<std::uint16_t>(2 * segments.size());
    // The count must be taken before the array is moved away in the next statement.
    record.glyphCount = static_cast<std::uint16_t>(glyphs.size());
    record.glyphIdArray = std::move(glyphs);
    return record;
}

// The glyph of code in a format-4 record: that of the first segment holding
// it.
std::uint16_t Glyph(const TTF::CEncodingRecord& record, unsigned code) {
    // Stops one short of segCountX2 / 2 to leave out the final segment. With segCountX2 at 0 the
    // condition fails at once, so a record without segments gives glyph 0.
    for (std::size_t i = 0; i + 1 < record.segCountX2 / 2U; ++i)
        if (record.startCode[i] <= code && code <= record.endCode[i])
            return record.GetGlyph(i, static_cast<std::uint16_t>(code));
    return 0;
}

// A program whose font holds what a test sets, with 2048 units per em.
class CProgram : public CFontProgramTrueType {
public:
    // Without records the font has no cmap subtable. The count is taken from m_records, since the
    // parameter is empty once it has been moved from.
    explicit CProgram(std::vector<TTF::CEncodingRecord> records = {}) {
        m_ttf.m_head.unitsPerEm = 2048;
        m_ttf.m_maxp.numGlyphs = 10;
        m_ttf.m_cmap.m_records = std::move(records);
        m_ttf.m_cmap.numTables = static_cast<std::uint16_t>(m_ttf.m_cmap.m_records.size());
    }
};

// The expected numbers are positions in the list of records, with -1 for no usable subtable. Each
// program gets its own copy of the records, so a lookup cannot change the table of cases.
TEST(TrueTypeProgramTest, SubtableChoice) {
    struct Case {
        const char* what;
        std::vector<TTF::CEncodingRecord> records;
        int unicode, symbol;
        unsigned int symbolFlags;  // the Symbolic and Nonsymbolic flags
    };
    // The index and the flag are decided separately: with (3, 0) and (0, 3) the Unicode lookup
    // finds record 1, yet the font is flagged symbolic. A lone Macintosh subtable serves both
    // lookups and is flagged non-symbolic.
    const Case cases[] = {
        {"none", {}, -1, -1, 4},
        {"symbol and unicode", {Record(3, 0), Record(3, 1)}, 1, 0, 32},
        {"mac only", {Record(1, 0)}, 0, 0, 32},
        {"unicode platform before symbol", {Record(3, 0), Record(0, 3)}, 1, 0, 4},
        {"unicode of format 12 only", {Record(3, 10, 12)}, -1, -1, 4},
        // The format plays no part in the choice, but in the flags.
        {"windows unicode of format 12", {Record(1, 0), Record(3, 1, 12)}, 1, 0, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CProgram program(c.records);
        EXPECT_EQ(program.GetEncodingIndex(false), c.unicode);
        EXPECT_EQ(program.GetEncodingIndex(true), c.symbol);
        // 36 is 4 | 32, so other flags, such as that for serifs, do not disturb the comparison.
        EXPECT_EQ(program.OnGetFlags() & 36, c.symbolFlags);
    }
    // Two subtables of the same platform and encoding: the one of format 4 is found although that
    // of format 12 comes first.
    CProgram program({Record(3, 1, 12), Record(3, 1, 4)});
    EXPECT_EQ(program.FindCMap(TTF::kWindowsUnicodeBmp), 1);
    EXPECT_EQ(program.FindCMap(TTF::kWindowsSymbol), -1);
}

TEST(TrueTypeProgramTest, FlagsFromStyleClassAndPost) {
    struct Case {
        std::int16_t familyClass;
        std::uint16_t macStyle;
        std::uint32_t isFixedPitch, italicAngle;
        unsigned int flags;
    };
    // The class is the high byte of sFamilyClass: 8 is sans serif and gives no bit, 10 is script
    // and gives 8. The field is signed, so 0x8000 is a negative class and must still end up as
    // unclassified. Italic (64) comes from bit 2 of macStyle or from a nonzero post angle;
    // 0xFFF40000 is -12 in 16.16 fixed point.
    const Case cases[] = {
        {0x0000, 0, 0, 0, 2 | 32},  // no classification counts as serif
        {0x0800, 0, 0, 0, 32},
        {0x0A05, 0, 0, 0, 8 | 32},
        {static_cast<std::int16_t>(0x8000), 0, 0, 0, 2 | 32},
        {0x0800, 2, 0, 0, 64 | 32},
        {0x0800, 0, 1, 0xFFF40000, 1 | 64 | 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.familyClass);
        CProgram program({Record(3, 1)});
        program.m_ttf.m_os2.Alloc(kOs2Length);
        program.m_ttf.m_os2.sFamilyClass = c.familyClass;
        program.m_ttf.m_head.macStyle = c.macStyle;
        program.m_ttf.m_post.Alloc(kPostLength);
        program.m_ttf.m_post.isFixedPitch = c.isFixedPitch;
        program.m_ttf.m_post.italicAngle = c.italicAngle;
        EXPECT_EQ(program.OnGetFlags(), c.flags);
    }
    // Without OS/2 fields no class is known.
    CProgram bare({Record(3, 1)});
    // The class field is 0 here as in the first case above, but as the table holds no data the
    // serif bit stays off: 32, not 34.
    EXPECT_EQ(bare.OnGetFlags(), 32U);
}

// Font units become thousandths of an em by value * 1000 / 2048. The fields are filled first and
// the tables allocated later, so the same values can be seen being ignored and then used.
TEST(TrueTypeProgramTest, DescriptorValues) {
    CProgram program;
    TTF::CTTF& font = program.m_ttf;
    font.m_hhea.ascender = 1854;
    font.m_hhea.descender = -434;
    font.m_hhea.lineGap = 67;
    font.m_head.xMin = -1021;
    font.m_head.yMin = -1;
    font.m_head.xMax = 2577;
    font.m_head.yMax = 1855;
    font.m_os2.sCapHeight = 1467;
    font.m_os2.sxHeight = 1062;
    font.m_os2.usWeightClass = 300;
    font.m_head.macStyle = 0x41;  // bold, extended

    // Metrics truncate, the box rounds (halves away from zero).
    EXPECT_EQ(program.OnGetAscent(), 905);
    // -434 gives -211.9, which truncates towards zero to -211; rounding would give -212. Likewise
    // the line gap of 67 gives 32.7 and reads as 32.
    EXPECT_EQ(program.OnGetDescent(), -211);
    EXPECT_EQ(program.OnGetLeading(), 32);
    ZAZ::CRect box;
    ASSERT_TRUE(program.OnGetFontBBox(box));
    // -1021 gives -498.5 and rounds to -499, while -1 gives -0.49 and rounds to 0. The top, 1855,
    // gives 905.8 and so 906, one more than the truncated ascent of nearly the same height.
    EXPECT_EQ(box.left, -499);
    EXPECT_EQ(box.bottom, 0);
    EXPECT_EQ(box.right, 1258);
    EXPECT_EQ(box.top, 906);
    CTransformMatrix matrix;
    ASSERT_TRUE(program.OnGetFontMatrix(matrix));
    EXPECT_DOUBLE_EQ(matrix.a, 1.0 / 2048);
    EXPECT_DOUBLE_EQ(matrix.d, 1.0 / 2048);
    EXPECT_STREQ(program.OnGetFontStretch(), "Expanded");

    // OS/2 values count only when the table holds them.
    EXPECT_EQ(program.OnGetCapHeight(), 0);
    // With no OS/2 data the weight falls back on the bold bit of macStyle, giving 700; once the
    // table is allocated, usWeightClass takes over with 300.
    EXPECT_EQ(program.OnGetFontWeight(), 700);
    font.m_os2.Alloc(kOs2Length);
    EXPECT_EQ(program.OnGetCapHeight(), 716);
    EXPECT_EQ(program.OnGetXHeight(), 518);
    EXPECT_EQ(program.OnGetFontWeight(), 300);
    // Also once the table was changed and waits to be rebuilt.
    font.AddTable(TTF::MakeTag('O', 'S', '/', '2'), &font.m_os2);
    // Clear drops the table's bytes but leaves its fields, and the directory entry added just
    // before still marks the table as part of the font. Without that distinction the weight would
    // fall back to 700 between a change and the rebuild.
    font.m_os2.Clear();
    EXPECT_EQ(program.OnGetFontWeight(), 300);

    // The italic angle in degrees with one decimal.
    EXPECT_EQ(program.OnGetItalicAngle(), 0);  // no post header
    font.m_post.Alloc(kPostLength);
    // Each angle goes through the 16.16 field of the post table and is rounded to tenths on the
    // way: -12.5 returns unchanged, -11.04 returns as -11.0 and 7.96 as 8.0.
    for (const auto& [angle, degrees] : {std::pair{-12.5, -12.5}, {-11.04, -11.0}, {7.96, 8.0}}) {
        ASSERT_TRUE(program.OnSetItalicAngle(angle));
        EXPECT_DOUBLE_EQ(program.OnGetItalicAngle(), degrees) << angle;
    }

    // Conversions to thousandths divide by unitsPerEm, so a zero must be caught first. The numbers
    // then read as 0, the box and the matrix are refused, and there are no widths. This comes last
    // because it invalidates the scale used above.
    font.m_head.unitsPerEm = 0;
    EXPECT_EQ(program.OnGetAscent(), 0);
    EXPECT_FALSE(program.OnGetFontBBox(box));
    EXPECT_FALSE(program.OnGetFontMatrix(matrix));
    EXPECT_EQ(program.OnGetWidths(), nullptr);
}

// The setters take thousandths of an em and change a field only if the new value reaches further
// out than the old one. An ascent of 800 is 1638 units, below 1854, and is ignored; 1000 is 2048
// units and is taken. A descent of -100 is about -205 units and is ignored, while -250 gives -512.
TEST(TrueTypeProgramTest, MetricSettersOnlyWiden) {
    CProgram program;
    TTF::CTTF& font = program.m_ttf;
    font.m_hhea.ascender = 1854;
    font.m_hhea.descender = -434;
    program.OnSetAscent(800);
    program.OnSetDescent(-100);
    EXPECT_EQ(font.m_hhea.ascender, 1854);
    EXPECT_EQ(font.m_hhea.descender, -434);
    program.OnSetAscent(1000);
    program.OnSetDescent(-250);
    EXPECT_EQ(font.m_hhea.ascender, 2048);
    EXPECT_EQ(font.m_hhea.descender, -512);

    // Allocates bytes for the table so that the test can tell whether a setter dropped them.
    font.m_head.Alloc(54);
    font.m_head.xMin = -100;
    font.m_head.yMin = -400;
    font.m_head.xMax = 1000;
    font.m_head.yMax = 1800;
    // The box comes to 0, 0, 819, 1638 in font units and lies inside the current one on all four
    // sides, so the bytes already held stay valid.
    ASSERT_TRUE(program.OnSetFontBBox(CRect(0, 0, 400, 800)));
    EXPECT_NE(font.m_head.m_pData, nullptr);  // nothing changed, nothing to rebuild
    ASSERT_TRUE(program.OnSetFontBBox(CRect(0, 0, 400, 1000)));
    EXPECT_EQ(font.m_head.yMax, 2048);
    // A null pointer means the old bytes were dropped, so that the table is rebuilt from its
    // changed fields.
    EXPECT_EQ(font.m_head.m_pData, nullptr);

    // Values beyond what the font can hold are held at its ends, each side.
    ASSERT_TRUE(program.OnSetFontBBox(CRect(-1e9, -1e9, 1e9, 1e12)));
    EXPECT_EQ(font.m_head.xMin, -32767);
    EXPECT_EQ(font.m_head.yMin, -32767);
    EXPECT_EQ(font.m_head.xMax, 32767);
    EXPECT_EQ(font.m_head.yMax, 32767);
    // Setting the box also widens the ascender and descender. The descender may use the full
    // 16-bit range down to -32768, whereas the box stops at -32767.
    EXPECT_EQ(font.m_hhea.ascender, 32767);
    EXPECT_EQ(font.m_hhea.descender, -32768);

    program.OnSetFontWeight(700);
    program.OnSetFlags(1);
    EXPECT_EQ(font.m_head.macStyle & 1, 1);
    EXPECT_EQ(font.m_post.isFixedPitch, 1U);
}

TEST(TrueTypeProgramTest, FontNames) {
    CProgram program({Record(3, 0), Record(3, 1)});
    EXPECT_EQ(program.OnGetBaseFont(), nullptr);
    program.m_ttf.m_name.AddName(TTF::kWindowsUnicodeBmp, TTF::kPostScriptName,
                                 Utf16("Sans Serif Bold").data());
    ASSERT_NE(program.OnGetBaseFont(), nullptr);
    EXPECT_EQ(Narrow(program.OnGetBaseFont()), "SansSerifBold");

    // Replaces the whole name table: the record added above is gone, and names 0 to 6 are written
    // in order, so that a record's position equals its name id. The given name serves as family,
    // full and PostScript name and is worked into the unique id.
    ASSERT_TRUE(program.OnSetBaseFont(Utf16("ABCDEF+Face").data()));
    const std::vector<TTF::CNameRecord>& records = program.m_ttf.m_name.m_records;
    ASSERT_EQ(records.size(), 7U);
    const char* texts[] = {"This is a font which is temporarily installed. Do not use!",
                           "ABCDEF+Face",
                           "Regular",
                           "PDF:ABCDEF+Face:001.000",
                           "ABCDEF+Face",
                           "Version 1.0",
                           "ABCDEF+Face"};
    for (int id = 0; id < 7; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(records[id].nameID, id);
        EXPECT_EQ(records[id].platformID, 3);
        EXPECT_EQ(records[id].encodingID, 0);  // that of the first Windows subtable
        EXPECT_EQ(records[id].languageID, 0x409);
        EXPECT_EQ(Narrow(records[id].GetString()), texts[id]);
    }
    EXPECT_NE(program.m_ttf.GetTable(TTF::MakeTag('n', 'a', 'm', 'e')), nullptr);
    EXPECT_EQ(Narrow(program.OnGetBaseFont()), "ABCDEF+Face");
}

TEST(TrueTypeProgramTest, CodePagesFromOs2) {
    CProgram program;
    program.m_ttf.m_os2.Alloc(kOs2Length);
    // The values set the lowest bit of the first range and the highest bit of the second, so
    // swapped ranges or a lost top bit would show.
    program.m_ttf.m_os2.ulCodePageRange1 = 0x20000001;
    program.m_ttf.m_os2.ulCodePageRange2 = 0x80000000;
    unsigned int ranges[2] = {};
    EXPECT_TRUE(program.OnGetCpr(ranges));
    EXPECT_EQ(ranges[0], 0x20000001U);
    EXPECT_EQ(ranges[1], 0x80000000U);
}

TEST(TrueTypeProgramTest, HighByteSubtablesAreConvertedOnceChosen) {
    // One-byte codes 0x20 to 0x22 through subheader 0.
    TTF::CEncodingRecord highByte = Record(3, 1, 2);
    // In format 2, key 0 marks a byte as a complete one-byte code looked up in subheader 0. With
    // all 256 keys at 0 there are no two-byte codes.
    highByte.subHeaderKeys.assign(256, 0);
    // First code 0x20, three codes, delta 0. The range offset of 2 counts from its own field and
    // so points just behind the only subheader, at glyphIdArray[0]; code 0x21 gives entry 1, glyph
    // 5.
    highByte.subHeaders = {{0x20, 3, 0, 2}};
    highByte.subHeaderCount = 1;
    highByte.glyphIdArray = {4, 5, 6};
    highByte.glyphCount = 3;
    TTF::CEncodingRecord macintosh = highByte;
    macintosh.platformID = 1;
    macintosh.encodingID = 0;

    // The capture must exist before the first lookup, because the lookup does the conversion and
    // logs it.
    const TTF::Testing::CLogCapture log;
    CProgram program({highByte});
    ASSERT_EQ(program.GetEncodingIndex(false), 0);
    // The second lookup meets a record already in format 4, so the message counted below appears
    // once for the two calls.
    ASSERT_EQ(program.GetEncodingIndex(true), 0);
    const TTF::CEncodingRecord& windows = program.m_ttf.m_cmap.m_records[0];
    EXPECT_EQ(windows.format, 4);
    EXPECT_EQ(Glyph(windows, 0x21), 5);
    EXPECT_EQ(log.Count("Converted cmap platform 3 / encoding 1 format 2 to format 4."), 1);

    // A Macintosh subtable becomes format 0 instead, whose array is indexed directly by the
    // one-byte code: entry 0x22 holds the third glyph, 6.
    CProgram mac({macintosh});
    ASSERT_EQ(mac.GetEncodingIndex(false), 0);
    EXPECT_EQ(mac.m_ttf.m_cmap.m_records[0].format, 0);
    EXPECT_EQ(mac.m_ttf.m_cmap.m_records[0].glyphIdArray[0x22], 6);
    EXPECT_EQ(log.Count("Converted cmap platform 1 / encoding 0 format 2 to format 0."), 1);
}

TEST(TrueTypeProgramTest, SetSymbolicKeepsTheLowByteOfEachCode) {
    // Codes 0x41 and 0x141 share the low byte 0x41 and so compete for 0xF041. The third segment
    // starts above its end and must be skipped without yielding codes.
    CProgram program({Format4(3, 1, {{0x41, 0x41, 4, 0}, {0x141, 0x141, 6, 0}, {0x20, 0x10, 0, 0}})});
    const TTF::Testing::CLogCapture log;
    ASSERT_TRUE(program.SetSymbolic(true));
    const TTF::CEncodingRecord& record = program.m_ttf.m_cmap.m_records[0];
    EXPECT_EQ(record.platformID, 3);
    EXPECT_EQ(record.encodingID, 0);
    ASSERT_EQ(record.segCountX2, 4);  // one code, the inverted segment gave none
    EXPECT_EQ(record.startCode[0], 0xF041);
    EXPECT_EQ(Glyph(record, 0xF041), 0x141 + 6);  // the later code of the low byte
    EXPECT_EQ(program.m_ttf.m_os2.usFirstCharIndex, 0xF041);
    EXPECT_EQ(program.m_ttf.m_os2.usLastCharIndex, 0xF041);
    // The break character is the space moved into the symbol area, set although this font maps no
    // code to it.
    EXPECT_EQ(program.m_ttf.m_os2.usBreakChar, 0xF020);

    // There is no way back, as the high bytes of the codes are lost. The call still returns true,
    // leaves the subtable as it is and only logs a message.
    ASSERT_TRUE(program.SetSymbolic(false));
    EXPECT_EQ(log.Count("Unable to convert to non-symbolic font."), 1);
    EXPECT_EQ(program.m_ttf.m_cmap.m_records[0].encodingID, 0);
}

TEST(TrueTypeProgramTest, SymbolicSubtablesMoveIntoTheSymbolArea) {
    struct Case {
        const char* what;
        TTF::CEncodingRecord record;
        std::vector<std::pair<unsigned, std::uint16_t>> glyphs;  // after the move
    };
    // Codes move to 0xF000 plus their low byte and keep their glyphs, so 0x20 itself maps to
    // nothing afterwards. Moving a segment across a high byte must split it: 0xF0FF keeps the
    // glyph of 0xFF, 0xFF + 2 = 0x101. If a segment already lies in the area, its codes win:
    // 0xF041 + 0x1000 wraps to 0x41.
    const Case cases[] = {
        {"delta segment", Format4(3, 0, {{0x20, 0x7E, 0xFFE3, 0}}), {{0xF020, 3}, {0xF07E, 97}, {0x20, 0}}},
        {"array segment", Format4(3, 0, {{0x141, 0x142, 0, 4}}, {7, 8}), {{0xF041, 7}, {0xF042, 8}}},
        {"crossing a high byte", Format4(3, 0, {{0x0080, 0x0120, 2, 0}}), {{0xF080, 0x82}, {0xF0FF, 0x101}}},
        {"partly in the area",
         Format4(3, 0, {{0x20, 0x7E, 0, 0}, {0xF020, 0xF0FF, 0x1000, 0}}),
         {{0xF041, 0x41}, {0xF0FF, 0xFF}, {0x41, 0}}},
        {"in the area", Format4(3, 0, {{0xF020, 0xF07E, 0x1000, 0}}), {{0xF041, 0x41}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The Macintosh record in front must be dropped by the update, which leaves the symbol
        // subtable at position 0 for the checks below.
        CProgram program({Record(1, 0, 0), c.record});
        ASSERT_TRUE(program.OnUpdateForPdf(4));
        ASSERT_EQ(program.m_ttf.m_cmap.m_records.size(), 1U);
        for (const auto& [code, glyph] : c.glyphs)
            EXPECT_EQ(Glyph(program.m_ttf.m_cmap.m_records[0], code), glyph);
    }
    // Format 6 stores one first code and a plain run of glyphs, so moving it takes no more than
    // changing firstCode.
    TTF::CEncodingRecord trimmed = Record(3, 0, 6);
    trimmed.firstCode = 0x20;
    CProgram program({trimmed});
    program.OnUpdateForPdf(4);
    EXPECT_EQ(program.m_ttf.m_cmap.m_records[0].firstCode, 0xF020);
}

TEST(TrueTypeProgramTest, UpdateForPdfKeepsWhatTheFontNeeds) {
    // Builds a new program for each preparation, as OnUpdateForPdf removes tables and records from
    // the font it is called on. Names 0 to 7 are added for both Windows and Macintosh,
    // alternating, which puts the Windows name 1 at position 2.
    const auto makeProgram = [] {
        auto program =
            std::make_unique<CProgram>(std::vector{Format4(3, 1, {{0x41, 0x41, 1, 0}}), Record(1, 0, 0)});
        TTF::CTTF& font = program->m_ttf;
        for (int id = 0; id <= 7; ++id) {
            font.m_name.AddName(TTF::kWindowsUnicodeBmp, static_cast<TTF::NameId>(id), Utf16("x").data());
            font.m_name.AddName(TTF::kMacintoshRoman, static_cast<TTF::NameId>(id), Utf16("x").data());
        }
        font.m_name.m_records[2].languageID = 0x407;  // a German name 1
        font.AddTable(TTF::MakeTag('n', 'a', 'm', 'e'), &font.m_name);
        font.AddTable(TTF::MakeTag('c', 'm', 'a', 'p'), &font.m_cmap);
        font.AddTable(TTF::MakeTag('k', 'e', 'r', 'n'), new TTF::CTable);
        // The kern table is allocated here, so the directory entry has to own it. The name and
        // cmap tables are members of the font and must not be freed through the directory.
        font.m_aDirectory.back().m_bOwned = true;
        font.m_head.flags = 0x1B;
        return program;
    };

    const std::unique_ptr<CProgram> cid = makeProgram();
    // A CID font finds its glyphs without the cmap, so the whole table goes, both its directory
    // entry and its records. Of the head flags only bit 4 is cleared: 0x1B becomes 0x0B.
    ASSERT_TRUE(cid->OnUpdateForPdf(1));
    for (const char* tag : {"name", "cmap", "kern"})
        EXPECT_EQ(cid->m_ttf.GetTable(TTF::MakeTag(tag[0], tag[1], tag[2], tag[3])), nullptr) << tag;
    EXPECT_TRUE(cid->m_ttf.m_cmap.m_records.empty());
    EXPECT_EQ(cid->m_ttf.m_head.flags, 0x0B);

    const std::unique_ptr<CProgram> simple = makeProgram();
    ASSERT_TRUE(simple->OnUpdateForPdf(2));
    ASSERT_EQ(simple->m_ttf.m_cmap.m_records.size(), 1U);
    EXPECT_EQ(simple->m_ttf.m_cmap.m_records[0].platformID, 3);
    EXPECT_EQ(Glyph(simple->m_ttf.m_cmap.m_records[0], 0x41), 0x42);
    std::vector<int> ids;
    for (const TTF::CNameRecord& record : simple->m_ttf.m_name.m_records) {
        EXPECT_EQ(record.platformID, 3);
        EXPECT_EQ(record.languageID, 0x409);
        ids.push_back(record.nameID);
    }
    // Names 0 and 7 are dropped as not needed, name 1 because its only Windows record is German,
    // and the Macintosh records for their platform.
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(simple->m_ttf.m_name.count, 5);
    EXPECT_NE(simple->m_ttf.GetTable(TTF::MakeTag('n', 'a', 'm', 'e')), nullptr);
}

// Thousands of segments over every code, and inverted ones, end at once:
// each code is visited once, the first segment holding it giving its glyph.
// Count asserted: the glyph of the last code of a low byte; the time is a
// hang bound only.
TEST(TrueTypeProgramTest, HostileSubtablesEndQuickly) {
    // Visiting every code of every segment would take 8000 * 65535, over 524 million steps, which
    // is what the time bound is meant to catch.
    std::vector<CSegment> segments(8000, CSegment{0x0000, 0xFFFE, 1, 0});
    segments.push_back({0x5000, 0x10, 0, 0});
    struct Case {
        std::uint16_t encoding;
        std::uint16_t glyph;  // of 0xF041 afterwards: the last code of that low byte
    };
    // Delta 1 makes the glyph one more than its code. Made symbolic, the last code with low byte
    // 0x41 is 0xFF41, giving 0xFF42; in a subtable that is already symbolic, 0xF041 lies in the
    // symbol area and keeps its own glyph, 0xF042.
    for (const Case& c : {Case{1, 0xFF42}, Case{0, 0xF042}}) {
        SCOPED_TRACE(c.encoding);
        CProgram program({Format4(3, c.encoding, segments)});
        const auto start = std::chrono::steady_clock::now();
        if (c.encoding == 1)
            ASSERT_TRUE(program.SetSymbolic(true));
        else
            ASSERT_TRUE(program.OnUpdateForPdf(4));
        EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
        const TTF::CEncodingRecord& record = program.m_ttf.m_cmap.m_records[0];
        EXPECT_EQ(Glyph(record, 0xF041), c.glyph);
    }
}

// The font file written for a PDF font, read back; false when none was.
bool WriteFontFile(CFont* font, bool extractable, TTF::CTTF& written, TBytes& bytes) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
    if (!font->Write(memory.Get(), true, extractable)) return false;
    bytes.resize(static_cast<std::size_t>(memory->GetLength()));
    // Writing leaves the stream at its end, so it has to go back to the start before reading.
    memory->Reset();
    memory->Read(bytes.data(), static_cast<unsigned long>(bytes.size()));
    return TTF::Testing::ReadFont(written, bytes);
}

// Font files of simple fonts: a symbolic one gets its one-byte codes in the
// symbol area, one whose program has no cmap a Unicode subtable from its
// encoding's glyph names; both have vertical metrics of the box and pass
// ots-sanitize. A Unicode copy for extraction is refused.
TEST(TrueTypeProgramTest, FontFilesOfSimpleFonts) {
    const TBytes source = ReadFile(CVRN_TEST_DATA_DIR + "/ttf/right-of-origin.ttf");
    TTF::CTTF withoutCMap;
    ASSERT_TRUE(TTF::Testing::ReadFont(withoutCMap, source));
    withoutCMap.RemoveTable(TTF::MakeTag('c', 'm', 'a', 'p'));
    // The parsed records are cleared as well as the directory entry, so that no trace of the cmap
    // is left in the font to be written.
    withoutCMap.m_cmap.m_records.clear();
    withoutCMap.m_cmap.numTables = 0;
    const TBytes bare = TTF::Testing::WriteFont(withoutCMap);
    // Font 3 has no Encoding, is flagged symbolic and embeds the full program. Font 4 is
    // non-symbolic with WinAnsiEncoding and embeds the program without a cmap, so its subtable has
    // to be made from glyph names.
    Testing::CFontDocument fixture({
        {3, "<</Type /Font /Subtype /TrueType /BaseFont /Fixture /FontDescriptor 5 0 R>>"},
        {4,
         "<</Type /Font /Subtype /TrueType /BaseFont /Fixture /Encoding /WinAnsiEncoding /FontDescriptor 6 0 "
         "R>>"},
        {5, "<</Type /FontDescriptor /FontName /Fixture /Flags 4 /FontFile2 7 0 R>>"},
        {6, "<</Type /FontDescriptor /FontName /Fixture /Flags 32 /FontFile2 8 0 R>>"},
        {7, "stream:" + std::string(source.begin(), source.end())},
        {8, "stream:" + std::string(bare.begin(), bare.end())},
    });
    struct Case {
        int object;
        std::uint16_t encoding;
        unsigned codeOfB;
    };
    // The letter b is code 0x62 and glyph 2 in both fonts; in the symbolic one it is found at
    // 0xF000 + 0x62.
    for (const Case& c : {Case{3, 0, 0xF062}, Case{4, 1, 0x62}}) {
        SCOPED_TRACE(c.object);
        CFont* font = fixture.Font(c.object);
        ASSERT_NE(font, nullptr);
        ASSERT_EQ(font->IsSymbolic(), c.encoding == 0);
        TTF::CTTF written;
        TBytes bytes;
        ASSERT_TRUE(WriteFontFile(font, false, written, bytes));
        ASSERT_EQ(written.m_cmap.m_records.size(), 1U);
        const TTF::CEncodingRecord& record = written.m_cmap.m_records[0];
        EXPECT_EQ(record.platformID, 3);
        EXPECT_EQ(record.encodingID, c.encoding);
        EXPECT_EQ(Glyph(record, c.codeOfB), 2);
        EXPECT_EQ(written.m_hhea.ascender, written.m_head.yMax);
        EXPECT_EQ(written.m_hhea.descender, written.m_head.yMin);
        EXPECT_TRUE(TTF::Testing::Sanitizes(bytes));
    }
    // With extractable names the file's one subtable maps the codes' values
    // made extractable to their glyphs.
    TTF::CTTF written;
    TBytes bytes;
    ASSERT_TRUE(WriteFontFile(fixture.Font(4), true, written, bytes));
    ASSERT_EQ(written.m_cmap.m_records.size(), 1U);
    EXPECT_EQ(written.m_cmap.m_records[0].encodingID, 1);
    // The WinAnsi code of b equals its Unicode value, so the extractable copy has glyph 2 under
    // 0x62 too.
    EXPECT_EQ(Glyph(written.m_cmap.m_records[0], 0x62), 2);
    EXPECT_TRUE(TTF::Testing::Sanitizes(bytes));
}

// A program embedded without a name table (a producer's subset) written as a
// font file to install, for a simple font, a CID font and a CID font's
// Unicode copy: the file is named after its PDF font, and ots-sanitize and
// fontTools take it.
TEST(TrueTypeProgramTest, FontFilesOfNamelessProgramsAreNamed) {
    TTF::CTTF nameless;
    ASSERT_TRUE(TTF::Testing::ReadFont(nameless, ReadFile(CVRN_TEST_DATA_DIR + "/ttf/right-of-origin.ttf")));
    nameless.RemoveTable(TTF::MakeTag('n', 'a', 'm', 'e'));
    // As with the directory entry, the parsed names have to go, or the program would still carry a
    // name to fall back on.
    nameless.m_name.m_records.clear();
    nameless.m_name.count = 0;
    const TBytes program = TTF::Testing::WriteFont(nameless);
    // Object 3 is the simple font. Object 4 is the Type 0 font, whose descendant 6 holds the
    // descriptor and the program. The same nameless program is embedded twice, so the names found
    // later can come only from the PDF objects.
    Testing::CFontDocument fixture({
        {3,
         "<</Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Simple /Encoding /WinAnsiEncoding "
         "/FontDescriptor 5 0 R>>"},
        {4,
         "<</Type /Font /Subtype /Type0 /BaseFont /GHIJKL+Keyed /Encoding /Identity-H /DescendantFonts [6 0 "
         "R]>>"},
        {5, "<</Type /FontDescriptor /FontName /ABCDEF+Simple /Flags 32 /FontFile2 7 0 R>>"},
        {6,
         "<</Type /Font /Subtype /CIDFontType2 /BaseFont /GHIJKL+Keyed /CIDSystemInfo <</Registry (Adobe) "
         "/Ordering (Identity) /Supplement 0>> /CIDToGIDMap /Identity /FontDescriptor 8 0 R>>"},
        {7, "stream:" + std::string(program.begin(), program.end())},
        {8, "<</Type /FontDescriptor /FontName /GHIJKL+Keyed /Flags 32 /FontFile2 9 0 R>>"},
        {9, "stream:" + std::string(program.begin(), program.end())},
    });
    struct Case {
        int object;
        bool extractable;
        const char* name;
    };
    // The process id keeps test programs running at the same time from writing to the same file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-nameless-" + std::to_string(::getpid()) + ".ttf");
    for (const Case& c :
         {Case{3, false, "ABCDEF+Simple"}, Case{4, false, "GHIJKL+Keyed"}, Case{4, true, "GHIJKL+Keyed"}}) {
        SCOPED_TRACE(std::to_string(c.object) + (c.extractable ? " extractable" : ""));
        CFont* font = fixture.Font(c.object);
        ASSERT_NE(font, nullptr);
        TTF::CTTF written;
        TBytes bytes;
        ASSERT_TRUE(WriteFontFile(font, c.extractable, written, bytes));
        EXPECT_EQ(Narrow(written.m_name.GetName(TTF::kPostScriptName, TTF::kPlatformWindows)), c.name);
        EXPECT_TRUE(TTF::Testing::Sanitizes(bytes));
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before fontTools opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        const std::string names = TTF::Testing::RunCommand(
            "/usr/bin/python3 -c \"import sys; from fontTools.ttLib import TTFont; n = "
            "TTFont(sys.argv[1])['name']; "
            "print(n.getDebugName(1), n.getDebugName(2), n.getDebugName(6))\" '" +
            path.string() + "'");
        // Names 1, 2 and 6 are family, style and PostScript name; print separates them by spaces
        // and ends the line, so the first case gives ABCDEF+Simple Regular ABCDEF+Simple.
        EXPECT_EQ(names, std::string(c.name) + " Regular " + c.name + "\n");
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace PDF
