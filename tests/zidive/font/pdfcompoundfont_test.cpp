// Compound fonts of the small fonts of tests/data/creatorfonts/make_fonts.py:
// which fonts get one, the simple fonts of the code pages (Differences
// runs, widths of the glyphs the code page's names select, also through a
// character map that answers glyphs the font lacks), the CID-keyed fonts,
// PDF/A-1 and -2 forms, the code page each character needs, and fonts that
// wait for the end of the document with the first font.
#include "zidive/font/pdfcompoundfont.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "creatorfont_support.h"
#include "zidive/font/pdftounicode.h"

namespace PDF {
namespace {

using Testing::FileBytes;
using Testing::Memory;
using Testing::CreatorFonts::kCreatorFonts;
using Testing::CreatorFonts::Number;
using Testing::CreatorFonts::Text;

// A creating document with one font of a small font file, WinAnsiEncoding
// and not embedded unless asked.
struct CCompoundFixture {
    explicit CCompoundFixture(const char* file = "codepages.ttf", TPDFCompliance compliance = ePDFUnknown,
                              bool subset = false, bool embed = false,
                              const char* encoding = "WinAnsiEncoding") {
        if (compliance != ePDFUnknown) creator.SetCompliance(compliance);
        EXPECT_TRUE(
            creator.Create(output.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false));
        first = creator.CreateEmbeddedFont(Memory(FileBytes(kCreatorFonts + file)).Get(), nullptr, encoding,
                                           subset, embed);
        compound = first != nullptr ? first->GetCompoundFont() : nullptr;
    }

    CFont* Font(int key) { return compound != nullptr ? compound->GetFont(key) : nullptr; }
    int Objects() { return creator.GetFile()->GetXRefTable().GetSize(); }

