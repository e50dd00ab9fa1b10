// Fonts the creating document makes from the fonts Debian installs
// (fonts-dejavu-core, fonts-liberation2, fonts-noto-core, fonts-urw-base35,
// fonts-noto-cjk, fonts-wqy-zenhei), put on a page whose text
// tests/data/creatorfonts/page_text.py codes from fontTools' reading of the
// font's character map, and read back by poppler-utils (pdffonts, pdftotext),
// qpdf and mupdf-tools (mutool extract), the extracted programs loaded by
// fontTools again. The same fonts described without their programs are
// compared, rendered by poppler-utils (pdftoppm), with the embedded ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "creatorfont_peer_support.h"
#include "document/pdfbtree.h"
#include "python_support.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::CreatorFonts::AddPage;
using Testing::CreatorFonts::CCreatorFonts;
using Testing::CreatorFonts::CScratchFolder;
using Testing::CreatorFonts::Number;
using Testing::CreatorFonts::Shown;
using Testing::CreatorFonts::TShown;

const char kEuropean[] = "Hello þÿĀāĂ Ωμέγα Привет";

struct TFace {
    const char* path;
    const char* face;  // "-" for the first
    // pdffonts' type of the simple font embedded and not, and of the
    // composite one (a Type 1 program stays simple).
    const char* simpleType;
    const char* referencedType;
    const char* compositeType;
    // What a composite font shows: the face's Latin (across U+00FF to
    // U+0100, where it has those), Greek, Cyrillic and Chinese characters.
    const char* text;
};

const TFace kFaces[] = {
    {"truetype/dejavu/DejaVuSans.ttf", "-", "TrueType", "TrueType", "CID TrueType", kEuropean},
    {"truetype/liberation2/LiberationSerif-Regular.ttf", "-", "TrueType", "TrueType", "CID TrueType",
     kEuropean},
    {"truetype/noto/NotoSans-Regular.ttf", "-", "TrueType", "TrueType", "CID TrueType", kEuropean},
    {"type1/urw-base35/NimbusRoman-Regular.t1", "-", "Type 1", "Type 1", nullptr, nullptr},
    {"opentype/urw-base35/NimbusRoman-Regular.otf", "-", "Type 1C", "Type 1", "CID Type 0C", "Hello þÿĀāĂ"},
    // Its glyph of U+6587 also serves the radical U+2F42, which the text
    // then reads back as: that character is left out.
    {"opentype/noto/NotoSansCJK-Regular.ttc", "NotoSansCJKsc-Regular", nullptr, nullptr, "CID Type 0C",
     "Hello þÿĀāĂ Привет 中字体"},
    {"truetype/wqy/wqy-zenhei.ttc", "WenQuanYiZenHei", "TrueType", "TrueType", "CID TrueType",
     "Hello Ωμέγα Привет 中文字体"},
};

struct TRequest {
    const char* encoding;
    bool embed;
    const char* pdffontsEncoding;
};

const TRequest kRequests[] = {
    {"WinAnsiEncoding", true, "WinAnsi"},
    {"WinAnsiEncoding", false, "WinAnsi"},
    {"Identity-H", true, "Identity-H"},
    {"Identity-V", true, "Identity-V"},
};

// What the simple fonts show, in Windows code page 1252.
const std::string kSimpleText = "Hello þÿ Æsop";

std::string WithoutSpace(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\n' && c != '\f' && c != '\r') out += c;
    return out;
}

// The width the font gives code: Widths of a simple font, W (else DW) of a
// composite one.
int WidthOf(CCreatorFonts& made, int font, int code, bool composite) {
    if (!composite) {
        const CObjectPtr first = made.Entry(font, "FirstChar");
        return made.Entry(font, "Widths")
            ->GetAt(code - static_cast<int>(first->GetIntegerValue()))
            ->GetIntegerValue();
    }
    const CObjectPtr cid = made.Entry(font, "DescendantFonts")->GetAt(0);
    const CObjectPtr widths = cid->GetEntry("W");
    for (int i = 0; i + 1 < widths->GetSize(); i += 2) {
        const int first = widths->GetAt(i)->GetIntegerValue();
        const CObjectPtr run = widths->GetAt(i + 1);
        if (code >= first && code < first + run->GetSize())
            return run->GetAt(code - first)->GetIntegerValue();
    }
    return cid->GetEntry("DW")->GetIntegerValue();
}

