// The fonts a creating document completes when it ends (the small fonts of
// tests/data/creatorfonts/make_fonts.py): what text marked in them, here
// marked by the tests as text output marks it, becomes their used range,
// widths, Differences, subset, subset tag, ToUnicode map, CharSet and CIDSet.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "creatorfont_support.h"
#include "zidive/font/pdffontdescriptor.h"
#include "zidive/font/pdftounicode.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::FileBytes;
using Testing::Memory;
using Testing::CreatorFonts::CKeepingCreator;
using Testing::CreatorFonts::Decoded;
using Testing::CreatorFonts::kCreatorFonts;
using Testing::CreatorFonts::Number;
using Testing::CreatorFonts::Text;

// A creating document of some conformance whose fonts wait for its end.
struct CFinalized {
    explicit CFinalized(TPDFCompliance compliance = ePDFUnknown, bool keepSpace = false) {
        if (compliance != ePDFUnknown) creator.SetCompliance(compliance);
        creator.KeepSpace(keepSpace);
        EXPECT_TRUE(
            creator.Create(output.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false));
    }

    CFont* Font(const std::string& file, const char* encoding) {
        return creator.CreateEmbeddedFont(Memory(FileBytes(kCreatorFonts + file)).Get(), nullptr, encoding,
                                          true, true);
    }
    // Marks codes as text output marks what it shows in a simple font: the
    // code, and the glyph the program gives it.
    static void ShowCodes(CFont* font, std::initializer_list<int> codes) {
        const unsigned short* glyphs = font->GetToGIDMap();
        CFontProgram* program = font->GetFontProgram();
        for (const int code : codes) {
            font->GetCIDSet()[code] = 1;
            if (program != nullptr && glyphs != nullptr && glyphs[code] < program->OnGetGlyphCount())
                program->GetGIDSet()[glyphs[code]] = 1;
        }
    }
    // And the glyphs of a CID font (codes are glyph numbers).
    static void ShowGlyphs(CFont* font, std::initializer_list<int> glyphs) {
        for (const int glyph : glyphs) font->GetFontProgram()->GetGIDSet()[glyph] = 1;
    }

    CObjectPtr Reread(int number) {
        creator.Close();
        output->Reset();
        written = Testing::ReadAll(output.Get());
        EXPECT_TRUE(reread.Open(Memory(written), CTextString(), false));
        return reread.GetFile()->GetObject(number, 0);
    }

    Testing::CRecordingHandler errors;
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output{new ZAZ::CMemoryStream};
    CKeepingCreator creator{&errors};
    CDocument reread{static_cast<ZAZ::IErrorContext*>(nullptr)};
    std::string written;
};

CObjectPtr Descendant(const CObjectPtr& font) {
    return font->GetEntry("DescendantFonts")->GetAt(0);
}

CObjectPtr DescriptorOf(const CObjectPtr& font) {
    const CObjectPtr descendants = font->GetEntry("DescendantFonts");
    return (descendants != nullptr ? descendants->GetAt(0) : font)->GetEntry("FontDescriptor");
}

// The glyphs with outline data in a TrueType program read back.
std::vector<int> DrawnGlyphs(const CObjectPtr& fontFile) {
    std::unique_ptr<CFontProgram> program(CFontProgram::Create(Memory(Decoded(fontFile)), nullptr, false));
    std::vector<int> drawn;
    for (int glyph = 0; program != nullptr && glyph < program->OnGetGlyphCount(); ++glyph)
        if (program->OnHasGlyphOutline(glyph)) drawn.push_back(glyph);
    return drawn;
}

std::string Tag(const CObjectPtr& name) {
    const std::string text = Text(name);
    return text.size() > 7 && text[7] == '+' ? text.substr(1, 6) : std::string();
}

// ------------------------------------------------------------ simple fonts

// Codes 32 to 66 of spaced.ttf: the space, 32 codes without glyph at the
// default width, A and B.
std::string SpaceToB() {
    std::string range = "32 66 [250";
    for (int code = 33; code < 65; ++code) range += " 500";
    return range + " 600 610]";
}
const std::string kSpaceToB = SpaceToB();

