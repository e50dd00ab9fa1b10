// Fonts of real pages reach the content parser: on the files of common
// producers (tests/data/producers, with gb18030.pdf, GB 18030 text of two-
// and four-byte codes shown with GBK2K-H in a subset of a CJK font made by
// make_gb18030.py), the codes of every text-showing operator
// decoded through the font Tf selected give the text pdftotext -raw
// (poppler-utils) finds on the page, and the text position after each
// operator is where the widths put it (text_positions.py, over pikepdf).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "content/pdfcontentparser.h"
#include "pdfbuilder.h"
#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/font/pdfcmapencoding.h"
#include "zidive/font/pdffont.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

const fs::path kProducers = fs::path(CVRN_TEST_DATA_DIR) / "producers";

// A surrogate that forms no pair (as a broken ToUnicode map gives) counts as
// U+FFFD, what the peer makes of it.
void AppendUTF32(std::u32string& out, const unsigned short* units, unsigned long length) {
    for (unsigned long i = 0; i < length; ++i) {
        char32_t value = units[i];
        if (value >= 0xD800 && value < 0xDC00 && i + 1 < length && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000)
            value = 0x10000 + ((value - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (value >= 0xD800 && value < 0xE000)
            value = 0xFFFD;
        out += value;
    }
}

// The text of a shown string through the font's codes (with guessed, through
// its guessed map): one byte each in a simple font, the CMap's code lengths
// in a composite one.
std::u32string Decode(CFont& font, const CString& shown, bool guessed) {
    std::u32string text;
    IToUnicode* map = guessed ? font.GuessToUnicode() : font.GetToUnicode();
    const unsigned char* bytes = shown.GetData();
    const int size = shown.GetLength();
    auto* cmap = font.IsCID() ? dynamic_cast<CCMapEncoding*>(font.GetEncoding()) : nullptr;
    for (int at = 0; at < size;) {
        unsigned short key = bytes[at];
        int length = 1;
        if (cmap != nullptr) {
            length = cmap->GetCodeSize(bytes + at, size - at);
            key = cmap->GetCID(bytes + at, length);
        }
        unsigned short units[16];
        AppendUTF32(text, units, map != nullptr ? std::min(map->GetUnicodes(key, units, 16), 16ul) : 0);
        at += length;
    }
    return text;
}

struct TShown {
    std::u32string text;
    double x, y;
};

// Records each text-showing operator: its text and the position after it.
class CTextParser : public CContentParser {
public:
    CTextParser(CDocument* document, IByteStream* stream, const CRect& box, std::vector<TShown>& shown,
                bool guessed = false)
        : CContentParser(document, stream, box, 0), m_shown(shown), m_bGuessed(guessed) {}

    int OnOperator(CScanner::TToken token) override {
        const bool showing = token == CScanner::OperatorToken("Tj") ||
                             token == CScanner::OperatorToken("TJ") ||
                             token == CScanner::OperatorToken("'") || token == CScanner::OperatorToken("\"");
        if (!showing) return CContentParser::OnOperator(token);
        std::u32string text;
        if (m_gs.m_pFont != nullptr) {
            for (int i = 0; i < m_nOperands; ++i) {
                if (m_pOperands[i].m_kind == CScanner::eTokenString)
                    text += Decode(*m_gs.m_pFont, m_pOperands[i].m_string, m_bGuessed);
            }
        }
        const int result = CContentParser::OnOperator(token);
        m_shown.push_back({text, m_gs.m_textMatrix.e, m_gs.m_textMatrix.f});
        return result;
    }

private:
    std::vector<TShown>& m_shown;
    bool m_bGuessed;
};

// The operators of each page, pages counted from 1.
std::vector<std::vector<TShown>> LibraryPages(const fs::path& path, CDocument& document,
                                              bool guessed = false) {
    std::vector<std::vector<TShown>> pages;
    ZAZ::CObjectPtr<ZAZ::CFileStream> input(
        new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr));
    if (!document.Open(input.Get(), CTextString(), false)) return pages;
    for (int position = 1; position <= document.GetPageCount(); ++position) {
        pages.emplace_back();
        CPage page = document.GetPage(position);
        const CByteStreamPtr content = page.GetContent();
        if (content == nullptr) continue;
        CRect box;
        page.GetMediaBox(box);
        CTextParser parser(&document, content.Get(), box, pages.back(), guessed);
        CParserContext context(&document, page.GetResources());
        parser.ParseContent(&context, false);
    }
    return pages;
}

std::map<char32_t, int> Characters(const std::u32string& text) {
    std::map<char32_t, int> counts;
    for (const char32_t c : text) {
        if (c > 0x20 && c != 0xA0 && c != 0xFFFD) ++counts[c];
    }
    return counts;
}

// The code points page_text.py prints.
std::u32string PageText(const std::string& arguments) {
    std::istringstream words(
        Testing::Output("/usr/bin/python3 '" + (kProducers / "page_text.py").string() + "' " + arguments));
    std::u32string text;
    for (unsigned long value = 0; words >> value;) text += static_cast<char32_t>(value);
    return text;
}

// The library's text as page_text.py decomposes it.
std::u32string Decomposed(const std::u32string& text) {
    const fs::path file = fs::path(::testing::TempDir()) / ("pagefonts-" + std::to_string(getpid()) + ".txt");
    {
        std::ofstream out(file);
        for (const char32_t c : text) out << static_cast<unsigned long>(c) << ' ';
    }
    std::u32string decomposed = PageText("--codes '" + file.string() + "'");
    fs::remove(file);
    return decomposed;
}

// Shared characters over the larger count; the differences listed.
double Agreement(const std::map<char32_t, int>& ours, const std::map<char32_t, int>& peer,
                 std::string& diff) {
    int shared = 0, oursTotal = 0, peerTotal = 0;
    std::map<char32_t, int> all = ours;
    for (const auto& [c, n] : peer) all[c] += 0;
    for (const auto& [c, unused] : all) {
        const int a = ours.count(c) ? ours.at(c) : 0, b = peer.count(c) ? peer.at(c) : 0;
        shared += std::min(a, b);
        oursTotal += a;
        peerTotal += b;
        char code[16];
        std::snprintf(code, sizeof code, " U+%04X:", static_cast<unsigned>(c));
        if (a != b) diff += code + std::to_string(a) + "/" + std::to_string(b);
    }
    const int larger = std::max(oursTotal, peerTotal);
    return larger == 0 ? 1.0 : static_cast<double>(shared) / larger;
}

TEST(PageFonts, FourByteCodesOfAPredefinedCMapDecodeAndAdvance) {
    // GB 18030 text ("A中文㐁㐋䶵", the last three of four bytes) shown
    // with GBK2K-H in a font of the GB1 collection.
    const std::string content = "BT /F1 10 Tf <41d6d0cec48139ef308139f03082358738> Tj ET";
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    builder.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    builder.Object(3,
                   "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Resources <</Font <</F1 5 0 R>> >> "
                   "/Contents 4 0 R>>");
    builder.Stream(4, "", content);
    builder.Object(5,
                   "<</Type/Font/Subtype/Type0/BaseFont/WenQuanYiZenHei/Encoding/GBK2K-H"
                   "/DescendantFonts[6 0 R]>>");
    builder.Object(6,
                   "<</Type/Font/Subtype/CIDFontType2/BaseFont/WenQuanYiZenHei/CIDSystemInfo"
                   "<</Registry(Adobe)/Ordering(GB1)/Supplement 5>>/DW 1000"
                   "/W[22530[500] 22540[500] 29058[250]]>>");
    builder.XRefTable("/Size 7/Root 1 0 R");
    const std::string file = builder.Text();
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(document.Open(Testing::Memory(file), CTextString(), false));
    CPage page = document.GetPage(1);
    const CByteStreamPtr stream = page.GetContent();
    std::vector<TShown> shown;
    CTextParser parser(&document, stream.Get(), CRect(0, 0, 200, 100), shown);
    CParserContext context(&document, page.GetResources());
    parser.ParseContent(&context, false);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, U"A\u4E2D\u6587\u3401\u340B\u4DB5");
    EXPECT_DOUBLE_EQ(shown[0].x, 42.5);
}