// The glyph count fontTools reads from each font program mutool extracts.
std::vector<int> ExtractedGlyphCounts(const std::filesystem::path& pdf) {
    const std::filesystem::path folder = pdf.parent_path() / "extracted";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Testing::Output("cd '" + folder.string() + "' && mutool extract '" + pdf.string() + "' 2>&1");
    std::vector<int> counts;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string count = Testing::RunPython(
            "import sys\nfrom fontTools.ttLib import TTFont\nfrom fontTools.cffLib import CFFFontSet\n"
            "from fontTools.t1Lib import T1Font\n"
            "path = sys.argv[1]\nhead = open(path, 'rb').read(2)\n"
            "if head == b'\\x01\\x00':\n"
            "    cff = CFFFontSet()\n    cff.decompile(open(path, 'rb'), None)\n"
            "    print(len(cff[cff.fontNames[0]].charset))\n"
            "elif head in (b'%!', b'\\x80\\x01'):\n"
            "    print(len(T1Font(path).getGlyphSet()))\n"
            "else:\n    print(len(TTFont(path).getGlyphOrder()))\n",
            "'" + entry.path().string() + "'");
        counts.push_back(std::atoi(count.c_str()));
    }
    std::filesystem::remove_all(folder);
    return counts;
}

class InstalledFontFiles : public ::testing::TestWithParam<TFace> {};

