/*
 * Checks the base font program class through small stubs, and the factory through real and broken
 * bytes. The stubs return fixed glyph counts, widths and Unicode ranges, so subset tags, width
 * statistics and code pages are worked out from known input and no font is parsed. Tags depend on
 * call order: the glyph set is requested, used glyphs are marked in it, and then the prefix is
 * built. The factory tests pass bytes through a memory stream and compare the result with a
 * separate TrueType reader, or with the message logged on refusal.
 */
#include "zidive/font/pdffontprogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "radeze/bsememorystream.h"
#include "ttf_support.h"
#include "zidive/font/pdftounicode.h"

namespace PDF {
namespace {

using TTF::Testing::CLogCapture;
using TBytes = std::vector<unsigned char>;

// A program of a given glyph count and widths, read from nothing.
class CGlyphsProgram : public CFontProgram {
public:
    explicit CGlyphsProgram(int count, std::vector<double> widths = {})
        : m_nCount(count), m_aWidths(std::move(widths)) {}
    int OnGetGlyphCount() const override { return m_nCount; }
    // Null stands for unknown widths, which the width statistics must accept although the glyph
    // count is above zero.
    const double* OnGetWidths() override { return m_aWidths.empty() ? nullptr : m_aWidths.data(); }

protected:
    // Never succeeds, because the stubs are constructed directly and not read from a stream.
    bool OnRead(ZAZ::CBufferedInputStream*, const unsigned short*, bool) override { return false; }

private:
    int m_nCount;
    std::vector<double> m_aWidths;
};

// Marks the used glyphs in the program's own set, then asks for the tag. The count must be above
// 0, since a program without glyphs gives a null set, and each number in used must be below the
// count. The tag is returned as a string because the program that holds it ends with this call.
std::string TagOf(int count, const std::vector<int>& used,
                  const std::function<bool(const char*)>& isTaken = {}) {
    CGlyphsProgram program(count);
    unsigned char* set = program.GetGIDSet();
    for (int gid : used) set[gid] = 1;
    return program.GetPrefix(isTaken);
}

std::vector<int> Range(int count) {
    std::vector<int> gids(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) gids[static_cast<std::size_t>(i)] = i;
    return gids;
}

TEST(FontProgramTest, SubsetTagFollowsTheUsedGlyphNumbers) {
    struct Case {
        int count;
        std::vector<int> used;
        const char* tag;
    };
    // The expected tags read as six base 26 digits with A as 0. Glyph flags form 24-bit groups,
    // first glyph highest, and the groups are combined by exclusive or. Three used glyphs of three
    // give binary 111, which is 7 and so AAAAAH. Glyph 0 of 24 gives 2^23, ASJHEU. With 25 used
    // glyphs the last one forms a group of value 1, turning 0xFFFFFF into 0xFFFFFE, so the final N
    // becomes M.
    const Case cases[] =
        {
            {10, {}, "AAAAAA"},        {24, {0}, "ASJHEU"},       {3, Range(3), "AAAAAH"},
            {24, Range(24), "BKSOJN"}, {25, Range(25), "BKSOJM"}, {48, {0, 1}, "BBNXUE"},
            {48, {0, 25}, "BBNXUE"},  // different subsets, the same tag: the clash the document resolves
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(TagOf(c.count, c.used), c.tag);
    }
}

TEST(FontProgramTest, SubsetTagStepsPastTagsTakenInTheDocument) {
    std::set<std::string> taken;
    // Captures the set by reference, so tags inserted later in the test count as taken in the
    // following calls.
    const auto isTaken = [&taken](const char* tag) { return taken.count(tag) != 0; };
    taken.insert(TagOf(48, {0, 1}, isTaken));
    const std::string second = TagOf(48, {0, 25}, isTaken);
    EXPECT_EQ(second, "BBNXUF");
    taken.insert(second);
    // Glyphs 0, 1 and 2 give 0xE00000 and glyph 26 gives 0x200000 in the second group, which
    // combine to 0xC00000, the value of BBNXUE. That tag and BBNXUF are both taken by now, so the
    // search has to step twice.
    EXPECT_EQ(TagOf(48, {0, 1, 2, 26}, isTaken), "BBNXUG");  // folds to BBNXUE as well
    // The tag after ZZZZZZ wraps to AAAAAA.
    taken = {"AAAAAA"};
    EXPECT_EQ(TagOf(10, {}, isTaken), "AAAAAB");
}

TEST(FontProgramTest, GlyphSetAndTagNeedGlyphs) {
    CGlyphsProgram empty(0);
    EXPECT_EQ(empty.GetGIDSet(), nullptr);
    EXPECT_EQ(empty.GetPrefix(), nullptr);

    CGlyphsProgram program(5);
    // Asking for the prefix does not create the glyph set; it stays null until GetGIDSet has been
    // called once.
    EXPECT_EQ(program.GetPrefix(), nullptr);  // no glyph set asked for yet
    EXPECT_STREQ(program.GetSubsetTag(), "");
    ASSERT_NE(program.GetGIDSet(), nullptr);
    // Repeated calls must return the same array, otherwise marks made through an earlier pointer
    // would be lost to the tag.
    EXPECT_EQ(program.GetGIDSet(), program.GetGIDSet());
    EXPECT_STREQ(program.GetPrefix(), "AAAAAA");
    EXPECT_STREQ(program.GetSubsetTag(), "AAAAAA");
    program.Clear();
    EXPECT_STREQ(program.GetSubsetTag(), "");
}

TEST(FontProgramTest, WidthStatistics) {
    struct Case {
        int count;
        std::vector<double> widths;
        double average, widest;
    };
    // The average divides by the glyph count: 500 + 250 + 1000 + 250 is 2000, over 4 gives 500.
    // The maximum starts from 0, so widths that are all negative give 0 and not -10.
    const Case cases[] = {
        {0, {}, 0, 0},
        {3, {}, 0, 0},  // widths unknown
        {3, {-10, -20, -30}, -20, 0},
        {4, {500, 250, 1000, 250}, 500, 1000},
    };
    for (const Case& c : cases) {
        CGlyphsProgram program(c.count, c.widths);
        EXPECT_DOUBLE_EQ(program.GetAvgWidth(), c.average);
        EXPECT_DOUBLE_EQ(program.GetMaxWidth(), c.widest);
    }
}

// A program whose Unicode ranges are given.
class CUnicodeProgram : public CGlyphsProgram {
public:
    explicit CUnicodeProgram(std::vector<std::pair<unsigned short, unsigned short>> ranges)
        : CGlyphsProgram(1), m_aRanges(std::move(ranges)) {}
    // Fills just the first map, with glyph 0 for each range, as the code page test looks at
    // characters and not at glyphs. Returns false when there are no ranges.
    bool OnGetUnicodeRanges(CCodeRanges& unicodeToGlyph, CCodeRanges&) override {
        for (const auto& [first, last] : m_aRanges) unicodeToGlyph.Add(first, last, 0, false);
        return !m_aRanges.empty();
    }

private:
    std::vector<std::pair<unsigned short, unsigned short>> m_aRanges;
};

// Without OS/2 code pages a program's code pages are those that hold some
// character of its Unicode ranges; the second word stays empty.
TEST(FontProgramTest, CodePagesOfTheUnicodeRanges) {
    struct Case {
        std::vector<std::pair<unsigned short, unsigned short>> ranges;
        unsigned int codePages;
    };
    // Each bit is one code page: 0x20 is bit 5 and 0x04 is bit 2, so two ranges give 0x24. In the
    // last case 0x001E0004 is bit 2 plus bits 17 to 20, which the OS/2 table assigns to East Asian
    // code pages.
    const Case cases[] = {
        {{}, 0},
        {{{0x05D0, 0x05D1}}, 0x20},                    // Hebrew
        {{{0x0402, 0x0402}, {0x05D0, 0x05D0}}, 0x24},  // Cyrillic and Hebrew
        {{{0x0081, 0x009F}}, 0},                       // no code page holds them
        {{{0x0402, 0x0414}}, 0x001E0004},
    };
    for (const Case& c : cases) {
        CUnicodeProgram program(c.ranges);
        // Both words start at 1 so that the checks fail if OnGetCpr leaves either one unwritten.
        unsigned int ranges[2] = {1, 1};
        EXPECT_TRUE(program.OnGetCpr(ranges));
        EXPECT_EQ(ranges[0], c.codePages);
        EXPECT_EQ(ranges[1], 0U);
    }
}

TBytes ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::unique_ptr<CFontProgram> CreateFrom(const TBytes& bytes, bool repair = true) {
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
        new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
    return std::unique_ptr<CFontProgram>(CFontProgram::Create(stream, nullptr, repair));
}

TEST(FontProgramTest, CreateReadsTrueTypePrograms) {
    const TBytes file = ReadFile(CVRN_TEST_DATA_DIR + "/ttf/right-of-origin.ttf");
    TTF::CTTF reference;
    ASSERT_TRUE(TTF::Testing::ReadFont(reference, file));

    const std::unique_ptr<CFontProgram> program = CreateFrom(file);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->OnGetType(), 2);
    EXPECT_EQ(program->OnGetFontFileType(), 2);
    const int count = program->OnGetGlyphCount();
    // Stops the test on a mismatch, because the loop below indexes both width arrays by this
    // count.
    ASSERT_EQ(count, reference.m_maxp.numGlyphs);
    const double* widths = program->OnGetWidths();
    ASSERT_NE(widths, nullptr);
    for (int gid = 0; gid < count; ++gid)
        EXPECT_DOUBLE_EQ(widths[gid],
                         reference.m_hmtx.m_pEntries[gid].advance * 1000.0 / reference.m_head.unitsPerEm);
}

TEST(FontProgramTest, CreateRefusesWhatItCannotRead) {
    struct Case {
        const char* what;
        TBytes bytes;
        const char* message;
    };
    // Unknown type means that no kind matched the leading bytes; invalid means that a kind was
    // picked and its reader then failed.
    const Case cases[] = {
        {"empty", {}, "Font program is of unknown type."},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "Font program is of unknown type."},
        // Type 1 starts pick the kind even when no font follows.
        {"pfa", {'%', '!', 'P', 'S'}, "Font program is invalid and could not be read."},
        {"pfb", {0x80, 0x01, 0, 0, 0, 0}, "Font program is invalid and could not be read."},
        // An OpenType tag cut short is no kind.
        {"OTT", {'O', 'T', 'T'}, "Font program is of unknown type."},
        {"sfnt", {0, 1, 0, 0, 0, 0}, "Font program is invalid and could not be read."},
        {"ttcf", {'t', 't', 'c', 'f', 0, 1, 0, 0}, "Font program is invalid and could not be read."},
        {"cff", {1, 0, 4, 2}, "Font program is invalid and could not be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case before the program is created, so the count of 1 covers that
        // case alone.
        const CLogCapture log;
        EXPECT_EQ(CreateFrom(c.bytes), nullptr);
        EXPECT_EQ(log.Count(c.message), 1);
    }
}

}  // namespace
}  // namespace PDF
