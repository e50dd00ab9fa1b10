#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "font/pdfttfglyphdata.h"
#include "radeze/bsememorystream.h"
#include "subset_support.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffontprogramoutline.h"
#include "zidive/font/pdfttfcmaphelper.h"

namespace PDF {
namespace {

using Testing::CodeGlyphs;
using Testing::CompareOutlines;
using Testing::GlyphBytes;
using Testing::LoadProgram;
using Testing::Shape;
using Testing::ShapedGlyphs;
using Testing::Subset;
using Testing::UseGlyphs;
using Testing::WriteProgram;
using TTF::Testing::Sanitizes;
using TBytes = std::vector<unsigned char>;

// Glyphs of the fixture (make_subset_fixtures.py).
constexpr int kA = 2, kB = 3, kC = 4, kDieresis = 5, kAdieresis = 6, kPair = 7, kBox = 8, kRing = 9;
constexpr int kGlyphs = 10;

// Points the first component of composite gid at glyph target.
void PointFirstComponent(CFontProgramTrueType& program, int gid, int target) {
    const TGlyphSpan span = GetGlyphSpan(program.m_ttf, gid);
    unsigned char* index = program.m_ttf.m_glyf.m_pData + span.start + 12;
    index[0] = static_cast<unsigned char>(target >> 8);
    index[1] = static_cast<unsigned char>(target);
}

std::set<int> UsedGlyphs(CFontProgramTrueType& program) {
    std::set<int> used;
    const unsigned char* set = program.GetGIDSet();
    for (int gid = 0; gid < program.OnGetGlyphCount(); ++gid)
        if (set[gid]) used.insert(gid);
    return used;
}

// Kept composites bring their components, through nested composites, and
// walks over cycles end.
TEST(TrueTypeSubsetTest, PreparingAddsTheComponentsOfKeptComposites) {
    struct Case {
        const char* what;
        std::vector<int> used;
        std::vector<std::pair<int, int>> pointed;  // first component of glyph -> glyph
        std::set<int> expected;
    };
    const Case cases[] = {
        {"simple glyphs and .notdef", {kB}, {}, {0, kB}},
        {"nested composites", {kPair}, {}, {0, kA, kB, kDieresis, kAdieresis, kPair}},
        {"a composite of itself", {kRing}, {{kRing, kRing}}, {0, kRing}},
        {"a cycle of two composites",
         {kAdieresis},
         {{kAdieresis, kPair}},
         {0, kB, kDieresis, kAdieresis, kPair}},
        {"a component past the glyphs", {kRing}, {{kRing, 500}}, {0, kRing}},
    };
    for (const Case& c : cases) {
        CFontProgramTrueType program;
        ASSERT_TRUE(LoadProgram(program, "subset-composites.ttf"));
        for (const auto& [gid, target] : c.pointed) PointFirstComponent(program, gid, target);
        EXPECT_FALSE(program.OnPrepareSubsetting()) << "without a glyph set";
        UseGlyphs(program, c.used);
        EXPECT_TRUE(program.OnPrepareSubsetting()) << c.what;
        EXPECT_EQ(UsedGlyphs(program), c.expected) << c.what;
    }
}

// Glyphs 0, B and the box kept: numbers stay, the others lose their data,
// their codes and their names; kept data are unchanged and the font passes
// ots-sanitize.
TEST(TrueTypeSubsetTest, SubsettingKeepsGlyphNumbers) {
    CFontProgramTrueType source, program;
    ASSERT_TRUE(LoadProgram(source, "subset-composites.ttf"));
    ASSERT_TRUE(LoadProgram(program, "subset-composites.ttf"));
    EXPECT_FALSE(program.OnDoSubsetting(2)) << "without a glyph set";
    // Outlines drawn before subsetting are not handed out after it for the
    // glyphs it empties.
    for (const int gid : {kA, kB, kAdieresis})
        ASSERT_NE(program.OnGetGlyphOutline(gid, false), nullptr) << gid;
    UseGlyphs(program, {0, kB, kBox});
    ASSERT_TRUE(program.OnDoSubsetting(2));
    EXPECT_EQ(program.OnGetGlyphOutline(kA, false), nullptr);
    EXPECT_EQ(program.OnGetGlyphOutline(kAdieresis, false), nullptr);
    EXPECT_NE(program.OnGetGlyphOutline(kB, false), nullptr);

    const TBytes written = WriteProgram(program);
    EXPECT_TRUE(Sanitizes(written));
    CFontProgramTrueType subset;
    ASSERT_TRUE(LoadProgram(subset, written));
    EXPECT_EQ(subset.OnGetGlyphCount(), kBox + 1);
    for (int gid = 0; gid <= kBox; ++gid) {
        const bool kept = gid == 0 || gid == kB || gid == kBox;
        EXPECT_EQ(GlyphBytes(subset, gid), kept ? GlyphBytes(source, gid) : TBytes{}) << gid;
        if (!kept) continue;
        EXPECT_EQ(subset.m_ttf.m_hmtx.m_pEntries[gid].advance, source.m_ttf.m_hmtx.m_pEntries[gid].advance);
        EXPECT_EQ(subset.m_ttf.m_vmtx.m_pEntries[gid].sideBearing,
                  source.m_ttf.m_vmtx.m_pEntries[gid].sideBearing);
    }
    const std::vector<TTF::CEncodingRecord>& records = subset.m_ttf.m_cmap.m_records;
    ASSERT_EQ(records.size(), 3u);
    // Format 4 drops the codes of dropped glyphs; formats 0 and 6 map them
    // to glyph 0.
    const std::map<unsigned, int> format4 = {{0x42, kB}, {0xE001, kBox}};
    const std::map<unsigned, int> format0 = {{0x42, kB}};
    const std::map<unsigned, int> format6 = {{0x42, kB}};
    for (const TTF::CEncodingRecord& record : records) {
        const std::map<unsigned, int>& expected = record.format == 4   ? format4
                                                  : record.format == 0 ? format0
                                                                       : format6;
        EXPECT_EQ(CodeGlyphs(record), expected) << record.format;
        if (record.format == 6) {
            EXPECT_EQ(record.glyphCount, 4);
        }
    }
    EXPECT_EQ(subset.m_ttf.m_os2.usFirstCharIndex, 0x42);
    EXPECT_EQ(subset.m_ttf.m_os2.usLastCharIndex, 0xE001);
    // The one stored name still used is the first; dropped glyphs are
    // .notdef.
    EXPECT_EQ(program.m_ttf.m_post.Names(), std::vector<std::string>{"fixture.box"});
    const TTF::CPost& post = subset.m_ttf.m_post;
    EXPECT_STREQ(post.GetName(subset.m_ttf, kBox), "fixture.box");
    EXPECT_STREQ(post.GetName(subset.m_ttf, kB), "B");
    EXPECT_STREQ(post.GetName(subset.m_ttf, kPair), ".notdef");
    // The names the program gives its glyphs follow.
    EXPECT_STREQ(program.OnGetCharset()[kPair], ".notdef");
}

// Kept glyphs without data leave a glyf table of one byte that no glyph
// reaches, nothing of the glyphs dropped: readers refuse an empty table.
TEST(TrueTypeSubsetTest, KeptGlyphsWithoutDataLeaveAGlyfTableOfNoGlyph) {
    CFontProgramTrueType program;
    ASSERT_TRUE(LoadProgram(program, "subset-composites.ttf"));
    // Drawing checks every glyph and holds the last one loaded; glyph 0 then
    // loses its data.
    ASSERT_NE(program.OnGetGlyphOutline(kRing, false), nullptr);
    TTF::CTTF& font = program.m_ttf;
    font.m_loca.m_nPos = font.m_head.indexToLocFormat != 0 ? 4 : 2;
    font.m_loca.PutOffset(font, font.m_loca.GetOffset(font, 0));
    UseGlyphs(program, {0});
    ASSERT_TRUE(program.OnDoSubsetting(2));
    const TBytes written = WriteProgram(program);
    CFontProgramTrueType subset;
    ASSERT_TRUE(LoadProgram(subset, written));
    EXPECT_EQ(subset.m_ttf.m_glyf.TableLength(), 1u);
    EXPECT_EQ(subset.OnGetGlyphCount(), 1);
    EXPECT_EQ(GlyphBytes(subset, 0), TBytes{});
}

// Glyph numbers kept, the glyphs dropped below the last kept one still have
// entries: loca takes 16-bit entries when the kept glyphs fit them, and the
// dropped glyphs take the last glyph's advance so that the long metrics end
// before them. Kept glyphs keep their bytes and metrics, and the font passes
// ots-sanitize.
TEST(TrueTypeSubsetTest, SubsettingStoresTheKeptGlyphsCompactly) {
    const char* const path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "needs fonts-dejavu-core";
    CFontProgramTrueType source;
    ASSERT_TRUE(LoadProgram(source, path));
    ASSERT_EQ(source.m_ttf.m_head.indexToLocFormat, 1);
    const int glyphs = source.OnGetGlyphCount();
    // A, a, a composite (uni0453) and uni2120, all of different advances.
    std::vector<int> few = {36, 68, 1000, 3000};
    std::vector<int> all(static_cast<std::size_t>(glyphs));
    for (int gid = 0; gid < glyphs; ++gid) all[static_cast<std::size_t>(gid)] = gid;
    struct Case {
        const char* what;
        std::vector<int> kept;
        int locaFormat;
    };
    for (const Case& c : {Case{"a few glyphs", few, 0}, Case{"every glyph, past 16-bit loca", all, 1}}) {
        CFontProgramTrueType program;
        ASSERT_TRUE(LoadProgram(program, path));
        Subset(program, c.kept);
        const TBytes written = WriteProgram(program);
        EXPECT_TRUE(Sanitizes(written)) << c.what;
        CFontProgramTrueType subset;
        ASSERT_TRUE(LoadProgram(subset, written));
        const TTF::CTTF& font = subset.m_ttf;
        EXPECT_EQ(font.m_head.indexToLocFormat, c.locaFormat) << c.what;
        const int count = c.kept.back() + 1;
        ASSERT_EQ(subset.OnGetGlyphCount(), count) << c.what;
        EXPECT_EQ(font.m_loca.m_nLength, (c.locaFormat == 0 ? 2u : 4u) * static_cast<unsigned>(count + 1));
        for (const int gid : c.kept) {
            TBytes bytes = GlyphBytes(subset, gid);
            const TBytes expected = GlyphBytes(source, gid);
            // 16-bit entries pad a glyph to an even length.
            if (bytes.size() == expected.size() + 1 && bytes.back() == 0) bytes.pop_back();
            ASSERT_EQ(bytes, expected) << c.what << " " << gid;
            EXPECT_EQ(font.m_hmtx.m_pEntries[gid].advance, source.m_ttf.m_hmtx.m_pEntries[gid].advance)
                << gid;
            EXPECT_EQ(font.m_hmtx.m_pEntries[gid].sideBearing,
                      source.m_ttf.m_hmtx.m_pEntries[gid].sideBearing)
                << gid;
        }
        if (c.kept == few) {
            // The long metrics end with glyph 1001, which takes glyph 3000's
            // advance; the glyphs after it store side bearings only.
            EXPECT_EQ(font.m_hhea.numberOfHMetrics, 1002) << c.what;
            EXPECT_EQ(font.m_hmtx.m_nLength,
                      4u * font.m_hhea.numberOfHMetrics +
                          2u * static_cast<unsigned>(count - font.m_hhea.numberOfHMetrics));
        }
    }
}

// The sfnt half of a CFF font has no glyph data: its kept glyphs are
// numbered anew and their metrics and codes follow.
TEST(TrueTypeSubsetTest, SubsettingRenumbersTheSfntOfACffFont) {
    CFontProgramTrueType program;
    ASSERT_TRUE(LoadProgram(program, CVRN_TEST_DATA_DIR + "/ttf/cff.otf"));
    const std::vector<TTF::CMetric> before(program.m_ttf.m_hmtx.m_pEntries,
                                           program.m_ttf.m_hmtx.m_pEntries + 4);
    const std::map<unsigned, int> codes = CodeGlyphs(program.m_ttf.m_cmap.m_records[0]);
    UseGlyphs(program, {0, 2, 3});
    ASSERT_TRUE(program.OnDoSubsetting(1));
    EXPECT_EQ(program.OnGetGlyphCount(), 3);
    for (int gid : {1, 2}) EXPECT_EQ(program.m_ttf.m_hmtx.m_pEntries[gid].advance, before[gid + 1].advance);
    std::map<unsigned, int> expected;
    for (const auto& [code, gid] : codes)
        if (gid >= 2) expected[code] = gid - 1;
    EXPECT_EQ(CodeGlyphs(program.m_ttf.m_cmap.m_records[0]), expected);
}

// A copy of a glyph under a new code: the code leaves its former glyph, the
// copy draws as the source, takes its metrics and the font stays valid.
TEST(TrueTypeSubsetTest, DuplicatedGlyphDrawsAsItsSource) {
    struct Case {
        const char* what;
        const char* font;
        int gid;
        int code;
        const char* name;
        std::map<int, std::map<unsigned, int>> codes;  // record index -> code -> glyph
    };
    const int added = 8;
    const Case cases[] = {
        {"symbol codes", "cmap-format4-symbol.ttf", 2, 0x41, nullptr, {{0, {{0xF041, added}}}}},
        {"by name, each subtable its own way",
         "subset-composites.ttf",
         kB,
         0x41,
         "A",
         {{0, {{0x41, kGlyphs}}}, {1, {{0x41, kGlyphs}}}, {2, {{0x41, kGlyphs}, {0x42, kB}}}}},
    };
    for (const Case& c : cases) {
        CFontProgramTrueType program;
        ASSERT_TRUE(LoadProgram(program, c.font));
        const int before = program.OnGetGlyphCount();
        ASSERT_NE(program.GetGIDSet(), nullptr);
        EXPECT_EQ(program.OnDuplicateGlyph(c.gid, c.code, c.name), before) << c.what;
        const TBytes written = WriteProgram(program);
        EXPECT_TRUE(Sanitizes(written)) << c.what;
        CFontProgramTrueType copy;
        ASSERT_TRUE(LoadProgram(copy, written));
        EXPECT_EQ(copy.OnGetGlyphCount(), before + 1);
        EXPECT_EQ(GlyphBytes(copy, before), GlyphBytes(copy, c.gid)) << c.what;
        EXPECT_EQ(copy.m_ttf.m_hmtx.m_pEntries[before].advance, copy.m_ttf.m_hmtx.m_pEntries[c.gid].advance);
        for (const auto& [index, codes] : c.codes) {
            const std::map<unsigned, int> all =
                CodeGlyphs(copy.m_ttf.m_cmap.m_records[static_cast<std::size_t>(index)]);
            for (const auto& [code, gid] : codes) EXPECT_EQ(all.at(code), gid) << c.what << " " << index;
        }
        EXPECT_EQ(program.GetGIDSet()[before], 0);
        EXPECT_EQ(program.OnGetWidths()[before], program.OnGetWidths()[c.gid]);
    }
}

TEST(TrueTypeSubsetTest, DuplicationRefusals) {
    CFontProgramTrueType program;
    ASSERT_TRUE(LoadProgram(program, "subset-composites.ttf"));
    EXPECT_EQ(program.OnDuplicateGlyph(kGlyphs, 0x41, nullptr), 0);
    EXPECT_EQ(program.OnDuplicateGlyph(-1, 0x41, nullptr), 0);
    EXPECT_EQ(program.OnDuplicateGlyph(kA, 0, nullptr), 0);
    EXPECT_EQ(program.OnGetGlyphCount(), kGlyphs);
    // Glyph numbers are 16-bit.
    program.m_ttf.m_maxp.numGlyphs = 0xFFFF;
    EXPECT_EQ(program.OnDuplicateGlyph(kA, 0x41, nullptr), 0);
    EXPECT_EQ(program.OnGetGlyphCount(), 0xFFFF);
}

// A copy whose offset passes what 16-bit loca entries hold turns loca into
// 32-bit entries, and every glyph keeps its data.
TEST(TrueTypeSubsetTest, DuplicationWidensLoca) {
    CFontProgramTrueType program;
    ASSERT_TRUE(LoadProgram(program, "subset-composites.ttf"));
    ASSERT_EQ(program.m_ttf.m_head.indexToLocFormat, 0);
    std::vector<TBytes> glyphs;
    for (int gid = 0; gid < kGlyphs; ++gid) glyphs.push_back(GlyphBytes(program, gid));
    // The last glyph padded with zeros up to 0x1FFF8 bytes of glyph data.
    constexpr std::uint32_t kEnd = 0x1FFF8;
    program.m_ttf.m_glyf.Alloc(kEnd);
    program.m_ttf.m_loca.m_nPos = 2 * kGlyphs;
    program.m_ttf.m_loca.PutOffset(program.m_ttf, kEnd);
    glyphs.back().resize(kEnd - GetGlyphSpan(program.m_ttf, kGlyphs - 1).start, 0);
    ASSERT_EQ(program.OnDuplicateGlyph(kAdieresis, 0x41, nullptr), kGlyphs);
    EXPECT_EQ(program.m_ttf.m_head.indexToLocFormat, 1);
    glyphs.push_back(glyphs[kAdieresis]);
    for (int gid = 0; gid <= kGlyphs; ++gid)
        EXPECT_EQ(GlyphBytes(program, gid), glyphs[static_cast<std::size_t>(gid)]) << gid;
    EXPECT_EQ(GetGlyphSpan(program.m_ttf, kGlyphs).start, kEnd);
}

// Glyphs fitted to the widths of a PDF font: B to half its advance has its
// x coordinates, advance and side bearing halved; C to 1.005 times its
// advance keeps its outline but takes the advance.
TEST(TrueTypeSubsetTest, GlyphsFitTheWidthsOfAPdfFont) {
    CFontProgramTrueType source, program;
    ASSERT_TRUE(LoadProgram(source, "subset-composites.ttf"));
    ASSERT_TRUE(LoadProgram(program, "subset-composites.ttf"));
    const auto advance = [](CFontProgramTrueType& p, int gid) {
        return p.m_ttf.m_hmtx.m_pEntries[gid].advance;
    };
    std::vector<double> widths(256, 0);
    widths['B'] = advance(source, kB) / 2.0;
    widths['C'] = advance(source, kC) * 1.005;
    // The rightmost x of B's outline, drawn before the fitting as well.
    const auto right = [](CFontProgramTrueType& p) {
        const auto* path = dynamic_cast<const CFontProgram::CPath*>(p.OnGetGlyphOutline(kB, false));
        double x = -1;
        for (int i = 0; path != nullptr && i < path->m_nPoints; ++i) x = std::max(x, path->m_aPoints[i].x);
        return x;
    };
    const double unscaled = right(program);
    const auto name = TTF::Testing::Utf16("Fitted");
    EXPECT_FALSE(program.Taylor(nullptr, nullptr, widths.data(), 0, nullptr));
    ASSERT_TRUE(program.Taylor(name.data(), nullptr, widths.data(), 0, nullptr));
    const TBytes written = WriteProgram(program);
    EXPECT_TRUE(Sanitizes(written));
    CFontProgramTrueType fitted;
    ASSERT_TRUE(LoadProgram(fitted, written));
    EXPECT_EQ(TTF::Testing::Narrow(fitted.OnGetBaseFont()), "Fitted");
    EXPECT_LT(right(program), unscaled);
    EXPECT_EQ(right(program), right(fitted));

    ASSERT_TRUE(LoadGlyph(source.m_ttf, GetGlyphSpan(source.m_ttf, kB)));
    const std::vector<std::int16_t> before = source.m_ttf.m_glyf.x;
    ASSERT_TRUE(LoadGlyph(fitted.m_ttf, GetGlyphSpan(fitted.m_ttf, kB)));
    ASSERT_EQ(fitted.m_ttf.m_glyf.x.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(fitted.m_ttf.m_glyf.x[i], static_cast<int>(before[i] * 0.5 + 0.5));
    EXPECT_EQ(advance(fitted, kB), static_cast<int>(advance(source, kB) * 0.5 + 0.5));
    EXPECT_EQ(fitted.m_ttf.m_hmtx.m_pEntries[kB].sideBearing, 5);
    EXPECT_EQ(GlyphBytes(fitted, kC), GlyphBytes(source, kC));
    EXPECT_EQ(advance(fitted, kC), static_cast<int>(advance(source, kC) * 1.005 + 0.5));
    for (const int gid : {0, kA, kAdieresis, kPair})
        EXPECT_EQ(GlyphBytes(fitted, gid), GlyphBytes(source, gid)) << gid;
}

// The fonts of the font packages the tests install, subset to the glyphs of
// texts of their scripts and embedded for a simple font: each passes
// ots-sanitize, hb-shape gives the text the same glyphs and advances, and
// each character draws as in the source.
TEST(TrueTypeSubsetTest, SubsetsOfInstalledFontsShapeAndDrawAsTheirSources) {
    struct Sample {
        const char* path;
        std::u32string text;
    };
    const Sample samples[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
         U"Hello, World! fi ffl \u00C4\u00F6\u00FC \u20AC \u01FA"},
        {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
         U"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC "
         U"\u041A\u0438\u0440\u0438\u043B\u043B\u0438\u0446\u0430 ffi"},
        {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
         U"Quick brown fox \u2014 \u201Cfi\u201D \u00BD"},
        {"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", U"\u4E2D\u6587\u5B57\u4F53\u6D4B\u8BD5 ABC"},
    };
    for (const Sample& sample : samples) {
        if (!std::filesystem::exists(sample.path)) continue;
        const std::string shaped = Shape(sample.path, sample.text);
        CFontProgramTrueType program;
        ASSERT_TRUE(LoadProgram(program, sample.path));
        std::vector<int> glyphs = ShapedGlyphs(shaped);
        ASSERT_FALSE(glyphs.empty()) << shaped;
        Subset(program, glyphs);
        // Embedded for a simple font: the Unicode subtable kept, the layout
        // tables, whose glyph numbers subsetting leaves, dropped.
        ASSERT_TRUE(program.OnUpdateForPdf(2));
        const TBytes written = WriteProgram(program);
        EXPECT_TRUE(Sanitizes(written)) << sample.path;
        const Testing::CTempFont subset(written, "subset");
        EXPECT_EQ(Shape(subset.Path(), sample.text), shaped) << sample.path;
        std::vector<std::pair<unsigned, unsigned>> codes;
        for (const char32_t c : sample.text) codes.emplace_back(c, c);
        EXPECT_EQ(CompareOutlines(sample.path, subset.Path(), codes), "ok\n") << sample.path;
        EXPECT_LT(written.size(), Testing::ReadFileBytes(sample.path).size() / 2) << sample.path;
    }
}

// The fonts of fonts-dejavu, fonts-liberation2 and fonts-noto-cjk cut to
// every seventh glyph and written as they stand, not prepared for PDF, pass
// ots-sanitize wherever their source does: the tables and character maps
// that would keep speaking of glyphs the subset dropped or renumbered
// (hdmx, GPOS, GSUB, format 12, ...) are gone. Noto Sans CJK is cut
// without its vertical origins, as a font with them is not subset.
TEST(TrueTypeSubsetTest, SubsetsWrittenAsFontFilesSanitizeAsTheirSources) {
    namespace fs = std::filesystem;
    if (std::system("ots-sanitize --version >/dev/null 2>&1") == 127) GTEST_SKIP() << "needs ots-sanitize";
    std::vector<fs::path> fonts = {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"};
    std::error_code error;
    for (const char* folder : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2"})
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (entry.path().extension() == ".ttf") fonts.push_back(entry.path());
    int checked = 0;
    for (const fs::path& path : fonts) {
        const TBytes source = Testing::ReadFileBytes(path.string());
        if (source.empty() || !Sanitizes(source)) continue;
        const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
            new ZAZ::CMemoryStream(source.data(), static_cast<unsigned long>(source.size())));
        const std::unique_ptr<CFontProgram> program(CFontProgram::Create(stream, nullptr, true));
        ASSERT_NE(program, nullptr) << path;
        // A font with vertical origins is not subset: Noto Sans CJK's go.
        if (auto* openType = dynamic_cast<CFontProgramOpenType*>(program.get()))
            openType->m_trueType.m_ttf.RemoveTable(TTF::MakeTag('V', 'O', 'R', 'G'));
        unsigned char* set = program->GetGIDSet();
        ASSERT_NE(set, nullptr) << path;
        for (int gid = 3; gid < program->OnGetGlyphCount(); gid += 7) set[gid] = 1;
        ASSERT_TRUE(program->OnPrepareSubsetting()) << path;
        ASSERT_TRUE(program->OnDoSubsetting(1)) << path;
        EXPECT_TRUE(Sanitizes(WriteProgram(*program))) << path;
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

}  // namespace
}  // namespace PDF
