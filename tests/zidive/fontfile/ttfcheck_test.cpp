// The integrity check of TrueType fonts on small hand-made fonts, damaged
// the ways real and hostile fonts are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ttf_support.h"
#include "zidive/fontfile/ttf.h"

namespace TTF {
namespace {

using Testing::CBytesWriter;
using Testing::CLogCapture;
using Testing::GetBytes;
using Testing::TBytes;

constexpr std::uint32_t kHead = MakeTag('h', 'e', 'a', 'd');
constexpr std::uint32_t kHhea = MakeTag('h', 'h', 'e', 'a');
constexpr std::uint32_t kMaxp = MakeTag('m', 'a', 'x', 'p');
constexpr std::uint32_t kHmtx = MakeTag('h', 'm', 't', 'x');
constexpr std::uint32_t kLoca = MakeTag('l', 'o', 'c', 'a');
constexpr std::uint32_t kGlyf = MakeTag('g', 'l', 'y', 'f');
constexpr std::uint32_t kOs2 = MakeTag('O', 'S', '/', '2');
constexpr std::uint32_t kPost = MakeTag('p', 'o', 's', 't');
constexpr std::uint32_t kVhea = MakeTag('v', 'h', 'e', 'a');
constexpr std::uint32_t kVmtx = MakeTag('v', 'm', 't', 'x');

// A simple glyph of one contour whose points all lie at the origin, with
// the given instruction bytes; the flags take two bytes per 256 points.
TBytes SimpleGlyph(unsigned points = 3, unsigned instructions = 0, std::int16_t xMax = 100) {
    CBytesWriter glyph;
    glyph.U16(1).U16(0).U16(0).U16(static_cast<std::uint16_t>(xMax)).U16(200);
    glyph.U16(points - 1).U16(instructions).Zeros(instructions);
    for (unsigned left = points; left > 0;) {
        const unsigned run = std::min(left, 256u);
        glyph.bytes.push_back(0x39);  // on curve, x and y unchanged, repeated
        glyph.bytes.push_back(static_cast<unsigned char>(run - 1));
        left -= run;
    }
    return glyph.bytes;
}

// A composite glyph of the components, each placed by word offsets.
TBytes CompositeGlyph(const std::vector<unsigned>& components) {
    CBytesWriter glyph;
    glyph.U16(0xFFFF).U16(0xFFF6).U16(0xFFEC).U16(50).U16(60);
    for (std::size_t i = 0; i < components.size(); ++i)
        glyph.U16(i + 1 < components.size() ? 0x23 : 0x03).U16(components[i]).U16(0).U16(0);
    return glyph.bytes;
}

// A TrueType font: each glyph padded to 4 bytes and located by loca unless
// the entries are given; tables may be replaced or added.
struct CTestFont {
    CTestFont() = default;
    CTestFont(std::vector<TBytes> glyphData, std::vector<std::uint32_t> locaEntries = {})
        : glyphs(std::move(glyphData)), loca(std::move(locaEntries)) {}

    std::vector<TBytes> glyphs;
    std::vector<std::uint32_t> loca;
    int numGlyphs = -1;  // the glyphs' count
    std::int16_t locFormat = 1;
    std::uint16_t longMetrics = 0;  // every glyph
    std::map<std::uint32_t, TBytes> tables;

    unsigned Glyphs() const { return numGlyphs < 0 ? static_cast<unsigned>(glyphs.size()) : numGlyphs; }

