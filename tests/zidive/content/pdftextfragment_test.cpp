/*
 * Checks how a text fragment turns a run of bytes into glyphs with text, positions and a box, how
 * removing a glyph rewrites the run, and how a cache holds decoders and their fonts. The tests set
 * up font doubles, pack strings and spacing into parameters with Params, decode them into a
 * fragment and compare the result with fixed numbers. Removal writes back into the same
 * parameters, so they must still exist at that point and can then be decoded a second time.
 */
#include "zidive/content/pdftextfragment.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "font/texthelper_support.h"

namespace PDF::Edit {
namespace {

using DOC::Testing::CCidFontDouble;
using DOC::Testing::CSimpleFontDouble;
using DOC::Testing::CStandardCmapDouble;
using DOC::Testing::CToUnicodeDouble;
using DOC::Testing::CType3FontDouble;

// A simple font with metrics, widths of 500 but "A" 700 and two ligature
// codes, and a ToUnicode map; it tells when it is destroyed.
class CFont : public CSimpleFontDouble {
public:
    // The flag is borrowed and written from the destructor, so it must outlive the last reference
    // to the font, including one held by a cache.
    explicit CFont(bool* destroyed = nullptr) : m_pDestroyed(destroyed) {
        m_name = "Helvetica";
        m_eFormat = eType1;
        m_widths.AddConstantRange(1, 1, 556);
        m_widths.AddConstantRange(2, 1, 834);
        // This range overlaps the next one, which runs from 32 to 126 and also covers code 65. The
        // expected positions need 700 to win for "A": at size 10 it advances by 7, not 5.
        m_widths.AddConstantRange(65, 1, 700);
        m_widths.AddConstantRange(32, 95, 500);
        // Codes 1 and 2 map to two and three UTF-16 units, so glyph indexes and text indexes drift
        // apart after them. Codes 0x20 to 0x7E map to themselves.
        m_toUnicode = new CToUnicodeDouble(
            "1 begincodespacerange <00> <FF> endcodespacerange "
            "2 beginbfchar <01> <00660069> <02> <00660066006C> endbfchar "
            "1 beginbfrange <20> <7E> <0020> endbfrange");
    }
    ~CFont() override {
        if (m_pDestroyed != nullptr) *m_pDestroyed = true;
    }
    void GetMetrics(DOC::CFontMetrics& metrics) override {
        // Thousandths of the font size: at size 10 a box without rise reaches from -2.07 to 7.18.
        metrics.m_dAscent = 718;
        metrics.m_dDescent = -207;
    }

private:
    bool* m_pDestroyed;
};

// Type 3 widths are in glyph space and go through the font's matrix instead of a fixed division by
// 1000: 50 * 0.01 * size 10 gives an advance of 5. The expected box has no height.
class CScaledType3 : public CType3FontDouble {
public:
    CScaledType3() { m_widths.AddConstantRange(65, 1, 50); }
    ZAZ::CTransformMatrix GetMatrix() const override { return {0.01, 0, 0, 0.01, 0, 0}; }
};

struct TRun {
    // Each adjustment applies before its own string and is subtracted, in thousandths of the font
    // size: -250 at size 10 moves the string 2.5 forwards.
    std::vector<std::pair<std::string, double>> strings;
    // The test tables fill these by position, so the order of the fields matters: {strings, 10, 0,
    // 0, 1, 3} sets a rise of 3.
    double size = 10, charSpacing = 0, wordSpacing = 0, scaling = 1, rise = 0;
};

std::unique_ptr<DOC::CTextFragmentParams> Params(DOC::IFont* font, const TRun& run) {
    auto params = std::make_unique<DOC::CTextFragmentParams>(font, run.size);
    // Lengths are passed explicitly, so strings may hold zero bytes, as the two-byte codes further
    // down do.
    for (const auto& [bytes, adjustment] : run.strings)
        params->m_text.Add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), adjustment);
    params->m_dCharSpacing = run.charSpacing;
    params->m_dWordSpacing = run.wordSpacing;
    params->m_dHorizontalScaling = run.scaling;
    params->m_dTextRise = run.rise;
    return params;
}