TEST_P(InstalledFontFiles, ShownExtractedAndMeasured) {
    const TFace& face = GetParam();
    const std::string path = std::string("/usr/share/fonts/") + face.path;
    if (!std::filesystem::exists(path) || !Testing::HasPython("fontTools.ttLib") ||
        !Testing::Succeeds("{ command -v pdffonts && command -v mutool && command -v qpdf; } >/dev/null"))
        GTEST_SKIP() << "needs " << path << ", python3-fonttools, poppler-utils, mupdf-tools and qpdf";
    const CScratchFolder scratch;
    const std::filesystem::path& folder = scratch.path;
    const std::vector<unsigned short> faceName(face.face, face.face + std::strlen(face.face) + 1);
    for (const TRequest& request : kRequests) {
        const bool identity = request.encoding[0] == 'I';
        const char* type = identity        ? face.compositeType
                           : request.embed ? face.simpleType
                                           : face.referencedType;
        const bool composite = identity && type != nullptr;
        if (type == nullptr && !identity) continue;  // a CID-keyed program shows no simple font
        SCOPED_TRACE(std::string(face.path) + " " + request.encoding + (request.embed ? " embedded" : ""));
        const TShown shown =
            Shown(path, face.face, composite, composite ? std::string(face.text) : kSimpleText);
        ASSERT_FALSE(shown.missing);
        CCreatorFonts made;
        CFont* font = made.Font(Testing::FileBytes(path), request.encoding, false, request.embed,
                                face.face[0] == '-' ? nullptr : faceName.data());
        ASSERT_NE(font, nullptr);
        AddPage(made.creator, font, shown.codes);
        const int number = Number(font);
        made.Reread();
        const std::filesystem::path pdf = folder / "font.pdf";
        std::ofstream(pdf, std::ios::binary) << made.written;

        EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + pdf.string() + "' >/dev/null 2>&1"));
        std::istringstream fonts(Testing::Output("pdffonts '" + pdf.string() + "' | tail -n 1"));
        std::string line;
        std::getline(fonts, line);
        const std::string emb = request.embed ? " yes " : " no ";
        EXPECT_NE(line.find(std::string(" ") + (type != nullptr ? type : face.simpleType) + " "),
                  std::string::npos)
            << line;
        EXPECT_NE(line.find(std::string(" ") + (composite ? request.pdffontsEncoding : "WinAnsi") + " "),
                  std::string::npos)
            << line;
        EXPECT_NE(line.find(emb), std::string::npos) << line;
        EXPECT_EQ(WithoutSpace(Testing::Output("pdftotext -enc UTF-8 '" + pdf.string() + "' -")),
                  WithoutSpace(composite ? std::string(face.text) : kSimpleText));
        for (const auto& [code, width] : shown.widths)
            EXPECT_EQ(WidthOf(made, number, code, composite), width) << "code " << code;
        if (request.embed) {
            const std::vector<int> counts = ExtractedGlyphCounts(pdf);
            ASSERT_EQ(counts.size(), 1u);
            // A simple font is subset to its 256 codes; a composite one
            // completed at once is embedded whole.
            if (composite)
                EXPECT_EQ(counts[0], shown.glyphs);
            else
                EXPECT_GT(counts[0], 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Debian, InstalledFontFiles, ::testing::ValuesIn(kFaces));

// A predefined CJK CMap: the codes are UCS-2, the CIDs those of Adobe-GB1,
// each found a glyph through the collection's Unicode values and the font's
// character map; the font is referenced, not embedded.
TEST(InstalledFontFiles, ChineseCMapOverATrueTypeCollection) {
    const std::string path = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
    if (!std::filesystem::exists(path) ||
        !Testing::Succeeds("{ command -v pdffonts && command -v qpdf; } >/dev/null"))
        GTEST_SKIP() << "needs fonts-wqy-zenhei, poppler-utils and qpdf";
    const CScratchFolder scratch;
    const std::u16string face = u"WenQuanYiZenHei";
    std::vector<unsigned short> faceName(face.begin(), face.end());
    faceName.push_back(0);
    CCreatorFonts made;
    CFont* font = made.Font(Testing::FileBytes(path), "UniGB-UCS2-H", false, false, faceName.data());
    ASSERT_NE(font, nullptr);
    AddPage(made.creator, font, "4E2D65875B574F53");  // 中文字体
    const int number = Number(font);
    made.Reread();
    const std::filesystem::path pdf = scratch.path / "cjk.pdf";
    std::ofstream(pdf, std::ios::binary) << made.written;
    EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + pdf.string() + "' >/dev/null 2>&1"));
    const std::string fonts = Testing::Output("pdffonts '" + pdf.string() + "' | tail -n 1");
    for (const char* column : {" CID TrueType ", " UniGB-UCS2-H ", " no "})
        EXPECT_NE(fonts.find(column), std::string::npos) << fonts;
    EXPECT_EQ(WithoutSpace(Testing::Output("pdftotext -enc UTF-8 '" + pdf.string() + "' -")), "中文字体");
    const CObjectPtr cid = made.Entry(number, "DescendantFonts")->GetAt(0);
    EXPECT_EQ(Testing::CreatorFonts::Text(cid->GetEntry("CIDSystemInfo")->GetEntry("Ordering")), "(GB1)");
    EXPECT_EQ(made.Entry(number, "ToUnicode"), nullptr);
    EXPECT_GT(cid->GetEntry("W")->GetSize(), 0);
}

// The fonts a document describes from installed fonts without embedding
// them, by their installed names.
struct TNamedFace {
    const char* name;
    const char* path;
    const char* simpleType;
    const char* compositeType;
    // poppler-utils show no CID font of CFF outlines that is not embedded.
    bool compositeShown = true;
};

const TNamedFace kNamedFaces[] = {
    {"DejaVuSans", "truetype/dejavu/DejaVuSans.ttf", "TrueType", "CID TrueType"},
    {"LiberationSerif", "truetype/liberation2/LiberationSerif-Regular.ttf", "TrueType", "CID TrueType"},
    {"NotoSans-Regular", "truetype/noto/NotoSans-Regular.ttf", "TrueType", "CID TrueType"},
    // The installed font of this name is the OpenType face, of CFF outlines.
    {"NimbusRoman-Regular", "opentype/urw-base35/NimbusRoman-Regular.otf", "Type 1", "CID Type 0", false},
};

struct TNamedRequest {
    const char* encoding;
    const char* pdffontsEncoding;
    bool rendered;  // compared with the font embedded
};