    TBytes Build() const {
        std::map<std::uint32_t, TBytes> all = tables;
        const unsigned n = Glyphs();
        const unsigned metrics = longMetrics ? longMetrics : n;
        all.try_emplace(kHead, CBytesWriter()
                                   .U32(0x00010000)
                                   .Zeros(8)
                                   .U32(0x5F0F3CF5)
                                   .U16(0)
                                   .U16(1000)
                                   .Zeros(16 + 8 + 6)
                                   .U16(static_cast<std::uint16_t>(locFormat))
                                   .U16(0)
                                   .bytes);
        all.try_emplace(kHhea, CBytesWriter().U32(0x00010000).Zeros(30).U16(metrics).bytes);
        all.try_emplace(kMaxp, CBytesWriter().U32(0x00010000).U16(n).Zeros(26).bytes);
        all.try_emplace(kHmtx, TBytes(4 * metrics + 2 * (n - std::min(n, metrics))));
        TBytes glyf;
        std::vector<std::uint32_t> offsets = loca;
        for (const TBytes& glyph : glyphs) {
            if (loca.empty()) offsets.push_back(static_cast<std::uint32_t>(glyf.size()));
            glyf.insert(glyf.end(), glyph.begin(), glyph.end());
            glyf.resize((glyf.size() + 3) & ~std::size_t{3});
        }
        if (loca.empty()) offsets.push_back(static_cast<std::uint32_t>(glyf.size()));
        CBytesWriter locaBytes;
        for (std::uint32_t offset : offsets) {
            if (locFormat == 0) {
                locaBytes.U16(offset / 2);
            } else {
                locaBytes.U32(offset);
            }
        }
        all.try_emplace(kLoca, locaBytes.bytes);
        all.try_emplace(kGlyf, glyf);
        return Testing::MakeFont({all.begin(), all.end()});
    }
};

// Loads the font as a reader does and checks it.
bool Check(CTTF& font, const CTestFont& layout, bool checkGlyphs = true) {
    EXPECT_TRUE(Testing::LoadFont(font, layout.Build()));
    return font.CheckIntegrity(checkGlyphs);
}

// The glyph's bytes as loca places them now.
TBytes GlyphBytes(CTTF& font, unsigned glyph) {
    const std::uint32_t offset = font.m_loca.GetOffset(font, static_cast<std::uint16_t>(glyph));
    const std::uint32_t length = font.m_loca.GetLength(font, static_cast<std::uint16_t>(glyph));
    return TBytes(font.m_glyf.m_pData + offset, font.m_glyf.m_pData + offset + length);
}

TBytes Padded(TBytes bytes) {
    bytes.resize((bytes.size() + 3) & ~std::size_t{3});
    return bytes;
}

TEST(TtfCheck, RefusesFontsMissingWhatTheyNeed) {
    const CTestFont good{{SimpleGlyph(), SimpleGlyph()}};
    struct Case {
        const char* what;
        std::uint32_t tag;
        TBytes bytes;
        const char* message;
    };
    TBytes badMagic = good.Build();
    const Case cases[] = {
        {"short head", kHead, TBytes(53), "head table missing."},
        {"short hhea", kHhea, TBytes(35), "hhea table missing."},
        {"short maxp", kMaxp, TBytes(5), "maxp table missing."},
        {"wrong magic", kHead, TBytes(54), "head magicNumber wrong."},
        {"hmtx without its long metrics", kHmtx, TBytes(7), "hmtx table missing."},
        {"loca of one entry", kLoca, TBytes(4), "loca table too small."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLogCapture log;
        CTestFont font = good;
        font.tables[c.tag] = c.bytes;
        CTTF ttf;
        EXPECT_FALSE(Check(ttf, font));
        EXPECT_EQ(log.Count(c.message), 1);
    }

    // Glyphs that fail to load with no good simple glyph beside them.
    CLogCapture log;
    CTTF ttf;
    EXPECT_FALSE(Check(ttf, {{SimpleGlyph(), CBytesWriter().U16(0xFFFE).Zeros(10).bytes}}));
    EXPECT_EQ(log.Count("Unable to load glyph 1."), 1);
}

TEST(TtfCheck, MetricCountsFollowTheGlyphs) {
    CLogCapture log;
    CTestFont layout{{SimpleGlyph(), SimpleGlyph(), SimpleGlyph()}};
    layout.longMetrics = 5;
    layout.tables[kHmtx] = TBytes(3 * 4 + 6);
    CTTF font;
    ASSERT_TRUE(Check(font, layout, false));
    EXPECT_EQ(font.m_hhea.numberOfHMetrics, 3);
    EXPECT_EQ(font.m_hhea.m_nLength, 0u);
    EXPECT_EQ(font.m_hmtx.m_nLength, 12u);
    EXPECT_TRUE(log.m_messages.empty());

    layout.longMetrics = 1;
    layout.tables[kHmtx] = TBytes(6);
    CTTF shortHmtx;
    ASSERT_TRUE(Check(shortHmtx, layout, false));
    EXPECT_EQ(log.Count("hmtx table too short."), 1);
    EXPECT_EQ(shortHmtx.m_hmtx.m_nLength, 0u);

    // Vertical metrics without their long metrics are removed.
    layout.tables[kVhea] = CBytesWriter().U32(0x00011000).Zeros(30).U16(2).bytes;
    layout.tables[kVmtx] = TBytes(6);
    CTTF noVmtx;
    ASSERT_TRUE(Check(noVmtx, layout, false));
    EXPECT_EQ(log.Count("vmtx table missing."), 1);
    EXPECT_EQ(noVmtx.GetTable(kVhea), nullptr);
    EXPECT_EQ(noVmtx.GetTable(kVmtx), nullptr);
    EXPECT_EQ(noVmtx.m_vhea.numberOfHMetrics, 0);
}

CEncodingRecord Record(std::uint16_t platform, std::uint16_t encoding, std::uint16_t format) {
    CEncodingRecord record;
    record.platformID = platform;
    record.encodingID = encoding;
    record.format = format;
    if (format == 4) {
        record.segCountX2 = 4;
        record.startCode = {0x20, 0xFFFF};
        record.endCode = {0x7E, 0xFFFF};
    }
    return record;
}

TEST(TtfCheck, CharacterMapRecordsAreValidatedAndOrdered) {
    CEncodingRecord emptyFormat4 = Record(3, 1, 4);
    emptyFormat4.segCountX2 = 0;
    CEncodingRecord reversedSegment = Record(3, 1, 4);
    reversedSegment.startCode = {0x7F, 0xFFFF};
    struct Case {
        const char* what;
        std::vector<CEncodingRecord> records;
        std::vector<std::pair<int, int>> kept;  // platform, encoding; empty: the records stay
        std::vector<const char*> messages;
    };
    const Case cases[] = {
        {"ordered and valid", {Record(0, 3, 4), Record(1, 0, 0), Record(3, 1, 4)}, {}, {}},
        {"empty format 4", {Record(1, 0, 0), emptyFormat4}, {{1, 0}}, {"empty format 4 cmap."}},
        {"start after end",
         {reversedSegment, Record(3, 10, 6)},
         {{3, 10}},
         {"invalid startCount and endCount in format 4 cmap."}},
        {"format beyond 14", {Record(3, 1, 15), Record(3, 1, 4)}, {{3, 1}}, {"invalid cmap format 15."}},
        {"out of order", {Record(3, 1, 4), Record(0, 3, 4)}, {{0, 3}, {3, 1}}, {}},
        {"format 12 alone",
         {Record(0, 4, 12)},
         {},
         {"Unimplemented cmap format 12", "cmap doesn't contain a known format."}},
        {"unknown Windows encoding",
         {Record(3, 99, 4)},
         {},
         {"Unknown cmap platform 3 / encoding 99.", "cmap doesn't contain a known format."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLogCapture log;
        CTTF font;
        ASSERT_TRUE(Testing::LoadFont(font, CTestFont{{SimpleGlyph(), SimpleGlyph()}}.Build()));
        font.m_cmap.Alloc(8);
        font.m_cmap.m_records = c.records;
        font.m_cmap.numTables = static_cast<std::uint16_t>(c.records.size());
        ASSERT_TRUE(font.CheckIntegrity(false));
        for (const char* message : c.messages) EXPECT_EQ(log.Count(message), 1) << message;
        if (c.kept.empty()) {
            EXPECT_EQ(font.m_cmap.m_nLength, 8u);
            EXPECT_EQ(font.m_cmap.m_records.size(), c.records.size());
            continue;
        }
        EXPECT_EQ(font.m_cmap.m_nLength, 0u);
        std::vector<std::pair<int, int>> kept;
        for (const CEncodingRecord& r : font.m_cmap.m_records) kept.emplace_back(r.platformID, r.encodingID);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(font.m_cmap.numTables, c.kept.size());
    }
}

TEST(TtfCheck, ShortTablesAndLocaFormatAreRepaired) {
    CLogCapture log;
    CTestFont layout{{SimpleGlyph(), SimpleGlyph()}};
    layout.tables[kOs2] = TBytes(50);
    layout.tables[kPost] = TBytes(20);
    layout.locFormat = 2;
    CTTF font;
    ASSERT_TRUE(Check(font, layout, false));
    EXPECT_EQ(log.Count("Invalid OS/2 table."), 1);
    EXPECT_EQ(log.Count("Invalid post table."), 1);
    EXPECT_EQ(font.m_os2.m_nLength, 0u);
    EXPECT_EQ(font.m_post.m_nLength, 0u);
    EXPECT_EQ(log.Count("Invalid loca table format 2."), 1);
    EXPECT_EQ(font.m_head.indexToLocFormat, 1);
    EXPECT_EQ(font.m_head.m_nLength, 0u);

    layout.tables[kOs2] = TBytes(68);
    layout.tables[kPost] = TBytes(32);
    layout.locFormat = 1;
    CTTF kept;
    ASSERT_TRUE(Check(kept, layout, false));
    EXPECT_EQ(kept.m_os2.m_nLength, 68u);
    EXPECT_EQ(kept.m_post.m_nLength, 32u);
    EXPECT_EQ(kept.m_head.m_nLength, 54u);
}

TEST(TtfCheck, ShortLocaLowersTheGlyphCount) {
    CLogCapture log;
    CTestFont layout{{SimpleGlyph(), SimpleGlyph()}};
    layout.numGlyphs = 10;
    layout.locFormat = 0;
    CTTF font;
    ASSERT_TRUE(Check(font, layout));
    EXPECT_EQ(log.Count("loca table too small."), 1);
    EXPECT_EQ(font.m_maxp.numGlyphs, 2);
    EXPECT_EQ(font.m_hhea.numberOfHMetrics, 2);
    EXPECT_EQ(font.m_hmtx.m_nLength, 8u);
}

TEST(TtfCheck, DamagedLocaIsRebuiltWithGlyf) {
    const TBytes a = SimpleGlyph(3), b = SimpleGlyph(5), c = SimpleGlyph(7);
    const TBytes noContours = CBytesWriter().U16(0).Zeros(18).bytes;
    struct Case {
        const char* what;
        CTestFont font;
        std::vector<TBytes> glyphs;  // as rebuilt
        const char* message;
    };
    const std::uint32_t a4 = static_cast<std::uint32_t>(Padded(a).size());
    // Glyph 0 of loca entries 0 and 4000 keeps what glyf holds.
    TBytes abc;
    for (const TBytes* glyph : {&a, &b, &c}) {
        const TBytes padded = Padded(*glyph);
        abc.insert(abc.end(), padded.begin(), padded.end());
    }
    const std::uint32_t ab4 = a4 + static_cast<std::uint32_t>(Padded(b).size());
    const Case cases[] = {
        {"an entry past glyf",
         {{a, b}, {0, a4, 4000}},
         {Padded(a), Padded(b)},
         "loca entry points outside glyph range."},
        {"an offset past glyf",
         {{a, b, c}, {0, 4000, a4, ab4}},
         {abc, {}, Padded(b)},
         "loca entry points outside glyph range."},
        {"entries out of order",
         {{a, b, c}, {0, ab4, a4, ab4 + static_cast<std::uint32_t>(Padded(c).size())}},
         {Padded(a), Padded(c), Padded(b)},
         "loca table not in ascending order."},
        {"a glyph of no contours with bytes", {{a, noContours, b}}, {Padded(a), {}, Padded(b)}, nullptr},
    };
    for (bool checkGlyphs : {false, true}) {
        for (const Case& test : cases) {
            SCOPED_TRACE(test.what);
            SCOPED_TRACE(checkGlyphs);
            CLogCapture log;
            CTTF font;
            ASSERT_TRUE(Check(font, test.font, checkGlyphs));
            if (test.message) {
                EXPECT_EQ(log.Count(test.message), 1);
            }
            std::uint32_t offset = 0;
            for (unsigned glyph = 0; glyph < test.glyphs.size(); ++glyph) {
                EXPECT_EQ(font.m_loca.GetOffset(font, static_cast<std::uint16_t>(glyph)), offset);
                EXPECT_EQ(GlyphBytes(font, glyph), test.glyphs[glyph]) << glyph;
                offset += static_cast<std::uint32_t>(test.glyphs[glyph].size());
            }
            EXPECT_EQ(font.m_glyf.m_nLength, offset);
        }
    }
}

TEST(TtfCheck, LargeRebuiltGlyfTakesLongLoca) {
    // Two glyphs stored in reverse order behind 16-bit loca entries; the
    // second reaches to the table's end past what such entries address.
    CTestFont layout;
    layout.locFormat = 0;
    layout.glyphs = {SimpleGlyph(3, 0x10000 - 12), SimpleGlyph(3, 0x10000 - 12)};
    layout.loca = {0x10000, 0, 0x10000};
    CTTF font;
    ASSERT_TRUE(Check(font, layout, false));
    EXPECT_EQ(font.m_head.indexToLocFormat, 1);
    EXPECT_EQ(font.m_head.m_nLength, 0u);
    EXPECT_EQ(font.m_loca.m_nLength, 12u);
    EXPECT_EQ(font.m_loca.GetOffset(font, 1), 0x10008u);
    EXPECT_EQ(font.m_loca.GetOffset(font, 2), 0x20008u);
    EXPECT_EQ(font.m_glyf.m_nLength, 0x20008u);
}

TEST(TtfCheck, GlyphCheckRaisesMaxpAndHeadBox) {
    CLogCapture log;
    CTestFont layout{
        {SimpleGlyph(4, 5, 300), SimpleGlyph(3), CompositeGlyph({1, 0, 1}), CompositeGlyph({2, 1})}};
    CTTF font;
    ASSERT_TRUE(Check(font, layout));
    const TBytes glyf = layout.Build();
    const Cmaxp& maxp = font.m_maxp;
    EXPECT_EQ(maxp.m_nLength, 0u);
    EXPECT_EQ(maxp.maxPoints, 4);
    EXPECT_EQ(maxp.maxContours, 1);
    EXPECT_EQ(maxp.maxSizeOfInstructions, 5);
    EXPECT_EQ(maxp.maxCompositePoints, 13);  // 3 + 4 + 3 + 3
    EXPECT_EQ(maxp.maxCompositeContours, 4);
    EXPECT_EQ(maxp.maxComponentElements, 3);
    EXPECT_EQ(maxp.maxComponentDepth, 1);
    for (const char* message :
         {"Number of contours > maxContours.", "Number of points > maxPoints.",
          "Instruction length > maxSizeOfInstructions.",
          "Number of componentContours > maxComponentContours.",
          "Number of components > maxComponentElements.", "Number of componentPoints > maxComponentPoints.",
          "Component depth > maxComponentDepth."})
        EXPECT_GE(log.Count(message), 1) << message;
    // The box grows from zeros to hold every glyph and the origin.
    EXPECT_EQ(font.m_head.m_nLength, 0u);
    EXPECT_EQ(font.m_head.xMin, -10);
    EXPECT_EQ(font.m_head.yMin, -20);
    EXPECT_EQ(font.m_head.xMax, 300);
    EXPECT_EQ(font.m_head.yMax, 200);
    // Nothing else needed repair: loca and glyf stay as read.
    EXPECT_EQ(GlyphBytes(font, 3), Padded(CompositeGlyph({2, 1})));
    EXPECT_EQ(log.Count("loca"), 0);
}

TEST(TtfCheck, BrokenCompositesAreEmptied) {
    const TBytes simple = SimpleGlyph();
    struct Case {
        const char* what;
        std::vector<TBytes> glyphs;
        std::vector<unsigned> emptied;
        std::vector<unsigned> kept;  // besides glyph 0
        const char* message;
    };
    std::vector<TBytes> chain{simple};
    // Each composite uses the next; the last glyph is simple.
    for (unsigned glyph = 1; glyph <= 20000; ++glyph) chain.push_back(CompositeGlyph({glyph + 1}));
    chain.push_back(simple);
    const Case cases[] = {
        {"itself", {simple, CompositeGlyph({0, 1})}, {1}, {}, "Infinite recursion of composite glyphs."},
        {"a two-cycle and a glyph using it",
         {simple, CompositeGlyph({2}), CompositeGlyph({1}), CompositeGlyph({2})},
         {1, 2, 3},
         {},
         "Infinite recursion of composite glyphs."},
        {"a glyph beyond the font",
         {simple, CompositeGlyph({0, 7}), CompositeGlyph({0})},
         {1},
         {2},
         "Invalid component glyph index in glyph 1."},
        {"a chain of 20,000",
         chain,
         {1, 2, 19968},
         {19969, 20000, 20001},
         "Composite glyphs nested deeper than 64 levels."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLogCapture log;
        CTTF font;
        ASSERT_TRUE(Check(font, {c.glyphs}));
        EXPECT_GE(log.Count(c.message), 1);
        for (unsigned glyph : c.emptied) EXPECT_EQ(font.m_loca.GetLength(font, glyph), 0u) << glyph;
        for (unsigned glyph : c.kept) EXPECT_EQ(GlyphBytes(font, glyph), Padded(c.glyphs[glyph])) << glyph;
        EXPECT_EQ(GlyphBytes(font, 0), Padded(simple));
    }
}

TEST(TtfCheck, GlyphBytesSharedByManyEntriesAreCheckedOnce) {
    // Every other loca entry points at one glyph of 65,536 points; the rest
    // point back, so the entries run out of order.
    CTestFont layout;
    const TBytes dense = Padded(SimpleGlyph(65536));
    layout.glyphs = {dense};
    layout.numGlyphs = 0xFFFF;
    layout.longMetrics = 1;
    const auto size = static_cast<std::uint32_t>(dense.size());
    for (unsigned i = 0; i <= 0xFFFF; ++i) layout.loca.push_back(i % 2 ? size : 0);
    CLogCapture log;
    CTTF font;
    ASSERT_TRUE(Check(font, layout));
    EXPECT_EQ(font.m_maxp.maxPoints, 0xFFFF);
    EXPECT_EQ(GlyphBytes(font, 0), dense);
    EXPECT_EQ(GlyphBytes(font, 2), dense);
    // The rebuilt glyf stays within the old one and the glyphs' padding.
    EXPECT_LE(font.m_glyf.m_nLength, size + 3 * 0xFFFF + 16);
    EXPECT_EQ(font.m_loca.GetLength(font, 0xFFFE), 0u);
    EXPECT_EQ(log.Count("beyond the glyf table's size"), 1);
}

// The loca entries of the layout's glyphs as Build places them.
std::vector<std::uint32_t> DefaultLoca(const CTestFont& layout) {
    std::vector<std::uint32_t> offsets{0};
    for (const TBytes& glyph : layout.glyphs)
        offsets.push_back(offsets.back() + static_cast<std::uint32_t>(Padded(glyph).size()));
    return offsets;
}

// The layout with its default loca entries, entry moved back by bytes.
CTestFont MovedBack(CTestFont layout, std::size_t entry, std::uint32_t bytes) {
    layout.loca = DefaultLoca(layout);
    layout.loca[entry] -= bytes;
    return layout;
}

// Glyphs whose loca entries 1 and 2 are swapped: glyph 1 lies after glyph 2.
CTestFont Unordered(std::vector<TBytes> glyphs) {
    CTestFont layout{std::move(glyphs)};
    layout.loca = DefaultLoca(layout);
    std::swap(layout.loca[1], layout.loca[2]);
    return layout;
}

// A font read with its glyphs left in the source is checked through a window
// over them and must come out as the font read whole: head, maxp, loca and
// glyf written alike, whether the glyphs stayed or the check read them.
TEST(TtfCheck, GlyphsLeftInTheSourceCheckAsTheWholeTable) {
    const TBytes a = SimpleGlyph(3), b = SimpleGlyph(5), c = SimpleGlyph(7);
    // Glyphs of 60 KB around a composite of 50,000 components (400 KB) that
    // reads on past half a glyph's reach: 4 MB, more than the window holds.
    CTestFont large;
    for (int i = 0; i < 30; ++i) large.glyphs.push_back(SimpleGlyph(3, 60000, static_cast<std::int16_t>(i)));
    CBytesWriter composite;
    composite.U16(0xFFFF).U16(0).U16(0).U16(10).U16(10);
    for (int i = 1; i < 50000; ++i) composite.U16(0x23).U16(1).U16(0).U16(0);
    composite.U16(0x03).U16(1).U16(0).U16(0);
    large.glyphs.push_back(composite.bytes);
    for (int i = 0; i < 30; ++i) large.glyphs.push_back(SimpleGlyph(300, 60000, 500));
    // The entry of a glyph past the window moved into the glyph before.
    const CTestFont shifted = MovedBack(large, 50, 4);
    struct Case {
        const char* what;
        CTestFont font;
        bool stays;
    };
    const Case cases[] = {
        {"repairs of maxp and head alone",
         {{SimpleGlyph(4, 5, 300), SimpleGlyph(3), CompositeGlyph({1, 0, 1}), CompositeGlyph({2, 1})}},
         true},
        {"an entry past glyf", {{a, b}, {0, 16, 4000}}, false},
        {"entries out of order", Unordered({a, b, c}), false},
        {"a glyph of no contours with bytes", {{a, CBytesWriter().U16(0).Zeros(18).bytes, b}}, false},
        {"a composite reading far, past the window", large, true},
        {"a glyph past the window starting in the one before", shifted, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const TBytes file = test.font.Build();
        CTTF whole, left;
        left.m_bGlyphsStayInSource = true;
        ASSERT_TRUE(Testing::ReadFont(whole, file));
        ASSERT_TRUE(Testing::ReadFont(left, file));
        EXPECT_FALSE(whole.m_glyf.InSource());
        EXPECT_EQ(left.m_glyf.InSource(), test.stays);
        EXPECT_EQ(left.m_glyf.TableLength(), whole.m_glyf.m_nLength);
        EXPECT_EQ(left.m_maxp.maxComponentElements, whole.m_maxp.maxComponentElements);
        EXPECT_TRUE(Testing::WriteFont(left) == Testing::WriteFont(whole));
    }
}

// A font read for a reader that keeps some glyphs leaves the check of every
// glyph pending. The kept glyphs and their components are then checked
// alone, raising maxp and head's box by them; a kept glyph that the whole
// check would mend leaves the set as it was and the decision to that check.
// Writing runs the pending check first: the font written is the one a read
// checking every glyph gives.
TEST(TtfCheck, PendingGlyphCheckChecksTheKeptGlyphsAlone) {
    const TBytes a = SimpleGlyph(3), wide = SimpleGlyph(9, 7, 400);
    const TBytes noContours = CBytesWriter().U16(0).Zeros(18).bytes;
    const TBytes unloadable = CBytesWriter().U16(0xFFFE).Zeros(10).bytes;
    // Glyph 1's range ends 8 bytes before its end, within its instructions,
    // whose first two bytes read as the flags of its points: cut there, the
    // glyph would load without its instructions. Glyph 2 starts within them.
    const TBytes instructed =
        CBytesWriter().U16(1).Zeros(4).U16(100).U16(200).U16(2).U16(8).U16(0x3902).Zeros(6).U16(0x3902).bytes;
    const CTestFont cutInstructions = MovedBack({{a, instructed, a}}, 2, 8);
    struct Case {
        const char* what;
        CTestFont font;
        std::vector<unsigned char> kept;
        // Whether the kept glyphs pass alone, and the set they then make.
        bool pass;
        std::vector<unsigned char> closed;
    };
    const Case cases[] = {
        {"sound glyphs kept",
         {{a, wide, CompositeGlyph({1, 0}), SimpleGlyph(20, 30, 900)}},
         {0, 0, 1, 0},
         true,
         {1, 1, 1, 0}},
        {"a broken glyph not kept", {{a, a, noContours}}, {0, 1, 0}, true, {0, 1, 0}},
        {"a kept glyph of no contours with bytes", {{a, noContours, a}}, {0, 1, 0}, false, {}},
        {"a kept glyph that does not load", {{a, unloadable}}, {0, 1}, false, {}},
        {"kept instructions running past the glyph's range", cutInstructions, {0, 1, 0}, false, {}},
        {"a kept composite of a glyph past the font", {{a, CompositeGlyph({7})}}, {0, 1}, false, {}},
        {"a kept composite of itself", {{a, CompositeGlyph({1})}}, {0, 1}, false, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const TBytes file = test.font.Build();
        CTTF whole, pending, kept;
        whole.m_bGlyphsStayInSource = true;
        const bool usable = Testing::ReadFont(whole, file);
        for (CTTF* font : {&pending, &kept}) {
            font->m_bGlyphsStayInSource = font->m_bDefersGlyphCheck = true;
            ASSERT_TRUE(Testing::ReadFont(*font, file));
            EXPECT_TRUE(font->GlyphCheckPending());
        }
        std::vector<unsigned char> set = test.kept;
        EXPECT_EQ(kept.CheckGlyphs(set), test.pass);
        EXPECT_EQ(set, test.pass ? test.closed : test.kept);
        EXPECT_TRUE(kept.GlyphCheckPending());
        EXPECT_EQ(pending.CompleteIntegrityCheck(), usable);
        EXPECT_FALSE(pending.GlyphCheckPending());
        if (!usable) continue;
        const TBytes written = Testing::WriteFont(whole);
        EXPECT_TRUE(Testing::WriteFont(pending) == written);
        EXPECT_TRUE(Testing::WriteFont(kept) == written);
    }
    // The kept glyphs alone raise maxp and widen the box: glyph 3 is not kept.
    CTTF font;
    font.m_bGlyphsStayInSource = font.m_bDefersGlyphCheck = true;
    ASSERT_TRUE(Testing::ReadFont(font, cases[0].font.Build()));
    std::vector<unsigned char> set = cases[0].kept;
    ASSERT_TRUE(font.CheckGlyphs(set));
    EXPECT_EQ(font.m_maxp.maxPoints, 9);
    EXPECT_EQ(font.m_maxp.maxSizeOfInstructions, 7);
    EXPECT_EQ(font.m_maxp.maxCompositePoints, 12);
    EXPECT_EQ(font.m_maxp.maxComponentElements, 2);
    EXPECT_EQ(font.m_head.xMax, 400);
    // A font whose loca does not ascend is checked whole at once.
    CTTF disordered;
    disordered.m_bGlyphsStayInSource = disordered.m_bDefersGlyphCheck = true;
    ASSERT_TRUE(Testing::ReadFont(disordered, Unordered({a, a, a}).Build()));
    EXPECT_FALSE(disordered.GlyphCheckPending());
    set = {1, 1, 1};
    EXPECT_FALSE(disordered.CheckGlyphs(set));
}

// The check passes over a simple glyph's points without decoding them: it
// must end where loading the glyph ends and agree with it on every glyph,
// whole or damaged.
TEST(TtfCheck, PassingOverPointsEndsWhereLoadingThemEnds) {
    const auto glyph = [](unsigned points, const TBytes& flagsAndCoordinates) {
        CBytesWriter bytes;
        bytes.U16(1).Zeros(8).U16(points - 1).U16(2).Zeros(2);
        bytes.bytes.insert(bytes.bytes.end(), flagsAndCoordinates.begin(), flagsAndCoordinates.end());
        return bytes.bytes;
    };
    const TBytes words = glyph(2, {0x01, 0x01, 0, 5, 0, 6, 0, 7, 0, 8});
    // Two points of byte deltas (one flag repeated), then a word for x.
    const TBytes deltas = glyph(3, {0x3F, 1, 0x25, 4, 5, 0, 6, 1, 2, 3});
    // Two blocks of eight flags of every coordinate kind repeating nothing,
    // then one flag repeated three times.
    TBytes blocks = {0x01, 0x03, 0x13, 0x05, 0x25, 0x37, 0x31, 0x07, 0x21,
                     0x11, 0x33, 0x01, 0x03, 0x05, 0x15, 0x27, 0x39, 3};
    const TBytes cutBlock = glyph(12, TBytes(blocks.begin(), blocks.begin() + 10));
    blocks.resize(blocks.size() + 80, 0x7F);
    struct Case {
        const char* what;
        TBytes bytes;
    };
    const Case cases[] = {
        {"points at the origin", SimpleGlyph(300)},
        {"blocks of flags, then a repeat", glyph(20, blocks)},
        {"a block of flags cut short", cutBlock},
        {"word coordinates", words},
        {"byte deltas, words and a repeat", deltas},
        {"coordinates cut short", TBytes(words.begin(), words.end() - 3)},
        {"the last coordinate byte missing", TBytes(deltas.begin(), deltas.end() - 1)},
        {"flags cut short", glyph(4, {0x01})},
        {"a repeat without its count", glyph(4, {0x39})},
        {"a repeat past the points", glyph(3, {0x39, 3})},
        {"a repeat up to the last point", glyph(3, {0x39, 2})},
        {"end points out of order", CBytesWriter().U16(2).Zeros(8).U16(4).U16(2).U16(0).Zeros(4).bytes},
        {"instructions past the glyph", CBytesWriter().U16(1).Zeros(8).U16(0).U16(40).U16(0).bytes},
        {"no contours", CBytesWriter().U16(0).Zeros(8).bytes},
        {"a composite", CompositeGlyph({1, 2})},
    };
    for (const Case& c : cases) {
        CGlyf loaded, passed;
        for (CGlyf* glyf : {&loaded, &passed}) {
            glyf->Alloc(static_cast<std::uint32_t>(c.bytes.size()));
            std::copy(c.bytes.begin(), c.bytes.end(), glyf->m_pData);
            glyf->m_nPos = 0;
        }
        EXPECT_EQ(passed.LoadShape(), loaded.OnLoad(nullptr)) << c.what;
        EXPECT_EQ(passed.m_nPos, loaded.m_nPos) << c.what;
        EXPECT_EQ(passed.GetPointCount(), loaded.GetPointCount()) << c.what;
        EXPECT_EQ(passed.instructionLength, loaded.instructionLength) << c.what;
        EXPECT_EQ(passed.components.size(), loaded.components.size()) << c.what;
        EXPECT_TRUE(passed.x.empty() && passed.flags.empty()) << c.what;
    }
}

}  // namespace
}  // namespace TTF
