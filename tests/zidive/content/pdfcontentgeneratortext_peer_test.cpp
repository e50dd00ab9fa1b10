// Text the state-tracking generator writes in fonts the creating document
// makes from fonts Debian installs (fonts-dejavu-core, fonts-liberation2,
// fonts-noto-cjk), simple WinAnsi and Identity-H: scripted lines at 7 to 36
// points with character and word spacing, horizontal scaling, rise,
// rotated and skewed line matrices, lines that follow each other and lines
// justified by caller widths. check_text_pages.py reads the file back with
// qpdf, poppler-utils, mutool and pikepdf and measures the text with
// fontTools: every glyph where the generator meant it, the widths it
// reported equal to the fonts' advances, the text as written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "content/pdfcontentgeneratorex.h"
#include "document/pdfbtree.h"
#include "font/creatorfont_support.h"
#include "python_support.h"
#include "radeze/bsememorystream.h"
#include "tool_support.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

using Testing::CreatorFonts::CCreatorFonts;

struct TFaceRequest {
    const char* path;
    const char* face;  // null for the first
    int index;         // of the face in its collection, for fontTools
    const char* encoding;
};

const TFaceRequest kRequests[] = {
    {"truetype/dejavu/DejaVuSans.ttf", nullptr, 0, "WinAnsiEncoding"},
    {"truetype/dejavu/DejaVuSans.ttf", nullptr, 0, "Identity-H"},
    {"truetype/liberation2/LiberationSerif-Regular.ttf", nullptr, 0, "WinAnsiEncoding"},
    {"truetype/liberation2/LiberationSerif-Regular.ttf", nullptr, 0, "Identity-H"},
    {"opentype/noto/NotoSansCJK-Regular.ttc", "NotoSansCJKsc-Regular", 2, "Identity-H"},
};

// One scripted line: the text state, how the position is asked for, the
// text and, when justified, the width it is spread to.
struct TLine {
    enum TMove { eMatrix, ePosition, eNextLine };
    double size, charSpacing, wordSpacing, scaling, rise;
    TMove move;
    CTransformMatrix matrix;  // the whole matrix, the position or the move
    std::u16string text;
    double justified;
};

// Lines of Latin text, and of Chinese for the CJK face. The private-use
// U+E000 and the Tibetan U+0F00, which the Latin faces lack, show as
// bullets. The CJK face is left out of that line: its map from Unicode to
// CIDs, made by the font layer, answers a value the face lacks with the
// same number as CID (which names some glyph of its 65,535).
std::vector<TLine> Script(bool cjk) {
    const std::u16string latin = u"Quick brown fox";
    const std::u16string missing = cjk ? u"Next line here" : u"Next line \uE000\u0F00 here";
    std::vector<TLine> lines = {
        {12, 0, 0, 1, 0, TLine::ePosition, {1, 0, 0, 1, 72, 700}, u"Hello World", 0},
        {12, 0, 0, 1, 0, TLine::eNextLine, {1, 0, 0, 1, 0, -14}, latin, 0},
        {12, 0, 0, 1, 0, TLine::eNextLine, {1, 0, 0, 1, 0, -14}, missing, 0},
        {7, 0.5, 0, 1, 0, TLine::ePosition, {1, 0, 0, 1, 72, 640}, u"Seven points, spaced", 0},
        {36, 0, 4, 1, 0, TLine::ePosition, {1, 0, 0, 1, 72, 590}, u"Big words", 0},
        {10, 0, 0, 0.5, 0, TLine::ePosition, {1, 0, 0, 1, 72, 560}, u"Half width text", 0},
        {10, 1, 2, 1.5, 3, TLine::ePosition, {1, 0, 0, 1, 72, 540}, u"Wide and risen text", 0},
        {14, 0, 0, 1, 0, TLine::eMatrix, {0.866025, 0.5, -0.5, 0.866025, 300, 380}, u"Turned by thirty", 0},
        {14, 0, 0, 1, 0, TLine::eMatrix, {1, 0, 0.3, 1, 72, 300}, u"Skewed line", 0},
        {11, 0, 0, 1, 0, TLine::eMatrix, {1, 0, 0, 1, 72, 250}, u"Justified to the full measure", 400},
        {11, 0.2, 1, 1, 0, TLine::eNextLine, {1, 0, 0, 1, 0, -13}, u"and a second line, also spread", 400},
    };
    // Without U+6587, whose glyph also serves a radical that the text then
    // reads back as.
    if (cjk) lines.push_back({18, 0, 0, 1, 0, TLine::ePosition, {1, 0, 0, 1, 72, 150}, u"中字体 测试", 0});
    return lines;
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string Numbers(const std::vector<double>& values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) text += (i > 0 ? "," : "") + Number(values[i]);
    return text + "]";
}