std::vector<double> Positions(const CTextFragment& fragment) {
    std::vector<double> positions;
    for (const auto& glyph : fragment.GetGlyphs()) positions.push_back(glyph.m_dPosition);
    return positions;
}

// Narrows each UTF-16 unit to one byte, which is enough for the ASCII text that the tables expect.
std::string Utf8(const ZAZ::CBasicString<unsigned short>& text) {
    std::string bytes;
    for (unsigned long i = 0; i < text.size(); ++i) bytes += static_cast<char>(text[i]);
    return bytes;
}

void ExpectNear(const std::vector<double>& expected, const std::vector<double>& actual, const char* name) {
    // A size mismatch returns from this helper before the loop could index past the shorter list;
    // the calling test goes on.
    ASSERT_EQ(expected.size(), actual.size()) << name;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-9) << name << " glyph " << i;
}

TEST(TextFragment, DecodesGlyphsWithTextPositionsAndBox) {
    // The table below stores plain pointers, so these two references keep the fonts alive while
    // the cases run.
    ZAZ::CObjectPtr<CFont> font = new CFont;
    ZAZ::CObjectPtr<CScaledType3> type3 = new CScaledType3;
    CTextHelperCache cache(nullptr);
    struct Case {
        const char* name;
        DOC::IFont* font;
        TRun run;
        std::string text;
        std::vector<double> positions;
        ZAZ::CRect box;
    } cases[] = {
        {"spacing, adjustment, ligature",
         font,
         {{{"A B", 0},
           {"\x01"
            "A",
            -250}},
          10,
          1,
          2},
         "A BfiA",
         {0, 8, 16, 24.5, 31.06},
         {0, -2.07, 38.06, 7.18}},
        {"rise", font, {{{"AA", 0}}, 10, 0, 0, 1, 3}, "AA", {0, 7}, {0, 0.93, 14, 10.18}},
        {"mirrored", font, {{{"AA", 0}}, 10, 0, 0, -1}, "AA", {0, -7}, {-14, -2.07, 0, 7.18}},
        {"beyond 32767", font, {{{"A", -4000000}}}, "A", {40000}, {40000, -2.07, 40007, 7.18}},
        {"Type 3 matrix", type3, {{{"A", 0}}}, "A", {0}, {0, 0, 5, 0}},
    };
    // First case, at size 10 with character spacing 1 and word spacing 2: "A" advances 7 + 1, the
    // space 5 + 1 + 2, "B" 5 + 1, which reaches 22. The adjustment of -250 adds 2.5, so the
    // ligature starts at 24.5 and the last "A" at 31.06. The box ends at 38.06, without the
    // character spacing that follows the last glyph.
    for (const Case& c : cases) {
        auto params = Params(c.font, c.run);
        ZAZ::CObjectPtr<CTextFragment> fragment = new CTextFragment(nullptr, params.get(), &cache, nullptr);
        EXPECT_EQ(c.text, Utf8(fragment->GetUnicodeString())) << c.name;
        ExpectNear(c.positions, Positions(*fragment), c.name);
        // Rise shifts the box but not the glyph positions. With a scaling of -1 the text runs to
        // the left, yet the box keeps left below right: -14 to 0.
        const ZAZ::CRect& box = fragment->GetBoundingBox();
        ExpectNear({c.box.left, c.box.bottom, c.box.right, c.box.top},
                   {box.left, box.bottom, box.right, box.top}, c.name);
        EXPECT_FALSE(fragment->HasInconsistentGlyphs()) << c.name;
        EXPECT_EQ(DOC::eHorizontal, fragment->GetWritingMode()) << c.name;
    }

    auto params = Params(font, {{{"\x02"
                                  "A",
                                  0}}});
    ZAZ::CObjectPtr<CTextFragment> ligature = new CTextFragment(nullptr, params.get(), &cache, nullptr);
    ASSERT_EQ(2u, ligature->GetGlyphs().size());
    EXPECT_EQ(3u, ligature->GetGlyphs()[0].m_nUnicodeCount);
    // The ligature before it takes text units 0 to 2, so the second glyph starts at unit 3
    // although its glyph index is 1.
    EXPECT_EQ(3, ligature->GetGlyphs()[1].m_nUnicodeIndex);
    // The raw string holds the codes, not the decoded text: one byte for the ligature, then "A".
    EXPECT_EQ("A", std::string(ligature->GetRawString().begin() + 1, ligature->GetRawString().end()));
}