TEST(PageFontsPeer, ShownTextAndPositionsAgreeWithThePeers) {
    if (!Testing::HasPython("pikepdf") || !Testing::Succeeds("command -v pdftotext >/dev/null"))
        GTEST_SKIP() << "python3-pikepdf and poppler-utils are needed";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(kProducers)) {
        // traits.pdf carries font programs for the font-program tests, in
        // font dictionaries without widths no producer writes.
        if (entry.path().extension() != ".pdf" || entry.path().filename() == "traits.pdf") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        const std::vector<std::vector<TShown>> pages = LibraryPages(entry.path(), document);
        ASSERT_FALSE(pages.empty());
        std::istringstream predicted(Testing::Output("/usr/bin/python3 '" +
                                                     (kProducers / "text_positions.py").string() + "' '" +
                                                     entry.path().string() + "'"));
        std::string line;
        std::size_t page = 0, shown = 0;
        while (std::getline(predicted, line)) {
            if (line.rfind("page ", 0) == 0) {
                page = std::stoul(line.substr(5));
                shown = 0;
                continue;
            }
            ASSERT_LE(page, pages.size());
            ASSERT_LT(shown, pages[page - 1].size()) << "page " << page;
            double x = 0, y = 0;
            std::istringstream(line) >> x >> y;
            const TShown& ours = pages[page - 1][shown++];
            EXPECT_NEAR(ours.x, x, 1e-3) << "page " << page << " operator " << shown;
            EXPECT_NEAR(ours.y, y, 1e-3) << "page " << page << " operator " << shown;
        }
        for (std::size_t p = 0; p < pages.size(); ++p) {
            std::u32string text;
            for (const TShown& one : pages[p]) text += one.text;
            const std::string number = std::to_string(p + 1);
            const std::u32string peer = PageText("'" + entry.path().string() + "' " + number);
            std::string diff;
            const double agreement = Agreement(Characters(Decomposed(text)), Characters(peer), diff);
            EXPECT_GE(agreement, 0.99) << "page " << number << ", ours/pdftotext:" << diff;
            std::cout << entry.path().filename().string() << " page " << number << ": " << agreement
                      << (diff.empty() ? "" : ", ours/pdftotext:" + diff) << "\n";
        }
    }
    EXPECT_GE(files, 8);
}

