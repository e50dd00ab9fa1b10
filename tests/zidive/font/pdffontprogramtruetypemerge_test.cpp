/*
 * Exercises the merging of one TrueType program into another, from comparing single glyphs up to
 * joining two subsets of a real font. Small fonts built in memory feed CompareGlyphs directly,
 * while the fixture and DejaVuSans tests load a font, cut it with Subset, merge, and read the
 * written bytes back. The merge calls answer 0 when they refuse, 1 when glyphs were taken over and
 * 2 when the first program already had everything. Along with 0 and 2 the tests look for a first
 * program that has not changed, mostly by comparing the bytes written before and after. The uncut
 * source font serves as the reference for what merged glyphs must look like.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "font/pdfttfglyphdata.h"
#include "subset_support.h"
#include "zidive/font/pdffontprogram.h"

namespace PDF {
namespace {

using Testing::CodeGlyphs;
using Testing::GlyphBytes;
using Testing::LoadProgram;
using Testing::Subset;
using Testing::WriteProgram;
using TTF::Testing::Sanitizes;
using TBytes = std::vector<unsigned char>;

// Glyphs of the fixture (make_subset_fixtures.py).
constexpr int kA = 2, kB = 3, kC = 4, kAdieresis = 6, kPair = 7;

// A font of the given glyph data (32-bit loca) and advances.
void SetGlyphs(TTF::CTTF& font, const std::vector<TBytes>& glyphs, const std::vector<int>& advances = {}) {
    // Has to agree with put32 below: format 1 means loca holds plain 32-bit byte offsets. The
    // short format stores half offsets and could not address the 17-byte glyph that one case uses.
    font.m_head.indexToLocFormat = 1;
    font.m_maxp.numGlyphs = static_cast<std::uint16_t>(glyphs.size());
    TBytes glyf, loca;
    // Font tables are big-endian, so the high byte goes first: 14 becomes 0, 0, 0, 14.
    const auto put32 = [&loca](std::size_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            loca.push_back(static_cast<unsigned char>(value >> shift));
    };
    for (const TBytes& glyph : glyphs) {
        put32(glyf.size());
        glyf.insert(glyf.end(), glyph.begin(), glyph.end());
    }
    // The closing offset gives loca one entry more than there are glyphs, since a glyph's length
    // is the next offset minus its own. An empty glyph followed by a 14-byte one yields 0, 0, 14.
    put32(glyf.size());
    TTF::Testing::SetBytes(font.m_glyf, glyf);
    TTF::Testing::SetBytes(font.m_loca, loca);
    font.m_hmtx.SetSize(static_cast<int>(glyphs.size()));
    // The two lists may differ in length: surplus advances are dropped, and glyphs without one
    // keep what SetSize left in the entry.
    for (std::size_t gid = 0; gid < std::min(advances.size(), glyphs.size()); ++gid)
        font.m_hmtx.m_pEntries[gid].advance = static_cast<std::uint16_t>(advances[gid]);
}

// Simple glyph data: one contour, then the given bytes.
TBytes Simple(TBytes tail) {
    // The 10-byte glyph header: contour count 1, then the box 0, 0, 9, 9 as 16-bit values. The
    // tail is arbitrary bytes rather than real point data, as these glyphs are there to be
    // compared, not drawn.
    TBytes glyph = {0, 1, 0, 0, 0, 0, 0, 9, 0, 9};
    for (const unsigned char byte : tail) glyph.push_back(byte);
    return glyph;
}

// A composite of the components (glyph, dx), offsets as bytes.
TBytes Composite(const std::vector<std::pair<int, int>>& components) {
    // A contour count of -1 (0xFF, 0xFF) is what marks a glyph as composite.
    TBytes glyph = {0xFF, 0xFF, 0, 0, 0, 0, 0, 9, 0, 9};
    for (std::size_t i = 0; i < components.size(); ++i) {
        const bool more = i + 1 < components.size();
        // Six bytes per component: flags, glyph number, dx, dy. Flag 0x02 says the arguments are
        // offsets and 0x20 that another component follows, so the last one must go without it or a
        // reader runs past the end. The flag for word arguments is not set, so each offset is one
        // signed byte and dx has to lie in -128 to 127.
        glyph.insert(glyph.end(), {0, static_cast<unsigned char>(more ? 0x22 : 0x02),
                                   static_cast<unsigned char>(components[i].first >> 8),
                                   static_cast<unsigned char>(components[i].first),
                                   static_cast<unsigned char>(components[i].second), 0});
    }
    return glyph;
}

// Each case compares the last glyph of two small fonts; the glyphs before it are there to be
// components. Cycles, a component number past the end and too deep nesting must come out as
// unequal even though both fonts are identical, so the comparison has to end without trusting the
// data.
TEST(TrueTypeMergeTest, GlyphsCompareByWhatTheyDraw) {
    const TBytes box = Simple({1, 2, 3, 4});
    struct Case {
        const char* what;
        std::vector<TBytes> glyphs1, glyphs2;
        std::vector<int> advances2;
        bool metrics;
        bool equal;
    };
    const std::vector<int> same = {500, 500, 500, 500};
    // Glyph 0 is the box and glyph n a composite of glyph n - 1, so the last one, glyph 20,
    // reaches the box through 20 levels.
    std::vector<TBytes> chain = {box};
    for (int depth = 1; depth <= 20; ++depth) chain.push_back(Composite({{depth - 1, 0}}));
    // The padding cases fix the limit: up to three trailing zero bytes, as left by aligning to
    // four, are ignored, but a fourth zero or a nonzero byte counts as a difference.
    const Case cases[] = {
        {"same bytes", {{}, box}, {{}, box}, same, true, true},
        {"one byte differs", {{}, box}, {{}, Simple({1, 2, 3, 5})}, same, true, false},
        {"three zero bytes of padding", {{}, box}, {{}, Simple({1, 2, 3, 4, 0, 0, 0})}, same, true, true},
        {"four zero bytes", {{}, box}, {{}, Simple({1, 2, 3, 4, 0, 0, 0, 0})}, same, true, false},
        {"a byte of padding that is not zero",
         {{}, box},
         {{}, Simple({1, 2, 3, 4, 0, 1})},
         same,
         true,
         false},
        {"one glyph empty", {{}, box}, {{}, {}}, same, true, false},
        {"both empty", {{}, {}}, {{}, {}}, same, true, true},
        {"other advances, metrics asked", {{}, box}, {{}, box}, {500, 600}, true, false},
        {"other advances, metrics not asked", {{}, box}, {{}, box}, {500, 600}, false, true},
        {"composites of equal components",
         {{}, box, Composite({{1, 5}})},
         {{}, box, Composite({{1, 5}})},
         same,
         true,
         true},
        {"components placed apart",
         {{}, box, Composite({{1, 5}})},
         {{}, box, Composite({{1, 6}})},
         same,
         true,
         false},
        {"components that differ",
         {{}, box, Composite({{1, 5}})},
         {{}, Simple({9}), Composite({{1, 5}})},
         same,
         true,
         false},
        {"a composite of itself",
         {{}, box, Composite({{2, 0}})},
         {{}, box, Composite({{2, 0}})},
         same,
         true,
         false},
        {"a cycle of two composites",
         {{}, Composite({{2, 0}}), Composite({{1, 0}})},
         {{}, Composite({{2, 0}}), Composite({{1, 0}})},
         same,
         true,
         false},
        {"a component past the glyphs",
         {{}, box, Composite({{9, 0}})},
         {{}, box, Composite({{9, 0}})},
         same,
         true,
         false},
        {"composites nested 20 deep", chain, chain, {}, false, false},
    };
    for (const Case& c : cases) {
        TTF::CTTF font1, font2;
        SetGlyphs(font1, c.glyphs1, same);
        SetGlyphs(font2, c.glyphs2, c.advances2);
        // One entry per glyph of the second font, built anew for each case so that nothing
        // recorded in one comparison can reach the next.
        std::vector<int> map(c.glyphs2.size(), -1);
        unsigned length1 = 0, length2 = 0;
        const int gid = static_cast<int>(c.glyphs1.size()) - 1;
        EXPECT_EQ(CompareGlyphs(gid, gid, font1, font2, length1, length2, map, c.metrics), c.equal) << c.what;
        // The lengths are reported for unequal glyphs too and include padding: with three zero
        // bytes added, length1 is 14 and length2 is 17.
        EXPECT_EQ(length1, c.glyphs1.back().size()) << c.what;
        EXPECT_EQ(length2, c.glyphs2.back().size()) << c.what;
    }
}

// Two subsets of the fixture, the second keeping more.
class TrueTypeMergeFixture : public ::testing::Test {
protected:
    // Returns void because the ASSERT macros need it. A failed one leaves Load alone, and the
    // calling test runs on.
    void Load(CFontProgramTrueType& program, const std::vector<int>& glyphs) {
        ASSERT_TRUE(LoadProgram(program, "subset-composites.ttf"));
        Subset(program, glyphs);
        // The merged programs are written and read again, as a document
        // holds them.
        ASSERT_TRUE(LoadProgram(program, WriteProgram(program)));
    }

    // Reads the Windows Unicode subtable as a map from code to glyph. A missing subtable is
    // recorded as a failure and gives an empty map, so the negative index is never used.
    static std::map<unsigned, int> UnicodeCodes(CFontProgramTrueType& program) {
        const int index = program.FindCMap(TTF::kWindowsUnicodeBmp);
        EXPECT_GE(index, 0);
        return index >= 0 ? CodeGlyphs(program.m_ttf.m_cmap.m_records[static_cast<std::size_t>(index)])
                          : std::map<unsigned, int>{};
    }

    // The merge changes mine and reads theirs. Each test gets a new fixture object and so starts
    // with both unloaded.
    CFontProgramTrueType mine, theirs;
};

// A subset of A and B already covers one of A, hence 2; merging a program into itself is refused
// with 0. Neither call may alter a byte of the written font.
TEST_F(TrueTypeMergeFixture, EverythingPresentAlready) {
    Load(mine, {kA, kB});
    Load(theirs, {kA});
    const TBytes before = WriteProgram(mine);
    EXPECT_EQ(mine.OnDoMerge(&theirs, 0), 2);
    EXPECT_EQ(mine.OnDoMerge(&mine, 0), 0);
    EXPECT_EQ(WriteProgram(mine), before);
}

// Codes and glyphs only the other has come behind this program's glyphs; a
// composite's components that get other numbers are renumbered in its data.
TEST_F(TrueTypeMergeFixture, GlyphsOfTheOtherAreAppended) {
    Load(mine, {kA});
    Load(theirs, {kA, kC, kPair});
    CFontProgramTrueType source;
    ASSERT_TRUE(LoadProgram(source, "subset-composites.ttf"));
    // The cut keeps glyph numbers and ends at the highest glyph kept, leaving 0 to 2. Appended
    // glyphs therefore start at 3.
    ASSERT_EQ(mine.OnGetGlyphCount(), kA + 1);
    ASSERT_EQ(mine.OnMerge(&theirs, 0), 1);
    const TBytes written = WriteProgram(mine);
    EXPECT_TRUE(Sanitizes(written));
    CFontProgramTrueType merged;
    ASSERT_TRUE(LoadProgram(merged, written));

    // Every code of either keeps its glyph's data and metrics.
    const std::map<unsigned, int> codes = UnicodeCodes(merged);
    std::vector<unsigned> keys;
    for (const auto& [code, gid] : codes) keys.push_back(code);
    // More codes than the three glyphs asked for: the pair brings in its components, Adieresis and
    // B, and Adieresis in turn brings in A and the dieresis.
    EXPECT_EQ(keys, (std::vector<unsigned>{0x41, 0x42, 0x43, 0xA8, 0xC4, 0xE000}));
    EXPECT_EQ(codes.at(0x41), kA);
    const std::map<unsigned, int> sourceCodes = UnicodeCodes(source);
    for (const auto& [code, gid] : codes) {
        const int from = sourceCodes.at(code);
        EXPECT_EQ(merged.m_ttf.m_hmtx.m_pEntries[gid].advance, source.m_ttf.m_hmtx.m_pEntries[from].advance);
        // Composite data holds the numbers of its components, which the merge may change, so a
        // byte comparison with the source would fail for these two. They are checked through their
        // component lists below.
        if (from != kPair && from != kAdieresis) {
            EXPECT_EQ(GlyphBytes(merged, gid), GlyphBytes(source, from)) << code;
        }
    }
    // The composites point at the merged numbers of their components.
    const std::pair<unsigned, std::vector<unsigned>> composites[] = {{0xC4, {0x41, 0xA8}},
                                                                     {0xE000, {0xC4, 0x42}}};
    for (const auto& [code, parts] : composites) {
        // LoadGlyph puts the components into m_glyf, replacing those of the glyph before, so it
        // has to run before each look at the list. The size is asserted next to keep the index
        // within bounds.
        ASSERT_TRUE(LoadGlyph(merged.m_ttf, GetGlyphSpan(merged.m_ttf, codes.at(code))));
        ASSERT_EQ(merged.m_ttf.m_glyf.components.size(), parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i)
            EXPECT_EQ(merged.m_ttf.m_glyf.components[i].glyphIndex, codes.at(parts[i])) << code;
    }
    const int pair = codes.at(0xE000);
    EXPECT_STREQ(merged.m_ttf.m_post.GetName(merged.m_ttf, static_cast<std::uint16_t>(pair)), "fixture.pair");
    // The three glyphs already there plus five new ones: B, C, the dieresis, Adieresis and the
    // pair.
    EXPECT_EQ(merged.OnGetGlyphCount(), 8);
}

// With flag 1 a glyph taken over keeps its number. C stays 4, so the count goes from 3 to 5 and
// number 3 is left as a gap; without the flag C would move up to 3, as in the next test.
TEST_F(TrueTypeMergeFixture, KeptNumbersFillTheEmptyPlaces) {
    Load(mine, {kA});
    Load(theirs, {kA, kC});
    ASSERT_EQ(mine.OnDoMerge(&theirs, 1), 1);
    CFontProgramTrueType source;
    ASSERT_TRUE(LoadProgram(source, "subset-composites.ttf"));
    EXPECT_EQ(mine.OnGetGlyphCount(), kC + 1);
    EXPECT_EQ(GlyphBytes(mine, kC), GlyphBytes(source, kC));
    EXPECT_EQ(UnicodeCodes(mine), (std::map<unsigned, int>{{0x41, kA}, {0x43, kC}}));
}

// A ready slot list skips the matching: the glyphs it names are taken as
// they are; one naming a glyph the other lacks is refused.
TEST_F(TrueTypeMergeFixture, GivenSlots) {
    Load(mine, {kA});
    Load(theirs, {kA, kC});
    // A slot's position is the glyph's new number and its value tells where the glyph comes from:
    // 0x10000 + n is glyph n of this program, 0x20000 + n glyph n of the other. Glyph 40 does not
    // exist there.
    const std::vector<int> wrong = {0x10000, 0x10001, 0x10002, 0x20000 + 40};
    EXPECT_EQ(mine.OnDoMerge2(&theirs, 0, &wrong), 0);
    // The refused call must leave mine as it was, because the next merge goes on with the same
    // object.
    EXPECT_EQ(mine.OnGetGlyphCount(), kA + 1);
    const std::vector<int> slots = {0x10000, 0x10001, 0x10002, 0x20000 + kC};
    ASSERT_EQ(mine.OnDoMerge2(&theirs, 0, &slots), 1);
    EXPECT_EQ(mine.OnGetGlyphCount(), 4);
    EXPECT_EQ(GlyphBytes(mine, 3), GlyphBytes(theirs, kC));
    EXPECT_EQ(UnicodeCodes(mine), (std::map<unsigned, int>{{0x41, kA}, {0x43, 3}}));
}

// Both programs start from the same font, so in most cases the change made to the second one is
// what causes the refusal. The first must then write the same bytes as before.
TEST(TrueTypeMergeTest, Refusals) {
    // cmap-format4-unicode.ttf has a Unicode subtable only, A (2) at U+0041
    // and U+00C0.
    struct Case {
        const char* what;
        const char* font;
        std::vector<int> mine, theirs;
        int flags;
        // Changes theirs before the merge.
        void (*change)(CFontProgramTrueType&);
    };
    // The first case flips one bit at offset 12, beyond the 10-byte header, so the contour count
    // and box still agree and the difference shows in the glyph's body alone. The changes are
    // lambdas without captures, which lets them convert to the plain function pointer in Case.
    const Case cases[] = {
        {"a glyph of a common code differs in one byte",
         "subset-composites.ttf",
         {kA},
         {kA},
         0,
         [](CFontProgramTrueType& p) { p.m_ttf.m_glyf.m_pData[GetGlyphSpan(p.m_ttf, kA).start + 12] ^= 1; }},
        {"no glyph in common", "subset-composites.ttf", {kA}, {kB}, 0, nullptr},
        {"kept numbers, a code on other glyphs",
         "cmap-format4-unicode.ttf",
         {kA},
         {kA},
         1,
         [](CFontProgramTrueType& p) { ASSERT_EQ(p.OnDuplicateGlyph(kA, 0x41, "A"), kA + 1); }},
        {"other instructions",
         "subset-composites.ttf",
         {kA},
         {kA},
         0,
         [](CFontProgramTrueType& p) {
             // The prep program runs before the glyphs' own instructions and sets the state they
             // work in, so glyphs with equal bytes may still render differently under another one.
             TTF::Testing::SetBytes(p.m_ttf.m_prep, {0xB0, 0x00});
         }},
        {"fewer character maps",
         "subset-composites.ttf",
         {kA},
         {kA},
         0,
         [](CFontProgramTrueType& p) { p.m_ttf.m_cmap.m_records.pop_back(); }},
        {"character maps of other formats",
         "subset-composites.ttf",
         {kA},
         {kA},
         0,
         [](CFontProgramTrueType& p) { ASSERT_EQ(p.OnDuplicateGlyph(kA, 0x41, "A"), kA + 1); }},
    };
    for (const Case& c : cases) {
        CFontProgramTrueType first, second;
        ASSERT_TRUE(LoadProgram(first, c.font));
        Subset(first, c.mine);
        ASSERT_TRUE(LoadProgram(second, c.font));
        Subset(second, c.theirs);
        // Comes after the cut: OnDuplicateGlyph appends its copy, and it returns kA + 1 because
        // the subset ends at kA.
        if (c.change != nullptr) c.change(second);
        const TBytes before = WriteProgram(first);
        EXPECT_EQ(first.OnDoMerge(&second, c.flags), 0) << c.what;
        EXPECT_EQ(WriteProgram(first), before) << c.what;
    }
    // The same copy matches where numbers may change.
    CFontProgramTrueType first, second;
    ASSERT_TRUE(LoadProgram(first, "cmap-format4-unicode.ttf"));
    Subset(first, {kA});
    ASSERT_TRUE(LoadProgram(second, "cmap-format4-unicode.ttf"));
    Subset(second, {kA});
    ASSERT_EQ(second.OnDuplicateGlyph(kA, 0x41, "A"), kA + 1);
    // U+0041 leads to glyph 2 in one program and glyph 3 in the other, but both draw the same, so
    // there is nothing to add. With flag 1 the same pair is refused above.
    EXPECT_EQ(first.OnDoMerge(&second, 0), 2);
}

// Two subsets of DejaVuSans for two texts merged: the result passes
// ots-sanitize and draws every character of both texts as the source does;
// merged again with a copy of itself it stays as it is. A glyph duplicated
// under a code draws as its source, also once the font is cut to it.
TEST(TrueTypeMergeTest, SubsetsOfAnInstalledFontMergeIntoTheirUnion) {
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path;
    const std::u32string texts[] = {U"Hello fi \u00C5", U"World ffl \u20AC \u01FA"};
    CFontProgramTrueType programs[2];
    std::vector<std::pair<unsigned, unsigned>> codes;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(LoadProgram(programs[i], path));
        // The texts share l, o, f and the space, so the merge meets common glyphs as well as new
        // ones. Shaping picks the glyphs, which also covers any ligatures the font forms for fi
        // and ffl.
        Subset(programs[i], Testing::ShapedGlyphs(Testing::Shape(path, texts[i])));
        // Embedded programs of a document, read back.
        ASSERT_TRUE(programs[i].OnUpdateForPdf(2));
        ASSERT_TRUE(LoadProgram(programs[i], WriteProgram(programs[i])));
        // Pairs a code in the source font with the one in the merged font; they are equal because
        // merging may renumber glyphs but must keep their codes.
        for (const char32_t c : texts[i]) codes.emplace_back(c, c);
    }
    ASSERT_EQ(programs[0].OnMerge(&programs[1], 0), 1);
    const TBytes merged = WriteProgram(programs[0]);
    EXPECT_TRUE(Sanitizes(merged));
    const Testing::CTempFont file(merged, "merged");
    EXPECT_EQ(Testing::CompareOutlines(path, file.Path(), codes), "ok\n");

    CFontProgramTrueType copy;
    ASSERT_TRUE(LoadProgram(copy, merged));
    EXPECT_EQ(programs[0].OnMerge(&copy, 0), 2);
    EXPECT_EQ(WriteProgram(programs[0]), merged);

    CFontProgramTrueType duplicated;
    ASSERT_TRUE(LoadProgram(duplicated, path));
    const int a = Testing::ShapedGlyphs(Testing::Shape(path, U"A")).front();
    const int added = duplicated.OnDuplicateGlyph(a, 'A', "uniE000");
    ASSERT_EQ(added, duplicated.OnGetGlyphCount() - 1);
    // The Unicode subtable kept: the font's format-12 subtable, which
    // readers prefer, is not one that duplication changes.
    ASSERT_TRUE(duplicated.OnUpdateForPdf(2));
    const Testing::CTempFont whole(WriteProgram(duplicated), "duplicated");
    // Shaping A now gives the copy, which shows that the code was moved to the new glyph and not
    // just that a glyph was added.
    EXPECT_EQ(Testing::ShapedGlyphs(Testing::Shape(whole.Path(), U"A")), std::vector<int>{added});
    EXPECT_EQ(Testing::CompareOutlines(path, whole.Path(), {{'A', 'A'}}), "ok\n");
    // The copy alone is asked for, so it has to draw correctly without the glyph it was made from
    // being requested too.
    Subset(duplicated, {added});
    const TBytes cut = WriteProgram(duplicated);
    EXPECT_TRUE(Sanitizes(cut));
    const Testing::CTempFont subset(cut, "duplicated-subset");
    EXPECT_EQ(Testing::CompareOutlines(path, subset.Path(), {{'A', 'A'}}), "ok\n");
}

}  // namespace
}  // namespace PDF
