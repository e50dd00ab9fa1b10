// Font programs converted to TrueType fonts: glyph limits, composite glyphs
// of seac accents and the empty program.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "font_support.h"
#include "pfb_support.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/fontfile/ttf.h"

namespace PDF {
namespace {

// A glyph of count square contours, or one contour of count line segments.
std::string Contours(int count) {
    std::string text = "0 500 hsbw";
    for (int i = 0; i < count; ++i) text += " 0 1 rmoveto 1 0 rlineto 0 1 rlineto -1 0 rlineto closepath";
    return text + " endchar";
}

std::string Lines(int count) {
    std::string text = "0 500 hsbw 0 0 rmoveto";
    for (int i = 0; i < count; ++i) text += i % 2 == 0 ? " 3 0 rlineto" : " 0 3 rlineto";
    return text + " closepath endchar";
}

// The program of a Type 1 font of the glyphs, converted with its dictionary.
using TGlyphs = std::vector<std::pair<std::string, std::string>>;

class CConverted {
public:
    explicit CConverted(const TGlyphs& glyphs) {
        PFB::Testing::CFontProgram program;
        for (const auto& [name, text] : glyphs)
            program.glyphs.emplace_back(name, PFB::Testing::CharString(text));
        const PFB::Testing::TBytes bytes = program.Pfa(false);
        m_fixture = std::make_unique<Testing::CFontDocument>(std::map<int, std::string>{
            {3,
             "<</Type /Font /Subtype /Type1 /BaseFont /TestFont /FontDescriptor 4 0 R /Encoding "
             "/StandardEncoding>>"},
            {4, "<</Type /FontDescriptor /FontName /TestFont /Flags 32 /FontFile 5 0 R>>"},
            {5, "stream:" + std::string(bytes.begin(), bytes.end())},
        });
        CFont* font = m_fixture->Font(3);
        CFontProgram* source = font != nullptr ? font->GetFontProgram() : nullptr;
        EXPECT_NE(source, nullptr);
        converted = source != nullptr && source->ConvertToTTF(ttf, font, false);
    }

    // The glyph as the converted font holds it.
    TTF::CGlyf& Glyph(int gid) {
        const std::uint32_t offset = ttf.m_loca.GetOffset(ttf, static_cast<std::uint16_t>(gid));
        ttf.m_glyf.m_nPos = offset;
        if (ttf.m_loca.GetLength(ttf, static_cast<std::uint16_t>(gid)) == 0)
            ttf.m_glyf.ResetGlyph();
        else
            EXPECT_TRUE(ttf.m_glyf.OnLoad(&ttf));
        return ttf.m_glyf;
    }

    TTF::CTTF ttf;
    bool converted = false;

private:
    std::unique_ptr<Testing::CFontDocument> m_fixture;
};

TEST(FontProgramConvert, GlyphLimits) {
    CConverted font(
        {{".notdef", "0 500 hsbw endchar"},
         {"A", Contours(1200)},
         {"B", Lines(9000)},
         {"C", "0 600 hsbw 100 0 rmoveto 300 0 rlineto 0 700 rlineto -300 0 rlineto closepath endchar"}});
    ASSERT_TRUE(font.converted);
    EXPECT_EQ(font.Glyph(1).numberOfContours, 1000);
    EXPECT_LE(font.Glyph(2).GetPointCount(), 7997);
    EXPECT_GT(font.Glyph(2).GetPointCount(), 7000);
    // A square drawn from its lower left corner: four points, reversed to
    // clockwise order, with the box in 1000 units per em.
    const TTF::CGlyf& square = font.Glyph(3);
    ASSERT_EQ(square.numberOfContours, 1);
    EXPECT_EQ(square.GetPointCount(), 4);
    EXPECT_EQ(square.xMin, 100);
    EXPECT_EQ(square.xMax, 400);
    EXPECT_EQ(square.yMax, 700);
    EXPECT_EQ(font.ttf.m_hmtx.m_pEntries[3].advance, 600);
    EXPECT_EQ(font.ttf.m_head.unitsPerEm, 1000);
}

TEST(FontProgramConvert, SeacBecomesACompositeOfTwoComponents) {
    CConverted font({{".notdef", "0 500 hsbw endchar"},
                     {"A", "0 600 hsbw 0 0 rmoveto 500 0 rlineto 0 600 rlineto closepath endchar"},
                     {"acute", "0 300 hsbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto closepath endchar"},
                     {"Aacute", "0 600 hsbw 0 200 700 65 194 seac"}});
    ASSERT_TRUE(font.converted);
    const TTF::CGlyf& composite = font.Glyph(3);
    ASSERT_EQ(composite.numberOfContours, -1);
    EXPECT_EQ(composite.components.size(), 2u);
    // The union of A (0..500, 0..600) and the acute moved by (200, 700).
    EXPECT_EQ(composite.xMin, 0);
    EXPECT_EQ(composite.yMin, 0);
    EXPECT_EQ(composite.xMax, 500);
    EXPECT_EQ(composite.yMax, 800);
}

TEST(FontProgramConvert, EmptyProgramGetsAPlaceholderGlyphTable) {
    CConverted font(TGlyphs{{".notdef", "0 500 hsbw endchar"}});
    ASSERT_TRUE(font.converted);
    EXPECT_EQ(font.ttf.m_glyf.m_nLength, 4u);
    EXPECT_EQ(font.ttf.m_head.xMin, 0);
    EXPECT_EQ(font.ttf.m_head.yMin, 0);
    EXPECT_EQ(font.ttf.m_head.xMax, 1000);
    EXPECT_EQ(font.ttf.m_head.yMax, 1000);
}

}  // namespace
}  // namespace PDF
