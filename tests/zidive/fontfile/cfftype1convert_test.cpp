#include "zidive/fontfile/cfftype1convert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cff_support.h"
#include "pfb_support.h"
#include "zidive/fontfile/pfb.h"

namespace CFF {
namespace {

using Testing::Charstring;
using Testing::TBytes;

// A Type 1 model of the given charstrings with the standard flex and
// hint-replacement subroutines.
void SetGlyphs(PFB::CPFB& font, const std::vector<std::string>& glyphs) {
    const auto blocks = [](const std::vector<std::string>& texts, unsigned char**& data,
                           std::int64_t*& lengths) {
        data = static_cast<unsigned char**>(std::calloc(texts.size(), sizeof(unsigned char*)));
        lengths = static_cast<std::int64_t*>(std::calloc(texts.size(), sizeof(std::int64_t)));
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const TBytes bytes = PFB::Testing::CharString(texts[i]);
            data[i] = static_cast<unsigned char*>(std::malloc(bytes.size() + 1));
            std::memcpy(data[i], bytes.data(), bytes.size());
            lengths[i] = static_cast<std::int64_t>(bytes.size());
        }
    };
    blocks(glyphs, font.m_apCharStrings, font.m_anCharStringLengths);
    font.m_nGlyphs = static_cast<int>(glyphs.size());
    font.m_aszGlyphNames = static_cast<char**>(std::calloc(glyphs.size(), sizeof(char*)));
    blocks({"3 0 callothersubr pop pop setcurrentpoint return", "0 1 callothersubr return",
            "0 2 callothersubr return", "return"},
           font.m_apSubrs, font.m_anSubrLengths);
    font.m_nSubrs = 4;
}

TBytes Convert(const std::string& glyph, int& result) {
    PFB::CPFB font;
    SetGlyphs(font, {glyph});
    CCFF cff;
    CDictionary dict(&cff);
    dict.m_dDefaultWidthX = dict.m_dNominalWidthX = 600;
    CType1ToType2Converter converter(font, &dict);
    CData output;
    result = converter.Parse(0, &output);
    return TBytes(output.m_pData, output.m_pData + output.m_nLength);
}

TEST(CFFType1ToType2Test, GlyphsBecomeType2Charstrings) {
    struct TCase {
        std::string type1;
        std::string type2;
    };
    const TCase cases[] = {
        // The side bearing moves into the first move; a width other than
        // defaultWidthX becomes the first operand.
        {"50 600 hsbw 0 0 rmoveto endchar", "50 hmoveto endchar"},
        {"50 500 hsbw 0 0 rmoveto 10 hlineto closepath endchar", "-100 50 hmoveto 10 hlineto endchar"},
        {"0 600 hsbw 0 0 rmoveto 0 0 rlineto 0 7 rlineto 0 5 rmoveto endchar",
         "0 hmoveto 0 hlineto 7 vlineto 5 vmoveto endchar"},
        {"0 600 hsbw 10 10 rmoveto 100 200 setcurrentpoint 5 0 rlineto endchar",
         "10 10 rmoveto 95 190 rlineto endchar"},
        {"0 600 hsbw 0 0 rmoveto 0 10 20 30 40 0 rrcurveto 1 0 2 3 0 4 rrcurveto endchar",
         "0 hmoveto 10 20 30 40 vhcurveto 1 2 3 4 hvcurveto endchar"},
        {"30 600 hsbw 20 10 50 10 80 10 hstem3 10 20 40 20 70 20 vstem3 0 0 rmoveto endchar",
         "20 10 20 10 20 10 hstem 40 20 10 20 10 20 vstem 30 hmoveto endchar"},
        // Stems come first, horizontal ones before vertical ones; one after
        // the first drawing operator is dropped.
        {"0 600 hsbw 5 6 vstem 10 20 hstem 0 0 rmoveto 30 40 hstem 10 hlineto endchar",
         "10 20 hstem 5 6 vstem 0 hmoveto 10 hlineto endchar"},
        {"20 600 hsbw 10 100 50 65 194 seac", "110 50 65 194 endchar"},
        {"0 600 hsbw 0 0 rmoveto 1 callsubr 30 0 rmoveto 2 callsubr -20 0 rmoveto 2 callsubr 10 5 rmoveto 2 "
         "callsubr 10 0 rmoveto 2 callsubr 10 0 rmoveto 2 callsubr 10 -5 rmoveto 2 callsubr 10 0 rmoveto 2 "
         "callsubr 50 60 0 0 callsubr 1 0 rlineto endchar",
         "0 hmoveto 10 0 10 5 10 0 10 0 10 -5 10 0 5 flex 1 hlineto endchar"},
    };
    for (const TCase& c : cases) {
        int result = -1;
        EXPECT_EQ(Convert(c.type1, result), Charstring(c.type2)) << c.type1;
        EXPECT_EQ(result, 0) << c.type1;
    }
}

// A glyph that fails becomes a lone endchar, never a charstring cut short.
TEST(CFFType1ToType2Test, FailedGlyphsBecomeALoneEndchar) {
    struct TCase {
        std::string type1;
        int result;
    };
    const TCase cases[] = {
        {"0 600 hsbw 0 0 rmoveto op:2 endchar", PFB::CType1CharStringParser::kStackError},
        {"0 600 hsbw 40000 0 rmoveto endchar", CType1ToType2Converter::kUnencodable},
        {"0 600 hsbw 0 0 rmoveto 10 hlineto", CType1ToType2Converter::kUnended},
        {"0 600 hsbw 0 0 rmoveto 9 callsubr endchar", PFB::CType1CharStringParser::kInvalidSubr},
    };
    for (const TCase& c : cases) {
        int result = 0;
        EXPECT_EQ(Convert(c.type1, result), Charstring("endchar")) << c.type1;
        EXPECT_EQ(result, c.result) << c.type1;
    }
}

}  // namespace
}  // namespace CFF
