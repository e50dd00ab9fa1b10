// The embedded fonts of the producers' files (tests/data/producers) and of
// fixtures of the kinds they lack, written as TrueType font files, and those
// with Type 1 or CFF outlines as OpenType files too: ots-sanitize accepts
// them, fontTools and FreeType load them, both files of a font map the same
// characters, and every glyph the pages show is found through the extractable
// file's cmap by its text, with the program's outline. Exporting leaves the
// document's ToUnicode maps as they were, in memory and once saved again.
// The simple fonts that are not symbolic also become Type 1 files, which
// t1lint (lcdf-typetools) accepts and fontTools reads and draws.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "document_support.h"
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

// What a written file must match, per font file kind.
struct CWritten {
    int files = 0, openType = 0, type1 = 0;
};

// Writes the font as TrueType, and OpenType when its outlines are CFF ones,
// with and without extractable names, checking each file with ots-sanitize,
// fontTools and FreeType; then as Type 1 when it allows. Gives the
// extractable files, joined by commas.
std::string WriteFontFiles(CFont& font, const std::string& stem, CWritten& written) {
    const bool outlinesInCff = font.GetFontProgram()->OnGetType() == 1 ||
                               dynamic_cast<CFontProgramType1C*>(font.GetFontProgram()) != nullptr;
    std::string extractableFiles;
    for (const bool extractable : {false, true}) {
        SCOPED_TRACE(stem + (extractable ? " extractable" : ""));
        std::vector<std::string> paths = {stem + (extractable ? "x" : "") + ".ttf"};
        if (outlinesInCff) paths.push_back(stem + (extractable ? "x" : "") + ".otf");
        written.openType += outlinesInCff ? 1 : 0;
        std::string arguments;
        for (const std::string& path : paths) {
            {
                const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
                    new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eWrite, nullptr));
                EXPECT_TRUE(font.Write(stream, true, extractable)) << path;
            }
            EXPECT_TRUE(Testing::Succeeds("ots-sanitize '" + path + "' >/dev/null 2>&1")) << path;
            arguments += " '" + path + "'";
            ++written.files;
        }
        EXPECT_EQ(Testing::RunPython(kLoadCheck, arguments), "ok\n");
        if (extractable)
            for (const std::string& path : paths)
                extractableFiles += (extractableFiles.empty() ? "" : ",") + path;
    }
    PFB::CPFB pfb;
    if (font.GetFontProgram()->ConvertToPFB(pfb, &font)) {
        const std::string path = stem + ".pfb";
        {
            const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
                new ZAZ::CBufferedOutputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CFileStream(
                                                   path.c_str(), ZAZ::CFileStream::eWrite, nullptr)),
                                               false));
            EXPECT_TRUE(pfb.Write(output, true)) << path;
        }
        EXPECT_EQ(Testing::RunPython(kType1Check, "'" + path + "'"), std::to_string(pfb.m_nGlyphs) + "\n")
            << path;
        if (Testing::Succeeds("command -v t1lint >/dev/null")) {
            EXPECT_EQ(Testing::Output("t1lint '" + path + "' 2>&1"), "") << path;
        }
        ++written.type1;
    }
    return extractableFiles;
}

// What qpdf gives for the decoded stream of an object.
std::string StreamData(const fs::path& file, int number) {
    return Testing::Output("qpdf --show-object=" + std::to_string(number) + " --filtered-stream-data '" +
                           file.string() + "'");
}

// A file whose embedded fonts are written, and whether they must give an
// OpenType file and a Type 1 file among them.
struct TConvertedFile {
    const char* name;
    // Made by export_fixtures.py: a kind the producers' files lack (a
    // symbolic TrueType font, a CID-keyed one with a CIDToGIDMap stream, a
    // Type 1 font with Differences).
    bool fixture;
    bool givesOpenType, givesType1;
};

// cairo-ttf.pdf is left out: cairo drops the name table of its TrueType
// subsets, and the Windows preparation makes none, so ots-sanitize refuses
// the files (fontTools and FreeType read them).
const TConvertedFile kConvertedFiles[] = {
    {"latex.pdf", false, true, false},
    {"gs-latex.pdf", false, true, true},
    {"gs-urw.pdf", false, true, true},
    {"cairo-cff.pdf", false, true, false},
    {"writer.pdf", false, false, false},
    {"gs-ttf.pdf", false, false, false},
    {"lualatex.pdf", false, true, false},
    {"groff.pdf", false, true, true},
    {"symbolic-truetype.pdf", true, false, false},
    {"cid-truetype.pdf", true, false, false},
    {"type1-differences.pdf", true, true, true},
};

