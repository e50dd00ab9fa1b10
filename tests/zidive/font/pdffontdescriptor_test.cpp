/*
 * Checks the way from a font dictionary to its descriptor, its embedded font file and its font
 * program. The first tests build small documents in memory and look at which font file entry is
 * taken and when two fonts share one descriptor or file. The later ones open generated documents
 * whose font data run on for gigabytes, and measure the peak of the resident set while the program
 * is read. Those documents are opened before the measurement starts, so that only the work of the
 * font counts.
 */
#include "zidive/font/pdffontdescriptor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "font_support.h"
#include "pfb_support.h"
#include "python_support.h"
#include "script_fixtures_support.h"
#include "subset_support.h"

namespace PDF {
namespace {

using Testing::CFontDocument;
using Testing::Dict;
using Testing::Name;
using Testing::Number;

// Each call makes a new font dictionary, so whatever two fonts share in the tests below comes from
// the descriptor and the encoding, not from the dictionary.
CObjectPtr SimpleFont(const CObjectPtr& descriptor, const char* encoding = nullptr) {
    CObjectPtr font =
        Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("F")}, {"FontDescriptor", descriptor}});
    if (encoding != nullptr) font->AddEntry("Encoding", Name(encoding));
    return font;
}

TEST(FontDescriptor, TheFontFileOfADescriptor) {
    CFontDocument fixture({
        {3, "<</Flags 4 /FontFile 10 0 R /FontFile2 11 0 R>>"},
        {4, "<</FontFile2 <</Length 0>> >>"},
        {5, "<</FontFile3 <</Subtype /Type1C>> /FontFile <</Length 0>> >>"},
        {10, "stream:x"},
        {11, "stream:y"},
    });
    // Object 3 names both a FontFile and a FontFile2. Type 1 and object number 10 show that
    // FontFile is taken.
    CFontDescriptor* both = fixture.Font(SimpleFont(fixture.Object(3)))->GetFontDescriptor();
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->GetFontFileType(), 1);
    CFontFile* fontFile = both->GetFontFile(nullptr);
    ASSERT_NE(fontFile, nullptr);
    EXPECT_EQ((*fontFile)->GetObjNumber(), 10);
    EXPECT_EQ(both->GetFontProgram(nullptr), nullptr);  // no kind of program is read yet
    EXPECT_EQ(both->GetFlags(), 4);

    // The direct FontFile2 of object 4 gives no font file. Object 5 has two direct entries, and
    // the Subtype found below shows that FontFile3 was the one taken.
    EXPECT_EQ(fixture.Font(SimpleFont(fixture.Object(4)))->GetFontFile(), nullptr);
    CFontFile* direct = fixture.Font(SimpleFont(fixture.Object(5)))->GetFontFile();
    ASSERT_NE(direct, nullptr);
    EXPECT_TRUE((*direct)->GetEntry("Subtype")->NameIs("Type1C"));
}

TEST(FontDescriptor, SharingByKindAndEncoding) {
    CFontDocument fixture({{3, "<</Flags 32 /FontFile 10 0 R>>"}, {10, "stream:x"}});
    const CObjectPtr descriptor = fixture.Object(3);
    CFont* winAnsi = fixture.Font(SimpleFont(descriptor, "WinAnsiEncoding"));
    CFont* macRoman = fixture.Font(SimpleFont(descriptor, "MacRomanEncoding"));
    // Differs from the first font in BaseFont only, so finding the same descriptor and file shows
    // that the font's name plays no part in the sharing.
    CFont* alsoWinAnsi = fixture.Font(Dict({{"Subtype", Name("Type1")},
                                            {"BaseFont", Name("G")},
                                            {"FontDescriptor", descriptor},
                                            {"Encoding", Name("WinAnsiEncoding")}}));
    EXPECT_NE(winAnsi->GetFontDescriptor(), macRoman->GetFontDescriptor());
    EXPECT_EQ(winAnsi->GetFontDescriptor(), alsoWinAnsi->GetFontDescriptor());
    EXPECT_NE(winAnsi->GetFontFile(), macRoman->GetFontFile());
    EXPECT_EQ(winAnsi->GetFontFile(), alsoWinAnsi->GetFontFile());
    // Without a font, two calls for the same dictionary still have to give the same descriptor.
    EXPECT_EQ(CFontDescriptor::Create(&fixture.document, nullptr, descriptor),
              CFontDescriptor::Create(&fixture.document, nullptr, descriptor));
}

// Font files without number are told apart by their content, so that fonts
// of one kind and encoding do not take each other's program.
TEST(FontDescriptor, DirectFontFilesByContent) {
    CFontDocument fixture;
    const auto font = [&](const char* subtype, const char* fontName) {
        return fixture.Font(SimpleFont(
            Dict({{"FontName", Name(fontName)}, {"FontFile3", Dict({{"Subtype", Name(subtype)}})}})));
    };
    // A and C are separate dictionaries with different font names but equal FontFile3 contents, so
    // they get one file. B differs in the Subtype and gets its own.
    CFontFile* first = font("Type1C", "A")->GetFontFile();
    EXPECT_NE(font("OpenType", "B")->GetFontFile(), first);
    EXPECT_EQ(font("Type1C", "C")->GetFontFile(), first);
}