TEST(FinalizeSimpleFont, UsedRangeWidthsAndSubset) {
    const struct {
        std::initializer_list<int> codes;
        bool keepSpace;
        const char* file;
        std::string range;
        std::vector<int> drawn;  // glyphs of the subset with outlines
    } cases[] = {
        // The codes between that text did not use keep their own widths.
        {{'A', 'F'}, false, "spaced.ttf", "65 70 [600 610 620 630 640 650]", {0, 2, 7}},
        {{'C'}, false, "spaced.ttf", "67 67 [620]", {0, 4}},
        // Only code 0: the font is still completed, as the space alone.
        {{0}, false, "spaced.ttf", "32 32 [250]", {0}},
        {{}, false, "spaced.ttf", "32 32 [250]", {0}},
        // The space kept though not shown; a space of width 0 is not.
        {{'B'}, true, "spaced.ttf", kSpaceToB, {0, 3}},
        {{'B'}, true, "zerospace.ttf", "66 66 [610]", {0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + (" " + c.range));
        CFinalized made(ePDFUnknown, c.keepSpace);
        CFont* font = made.Font(c.file, "WinAnsiEncoding");
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(static_cast<const CObjectPtr&>(*font)->IsLocked());
        CFinalized::ShowCodes(font, c.codes);
        const CObjectPtr read = made.Reread(Number(font));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(Text(read->GetEntry("FirstChar")) + " " + Text(read->GetEntry("LastChar")) + " " +
                      Text(read->GetEntry("Widths")),
                  c.range);
        const CObjectPtr file = DescriptorOf(read)->GetEntry("FontFile2");
        EXPECT_EQ(DrawnGlyphs(file), c.drawn);
        const std::string tag = Tag(read->GetEntry("BaseFont"));
        EXPECT_EQ(tag.size(), 6u);
        EXPECT_EQ(Text(DescriptorOf(read)->GetEntry("FontName")), Text(read->GetEntry("BaseFont")));
        // A non-symbolic font gets no ToUnicode map.
        EXPECT_EQ(read->GetEntry("ToUnicode"), nullptr);
    }
}

TEST(FinalizeSimpleFont, DifferencesCutToTheUsedCodes) {
    const struct {
        const char* differences;
        std::initializer_list<int> codes;
        const char* encoding;
    } cases[] = {
        {"32 /space /exclam 65 /A /B", {32, 66}, "<</Differences [32 /space 66 /B]>>"},
        {"32 /space /exclam 65 /A /B", {32, 33, 65}, "<</Differences [32 /space /exclam 65 /A]>>"},
        {"32 /space /exclam 65 /A /B", {40}, "/WinAnsiEncoding"},
        {"0 /a /b 40 /c", {40}, "<</Differences [40 /c]>>"},
        // Codes beyond the 256 of a simple font are never used.
        {"254 /a /b /c", {254, 255}, "<</Differences [254 /a /b]>>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.differences);
        CFinalized made;
        CFont* font = made.Font("widths-5.ttf", "WinAnsiEncoding");
        ASSERT_NE(font, nullptr);
        const CObjectPtr encoding(new CDictionaryObject());
        encoding->AddEntry("BaseEncoding", CObjectPtr(new CNameObject("WinAnsiEncoding")));
        const CObjectPtr differences(new CArrayObject());
        std::istringstream words(c.differences);
        for (std::string word; words >> word;)
            differences->Add(word[0] == '/' ? CObjectPtr(new CNameObject(word.c_str() + 1))
                                            : CIntegerObject::Shared(std::stoi(word)));
        encoding->AddEntry("Differences", differences);
        static_cast<const CObjectPtr&>(*font)->AddEntry("Encoding", encoding);
        CFinalized::ShowCodes(font, c.codes);
        const CObjectPtr read = made.Reread(Number(font));
        ASSERT_NE(read, nullptr);
        const CObjectPtr written = read->GetEntry("Encoding");
        EXPECT_EQ(written->IsDictionary() ? "<</Differences " + Text(written->GetEntry("Differences")) + ">>"
                                          : Text(written),
                  c.encoding);
    }
}

// Type 1 and CFF outlines get a CharSet in PDF/A-1 only; TrueType never.
TEST(FinalizeSimpleFont, CharSetOfPDFA1) {
    const struct {
        TPDFCompliance compliance;
        const char* file;
        const char* charSet;  // null: none
    } cases[] = {
        {ePDFA1b, "bare.cff", "(/a)"},
        {ePDFA2b, "bare.cff", nullptr},
        {ePDFA1b, "widths-3.ttf", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CFinalized made(c.compliance);
        CFont* font = made.Font(c.file, "WinAnsiEncoding");
        ASSERT_NE(font, nullptr);
        CFinalized::ShowCodes(font, {'a'});
        const CObjectPtr read = made.Reread(Number(font));
        ASSERT_NE(read, nullptr);
        const CObjectPtr charSet = DescriptorOf(read)->GetEntry("CharSet");
        if (c.charSet == nullptr)
            EXPECT_EQ(charSet, nullptr);
        else
            EXPECT_EQ(Text(charSet), c.charSet);
    }
}

// A symbolic font gets a ToUnicode map of the codes it used, from its
// program's values where its encoding knows none (a non-symbolic one gets no
// map, above).
TEST(FinalizeSimpleFont, SymbolicFontsMapTheirUsedCodes) {
    CFinalized made;
    CFont* font = made.Font("symbol.ttf", "WinAnsiEncoding");
    ASSERT_NE(font, nullptr);
    CFinalized::ShowCodes(font, {0x61});
    const CObjectPtr read = made.Reread(Number(font));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetEntry("Encoding"), nullptr);
    const std::string map = Decoded(read->GetEntry("ToUnicode"));
    EXPECT_NE(map.find("<61> <61> <0061>"), std::string::npos) << map;
    EXPECT_EQ(map.find("<62>"), std::string::npos) << map;
}

// ---------------------------------------------------------------- CID fonts

TEST(FinalizeCIDFont, WidthRunsOfTheUsedGlyphs) {
    // widths-5.ttf: 500 600 600 500 700, DW 500.
    const struct {
        std::initializer_list<int> glyphs;
        const char* w;
    } cases[] = {
        {{0, 1, 2, 3, 4}, "[1 [600 600] 4 [700]]"},
        {{1, 2, 4}, "[1 [600 600] 4 [700]]"},
        {{2, 4}, "[2 [600] 4 [700]]"},
        {{1, 2}, "[1 [600 600]]"},
        {{3}, "[]"},
        {{}, "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        CFinalized made;
        CFont* font = made.Font("widths-5.ttf", "Identity-H");
        ASSERT_NE(font, nullptr);
        CFinalized::ShowGlyphs(font, c.glyphs);
        const CObjectPtr read = made.Reread(Number(font));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(Text(Descendant(read)->GetEntry("W")), c.w);
        std::vector<int> drawn = {0};
        for (const int glyph : c.glyphs)
            if (glyph != 0) drawn.push_back(glyph);
        EXPECT_EQ(DrawnGlyphs(DescriptorOf(read)->GetEntry("FontFile2")), drawn);
    }
}

TEST(FinalizeCIDFont, SubsetNamesAndToUnicode) {
    CFinalized made;
    CFont* font = made.Font("widths-5.ttf", "Identity-H");
    ASSERT_NE(font, nullptr);
    CFinalized::ShowGlyphs(font, {2, 4});
    const CObjectPtr read = made.Reread(Number(font));
    ASSERT_NE(read, nullptr);
    const std::string subset = Text(Descendant(read)->GetEntry("BaseFont"));
    EXPECT_EQ(subset.substr(7), "+WidthsFive");
    EXPECT_EQ(Text(read->GetEntry("BaseFont")), subset + "-Identity-H");
    EXPECT_EQ(Text(DescriptorOf(read)->GetEntry("FontName")), subset);
    const std::string map = Decoded(read->GetEntry("ToUnicode"));
    EXPECT_NE(map.find("/CMapName /" + subset.substr(1) + " def"), std::string::npos) << map;
    EXPECT_NE(map.find("<0002> <0002> <0062>"), std::string::npos) << map;
    EXPECT_NE(map.find("<0004> <0004> <0064>"), std::string::npos) << map;
    EXPECT_EQ(map.find("<0001>"), std::string::npos) << map;
}

// A font name of any length, characters beyond the BMP among them, is kept
// whole behind the tag and before -Identity-H.
TEST(FinalizeCIDFont, LongNamesKeptWhole) {
    std::string name;
    for (int i = 0; i < 100; ++i) name += "Long\xF0\x9F\x98\x80";  // U+1F600
    CFinalized made;
    CFont* font = made.Font("widths-5.ttf", "Identity-H");
    ASSERT_NE(font, nullptr);
    (*font->GetFontDescriptor())->AddEntry("FontName", CObjectPtr(new CNameObject(name.c_str())));
    CFinalized::ShowGlyphs(font, {1});
    const CObjectPtr read = made.Reread(Number(font));
    ASSERT_NE(read, nullptr);
    const std::string subset = Text(Descendant(read)->GetEntry("BaseFont"));
    EXPECT_EQ(subset.substr(7), "+" + name);
    EXPECT_EQ(Text(read->GetEntry("BaseFont")), subset + "-Identity-H");
}

// The CIDSet of PDF/A-1 names the CIDs whose glyphs the subset holds; in
// PDF/A-2 there is none.
TEST(FinalizeCIDFont, CIDSetOfPDFA1) {
    for (const TPDFCompliance compliance : {ePDFA1b, ePDFA2b}) {
        for (const char* file : {"glyphs48.ttf", "bare.cff"}) {
            SCOPED_TRACE(file);
            CFinalized made(compliance);
            CFont* font = made.Font(file, "Identity-H");
            ASSERT_NE(font, nullptr);
            const bool many = std::string(file) == "glyphs48.ttf";
            if (many)
                CFinalized::ShowGlyphs(font, {9, 25, 47});
            else
                CFinalized::ShowGlyphs(font, {2});
            const CObjectPtr read = made.Reread(Number(font));
            ASSERT_NE(read, nullptr);
            const CObjectPtr cidSet = DescriptorOf(read)->GetEntry("CIDSet");
            if (compliance != ePDFA1b) {
                EXPECT_EQ(cidSet, nullptr);
                continue;
            }
            // Glyph 0 and 9, 25, 47 of 48; glyph 0 and 2 of 3.
            const std::string expected = many ? std::string("\x80\x40\x00\x40\x00\x01", 6) : "\xA0";
            EXPECT_EQ(Decoded(cidSet), expected);
        }
    }
}

// A program whose glyphs carry no Unicode values takes the font's own map,
// private-use values kept only at level U.
TEST(FinalizeCIDFont, OwnToUnicodeKeepsPrivateUseAtLevelU) {
    for (const TPDFCompliance compliance : {ePDFA2u, ePDFA2b}) {
        CFinalized made(compliance);
        CFont* font = made.Font("nocmap.ttf", "Identity-H");
        ASSERT_NE(font, nullptr);
        CToUnicode* own = font->CreateToUnicode();
        own->AddUnicode(1, 0xF001);
        own->AddUnicode(2, 0x0062);
        own->Invert();
        CFinalized::ShowGlyphs(font, {1, 2});
        const CObjectPtr read = made.Reread(Number(font));
        ASSERT_NE(read, nullptr);
        const std::string map = Decoded(read->GetEntry("ToUnicode"));
        EXPECT_NE(map.find("<0062>"), std::string::npos) << map;
        EXPECT_EQ(map.find("<F001>") != std::string::npos, compliance == ePDFA2u) << map;
    }
}

// ----------------------------------------------------------- the document

// Subsets of one font name never share a tag, even when their glyph sets
// give the same one ({0, 1} and {0, 25} of 48 glyphs); the first keeps it.
TEST(FinalizeDocument, SubsetsOfOneFontGetTheirOwnTags) {
    CFinalized made;
    CFont* simple = made.Font("glyphs48.ttf", "WinAnsiEncoding");
    CFont* composite = made.Font("glyphs48.ttf", "Identity-H");
    ASSERT_NE(simple, nullptr);
    ASSERT_NE(composite, nullptr);
    CFinalized::ShowCodes(simple, {'A'});
    CFinalized::ShowGlyphs(composite, {25});
    const int simpleNumber = Number(simple);
    const CObjectPtr read = made.Reread(Number(composite));
    ASSERT_NE(read, nullptr);
    const std::string first = Tag(made.reread.GetFile()->GetObject(simpleNumber, 0)->GetEntry("BaseFont"));
    const std::string second = Tag(Descendant(read)->GetEntry("BaseFont"));
    // The tag of glyphs {0, 1}: the two high bits of the first group of 24.
    EXPECT_EQ(first, "BBNXUE");
    EXPECT_EQ(second.size(), 6u);
    EXPECT_NE(second, first);
}

// A font that text never used is written whole and valid, never with an
// empty program; a second finalisation finds nothing left to do.
TEST(FinalizeDocument, UnusedFontsAreCompleted) {
    for (const char* encoding : {"WinAnsiEncoding", "Identity-H"}) {
        SCOPED_TRACE(encoding);
        CFinalized made;
        CFont* font = made.Font("widths-5.ttf", encoding);
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(made.creator.FinalizeDocument());
        EXPECT_FALSE(static_cast<const CObjectPtr&>(*font)->IsLocked());
        EXPECT_TRUE(made.creator.FinalizeDocument());
        const CObjectPtr read = made.Reread(Number(font));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(DrawnGlyphs(DescriptorOf(read)->GetEntry("FontFile2")), std::vector<int>{0});
    }
}

}  // namespace
}  // namespace PDF
