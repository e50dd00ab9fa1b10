// Text objects of the assembly layer: fragments made by line breaks and state
// changes, the measure of text, and the rendering modes, word spacing and
// clipping written when a content generator paints them.
#include "zidive/gtl/gtltext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "gtl/gtl_support.h"
#include "gtl/gtlcontentgenerator.h"
#include "pdfcopy/copier_support.h"
#include "zidive/font/pdfcompoundfont.h"
#include "zidive/font/pdffont.h"

namespace PDF::GTL {
namespace {

using PDF::Testing::Memory;
using PDF::Testing::ReadFileBytes;
using Testing::CAssembly;
using Testing::Decoded;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The result points into the string's own buffer. A temporary made from a literal lasts until the
// end of the full expression, which covers a call such as Show(Text(u"a")), but the pointer must
// not be stored beyond it.
const unsigned short* Text(const std::u16string& text) {
    return reinterpret_cast<const unsigned short*>(text.c_str());
}

// The length comes from the fragment and not from a terminator, so the empty fragments between two
// line breaks come out as empty strings.
std::u16string TextOf(const CTextFragment& fragment) {
    return std::u16string(
        reinterpret_cast<const char16_t*>(static_cast<const unsigned short*>(fragment.m_text)),
        fragment.m_text.size());
}

TEST(GtlText, LineBreaksStartFragmentsOneLeadingLower) {
    // Each break lowers the line by the leading of 12, so the second line is at 100 - 12 = 88 and
    // the third at 76. CR LF counts as one break and two LF as two, which leaves an empty fragment
    // at 88. A break at the very end still opens an empty fragment, and a tab breaks nothing.
    const struct {
        std::u16string shown;
        std::vector<std::u16string> texts;
        std::vector<double> ys;
    } cases[] = {
        {u"ab\r\ncd", {u"ab", u"cd"}, {100, 88}},
        {u"ab\n\ncd", {u"ab", u"", u"cd"}, {100, 88, 76}},
        {u"ab\rcd\n", {u"ab", u"cd", u""}, {100, 88, 76}},
        {u"a\tb", {u"a\tb"}, {100}},
    };
    for (const auto& test : cases) {
        // Each 16-bit unit is narrowed to a char for the trace, which loses nothing because the
        // cases hold ASCII characters.
        SCOPED_TRACE(std::string(test.shown.begin(), test.shown.end()));
        const ZAZ::CObjectPtr<CText> text(new CText());
        const ZAZ::CPoint start(10, 100);
        CTextGenerator generator(text, nullptr, 10, &start);
        generator.Show(Text(test.shown));
        const auto& fragments = text->GetFragments();
        ASSERT_EQ(fragments.size(), test.texts.size());
        for (size_t i = 0; i < fragments.size(); ++i) {
            EXPECT_EQ(TextOf(*fragments[i]), test.texts[i]);
            EXPECT_DOUBLE_EQ(fragments[i]->m_state.m_dY, test.ys[i]);
            // Every line returns to the x of the start point, whatever the length of the text
            // before it.
            EXPECT_DOUBLE_EQ(fragments[i]->m_state.m_dX, 10);
            EXPECT_TRUE(fragments[i]->m_state.m_bHasPosition);
            EXPECT_DOUBLE_EQ(fragments[i]->m_state.m_dLeading, 12);
        }
    }
}

TEST(GtlText, StateChangesBetweenTextSplitItAndBeforeTextGather) {
    const ZAZ::CObjectPtr<CText> text(new CText());
    CTextGenerator generator(text, nullptr, 10, nullptr);
    // Nothing has been shown yet, so both settings go into the first fragment instead of opening
    // new ones. The two Show calls then append to it, giving "ab", and the change to size 12 opens
    // the second fragment for "c".
    generator.SetFontSize(11);
    generator.SetCharSpacing(2);
    generator.Show(Text(u"a"));
    generator.Show(Text(u"b"));
    generator.SetFontSize(12);
    generator.Show(Text(u"c"));
    const auto& fragments = text->GetFragments();
    ASSERT_EQ(fragments.size(), 2u);
    EXPECT_EQ(TextOf(*fragments[0]), u"ab");
    EXPECT_DOUBLE_EQ(fragments[0]->m_state.m_dFontSize, 11);
    EXPECT_EQ(TextOf(*fragments[1]), u"c");
    EXPECT_DOUBLE_EQ(fragments[1]->m_state.m_dFontSize, 12);
    // The new fragment inherits what was not changed: the spacing of 2 set before any text. The
    // leading is still 12 although the size went from 10 to 11 to 12, so it does not follow
    // SetFontSize.
    EXPECT_DOUBLE_EQ(fragments[1]->m_state.m_dCharSpacing, 2);
    EXPECT_DOUBLE_EQ(fragments[1]->m_state.m_dLeading, 12);
    // The generator was given no start point, so no fragment claims a position.
    EXPECT_FALSE(fragments[1]->m_state.m_bHasPosition);
}

class GtlTextPainting : public ::testing::Test {
protected:
    // A skip or a fatal failure in SetUp keeps the test body from running, so the tests can use
    // m_pFont without checking it.
    void SetUp() override {
        if (!std::filesystem::exists(kDejaVu)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        m_pFont = m_assembly.Output()->CreateFont(Memory(ReadFileBytes(kDejaVu)).Get(), nullptr, true);
        ASSERT_NE(m_pFont, nullptr);
    }

    COutputDocument& Output() { return *m_assembly.Output(); }

    // A single component makes a gray colour, which shows up in the content as, for example, "0.5
    // g".
    CPaint Gray(double level, DOC::TBlendMode blend) {
        CPaint paint;
        DOC::CColor color;
        color.m_count = 1;
        color.m_components[0] = level;
        paint.SetDeviceColor(&Output(), color, 1);
        paint.m_transparency.m_eBlendMode = blend;
        return paint;
    }

    // The group's content after painting text built by write.
    std::string Painted(const std::function<void(CTextGenerator&)>& write, bool clip = false) {
        // The text is built completely before the group exists. The generator that paints it works
        // on the finished fragments, and the group is decoded after EndStream has succeeded.
        const ZAZ::CObjectPtr<CText> text(new CText());
        const ZAZ::CPoint start(10, 20);
        CTextGenerator generator(text, m_pFont, 10, &start);
        write(generator);
        const ZAZ::CObjectPtr<CGroup> group = Output().CreateGroup(CRect(0, 0, 200, 200), true, false);
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
        const ZAZ::CObjectPtr<CContentGenerator> content(new CContentGenerator(group, stream.Get(), false));
        EXPECT_TRUE(content->PaintText(*text, clip));
        EXPECT_TRUE(content->EndStream());
        return Decoded(group->GetGroupObject());
    }

    // The search resumes one character after the start of each match, so overlapping matches would
    // count separately. The comparison is case-sensitive: counting "Tj" leaves out "TJ".
    static int Count(const std::string& text, const std::string& what) {
        int count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
        return count;
    }

    CAssembly m_assembly;
    CFont* m_pFont = nullptr;
};

// Mode 0 is the state a content starts in: it is written only to change
// back to it.
TEST_F(GtlTextPainting, RenderingModesFollowFillAndStroke) {
    const CPaint gray = Gray(0.5, DOC::eBlendNormal);
    CStrokeParams stroke;
    stroke.m_paint = Gray(0.2, DOC::eBlendNormal);
    CStrokeParams multiplied;
    multiplied.m_paint = Gray(0.2, DOC::eBlendMultiply);
    // In PDF, mode 0 fills, 1 strokes, 2 does both and 3 shows nothing. Each case paints two
    // fragments, hence two shows. When the blend modes of fill and stroke differ, mode 2 cannot
    // serve, so each fragment is painted twice: fill in the initial mode 0 (not written), stroke
    // in 1, back to 0 for the second fragment, then 1 again. That gives 1, 0, 1 and four shows.
    // Setting a null fill is not the same as setting none: it gives mode 3.
    const struct {
        const char* name;
        std::function<void(CTextGenerator&)> state;
        std::vector<std::string> modes;
        int shows;
        const char* fill;
    } cases[] = {
        {"nothing set", [](CTextGenerator&) {}, {}, 2, nullptr},
        {"no fill", [](CTextGenerator& g) { g.SetFill(nullptr); }, {"3"}, 2, nullptr},
        {"fill", [&](CTextGenerator& g) { g.SetFill(&gray); }, {}, 2, "0.5 g"},
        {"stroke", [&](CTextGenerator& g) { g.SetFill(nullptr), g.SetStroke(&stroke); }, {"1"}, 2, nullptr},
        {"both", [&](CTextGenerator& g) { g.SetFill(&gray), g.SetStroke(&stroke); }, {"2"}, 2, "0.5 g"},
        {"blends differ",
         [&](CTextGenerator& g) { g.SetFill(&gray), g.SetStroke(&multiplied); },
         {"1", "0", "1"},
         4,
         "0.5 g"},
    };
    const std::regex mode(R"((\d) Tr)");
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string content = Painted([&](CTextGenerator& g) {
            // The state is set before the first Show, so it belongs to the first fragment; the
            // later change of font size is what opens the second.
            test.state(g);
            g.Show(Text(u"Hi"));
            // A later fragment keeps the state.
            g.SetFontSize(12);
            g.Show(Text(u"!"));
        });
        std::vector<std::string> modes;
        for (auto it = std::sregex_iterator(content.begin(), content.end(), mode);
             it != std::sregex_iterator(); ++it)
            modes.push_back((*it)[1]);
        EXPECT_EQ(modes, test.modes) << content;
        EXPECT_EQ(Count(content, "Tj"), test.shows) << content;
        // The fill colour is written once although two fragments use it, even where the fill is
        // left for a stroke and taken up again.
        if (test.fill != nullptr) {
            EXPECT_EQ(Count(content, test.fill), 1) << content;
        }
        // BT as the first operator and ET as the last show that nothing is written around the text
        // object.
        EXPECT_EQ(content.find("BT\n"), 0u) << content;
        EXPECT_EQ(content.substr(content.size() - 3), "ET\n") << content;
    }
}

TEST_F(GtlTextPainting, ClippingTextSetsNoPaint) {
    const CPaint gray = Gray(0.5, DOC::eBlendNormal);
    const std::string content = Painted(
        [&](CTextGenerator& g) {
            g.SetFill(&gray);
            g.Show(Text(u"Hi"));
            g.SetFontSize(12);
            g.Show(Text(u"!"));
        },
        true);
    // Mode 7 adds the glyphs to the clipping path without painting them. It is written once and
    // holds for both fragments, and the gray fill set above must leave no colour operator.
    EXPECT_EQ(Count(content, "7 Tr"), 1) << content;
    EXPECT_EQ(Count(content, " g\n"), 0) << content;
    EXPECT_EQ(Count(content, "Tj"), 2) << content;
}

// The painted advance of a space grows by the word spacing times the
// horizontal scaling, as its measure does.
TEST_F(GtlTextPainting, WordSpacingIsPaintedAsItIsMeasured) {
    for (double scaling : {1.0, 0.5}) {
        SCOPED_TRACE(scaling);
        const ZAZ::CObjectPtr<CText> text(new CText());
        CTextGenerator measure(text, m_pFont, 10, nullptr);
        measure.SetHorizontalScaling(scaling);
        const double plain = measure.GetWidthEx(Text(u"a b"));
        measure.SetWordSpacing(5);
        // The string has one space, so the width grows by 5 at scaling 1 and by 2.5 at scaling
        // 0.5.
        EXPECT_NEAR(measure.GetWidthEx(Text(u"a b")) - plain, 5 * scaling, 1e-9);

        const std::string content = Painted([&](CTextGenerator& g) {
            g.SetHorizontalScaling(scaling);
            g.SetWordSpacing(5);
            g.Show(Text(u"a b"));
        });
        // The space is followed by an adjustment of -5 × scaling / (10 ×
        // scaling) thousandths.
        const std::regex adjusted(R"(\[<[0-9A-F]+> *-500 *<[0-9A-F]+>\] TJ)");
        // The scaling cancels out: 5 / 10 and 2.5 / 5 are both half an em, so the same -500 is
        // expected in both rounds. A TJ number is subtracted from the position, so a negative one
        // widens the gap.
        EXPECT_TRUE(std::regex_search(content, adjusted)) << content;
        // The Tw operator acts on the single-byte code 32, which the multi-byte codes of a CID
        // font do not contain. Spacing written that way would have no effect.
        EXPECT_EQ(Count(content, "Tw"), 0) << content;
    }
}

TEST_F(GtlTextPainting, MeasuresAddSpacingAndScaling) {
    const ZAZ::CObjectPtr<CText> empty(new CText());
    CTextGenerator none(empty, nullptr, 10, nullptr);
    // Without a font the measure is 0 rather than a failure.
    EXPECT_EQ(none.GetWidthEx(Text(u"abc")), 0);
    const ZAZ::CObjectPtr<CText> text(new CText());
    CTextGenerator generator(text, m_pFont, 10, nullptr);
    EXPECT_EQ(generator.GetWidthEx(nullptr), 0);
    EXPECT_EQ(generator.GetWidthEx(Text(u"")), 0);
    const double a = generator.GetWidthEx(Text(u"a"));
    EXPECT_GT(a, 0);
    generator.SetCharSpacing(1);
    generator.SetRise(3);
    // Character spacing is added after each of the two glyphs, the last included, which gives 2 *
    // 1. The rise moves text vertically and must not change the width.
    EXPECT_NEAR(generator.GetWidthEx(Text(u"aa")), 2 * a + 2, 1e-9);
    generator.SetHorizontalScaling(2);
    // Horizontal scaling multiplies the glyph widths and the spacing alike, so the whole previous
    // width doubles.
    EXPECT_NEAR(generator.GetWidthEx(Text(u"aa")), 2 * (2 * a + 2), 1e-9);
}

// A font shown without embedding is a compound font: Latin text followed by
// Cyrillic text is measured in two runs, each in its own font; measuring
// leaves the fragment's font as it was, so the text painted next is painted
// in it.
TEST_F(GtlTextPainting, CompoundFontsAreMeasuredRunByRun) {
    CFont* latin = Output().CreateFont(Memory(ReadFileBytes(kDejaVu)).Get(), nullptr, false);
    ASSERT_NE(latin, nullptr);
    CCompoundFont* compound = latin->GetCompoundFont();
    ASSERT_NE(compound, nullptr);
    const ZAZ::CObjectPtr<CText> text(new CText());
    CTextGenerator generator(text, latin, 10, nullptr);
    const std::u16string mixed = u"ab \u0416\u044f";
    const double width = generator.GetWidthEx(Text(mixed));
    // A fragment exists although no text was shown: it carries the generator's current state, and
    // measuring must leave its font alone.
    CTextFragment& last = *text->GetFragments().back();
    EXPECT_EQ(last.m_state.m_pFont, latin);
    EXPECT_EQ(generator.GetWidthEx(Text(mixed)), width);
    // The compound font is asked for the code page that covers the Cyrillic letter, then for the
    // font of that page. 1251 is the Windows code page for Cyrillic.
    CFont* cyrillic = compound->GetFont(compound->GetCodePage(u'\u0416', latin->GetCodePage()));
    ASSERT_NE(cyrillic, nullptr);
    ASSERT_NE(cyrillic, latin);
    EXPECT_EQ(cyrillic->GetCodePage(), 1251);
    CTextFragment second;
    // The copied state keeps size and spacing the same, so the font is the one difference between
    // the two runs.
    second.m_state = last.m_state;
    second.m_state.m_pFont = cyrillic;
    // "ab " takes the first 3 units and the two Cyrillic letters the remaining 2, hence the
    // pointer offset of 3.
    const double expected =
        CTextGenerator::GetWidth(Text(mixed), 3, last) + CTextGenerator::GetWidth(Text(mixed) + 3, 2, second);
    EXPECT_NEAR(width, expected, 1e-9);
    // Without this check the sum above would also hold if the Cyrillic run had no width in either
    // calculation.
    EXPECT_GT(CTextGenerator::GetWidth(Text(mixed) + 3, 2, second), 0);
}

}  // namespace
}  // namespace PDF::GTL
