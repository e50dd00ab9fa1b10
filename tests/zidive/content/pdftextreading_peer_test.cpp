// Text of fonts that give it without a complete ToUnicode map, read as the C
// interface reads it (the editor's text elements, groups ungrouped) and as
// the extraction parser reads it, on the
// pages of tests/data/textreading/make_fixtures.py, against pdftotext and
// mutool:
// TrueType programs without an encoding (Unicode, symbol and Macintosh
// character maps, and their codes 0x80 to 0x9F), Type 3 glyphs named by
// their codes, a CID-keyed TrueType font without ToUnicode, a ToUnicode map
// that covers some codes only or maps codes to U+0000, and text in a scaled
// and turned form.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "extraction_support.h"
#include "extractor_support.h"
#include "fragment_support.h"
#include "pdfdoc/pdfeditor.h"
#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "tool_support.h"

namespace PDF::Edit {
namespace {

namespace fs = std::filesystem;

const fs::path kScript = fs::path(CVRN_TEST_DATA_DIR) / "textreading" / "make_fixtures.py";
constexpr const char* kShown = "Hello World";

class TextReadingPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        m_folder = fs::temp_directory_path() / ("cvrn-textreading-" + std::to_string(getpid()));
        m_made = Testing::HasPython("fontTools") &&
                 Testing::Succeeds(std::string(Testing::kPython) + " '" + kScript.string() + "' '" +
                                   m_folder.string() + "'");
    }
    static void TearDownTestSuite() { fs::remove_all(m_folder); }

    void SetUp() override {
        if (!m_made) GTEST_SKIP() << "python3-fonttools is needed to make the pages";
    }

    // The glyphs of the page's text elements, in page space, every
    // fragment's text joined in content order.
    struct TRead {
        std::string text;
        std::vector<Peer::TGlyphAt> glyphs;
    };
    static TRead Read(const std::string& name) {
        TRead read;
        ZAZ::CObjectPtr<ZAZ::CFileStream> input(
            new ZAZ::CFileStream((m_folder / name).c_str(), ZAZ::CFileStream::eRead, nullptr));
        const ZAZ::CObjectPtr<PDFDOC::CDocument> document =
            PDFDOC::CDocument::Open(input.Get(), CTextString(), nullptr, false);
        if (document == nullptr) return read;
        CEditor editor(document, CContentExtractor::eUngroupAll, nullptr);
        const ZAZ::CObjectPtr<CEditorPage> page = editor.GetPage(0);
        page->LoadElements();
        std::vector<Peer::TGlyphSpan> spans;
        int ligatures = 0;
        for (const ZAZ::CObjectPtr<CElement>& element : page->GetElements()) {
            if (element->GetType() != CElement::eText) continue;
            for (const auto& fragment : static_cast<const CTextElement&>(*element).GetFragments()) {
                Peer::RecordGlyphs(*fragment, *fragment->GetCache(), read.glyphs, spans, ligatures);
                const auto& units = fragment->GetUnicodeString();
                for (unsigned long i = 0; i < units.size(); ++i)
                    Testing::AppendUTF8(read.text, Peer::CodePoint(&units[i], 1));
            }
        }
        return read;
    }
    static std::string Text(const std::string& name) { return Read(name).text; }
    // The page's words as the extraction parser reads them, one space
    // between runs.
    static std::string ParsedText(const std::string& name) {
        std::string text;
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        ZAZ::CObjectPtr<ZAZ::CFileStream> input(
            new ZAZ::CFileStream((m_folder / name).c_str(), ZAZ::CFileStream::eRead, nullptr));
        if (!document.Open(input.Get(), CTextString(), false)) return text;
        for (const Testing::TElement& element : Testing::ExtractAll(document, document.GetPage(1)))
            text += (text.empty() ? "" : " ") + element.run.text;
        return text;
    }
    // A peer's text of the page, its trailing line ends and form feed cut.
    static std::string Peer(const std::string& command, const std::string& name) {
        std::string text = Testing::Output(command + " '" + (m_folder / name).string() + "' - 2>/dev/null");
        while (!text.empty() && (text.back() == '\n' || text.back() == '\f')) text.pop_back();
        return text;
    }
    static std::string Pdftotext(const std::string& name) { return Peer("pdftotext -q", name); }
    static std::string Mutool(const std::string& name) { return Peer("mutool draw -q -F txt -o -", name); }

    static inline fs::path m_folder;
    static inline bool m_made = false;
};

