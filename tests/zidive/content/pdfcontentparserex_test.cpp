// The extraction parser: text runs split into words or lines, spaces for
// gaps, simulated bold and cancelled spaces, ligatures, marked-content
// identifiers, path fragments, element order, and hostile strings.
#include "content/pdfcontentparserex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "content_support.h"
#include "extraction_support.h"
#include "hang_bound.h"

namespace PDF {
namespace {

using Testing::ExtractPage;
using Testing::PageFile;
using Testing::RunTexts;
using Testing::TElement;
using Testing::TExtractOptions;

// Helvetica with every code 500 wide but the space (250): at size 10 a
// letter advances 5 and a space 2.5.
std::string Resources(const std::string& extraFont = "") {
    std::string widths;
    for (int code = 1; code < 256; ++code) widths += code == 32 ? "250 " : "500 ";
    return "<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FirstChar 1/LastChar 255/Widths[" +
           widths + "]/Encoding<</Differences[1/ffi 2/A]>>>>" + extraFont + ">>>>";
}

struct CPageDocument {
    explicit CPageDocument(const std::string& content, const std::string& resources = Resources()) {
        opened = document.Open(Testing::Memory(PageFile(content, resources)), CTextString(), false);
    }
    std::vector<TElement> Extract(const TExtractOptions& options) {
        return ExtractPage(document, document.GetPage(1), options);
    }
    std::vector<std::string> Texts(int flags) { return RunTexts(Extract({flags})); }

    Testing::CRecordingHandler handler;
    CDocument document{&handler};
    bool opened = false;
};

constexpr int kWords = CContentParserEx::kWords;
constexpr int kLines = CContentParserEx::kLines;

TEST(ContentParserEx, RunsHoldWordsOrLines) {
    struct Case {
        const char* content;
        int flags;
        std::vector<std::string> runs;
    } cases[] = {
        {"BT /F1 10 Tf 10 10 Td (Hello World) Tj ET", kWords, {"Hello", "World"}},
        {"BT /F1 10 Tf 10 10 Td (Hello World) Tj ET", kLines, {"Hello World"}},
        // A gap of ten units is four spaces of 2.5.
        {"BT /F1 10 Tf 10 10 Td [(Hello) -1000 (World)] TJ ET", kLines, {"Hello    World"}},
        {"BT /F1 10 Tf 10 10 Td [(Hello) -1000 (World)] TJ ET", kWords, {"Hello", "World"}},
        // A small kern stays inside the word.
        {"BT /F1 10 Tf 10 10 Td [(He) 50 (llo)] TJ ET", kWords, {"Hello"}},
        // Backwards past the last origin.
        {"BT /F1 10 Tf 10 10 Td [(A) 1200 (B)] TJ ET", kLines, {"A", "B"}},
        // The same letter shown again in place, and a space a kern cancelled.
        {"BT /F1 10 Tf 10 10 Td [(\\002) 500 (\\002B)] TJ ET", kLines, {"AB"}},
        {"BT /F1 10 Tf 10 10 Td [(A) 250 ( B)] TJ ET", kLines, {"AB"}},
        // A new line, and a move along the baseline that leaves a gap.
        {"BT /F1 10 Tf 10 50 Td (ab) Tj 0 -12 Td (cd) Tj ET", kLines, {"ab", "cd"}},
        {"BT /F1 10 Tf 10 50 Td (ab) Tj 20 0 Td (cd) Tj ET", kLines, {"ab    cd"}},
        {"BT /F1 10 Tf 10 50 Td (ab) Tj 10 0 Td (cd) Tj ET", kLines, {"abcd"}},
        // Colour splits only with its option; the font always with it.
        {"BT /F1 10 Tf 10 10 Td (ab) Tj 1 0 0 rg (cd) Tj ET", kLines, {"ab", "cd"}},
        {"BT /F1 10 Tf 10 10 Td (ab) Tj 1 0 0 rg (cd) Tj ET",
         kLines & ~CContentParserEx::kSplitOnColor,
         {"abcd"}},
        {"BT /F1 10 Tf 10 10 Td (ab) Tj /F1 12 Tf (cd) Tj ET", kLines, {"ab", "cd"}},
        // A rise ends the run, as a raised logo letter does.
        {"BT /F1 10 Tf 10 10 Td (ab) Tj 3 Ts (cd) Tj ET", kLines, {"ab", "cd"}},
    };
    for (const Case& c : cases) {
        CPageDocument page(c.content);
        ASSERT_TRUE(page.opened);
        EXPECT_EQ(page.Texts(c.flags), c.runs) << c.content << " flags " << c.flags;
    }
}

TEST(ContentParserEx, GlyphsKeepTheirOriginsWidthsAndCodes) {
    CPageDocument page("BT /F1 10 Tf 1 Tc 10 20 Td [(ab) 100 (c)] TJ ET");
    const std::vector<TElement> elements = page.Extract({kLines});
    ASSERT_EQ(elements.size(), 1u);
    const Testing::TRun& run = elements[0].run;
    ASSERT_EQ(run.text, "abc");
    // Each letter 5 wide plus 1 of spacing; the kern takes 1 before c.
    const double xs[] = {10, 16, 21};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(run.origins[i].x, xs[i], 1e-9);
        EXPECT_NEAR(run.origins[i].y, 20, 1e-9);
    }
    // The run ends at the right edge of its last glyph; Helvetica's
    // descriptor-less box falls back to the fractions of the size.
    EXPECT_NEAR(run.end.x, 26, 1e-9);
    EXPECT_NEAR(run.box.bottom, 17.5, 1e-9);
    EXPECT_NEAR(run.box.top, 30, 1e-9);
}

TEST(ContentParserEx, LigaturesExpandIntoTheirLettersOnRequest) {
    CPageDocument page("BT /F1 9 Tf 0 0 Td (\\001) Tj ET");
    const std::vector<TElement> kept = page.Extract({kWords});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].run.text, "\xEF\xAC\x83");
    const std::vector<TElement> expanded = page.Extract({kWords, true});
    ASSERT_EQ(expanded.size(), 1u);
    EXPECT_EQ(expanded[0].run.text, "ffi");
    // A third of the glyph's 4.5 each.
    EXPECT_NEAR(expanded[0].run.origins[1].x, 1.5, 1e-9);
    EXPECT_NEAR(expanded[0].run.origins[2].x, 3.0, 1e-9);
    EXPECT_NEAR(expanded[0].run.end.x, 4.5, 1e-9);
}

