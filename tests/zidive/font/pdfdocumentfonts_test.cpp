// The document's fonts without a program of their own: the standard fonts,
// in PDF 1.7 and 2.0 documents, the default font, the font-name map they
// share with installed fonts, and an installed font whose character map
// points past its glyphs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document_support.h"
#include "installed_font_support.h"
#include "python_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffont.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfencoding.h"
#include "zidive/object/pdffontcollection.h"
#include "zidive/object/pdflibrary.h"

namespace PDF {
namespace {

using Testing::CNewDocument;

std::vector<unsigned short> U16(const std::string& text) {
    std::vector<unsigned short> units(text.begin(), text.end());
    units.push_back(0);
    return units;
}

CObjectPtr Dictionary(CFont* font) {
    return font != nullptr ? static_cast<const CObjectPtr&>(*font) : CObjectPtr();
}

std::vector<std::string> Keys(const CObjectPtr& dictionary) {
    std::vector<std::string> keys;
    for (int i = 0; i < dictionary->GetSize(); ++i) keys.emplace_back(dictionary->GetKey(i));
    return keys;
}

// The number the next new object of the file gets: requests between two
// probes made that many objects less one.
int NextNumber(CDocument& document) {
    return document.GetFile()->CreateObject(0, 0, kNoObjectStream)->GetObjNumber();
}

TEST(StandardFonts, EntriesFollowTheVersionAndTheSynonymTable) {
    struct Case {
        TPDFCompliance compliance;
        const char* name;
        std::vector<std::string> keys;
        double widthOfA;  // of the Widths entry, 0 for none
    };
    const std::vector<std::string> plain = {"Type", "Subtype", "BaseFont", "Encoding"};
    const std::vector<std::string> measured = {"Type",      "Subtype",  "BaseFont", "Encoding",
                                               "FirstChar", "LastChar", "Widths",   "FontDescriptor"};
    const Case cases[] = {
        {ePDF17, "Helvetica", plain, 0},
        {ePDF20, "Helvetica", measured, 667},
        // A synonym gets the metrics of its standard font, its own name kept.
        {ePDF20, "Arial,Bold", measured, 722},
        {ePDF20, "helvetica", plain, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.compliance == ePDF20 ? " 2.0" : " 1.7"));
        CNewDocument made(c.compliance);
        ASSERT_TRUE(made.created);
        CFont* font = made.creator.CreateStandardFont(U16(c.name).data(), "WinAnsiEncoding");
        ASSERT_NE(font, nullptr);
        const CObjectPtr dictionary = Dictionary(font);
        EXPECT_EQ(Keys(dictionary), c.keys);
        EXPECT_EQ(std::string(dictionary->GetEntry("BaseFont")->GetName()), c.name);
        if (c.widthOfA == 0) continue;
        const int first = static_cast<int>(dictionary->GetEntry("FirstChar")->GetIntegerValue());
        EXPECT_EQ(dictionary->GetEntry("Widths")->GetAt('A' - first)->GetRealValue(), c.widthOfA);
        EXPECT_EQ(dictionary->GetEntry("Widths")->GetSize(),
                  dictionary->GetEntry("LastChar")->GetIntegerValue() - first + 1);
        const CObjectPtr descriptor = dictionary->GetEntry("FontDescriptor");
        EXPECT_EQ(std::string(descriptor->GetEntry("FontName")->GetName()), c.name);
        EXPECT_EQ(Keys(descriptor), (std::vector<std::string>{"Type", "FontName", "FontWeight", "Flags",
                                                              "FontBBox", "ItalicAngle", "Ascent", "Descent",
                                                              "CapHeight", "StemV", "MissingWidth"}));
    }
}

// In a PDF 2.0 document the widths of the standard fonts are those of the
// metric-compatible faces of fonts-urw-base35, code by code through the
// glyph names of the font's encoding.
TEST(StandardFonts, WidthsOfPdf20MatchTheMetricCompatibleFaces) {
    const std::string folder = "/usr/share/fonts/type1/urw-base35/";
    if (!std::filesystem::exists(folder + "NimbusSans-Regular.afm") ||
        !Testing::HasPython("fontTools.afmLib"))
        GTEST_SKIP() << "needs fonts-urw-base35 and python3-fonttools";
    const std::pair<const char*, const char*> faces[] = {
        {"Courier", "NimbusMonoPS-Regular"},
        {"Courier-Bold", "NimbusMonoPS-Bold"},
        {"Courier-Oblique", "NimbusMonoPS-Italic"},
        {"Courier-BoldOblique", "NimbusMonoPS-BoldItalic"},
        {"Helvetica", "NimbusSans-Regular"},
        {"Helvetica-Bold", "NimbusSans-Bold"},
        {"Helvetica-Oblique", "NimbusSans-Italic"},
        {"Helvetica-BoldOblique", "NimbusSans-BoldItalic"},
        {"Times-Roman", "NimbusRoman-Regular"},
        {"Times-Bold", "NimbusRoman-Bold"},
        {"Times-Italic", "NimbusRoman-Italic"},
        {"Times-BoldItalic", "NimbusRoman-BoldItalic"},
        {"Symbol", "StandardSymbolsPS"},
        {"ZapfDingbats", "D050000L"},
    };
    CNewDocument made(ePDF20);
    for (const auto& [standard, face] : faces) {
        SCOPED_TRACE(standard);
        std::istringstream lines(
            Testing::RunPython("import sys\nfrom fontTools import afmLib\nafm = afmLib.AFM(sys.argv[1])\n"
                               "for name in afm.chars():\n    print(name, afm[name][1])\n",
                               "'" + folder + face + ".afm'"));
        std::map<std::string, double> afm;
        for (std::string glyph; lines >> glyph;) lines >> afm[glyph];
        ASSERT_GT(afm.size(), 150u);
        // The symbolic fonts keep their built-in encodings.
        const bool text = std::string(standard) != "Symbol" && std::string(standard) != "ZapfDingbats";
        CFont* font =
            made.creator.CreateStandardFont(U16(standard).data(), text ? "WinAnsiEncoding" : nullptr);
        ASSERT_NE(font, nullptr);
        const CObjectPtr dictionary = Dictionary(font);
        const int first = static_cast<int>(dictionary->GetEntry("FirstChar")->GetIntegerValue());
        const CObjectPtr widths = dictionary->GetEntry("Widths");
        const char* const* names = font->GetEncoding()->GetEncoding();
        int compared = 0;
        for (int i = 0; i < widths->GetSize(); ++i) {
            const char* glyph = names[first + i];
            const auto found = afm.find(glyph != nullptr ? glyph : "");
            if (found == afm.end()) continue;
            EXPECT_EQ(widths->GetAt(i)->GetRealValue(), found->second) << glyph;
            ++compared;
        }
        EXPECT_GT(compared, 90);
    }
}

TEST(StandardFonts, EncodingsAreNamedSharedOrLeftOut) {
    CNewDocument made(ePDF17);
    CDocument& document = made.creator;
    const auto times = U16("Times-Roman"), courier = U16("Courier"), symbol = U16("Symbol");
    const CObjectPtr pdfDoc = Dictionary(document.CreateStandardFont(times.data(), "PDFDocEncoding"));
    const CObjectPtr again = Dictionary(document.CreateStandardFont(courier.data(), "PDFDocEncoding"));
    ASSERT_NE(pdfDoc, nullptr);
    ASSERT_NE(again, nullptr);
    const CObjectPtr encoding = pdfDoc->GetEntry("Encoding");
    ASSERT_TRUE(encoding->IsDictionary());
    EXPECT_NE(encoding->GetObjNumber(), 0);
    EXPECT_EQ(again->GetEntry("Encoding")->GetObjNumber(), encoding->GetObjNumber());
    EXPECT_EQ(std::string(encoding->GetEntry("BaseEncoding")->GetName()), "WinAnsiEncoding");
    // PDFDocEncoding names the breve at 0x18, which WinAnsiEncoding leaves
    // free, and differs from it at 0x80 (bullet for the euro).
    const CObjectPtr differences = encoding->GetEntry("Differences");
    ASSERT_GT(differences->GetSize(), 2);
    EXPECT_EQ(differences->GetAt(0)->GetIntegerValue(), 0x18);
    EXPECT_EQ(std::string(differences->GetAt(1)->GetName()), "breve");

    CFont* bare = document.CreateStandardFont(symbol.data(), nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(Dictionary(bare)->GetEntry("Encoding"), nullptr);
    EXPECT_EQ(document.CreateStandardFont(U16("SYMBOL").data(), nullptr), bare);
}

TEST(DocumentFonts, OneFontPerNameAndEncodingWhateverTheCase) {
    CNewDocument made;
    CDocument& document = made.creator;
    CFont* helvetica = document.GetDefaultFont();
    ASSERT_NE(helvetica, nullptr);
    EXPECT_EQ(std::string(Dictionary(helvetica)->GetEntry("BaseFont")->GetName()), "Helvetica");
    const int before = NextNumber(document);
    EXPECT_EQ(document.GetDefaultFont(), helvetica);
    EXPECT_EQ(document.CreateStandardFont(U16("HELVETICA").data(), "WinAnsiEncoding"), helvetica);
    // The installed font of the name is not looked for: the key is taken.
    EXPECT_EQ(document.CreateNonEmbeddedFont(U16("Helvetica").data(), "WinAnsiEncoding"), helvetica);
    EXPECT_EQ(document.CreateNonEmbeddedFont(U16("NoSuchFontAnywhere").data(), "Identity-H"), nullptr);
    EXPECT_EQ(NextNumber(document), before + 1);
    EXPECT_NE(document.CreateStandardFont(U16("Helvetica").data(), "MacRomanEncoding"), helvetica);
}

// A folder of fonts the library's installed-font collection reads, removed
// when the test ends (the fonts are read when they are made). The collection
// scans a path once: each test names its own.
struct CFontFolder {
    explicit CFontFolder(const std::string& name)
        : path(std::filesystem::path(::testing::TempDir()) /
               ("documentfonts-" + name + "-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~CFontFolder() { std::filesystem::remove_all(path); }
    void Install() const {
        CLibrary::GetInstance()->GetInstalledFontCollection()->AddCustomFontDirectory(path.c_str());
    }

    const std::filesystem::path path;
};

// The map gives B the glyph index 2 of a font of two glyphs: its width is
// glyph 0's, as for a code without glyph.
TEST(DocumentFonts, AGlyphPastTheCountTakesTheWidthOfGlyphZero) {
    if (!Testing::HasPython("fontTools.fontBuilder")) GTEST_SKIP() << "needs python3-fonttools";
    const CFontFolder folder("broken");
    const std::string font = (folder.path / "broken.ttf").string();
    ASSERT_TRUE(Testing::Succeeds(std::string(Testing::kPython) + " " + CVRN_TEST_DATA_DIR +
                                  "/documentfonts/broken_cmap.py '" + font + "' >/dev/null 2>&1"));
    folder.Install();
    CNewDocument made;
    const auto name = U16("BrokenCmapSans");
    const CObjectPtr simple = Dictionary(made.creator.CreateNonEmbeddedFont(name.data(), "WinAnsiEncoding"));
    const CObjectPtr composite = Dictionary(made.creator.CreateNonEmbeddedFont(name.data(), "Identity-H"));
    ASSERT_NE(simple, nullptr);
    ASSERT_NE(composite, nullptr);
    const CObjectPtr widths = simple->GetEntry("Widths");
    ASSERT_EQ(widths->GetSize(), 224);
    EXPECT_EQ(widths->GetAt('A' - 32)->GetIntegerValue(), 600);
    EXPECT_EQ(widths->GetAt('B' - 32)->GetIntegerValue(), 500);
    const CObjectPtr cidFont = composite->GetEntry("DescendantFonts")->GetAt(0);
    EXPECT_EQ(cidFont->GetEntry("DW")->GetIntegerValue(), 500);
    EXPECT_EQ(std::string(composite->GetEntry("BaseFont")->GetName()), "BrokenCmapSans-Identity-H");
}

// A Type 1 program makes a simple font whatever the encoding asked for,
// remembered under the encoding asked for.
TEST(DocumentFonts, AType1ProgramAskedForIdentityHStaysSimple) {
    const CFontFolder folder("type1");
    const std::string file = Testing::MakeType1Font("DocumentFontsType", true);
    std::ofstream(folder.path / "type1.pfb", std::ios::binary) << file;
    folder.Install();
    CNewDocument made;
    const auto name = U16("DocumentFontsType");
    CFont* font = made.creator.CreateNonEmbeddedFont(name.data(), "Identity-H");
    ASSERT_NE(font, nullptr);
    const CObjectPtr dictionary = Dictionary(font);
    EXPECT_EQ(std::string(dictionary->GetEntry("Subtype")->GetName()), "Type1");
    EXPECT_EQ(dictionary->GetEntry("DescendantFonts"), nullptr);
    EXPECT_EQ(dictionary->GetEntry("Widths")->GetSize(), 224);
    EXPECT_EQ(made.creator.CreateNonEmbeddedFont(name.data(), "Identity-H"), font);
    EXPECT_NE(made.creator.CreateNonEmbeddedFont(name.data(), "WinAnsiEncoding"), font);
}

}  // namespace
}  // namespace PDF