// Fonts of the producers' files without their ToUnicode maps (removed by
// strip_tounicode.py) give through their guessed maps the text pdftotext finds
// in the files as made, at least as much of it as pdftotext itself finds in
// the stripped files, and likewise against mutool's structured text. The least agreement of each file's
// pages, by what the fonts of each producer leave to guess: the glyph names of Type 1 and CFF fonts tell
// everything; the TrueType subsets of ghostscript and LibreOffice number their glyphs anew and show them with
// codes 1, 2, 3..., and cairo's CID-keyed subsets renumber theirs, which leaves private-use values (where
// pdftotext finds no text either). Beside them (tests/data/guessed) a CFF
// subset with Differences by groff and ps2pdf, and Helvetica under glyph names
// of the kinds "uni0041", "g65", "C65" and "cid101".
struct TGuessedAgreement {
    const char* file;
    double least;
};
constexpr TGuessedAgreement kGuessedAgreements[] = {
    {"producers/latex.pdf", 1.0},     {"producers/gs-latex.pdf", 1.0}, {"producers/gs-urw.pdf", 1.0},
    {"producers/gs-ttf.pdf", 0.0},    {"producers/writer.pdf", 0.0},   {"producers/cairo-ttf.pdf", 0.65},
    {"producers/cairo-cff.pdf", 1.0}, {"guessed/groff.pdf", 1.0},      {"guessed/names.pdf", 1.0},
};

TEST(PageFontsPeer, GuessedTextOfFontsWithoutToUnicodeAgreesWithTheirText) {
    if (!Testing::HasPython("pikepdf") || !Testing::Succeeds("command -v pdftotext >/dev/null"))
        GTEST_SKIP() << "python3-pikepdf and poppler-utils are needed";
    for (const TGuessedAgreement& expected : kGuessedAgreements) {
        SCOPED_TRACE(expected.file);
        const fs::path original = fs::path(CVRN_TEST_DATA_DIR) / expected.file;
        const fs::path stripped = fs::path(::testing::TempDir()) / ("stripped-" + std::to_string(getpid()) +
                                                                    "-" + original.filename().string());
        ASSERT_TRUE(Testing::Succeeds("/usr/bin/python3 '" + (kProducers / "strip_tounicode.py").string() +
                                      "' '" + original.string() + "' '" + stripped.string() + "'"));
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        const std::vector<std::vector<TShown>> pages = LibraryPages(stripped, document, true);
        ASSERT_FALSE(pages.empty());
        double least = 1;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            std::u32string text;
            for (const TShown& one : pages[p]) text += one.text;
            const std::u32string peer = PageText("'" + original.string() + "' " + std::to_string(p + 1));
            std::string diff, peerDiff;
            const double agreement = Agreement(Characters(Decomposed(text)), Characters(peer), diff);
            const std::u32string peerStripped =
                PageText("'" + stripped.string() + "' " + std::to_string(p + 1));
            const double peerAgreement = Agreement(Characters(peerStripped), Characters(peer), peerDiff);
            EXPECT_GE(agreement, peerAgreement - 0.05) << "page " << p + 1;
            least = std::min(least, agreement);
            // mutool's characters, before and after stripping, the same way.
            const std::string page = " " + std::to_string(p + 1);
            const std::u32string mutool = PageText("--stext '" + original.string() + "'" + page);
            const std::u32string mutoolStripped = PageText("--stext '" + stripped.string() + "'" + page);
            const double mutoolAgreement = Agreement(Characters(Decomposed(text)), Characters(mutool), diff);
            const double mutoolPeer = Agreement(Characters(mutoolStripped), Characters(mutool), peerDiff);
            EXPECT_GE(mutoolAgreement, mutoolPeer - 0.05) << "page " << p + 1;
            std::cout << expected.file << " page " << p + 1 << " guessed: " << agreement
                      << ", pdftotext without ToUnicode: " << peerAgreement
                      << "; against mutool: " << mutoolAgreement
                      << ", mutool without ToUnicode: " << mutoolPeer << "\n";
        }
        EXPECT_GE(least, expected.least);
        fs::remove(stripped);
    }
}

}  // namespace
}  // namespace PDF