TEST(ContentParserEx, EachElementKeepsTheIdentifierOfItsEnclosingSequence) {
    // a in MCID 1; b in a BMC nested inside it; c after its EMC; d in MCID 2
    // with e in a nested BDC of its own; f after everything.
    CPageDocument page(
        "/P <</MCID 1>> BDC BT /F1 10 Tf 0 90 Td (a) Tj ET /Span BMC BT /F1 10 Tf 0 80 Td (b) Tj ET EMC EMC "
        "BT /F1 10 Tf 0 70 Td (c) Tj ET /P <</MCID 2 /Alt [/MCID 7]>> BDC BT /F1 10 Tf 0 60 Td (d) Tj "
        "/Span <</MCID 3>> BDC (e) Tj EMC ET EMC BT /F1 10 Tf 0 50 Td (f) Tj ET");
    const std::vector<TElement> elements = page.Extract({kWords});
    struct Expected {
        const char* text;
        int mcid;  // -1: none
    } expected[] = {{"a", 1}, {"b", 1}, {"c", -1}, {"d", 2}, {"e", 3}, {"f", -1}};
    ASSERT_EQ(elements.size(), std::size(expected));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        EXPECT_EQ(elements[i].run.text, expected[i].text);
        EXPECT_EQ(elements[i].run.hasMCID ? elements[i].run.mcid : -1, expected[i].mcid) << expected[i].text;
    }
}

