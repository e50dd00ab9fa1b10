// The fonts of text pages as common producers write them
// (tests/data/producers/make_fixtures.sh: pdflatex, ghostscript, cairo and
// LibreOffice writer) read their embedded programs, compressed or not, with
// the glyph count, glyph names and advances that FreeType reads from the same
// programs (tests/data/producers/font_programs.py); so do the programs of
// traits.pdf (tests/data/producers/make_traits.py), each with a trait its
// peers read: composite glyphs lending their metrics, longer CFF headers,
// DICT operators short of operands, the reserved DICT byte 25, glyphs calling
// missing subroutines, the PostScript operator matrix, a cut PFB.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "python_support.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontprogram.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

// FreeType prints advances to three decimals.
constexpr double kAdvanceTolerance = 0.001;

struct CGlyph {
    std::string name;
    // Unset for a glyph FreeType cannot load.
    std::optional<double> advance;
};

struct CFreeTypeFont {
    std::string key;
    bool error = false;
    bool named = false;
    std::vector<CGlyph> glyphs;
};

fs::path Producers() {
    return fs::path(CVRN_TEST_DATA_DIR) / "producers";
}

// What FreeType reads, by the number of the font dictionary.
std::map<int, CFreeTypeFont> FreeTypeFonts(const fs::path& pdf) {
    std::map<int, CFreeTypeFont> fonts;
    std::istringstream lines(Testing::Output(std::string(Testing::kPython) + " '" +
                                             (Producers() / "font_programs.py").string() + "' '" +
                                             pdf.string() + "'"));
    CFreeTypeFont* font = nullptr;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "font") {
            int number = 0;
            std::string count;
            fields >> number;
            font = &fonts[number];
            fields >> font->key >> count;
            font->error = count == "error";
            if (!font->error) fields >> font->named;
        } else if (font != nullptr) {
            CGlyph& glyph = font->glyphs.emplace_back();
            std::string advance;
            fields >> glyph.name >> advance;
            if (advance != "error") glyph.advance = std::stod(advance);
        }
    }
    return fonts;
}

// The fonts that the pages' resources name (for a Type 0 font, its
// descendant), by the number of their dictionary.
std::map<int, CObjectPtr> PageFonts(CDocument& document) {
    std::map<int, CObjectPtr> fonts;
    for (int position = 1; position <= document.GetPageCount(); ++position) {
        const CObjectPtr resources = CPage::GetAttribute(document.GetPage(position), "Resources");
        const CObjectPtr dictionary = resources != nullptr ? resources->GetEntry("Font") : CObjectPtr();
        if (dictionary == nullptr) continue;
        for (int p = dictionary->GetBegin(); p != dictionary->GetEnd(); p = dictionary->GetNext(p)) {
            CObjectPtr font = dictionary->GetValue(p);
            const CObjectPtr subtype = font->GetEntry("Subtype");
            if (subtype != nullptr && subtype->NameIs("Type0"))
                font = font->GetEntry("DescendantFonts")->GetAt(0);
            fonts.emplace(font->GetObjNumber(), font);
        }
    }
    return fonts;
}

void ExpectAsFreeType(CFontProgram& program, const CFreeTypeFont& expected) {
    const int count = program.OnGetGlyphCount();
    ASSERT_EQ(count, static_cast<int>(expected.glyphs.size()));
    const double* widths = program.OnGetWidths();
    const char* const* names = expected.named ? program.OnGetCharset() : nullptr;
    ASSERT_NE(widths, nullptr);
    if (expected.named) ASSERT_NE(names, nullptr);
    for (int gid = 0; gid < count; ++gid) {
        const CGlyph& glyph = expected.glyphs[static_cast<std::size_t>(gid)];
        if (glyph.advance)
            EXPECT_NEAR(widths[gid], *glyph.advance, kAdvanceTolerance)
                << "glyph " << gid << " " << glyph.name;
        if (names != nullptr) EXPECT_STREQ(names[gid], glyph.name.c_str()) << "glyph " << gid;
    }
}

// Whether the font's program reads as FreeType reads it.
bool ReadsAsFreeType(CDocument& document, const CObjectPtr& dictionary, const CFreeTypeFont& expected) {
    EXPECT_FALSE(expected.error) << "FreeType cannot read it";
    CFont* font = CFont::Create(&document, dictionary);
    CFontProgram* program = font != nullptr ? font->GetFontProgram() : nullptr;
    EXPECT_NE(program, nullptr) << expected.key;
    if (program == nullptr || expected.error) return false;
    ExpectAsFreeType(*program, expected);
    return true;
}

TEST(ProducerFonts, EmbeddedProgramsReadAsFreeTypeReadsThem) {
    if (!Testing::HasPython("freetype") || !Testing::HasPython("pikepdf"))
        GTEST_SKIP() << "needs python3-freetype and python3-pikepdf";
    int programs = 0;
    for (const char* file : {"latex.pdf", "gs-latex.pdf", "gs-urw.pdf", "cairo-cff.pdf", "writer.pdf",
                             "cairo-ttf.pdf", "gs-ttf.pdf", "traits.pdf"}) {
        SCOPED_TRACE(file);
        const fs::path path = Producers() / file;
        const std::map<int, CFreeTypeFont> expected = FreeTypeFonts(path);
        ASSERT_FALSE(expected.empty());
        const std::vector<unsigned char> bytes = Testing::LoadFile(path);
        CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
        ASSERT_TRUE(
            document.Open(Testing::Memory(std::string(bytes.begin(), bytes.end())), CTextString(), false));
        const std::map<int, CObjectPtr> fonts = PageFonts(document);
        EXPECT_EQ(fonts.size(), expected.size());
        for (const auto& [number, dictionary] : fonts) {
            SCOPED_TRACE("font " + std::to_string(number));
            const auto found = expected.find(number);
            if (found == expected.end())
                ADD_FAILURE() << "FreeType lists no program";
            else if (ReadsAsFreeType(document, dictionary, found->second))
                ++programs;
        }
    }
    // The producers' 50 embedded programs (14 Type 1, 22 CFF, 14 TrueType)
    // and the 10 of traits.pdf.
    EXPECT_EQ(programs, 60);
}

}  // namespace
}  // namespace PDF