TEST(FontDescriptor, GettersOfMissingEntries) {
    CFontDocument fixture;
    // Built over a null dictionary, so the getters below have to answer with zero, an empty string
    // or null.
    CFontDescriptor empty(&fixture.document, CObjectPtr());
    CRect box(1, 2, 3, 4);
    empty.GetFontBBox(box);
    EXPECT_EQ(empty.GetFlags(), 0);
    EXPECT_EQ(empty.GetAscent(), 0);
    EXPECT_EQ(empty.GetMissingWidth(), 0);
    EXPECT_EQ(empty.GetCharSet().GetLength(), 0);
    EXPECT_EQ(empty.GetFontFileType(), 0);
    EXPECT_EQ(empty.GetFontFile(nullptr), nullptr);

    CFontDescriptor full(
        &fixture.document,
        Dict({{"Ascent", Number(718)}, {"ItalicAngle", Number(-12.5)}, {"StemV", Number(88)}}));
    EXPECT_EQ(full.GetAscent(), 718);
    EXPECT_EQ(full.GetItalicAngle(), -12.5);
    EXPECT_EQ(full.GetStemV(), 88);
}

// The fixtures of make_font_bomb.py: font files whose data go on for 2 GiB
// after their program.
const std::filesystem::path& BombFolder() {
    // Made on the first call and kept until the program ends, so a test that skips before asking
    // for the folder does not cause it to be made.
    static const Testing::CScriptFixtures fixtures("fontprogram/make_font_bomb.py", "font-bombs");
    return fixtures.Folder();
}

// A field of /proc/self/status in KiB.
long long StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The colon keeps a longer field name with the same start from matching. std::stoll skips
        // the blanks before the number and stops at the unit after it.
        if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
    }
    return -1;
}

// The growth of the resident set's peak while work runs (Linux restarts
// the peak at the present size when clear_refs is given 5).
template <class TWork>
long long PeakGrowthKiB(TWork work) {
    // The temporary stream is destroyed at the end of this statement, which writes the 5 out
    // before the present size is read as the starting point.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long long before = StatusKiB("VmRSS");
    work();
    return StatusKiB("VmHWM") - before;
}

// The document is declared before m_bytes and so is constructed first. Opening therefore waits for
// the constructor's body, when the bytes have been read.
class CBombDocument {
public:
    explicit CBombDocument(const char* file)
        : m_bytes(Testing::ReadFileBytes((BombFolder() / file).string())) {
        opened =
            document.Open(Testing::Memory(std::string(m_bytes.begin(), m_bytes.end())), CTextString(), false);
    }

    // Looks the font up when called rather than in the constructor, so the tests can place this
    // work inside the measured part.
    CFont* PageFont() { return CResources(document.GetPage(1).GetResources()).GetFont(&document, "F1"); }

    CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
    bool opened = false;

private:
    Testing::TBytes m_bytes;
};

// 100 << 10 is 102400 KiB, or 100 MiB.
constexpr long long kBombMemoryKiB = 100 << 10;

// The program is read as far as its table directory reaches, in far less
// memory than the 2 GiB behind it, and draws as FreeType draws the program
// alone.
TEST(FontFile, ProgramFollowedByGigabytesIsReadToItsOwnEnd) {
    if (!Testing::HasPython("fontTools.fontBuilder") || !Testing::HasPython("freetype"))
        GTEST_SKIP() << "needs python3-fonttools and python3-freetype";
    CBombDocument bomb("bomb.pdf");
    ASSERT_TRUE(bomb.opened);
    CFontProgram* program = nullptr;
    EXPECT_LT(PeakGrowthKiB([&] {
                  CFont* font = bomb.PageFont();
                  program = font != nullptr ? font->GetFontProgram() : nullptr;
              }),
              kBombMemoryKiB);
    // dynamic_cast of a null pointer gives null, so this also catches a page font or a program
    // that was not found.
    ASSERT_NE(dynamic_cast<CFontProgramTrueType*>(program), nullptr);
    EXPECT_EQ(program->OnGetGlyphCount(), 4);
    // The program is written out again and compared with bomb.ttf. One matching pair with 4 glyphs
    // means that none was lost in reading or writing.
    const Testing::CTempFont written(Testing::WriteProgram(*program), "bomb");
    const PFB::Testing::TFreeTypeVerdicts verdicts = PFB::Testing::CompareInFreeType(
        " '" + (BombFolder() / "bomb.ttf").string() + "' '" + written.Path() + "'");
    EXPECT_EQ(verdicts.same, 1);
    EXPECT_EQ(verdicts.glyphs, 4);
}

// A directory that places a table 1 GiB into the data is refused with the
// font's failure once the limit is read, which bounds the memory taken.
TEST(FontFile, ProgramClaimingMoreThanTheLimitIsRefused) {
    if (!Testing::HasPython("fontTools.fontBuilder")) GTEST_SKIP() << "needs python3-fonttools";
    CBombDocument bomb("beyond-limit.pdf");
    ASSERT_TRUE(bomb.opened);
    Testing::CLogCapture log;
    CFont* font = nullptr;
    // The ASSERT_NE inside leaves only the lambda, so the checks after it still run. With the
    // limit of 67108864 bytes that the log names, the growth allowed is 65536 + 102400 = 167936
    // KiB.
    EXPECT_LT(PeakGrowthKiB([&] {
                  font = bomb.PageFont();
                  ASSERT_NE(font, nullptr);
                  EXPECT_EQ(font->GetFontProgram(), nullptr);
              }),
              (CFontFile::kMaxProgramBytes >> 10) + kBombMemoryKiB);
    EXPECT_EQ(log.Count("Font program exceeds 67108864 decoded bytes."), 1);
    EXPECT_EQ(log.Count("Couldn't read font program for font Bomb."), 1);
}

}  // namespace
}  // namespace PDF