const unsigned short* Units(const std::u16string& text) {
    return reinterpret_cast<const unsigned short*>(text.c_str());
}

// Writes the lines into content; one manifest line per text line: the text
// state, the text matrix it starts with, the advances the generator
// measured (or the caller's, when justified) and GetWidthEx.
std::string WriteLines(CContentGeneratorEx& g, const std::vector<TLine>& lines, CTransformMatrix& line) {
    std::string manifest;
    for (const TLine& l : lines) {
        g.SetFontSize(l.size);
        g.CharacterSpacing(l.charSpacing);
        g.WordSpacing(l.wordSpacing);
        g.HorizontalScaling(l.scaling);
        g.TextRise(l.rise);
        if (l.move == TLine::eMatrix) {
            g.TextMatrix(l.matrix);
            line = l.matrix;
        } else if (l.move == TLine::ePosition) {
            g.SetTextPosition(l.matrix.e, l.matrix.f);
            line.e = l.matrix.e;
            line.f = l.matrix.f;
        } else {
            g.MoveToNextLine(l.matrix.e, l.matrix.f);
            line.e += l.matrix.e * line.a + l.matrix.f * line.c;
            line.f += l.matrix.e * line.b + l.matrix.f * line.d;
        }
        const int count = static_cast<int>(l.text.size());
        std::vector<double> advances = g.GetWidthsEx(Units(l.text), count, true).advances;
        const double width = g.GetWidthEx(Units(l.text), count, true);
        if (l.justified > 0) {
            for (double& advance : advances) advance += (l.justified - width) / count;
            g.ShowTextEx(Units(l.text), advances.data(), count, true);
        } else {
            g.ShowTextEx(Units(l.text), nullptr, count, true);
        }
        std::string units = "[";
        for (std::size_t i = 0; i < l.text.size(); ++i)
            units += (i > 0 ? "," : "") + std::to_string(static_cast<int>(l.text[i]));
        manifest += "{\"size\":" + Number(l.size) + ",\"tc\":" + Number(l.charSpacing) +
                    ",\"tw\":" + Number(l.wordSpacing) + ",\"th\":" + Number(l.scaling) +
                    ",\"rise\":" + Number(l.rise) +
                    ",\"matrix\":" + Numbers({line.a, line.b, line.c, line.d, line.e, line.f}) +
                    ",\"text\":" + units + "],\"advances\":" + Numbers(advances) +
                    ",\"width\":" + Number(width) + "}";
        manifest += "\n";
    }
    return manifest;
}

// Appends a page whose content write(generator) writes.
template <class Write>
void AddContentPage(CCreator& creator, Write write) {
    const CObjectPtr resources(new CDictionaryObject());
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> content(new ZAZ::CMemoryStream());
    {
        CContentGeneratorEx g(&creator, resources, content.Get());
        write(g);
        EXPECT_TRUE(g.EndStream());
    }
    content->Reset();
    const CObjectPtr contents = creator.GetFile()->CreateObject(0, 0, kNoObjectStream);
    contents->Encode(content.Get(), "FlateDecode", CObjectPtr());
    contents->Store(true);
    CObjectPtr page = creator.GetPageTree()->CreatePage();
    page->AddEntry("Resources", resources);
    page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 612, 792)));
    page->AddEntry("Contents", contents);
    EXPECT_GT(creator.GetPageTree()->AddPage(page, -1), 0);
}

// A page of the lines in font; its manifest starts with the font's line.
std::string AddPage(CCreator& creator, CFont* font, const TFaceRequest& request) {
    std::string manifest = std::string("{\"font\":\"/usr/share/fonts/") + request.path +
                           "\",\"index\":" + std::to_string(request.index) +
                           ",\"simple\":" + (request.encoding[0] == 'W' ? "true" : "false") + "}\n";
    AddContentPage(creator, [&](CContentGeneratorEx& g) {
        g.SetFont(font);
        CTransformMatrix line;
        manifest += WriteLines(g, Script(request.face != nullptr), line);
    });
    return manifest + "page\n";
}