// A removed glyph's advance becomes an adjustment before what follows. The space in the first case
// advances 5 + 1 + 2 = 8, which is -800 at size 10; the ligature advances 6.56, hence -656. In the
// scaled case "B" advances 5 + 1 before scaling, so -600 is expected although the text moves by
// only 3. At size zero no adjustment is expected.
TEST(TextFragment, RemovedGlyphsLeaveTheOthersInPlace) {
    ZAZ::CObjectPtr<CFont> font = new CFont;
    CTextHelperCache cache(nullptr);
    struct Case {
        const char* name;
        TRun run;
        int index;
        std::string text;
        std::vector<std::pair<std::string, double>> strings;
    } cases[] = {
        {"a space folds in the word spacing",
         {{{"A B", 0},
           {"\x01"
            "A",
            -250}},
          10,
          1,
          2},
         1,
         "ABfiA",
         {{"A", 0},
          {"B", -800},
          {"\x01"
           "A",
           -250}}},
        {"the first glyph of a string",
         {{{"A B", 0},
           {"\x01"
            "A",
            -250}},
          10,
          1,
          2},
         3,
         "A BA",
         {{"A B", 0}, {"", -250}, {"A", -656}}},
        {"scaled", {{{"ABA", 0}}, 10, 1, 0, 0.5}, 1, "AA", {{"A", 0}, {"A", -600}}},
        {"past the end", {{{"AB", 0}}}, 7, "AB", {{"AB", 0}}},
        {"zero font size", {{{"AB", 0}}, 0}, 0, "B", {{"", 0}, {"B", 0}}},
    };
    for (const Case& c : cases) {
        auto params = Params(font, c.run);
        ZAZ::CObjectPtr<CTextFragment> fragment = new CTextFragment(nullptr, params.get(), &cache, nullptr);
        std::vector<double> kept = Positions(*fragment);
        // An index past the end removes nothing, so the expected positions stay whole as well.
        if (static_cast<size_t>(c.index) < kept.size()) kept.erase(kept.begin() + c.index);
        fragment->RemoveGlyphAt(c.index);
        EXPECT_EQ(c.text, Utf8(fragment->GetUnicodeString())) << c.name;
        ExpectNear(kept, Positions(*fragment), c.name);
        // The removal edits the run that was handed to the constructor, so the result is read from
        // the parameters.
        const DOC::CText& text = params->m_text;
        ASSERT_EQ(c.strings.size(), static_cast<size_t>(text.GetCount())) << c.name;
        for (int i = 0; i < text.GetCount(); ++i) {
            EXPECT_EQ(c.strings[i].first,
                      std::string(reinterpret_cast<const char*>(text.GetString(i)), text.GetLength(i)))
                << c.name << " string " << i;
            // The list of adjustments may be empty, which counts as zero for every string.
            const double adjustment = text.GetAdjustments().empty() ? 0 : text.GetAdjustments()[i];
            EXPECT_NEAR(c.strings[i].second, adjustment, 1e-9) << c.name << " string " << i;
        }
        // Decoding the changed run again puts the remaining glyphs where they were.
        if (c.run.size != 0) {
            ZAZ::CObjectPtr<CTextFragment> again = new CTextFragment(nullptr, params.get(), &cache, nullptr);
            ExpectNear(kept, Positions(*again), c.name);
        }
    }
}