void PrintTo(const TConvertedFile& file, std::ostream* out) {
    *out << file.name;
}

// The file, made in folder when it is a fixture.
fs::path SourceFile(const TConvertedFile& file, const fs::path& folder) {
    if (!file.fixture) return Producers() / file.name;
    const fs::path fixtures = fs::path(CVRN_TEST_DATA_DIR) / "fonts" / "export_fixtures.py";
    EXPECT_TRUE(Testing::Succeeds(std::string(Testing::kPython) + " '" + fixtures.string() + "' '" +
                                  folder.string() + "' 2>/dev/null"));
    return folder / file.name;
}

// One case per file, which the test shards run side by side.
class FontConvertPeer : public ::testing::TestWithParam<TConvertedFile> {};

TEST_P(FontConvertPeer, EmbeddedFontsBecomeFontFilesThatShowWhatThePagesShow) {
    if (!Testing::HasPython("freetype") || !Testing::HasPython("fontTools") ||
        !Testing::HasPython("pikepdf") || !Testing::HasPython("numpy") ||
        !Testing::Succeeds("(command -v ots-sanitize && command -v mutool) >/dev/null"))
        GTEST_SKIP()
            << "needs python3-freetype, -fonttools, -pikepdf, -numpy, opentype-sanitizer and mupdf-tools";
    const fs::path folder = fs::temp_directory_path() / ("cvrn-convert-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path checker = fs::path(CVRN_TEST_DATA_DIR) / "fonts" / "export_check.py";
    CWritten written;
    const fs::path source = SourceFile(GetParam(), folder);
    SCOPED_TRACE(source.filename().string());
    const fs::path files = folder / source.stem();
    fs::create_directories(files);
    const std::vector<unsigned char> bytes = Testing::LoadFile(source);
    Testing::CUpdatedDocument updated(std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(updated.opened);
    std::string fontArguments;
    std::vector<int> toUnicodeStreams;
    for (const auto& [number, dictionary] : PageFonts(updated.document)) {
        CFont* font = CFont::Create(&updated.document, dictionary);
        if (font == nullptr || font->GetFontProgram() == nullptr) continue;
        const std::vector<std::u16string> before = Texts(*font);
        const std::string stem = (files / std::to_string(number)).string();
        fontArguments += " " + std::to_string(number) + "=" + WriteFontFiles(*font, stem, written);
        EXPECT_EQ(Texts(*font), before) << "font " << number;
        if (const CObjectPtr map = dictionary->GetEntry("ToUnicode");
            map != nullptr && map->GetObjNumber() > 0)
            toUnicodeStreams.push_back(map->GetObjNumber());
    }
    // Each glyph the pages show: the cmap of the written files maps its
    // text to its outline.
    const std::string report = Testing::Output(std::string(Testing::kPython) + " '" + checker.string() +
                                               "' '" + source.string() + "'" + fontArguments);
    EXPECT_EQ(report.find("fail"), std::string::npos) << report;
    std::printf("%s", report.c_str());
    // Saved again, the document extracts to the same text from the same
    // ToUnicode streams.
    updated.document.SetModified(true);
    const std::string saved = updated.Written();
    const fs::path copy = files / "saved.pdf";
    Testing::SaveFile(copy, std::vector<unsigned char>(saved.begin(), saved.end()));
    EXPECT_EQ(Testing::Output("pdftotext '" + copy.string() + "' -"),
              Testing::Output("pdftotext '" + source.string() + "' -"));
    for (const int number : toUnicodeStreams)
        EXPECT_EQ(StreamData(copy, number), StreamData(source, number)) << "ToUnicode " << number;
    if (std::getenv("KEEP") == nullptr) fs::remove_all(folder);
    EXPECT_GT(written.files, 0);
    if (GetParam().givesOpenType) {
        EXPECT_GT(written.openType, 0);
    }
    if (GetParam().givesType1) {
        EXPECT_GT(written.type1, 0);
    }
    std::printf("[ figures  ] %d TrueType and OpenType files, %d of them OpenType; %d Type 1 files\n",
                written.files, written.openType, written.type1);
}

// "gs_latex" for gs-latex.pdf.
std::string CaseName(const ::testing::TestParamInfo<TConvertedFile>& info) {
    std::string name = fs::path(info.param.name).stem().string();
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, FontConvertPeer, ::testing::ValuesIn(kConvertedFiles), CaseName);

}  // namespace
}  // namespace PDF