// The face of the request embedded in the creating document, whole or as a
// subset completed when the document ends.
CFont* EmbeddedFont(CCreator& creator, const TFaceRequest& request, bool subset) {
    const std::string path = std::string("/usr/share/fonts/") + request.path;
    const std::vector<unsigned short> face =
        request.face != nullptr
            ? std::vector<unsigned short>(request.face, request.face + std::strlen(request.face) + 1)
            : std::vector<unsigned short>();
    return creator.CreateEmbeddedFont(Testing::Memory(Testing::FileBytes(path)).Get(),
                                      face.empty() ? nullptr : face.data(), request.encoding, subset, true);
}

// Whole programs, and subsets completed when the document ends from the
// glyphs the generator marked.
class ContentGeneratorTextPages : public ::testing::TestWithParam<bool> {};

TEST_P(ContentGeneratorTextPages, TextLandsWhereItWasMeant) {
    if (!Testing::HasPython("pikepdf") || !Testing::HasPython("fontTools.ttLib") ||
        !Testing::Succeeds("{ command -v pdffonts && command -v pdftotext && command -v mutool && "
                           "command -v qpdf; } >/dev/null"))
        GTEST_SKIP() << "needs python3-pikepdf, python3-fonttools, poppler-utils, mupdf-tools and qpdf";
    CCreatorFonts made;
    ASSERT_TRUE(made.created);
    std::string manifest;
    for (const TFaceRequest& request : kRequests) {
        const std::string path = std::string("/usr/share/fonts/") + request.path;
        if (!fs::exists(path)) GTEST_SKIP() << "needs " << path;
        CFont* font = EmbeddedFont(made.creator, request, GetParam());
        ASSERT_NE(font, nullptr) << path;
        manifest += AddPage(made.creator, font, request);
    }
    made.Reread();
    const fs::path folder = fs::path(::testing::TempDir()) / ("generatortext-" + std::to_string(getpid()));
    fs::create_directories(folder);
    Testing::SaveFile(folder / "text.pdf",
                      std::vector<unsigned char>(made.written.begin(), made.written.end()));
    std::ofstream(folder / "manifest.txt") << manifest;
    const std::string report = Testing::Output(
        std::string(Testing::kPython) + " '" + CVRN_TEST_DATA_DIR + "/content/check_text_pages.py' '" +
        (folder / "text.pdf").string() + "' '" + (folder / "manifest.txt").string() + "' 2>&1");
    fs::remove_all(folder);
    std::istringstream lines(report);
    int checked = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("ok ", 0) == 0)
            ++checked;
        else
            ADD_FAILURE() << line;
    }
    EXPECT_EQ(checked, static_cast<int>(std::size(kRequests))) << report;
}

INSTANTIATE_TEST_SUITE_P(Programs, ContentGeneratorTextPages, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Subset" : "Whole");
                         });

// The origin mutool draw -F stext gives the first glyph c of page 1, in
// page space; NAN when there is none.
std::pair<double, double> Origin(const fs::path& pdf, const std::string& c) {
    const std::string text =
        Testing::Output("mutool draw -F stext -o - '" + pdf.string() + "' 1 2>/dev/null");
    std::smatch match;
    if (!std::regex_search(text, match,
                           std::regex("<char [^>]*x=\"([0-9.]+)\" y=\"([0-9.]+)\"[^>]* c=\"" + c + "\"")))
        return {NAN, NAN};
    return {std::stod(match[1]), 792 - std::stod(match[2])};
}

