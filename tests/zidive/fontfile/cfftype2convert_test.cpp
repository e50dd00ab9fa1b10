#include "zidive/fontfile/cfftype2convert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cff_support.h"
#include "pfb_support.h"
#include "zidive/fontfile/cfftables.h"
#include "zidive/fontfile/pfb.h"
#include "zidive/fontfile/pfbcharstring.h"

namespace CFF {
namespace {

using Testing::Charstring;
using Testing::SetCharstrings;
using Testing::TBytes;

// A name-keyed font of the given glyphs; glyph i is named by the string ID
// the standard encoding gives codes[i] (0: .notdef).
struct TFont {
    CCFF cff;
    CDictionary* top = new CDictionary(&cff);

    explicit TFont(const std::vector<std::string>& glyphs, const std::vector<int>& codes = {}) {
        cff.m_apFonts[0] = top;
        top->m_dDefaultWidthX = 500;
        top->m_dNominalWidthX = 100;
        SetCharstrings(top->m_charStrings, glyphs);
        top->m_pCharset = static_cast<unsigned short*>(std::calloc(glyphs.size(), sizeof(unsigned short)));
        for (std::size_t i = 0; i < codes.size() && i < glyphs.size(); ++i)
            top->m_pCharset[i] = StandardEncoding[codes[i]];
    }
};

TBytes ToType1(TFont& font, PFB::CPFB& model, int glyph, int& error) {
    CType2ToType1Converter converter(font.top, model);
    unsigned char* data = static_cast<unsigned char*>(std::malloc(4));
    unsigned long length = 99;
    converter.Parse(glyph, data, length);
    error = converter.m_nError;
    EXPECT_EQ(data[length], 0);
    TBytes bytes(data, data + length);
    std::free(data);
    return bytes;
}

TEST(CFFType2ToType1Test, GlyphsBecomeType1CharstringsWithTheirOwnWidth) {
    struct TCase {
        std::string glyph;
        std::string type1;
    };
    const TCase cases[] = {
        // A width operand is added to nominalWidthX; closepath comes before
        // the endchar of an open path.
        {"30 100 200 rmoveto 50 hlineto endchar", "0 130 hsbw 100 200 rmoveto 50 hlineto closepath endchar"},
        {"0 0 rmoveto endchar", "0 500 hsbw 0 hmoveto endchar"},
        {"0 5 rmoveto 0 7 rlineto 3 0 rlineto 0 10 20 30 40 0 rrcurveto 1 0 2 3 0 4 rrcurveto endchar",
         "0 500 hsbw 5 vmoveto 7 vlineto 3 hlineto 10 20 30 40 vhcurveto 1 2 3 4 hvcurveto closepath "
         "endchar"},
        {"10 20 30 40 hstemhm 5 6 hintmask #c0 0 0 rmoveto 1 2 rlineto 0 10 rmoveto 3 hlineto endchar",
         "0 500 hsbw 10 20 hstem 60 40 hstem 5 6 vstem 0 hmoveto 1 2 rlineto closepath 10 vmoveto 3 hlineto "
         "closepath endchar"},
        {"100 0 65 194 endchar", "0 500 hsbw 0 100 0 65 194 seac"},
        // A Type 1 flex is always 50 deep and ends at its absolute end point.
        {"5 0 rmoveto 10 0 10 5 10 0 10 0 10 -5 10 0 30 flex endchar",
         "0 500 hsbw 5 hmoveto 1 callsubr 30 0 rmoveto 2 callsubr -20 0 rmoveto 2 callsubr 10 5 rmoveto 2 "
         "callsubr 10 0 rmoveto 2 callsubr 10 0 rmoveto 2 callsubr 10 -5 rmoveto 2 callsubr 10 0 rmoveto 2 "
         "callsubr 50 65 0 0 callsubr closepath endchar"},
    };
    for (const TCase& c : cases) {
        TFont font({c.glyph});
        PFB::CPFB model;
        int error = -1;
        EXPECT_EQ(ToType1(font, model, 0, error), PFB::Testing::CharString(c.type1)) << c.glyph;
        EXPECT_EQ(error, 0) << c.glyph;
    }
}

// Records where a Type 1 charstring draws, to compare outlines.
class CType1Outline : public PFB::CType1CharStringParser {
public:
    using CType1CharStringParser::CType1CharStringParser;
    void OnCurveTo(double a, double b, double c, double d, double e, double f) override {
        m_points.insert(m_points.end(), {m_dCurX + a, m_dCurY + b, m_dCurX + a + c, m_dCurY + b + d,
                                         m_dCurX + a + c + e, m_dCurY + b + d + f});
    }
    void OnLineTo(double dx, double dy) override {
        m_points.insert(m_points.end(), {m_dCurX + dx, m_dCurY + dy});
    }
    std::vector<double> m_points;
};

// The flex written calls the flex subroutines, which the model receives, so
// that the Type 1 interpreter draws the curves of the Type 2 flex.
TEST(CFFType2ToType1Test, FlexDrawsThroughTheSubroutinesAddedToTheModel) {
    TFont font({"5 0 rmoveto 10 0 10 5 10 0 10 0 10 -5 10 0 30 flex 0 0 rmoveto 1 hlineto endchar"});
    PFB::CPFB model;
    int error = -1;
    const TBytes type1 = ToType1(font, model, 0, error);
    ASSERT_EQ(model.m_nSubrs, 4);
    CType1Outline outline(model);
    EXPECT_GE(outline.Parse(type1.data(), type1.size()), 0);
    EXPECT_EQ(outline.m_points, (std::vector<double>{15, 0, 25, 5, 35, 5, 45, 5, 55, 0, 65, 0, 66, 0}));
}

TEST(CFFType2ToType1Test, AGlyphThatFailsKeepsWhatWasWrittenAndAnswersZero) {
    TFont font({"10 20 rmoveto callsubr endchar"});
    PFB::CPFB model;
    int error = -1;
    EXPECT_EQ(ToType1(font, model, 0, error), PFB::Testing::CharString("0 500 hsbw 10 20 rmoveto"));
    EXPECT_EQ(error, CCharStringParser::eStackUnderflow);
    ToType1(font, model, 3, error);
    EXPECT_EQ(error, CType2Parser::eBadIndex);
}

TBytes Reencode(TFont& font, int glyph, int& error) {
    CData output;
    CType2ToType2Converter converter(font.top, output);
    converter.Parse(glyph);
    error = converter.m_nError;
    return TBytes(output.m_pData, output.m_pData + output.m_nLength);
}

TEST(CFFType2ToType2Test, GlyphsAreReencodedOneSegmentAtATime) {
    struct TCase {
        std::string glyph;
        std::string plain;
    };
    const TCase cases[] = {
        // Masks go, their implicit stems become vstem; the width stays the
        // first operand.
        {"30 10 20 hstemhm 5 6 hintmask #80 0 0 rmoveto 0 10 20 30 40 0 rrcurveto endchar",
         "30 10 20 hstem 5 6 vstem 0 hmoveto 10 20 30 40 vhcurveto endchar"},
        {"0 0 rmoveto -107 callsubr 0 0 rlineto 0 5 rmoveto 1 2 3 4 hvcurveto endchar",
         "0 hmoveto 50 hlineto 0 hlineto 5 vmoveto 1 2 3 4 hvcurveto endchar"},
        {"0 0 rmoveto 10 10 5 10 10 10 10 hflex endchar", "0 hmoveto 10 10 5 10 10 10 10 hflex endchar"},
        {"0 0 rmoveto 10 0 10 5 10 0 10 0 10 -5 10 0 50 flex endchar",
         "0 hmoveto 10 10 5 10 10 10 10 hflex endchar"},
        {"0 0 rmoveto 10 0 10 5 10 0 10 0 10 -5 10 0 30 flex endchar",
         "0 hmoveto 10 0 10 5 10 0 10 0 10 -5 10 0 30 flex endchar"},
        {"0 0 rmoveto 10 2 10 5 10 10 10 -4 10 hflex1 endchar",
         "0 hmoveto 10 2 10 5 10 10 10 -4 10 hflex1 endchar"},
        {"0 0 rmoveto 1 1 1 1 1 1 1 1 1 1 5 flex1 endchar",
         "0 hmoveto 1 1 1 1 1 1 1 1 1 1 -5 5 50 flex endchar"},
        {"7 100 0 65 194 endchar", "7 100 0 65 194 endchar"},
    };
    for (const TCase& c : cases) {
        TFont font({c.glyph});
        SetCharstrings(font.top->m_subrs, {"50 hlineto return"});
        int error = -1;
        EXPECT_EQ(Reencode(font, 0, error), Charstring(c.plain)) << c.glyph;
        EXPECT_EQ(error, 0) << c.glyph;
    }
}

// However many operators carry a width, the plain glyph holds its width
// (the one the width parser finds) once, as the first operand, and
// interprets again with that width: stem operators that hold only a width
// once left each width on the stack, where 49 of them overflowed it. A glyph
// that draws before it moves gets a move to take the width.
TEST(CFFType2ToType2Test, TheWidthIsWrittenOnceAheadOfTheGlyph) {
    std::string shortStems;
    for (int i = 0; i < 60; ++i) shortStems += "-16 hstem ";
    struct TCase {
        std::string glyph;
        std::string plain;
        double width;
    };
    const TCase cases[] = {
        {shortStems + "0 0 rmoveto 5 hlineto endchar", "-16 0 hmoveto 5 hlineto endchar", 84},
        {shortStems + "endchar", "-16 endchar", 84},
        {"3 hstem 5 6 7 vstem 8 0 0 rmoveto endchar", "3 6 7 vstem 0 hmoveto endchar", 103},
        {"hstem 4 0 0 rmoveto endchar", "4 0 hmoveto endchar", 104},
        {"7 hstem 10 20 rlineto endchar", "7 0 hmoveto 10 20 rlineto endchar", 107},
        {"7 hstem 1 2 3 4 hvcurveto endchar", "7 0 hmoveto 1 2 3 4 hvcurveto endchar", 107},
        {"0 0 rmoveto 5 hlineto 9 hstem endchar", "0 hmoveto 5 hlineto endchar", 500},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.glyph);
        TFont font({c.glyph});
        int error = -1;
        const TBytes plain = Reencode(font, 0, error);
        EXPECT_EQ(plain, Charstring(c.plain));
        EXPECT_EQ(error, 0);
        TFont reencoded({c.plain});
        CType2Parser again(reencoded.top);
        again.Parse(0);
        EXPECT_EQ(again.m_nError, 0);
        EXPECT_EQ(again.m_dWidth, c.width);
    }
}

TEST(CFFType2ToType2Test, EdgesBeyondTheType2RangeFailTheGlyph) {
    TFont font({"30000 2000 30000 10 hstem endchar"});
    int error = -1;
    Reencode(font, 0, error);
    EXPECT_EQ(error, eUnencodable);
}

// Glyphs: .notdef, A, acute, then the glyph under test.
TBytes Replace(const std::string& glyph, bool& replaced, int& error) {
    TFont font({"endchar", "10 20 hstem 0 0 rmoveto 100 200 rlineto endchar",
                "5 6 hstem 0 0 rmoveto 50 hlineto endchar", glyph},
               {0, 'A', 0xC2});
    CData output;
    const CStandardCodeGlyphs components(*font.top);
    CType2SeacReplacer replacer(font.top, output, components);
    replacer.m_bReplaced = true;
    replacer.Parse(3);
    replaced = replacer.m_bReplaced;
    error = replacer.m_nError;
    return TBytes(output.m_pData, output.m_pData + output.m_nLength);
}

TEST(CFFSeacReplacerTest, AccentedCharactersBecomeTheirComponentsOutlines) {
    struct TCase {
        std::string glyph;
        std::string plain;
        bool replaced;
    };
    const TCase cases[] = {
        // The base keeps its hints, the accent loses them; the pen moves from
        // where the base ended to the accent's offset.
        {"400 100 0 65 194 endchar",
         "400 10 20 hstem 0 hmoveto 100 200 rlineto 0 -200 rmoveto 0 hmoveto 50 hlineto endchar", true},
        // A code no glyph is named by gives .notdef, which draws nothing.
        {"3 4 hstem 100 0 65 200 endchar",
         "3 4 hstem 10 20 hstem 0 hmoveto 100 200 rlineto 0 -200 rmoveto endchar", true},
        // The glyph's own vertical stem follows the base's horizontal one,
        // as Type 2 orders stems.
        {"7 8 vstem 100 0 65 194 endchar",
         "10 20 hstem 7 8 vstem 0 hmoveto 100 200 rlineto 0 -200 rmoveto 0 hmoveto 50 hlineto endchar", true},
        {"0 0 rmoveto 5 hlineto endchar", "0 hmoveto 5 hlineto endchar", false},
    };
    for (const TCase& c : cases) {
        bool replaced = !c.replaced;
        int error = -1;
        EXPECT_EQ(Replace(c.glyph, replaced, error), Charstring(c.plain)) << c.glyph;
        EXPECT_EQ(replaced, c.replaced) << c.glyph;
        EXPECT_EQ(error, 0) << c.glyph;
    }
}

// Components are taken one level deep: a seac naming itself, or one whose
// component is accented, fails instead of recursing.
TEST(CFFSeacReplacerTest, AccentedComponentsFailTheGlyph) {
    for (const char* glyph : {"0 0 65 65 endchar", "0 0 194 65 endchar"}) {
        TFont font({"endchar", glyph, "0 0 65 65 endchar"}, {0, 'A', 0xC2});
        CData output;
        const CStandardCodeGlyphs components(*font.top);
        CType2SeacReplacer replacer(font.top, output, components);
        replacer.Parse(1);
        EXPECT_FALSE(replacer.m_bReplaced) << glyph;
        EXPECT_EQ(replacer.m_nError, eNestedSeac) << glyph;
    }
}

}  // namespace
}  // namespace CFF