TEST(ContentParserEx, PathsBecomePageSpaceFragmentsWithTheirFillRule) {
    struct Case {
        const char* content;
        std::string fragment;
    } cases[] = {
        {"2 0 0 2 10 10 cm 0 0 m 1 1 l S", "10 10 m\n12 12 l\nS\n"},
        {"0 0 10 10 re W n", "0 0 m\n10 0 l\n10 10 l\n0 10 l\nh\nW\nn\n"},
        // A donut: the even-odd rule keeps its hole.
        {"0 0 10 10 re 3 3 4 4 re f*",
         "0 0 m\n10 0 l\n10 10 l\n0 10 l\nh\n3 3 m\n7 3 l\n7 7 l\n3 7 l\nh\nf*\n"},
    };
    for (const Case& c : cases) {
        CPageDocument page(c.content);
        TExtractOptions options;
        options.paths = true;
        const std::vector<TElement> elements = page.Extract(options);
        ASSERT_EQ(elements.size(), 1u) << c.content;
        EXPECT_EQ(elements[0].kind, CContentParserEx::ePath);
        EXPECT_EQ(elements[0].path, c.fragment) << c.content;
    }
}

TEST(ContentParserEx, ElementsArriveInOrderWithTheOperatorThatQueuedThem) {
    CPageDocument page("q BT /F1 10 Tf (ab) Tj ET 0 0 m 1 1 l S Q");
    ASSERT_TRUE(page.opened);
    CPage first = page.document.GetPage(1);
    const CByteStreamPtr content = first.GetContent();
    CContentParserEx parser(&page.document, content.Get(), CRect(0, 0, 200, 100), 0);
    CExtractorContext context(&page.document, first.GetResources(), first);
    parser.SetContext(&context);
    parser.Reset(true);
    parser.m_bExtractText = parser.m_bExtractPaths = true;
    std::vector<int> kinds;
    std::vector<int> results;
    for (;;) {
        parser.m_current.Clear();
        const int result = parser.GetNextElement();
        if (result == CContentParserEx::kEndOfContent) break;
        if (parser.GetObject() != CContentParserEx::eNone) {
            kinds.push_back(parser.GetObject());
            results.push_back(result);
        }
    }
    // The run stays open until the path queued behind it comes with S; the
    // path then comes alone, without an operator read.
    EXPECT_EQ(results, (std::vector<int>{CScanner::OperatorToken("q"), CScanner::OperatorToken("S"),
                                         CContentParserEx::kElementReady, CScanner::OperatorToken("Q")}));
    EXPECT_EQ(kinds, (std::vector<int>{CContentParserEx::eSave, CContentParserEx::eText,
                                       CContentParserEx::ePath, CContentParserEx::eRestore}));
    parser.SetContext(nullptr);
}

// Counts asserted: the runs extracted and the glyphs of the longest, a run's
// bound at most; the time is a hang bound only.
TEST(ContentParserEx, HostileStringsEndQuicklyInBoundedRuns) {
    std::string kerns = "BT /F1 10 Tf [";
    for (int i = 0; i < 10000; ++i) kerns += "(b)-1000000000";
    kerns += "] TJ ET";
    std::string shows = "BT /F1 10 Tf ";
    for (int i = 0; i < 1000000; ++i) shows += "(b)Tj ";
    shows += "ET";
    // A font whose every width is 0.
    const std::string zero =
        "<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Zero/FirstChar 32/LastChar 126/Widths[0]"
        "/FontDescriptor<</Type/FontDescriptor/FontName/Zero/Flags 32/MissingWidth 0>>>>>>>>";
    struct Case {
        std::string content;
        std::string resources;
        std::size_t runs;
        std::size_t longest;
    } cases[] = {
        // Each huge kern starts a run instead of a billion spaces.
        {kerns, Resources(), 10000, 1},
        // One line holds a run's worth of glyphs, then the next run starts.
        {shows, Resources(), 1, CText::kMaxGlyphs},
        {"BT /F1 10 Tf [(ab) -500 (cd)] TJ ET", zero, 1, 64},
    };
    for (const Case& c : cases) {
        CPageDocument page(c.content, c.resources);
        const auto start = std::chrono::steady_clock::now();
        const std::vector<TElement> elements = page.Extract({kLines});
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::size_t longest = 0;
        for (const TElement& element : elements) longest = std::max(longest, element.run.origins.size());
        EXPECT_GE(elements.size(), c.runs);
        EXPECT_LE(longest, c.longest);
        EXPECT_LT(seconds, std::chrono::duration<double>(PDF::Testing::kHangBound).count());
        std::printf("%zu runs, longest %zu glyphs, %.2f s\n", elements.size(), longest, seconds);
    }
}

