/*
 * Makes single-master fonts from multiple master Type 1 fonts at given design coordinates, as CFF
 * and as Type 1, and checks names, widths and charstrings against values worked out by hand. A
 * design holds weight, width and italic angle; an optional array adds a target advance for each
 * glyph. CreateInstance works on the source font, whose weight vector shows the blend after a
 * call, and fills the empty font it is given. The last test saves instances at several points and
 * lets a script compare how they draw.
 */
#include "zidive/fontfile/cffinstance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cff_support.h"
#include "mm_support.h"
#include "pfb_support.h"
#include "python_support.h"
#include "radeze/bsememorystream.h"
#include "tool_support.h"
#include "ttf_support.h"
#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/pfb.h"

namespace CFF {
namespace {

namespace fs = std::filesystem;
using PFB::Testing::CornerFont;
using Testing::Charstring;
using Testing::TBytes;
using TTF::Testing::CLogCapture;

TBytes Bytes(const CData& data) {
    return TBytes(data.m_pData, data.m_pData + data.m_nLength);
}

TBytes GlyphOf(const CCFF& cff, int glyph) {
    return Bytes(cff.m_apFonts[0]->m_charStrings.Entry(glyph));
}

// Glyph indexes in the corner font, not character codes: acute's code in the seac charstring
// further down is 194.
constexpr int kA = 1, kAcute = 3, kAacute = 4;

TEST(CFFInstanceTest, FontsThatMakeNoInstanceLeaveTheCFFFontEmpty) {
    CPFB_MM plain;
    PFB::Testing::CFontProgram program;
    program.glyphs = {{".notdef", PFB::Testing::CharString("0 500 hsbw endchar")}};
    ASSERT_TRUE(PFB::Testing::ReadFont(plain, program.Pfb()));
    CPFB_MM many;
    CornerFont(many);
    // Only the count changes while the font's data stay those of four masters, so the refusal must
    // come before the masters are walked. The true count is put back before the font is destroyed.
    many.m_nMasters = 17;
    for (CPFB_MM* font : {&plain, &many}) {
        CCFF cff;
        const double design[] = {0, 0, 0};
        EXPECT_FALSE(font->CreateInstance(cff, design, nullptr));
        EXPECT_EQ(cff.m_nameIndex.m_nCount, 0);
        EXPECT_EQ(cff.m_apFonts[0], nullptr);
    }
    many.m_nMasters = 4;
}

TEST(CFFInstanceTest, InstancesAreNamedSlantedAndBlended) {
    CPFB_MM font;
    CornerFont(font, "Sans");
    struct TCase {
        double design[3];
        const char* name;
        double italicAngle;
        double matrixC;
    };
    // The name takes the coordinates cut to whole numbers, 400.9 to 400. A third value of 0 keeps
    // the font's own angle of -6 and an upright matrix; -12 replaces the angle and slants by
    // sin(12 degrees) * 0.001, about 0.000208. The short 3.14159 matters, since EXPECT_DOUBLE_EQ
    // would notice a longer pi.
    const TCase cases[] = {
        {{400.9, 600.2, 0}, "Sans_400wt_600wd", -6, 0},
        {{0, 0, -12}, "Sans_0wt_0wd", -12, std::sin(12 * 3.14159 / 180) * 0.001},
    };
    for (const TCase& c : cases) {
        CCFF cff;
        ASSERT_TRUE(font.CreateInstance(cff, c.design, nullptr));
        ASSERT_EQ(cff.m_nameIndex.m_nCount, 1);
        const CData& name = cff.m_nameIndex.Entry(0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.m_pData), name.m_nLength), c.name);
        const CDictionary& dict = *cff.m_apFonts[0];
        EXPECT_STREQ(cff.GetString(dict.m_nFullName), c.name);
        EXPECT_STREQ(cff.GetString(dict.m_nFamilyName), c.name);
        EXPECT_DOUBLE_EQ(dict.m_dItalicAngle, c.italicAngle) << c.name;
        EXPECT_DOUBLE_EQ(dict.m_aFontMatrix[2], c.matrixC) << c.name;
        EXPECT_DOUBLE_EQ(dict.m_aFontMatrix[0], 0.001) << c.name;
        // ForceBoldThreshold 0: never bold.
        EXPECT_FALSE(dict.m_bForceBold);
        EXPECT_EQ(dict.m_charStrings.m_nCount, 5);
        EXPECT_EQ(dict.m_pCharset[kAacute], cff.PutString("Aacute"));
        bool written = false;
        const TBytes bytes = Testing::WriteCFF(cff, written);
        EXPECT_TRUE(written);
        CCFF back;
        EXPECT_TRUE(Testing::ReadCFF(back, bytes, false));
    }
}