// The cache reads each font's writing mode once: fonts of both modes in turn
// keep their own.
TEST(TextFragment, VerticalCmapsWriteDownwards) {
    CTextHelperCache cache(nullptr);
    std::map<std::string, ZAZ::CObjectPtr<CCidFontDouble>> fonts;
    for (const char* name : {"Identity-V", "Identity-H", "Identity-V"}) {
        // The third round finds the font of the first one again, so the cache meets a known font
        // after one with the other mode.
        ZAZ::CObjectPtr<CCidFontDouble>& font = fonts[name];
        if (font == nullptr) {
            font = new CCidFontDouble;
            font->m_info = DOC::CCidSystemInfo{"Adobe", "Identity", 0};
            font->m_encoding = new CStandardCmapDouble(name, font->m_info);
            font->m_widths = DOC::CGlyphMetrics<double>(1000);
            font->m_vertical = DOC::CGlyphMetrics<DOC::CVerticalGlyphMetric>({-1000, 500, 880});
        }
        // The explicit length of 4 keeps the zero bytes: the run is the two codes 0x0001 and
        // 0x0002.
        auto params = Params(font, {{{std::string("\0\1\0\2", 4), 0}}});
        ZAZ::CObjectPtr<CTextFragment> fragment = new CTextFragment(nullptr, params.get(), &cache, nullptr);
        const bool vertical = std::string(name) == "Identity-V";
        EXPECT_EQ(vertical ? DOC::eVertical : DOC::eHorizontal, fragment->GetWritingMode()) << name;
        // The vertical advance of -1000 at size 10 puts the second glyph at -10. The horizontal
        // origin of 500 centres the glyphs on the line, so the box spans -5 to 5, and two advances
        // take it down to -20.
        ExpectNear(vertical ? std::vector<double>{0, -10} : std::vector<double>{0, 10}, Positions(*fragment),
                   name);
        if (vertical) {
            const ZAZ::CRect& box = fragment->GetBoundingBox();
            ExpectNear({-5, -20, 5, 0}, {box.left, box.bottom, box.right, box.top}, name);
        }
    }
}

TEST(TextFragment, TheCacheKeepsItsFontsUntilCleared) {
    // Declared before the cache, so the flag is still there if the cache releases the font only on
    // its own destruction.
    bool destroyed = false;
    CTextHelperCache cache(nullptr);
    {
        ZAZ::CObjectPtr<CFont> font = new CFont(&destroyed);
        ASSERT_NE(nullptr, cache.GetWidthsDecoder(font));
        // A second request returns the same decoder instead of building another.
        EXPECT_EQ(cache.GetWidthsDecoder(font), cache.GetWidthsDecoder(font));
    }
    EXPECT_FALSE(destroyed) << "a font at a reused address would meet the old decoders";
    cache.Clear();
    EXPECT_TRUE(destroyed);

    // A run without a font decodes to no glyphs and an empty box instead of failing.
    auto params = Params(nullptr, {{{"AB", 0}}});
    ZAZ::CObjectPtr<CTextFragment> fragment = new CTextFragment(nullptr, params.get(), &cache, nullptr);
    EXPECT_TRUE(fragment->GetGlyphs().empty());
    const ZAZ::CRect& box = fragment->GetBoundingBox();
    EXPECT_EQ(0, box.left + box.right + box.top + box.bottom);
}

TEST(TextFragment, MarksRunsThatItsDecodersSplitDifferently) {
    CTextHelperCache cache(nullptr);
    ZAZ::CObjectPtr<CCidFontDouble> font = new CCidFontDouble;
    font->m_info = DOC::CCidSystemInfo{"Adobe", "Identity", 0};
    font->m_encoding = new CStandardCmapDouble("Identity-H", font->m_info);
    font->m_widths = DOC::CGlyphMetrics<double>(1000);
    // One-byte codes here against the two-byte codes of Identity-H: the four bytes are two
    // characters to the encoding and four to this map. The fragment reports the conflict and keeps
    // four glyphs.
    font->m_toUnicode = new CToUnicodeDouble(
        "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfrange <00> <FF> <0041> endbfrange");
    auto params = Params(font, {{{std::string("\0\1\0\2", 4), 0}}});
    ZAZ::CObjectPtr<CTextFragment> fragment = new CTextFragment(nullptr, params.get(), &cache, nullptr);
    EXPECT_TRUE(fragment->HasInconsistentGlyphs());
    EXPECT_EQ(4u, fragment->GetGlyphs().size());
}

}  // namespace
}  // namespace PDF::Edit