const TNamedRequest kNamedRequests[] = {
    {"WinAnsiEncoding", "WinAnsi", true},
    {"MacRomanEncoding", "MacRoman", false},
    {"StandardEncoding", "Custom", false},
    {"Identity-H", "Identity-H", true},
};

// The gray pixels of the page pdftoppm renders at 72 dpi, header left out.
std::string Pixels(const std::filesystem::path& pdf) {
    const std::filesystem::path image = pdf.parent_path() / "page";
    Testing::Output("pdftoppm -r 72 -gray -singlefile '" + pdf.string() + "' '" + image.string() + "'");
    const std::string pgm = Testing::FileBytes(image.string() + ".pgm");
    // "P5\n612 792\n255\n"
    std::size_t start = 0;
    for (int lines = 0; lines < 3 && start != std::string::npos; ++lines) start = pgm.find('\n', start) + 1;
    return start != std::string::npos && start <= pgm.size() ? pgm.substr(start) : std::string();
}

double DifferingShare(const std::string& one, const std::string& other) {
    if (one.size() != other.size() || one.empty()) return 1;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < one.size(); ++i) differing += one[i] != other[i] ? 1 : 0;
    return static_cast<double>(differing) / static_cast<double>(one.size());
}

class NonEmbeddedFonts : public ::testing::TestWithParam<TNamedFace> {};

TEST_P(NonEmbeddedFonts, ShownExtractedMeasuredAndRenderedAsEmbedded) {
    const TNamedFace& face = GetParam();
    const std::string path = std::string("/usr/share/fonts/") + face.path;
    if (!std::filesystem::exists(path) || !Testing::HasPython("fontTools.ttLib") ||
        !Testing::Succeeds("{ command -v pdffonts && command -v pdftoppm && command -v qpdf; } >/dev/null"))
        GTEST_SKIP() << "needs " << path << ", python3-fonttools, poppler-utils and qpdf";
    const CScratchFolder scratch;
    std::vector<unsigned short> name(face.name, face.name + std::strlen(face.name) + 1);
    for (const TNamedRequest& request : kNamedRequests) {
        SCOPED_TRACE(std::string(face.name) + " " + request.encoding);
        const bool composite = request.encoding[0] == 'I';
        const bool readable = !composite || face.compositeShown;
        const std::string text = composite ? "Hello þÿĀā" : "Hello World";
        const TShown shown = Shown(path, "-", composite, text);
        ASSERT_FALSE(shown.missing);
        std::string pixels[2];
        for (const bool embed : {false, true}) {
            if (embed && !request.rendered) continue;
            CCreatorFonts made;
            CFont* font = embed ? made.Font(Testing::FileBytes(path), request.encoding, false, true)
                                : made.creator.CreateNonEmbeddedFont(name.data(), request.encoding);
            ASSERT_NE(font, nullptr);
            AddPage(made.creator, font, shown.codes);
            const int number = Number(font);
            made.Reread();
            const std::filesystem::path pdf = scratch.path / "font.pdf";
            std::ofstream(pdf, std::ios::binary) << made.written;
            pixels[embed ? 1 : 0] = Pixels(pdf);
            if (embed) continue;
            EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + pdf.string() + "' >/dev/null 2>&1"));
            const std::string line = Testing::Output("pdffonts '" + pdf.string() + "' | tail -n 1");
            const char* type = composite ? face.compositeType : face.simpleType;
            for (const std::string& column :
                 {std::string(type), std::string(request.pdffontsEncoding), std::string("no")}) {
                EXPECT_NE(line.find(" " + column + " "), std::string::npos) << line;
            }
            if (readable) {
                EXPECT_EQ(WithoutSpace(Testing::Output("pdftotext -enc UTF-8 '" + pdf.string() + "' -")),
                          WithoutSpace(text));
            }
            for (const auto& [code, width] : shown.widths)
                EXPECT_EQ(WidthOf(made, number, code, composite), width) << "code " << code;
        }
        if (request.rendered && readable) {
            EXPECT_LE(DifferingShare(pixels[0], pixels[1]), 0.01);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Debian, NonEmbeddedFonts, ::testing::ValuesIn(kNamedFaces));

}  // namespace
}  // namespace PDF