// The accented character becomes one charstring: the base's hints and
// outline, the accent's outline where the interpreter places it (its
// origin at adx + sbx - asb) without its hints, one endchar.
TEST(CFFInstanceTest, AccentedCharactersAreFlattened) {
    CPFB_MM font;
    CornerFont(font);
    CCFF cff;
    const double design[] = {0, 0, 0};
    ASSERT_TRUE(font.CreateInstance(cff, design, nullptr));
    // A's line runs from 10 to 110 on the baseline, and the move by 100 700 puts the accent's
    // start at 210, 700. That one move covers both the way to the accent's origin and its own
    // first move.
    EXPECT_EQ(GlyphOf(cff, kAacute),
              Charstring("500 0 50 hstem 10 hmoveto 100 hlineto 100 700 rmoveto 60 hlineto endchar"));
}

// Each glyph gets its target advance; one whose advance the width axis
// changes is blended there, the others are centred in it.
TEST(CFFInstanceTest, WidthsAreFittedOrCentred) {
    CPFB_MM font;
    CornerFont(font);
    // Pairs of design value and blend value for the second axis, whose entries start after the two
    // pairs of the first. A design width of 40 lies at 40 / 200 = 0.2 between the masters.
    const double widthMap[] = {0, 0, 200, 1};
    std::copy(std::begin(widthMap), std::end(widthMap), font.m_aBlendDesignMap + 4);
    // One target per glyph in glyph order; 0 means none.
    const double widths[] = {450, 640, 800, 500, 0};
    const double design[] = {0, 40, 0};
    CCFF cff;
    ASSERT_TRUE(font.CreateInstance(cff, design, widths));
    // A still starts at 10, as in the accented character above that had no targets, so it was
    // blended to 640 and not moved.
    EXPECT_EQ(GlyphOf(cff, kA), Charstring("640 0 50 hstem 10 hmoveto 100 hlineto endchar"));
    EXPECT_EQ(GlyphOf(cff, kAcute), Charstring("500 140 20 vstem 180 500 rmoveto 60 hlineto endchar"));
    bool written = false;
    const TBytes bytes = Testing::WriteCFF(cff, written);
    ASSERT_TRUE(written);
    CCFF back;
    ASSERT_TRUE(Testing::ReadCFF(back, bytes, false));
    CType2WidthParser width(back.m_apFonts[0]);
    // The advances are parsed from the font that was written and read back. Glyph 4 is left out,
    // as its target is 0.
    for (int g = 0; g < 4; ++g) {
        width.Parse(g);
        EXPECT_NEAR(width.m_dWidth, widths[g], 1) << g;
    }
    // Without a target, Aacute keeps its own advance.
    width.Parse(kAacute);
    EXPECT_EQ(width.m_dWidth, 500);
}

// Hostile data end within bounds: a blend with too few operands fails its
// glyph (a lone endchar, logged), an accented character that names itself
// draws only what it can, equal design points give the first master.
TEST(CFFInstanceTest, HostileGlyphsEndWithinBounds) {
    CPFB_MM font;
    CornerFont(font);
    // The call announces two operands with one, 100, on the stack, while a blend over four masters
    // takes four.
    const TBytes fewOperands =
        PFB::Testing::CharString("0 500 hsbw 100 2 14 callothersubr pop 0 rlineto endchar");
    // 194 is acute's own code in the standard encoding, so base and accent both lead back to this
    // glyph.
    const TBytes selfAccented = PFB::Testing::CharString("30 300 hsbw 0 0 0 194 194 seac");
    // The old block is released with free, so its replacement comes from malloc, and the stored
    // length has to change along with it.
    std::free(font.m_apCharStrings[kA]);
    font.m_apCharStrings[kA] = static_cast<unsigned char*>(std::malloc(fewOperands.size()));
    std::copy(fewOperands.begin(), fewOperands.end(), font.m_apCharStrings[kA]);
    font.m_anCharStringLengths[kA] = static_cast<std::int64_t>(fewOperands.size());
    std::free(font.m_apCharStrings[kAcute]);
    font.m_apCharStrings[kAcute] = static_cast<unsigned char*>(std::malloc(selfAccented.size()));
    std::copy(selfAccented.begin(), selfAccented.end(), font.m_apCharStrings[kAcute]);
    font.m_anCharStringLengths[kAcute] = static_cast<std::int64_t>(selfAccented.size());
    // Both ends of the first axis lie at design value 300, so the distance to divide by is 0.
    const double equalPoints[] = {300, 0, 300, 1};
    std::copy(std::begin(equalPoints), std::end(equalPoints), font.m_aBlendDesignMap);
    CLogCapture log;
    CCFF cff;
    const double design[] = {0.5, 0.5, 0};
    ASSERT_TRUE(font.CreateInstance(cff, design, nullptr));
    EXPECT_EQ(std::vector<double>(font.m_aWeightVector, font.m_aWeightVector + 4),
              (std::vector<double>{1, 0, 0, 0}));
    // A failed glyph has no width operand in the CFF font, while the Type 1 instance below keeps
    // its hsbw with the advance of 500.
    EXPECT_EQ(GlyphOf(cff, kA), Charstring("endchar"));
    EXPECT_EQ(log.Count("does not convert to Type 2"), 1);
    EXPECT_EQ(GlyphOf(cff, kAcute), Charstring("300 endchar"));
    PFB::CPFB type1;
    ASSERT_TRUE(font.CreateInstance(type1, design, nullptr));
    EXPECT_EQ(TBytes(type1.m_apCharStrings[kA], type1.m_apCharStrings[kA] + type1.m_anCharStringLengths[kA]),
              PFB::Testing::CharString("0 500 hsbw endchar"));
    EXPECT_EQ(log.Count("does not blend"), 1);
}

