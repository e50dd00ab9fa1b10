#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ttf_support.h"
#include "zidive/font/pdffontprogram.h"

namespace PDF {
namespace {

using TTF::Testing::Narrow;
using TTF::Testing::Utf16;

// Lengths that make the OS/2 and post fields count as present.
constexpr std::uint32_t kOs2Length = 96;
constexpr std::uint32_t kPostLength = 32;

TTF::CEncodingRecord Record(std::uint16_t platform, std::uint16_t encoding, std::uint16_t format = 4) {
    TTF::CEncodingRecord record;
    record.platformID = platform;
    record.encodingID = encoding;
    record.format = format;
    return record;
}

// A program whose font holds what a test sets, with 2048 units per em.
class CProgram : public CFontProgramTrueType {
public:
    explicit CProgram(std::vector<TTF::CEncodingRecord> records = {}) {
        m_ttf.m_head.unitsPerEm = 2048;
        m_ttf.m_maxp.numGlyphs = 10;
        m_ttf.m_cmap.m_records = std::move(records);
        m_ttf.m_cmap.numTables = static_cast<std::uint16_t>(m_ttf.m_cmap.m_records.size());
    }
};

TEST(TrueTypeProgramTest, SubtableChoice) {
    struct Case {
        const char* what;
        std::vector<TTF::CEncodingRecord> records;
        int unicode, symbol;
        unsigned int symbolFlags;  // the Symbolic and Nonsymbolic flags
    };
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
        EXPECT_EQ(program.OnGetFlags() & 36, c.symbolFlags);
    }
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
    EXPECT_EQ(bare.OnGetFlags(), 32U);
}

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
    EXPECT_EQ(program.OnGetDescent(), -211);
    EXPECT_EQ(program.OnGetLeading(), 32);
    ZAZ::CRect box;
    ASSERT_TRUE(program.OnGetFontBBox(box));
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
    EXPECT_EQ(program.OnGetFontWeight(), 700);
    font.m_os2.Alloc(kOs2Length);
    EXPECT_EQ(program.OnGetCapHeight(), 716);
    EXPECT_EQ(program.OnGetXHeight(), 518);
    EXPECT_EQ(program.OnGetFontWeight(), 300);
    // Also once the table was changed and waits to be rebuilt.
    font.AddTable(TTF::MakeTag('O', 'S', '/', '2'), &font.m_os2);
    font.m_os2.Clear();
    EXPECT_EQ(program.OnGetFontWeight(), 300);

    // The italic angle in degrees with one decimal.
    EXPECT_EQ(program.OnGetItalicAngle(), 0);  // no post header
    font.m_post.Alloc(kPostLength);
    for (const auto& [angle, degrees] : {std::pair{-12.5, -12.5}, {-11.04, -11.0}, {7.96, 8.0}}) {
        ASSERT_TRUE(program.OnSetItalicAngle(angle));
        EXPECT_DOUBLE_EQ(program.OnGetItalicAngle(), degrees) << angle;
    }

    font.m_head.unitsPerEm = 0;
    EXPECT_EQ(program.OnGetAscent(), 0);
    EXPECT_FALSE(program.OnGetFontBBox(box));
    EXPECT_FALSE(program.OnGetFontMatrix(matrix));
    EXPECT_EQ(program.OnGetWidths(), nullptr);
}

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

    font.m_head.Alloc(54);
    font.m_head.xMin = -100;
    font.m_head.yMin = -400;
    font.m_head.xMax = 1000;
    font.m_head.yMax = 1800;
    ASSERT_TRUE(program.OnSetFontBBox(CRect(0, 0, 400, 800)));
    EXPECT_NE(font.m_head.m_pData, nullptr);  // nothing changed, nothing to rebuild
    ASSERT_TRUE(program.OnSetFontBBox(CRect(0, 0, 400, 1000)));
    EXPECT_EQ(font.m_head.yMax, 2048);
    EXPECT_EQ(font.m_head.m_pData, nullptr);

    // Values beyond what the font can hold are held at its ends, each side.
    ASSERT_TRUE(program.OnSetFontBBox(CRect(-1e9, -1e9, 1e9, 1e12)));
    EXPECT_EQ(font.m_head.xMin, -32767);
    EXPECT_EQ(font.m_head.yMin, -32767);
    EXPECT_EQ(font.m_head.xMax, 32767);
    EXPECT_EQ(font.m_head.yMax, 32767);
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
    program.m_ttf.m_os2.ulCodePageRange1 = 0x20000001;
    program.m_ttf.m_os2.ulCodePageRange2 = 0x80000000;
    unsigned int ranges[2] = {};
    EXPECT_TRUE(program.OnGetCpr(ranges));
    EXPECT_EQ(ranges[0], 0x20000001U);
    EXPECT_EQ(ranges[1], 0x80000000U);
}

}  // namespace
}  // namespace PDF
