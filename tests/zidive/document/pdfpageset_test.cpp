/*
 * Checks how a page set is parsed from text and which pages it then contains. A text is a
 * comma-separated mix of numbers, ranges and keywords; ParseSet reports whether it was valid, and
 * IsInSet answers for one page, given either a page count or a document. The table test compares
 * both results for each text, and the others cover the largest page number, UTF-16 input, null
 * pointers and an unknown page count.
 */
#include "zidive/document/pdfpageset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zidive/document/pdfdocument.h"

namespace PDF {
namespace {

constexpr int kPages = 12;

// Pages 1..kPages that the set holds.
std::vector<int> Members(const CPageSet& set) {
    // Probes pages 1 to 12 only, so a set that holds just page 2147483647 comes out empty here.
    std::vector<int> pages;
    for (int page = 1; page <= kPages; ++page) {
        if (set.IsInSet(page, kPages)) pages.push_back(page);
    }
    return pages;
}

struct TCase {
    const char* text;
    bool valid;
    std::vector<int> pages;
};

TEST(PageSetTest, ParsesRangesAndKeywords) {
    const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Zero alone is accepted and selects nothing, but as the start of a range it is an error.
    // 2147483647 is the largest signed 32-bit number and parses; one more fails.
    const TCase cases[] = {
        {"", true, {}},
        {"1-3,7", true, {1, 2, 3, 7}},
        {"1, 5", true, {1, 5}},
        {" 2 - 4 ", true, {2, 3, 4}},
        {"2x", true, {2}},
        {"3x-4", true, {3}},
        {"0", true, {}},
        {"odd,not_first", true, {3, 5, 7, 9, 11}},
        {"even", true, {2, 4, 6, 8, 10, 12}},
        {"last", true, {12}},
        {"all,not_last", true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"all", true, all},
        {"firstpage", true, {1}},
        {"first,last", true, {1, 12}},
        {"1-12,not_first,not_last", true, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"odd,first,not_first", true, {1, 3, 5, 7, 9, 11}},  // first wins over not_first
        {"pages,,", true, {}},
        {"2147483647", true, {}},
        {"3-1", false, {}},
        {"-3", false, {}},
        {"3-", false, {}},
        {"3--4", false, {}},
        {"3 4", false, {}},
        {"1-2-3", false, {}},
        {"0-3", false, {}},
        {"2147483648", false, {}},
        {"99999999999999999999", false, {}},
        {"2,5-4,7", false, {2}},  // what came before the invalid token stays
    };
    for (const TCase& c : cases) {
        CPageSet set;
        EXPECT_EQ(set.ParseSet(c.text), c.valid) << c.text;
        // Compared after a failed parse too, since the set keeps what was read before the error.
        EXPECT_EQ(Members(set), c.pages) << c.text;
    }
}

TEST(PageSetTest, LargestPageNumberIsARange) {
    CPageSet set;
    ASSERT_TRUE(set.ParseSet("2147483640-2147483647"));
    ASSERT_EQ(set.GetRanges().size(), 1u);
    // The range decides although the page lies far beyond the count of 12.
    EXPECT_TRUE(set.IsInSet(2147483647, kPages));
    EXPECT_FALSE(set.IsInSet(2147483639, kPages));
}

TEST(PageSetTest, ReadsUtf16Text) {
    // The é glued to the keyword does not stop odd from being recognised.
    const std::u16string text = u"2-3,\u00e9odd";
    std::vector<unsigned short> units(text.begin(), text.end());
    // Only a pointer is passed, so the text needs a terminating zero.
    units.push_back(0);
    CPageSet set;
    ASSERT_TRUE(set.ParseSet(units.data()));
    EXPECT_EQ(Members(set), (std::vector<int>{1, 2, 3, 5, 7, 9, 11}));
    EXPECT_FALSE(set.ParseSet(static_cast<const unsigned short*>(nullptr)));
    EXPECT_FALSE(set.ParseSet(static_cast<const char*>(nullptr)));
}

TEST(PageSetTest, DocumentWithoutKnownPagesMatchesNoLastPage) {
    CPageSet set;
    ASSERT_TRUE(set.ParseSet("last,2"));
    CDocument document(nullptr);
    // A page listed by number matches without a page count; "last" matches neither page 0 here nor
    // any page when the document is null.
    EXPECT_TRUE(set.IsInSet(2, &document));
    EXPECT_FALSE(set.IsInSet(0, &document));
    EXPECT_FALSE(set.IsInSet(12, nullptr));
}

}  // namespace
}  // namespace PDF
