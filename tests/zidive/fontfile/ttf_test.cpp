// The sfnt container and its head, metric and name tables on small
// hand-made tables and fonts.
#include "zidive/fontfile/ttf.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "ttf_support.h"

namespace TTF {
namespace {

using Testing::CBytesWriter;
using Testing::CLogCapture;
using Testing::GetBytes;
using Testing::Narrow;
using Testing::SetBytes;
using Testing::TBytes;
using Testing::Utf16;
using CText = ZAZ::CBasicString<unsigned short>;

// The first read past the end sets m_nPos to kPastEnd, and further reads from there give zeros
// without another message. Moving m_nPos back into the table arms the report again, which is why
// the count goes from 1 to 2 below.
TEST(TtfTable, ReadsPastTheEndGiveZerosReportedOnce) {
    CLogCapture log;
    CTable table;
    SetBytes(table, {1, 2, 3});
    EXPECT_EQ(table.GetByte(), 1);
    EXPECT_EQ(table.GetUShort(), 0x0203);
    EXPECT_EQ(table.GetByte(), 0);
    EXPECT_EQ(table.m_nPos, CTable::kPastEnd);
    EXPECT_EQ(table.GetULong(), 0u);
    EXPECT_EQ(log.Count("GetByte() beyond table length"), 1);
    table.m_nPos = 2;
    // Byte 2 holds 3 and the low byte is missing, so the value is 0x0300: a short cut in two keeps
    // its high byte.
    EXPECT_EQ(table.GetUShort(), 0x0300);
    EXPECT_EQ(log.Count("GetByte() beyond table length"), 2);

    table.m_nPos = 1;
    // Fills bytes 1 and 2 and leaves the position at the end. The next PutByte is reported and
    // dropped; it does not make the table longer.
    table.PutUShort(0xABCD);
    table.PutByte(9);
    EXPECT_EQ(GetBytes(table), (TBytes{1, 0xAB, 0xCD}));
    EXPECT_EQ(log.Count("PutByte() beyond table length"), 1);
}

TEST(TtfTable, AllocZeroesGrowthAndKeepsShrunkBytes) {
    CTable table;
    table.Alloc(10);
    for (int i = 0; i < 10; ++i) table.m_pData[i] = static_cast<unsigned char>(i + 1);
    table.Alloc(20);
    EXPECT_EQ(GetBytes(table), (TBytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    table.Alloc(5);
    // The padding up to 8 keeps bytes 5 to 7.
    EXPECT_EQ(TBytes(table.m_pData, table.m_pData + 8), (TBytes{1, 2, 3, 4, 5, 6, 7, 8}));
    // Leaves a null pointer as well as a zero length. The store tests below call Alloc(0) before
    // OnStore, so that the bytes they compare are those just written and not what was loaded.
    table.Alloc(0);
    EXPECT_EQ(table.m_pData, nullptr);
    EXPECT_EQ(table.m_nLength, 0u);
}

TEST(TtfTable, ChecksumIncludesThePadding) {
    CTable table;
    SetBytes(table, {0, 0, 0, 1, 2});
    // Five bytes count as two big-endian words, the second filled up with zeros: 0x00000001 +
    // 0x02000000.
    EXPECT_EQ(CTTF::CalcTableChecksum(&table), 0x02000001u);
    SetBytes(table, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2});
    // The sum wraps at 32 bits: 0xFFFFFFFF + 2 leaves 1.
    EXPECT_EQ(CTTF::CalcTableChecksum(&table), 1u);
}

TEST(TtfDirectory, AddFindAndRemove) {
    CTTF font;
    const std::uint32_t glyf = MakeTag('g', 'l', 'y', 'f');
    const std::uint32_t kern = MakeTag('k', 'e', 'r', 'n');
    SetBytes(font.m_glyf, {1, 2, 3});
    font.AddTable(glyf, &font.m_glyf);
    // Adding the same tag and object again must not make a second entry.
    font.AddTable(glyf, &font.m_glyf);
    ASSERT_EQ(font.m_aDirectory.size(), 1u);
    EXPECT_EQ(font.m_aDirectory[0].length, 3u);
    EXPECT_EQ(font.GetTable(glyf), &font.m_glyf);
    EXPECT_EQ(font.GetTable(kern), nullptr);

    // An owned table replaced by another is deleted (ASan reports a leak
    // otherwise); the entry keeps its place.
    font.AddTable(kern, &font.m_cvt);
    // The replaced m_cvt is a member of the font, so nothing is lost by overwriting its pointer.
    // The new table is on the heap, and m_bOwned leaves its deletion to the directory.
    font.m_aDirectory[1].m_pObject = new CTable;
    font.m_aDirectory[1].m_bOwned = true;
    font.AddTable(kern, &font.m_prep);
    EXPECT_EQ(font.GetTable(kern), &font.m_prep);
    // The flag must be cleared with the replacement: m_prep is a member of the font, and deleting
    // it as an owned table would be an error.
    EXPECT_FALSE(font.m_aDirectory[1].m_bOwned);

    // An entry may stand without an object. GetTable then gives null although the tag is present,
    // so a null result does not prove that the directory lacks the tag.
    font.m_aDirectory.emplace_back().tag = MakeTag('p', 'o', 's', 't');
    EXPECT_EQ(font.GetTable(MakeTag('p', 'o', 's', 't')), nullptr);

    font.RemoveTable(MakeTag('n', 'o', 'n', 'e'));
    EXPECT_EQ(font.m_aDirectory.size(), 3u);
    font.RemoveTable(glyf);
    EXPECT_EQ(font.m_aDirectory.size(), 2u);
    // Removal closes the gap, so kern moves from index 1 to 0, and indexes or pointers into the
    // directory taken earlier no longer fit.
    EXPECT_EQ(font.m_aDirectory[0].tag, kern);
    // Removing the entry also empties the member table behind it, whose length was 3.
    EXPECT_EQ(font.m_glyf.m_nLength, 0u);
}

TEST(TtfDirectory, KnownTablesNameTheMembers) {
    CTTF font;
    // The count has to follow when a table is added to the font's known ones. A tag outside them,
    // such as kern, gives null.
    EXPECT_EQ(font.m_aKnownTables.size(), 15u);
    EXPECT_EQ(font.GetKnownTable(MakeTag('O', 'S', '/', '2')), &font.m_os2);
    EXPECT_EQ(font.GetKnownTable(MakeTag('v', 'm', 't', 'x')), &font.m_vmtx);
    EXPECT_EQ(font.GetKnownTable(MakeTag('k', 'e', 'r', 'n')), nullptr);
}

// The keys have their top bit set, or differ by more than a signed int holds, so a comparator that
// returned a plain difference would sort them wrongly.
TEST(TtfComparators, OrderUnsignedKeysExactly) {
    std::vector<CGlyphLocation> locations = {
        {3, 0x90000000, 0}, {2, 0, 4}, {1, 0x90000000, 0}, {0, 0xFFFFFFFF, 0}};
    // Glyphs 1 and 3 share the offset 0x90000000. std::qsort is not stable, so compare_offset has
    // to settle ties by the glyph number for the order to be fixed.
    std::qsort(locations.data(), locations.size(), sizeof(CGlyphLocation), compare_offset);
    EXPECT_EQ(locations[0].glyph, 2u);
    EXPECT_EQ(locations[1].glyph, 1u);
    EXPECT_EQ(locations[2].glyph, 3u);
    EXPECT_EQ(locations[3].glyph, 0u);
    std::qsort(locations.data(), locations.size(), sizeof(CGlyphLocation), compare_glyph);
    for (std::uint32_t i = 0; i < locations.size(); ++i) EXPECT_EQ(locations[i].glyph, i);

    CDirectoryEntry high, low;
    high.tag = 0xFFFFFFFF;
    low.tag = 0x00000001;
    // As a signed 32-bit difference, 0xFFFFFFFF - 1 would be -2 and put the high tag first.
    EXPECT_GT(compare_tag(&high, &low), 0);
    // The first fields are equal, so the second decides, and 0xFFFF must count as 65535, not as
    // -1.
    const CCodeRange a{0, 0xFFFF, 0}, b{0, 1, 0};
    EXPECT_GT(compare_range(&a, &b), 0);
    const std::vector<unsigned short> x = Utf16("A B"), y = Utf16("AB"), z = Utf16("AC");
    // The comparator gets pointers to the array's elements, as std::qsort passes them, and the
    // elements are themselves pointers to text; hence the addresses of px, py and pz.
    const unsigned short *px = x.data(), *py = y.data(), *pz = z.data();
    EXPECT_EQ(compare_ignoring_spaces(&px, &py), 0);
    EXPECT_LT(compare_ignoring_spaces(&py, &pz), 0);
}

TEST(TtfHeaders, EmptyTablesLoadNothing) {
    CTTF font;
    // Values left from an earlier load. OnLoad has to clear them even when it returns false for an
    // empty table, or other tables would go on using a stale glyph or metric count.
    font.m_head.unitsPerEm = 7;
    font.m_hhea.numberOfHMetrics = 7;
    font.m_maxp.numGlyphs = 7;
    EXPECT_FALSE(font.m_head.OnLoad(&font));
    EXPECT_FALSE(font.m_hhea.OnLoad(&font));
    EXPECT_FALSE(font.m_maxp.OnLoad(&font));
    EXPECT_FALSE(font.m_os2.OnLoad(&font));
    EXPECT_FALSE(font.m_hmtx.OnLoad(&font));
    EXPECT_EQ(font.m_head.unitsPerEm, 0);
    EXPECT_EQ(font.m_hhea.numberOfHMetrics, 0);
    EXPECT_EQ(font.m_maxp.numGlyphs, 0);
}

TEST(TtfHeaders, MaxpVersionsAreRepaired) {
    struct Case {
        std::uint32_t version;
        std::size_t length;
        std::uint32_t expected;
        bool reported;
    };
    // An unknown version is replaced by 0.5 (0x00005000) or 1.0 (0x00010000) and reported once.
    // The length alone does not choose: in 6 bytes 0x00020000 becomes 1.0 but 0x80000000 becomes
    // 0.5.
    const Case cases[] = {
        {0x00005000, 6, 0x00005000, false}, {0x00008000, 6, 0x00005000, true},
        {0x00020000, 6, 0x00010000, true},  {0x80000000, 6, 0x00005000, true},
        {0x00008000, 32, 0x00010000, true}, {0x00010000, 32, 0x00010000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version << " in " << std::dec << c.length);
        CLogCapture log;
        CBytesWriter data;
        data.U32(c.version).U16(300);
        // Each field after numGlyphs holds its own byte offset, so a field read from the wrong
        // place shows. maxComponentDepth is the last one, at offset 30.
        for (std::size_t i = 6; i < c.length; i += 2) data.U16(static_cast<unsigned>(i));
        CTTF font;
        SetBytes(font.m_maxp, data.bytes);
        EXPECT_TRUE(font.m_maxp.OnLoad(&font));
        EXPECT_EQ(font.m_maxp.version, c.expected);
        EXPECT_EQ(font.m_maxp.numGlyphs, 300);
        EXPECT_EQ(log.Count("Invalid maxp version"), c.reported ? 1 : 0);
        // Version 1.0 taken from a 6-byte table has no data for its further fields; they must read
        // as 0, not as leftovers.
        if (c.expected == 0x00010000) {
            EXPECT_EQ(font.m_maxp.maxComponentDepth, c.length == 32 ? 30 : 0);
        }
        font.m_maxp.Alloc(0);
        font.m_maxp.OnStore(&font);
        // The stored length follows the repaired version, not the length read: 0x00020000 came in
        // 6 bytes and goes out in 32.
        EXPECT_EQ(font.m_maxp.m_nLength, c.expected == 0x00010000 ? 32u : 6u);
    }
}

TEST(TtfHeaders, Os2LengthDecidesTheFieldsAndVersionTheLayout) {
    // The lengths stand for the steps at which the table grew: usWinDescent ends at byte 78, the
    // code page ranges at 86 and usMaxContext at 96. A field beyond the length reads as 0.
    for (std::size_t length : {68u, 78u, 86u, 96u}) {
        SCOPED_TRACE(length);
        CBytesWriter data;
        // The 86-byte table also claims version 0, so that length and version disagree.
        data.U16(length == 96 ? 4 : 0);
        while (data.bytes.size() < length) data.U16(0x0101);
        CTTF font;
        SetBytes(font.m_os2, data.bytes);
        EXPECT_TRUE(font.m_os2.OnLoad(&font));
        EXPECT_EQ(font.m_os2.usWinDescent, length >= 78 ? 0x0101 : 0);
        EXPECT_EQ(font.m_os2.ulCodePageRange2, length >= 86 ? 0x01010101u : 0u);
        EXPECT_EQ(font.m_os2.usMaxContext, length >= 96 ? 0x0101 : 0);
        font.m_os2.Alloc(0);
        font.m_os2.OnStore(&font);
        // Storing goes by the version. Version 0 gives 78 bytes, so the 68-byte table grows and
        // the 86-byte one loses its code page ranges, although they were read.
        EXPECT_EQ(font.m_os2.m_nLength, length == 96 ? 96u : 78u);
    }
}

// A font of numGlyphs glyphs whose hmtx holds the given bytes.
void LoadMetrics(CTTF& font, int numGlyphs, int longMetrics, const TBytes& hmtx) {
    // Both counts must be set before OnLoad, since the bytes of hmtx do not tell where the long
    // metrics of four bytes end and the bare side bearings of two bytes begin.
    font.m_maxp.numGlyphs = static_cast<std::uint16_t>(numGlyphs);
    font.m_hhea.numberOfHMetrics = static_cast<std::uint16_t>(longMetrics);
    SetBytes(font.m_hmtx, hmtx);
    EXPECT_TRUE(font.m_hmtx.OnLoad(&font));
}

std::vector<std::pair<int, int>> Entries(const CMetricTable& table) {
    std::vector<std::pair<int, int>> entries;
    for (int i = 0; i < table.GetSize(); ++i)
        entries.emplace_back(table.m_pEntries[i].advance, table.m_pEntries[i].sideBearing);
    return entries;
}

TEST(TtfMetrics, SharedAdvanceExpandsAndFolds) {
    CTTF font;
    // Two long metrics, (500, 10) and (600, -20), then the side bearings 1, 2 and 3. The mask
    // turns -20 into its 16-bit pattern, 0xFFEC.
    const TBytes file = CBytesWriter().U16(500).U16(10).U16(600).U16(-20 & 0xFFFF).U16(1).U16(2).U16(3).bytes;
    LoadMetrics(font, 5, 2, file);
    using E = std::vector<std::pair<int, int>>;
    // Glyphs 2 to 4 have a side bearing in the file but no advance, so they repeat the last long
    // one, 600.
    EXPECT_EQ(Entries(font.m_hmtx), (E{{500, 10}, {600, -20}, {600, 1}, {600, 2}, {600, 3}}));
    font.m_hmtx.Alloc(0);
    font.m_hmtx.OnStore(&font);
    // Storing leaves the repeated advances out again: 2 * 4 + 3 * 2 = 14 bytes, the same as were
    // read.
    EXPECT_EQ(GetBytes(font.m_hmtx), file);

    // Cut short after the first long metric: it fills every later entry.
    LoadMetrics(font, 3, 2, CBytesWriter().U16(500).U16(10).bytes);
    EXPECT_EQ(Entries(font.m_hmtx), (E{{500, 10}, {500, 10}, {500, 10}}));
}

TEST(TtfMetrics, LongMetricCountIsBoundedByTheGlyphs) {
    CTTF font;
    using E = std::vector<std::pair<int, int>>;
    // No long metrics announced: the first entry is read as one, and storing
    // writes one.
    LoadMetrics(font, 3, 0, CBytesWriter().U16(500).U16(10).U16(7).U16(8).bytes);
    EXPECT_EQ(Entries(font.m_hmtx), (E{{500, 10}, {500, 7}, {500, 8}}));
    font.m_hmtx.Alloc(0);
    font.m_hmtx.OnStore(&font);
    // One long metric of four bytes and two side bearings of two.
    EXPECT_EQ(font.m_hmtx.m_nLength, 8u);

    // More long metrics than glyphs: the array holds the glyphs only, and
    // hhea keeps its count.
    LoadMetrics(font, 2, 300, CBytesWriter().U16(1).U16(2).U16(3).U16(4).U16(5).U16(6).bytes);
    // 300 long metrics would need 1200 bytes. Loading stops at the two glyphs, and the last four
    // bytes given are ignored.
    EXPECT_EQ(Entries(font.m_hmtx), (E{{1, 2}, {3, 4}}));
    EXPECT_EQ(font.m_hhea.numberOfHMetrics, 300);
    font.m_hmtx.Alloc(0);
    font.m_hmtx.OnStore(&font);
    // The store bounds the count by the glyphs in the same way: two long metrics, although hhea
    // still says 300.
    EXPECT_EQ(font.m_hmtx.m_nLength, 8u);

    // Glyphs added without entries store as zeros.
    font.m_maxp.numGlyphs = 3;
    font.m_hhea.numberOfHMetrics = 3;
    font.m_hmtx.Alloc(0);
    font.m_hmtx.OnStore(&font);
    EXPECT_EQ(GetBytes(font.m_hmtx), (TBytes{0, 1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 0}));
}

TEST(TtfMetrics, VerticalCountIsLoweredAndZeroDropsVhea) {
    CTTF font;
    font.m_maxp.numGlyphs = 2;
    font.m_vhea.numberOfHMetrics = 300;
    SetBytes(font.m_vmtx, CBytesWriter().U16(1).U16(2).U16(3).U16(4).bytes);
    EXPECT_TRUE(font.m_vmtx.OnLoad(&font));
    // Unlike hhea in the test above, which keeps its 300, vhea has its count lowered to the number
    // of glyphs by loading vmtx.
    EXPECT_EQ(font.m_vhea.numberOfHMetrics, 2);

    // Without vertical metrics vhea is not written: OnStore returns false and the table stays
    // empty. hhea is written at its full 36 bytes though no metric count was set in it.
    font.m_vhea.numberOfHMetrics = 0;
    SetBytes(font.m_vhea, TBytes(36));
    font.m_vhea.Alloc(0);
    EXPECT_FALSE(font.m_vhea.OnStore(&font));
    EXPECT_EQ(font.m_vhea.m_nLength, 0u);
    EXPECT_TRUE(font.m_hhea.OnStore(&font));
    EXPECT_EQ(font.m_hhea.m_nLength, 36u);
}

// A name table of the records (platform, encoding, language, name ID, text
// as bytes).
struct NameSpec {
    unsigned platform, encoding, language, id;
    std::string bytes;
};

// Writes a 6-byte header, 12 bytes per record and then the strings end to end in the order of the
// records. A record's offset counts from the first string: with two records the strings start at
// 30, and the first has offset 0. Tests compare the output of OnStore with this byte for byte, so
// the layouts must agree.
TBytes NameTable(const std::vector<NameSpec>& records) {
    CBytesWriter table;
    table.U16(0)
        .U16(static_cast<unsigned>(records.size()))
        .U16(static_cast<unsigned>(6 + 12 * records.size()));
    unsigned offset = 0;
    for (const NameSpec& r : records) {
        table.U16(r.platform).U16(r.encoding).U16(r.language).U16(r.id);
        table.U16(static_cast<unsigned>(r.bytes.size())).U16(offset);
        offset += static_cast<unsigned>(r.bytes.size());
    }
    for (const NameSpec& r : records) table.Text(r.bytes);
    return table.bytes;
}

// Big-endian UTF-16 for characters below 0x100: "A" becomes 00 41. Windows records need it, while
// Macintosh ones take their bytes as they are.
std::string Be(const std::string& text) {
    std::string bytes;
    // The braces matter: they make a string of two characters, where parentheses would mean c
    // repeated zero times.
    for (char c : text) bytes += std::string{'\0', c};
    return bytes;
}

struct FontNames {
    std::string family, style, fontName;
    std::vector<std::string> others;
    bool found;
};

// Loads the records into a font of its own and copies the results into std::string before that
// font goes, since others holds bare pointers.
FontNames Names(const std::vector<NameSpec>& records) {
    CTTF font;
    SetBytes(font.m_name, NameTable(records));
    EXPECT_TRUE(font.m_name.OnLoad(&font));
    CText family, style, fontName;
    ZAZ::CStringArray<unsigned short*> others;
    FontNames names;
    names.found = font.m_name.GetFontNames(family, style, fontName, others);
    names.family = Narrow(family);
    names.style = Narrow(style);
    names.fontName = Narrow(fontName);
    for (unsigned short* other : others) names.others.push_back(Narrow(other));
    return names;
}

TEST(TtfName, FontNamesFromFamilyStyleAndFullNames) {
    FontNames names = Names({{1, 0, 0, 1, "Arial"}, {3, 1, 0x409, 2, Be("Bold")}});
    EXPECT_TRUE(names.found);
    EXPECT_EQ(names.family, "Arial");
    EXPECT_EQ(names.style, "Bold");
    // Without a PostScript name (ID 6) the font name is made of family and style, joined by a
    // comma. The two may come from different platforms.
    EXPECT_EQ(names.fontName, "Arial,Bold");
    EXPECT_TRUE(names.others.empty());

    // A style of Regular is not appended.
    EXPECT_EQ(Names({{1, 0, 0, 1, "Arial"}, {3, 1, 0x409, 2, Be("Regular")}}).fontName, "Arial");

    // The PostScript name comes first; full names differing in blanks, or
    // equal to the font name apart from blanks, collapse.
    names = Names({{3, 1, 0x409, 6, Be("Ari alMT")},
                   {3, 1, 0x409, 4, Be("Arial MT")},
                   {1, 0, 0, 4, "ArialMT"},
                   {3, 1, 0x409, 4, Be("Arial Black")},
                   {3, 1, 0x409, 4, Be("ArialBlack")}});
    EXPECT_EQ(names.fontName, "Ari alMT");
    // "Arial MT" and "ArialMT" equal the font name "Ari alMT" once blanks are ignored, so they are
    // dropped. "Arial Black" and "ArialBlack" equal each other, and the one without the blank
    // stays.
    EXPECT_EQ(names.others, (std::vector<std::string>{"ArialBlack"}));

    names = Names({{3, 1, 0x409, 4, Be("Only Full")}});
    // With nothing else to go by, the full name becomes the font name and is not repeated among
    // the others.
    EXPECT_EQ(names.fontName, "Only Full");
    EXPECT_TRUE(names.others.empty());

    // Mac Roman decodes to Unicode; other platforms and encodings are left
    // out.
    names = Names({{1, 0, 0, 1, "Caf\x8E"}, {3, 10, 0x409, 4, Be("UCS4")}, {2, 0, 0, 4, "iso"}});
    // 0x8E in Mac Roman is e acute, U+00E9.
    EXPECT_EQ(names.family, "Caf\xE9");
    EXPECT_TRUE(names.others.empty());
    EXPECT_FALSE(Names({{3, 2, 0x409, 4, Be("Sjis")}}).found);
}

TEST(TtfName, DamagedTablesLoadWithinBounds) {
    CLogCapture log;
    CTTF font;
    // The last record ends at the table's end: no names.
    TBytes table = CBytesWriter().U16(0).U16(1).U16(18).U16(3).U16(1).U16(0x409).U16(1).U16(0).U16(0).bytes;
    SetBytes(font.m_name, table);
    // A table without usable names still loads: OnLoad returns true, and the zero count and the
    // message tell of the damage. Here the header and record take 6 + 12 = 18 bytes, which is the
    // whole table.
    EXPECT_TRUE(font.m_name.OnLoad(&font));
    EXPECT_EQ(font.m_name.count, 0);
    EXPECT_EQ(log.Count("Invalid name table, no names."), 1);

    // One record points outside; one string runs past the end and reads as
    // far as the table goes; a count of 65535 ends at the table's end.
    table = NameTable({{3, 1, 0x409, 1, Be("Fam")}, {3, 1, 0x409, 4, Be("Full")}, {3, 1, 0x409, 2, "xx"}});
    // Byte 10 of a record is the high byte of its offset, so the offset becomes at least 0x7F00,
    // far outside.
    table[6 + 12 + 10] = 0x7F;  // second record's offset
    // The high byte of the length: 2 becomes 0xFF02, or 65,282.
    table[6 + 24 + 8] = 0xFF;   // third record's length
    table[3] = 0xFF;            // count
    table[2] = 0xFF;
    SetBytes(font.m_name, table);
    EXPECT_TRUE(font.m_name.OnLoad(&font));
    EXPECT_EQ(log.Count("Invalid name table, no names."), 2);

    // The true count again, so that the records themselves are examined; the damaged offset and
    // length stay.
    table[2] = 0;
    table[3] = 3;
    SetBytes(font.m_name, table);
    EXPECT_TRUE(font.m_name.OnLoad(&font));
    // The record pointing outside is left out and the next one moves up, so the third record is
    // found as m_records[1]. Its bytes "xx" read as the single unit 0x7878, followed by a closing
    // zero.
    ASSERT_EQ(font.m_name.count, 2);
    EXPECT_EQ(log.Count("Name record offset points outside of name table."), 1);
    EXPECT_EQ(Narrow(font.m_name.GetName(kFontFamily, kPlatformWindows)), "Fam");
    // The string of 65,282 bytes decodes the two the table holds.
    EXPECT_EQ(font.m_name.m_records[1].string, (std::vector<unsigned short>{0x7878, 0}));
}

TEST(TtfName, AddedNamesStoreAndReload) {
    CTTF font;
    // 0xA0 is the no-break space, which has another code in Mac Roman, 0xCA.
    const std::vector<unsigned short> test = Utf16("Test\xA0");
    font.m_name.AddName(kWindowsUnicodeBmp, kFontFamily, test.data());
    font.m_name.AddName(kMacintoshRoman, kFontFamily, test.data());
    // A null text adds no record, so the count stays at 2.
    font.m_name.AddName(kMacintoshRoman, kFullName, nullptr);
    ASSERT_EQ(font.m_name.count, 2);
    // Lengths are in bytes: five characters take 10 in UTF-16 and 5 in Mac Roman.
    EXPECT_EQ(font.m_name.m_records[0].length, 10);
    EXPECT_EQ(font.m_name.m_records[0].languageID, 0x409);
    EXPECT_EQ(font.m_name.m_records[1].length, 5);
    EXPECT_EQ(font.m_name.m_records[1].languageID, 0);
    // An added Macintosh name is kept in its platform's encoding: 0xA0 has already become 202,
    // that is 0xCA.
    EXPECT_EQ(font.m_name.m_records[1].string[4], 202);
    // The language test is the same on every platform.
    EXPECT_EQ(font.m_name.GetName(kFontFamily, kPlatformMacintosh), nullptr);

    EXPECT_TRUE(font.m_name.OnStore(&font));
    EXPECT_EQ(GetBytes(font.m_name), NameTable({{3, 1, 0x409, 1, Be("Test") + std::string{'\0', '\xA0'}},
                                                {1, 0, 0, 1, "Test\xCA"}}));
    // Reads back the bytes that OnStore has just left in the table itself.
    EXPECT_TRUE(font.m_name.OnLoad(&font));
    EXPECT_EQ(font.m_name.GetName(kFontFamily, kPlatformWindows)[4], 0xA0);
}

TEST(TtfName, StringsBeyondSixteenBitOffsetsAreShared) {
    CTTF font;
    // 20,000 characters take 40,000 bytes. Four copies would end at 160,000, beyond what a 16-bit
    // offset can reach.
    const std::vector<unsigned short> longText = Utf16(std::string(20000, 'x'));
    for (int i = 0; i < 4; ++i) font.m_name.AddName(kWindowsUnicodeBmp, kFullName, longText.data());
    font.m_name.AddName(kWindowsUnicodeBmp, kFontFamily, Utf16("F").data());
    EXPECT_TRUE(font.m_name.OnStore(&font));
    // Header, five records, the long string once and the two bytes of "F". That last string starts
    // at 40,000, which still fits its offset.
    EXPECT_EQ(font.m_name.m_nLength, 6u + 12 * 5 + 40000 + 2);
    EXPECT_TRUE(font.m_name.OnLoad(&font));
    ASSERT_EQ(font.m_name.count, 5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(font.m_name.m_records[i].string, longText);
    EXPECT_EQ(Narrow(font.m_name.GetName(kFontFamily, kPlatformWindows)), "F");
}

// maxp of the given version and glyph count, hhea with the given count of
// long metrics.
TBytes Maxp(std::uint32_t version, unsigned glyphs) {
    // Version 1.0 is filled up to its 32 bytes, 6 + 26; version 0.5 ends after the glyph count.
    CBytesWriter maxp;
    maxp.U32(version).U16(glyphs);
    if (version == 0x00010000) maxp.Zeros(26);
    return maxp.bytes;
}

TBytes Hhea(unsigned longMetrics) {
    // The count of long metrics is the last of the 36 bytes, 4 + 30 + 2.
    return CBytesWriter().U32(0x00010000).Zeros(30).U16(longMetrics).bytes;
}

TEST(TtfDamagedFonts, LoadWithinBounds) {
    struct Case {
        const char* what;
        TBytes file;
    };
    const std::uint32_t tags[] = {MakeTag('h', 'e', 'a', 'd'), MakeTag('m', 'a', 'x', 'p'),
                                  MakeTag('h', 'h', 'e', 'a'), MakeTag('h', 'm', 't', 'x'),
                                  MakeTag('n', 'a', 'm', 'e'), MakeTag('k', 'e', 'r', 'n')};
    // Ten tables for each of the six tags. Those of maxp are valid, with 400 glyphs; the others
    // are runs of zeros, as long as their index, so the lengths go from 0 to 59.
    std::vector<std::pair<std::uint32_t, TBytes>> repeated;
    for (int i = 0; i < 60; ++i)
        repeated.emplace_back(tags[i % 6], i % 6 == 1 ? Maxp(0x00005000, 400) : TBytes(i));
    TBytes pastEnd =
        Testing::MakeFont({{tags[1], Maxp(0x00010000, 2)}, {tags[4], NameTable({{1, 0, 0, 1, "N"}})}});
    // The directory starts at 12 with 16 bytes per entry, and an entry's last four bytes are its
    // length. The second entry's low byte is at 43, so name claims 240 bytes where it has 19.
    pastEnd[12 + 16 + 15] = 0xF0;  // name's length
    // Ten bytes that fit three glyphs with two long metrics. The cases below announce 0 or 9 long
    // metrics, or 40 glyphs, so the counts and the data disagree.
    const TBytes hmtx = CBytesWriter().U16(500).U16(1).U16(600).U16(2).U16(3).bytes;
    const Case cases[] = {
        {"60 records of 6 tags", Testing::MakeFont(repeated)},
        {"a table past the end", pastEnd},
        {"no long metrics",
         Testing::MakeFont({{tags[1], Maxp(0x00010000, 3)}, {tags[2], Hhea(0)}, {tags[3], hmtx}})},
        {"more long metrics than glyphs",
         Testing::MakeFont({{tags[1], Maxp(0x00010000, 3)}, {tags[2], Hhea(9)}, {tags[3], hmtx}})},
        {"maxp 0.5 with metrics",
         Testing::MakeFont({{tags[1], Maxp(0x00005000, 40)}, {tags[2], Hhea(2)}, {tags[3], hmtx}})},
        {"a directory longer than the file", TBytes{0, 1, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTTF font;
        // A font may be refused, but then it must not keep part of a directory.
        if (!Testing::LoadFont(font, c.file)) {
            EXPECT_TRUE(font.m_aDirectory.empty());
            continue;
        }
        // Repeated tags must have been merged into one entry each.
        EXPECT_LE(font.m_aDirectory.size(), 6u);
        // The metrics cover the glyphs exactly, whatever hhea claims and however short the data
        // is; without an hmtx table there are none.
        EXPECT_EQ(font.m_hmtx.GetSize(), font.GetTable(tags[3]) ? font.m_maxp.numGlyphs : 0);
        for (CTable* table : Fuzzing::ModelledTables(font)) {
            // Emptied first, so that the length compared below comes from OnStore and not from the
            // file.
            table->Alloc(0);
            table->OnStore(&font);
        }
        EXPECT_EQ(font.m_hmtx.m_nLength, Fuzzing::ExpectedHmtxLength(font));
    }
}

// cmap: one encoding record per (platform, encoding, subtable bytes).
struct CMapSpec {
    unsigned platform, encoding;
    TBytes subtable;
};

// A 4-byte header, then 8 bytes per record. Offsets count from the start of the table, so with
// four records the first subtable is at 4 + 32 = 36. Subtables follow without padding, and equal
// ones are not shared.
TBytes CMapTable(const std::vector<CMapSpec>& records) {
    CBytesWriter table;
    table.U16(0).U16(static_cast<unsigned>(records.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(4 + 8 * records.size());
    for (const CMapSpec& r : records) {
        table.U16(r.platform).U16(r.encoding).U32(offset);
        offset += static_cast<std::uint32_t>(r.subtable.size());
    }
    for (const CMapSpec& r : records)
        table.bytes.insert(table.bytes.end(), r.subtable.begin(), r.subtable.end());
    return table.bytes;
}

// A format 4 subtable of the segments (start, end, delta), without glyph
// array; the header fields are those a store writes.
TBytes Format4(const std::vector<std::array<unsigned, 3>>& segments, unsigned searchRange,
               unsigned selector) {
    // The length is 14 bytes of header, 2 for the zero word behind the end codes, and 8 per
    // segment. searchRange and selector come from the caller, so a test can pass wrong ones and
    // see them corrected.
    const unsigned n = static_cast<unsigned>(segments.size());
    CBytesWriter t;
    t.U16(4).U16(16 + 8 * n).U16(0).U16(2 * n).U16(searchRange).U16(selector).U16(2 * n - searchRange);
    for (const auto& s : segments) t.U16(s[1]);
    t.U16(0);
    for (const auto& s : segments) t.U16(s[0]);
    for (const auto& s : segments) t.U16(s[2]);
    // A range offset of 0 means that the glyph is the code plus the delta, modulo 65536.
    for (std::size_t i = 0; i < n; ++i) t.U16(0);
    return t.bytes;
}

TEST(TtfCMap, RecordsAndSubtablesRoundTrip) {
    CLogCapture log;
    TBytes format0 = CBytesWriter().U16(0).U16(262).U16(0).bytes;
    format0.resize(262, 0);
    // The 256 glyph bytes start behind the 6-byte header, so this maps code 65 to glyph 36.
    format0[6 + 65] = 36;
    const TBytes format6 = CBytesWriter().U16(6).U16(14).U16(0).U16(32).U16(2).U16(3).U16(4).bytes;
    const TBytes format12 = CBytesWriter().U16(12).U16(0).U32(28).U32(0).U32(1).U32(32).U32(32).U32(3).bytes;
    // The delta 0xFFE2 works as -30: 32 + 0xFFE2 wraps to glyph 2, and 33 to 3. The closing
    // segment maps 0xFFFF to glyph 0.
    const TBytes format4 = Format4({{32, 33, 0xFFE2}, {0xFFFF, 0xFFFF, 1}}, 4, 1);
    CTTF font;
    SetBytes(font.m_cmap,
             CMapTable({{1, 0, format0}, {3, 10, format12}, {3, 1, format4}, {0x7000, 6, format6}}));
    ASSERT_TRUE(font.m_cmap.OnLoad(&font));
    ASSERT_EQ(font.m_cmap.numTables, 4);
    EXPECT_EQ(font.m_cmap.m_records[1].format, 12);
    // The platform 0x7000 is read as 2 and also stored as 2, the one field of this table that does
    // not come back as given.
    EXPECT_EQ(font.m_cmap.m_records[3].platformID, 2);
    EXPECT_EQ(font.m_cmap.m_records[3].glyphIdArray, (std::vector<std::uint16_t>{3, 4}));

    // Format 12 is written back as read.
    font.m_cmap.Alloc(0);
    ASSERT_TRUE(font.m_cmap.OnStore(&font));
    EXPECT_EQ(log.Count("Unable to serialize"), 0);
    EXPECT_EQ(GetBytes(font.m_cmap),
              CMapTable({{1, 0, format0}, {3, 10, format12}, {3, 1, format4}, {2, 6, format6}}));
}

TEST(TtfCMap, Format4GainsItsClosingSegmentAndHeader) {
    CTTF font;
    SetBytes(font.m_cmap, CMapTable({{3, 1, Format4({{32, 40, 0}, {50, 60, 0}, {70, 80, 0}}, 0, 0)}}));
    ASSERT_TRUE(font.m_cmap.OnLoad(&font));
    const CEncodingRecord& record = font.m_cmap.m_records[0];
    // Three segments took 6 bytes per array; the missing segment for 0xFFFF is added on loading
    // and makes it 8.
    EXPECT_EQ(record.segCountX2, 8);
    EXPECT_EQ(record.endCode[3], 0xFFFF);
    font.m_cmap.Alloc(0);
    font.m_cmap.OnStore(&font);
    // The header is worked out anew, as the input had zeros there. For four segments, searchRange
    // is twice the largest power of two that fits, 2 * 4 = 8, the selector is log2(4) = 2, and the
    // range shift is 8 - 8 = 0.
    EXPECT_EQ(
        GetBytes(font.m_cmap),
        CMapTable({{3, 1, Format4({{32, 40, 0}, {50, 60, 0}, {70, 80, 0}, {0xFFFF, 0xFFFF, 1}}, 8, 2)}}));

    // Three segments: searchRange 4, entrySelector 1, rangeShift 2.
    SetBytes(font.m_cmap,
             CMapTable({{3, 1, Format4({{32, 40, 0}, {50, 60, 0}, {0xFFFF, 0xFFFF, 1}}, 0, 0)}}));
    // These segments already end with 0xFFFF, so none is added.
    ASSERT_TRUE(font.m_cmap.OnLoad(&font));
    font.m_cmap.Alloc(0);
    font.m_cmap.OnStore(&font);
    EXPECT_EQ(GetBytes(font.m_cmap),
              CMapTable({{3, 1, Format4({{32, 40, 0}, {50, 60, 0}, {0xFFFF, 0xFFFF, 1}}, 4, 1)}}));
}

TEST(TtfCMap, DamagedTablesLoadWithinBounds) {
    CLogCapture log;
    CTTF font;
    // The only record ends at the table's end.
    SetBytes(font.m_cmap, CBytesWriter().U16(0).U16(1).U16(3).U16(1).U32(12).bytes);
    EXPECT_TRUE(font.m_cmap.OnLoad(&font));
    EXPECT_EQ(font.m_cmap.numTables, 0);
    EXPECT_EQ(log.Count("Invalid cmap table, no cmaps."), 1);

    // Offsets near 4 GB are outside, not wrapped into the table.
    const TBytes format6 = CBytesWriter().U16(6).U16(12).U16(0).U16(65).U16(1).U16(7).bytes;
    TBytes table = CMapTable({{3, 1, format6}, {1, 0, format6}, {0, 3, format6}});
    // Bytes 8 and 16 begin the offsets of the first two records, which become 0xFFFFFFFE and
    // 0xFFFFFFF0. In 32 bits, adding 2 to the first would give 0 and look like a place inside the
    // table.
    for (std::size_t at : {8u, 16u}) table[at] = table[at + 1] = table[at + 2] = 0xFF;
    table[11] = 0xFE;
    table[19] = 0xF0;
    SetBytes(font.m_cmap, table);
    EXPECT_TRUE(font.m_cmap.OnLoad(&font));
    ASSERT_EQ(font.m_cmap.numTables, 1);
    EXPECT_EQ(font.m_cmap.m_records[0].platformID, 0);
    // Two records were left out but the message comes once. The third record survives and is now
    // the first.
    EXPECT_EQ(log.Count("Encoding offset points outside of cmap table."), 1);

    // Format 2 subheaders past the subtable's length: none, no glyph array.
    CBytesWriter format2;
    format2.U16(2).U16(600).U16(0);
    // The keys are byte offsets, 8 per subheader. The key of 0x81 asks for subheader 200, so 201
    // of them, 1608 bytes, would have to fit into a subtable of 600.
    for (int i = 0; i < 256; ++i) format2.U16(i == 0x81 ? 8 * 200 : 0);
    SetBytes(font.m_cmap, CMapTable({{3, 1, format2.bytes}}));
    EXPECT_TRUE(font.m_cmap.OnLoad(&font));
    EXPECT_EQ(font.m_cmap.m_records[0].subHeaderCount, 0);
    EXPECT_TRUE(font.m_cmap.m_records[0].glyphIdArray.empty());

    // Format 4 cut off inside its start codes: the segments read so far.
    TBytes cut = CMapTable({{3, 1, Format4({{32, 40, 0}, {50, 60, 0}, {70, 80, 0}}, 4, 1)}});
    // Keeps the cmap header and record (4 + 8), the subtable header (14), three end codes (6), the
    // zero word (2) and a single start code (2).
    cut.resize(4 + 8 + 14 + 6 + 2 + 2);
    SetBytes(font.m_cmap, cut);
    EXPECT_TRUE(font.m_cmap.OnLoad(&font));
    // Four bytes per array are two segments, where the header announced three.
    EXPECT_EQ(font.m_cmap.m_records[0].segCountX2, 4);
    EXPECT_EQ(font.m_cmap.m_records[0].glyphCount, 0);
}

TEST(TtfCMap, OverflowsAreReported) {
    CLogCapture log;
    CTTF font;
    CEncodingRecord byteCodes;
    byteCodes.format = 0;
    byteCodes.glyphIdArray.assign(256, 0);
    // Format 0 has one byte per glyph, so 300 is stored as its low byte, 300 - 256 = 44, and
    // reported.
    byteCodes.glyphIdArray[65] = 300;
    CEncodingRecord huge;
    huge.format = 6;
    // The size follows from glyphCount, as the glyph array is left empty: 10 + 2 * 40,000 bytes do
    // not fit a 16-bit length.
    huge.glyphCount = 40000;
    font.m_cmap.m_records = {byteCodes, huge};
    font.m_cmap.numTables = 2;
    ASSERT_TRUE(font.m_cmap.OnStore(&font));
    EXPECT_EQ(log.Count("Byte overflow in format 0 cmap (CID 65, GID 300)."), 1);
    EXPECT_EQ(log.Count("exceeds 65535 bytes"), 1);
    // The format 6 subtable is left out together with its record, so the remaining subtable starts
    // at 12. OnStore still returns true; the log alone tells of the loss.
    EXPECT_EQ(font.m_cmap.m_nLength, 4u + 8 + 262);
    EXPECT_EQ(font.m_cmap.m_pData[12 + 6 + 65], 44);
}

// A glyf table holding the bytes, read from the start.
CGlyf& GlyfOf(CTTF& font, const TBytes& bytes) {
    // Returns the font's own member, so the font must outlive the reference. Calling this again
    // with the same font changes the glyph that an earlier reference names, which the tests use to
    // swap the bytes beneath it.
    SetBytes(font.m_glyf, bytes);
    return font.m_glyf;
}

// The bytes one glyph stores into an empty table.
TBytes Stored(CGlyf& glyph) {
    // The glyph goes into a fresh font and comes back after the store, so a test can change one
    // field of it and store it again.
    CTTF font;
    font.m_glyf.Copy(glyph);
    EXPECT_TRUE(font.m_glyf.OnStore(&font));
    glyph.Copy(font.m_glyf);
    return GetBytes(font.m_glyf);
}

TEST(TtfGlyf, EmptyShortAndDamagedGlyphs) {
    CLogCapture log;
    CTTF font;
    CGlyf& glyf = GlyfOf(font, TBytes(9));
    // At the very end of the table no bytes are left, which is an empty glyph and loads. From 0
    // there are 9 bytes, too few for the 10-byte header: that fails, but without a message.
    glyf.m_nPos = 9;
    EXPECT_TRUE(glyf.OnLoad(&font));
    glyf.m_nPos = 0;
    EXPECT_FALSE(glyf.OnLoad(&font));
    EXPECT_TRUE(log.m_messages.empty());

    struct Case {
        const char* what;
        TBytes bytes;
        const char* message;
    };
    // Each case breaks one rule. End points 3 and then 2 go back; 30,000 contours have data for
    // one; 0xFFFE is -2, while -1 marks a composite; and the flag 0x08 with a repeat count of 9
    // gives ten flags to three points.
    const Case cases[] = {
        {"end points going back", CBytesWriter().U16(2).Zeros(8).U16(3).U16(2).U16(0).U16(0).bytes,
         "Invalid end points."},
        {"contours past the data", CBytesWriter().U16(30000).Zeros(8).U16(3).bytes,
         "numberOfContours exceeds the glyph data."},
        {"contours below -1", CBytesWriter().U16(0xFFFE).Zeros(8).bytes, "Invalid numberOfContours."},
        {"repeats past the points", CBytesWriter().U16(1).Zeros(8).U16(2).U16(0).U16(0x0809).bytes,
         "Invalid repeat count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GlyfOf(font, c.bytes);
        EXPECT_FALSE(glyf.OnLoad(&font));
        // A refused glyph is left empty, with no end points read before the damage was found.
        EXPECT_EQ(glyf.numberOfContours, 0);
        EXPECT_TRUE(glyf.endPtsOfContours.empty());
        EXPECT_EQ(log.Count(c.message), 1);
    }

    // Equal end points are fine; a glyph cut off reads zeros for the rest.
    GlyfOf(font, CBytesWriter().U16(3).Zeros(8).U16(3).U16(3).U16(7).U16(0).U16(0x0107).bytes);
    EXPECT_TRUE(glyf.OnLoad(&font));
    // The last end point is 7, so there are 8 points; the second contour, ending at 3 like the
    // first, has none. Two flag bytes are present and the other six read as 0.
    EXPECT_EQ(glyf.GetPointCount(), 8);
    EXPECT_EQ(glyf.flags.size(), 8u);
}

// Two contours of seven points: a repeated flag, byte deltas of both signs,
// words, and a y that stays the same; then two instruction bytes before the
// flags.
TBytes SevenPointGlyph() {
    using namespace std::string_literals;
    // The texts are std::string literals because they hold zero bytes, at which a plain literal
    // would end. The glyph takes 41 bytes: instructions up to 18, six flag bytes up to 24, and
    // then 9 bytes of x and 8 of y.
    return CBytesWriter()
        .U16(2)
        .Zeros(8)
        .U16(3)
        .U16(6)
        .U16(2)
        .Text("\xB0\x01\x13\x3F\x02\x00\x21\x07"s)
        .Text("\x0A\x01\x02\x03\xFE\xD4\x01\xF4\x05"s)
        .Text("\x12\x34\x04\x05\x06\xFF\x00\x07"s)
        .bytes;
}

TEST(TtfGlyf, GlyphsCutShortReadZerosForTheMissingBytes) {
    const TBytes full = SevenPointGlyph();
    CTTF font;
    CGlyf& glyf = GlyfOf(font, full);
    ASSERT_TRUE(glyf.OnLoad(&font));
    // The byte 0x3F with repeat count 2 gives three flags. The repeat bit, 0x08, is not kept, so
    // they read 0x37.
    EXPECT_EQ(glyf.flags, (std::vector<unsigned char>{0x13, 0x37, 0x37, 0x37, 0x00, 0x21, 0x07}));
    // The deltas are 10, 1, 2 and 3 as positive bytes, the words 0xFED4 (-300) and 0x01F4 (500),
    // then 5 as a negative byte: 16 - 300 = -284, + 500 = 216, - 5 = 211.
    EXPECT_EQ(glyf.x, (std::vector<std::int16_t>{10, 11, 13, 16, -284, 216, 211}));
    // Starts with the word 0x1234, adds 4, 5 and 6, then the word 0xFF00 (-256) gives 4419. Flag
    // 0x21 has the same-y bit and takes no byte, and the last byte subtracts 7.
    EXPECT_EQ(glyf.y, (std::vector<std::int16_t>{4660, 4664, 4669, 4675, 4419, 4419, 4412}));
    EXPECT_EQ(glyf.m_nPos, full.size());

    // Cut anywhere behind its instructions, the glyph reads as if the missing
    // bytes were zeros (a word cut in two keeps its first byte), and the read
    // past the end is reported once.
    CLogCapture log;
    CTTF padded;
    for (std::size_t length = 18; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        TBytes zeros(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        zeros.resize(full.size());
        CGlyf& expected = GlyfOf(padded, zeros);
        ASSERT_TRUE(expected.OnLoad(&padded));
        // Taken after the padded glyph is loaded, because that one can run past its end too. Cut
        // at 18, it has seven zero flags and needs 7 + 28 bytes for flags and word deltas, but
        // only 23 follow.
        const int reported = log.Count("GetByte() beyond table length");
        GlyfOf(font, TBytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)));
        ASSERT_TRUE(glyf.OnLoad(&font));
        EXPECT_EQ(glyf.flags, expected.flags);
        EXPECT_EQ(glyf.x, expected.x);
        EXPECT_EQ(glyf.y, expected.y);
        EXPECT_EQ(glyf.m_nPos, CTable::kPastEnd);
        EXPECT_EQ(log.Count("GetByte() beyond table length"), reported + 1);
    }
}

// Followed by more or fewer bytes of the table, a glyph's points are read
// at once or byte by byte; the outline load gives what the whole load does
// but the instruction bytes.
TEST(TtfGlyf, OutlineLoadsReadAsWholeLoadsWithoutInstructions) {
    const TBytes glyph = SevenPointGlyph();
    // At most 16 of the 17 coordinate bytes are cut, so the flags are always whole.
    for (std::size_t cut = 0; cut <= 16; ++cut) {
        for (const std::size_t after : {std::size_t{0}, std::size_t{40}}) {
            SCOPED_TRACE(testing::Message() << "cut " << cut << ", after " << after);
            TBytes bytes(glyph.begin(), glyph.end() - static_cast<std::ptrdiff_t>(cut));
            // With bytes following, a cut glyph takes its missing coordinates from these 0xFF
            // bytes instead of reading zeros. Both loads must do so alike.
            bytes.resize(bytes.size() + after, 0xFF);
            CTTF whole, outline;
            CGlyf& all = GlyfOf(whole, bytes);
            CGlyf& drawn = GlyfOf(outline, bytes);
            EXPECT_TRUE(all.OnLoad(&whole));
            EXPECT_TRUE(drawn.LoadOutline());
            EXPECT_EQ(all.instructions, (std::vector<unsigned char>{0xB0, 0x01}));
            EXPECT_TRUE(drawn.instructions.empty());
            // The outline load skips the instruction bytes but still records their number, so
            // instructions.size() and instructionLength differ after it.
            EXPECT_EQ(drawn.instructionLength, all.instructionLength);
            EXPECT_EQ(drawn.endPtsOfContours, all.endPtsOfContours);
            EXPECT_EQ(drawn.flags, all.flags);
            EXPECT_EQ(drawn.x, all.x);
            EXPECT_EQ(drawn.y, all.y);
            EXPECT_EQ(drawn.m_nPos, all.m_nPos);
            // A known value, so that the two loads cannot agree on the same wrong result.
            if (cut == 0) EXPECT_EQ(drawn.y.back(), 4412);
        }
    }
}

TEST(TtfGlyf, SimpleGlyphsStoreCompactFlagsAndPad) {
    CGlyf glyph;
    glyph.numberOfContours = 1;
    glyph.endPtsOfContours = {2};
    glyph.flags = {1, 1, 0};
    glyph.x = {0, 100, 100};
    // Coordinates are absolute here and stored as deltas: 100 in x for the second point, -200 in y
    // for the third. With the header, end point, instruction length and three flags that makes 19
    // bytes, padded to 20.
    glyph.y = {0, 0, -200};
    // Flags: both same; x short positive, y same; x same, y short negative.
    EXPECT_EQ(Stored(glyph),
              (TBytes{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0x31, 0x33, 0x14, 100, 200, 0}));

    // A y delta of -300 takes a word; 300 equal flags take two runs.
    glyph.y = {0, 0, -300};
    // Byte 16 is the third flag: x is the same (0x10), and with both y bits clear a word follows.
    EXPECT_EQ(Stored(glyph)[16], 0x10);
    glyph.endPtsOfContours = {299};
    glyph.flags.assign(300, 1);
    glyph.x.assign(300, 0);
    glyph.y.assign(300, 0);
    const TBytes runs = Stored(glyph);
    // 0x39 is 0x31 with the repeat bit. A count byte reaches 255, so the runs cover 256 and 44
    // points. No coordinate bytes are needed, and two zeros pad 18 bytes to 20.
    EXPECT_EQ(TBytes(runs.begin() + 14, runs.end()), (TBytes{0x39, 255, 0x39, 43, 0, 0}));
    CTTF font;
    GlyfOf(font, runs);
    ASSERT_TRUE(font.m_glyf.OnLoad(&font));
    // The flags read back are the stored ones, with the same-x and same-y bits set, not the plain
    // 1 that was given.
    EXPECT_EQ(font.m_glyf.flags, std::vector<unsigned char>(300, 0x31));
}

TEST(TtfGlyf, CompositesKeepPointMatchingAndFlags) {
    // A point-matching component (bit 1 clear) with byte arguments 3 and 200,
    // scaled, keeping bits 2, 11 and 12; then an offset component with a 2x2
    // transform and instructions.
    const TBytes bytes = CBytesWriter()
                             .U16(0xFFFF)
                             .Zeros(8)
                             .U16(0x1824 | 0x0008)
                             .U16(7)
                             .U16(0x03C8)
                             .U16(0x2000)
                             .U16(0x0183)
                             .U16(9)
                             .U16(0xFFFF)
                             .U16(0x0001)
                             .U16(0x4000)
                             .U16(0x0100)
                             .U16(0)
                             .U16(0x4000)
                             .U16(1)
                             .Text("\xB0")
                             .Zeros(3)
                             .bytes;
    CTTF font;
    CGlyf& glyf = GlyfOf(font, bytes);
    ASSERT_TRUE(glyf.OnLoad(&font));
    ASSERT_EQ(glyf.components.size(), 2u);
    EXPECT_EQ(glyf.components[0].argument1, 3);
    // Point numbers are unsigned, so the byte 0xC8 is 200 and not -56. The second component has
    // offsets, which are signed: its 0xFFFF is -1.
    EXPECT_EQ(glyf.components[0].argument2, 200);
    EXPECT_EQ(glyf.components[1].argument1, -1);
    EXPECT_EQ(glyf.instructions, (std::vector<unsigned char>{0xB0}));
    EXPECT_EQ(Stored(glyf), bytes);

    // A matched point beyond 255 takes words.
    glyf.components[0].argument2 = 300;
    const TBytes words = Stored(glyf);
    EXPECT_EQ(words[10], 0x18);
    // The first component's flags were 0x182C. The arguments now need words, which adds bit 0 and
    // makes 0x182D; the other bits stay.
    EXPECT_EQ(words[11], 0x2D);
}

TEST(TtfLoca, EntriesFollowTheIndexFormat) {
    CTTF font;
    SetBytes(font.m_loca, CBytesWriter().U16(0).U16(10).U16(30).U16(0xFFFF).bytes);
    // The short format holds half the offset, so the entries stand for 0, 20, 60 and 0x1FFFE. A
    // glyph's length is the distance to the next entry, here 60 - 20.
    EXPECT_EQ(font.m_loca.GetOffset(font, 1), 20u);
    EXPECT_EQ(font.m_loca.GetLength(font, 1), 40u);
    // Past the end: the last entry.
    EXPECT_EQ(font.m_loca.GetOffset(font, 9), 0x1FFFEu);
    EXPECT_EQ(font.m_loca.GetLength(font, 0xFFFF), 0xFFFFFFFFu - 0x1FFFEu + 1);

    font.m_head.indexToLocFormat = 1;
    // The same bytes taken as 32-bit entries: 00 00 00 0A, then 00 1E FF FF, without doubling.
    EXPECT_EQ(font.m_loca.GetOffset(font, 0), 10u);
    EXPECT_EQ(font.m_loca.GetOffset(font, 1), 0x1EFFFFu);
    font.m_loca.m_nPos = 0;
    font.m_loca.PutOffset(font, 0x12345678);
    font.m_head.indexToLocFormat = 0;
    // Writes 0x200 / 2 = 0x0100 in two bytes behind the four of the long entry and leaves the last
    // two untouched. Halving means that the short format can hold even offsets only.
    font.m_loca.PutOffset(font, 0x200);
    EXPECT_EQ(GetBytes(font.m_loca), (TBytes{0x12, 0x34, 0x56, 0x78, 1, 0, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace TTF