// A font read from a file that maps Z to glyph 0 and has no replacement
// for it: PDF/A-2 drops the glyph into an adjustment of its advance, other
// documents write code 0; the B after it stands in the same place either way.
TEST(ContentGeneratorTextPeer, NotdefDroppedUnderPdfA2) {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(dejavu) || !Testing::HasPython("pikepdf") || !Testing::HasPython("fontTools.ttLib") ||
        !Testing::Succeeds("command -v mutool"))
        GTEST_SKIP() << "needs fonts-dejavu-core, python3-pikepdf, python3-fonttools and mupdf-tools";
    const fs::path folder = fs::path(::testing::TempDir()) / ("generatornotdef-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string python = std::string(Testing::kPython) + " '" + CVRN_TEST_DATA_DIR + "/content/";
    std::istringstream made(Testing::Output(python + "make_notdef_font.py' '" + dejavu + "' '" +
                                            (folder / "font.pdf").string() + "'"));
    int a = 0, b = 0;
    double notdefWidth = 0, aWidth = 0, bWidth = 0;
    ASSERT_TRUE(made >> a >> b >> notdefWidth >> aWidth >> bWidth);
    const std::string bytes = Testing::FileBytes((folder / "font.pdf").string());
    struct TDrop {
        TPDFCompliance compliance;
        std::string written;
    };
    char hex[64];
    std::snprintf(hex, sizeof hex, "[<%04X>%d<%04X>] TJ\n", a, -static_cast<int>(notdefWidth), b);
    const std::string dropped = hex;
    std::snprintf(hex, sizeof hex, "[<%04X0000%04X>] TJ\n", a, b);
    const TDrop cases[] = {{ePDFA2b, dropped}, {ePDF17, hex}};
    std::vector<std::pair<double, double>> origins;
    for (const TDrop& c : cases) {
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        ASSERT_TRUE(document.Open(Testing::Memory(bytes), CTextString(), false));
        document.SetCompliance(c.compliance);
        CResources resources(document.GetPage(1).GetAttribute("Resources"));
        CFont* font = resources.GetFont(&document, "F1");
        ASSERT_NE(font, nullptr);
        ZAZ::CObjectPtr<ZAZ::CMemoryStream> content(new ZAZ::CMemoryStream());
        CContentGeneratorEx g(&document, resources, content.Get());
        g.SetFont(font);
        g.SetFontSize(20);
        g.SetTextPosition(72, 700);
        EXPECT_TRUE(g.ShowText(Units(u"AZB"), nullptr, -1, true));
        ASSERT_TRUE(g.EndStream());
        content->Reset();
        const std::string written = Testing::ReadAll(content.Get());
        EXPECT_EQ(written, "/F1 20 Tf\nBT\n72 700 Td\n" + c.written + "ET\n") << c.compliance;
        std::ofstream(folder / "1.bin", std::ios::binary) << written;
        const fs::path page = folder / (std::to_string(c.compliance) + ".pdf");
        ASSERT_EQ(Testing::Output(python + "replace_contents.py' '" + (folder / "font.pdf").string() + "' '" +
                                  folder.string() + "' '" + page.string() + "' 1"),
                  "1\n");
        EXPECT_NEAR(Origin(page, "A").first, 72, 0.05) << c.compliance;
        origins.push_back(Origin(page, "B"));
    }
    fs::remove_all(folder);
    for (const auto& [x, y] : origins) {
        EXPECT_NEAR(x, 72 + (aWidth + notdefWidth) * 0.02, 0.05);
        EXPECT_NEAR(y, 700, 0.05);
    }
}

// Characters a CFF face lacks are drawn with its bullet, which its program
// names no character: the ToUnicode map written gives it U+FFFD, so that
// the peers read a replacement where the character was, not nothing.
TEST(ContentGeneratorTextPeer, LackingCharactersReadAsReplacements) {
    if (!Testing::Succeeds("{ command -v pdftotext && command -v mutool; } >/dev/null"))
        GTEST_SKIP() << "needs poppler-utils and mupdf-tools";
    const TFaceRequest faces[] = {
        {"opentype/urw-base35/NimbusSans-Regular.otf", nullptr, 0, "Identity-H"},
        {"opentype/noto/NotoSansCJK-Regular.ttc", "NotoSansCJKsc-Regular", 2, "Identity-H"},
    };
    const std::u16string text = u"A\uE001B";
    for (const TFaceRequest& request : faces) {
        SCOPED_TRACE(request.path);
        const std::string path = std::string("/usr/share/fonts/") + request.path;
        if (!fs::exists(path)) GTEST_SKIP() << "needs " << path;
        CCreatorFonts made;
        ASSERT_TRUE(made.created);
        CFont* font = EmbeddedFont(made.creator, request, true);
        ASSERT_NE(font, nullptr);
        AddContentPage(made.creator, [&](CContentGeneratorEx& g) {
            g.SetFont(font);
            g.SetFontSize(12);
            g.SetTextPosition(72, 700);
            EXPECT_FALSE(g.ShowTextEx(Units(text), nullptr, static_cast<int>(text.size()), true));
        });
        made.Reread();
        const fs::path pdf =
            fs::path(::testing::TempDir()) / ("generatorlacking-" + std::to_string(getpid()) + ".pdf");
        Testing::SaveFile(pdf, std::vector<unsigned char>(made.written.begin(), made.written.end()));
        EXPECT_EQ(Testing::Output("pdftotext -q '" + pdf.string() + "' - | head -1"), "A\uFFFDB\n");
        EXPECT_EQ(Testing::Output("mutool draw -q -F txt -o - '" + pdf.string() + "' 2>/dev/null | head -1"),
                  "A\uFFFDB\n");
        fs::remove(pdf);
    }
}

}  // namespace
}  // namespace PDF
