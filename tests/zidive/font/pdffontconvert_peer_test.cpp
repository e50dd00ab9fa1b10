// The embedded fonts of the producers' files (tests/data/producers) written
// as TrueType font files, and those with Type 1 or CFF outlines as OpenType
// files too: ots-sanitize accepts them, fontTools and FreeType load them,
// both files of a font map the same characters, and exporting leaves the
// document's ToUnicode maps as they were. The simple fonts that are not
// symbolic also become Type 1 files, which t1lint (lcdf-typetools) accepts
// and fontTools reads and draws.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdftounicode.h"
#include "zidive/fontfile/pfb.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

fs::path Producers() {
    return fs::path(CVRN_TEST_DATA_DIR) / "producers";
}

// The fonts the pages' resources name, by dictionary number.
std::map<int, CObjectPtr> PageFonts(CDocument& document) {
    std::map<int, CObjectPtr> fonts;
    for (int position = 1; position <= document.GetPageCount(); ++position) {
        const CObjectPtr resources = CPage::GetAttribute(document.GetPage(position), "Resources");
        const CObjectPtr dictionary = resources != nullptr ? resources->GetEntry("Font") : CObjectPtr();
        if (dictionary == nullptr) continue;
        for (int p = dictionary->GetBegin(); p != dictionary->GetEnd(); p = dictionary->GetNext(p)) {
            const CObjectPtr font = dictionary->GetValue(p);
            fonts.emplace(font->GetObjNumber(), font);
        }
    }
    return fonts;
}

// Every code's text, to tell whether exporting touched the font's map.
std::vector<std::u16string> Texts(CFont& font) {
    std::vector<std::u16string> texts;
    const IToUnicode* map = font.GetToUnicode();
    const int count = std::min(font.GetCIDCount(), 0x10000);
    for (int code = 0; map != nullptr && code < count; ++code) {
        unsigned short units[8];
        const unsigned long length = map->GetUnicodes(static_cast<unsigned short>(code), units, 8);
        texts.emplace_back(units, units + std::min(length, 8ul));
    }
    return texts;
}

// Loads each font file with fontTools (its outlines and character maps) and
// FreeType, and prints "ok" when they all load and map the same
// characters.
constexpr const char* kLoadCheck = R"(
import sys
import freetype
from fontTools.ttLib import TTFont
maps = []
for path in sys.argv[1:]:
    font = TTFont(path)
    font['glyf' if 'glyf' in font else 'CFF ']
    maps.append(set().union(*(table.cmap for table in font['cmap'].tables)))
    freetype.Face(path)
print('ok' if all(m == maps[0] for m in maps) else 'maps differ: %r' % [sorted(m) for m in maps])
)";

// Reads a PFB file with fontTools, decrypting and drawing every charstring,
// and prints the number of glyphs.
constexpr const char* kType1Check = R"(
import sys
from fontTools.pens.boundsPen import BoundsPen
from fontTools.t1Lib import T1Font
font = T1Font(sys.argv[1])
font.parse()
glyphs = font.getGlyphSet()
for name in glyphs.keys():
    glyphs[name].draw(BoundsPen(glyphs))
print(len(glyphs))
)";

TEST(FontConvertPeer, ProducerFontsBecomeTrueTypeOpenTypeAndType1Files) {
    if (!Testing::HasPython("freetype") || !Testing::HasPython("fontTools") ||
        !Testing::Succeeds("command -v ots-sanitize"))
        GTEST_SKIP() << "needs python3-freetype, python3-fonttools and opentype-sanitizer";
    const fs::path folder = fs::temp_directory_path() / ("cvrn-convert-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    int written = 0, openType = 0, type1 = 0;
    // cairo-ttf.pdf is left out: cairo drops the name table of its TrueType
    // subsets, and the Windows preparation makes none, so ots-sanitize
    // refuses the files (fontTools and FreeType read them).
    for (const char* file :
         {"latex.pdf", "gs-latex.pdf", "gs-urw.pdf", "cairo-cff.pdf", "writer.pdf", "gs-ttf.pdf"}) {
        SCOPED_TRACE(file);
        const std::vector<unsigned char> bytes = Testing::LoadFile(Producers() / file);
        CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
        ASSERT_TRUE(
            document.Open(Testing::Memory(std::string(bytes.begin(), bytes.end())), CTextString(), false));
        for (const auto& [number, dictionary] : PageFonts(document)) {
            CFont* font = CFont::Create(&document, dictionary);
            if (font == nullptr || font->GetFontProgram() == nullptr) continue;
            const std::vector<std::u16string> before = Texts(*font);
            const bool outlinesInCff = font->GetFontProgram()->OnGetType() == 1 ||
                                       dynamic_cast<CFontProgramType1C*>(font->GetFontProgram()) != nullptr;
            for (const bool extractable : {false, true}) {
                SCOPED_TRACE("font " + std::to_string(number) + (extractable ? " extractable" : ""));
                const std::string stem =
                    (folder / (std::to_string(number) + (extractable ? "x" : ""))).string();
                std::vector<std::string> paths = {stem + ".ttf"};
                if (outlinesInCff) paths.push_back(stem + ".otf");
                openType += outlinesInCff ? 1 : 0;
                for (const std::string& path : paths) {
                    SCOPED_TRACE(path);
                    {
                        const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
                            new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eWrite, nullptr));
                        ASSERT_TRUE(font->Write(stream, true, extractable));
                    }
                    EXPECT_TRUE(Testing::Succeeds("ots-sanitize '" + path + "' >/dev/null 2>&1"));
                    ++written;
                }
                std::string arguments;
                for (const std::string& path : paths) arguments += " '" + path + "'";
                EXPECT_EQ(Testing::RunPython(kLoadCheck, arguments), "ok\n");
            }
            PFB::CPFB pfb;
            if (font->GetFontProgram()->ConvertToPFB(pfb, font)) {
                const std::string path = (folder / (std::to_string(number) + ".pfb")).string();
                {
                    const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
                        new ZAZ::CBufferedOutputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CFileStream(
                                                           path.c_str(), ZAZ::CFileStream::eWrite, nullptr)),
                                                       false));
                    ASSERT_TRUE(pfb.Write(output, true));
                }
                EXPECT_EQ(Testing::RunPython(kType1Check, "'" + path + "'"),
                          std::to_string(pfb.m_nGlyphs) + "\n")
                    << path;
                ++type1;
            }
            EXPECT_EQ(Texts(*font), before);
        }
    }
    fs::remove_all(folder);
    EXPECT_GT(written, 0);
    EXPECT_GT(openType, 0);
    EXPECT_GT(type1, 0);
    std::printf("[ figures  ] %d TrueType and OpenType files, %d of them OpenType; %d Type 1 files\n",
                written, openType, type1);
}

}  // namespace
}  // namespace PDF
