/*
 * Checks merging one subset of a CFF font into another, on small fonts built in memory. The
 * helpers turn glyph lists and an optional edit of the CFF data into programs, and each test
 * merges a second program into the first and looks at what the first holds afterwards. Across the
 * tests a result of 0 means refused, 1 means the first program gained something, and 2 means it
 * already covered the other. Merging changes the first program in place, so a test that reuses it
 * relies on refusals leaving it as it was.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cffprogram_support.h"
#include "subset_support.h"
#include "zidive/font/pdffontprogram.h"

namespace PDF {
namespace {

using Testing::CreateCFFProgram;
using Testing::MakeCFF;
using Testing::TCFFGlyph;
using TAdjust = std::function<void(CFF::CCFF&, CFF::CDictionary&)>;

const TCFFGlyph kNotdef = {".notdef", "endchar"};
const TCFFGlyph kA = {"A", "0 0 rmoveto 100 200 rlineto endchar"};
const TCFFGlyph kB = {"B", "0 0 rmoveto 50 0 rlineto endchar"};
const TCFFGlyph kEmptyB = {"B", "endchar"};
// Shares its name with kA but ends one unit higher, 201 against 200, so a merge that compared
// names alone would wrongly accept it.
const TCFFGlyph kOtherA = {"A", "0 0 rmoveto 100 201 rlineto endchar"};
const TCFFGlyph kDrawnNotdef = {".notdef", "0 0 rmoveto 5 5 rlineto endchar"};
const TCFFGlyph kOtherNotdef = {".notdef", "0 0 rmoveto 6 5 rlineto endchar"};

// A failed build is reported here but still returned as null, because gtest's fatal ASSERT macros
// can't be used in a function that returns a value.
std::unique_ptr<CFontProgramType1C> Font(const std::vector<TCFFGlyph>& glyphs, const TAdjust& adjust = {}) {
    auto program = CreateCFFProgram(MakeCFF(glyphs, false, 1, adjust));
    EXPECT_NE(program, nullptr);
    return program;
}

// The lambda keeps only the pointer, so the name must outlive it, as string literals do. The
// encoding stores the string's number in the CFF, not its text, hence PutString.
TAdjust Encode(int code, const char* name) {
    return [code, name](CFF::CCFF& cff, CFF::CDictionary& top) {
        top.m_aEncoding[code] = static_cast<unsigned short>(cff.PutString(name));
    };
}

// Copies the names, so the result doesn't depend on the program's charset array staying in place
// through a later merge.
std::vector<std::string> Names(CFontProgram& program) {
    const char* const* charset = program.OnGetCharset();
    return std::vector<std::string>(charset, charset + program.OnGetGlyphCount());
}

TEST(CFFMergeTest, OtherGlyphsAreAddedBehindThisProgramsGlyphs) {
    const auto mine = Font({kNotdef, kA});
    const auto other = Font({kNotdef, kB, kA});
    // Marks B, which is glyph 1 in other but becomes glyph 2 in the merged font; the mark has to
    // move with it.
    other->GetGIDSet()[1] = 1;
    mine->GetGIDSet();
    std::vector<int> slots;
    ASSERT_EQ(mine->OnDoMerge2(other.get(), 0, slots), 1);
    // One entry per merged glyph: the high half is 1 for a glyph of mine and 2 for one of other,
    // the low half its number there. B comes last and was glyph 1 of other, giving 0x20001.
    EXPECT_EQ(slots, (std::vector<int>{0x10000, 0x10001, 0x20001}));
    EXPECT_EQ(Names(*mine), (std::vector<std::string>{".notdef", "A", "B"}));
    EXPECT_EQ(std::vector<unsigned char>(mine->GetGIDSet(), mine->GetGIDSet() + 3),
              (std::vector<unsigned char>{0, 0, 1}));
    const auto read = CreateCFFProgram(Testing::WriteProgram(*mine));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->OnHasGlyphOutline(2));
    // After a round trip through the written file, merging other again finds nothing to add.
    EXPECT_EQ(read->OnDoMerge(other.get(), 0), 2);
}

TEST(CFFMergeTest, ResultsOfMerges) {
    const struct {
        const char* what;
        std::vector<TCFFGlyph> mine, other;
        // With flags 0 glyphs pair up by name, and with 1 by glyph number, where even .notdef
        // drawings must agree. That is why the same two .notdef fonts give 2 and then 0.
        int flags, result;
        std::vector<std::string> names;
    } cases[] = {
        {"same subset", {kNotdef, kA}, {kNotdef, kA}, 0, 2, {".notdef", "A"}},
        {"same name, other drawing", {kNotdef, kA}, {kNotdef, kOtherA}, 0, 0, {".notdef", "A"}},
        {"nothing shared", {kNotdef, kA}, {kNotdef, kB}, 0, 0, {".notdef", "A"}},
        {"notdef alone, drawings differ", {kDrawnNotdef}, {kOtherNotdef}, 0, 2, {".notdef"}},
        {"notdef alone by number, drawings differ", {kDrawnNotdef}, {kOtherNotdef}, 1, 0, {".notdef"}},
        {"notdef alone by number, same drawing", {kDrawnNotdef}, {kDrawnNotdef}, 1, 2, {".notdef"}},
        {"an empty glyph takes other's drawing",
         {kNotdef, kA, kEmptyB},
         {kNotdef, kA, kB},
         0,
         1,
         {".notdef", "A", "B"}},
        {"by number, at its number",
         {kNotdef, kA, {"C", "endchar"}},
         {kNotdef, kA, kB},
         1,
         1,
         {".notdef", "A", "B"}},
        {"an empty glyph of other adds nothing",
         {kNotdef, kA, kB},
         {kNotdef, kA, kEmptyB},
         0,
         2,
         {".notdef", "A", "B"}},
    };
    for (const auto& c : cases) {
        const auto mine = Font(c.mine);
        const auto other = Font(c.other);
        std::vector<int> slots;
        EXPECT_EQ(mine->OnDoMerge2(other.get(), c.flags, slots), c.result) << c.what;
        EXPECT_EQ(Names(*mine), c.names) << c.what;
        // Starts at 1 because .notdef may be empty. Outlines are demanded only after a result of
        // 1, when each empty slot should have been filled.
        for (int gid = 1; gid < mine->OnGetGlyphCount(); ++gid)
            EXPECT_TRUE(mine->OnHasGlyphOutline(gid) || c.result != 1) << c.what << " " << gid;
    }
}

TEST(CFFMergeTest, EncodingsOfSharedGlyphs) {
    const struct {
        const char* what;
        TAdjust mine, other;
        int result;
    } cases[] = {
        {"other encodes A at another code", Encode(65, "A"), Encode(66, "A"), 1},
        {"the code holds another glyph here", Encode(66, "B"), Encode(66, "A"), 0},
        {"same code", Encode(66, "A"), Encode(66, "A"), 2},
    };
    for (const auto& c : cases) {
        // Mine also holds B, which other lacks; extra glyphs on this side don't prevent a result
        // of 2.
        const auto mine = Font({kNotdef, kA, kB}, c.mine);
        const auto other = Font({kNotdef, kA}, c.other);
        EXPECT_EQ(mine->OnMerge(other.get(), 8), c.result) << c.what;
        if (c.result == 1) {
            // Mine had A only at code 65, so finding it at 66 shows that other's code was taken
            // over.
            EXPECT_STREQ(mine->OnGetEncoding()[66], "A") << c.what;
        }
    }
}

TEST(CFFMergeTest, IncompatibleProgramsAreRefused) {
    const auto mine = Font({kNotdef, kA});
    const auto blues = Font({kNotdef, kA}, [](CFF::CCFF&, CFF::CDictionary& top) {
        top.m_aBlueValues[0] = -20;
        top.m_aBlueValues[1] = 0;
        top.m_nBlueValues = 2;
    });
    // Glyphs match mine here too; only the global subroutines differ, and that alone must cause
    // the refusal.
    const auto globals = Font({kNotdef, kA}, [](CFF::CCFF& cff, CFF::CDictionary&) {
        CFF::Testing::SetCharstrings(cff.m_globalSubrIndex, {"return"});
    });
    const auto cid = CreateCFFProgram(MakeCFF({{"", "endchar", 0}, {"", kA.charstring, 1}}, true));
    CFontProgramTrueType trueType;
    for (CFontProgram* other :
         std::vector<CFontProgram*>{nullptr, blues.get(), globals.get(), cid.get(), &trueType}) {
        std::vector<int> slots;
        EXPECT_EQ(mine->OnDoMerge2(other, 0, slots), 0);
        EXPECT_EQ(mine->OnGetGlyphCount(), 2);
    }
}

TEST(CFFMergeTest, CIDKeyedMergesCompareFontDicts) {
    // The second glyph uses font dict 1, the one whose blue value varies; the others use dict 0.
    const auto make = [](double blue, int otherCID) {
        return CreateCFFProgram(
            MakeCFF({{"", "endchar", 0, 0}, {"", kA.charstring, 5, 1}, {"", kB.charstring, otherCID, 0}},
                    true, 2, [blue](CFF::CCFF&, CFF::CDictionary& top) {
                        top.m_apFDArray[1]->m_aBlueValues[1] = blue;
                        top.m_apFDArray[1]->m_nBlueValues = 2;
                        top.m_nCIDCount = 100 + blue;
                    }));
    };
    const auto mine = make(10, 7);
    const auto differing = make(11, 7);
    EXPECT_EQ(mine->OnMerge(differing.get(), 0), 0);
    // Same dicts as mine, but the last glyph has CID 9 instead of 7. Its drawing is identical, yet
    // it is added as a fourth glyph since CIDs identify glyphs here.
    const auto other = make(10, 9);
    ASSERT_EQ(mine->OnMerge(other.get(), 0), 1);
    const unsigned short* cids = mine->OnGetGIDToCIDMap();
    ASSERT_EQ(mine->OnGetGlyphCount(), 4);
    EXPECT_EQ(std::vector<unsigned short>(cids, cids + 4), (std::vector<unsigned short>{0, 5, 7, 9}));
}

// Two fonts of 40,000 glyphs sharing one: the merged font would hold more
// glyphs than CFF counts, and is refused before anything changes.
TEST(CFFMergeTest, MergesPastTheGlyphLimitAreRefused) {
    const auto make = [](const char* prefix) {
        std::vector<TCFFGlyph> glyphs = {kNotdef, kA};
        // Only .notdef and A are common to both fonts, so a merge would need 40000 + 39998 = 79998
        // glyphs, above the 65535 a 16-bit count can hold.
        for (int i = 2; i < 40000; ++i) glyphs.push_back({prefix + std::to_string(i), "endchar"});
        return CreateCFFProgram(MakeCFF(glyphs));
    };
    const auto mine = make("a");
    const auto other = make("b");
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(other, nullptr);
    std::vector<int> slots;
    EXPECT_EQ(mine->OnDoMerge2(other.get(), 0, slots), 0);
    EXPECT_EQ(mine->OnGetGlyphCount(), 40000);
    // Both fonts start with equally many strings, so equal counts show that no names of other were
    // left behind in mine.
    EXPECT_EQ(mine->m_cff.m_stringIndex.m_nCount, other->m_cff.m_stringIndex.m_nCount);
}

}  // namespace
}  // namespace PDF