    CObjectPtr Reread(int number) {
        EXPECT_TRUE(creator.Close());
        output->Reset();
        written = Testing::ReadAll(output.Get());
        EXPECT_TRUE(reread.Open(Memory(written), CTextString(), false));
        return reread.GetFile()->GetObject(number, 0);
    }

    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output{new ZAZ::CMemoryStream};
    CCreator creator{nullptr};
    CDocument reread{static_cast<ZAZ::IErrorContext*>(nullptr)};
    std::string written;
    CFont* first = nullptr;
    CCompoundFont* compound = nullptr;
};

const CObjectPtr& Dictionary(CFont* font) {
    return *font;
}

int WidthOf(const CObjectPtr& dictionary, int code) {
    const CObjectPtr widths = dictionary->GetEntry("Widths");
    const int index = code - static_cast<int>(dictionary->GetEntry("FirstChar")->GetIntegerValue());
    return static_cast<int>(widths->GetAt(index)->GetIntegerValue());
}

TEST(CompoundFont, MadeForTrueTypeSimpleFontsNotEmbedded) {
    const struct {
        const char* file;
        const char* encoding;
        bool embed;
        bool compound;
    } cases[] = {
        {"codepages.ttf", "WinAnsiEncoding", false, true},
        {"widths-3.ttf", "WinAnsiEncoding", false, true},
        {"codepages.ttf", "WinAnsiEncoding", true, false},
        {"codepages.ttf", "Identity-H", false, false},
        {"codepages.ttf", "UniGB-UCS2-H", false, false},
        // Shown embedded through Identity-H whatever was asked.
        {"symbol.ttf", "WinAnsiEncoding", false, false},
        {"bare.cff", "WinAnsiEncoding", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.encoding + (c.embed ? " embedded" : ""));
        CCompoundFixture f(c.file, ePDFUnknown, false, c.embed, c.encoding);
        ASSERT_NE(f.first, nullptr);
        ASSERT_EQ(f.compound != nullptr, c.compound);
        if (!c.compound) continue;
        const int objects = f.Objects();
        EXPECT_EQ(f.Font(1252), f.first);
        EXPECT_EQ(f.first->GetCodePage(), 1252);
        EXPECT_EQ(f.Objects(), objects);
        EXPECT_TRUE(f.compound->UnlockAndStore());
    }
}

// Codes and their widths in the fonts of codepages.ttf (and brokencmap.ttf,
// whose map answers glyphs 200 and 201 for a Cyrillic a and beta).
TEST(CompoundFont, SimpleFontsOfTheCodePages) {
    const std::string symbols =
        "[33 /blacksquare /H22073 /H18543 /H18551 /blackrectangle /blackuppointingtriangle "
        "/blackrightpointingpointer /blackdownpointingtriangle /blackleftpointingpointer /lozenge /circle "
        "/dottedcircle /H18533 /bulletinverse /invcircle /openbullet /club /diamond /heart /spade "
        "/arrowright /arrowboth /arrowupdn]";
    const struct {
        const char* file;
        int key;
        std::string differences;  // a part of them
        std::map<int, int> widths;
    } cases[] = {
        // Sacute and Tcaron differ from OE and nothing in one run; Scaron
        // and the empty 0x83 (florin stays) write nothing, both without glyph.
        {"codepages.ttf",
         1250,
         " 140 /Sacute /Tcaron 143 /Zacute ",
         {{32, 250}, {'A', 600}, {0x8C, 640}, {0x8D, 650}, {0x8A, 0}, {0x83, 0}}},
        {"codepages.ttf", 1253, " /alpha /beta /gamma ", {{0xE1, 610}, {0xE2, 630}, {0xE3, 0}}},
        {"codepages.ttf", 1251, " /acyrillic /afii10066 ", {{0xE0, 620}, {0xE1, 0}}},
        // The symbol set has no names from code 56: no glyph, and no width.
        {"codepages.ttf", CCompoundFont::kSymbols, symbols, {{32, 250}, {33, 0}, {'A', 0}}},
        {"brokencmap.ttf", 1251, " /acyrillic ", {{0xE0, 0}, {'A', 600}}},
        {"brokencmap.ttf", 1253, " /alpha /beta ", {{0xE1, 610}, {0xE2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.key));
        CCompoundFixture f(c.file);
        CFont* font = f.Font(c.key);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(f.Font(c.key), font);
        EXPECT_EQ(font->GetCompoundFont(), f.compound);
        EXPECT_EQ(font->GetCodePage(), c.key);
        const CObjectPtr& dictionary = Dictionary(font);
        EXPECT_FALSE(dictionary->IsLocked());
        EXPECT_EQ(Text(dictionary->GetEntry("Subtype")), "/TrueType");
        EXPECT_EQ(Text(dictionary->GetEntry("BaseFont")), Text(Dictionary(f.first)->GetEntry("BaseFont")));
        EXPECT_EQ(dictionary->GetEntry("FontDescriptor")->GetObjNumber(),
                  Dictionary(f.first)->GetEntry("FontDescriptor")->GetObjNumber());
        EXPECT_EQ(Text(dictionary->GetEntry("FirstChar")) + " " + Text(dictionary->GetEntry("LastChar")),
                  "32 255");
        EXPECT_EQ(dictionary->GetEntry("Widths")->GetSize(), 224);
        const CObjectPtr encoding = dictionary->GetEntry("Encoding");
        EXPECT_EQ(Text(encoding->GetEntry("BaseEncoding")), "/WinAnsiEncoding");
        const std::string differences = Text(encoding->GetEntry("Differences"));
        if (c.key == CCompoundFont::kSymbols)
            EXPECT_EQ(differences, c.differences);
        else
            EXPECT_NE(differences.find(c.differences), std::string::npos) << differences;
        // The ASCII codes of a code page are WinAnsiEncoding's.
        if (c.key != CCompoundFont::kSymbols) EXPECT_EQ(differences.substr(0, 2), "[1") << differences;
        for (const auto& [code, width] : c.widths) EXPECT_EQ(WidthOf(dictionary, code), width) << code;
        // The map from the text to the codes, written for readers too.
        const CObjectPtr toUnicode = dictionary->GetEntry("ToUnicode");
        ASSERT_NE(toUnicode, nullptr);
        EXPECT_TRUE(toUnicode->IsStream());
    }
}

TEST(CompoundFont, CIDKeyedFonts) {
    CCompoundFixture f;
    CFont* identity = f.Font(437);
    ASSERT_NE(identity, nullptr);
    EXPECT_TRUE(identity->IsCID());
    EXPECT_EQ(Text(Dictionary(identity)->GetEntry("Encoding")), "/Identity-H");
    EXPECT_EQ(identity->GetCodePage(), CCompoundFont::kIdentity);
    EXPECT_EQ(identity->GetCompoundFont(), f.compound);
    EXPECT_EQ(f.Font(0), identity);
    EXPECT_EQ(f.Font(12345), identity);
    CFont* chinese = f.Font(936);
    ASSERT_NE(chinese, nullptr);
    EXPECT_EQ(Text(Dictionary(chinese)->GetEntry("Encoding")), "/UniGB-UCS2-H");
    EXPECT_EQ(chinese->GetCodePage(), 936);
    EXPECT_NE(chinese, identity);
    const int chineseNumber = Number(chinese);
    EXPECT_NE(f.Reread(Number(identity)), nullptr);
    EXPECT_NE(f.reread.GetFile()->GetObject(chineseNumber, 0)->GetEntry("DescendantFonts"), nullptr);
}

// PDF/A-1 shows the code pages as Type 1 fonts without ToUnicode, and the
// East Asian ones through the Identity-H font; PDF/A-2 as TrueType fonts.
TEST(CompoundFont, ConformingDocuments) {
    for (const TPDFCompliance compliance : {ePDFA1b, ePDFA2b}) {
        SCOPED_TRACE(compliance);
        CCompoundFixture f("codepages.ttf", compliance);
        ASSERT_NE(f.compound, nullptr);
        const bool part1 = compliance == ePDFA1b;
        const CObjectPtr& cyrillic = Dictionary(f.Font(1251));
        EXPECT_EQ(Text(cyrillic->GetEntry("Subtype")), part1 ? "/Type1" : "/TrueType");
        EXPECT_EQ(cyrillic->GetEntry("ToUnicode") != nullptr, !part1);
        CFont* japanese = f.Font(932);
        ASSERT_NE(japanese, nullptr);
        EXPECT_EQ(japanese == f.Font(CCompoundFont::kIdentity), part1);
        EXPECT_EQ(japanese->GetCodePage(), part1 ? CCompoundFont::kIdentity : 932);
        EXPECT_EQ(f.compound->GetCodePage(0x4E2D, 1252), part1 ? CCompoundFont::kIdentity : 936);
    }
}

TEST(CompoundFont, CodePageOfEachCharacter) {
    CCompoundFixture f;
    ASSERT_NE(f.compound, nullptr);
    const struct {
        unsigned short character;
        int current;
        int codePage;
    } cases[] = {
        {'A', 1253, 1253},
        {' ', 1253, 1253},
        {' ', CCompoundFont::kSymbols, CCompoundFont::kSymbols},
        {' ', CCompoundFont::kIdentity, 1252},
        {'A', CCompoundFont::kSymbols, 1252},
        {'A', CCompoundFont::kIdentity, 1252},
        {0x7F, 932, 932},
        {0x00E9, 1253, 1252},  // in 1252 first
        {0x0160, 1250, 1252},
        {0x015A, 1252, 1250},
        {0x0430, 1252, 1251},
        {0x03B1, 1251, 1253},
        {0x011F, 1252, 1254},
        {0x05D0, 1252, 1255},
        {0x0627, 1252, 1256},
        {0x0100, 1252, 1257},
        {0x0E01, 1252, 874},
        {0x25A0, 1252, CCompoundFont::kSymbols},
        // 932 comes first, but the font serves only 936.
        {0x4E2D, 1252, 936},
        {0xFF71, 1252, CCompoundFont::kIdentity},  // half-width katakana: 932 only
        {0x0F00, 1252, CCompoundFont::kIdentity},  // Tibetan: no code page
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.compound->GetCodePage(c.character, c.current), c.codePage) << std::hex << c.character;
}

// With subset fonts, the code-page fonts wait locked with the first font
// and are completed to what text marked in them; a font that only a width
// query made is completed as unused and stored all the same.
TEST(CompoundFont, WaitWithTheFirstFont) {
    CCompoundFixture f("codepages.ttf", ePDFUnknown, true);
    ASSERT_NE(f.compound, nullptr);
    CFont* cyrillic = f.Font(1251);
    CFont* greek = f.Font(1253);
    ASSERT_NE(cyrillic, nullptr);
    ASSERT_NE(greek, nullptr);
    EXPECT_TRUE(Dictionary(cyrillic)->IsLocked());
    EXPECT_TRUE(Dictionary(greek)->IsLocked());
    cyrillic->GetCIDSet()[0xE0] = 1;
    const int cyrillicNumber = Number(cyrillic);
    const int greekNumber = Number(greek);
    const CObjectPtr shown = f.Reread(cyrillicNumber);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(Text(shown->GetEntry("FirstChar")) + " " + Text(shown->GetEntry("LastChar")) + " " +
                  Text(shown->GetEntry("Widths")),
              "224 224 [620]");
    EXPECT_EQ(Text(shown->GetEntry("Encoding")->GetEntry("Differences")), "[224 /acyrillic]");
    const CObjectPtr unused = f.reread.GetFile()->GetObject(greekNumber, 0);
    ASSERT_NE(unused, nullptr);
    EXPECT_EQ(Text(unused->GetEntry("Type")), "/Font");
    EXPECT_EQ(Text(unused->GetEntry("FirstChar")) + " " + Text(unused->GetEntry("LastChar")), "32 32");
}

}  // namespace
}  // namespace PDF
