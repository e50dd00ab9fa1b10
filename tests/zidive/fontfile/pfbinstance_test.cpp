/*
 * Checks how a font with four masters on two axes becomes a plain font. ComputeWeightVector turns
 * design coordinates into one weight per master and stores them in the font, and Blend then sums
 * master values by those stored weights, so it depends on the call before it. CreateInstance takes
 * coordinates, and optionally target advances, and fills a second CPFB, whose names, metrics and
 * charstring bytes are compared with values worked out by hand.
 */
#include "zidive/fontfile/pfbinstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "mm_support.h"
#include "pfb_support.h"
#include "zidive/fontfile/pfb.h"

namespace PFB {
namespace {

using Testing::CharString;
using Testing::CornerFont;
using Testing::MakeCorners;
using Testing::TBytes;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<double> Weights(const CPFB& font) {
    return std::vector<double>(font.m_aWeightVector, font.m_aWeightVector + font.m_nMasters);
}

TEST(Type1InstanceTest, WeightVectorsFollowTheDesignCoordinates) {
    struct TCase {
        const char* what;
        double design[3];
        std::vector<double> map;  // the first axis's map; empty: the identity
        std::vector<double> weights;
    };
    // The weights are exact binary fractions, so plain equality of doubles holds. In the map case
    // 500 lies halfway between 200 and 800: x = 0.5 and y = 0 give 0.5 to each of the first two
    // masters.
    const TCase cases[] = {
        {"(1 - x)(1 - y), x(1 - y), (1 - x)y, xy", {0.25, 0.5, 0}, {}, {0.375, 0.125, 0.375, 0.125}},
        {"beyond the map's last design value", {3, 0, 0}, {}, {0, 1, 0, 0}},
        {"below its first", {-3, 1, 0}, {}, {0, 0, 1, 0}},
        {"a map over design units", {500, 0, 0}, {200, 0, 800, 1}, {0.5, 0.5, 0, 0}},
        // Spans that give no weights: the first master.
        {"equal design points", {0.5, 0.5, 0}, {300, 0, 300, 1}, {1, 0, 0, 0}},
        {"equal normalised points", {0.5, 0.5, 0}, {0, 1, 1, 1}, {1, 0, 0, 0}},
        {"a coordinate that is not finite", {kNaN, 0.5, 0}, {}, {1, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        CPFB font;
        MakeCorners(font);
        // A map is a list of pairs, design value then normalised value. The copy replaces the
        // first axis's pairs only.
        if (!c.map.empty()) std::copy(c.map.begin(), c.map.end(), font.m_aBlendDesignMap);
        font.ComputeWeightVector(c.design);
        EXPECT_EQ(Weights(font), c.weights) << c.what;
    }
    CPFB font;
    MakeCorners(font);
    const double values[] = {10, 20, 30, 40};
    const double design[] = {0.25, 0.5, 0};
    font.ComputeWeightVector(design);
    EXPECT_DOUBLE_EQ(font.Blend(values), 0.375 * 10 + 0.125 * 20 + 0.375 * 30 + 0.125 * 40);
    // Without masters there is nothing to sum, so the result is 0.
    EXPECT_EQ(CPFB().Blend(values), 0);
}

TBytes Glyph(const CPFB& font, const char* name) {
    const int g = Testing::GlyphIndex(font, name);
    return TBytes(font.m_apCharStrings[g], font.m_apCharStrings[g] + font.m_anCharStringLengths[g]);
}

TEST(Type1InstanceTest, InstancesTakeTheirNameSlantAndBlendedValues) {
    CPFB font;
    CornerFont(font);
    font.m_dForceBoldThreshold = 0.5;
    struct TCase {
        // The entry after the two axes is a slant angle in degrees.
        double design[3];
        const char* name;
        double italicAngle;
        double matrixC;
        bool forceBold;
    };
    // Names take the coordinates cut to whole numbers, before any clamping: 385.7 and 600.2 appear
    // as 385 and 600, though both blend as the last master, whose angle is -6.
    const TCase cases[] = {
        // No angle: the matrix stays, the italic angle is blended.
        {{0.25, 0.5, 0}, "ABC_0wt_0wd", -0.125 * 2 - 0.375 * 4 - 0.125 * 6, 0, false},
        {{385.7, 600.2, 0}, "ABC_385wt_600wd", -6, 0, true},
        {{1, 0, 12}, "ABC_1wt_0wd", 12, std::sin(-12 * 3.14159 / 180) * 0.001, true},
    };
    for (const TCase& c : cases) {
        CPFB instance;
        ASSERT_TRUE(font.CreateInstance(instance, c.design, nullptr));
        EXPECT_STREQ(instance.m_szFontName, c.name);
        EXPECT_STREQ(instance.m_szFullName, c.name);
        EXPECT_STREQ(instance.m_szFamilyName, c.name);
        EXPECT_DOUBLE_EQ(instance.m_dItalicAngle, c.italicAngle) << c.name;
        // The tolerance is a few units in the last place, so the expected sine must use the same
        // short value of pi as the instance does.
        EXPECT_DOUBLE_EQ(instance.m_aFontMatrix[2], c.matrixC) << c.name;
        EXPECT_EQ(instance.m_bForceBold, c.forceBold) << c.name;
        EXPECT_FALSE(instance.IsMultipleMaster());
        // With no subroutines left, the instance's charstrings must stand without callsubr.
        EXPECT_EQ(instance.m_nSubrs, 0);
        ASSERT_EQ(instance.m_nGlyphs, 5);
        EXPECT_STREQ(instance.m_aszGlyphNames[1], "A");
    }
    CPFB instance;
    const double design[] = {0.25, 0.5, 0};
    ASSERT_TRUE(font.CreateInstance(instance, design, nullptr));
    // The masters add 0, 10, 20 and 30, which at these weights is 1.25 + 7.5 + 3.75 = 12.5, so the
    // position is -112.5.
    EXPECT_DOUBLE_EQ(instance.m_dUnderlinePosition, -100 - (0.125 * 10 + 0.375 * 20 + 0.125 * 30));
    EXPECT_EQ(instance.m_nBlueValues, 2);
    EXPECT_DOUBLE_EQ(instance.m_aBlueValues[1], 0.125 * 10 + 0.375 * 20 + 0.125 * 30);
    // The blends resolved in their order, the hint switch gone, flex kept
    // with its canonical ending.
    EXPECT_EQ(Glyph(instance, "A"), CharString("10 600 hsbw 0 50 hstem 0 vmoveto 125 hlineto endchar"));
    // The seven flex moves add up to (500, 0), the end point that the closing call repeats after
    // the flex height of 50.
    EXPECT_EQ(Glyph(instance, "O"),
              CharString("0 600 hsbw 0 50 hstem 0 vmoveto 0 1 callothersubr 250 10 rmoveto 0 2 callothersubr "
                         "-150 hmoveto 0 2 callothersubr 100 10 rmoveto 0 2 callothersubr 50 hmoveto "
                         "0 2 callothersubr 50 hmoveto 0 2 callothersubr 100 -10 rmoveto 0 2 callothersubr "
                         "100 -10 rmoveto 0 2 callothersubr 50 500 0 3 0 callothersubr pop pop "
                         "setcurrentpoint endchar"));
}

TEST(Type1InstanceTest, WidthsAreFittedAlongTheWidthAxis) {
    CPFB font;
    CornerFont(font);
    // Width design units 0 to 200: A's advance runs from 500 to 700 and
    // reaches 640 at 140.
    const double widthMap[] = {0, 0, 200, 1};
    std::copy(std::begin(widthMap), std::end(widthMap), font.m_aBlendDesignMap + 4);
    const double design[] = {0, 40, 0};
    CPFB plain;
    ASSERT_TRUE(font.CreateInstance(plain, design, nullptr));
    // One target per glyph index, 0 for none. A's 640 overrides the design's width of 40, which
    // alone would give 540.
    const double widths[] = {0, 640, 1000, 0, 0};
    CPFB instance;
    ASSERT_TRUE(font.CreateInstance(instance, design, widths));
    EXPECT_EQ(Glyph(instance, "A"), CharString("10 640 hsbw 0 50 hstem 0 vmoveto 100 hlineto endchar"));
    // O's advance does not change along the axis: it stays as it is.
    EXPECT_EQ(Glyph(instance, "O"), Glyph(plain, "O"));
    // A glyph without a target is blended at DesignVector's width, not at
    // the design's.
    font.m_aDesignVector[1] = 100;
    const double none[] = {0, 0, 0, 0, 0};
    ASSERT_TRUE(font.CreateInstance(instance, design, none));
    EXPECT_EQ(Glyph(instance, "A"), CharString("10 600 hsbw 0 50 hstem 0 vmoveto 100 hlineto endchar"));
}

TEST(Type1InstanceTest, FontsThatMakeNoInstanceLeaveTheTargetAlone) {
    struct TCase {
        const char* what;
        int masters;
        int axes;
    };
    // Type 1 allows at most 16 masters and 4 axes, so the last two cases are one past a limit.
    const TCase cases[] = {{"no masters", 0, 0}, {"17 masters", 17, 2}, {"5 axes", 4, 5}};
    for (const TCase& c : cases) {
        CPFB font;
        CornerFont(font);
        if (c.masters == 0) {
            delete[] font.m_aMasters;
            font.m_aMasters = nullptr;
        }
        font.m_nMasters = c.masters;
        font.m_nAxes = c.axes;
        CPFB target;
        target.m_szFontName = target.Dup("Kept");
        // Six entries cover the largest case, five axes and the slant.
        const double design[] = {0, 0, 0, 0, 0, 0};
        EXPECT_FALSE(font.CreateInstance(target, design, nullptr)) << c.what;
        EXPECT_STREQ(target.m_szFontName, "Kept") << c.what;
        // The counts return to what CornerFont set up before font is destroyed.
        font.m_nMasters = 4;
        font.m_nAxes = 2;
    }
}

}  // namespace
}  // namespace PFB