// The font of tests/data/mm/twoaxes.txt assembled by t1asm into folder;
// empty when t1asm cannot run.
fs::path AssembleTwoAxes(const fs::path& folder) {
    // The folder has to exist already, as t1asm writes straight into it; -b asks for PFB output.
    const fs::path font = folder / "twoaxes.pfb";
    const std::string command =
        "t1asm -b '" + CVRN_TEST_DATA_DIR + "/mm/twoaxes.txt' '" + font.string() + "'";
    return PDF::Testing::Succeeds(command) ? font : fs::path();
}

// The Type 1 and CFF instances of the two-axis font at five design points
// draw as FreeType draws the font at those coordinates, and as it draws
// mmpfb's instances there, within one unit;
// t1lint finds nothing in the Type 1 instances, and the CFF instances pass
// ots-sanitize inside OpenType fonts.
TEST(CFFInstanceTest, InstancesDrawAsFreeTypeDrawsTheFont) {
    if (!PDF::Testing::HasPython("freetype") || !PDF::Testing::HasPython("fontTools.fontBuilder") ||
        !PDF::Testing::Succeeds("t1lint --version") || !PDF::Testing::Succeeds("ots-sanitize --version") ||
        !PDF::Testing::Succeeds("mmpfb --version"))
        GTEST_SKIP() << "needs python3-freetype, python3-fonttools, t1utils, opentype-sanitizer and "
                        "lcdf-typetools";
    const fs::path folder = fs::temp_directory_path() / ("cvrn-mm-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path source = AssembleTwoAxes(folder);
    ASSERT_FALSE(source.empty());
    CPFB_MM font;
    ASSERT_TRUE(PFB::Testing::ReadFont(font, PDF::Testing::LoadFile(source)));
    ASSERT_EQ(font.m_nMasters, 4);
    // Weight and width, in whole numbers because int casts turn them into the file names and the
    // script's arguments.
    const std::vector<std::pair<double, double>> points = {
        {200, 300}, {800, 700}, {500, 500}, {350, 650}, {650, 400}};
    std::string arguments = "'" + source.string() + "' '" + folder.string() + "'";
    for (const auto& [weight, width] : points) {
        const double design[] = {weight, width, 0};
        const std::string stem = std::to_string(int(weight)) + "-" + std::to_string(int(width));
        PFB::CPFB type1;
        ASSERT_TRUE(font.CreateInstance(type1, design, nullptr));
        PDF::Testing::SaveFile(folder / (stem + ".pfb"), PFB::Testing::WritePfb(type1));
        CCFF cff;
        ASSERT_TRUE(font.CreateInstance(cff, design, nullptr));
        bool written = false;
        PDF::Testing::SaveFile(folder / (stem + ".cff"), Testing::WriteCFF(cff, written));
        ASSERT_TRUE(written);
        arguments += " " + std::to_string(int(weight)) + "," + std::to_string(int(width));
    }
    std::istringstream report(PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" +
                                                   CVRN_TEST_DATA_DIR + "/mm/instances.py' " + arguments));
    int checked = 0;
    for (std::string line; std::getline(report, line);) {
        std::printf("%s\n", line.c_str());
        std::istringstream words(line);
        std::string kind, point;
        words >> kind >> point;
        if (kind != "I") {
            ADD_FAILURE() << line;
            continue;
        }
        // A report line that ends early leaves -1 in the remaining counts, so a result that was
        // not reported does not pass as 0. worst is read to get past it; the printed line shows
        // it.
        int glyphs = 0, type1 = -1, cff = -1, lint = -1, ots = -1, mmpfb = -1;
        double worst = 0;
        words >> glyphs >> type1 >> cff >> worst >> lint >> ots >> mmpfb;
        EXPECT_EQ(glyphs, font.m_nGlyphs) << line;
        EXPECT_EQ(type1 + cff + mmpfb, 0) << line;
        EXPECT_EQ(lint, 0) << line;
        EXPECT_EQ(ots, 0) << line;
        ++checked;
    }
    // Without this check a script that printed nothing would pass.
    EXPECT_EQ(checked, static_cast<int>(points.size()));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace CFF