TEST_F(TextReadingPeer, FontsWithoutToUnicodeReadAsThePeersReadThem) {
    // Each page shows "Hello World" in a font whose text comes from its
    // program or its glyph names alone.
    const char* const pages[] = {
        "truetype-unicode-cmap.pdf",  // non-symbolic, (3,1) only, no /Encoding
        "truetype-symbol-cmap.pdf",   // symbolic, (3,0) over 0xF000 to 0xF0FF, no /Encoding
        "truetype-mac-cmap.pdf",      // symbolic, (1,0) only, no /Encoding
        "type3-a-names.pdf",          // Differences /a72 /a101 ...: not the Dingbats names
        "type3-g-names.pdf",          // Differences /g72 /g101 ...
        "partial-tounicode.pdf",      // ToUnicode for H and W only, WinAnsiEncoding for the rest
    };
    for (const char* page : pages) {
        SCOPED_TRACE(page);
        EXPECT_EQ(Pdftotext(page), kShown);
        EXPECT_EQ(Mutool(page), kShown);
        EXPECT_EQ(Text(page), kShown);
        EXPECT_EQ(ParsedText(page), kShown);
    }
}

TEST_F(TextReadingPeer, CidKeyedTrueTypeWithoutToUnicodeReadsThroughItsProgram) {
    // Identity-H over an Identity collection names no Unicode: the program's
    // (3,1) map gives each glyph its character. pdftotext gives the glyph
    // numbers as codes and mutool U+FFFD for this page; the text is still
    // the program's.
    EXPECT_NE(Pdftotext("cid-truetype-without-tounicode.pdf"), kShown);
    EXPECT_EQ(Text("cid-truetype-without-tounicode.pdf"), kShown);
    EXPECT_EQ(ParsedText("cid-truetype-without-tounicode.pdf"), kShown);
}

TEST_F(TextReadingPeer, TrueTypeWithoutEncodingReadsItsHighCodesAsWinAnsi) {
    // The codes 0x80 to 0x9F that WinAnsiEncoding gives a character. A
    // glyph reached by its code without a character of its own reads as
    // WinAnsiEncoding's, as pdftotext reads them all (mutool reads U+FFFD
    // where the program has a (3,1) map only), never as a C1 control.
    const std::string shown = "€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ";
    const char* const pages[] = {
        "truetype-c1-unicode-nonsymbolic.pdf",    // (3,1) map, flag 32
        "truetype-c1-unicode-symbolic.pdf",       // (3,1) map, flag 4
        "truetype-c1-symbol-symbolic.pdf",        // (3,0) map over 0xF080..., flag 4
        "truetype-c1-symbol-symbolic-names.pdf",  // the same with the post table's names
        "truetype-c1-symbol-nonsymbolic.pdf",     // (3,0) map, flag 32
        "truetype-c1-symbol-noflags.pdf",         // (3,0) map, no flag: symbolic without /Encoding
        "truetype-c1-mac-nonsymbolic.pdf",        // (1,0) map, flag 32
    };
    for (const char* page : pages) {
        SCOPED_TRACE(page);
        EXPECT_EQ(Pdftotext(page), shown);
        EXPECT_EQ(Text(page), shown);
        EXPECT_EQ(ParsedText(page), shown);
    }
}

TEST_F(TextReadingPeer, CodesMappedToU0000ReadThroughTheProgramsGlyphNames) {
    // A bare CFF program under a Type 0 font whose ToUnicode maps all but
    // O, A and the space to <0000>: those codes read as their glyphs'
    // names say. pdftotext drops them ("O" and "A" on lines of their own)
    // and mutool gives U+FFFD.
    const std::string page = "cid-cff-zero-tounicode.pdf";
    EXPECT_EQ(Pdftotext(page), "O\n\nA");
    EXPECT_EQ(Mutool(page), "O\uFFFD\uFFFD\uFFFD A\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(Text(page), "Open Access");
    EXPECT_EQ(ParsedText(page), "Open Access");
}

TEST_F(TextReadingPeer, TextInATransformedFormIsPlacedThroughItsMatrix) {
    const std::string page = "transformed-form.pdf";
    EXPECT_EQ(Pdftotext(page), kShown);
    // The form's matrix [0 2 -2 0 300 20] takes the form's point (10, 10)
    // to (280, 40), and its x axis up the page.
    const TRead read = Read(page);
    EXPECT_EQ(read.text, kShown);
    ASSERT_EQ(read.glyphs.size(), 10u);
    const Peer::TGlyphAt& first = read.glyphs.front();
    EXPECT_EQ(first.c, U'H');
    EXPECT_NEAR(first.x, 280, 0.01);
    EXPECT_NEAR(first.y, 40, 0.01);
    EXPECT_NEAR(read.glyphs.back().x, 280, 0.01);
    EXPECT_GT(read.glyphs.back().y, 40 + 2 * 12 * 4);
    // pdftotext's first word starts where the run starts: its box (from the
    // top of the 500 pt page) ends at the baseline and straddles x = 280.
    const std::string boxes = Testing::Output("pdftotext -q -bbox '" + (m_folder / page).string() + "' -");
    std::smatch word;
    ASSERT_TRUE(std::regex_search(
        boxes, word,
        std::regex("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\"")))
        << boxes;
    EXPECT_LT(std::stod(word[1]), first.x);
    EXPECT_GT(std::stod(word[2]), first.x);
    EXPECT_NEAR(500 - std::stod(word[3]), first.y, 0.5);
}

}  // namespace
}  // namespace PDF::Edit
