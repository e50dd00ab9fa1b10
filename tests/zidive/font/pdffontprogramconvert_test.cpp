// Font programs converted to TrueType fonts: glyph limits, composite glyphs
// of seac accents and the empty program; and to Type 1 fonts of the PDF
// font's codes, read back as programs, with the fonts they refuse.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "font_support.h"
#include "pfb_support.h"
#include "radeze/bsememorystream.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffontprogramoutline.h"
#include "zidive/fontfile/pfb.h"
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

using TGlyphs = std::vector<std::pair<std::string, std::string>>;

// A document holding a Type 1 font of the glyphs: the font dictionary's
// entries besides its type and descriptor, and the descriptor's flags.
class CType1Document {
public:
    explicit CType1Document(const TGlyphs& glyphs,
                            const std::string& entries = "/BaseFont /TestFont /Encoding /StandardEncoding",
                            int flags = 32) {
        PFB::Testing::CFontProgram source;
        for (const auto& [name, text] : glyphs)
            source.glyphs.emplace_back(name, PFB::Testing::CharString(text));
        const PFB::Testing::TBytes bytes = source.Pfa(false);
        m_fixture = std::make_unique<Testing::CFontDocument>(std::map<int, std::string>{
            {3, "<</Type /Font /Subtype /Type1 /FontDescriptor 4 0 R " + entries + ">>"},
            {4, "<</Type /FontDescriptor /FontName /TestFont /Flags " + std::to_string(flags) +
                    " /FontFile 5 0 R>>"},
            {5, "stream:" + std::string(bytes.begin(), bytes.end())},
        });
        font = m_fixture->Font(3);
        program = font != nullptr ? font->GetFontProgram() : nullptr;
        EXPECT_NE(program, nullptr);
    }

    CFont* font = nullptr;
    CFontProgram* program = nullptr;

private:
    std::unique_ptr<Testing::CFontDocument> m_fixture;
};

// The program of a Type 1 font of the glyphs, converted with its dictionary.
class CConverted {
public:
    explicit CConverted(const TGlyphs& glyphs) : m_document(glyphs) {
        converted =
            m_document.program != nullptr && m_document.program->ConvertToTTF(ttf, m_document.font, false);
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
    CType1Document m_document;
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

// The Type 1 font ConvertToPFB makes of the document's font, written as a
// PFB file and read back as a program; null when it refuses the font.
std::unique_ptr<CFontProgram> ConvertedToType1(CType1Document& document) {
    PFB::CPFB pfb;
    if (document.program == nullptr || !document.program->ConvertToPFB(pfb, document.font)) return nullptr;
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(memory, false));
        EXPECT_TRUE(pfb.Write(output, true));
    }
    memory->Reset();
    return std::unique_ptr<CFontProgram>(CFontProgram::Create(memory, nullptr, false));
}

// The encoding's names of the codes whose glyphs the font has, each once,
// after .notdef; widths and outlines kept, with whole coordinates; the
// program's font name.
TEST(FontProgramConvert, Type1FontOfTheEncodedGlyphs) {
    CType1Document document(
        {{".notdef", "0 500 hsbw endchar"},
         {"A", "0 600 hsbw 0 0 rmoveto 500 0 rlineto 0 600 rlineto closepath endchar"},
         {"B", "0 550 hsbw 10 20 rmoveto 300 0 rlineto 0 400 rlineto -300 0 rlineto closepath endchar"},
         {"unused", "0 300 hsbw endchar"}},
        "/BaseFont /Other /Encoding <</Differences [66 /A 67 /B]>>");
    const std::unique_ptr<CFontProgram> type1 = ConvertedToType1(document);
    ASSERT_NE(type1, nullptr);
    ASSERT_EQ(type1->OnGetType(), 1);
    ASSERT_EQ(type1->OnGetGlyphCount(), 3);
    const char* const* names = type1->OnGetCharset();
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names[0], ".notdef");
    EXPECT_STREQ(names[1], "A");
    EXPECT_STREQ(names[2], "B");
    const double* widths = type1->OnGetWidths();
    ASSERT_NE(widths, nullptr);
    EXPECT_EQ(widths[1], 600);
    EXPECT_EQ(widths[2], 550);
    const unsigned short* baseFont = type1->OnGetBaseFont();
    ASSERT_NE(baseFont, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(baseFont)), u"TestFont");
    const auto* square = dynamic_cast<const CFontProgram::CPath*>(type1->OnGetGlyphOutline(2, false));
    ASSERT_NE(square, nullptr);
    ASSERT_FALSE(square->m_aPoints.empty());
    EXPECT_EQ(square->m_aPoints.front().x, 10);
    EXPECT_EQ(square->m_aPoints.front().y, 20);
}

TEST(FontProgramConvert, Type1FontsAreNotMadeOfSymbolicFonts) {
    CType1Document symbolic({{".notdef", "0 500 hsbw endchar"}}, "/BaseFont /TestFont", 4);
    EXPECT_EQ(ConvertedToType1(symbolic), nullptr);
    PFB::CPFB pfb;
    ASSERT_NE(symbolic.program, nullptr);
    EXPECT_FALSE(symbolic.program->ConvertToPFB(pfb, nullptr));
}

}  // namespace
}  // namespace PDF
