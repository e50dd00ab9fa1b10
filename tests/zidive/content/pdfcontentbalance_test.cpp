// Balancing a page's saves and restores before content is appended: the
// counts, the streams added around the page's Contents, shared Contents
// arrays, repairs of many states, and what renderers and qpdf make of the
// result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/pdfpagechecks.h"
#include "document_support.h"
#include "pdfbuilder.h"
#include "render_support.h"
#include "stream_support.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::CPdfBuilder;
using Testing::CUpdatedDocument;
using Testing::Memory;
using Testing::ReadAll;

// Adds nothing between the copies, so text must end in its own space or newline to keep the
// operators apart. Zero times gives an empty string.
std::string Repeat(const std::string& text, long long times) {
    std::string out;
    for (long long i = 0; i < times; ++i) out += text;
    return out;
}

// Pages of 200 × 100 points (objects 3 and 4 under tree 2): page 3 draws
// content, whose Contents is the stream 5 itself, or an array of it that is
// numbered (6) and shared with page 4 when shared is set.
std::string BalanceFile(const std::string& content, bool shared) {
    // Both pages name the same Contents in either form, so a repair that changed stream 5 or array
    // 6 in place would also show on the second page.
    CPdfBuilder pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    pdf.Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 200 100]>>");
    const std::string contents = shared ? "6 0 R" : "5 0 R";
    pdf.Object(3, "<</Type/Page/Parent 2 0 R/Resources<<>>/Contents " + contents + ">>");
    pdf.Object(4, "<</Type/Page/Parent 2 0 R/Resources<<>>/Contents " + contents + ">>");
    pdf.Stream(5, "", content);
    pdf.Object(6, "[5 0 R]");
    pdf.XRefTable("/Size 7/Root 1 0 R");
    return pdf.Text();
}

// The decoded data of each stream of a Contents entry.
std::vector<std::string> Parts(const CObjectPtr& contents) {
    // A single stream gives one part and a missing entry gives none, so the number of parts tells
    // how many streams a repair has added.
    std::vector<std::string> parts;
    if (contents != nullptr && contents->IsStream()) return {ReadAll(contents->GetDecodedStream().Get())};
    for (int i = 0; contents != nullptr && i < contents->GetSize(); ++i)
        parts.push_back(ReadAll(contents->GetAt(i)->GetDecodedStream().Get()));
    return parts;
}

// The restores are those with no save before them, and the saves are those still open at the end.
// They are counted apart because they cannot cancel: "Q q" has one of each, while "q Q" has none.
struct CCounts {
    long long restores, saves;
    bool changesState;
};

// Parses the page's present content afresh, so it can be called before or after a repair. The
// counts are read only once ParseContent has run through the whole content.
CCounts Check(CDocument& document, CPage& page) {
    CContentqQChecker checker(&document, page.GetContent().Get(), CRect(), 0);
    CParserContext context(&document, page.GetResources());
    checker.ParseContent(&context, false);
    return {checker.UnbalancedRestores(), checker.OpenSaves(), checker.ChangesState()};
}

TEST(SanitizeContent, StreamsAroundTheContentBalanceItAndStateChangesOutsideSavesAreTold) {
    struct Case {
        std::string content;
        long long restores, saves;
        bool changesState;
    };
    // In the fourth case ten of the twenty restores close the ten saves and ten are left over.
    // State changes are told by operator, so the identity "cm" counts, but setting the initial
    // black in DeviceGray does not. A text rendering mode outlives its ET and counts, unless a Q
    // has restored it; text positions and leading do not count.
    const Case cases[] = {
        {"q 1 0 0 1 5 5 cm", 0, 1, false},
        {"Q Q", 2, 0, false},
        {"Q q 0 0 m 5 5 l S", 1, 1, false},
        {Repeat("q ", 10) + Repeat("Q ", 20), 10, 0, false},
        {Repeat("q ", 2000), 0, 2000, false},
        {"1 0 0 RG 0 0 m 10 10 l S", 0, 0, true},
        {"q 1 0 0 RG 0 0 m 10 10 l S Q", 0, 0, false},
        {"/DeviceGray cs 0 g 0 G", 0, 0, false},
        {"/DeviceRGB cs", 0, 0, true},
        {"0.5 g", 0, 0, true},
        {"12 TL 1 0 0 1 5 5 Tm 3 4 Td T*", 0, 0, false},
        {"2 w", 0, 0, true},
        {"1 0 0 1 0 0 cm", 0, 0, true},
        {"0 0 10 10 re W n", 0, 0, true},
        {"/GS0 gs", 0, 0, true},
        {"q BT 7 Tr Q (x) Tj ET", 0, 0, false},
        {"BT 3 Tr ET", 0, 0, true},
        {"/X0 Do /Sh sh", 0, 0, false},
        {"", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.substr(0, 60));
        CUpdatedDocument updated(BalanceFile(c.content, false));
        ASSERT_TRUE(updated.opened);
        CPage page = updated.document.GetPage(1);
        // Starts as true, so that a call which left the flag unwritten would fail the cases
        // expecting false.
        bool changesState = true;
        EXPECT_TRUE(updated.document.SanitizeContent(page, changesState));
        EXPECT_EQ(changesState, c.changesState);
        // The missing saves go in front and the missing restores behind: "Q q 0 0 m 5 5 l S"
        // becomes "q\n", the content, "Q\n". The old content must stay byte for byte, and balanced
        // content must get no stream at all.
        std::vector<std::string> expected;
        if (c.restores > 0) expected.push_back(Repeat("q\n", c.restores));
        expected.push_back(c.content);
        if (c.saves > 0) expected.push_back(Repeat("Q\n", c.saves));
        const CObjectPtr contents = page.GetContents();
        EXPECT_EQ(Parts(contents), expected);
        // Repaired, the page's Contents is a direct array of its own.
        if (c.restores + c.saves > 0) {
            EXPECT_FALSE(contents->IsReference());
        }
        const CCounts after = Check(updated.document, page);
        EXPECT_EQ(after.restores, 0);
        EXPECT_EQ(after.saves, 0);
    }
}