TEST(Text, AllocGrowsInBlocksOf64) {
    CText run(nullptr);
    struct Step {
        int n;
        int capacity;
    } steps[] = {{0, 64}, {64, 128}, {10, 128}};
    for (const Step& step : steps) {
        ASSERT_TRUE(run.Alloc(step.n));
        EXPECT_EQ(run.m_nAlloc, step.capacity);
        EXPECT_EQ(run.m_nLength, step.n);
    }
    EXPECT_FALSE(run.Alloc(CText::kMaxGlyphs + 1));
    EXPECT_FALSE(run.Alloc(-1));
    EXPECT_EQ(run.m_nLength, 10);
}

CText& Fill(CText& run, std::initializer_list<TGlyphMetrics> glyphs) {
    run.Alloc(static_cast<int>(glyphs.size()));
    int i = 0;
    for (const TGlyphMetrics& glyph : glyphs) {
        run.m_pText[i] = 'x';
        run.m_pGlyphs[i++] = glyph;
    }
    return run;
}

TEST(Text, GeometryFollowsTheMetricsAndMatrices) {
    CText one(nullptr);
    Fill(one, {{5, 6}});
    EXPECT_DOUBLE_EQ(one.GetPosition()[1].x, 5);
    EXPECT_DOUBLE_EQ(one.GetWidth(), 5);
    CText two(nullptr);
    Fill(two, {{5, 6}, {5, 6}});
    EXPECT_DOUBLE_EQ(two.GetPosition()[1].x, 6);
    EXPECT_DOUBLE_EQ(two.GetPosition()[2].x, 11);
    EXPECT_DOUBLE_EQ(two.GetWidth(), 11);
    // Backwards on one baseline.
    CText back(nullptr);
    back.m_textMatrix = CTransformMatrix(-1, 0, 0, -1, 0, 0);
    Fill(back, {{5, 6}});
    EXPECT_DOUBLE_EQ(back.GetRotation(), std::numbers::pi);
    EXPECT_DOUBLE_EQ(back.GetWidth(), -5);
    // Size and scaling.
    CText sized(nullptr);
    sized.m_dFontSize = 10;
    sized.m_dHorizontalScaling = 0.5;
    sized.m_dRise = 2;
    EXPECT_DOUBLE_EQ(sized.GetFontSize(), 10);
    CTransformMatrix matrix;
    sized.GetMatrix(matrix);
    const double expected[] = {5, 0, 0, 10, 0, 2};
    const double actual[] = {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(actual[i], expected[i]);
    // Empty runs.
    CText empty(nullptr);
    double dx = 1, dy = 1;
    EXPECT_TRUE(empty.GetWidth(dx, dy));
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(empty.GetRotation(), 0);
}

TEST(Text, BoundingBoxesCoverTheGlyphRange) {
    CText run(nullptr);
    run.m_dFontSize = 4;
    Fill(run, {{1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}});
    struct Case {
        int start, count;
        double left, right;
    } cases[] = {{-1, -1, 0, 9}, {2, 100, 4, 9}, {1, 2, 2, 5}, {5, 1, 10, 10}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        CRect box;
        run.GetBoundingBox(box, c.start, c.count);
        EXPECT_DOUBLE_EQ(box.left, c.left) << c.start << " " << c.count;
        EXPECT_DOUBLE_EQ(box.right, c.right) << c.start << " " << c.count;
        EXPECT_DOUBLE_EQ(box.bottom, -1);
        EXPECT_DOUBLE_EQ(box.top, 4);
    }
}

}  // namespace
}  // namespace PDF