TEST(SanitizeContent, ASharedContentsArrayIsCopiedSoTheOtherPagesKeepTheirContent) {
    // The blue is set after the restore has emptied the stack and before the last save, thus
    // outside any save. This is why the state is told as changed even though the page ends up
    // balanced.
    CUpdatedDocument updated(BalanceFile("Q 0 0 1 rg 10 10 20 20 re f q", true));
    ASSERT_TRUE(updated.opened);
    CPage first = updated.document.GetPage(1);
    bool changesState = false;
    EXPECT_TRUE(updated.document.SanitizeContent(first, changesState));
    EXPECT_TRUE(changesState);
    EXPECT_EQ(Parts(first.GetContents()).size(), 3u);
    CPage second = updated.document.GetPage(2);
    const CObjectPtr shared = second.GetContents();
    // The second page still refers to the numbered array with its one stream, and its restore is
    // still unmatched. Adding the new streams to array 6 itself would have altered both.
    EXPECT_EQ(shared->GetObjNumber(), 6);
    EXPECT_EQ(shared->GetSize(), 1);
    EXPECT_EQ(Check(updated.document, second).restores, 1);
    EXPECT_TRUE(Testing::QpdfAccepts(updated.Written()));
}

TEST(SanitizeContent, AContentsArrayHoldingItselfIsCopiedWithoutItself) {
    CPdfBuilder pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    pdf.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    pdf.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Contents 4 0 R>>");
    // The array lists itself before and after the only stream. Following these entries would never
    // end, so both are dropped from the copy and only the stream remains, behind the save that its
    // "Q" needs.
    pdf.Object(4, "[4 0 R 5 0 R 4 0 R]");
    pdf.Stream(5, "", "Q");
    pdf.XRefTable("/Size 6/Root 1 0 R");
    CUpdatedDocument updated(pdf.Text());
    CPage page = updated.document.GetPage(1);
    bool changesState = true;
    EXPECT_TRUE(updated.document.SanitizeContent(page, changesState));
    EXPECT_EQ(Parts(page.GetContents()), (std::vector<std::string>{"q\n", "Q"}));
}

// Content is balanced by the count it needs, however large: beyond the
// 65,536 states once the bound of the repair, the page content is then
// enclosed between the streams.
TEST(SanitizeContent, ContentMissingManyStatesIsBalancedByTheCountItNeeds) {
    // One more than the former bound named above, so each case needs at least one state beyond it.
    const long long many = 65'537;
    struct Case {
        std::string content;
        long long restores, saves;
    };
    // In the last case the restores come first, so nothing cancels and both streams are needed. In
    // the opposite order the same operators would already be balanced.
    const Case cases[] = {
        {Repeat("Q ", many), many, 0},
        {Repeat("q ", many), 0, many},
        {Repeat("Q ", many) + Repeat("q ", many), many, many},
    };
    for (const Case& c : cases) {
        // The counts name the case because the content itself is at least 131,074 characters long.
        SCOPED_TRACE(testing::Message() << c.restores << " restores, " << c.saves << " saves");
        CUpdatedDocument updated(BalanceFile(c.content, false));
        CPage page = updated.document.GetPage(1);
        bool changesState = true;
        EXPECT_TRUE(updated.document.SanitizeContent(page, changesState));
        EXPECT_FALSE(changesState);
        const std::vector<std::string> parts = Parts(page.GetContents());
        // One part for the old content and one for each side that needs a stream, so two, two and
        // three. The old content is at index 1 when saves were put in front of it, otherwise at 0.
        ASSERT_EQ(parts.size(), 1u + (c.restores > 0) + (c.saves > 0));
        if (c.restores > 0) EXPECT_EQ(parts.front(), Repeat("q\n", c.restores));
        EXPECT_EQ(parts[c.restores > 0 ? 1 : 0], c.content);
        if (c.saves > 0) EXPECT_EQ(parts.back(), Repeat("Q\n", c.saves));
        const CCounts after = Check(updated.document, page);
        EXPECT_EQ(after.restores, 0);
        EXPECT_EQ(after.saves, 0);
    }
}

TEST(SanitizeContent, APageWithoutContentIsLeftAlone) {
    CUpdatedDocument updated(BalanceFile("", false));
    CPage page = updated.document.GetPage(1);
    // Removes the entry itself, which differs from the empty stream tested earlier. The call must
    // succeed, set the flag to false and not create a Contents for a page that has none.
    page->DeleteEntry("Contents");
    bool changesState = true;
    EXPECT_TRUE(updated.document.SanitizeContent(page, changesState));
    EXPECT_FALSE(changesState);
    EXPECT_EQ(page.GetContents(), nullptr);
}

}  // namespace
}  // namespace PDF
