// Fonts made by the adapter document, shown on pages whose text content
// pikepdf writes and read back by peers: a simple TrueType font embedded and
// not, a CID TrueType font with a CIDToGIDMap, a CID-keyed CFF font, an
// OpenType CFF font and a Type 3 font whose d0 and d1 glyphs are drawn
// through their own content generators. The programs, metrics and widths are
// those the adapters read from tests/data/pdfdoc/fonts.pdf, as a copy would
// pass them. qpdf finds the file sound, pdffonts lists the fonts, pdftotext
// gives their text, pdftoppm and mutool draw the page alike, fontTools opens
// every embedded program, and the adapters read the widths and vertical
// metrics back as they were given.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pdfdoc/pdfdocgenerator.h"
#include "pdfdoc_support.h"
#include "pdfdocpeer_support.h"
#include "python_support.h"
#include "render_support.h"
#include "tool_support.h"
#include "zidive/font/pdffont.h"
#include "zidive/pdfdoc/pdfdoccmapencoding.h"
#include "zidive/pdfdoc/pdfdocencoding.h"
#include "zidive/pdfdoc/pdfdocfont.h"
#include "zidive/pdfdoc/pdfdocpath.h"
#include "zidive/pdfdoc/pdfdoctype3font.h"

namespace PDFDOC {
namespace {

namespace fs = std::filesystem;
using namespace Testing;

using TWidths = DOC::CGlyphMetrics<double>;
using TVertical = DOC::CGlyphMetrics<DOC::CVerticalGlyphMetric>;
using TText = ZAZ::CBasicString<unsigned short>;

TText Text(const char* ascii) {
    TText text;
    for (const char* c = ascii; *c != 0; ++c) text += static_cast<unsigned short>(*c);
    return text;
}

// The glyph of each character of the cut DejaVu Sans of fonts.pdf.
constexpr const char* kGlyphs = R"(
import io, sys, pikepdf
from fontTools.ttLib import TTFont
pdf = pikepdf.open(sys.argv[1])
program = pdf.pages[0].Resources.Font.TT.FontDescriptor.FontFile2.read_bytes()
font = TTFont(io.BytesIO(program))
cmap = font.getBestCmap()
for c in sys.argv[2]:
    print(ord(c), font.getGlyphID(cmap[ord(c)]))
)";

// Adds the fonts (by object number) to the Font resources of the pages, and
// writes each page's text: one line of "NAME HEX" per text, each shown on a
// line of its own.
constexpr const char* kWritePages = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for page, spec in zip(pdf.pages, sys.argv[2:]):
    fonts = pikepdf.Dictionary()
    content = b''
    y = 370
    for entry in spec.split(','):
        name, number, hexcodes = entry.split(':')
        fonts[pikepdf.Name('/' + name)] = pdf.get_object(int(number), 0)
        content += b'BT /%s 24 Tf 40 %d Td <%s> Tj ET\n' % (name.encode(), y, hexcodes.encode())
        y -= 70
    page.Resources = pikepdf.Dictionary(Font=fonts)
    page.Contents = pdf.make_stream(content)
pdf.save(sys.argv[1] + '.out.pdf', static_id=True)
)";

std::string ToUnicode(const std::map<unsigned, unsigned>& codes, int bytes) {
    std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test def\n"
        "1 begincodespacerange <" +
        std::string(bytes == 1 ? "00> <FF" : "0000> <FFFF") + "> endcodespacerange\n" +
        std::to_string(codes.size()) + " beginbfchar\n";
    char line[64];
    for (const auto& [code, unicode] : codes) {
        std::snprintf(line, sizeof line, bytes == 1 ? "<%02X> <%04X>\n" : "<%04X> <%04X>\n", code, unicode);
        cmap += line;
    }
    return cmap + "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end\n";
}

std::string Hex(const std::vector<unsigned>& codes, int bytes) {
    std::string text;
    char digits[8];
    for (const unsigned code : codes) {
        std::snprintf(digits, sizeof digits, bytes == 1 ? "%02X" : "%04X", code);
        text += digits;
    }
    return text;
}

int ObjectOf(DOC::IFont& font) {
    return dynamic_cast<CFont&>(font).GetPdfFont()->Get()->GetObjNumber();
}

struct CSource {
    ZAZ::CObjectPtr<CDocument> document = OpenBytes(DataFile("pdfdoc/fonts.pdf"));
    ZAZ::CObjectPtr<CPage> page = document->GetPage(1);
    ZAZ::CObjectPtr<CFont> Font(const char* name) {
        PDF::CFont* font = page->GetResources(false)->GetFont(document.Get(), name);
        return document->CreateFont(font, document.Get(), CGraphicsState(document.Get()), false, nullptr);
    }
};

// Each glyph: a square, red in the coloured d0 glyph a, in the colour where
// it is shown in the d1 glyph b.
void DrawGlyph(CDocument& document, DOC::IType3Font& font, const char* name, bool colored) {
    const ZAZ::CObjectPtr<DOC::ICharProc> glyph =
        document.CreateCharProc(name, colored, 600, ZAZ::CRect(0, 0, 500, 500));
    ASSERT_NE(glyph, nullptr);
    font.AddCharProc(glyph.Get());
    const auto generator = glyph->GetContentGenerator(nullptr);
    ZAZ::CPath square;
    const struct {
        double x, y;
        std::uint8_t type;
    } corners[] = {{50, 0, 0}, {450, 0, 1}, {450, 500, 1}, {50, 500, 0x81}};
    for (const auto& corner : corners) {
        ZAZ::CVertex vertex;
        vertex.x = corner.x;
        vertex.y = corner.y;
        vertex.type = corner.type;
        square.Add(vertex);
    }
    DOC::CPaintPathParams params(new CPath(square));
    // Uncoloured content fills in black, the colour where it is shown.
    params.m_fill.m_paint = colored
                                ? Paint(document.CreateColorSpace(DOC::IColorSpace::eDeviceRGB), {1, 0, 0})
                                : Paint(document.CreateColorSpace(DOC::IColorSpace::eDeviceGray), {0});
    generator->Append(DOC::COperator(std::make_unique<DOC::CPaintPathParams>(std::move(params))));
}

TEST(FontCreationPeers, CreatedFontsReadBackThroughPeers) {
    if (!HasPeers() || !PDF::Testing::HasPython("fontTools") || !PDF::Testing::Succeeds("pdffonts -v"))
        GTEST_SKIP() << "needs pikepdf, fontTools, qpdf, mutool and poppler-utils";
    CSource source;
    CNewPage target(ZAZ::CRect(0, 0, 420, 420));
    CDocument& document = *target.document;
    const ZAZ::CObjectPtr<DOC::IPage> second = document.AppendNewPage(ZAZ::CRect(0, 0, 420, 420));
    const auto winAnsi =
        document.CreatePredefinedSimpleEncoding(DOC::IPredefinedSimpleEncoding::eWinAnsiEncoding);

    // The simple fonts take what the adapters read from fonts.pdf.
    const auto simple = [&](const char* from, const char* name, DOC::IStreamFont::TFormat format,
                            bool embed) {
        ZAZ::CObjectPtr<CFont> font = source.Font(from);
        DOC::CFontMetrics metrics;
        font->GetMetrics(metrics);
        TWidths widths;
        font->GetGlyphWidths(widths);
        auto program = dynamic_cast<CStreamFont&>(*font).GetFontFile();
        auto made = document.CreateSimpleFont(Text(name), metrics, winAnsi.Get(), nullptr, format,
                                              program.Get(), widths, embed);
        EXPECT_NE(made, nullptr) << from;
        TWidths read;
        made->GetGlyphWidths(read);
        for (unsigned code = 0; code < 256; ++code)
            EXPECT_EQ(read[code], widths[code]) << from << " " << code;
        return made;
    };
    const auto trueType = simple("TT", "DejaVuSans", DOC::IStreamFont::eTrueType, true);
    const auto notEmbedded = simple("TT", "DejaVuSans", DOC::IStreamFont::eTrueType, false);
    const auto openType = simple("O1", "NimbusSans-Regular", DOC::IStreamFont::eOpenTypeCFF, true);

    // The CID TrueType font shows CIDs that are Unicode values through the
    // glyphs fontTools finds for them.
    DOC::CCidSystemInfo identity{"Adobe", "Identity", 0};
    const auto identityH = document.CreateStandardCmapEncoding("Identity-H", identity);
    std::map<unsigned, unsigned> hello;
    std::istringstream glyphLines(
        PDF::Testing::RunPython(kGlyphs, "'" + DataPath("pdfdoc/fonts.pdf").string() + "' Helo"));
    std::vector<unsigned short> cidToGid(128, 0);
    for (unsigned cid, gid; glyphLines >> cid >> gid;) {
        cidToGid[cid] = static_cast<unsigned short>(gid);
        hello[cid] = cid;
    }
    ASSERT_EQ(hello.size(), 4u);
    TWidths cidWidths(1000);
    cidWidths.AddConstantRange('H', 1, 752);
    cidWidths.AddExplicitRange('e', 8, std::vector<double>{615, 0, 0, 0, 0, 0, 0, 278}.data());
    cidWidths.AddConstantRange('o', 1, 612);
    TVertical vertical({-900, 0, 800});
    vertical.AddConstantRange('H', 1, {-1000, 376, 880});
    const auto helloMap = document.CreateToUnicode(PDF::Testing::Memory(ToUnicode(hello, 2)).Get(), nullptr);
    ZAZ::CObjectPtr<CFont> tt = source.Font("TT");
    const auto cidTrueType = document.CreateCidFont(
        Text("DejaVuSans"), DOC::CFontMetrics(), identityH.Get(), helloMap.Get(), DOC::IStreamFont::eTrueType,
        dynamic_cast<CStreamFont&>(*tt).GetFontFile().Get(), cidWidths, vertical, identity,
        ZAZ::CSlice<const unsigned short>(cidToGid.data(), cidToGid.size()), true);
    ASSERT_NE(cidTrueType, nullptr);

    // The CID-keyed CFF font of Noto Sans CJK keeps its CIDs.
    ZAZ::CObjectPtr<CFont> k0 = source.Font("K0");
    auto& k0Font = dynamic_cast<CCidKeyedFont&>(*k0);
    DOC::CFontMetrics cjkMetrics;
    k0->GetMetrics(cjkMetrics);
    TWidths cjkWidths;
    k0->GetGlyphWidths(cjkWidths);
    TVertical cjkVertical;
    k0Font.GetVerticalGlyphMetrics(cjkVertical);
    DOC::CCidSystemInfo cjkInfo;
    k0Font.GetCidSystemInfo(cjkInfo);
    const std::map<unsigned, unsigned> kanji = {
        {24227, 0x6F22}, {15364, 0x5B57}, {1470, 0x304B}, {1501, 0x306A}};
    const auto kanjiMap = document.CreateToUnicode(PDF::Testing::Memory(ToUnicode(kanji, 2)).Get(), nullptr);
    const auto cidCff =
        document.CreateCidFont(Text("NotoSansCJKjp-Regular"), cjkMetrics, identityH.Get(), kanjiMap.Get(),
                               DOC::IStreamFont::eCFF, k0Font.GetFontFile().Get(), cjkWidths, cjkVertical,
                               cjkInfo, ZAZ::CSlice<const unsigned short>(), true);
    ASSERT_NE(cidCff, nullptr);
    for (auto* made : {&*cidTrueType, &*cidCff}) {
        const bool cff = made == cidCff.Get();
        TWidths read;
        made->GetGlyphWidths(read);
        TVertical readVertical;
        made->GetVerticalGlyphMetrics(readVertical);
        for (const unsigned cid : {0u, 72u, 101u, 102u, 108u, 111u, 1470u, 24227u, 65535u}) {
            EXPECT_EQ(read[cid], (cff ? cjkWidths : cidWidths)[cid]) << cid;
            EXPECT_EQ(readVertical[cid], (cff ? cjkVertical : vertical)[cid]) << cid;
        }
    }

    // The Type 3 font's glyphs are written through their own generators.
    const char* names[256] = {};
    names[97] = "a";
    names[98] = "b";
    const auto differences = document.CreateDifferenceEncoding(names, nullptr);
    const auto type3 = document.CreateType3Font(
        Text("Squares"), DOC::CFontMetrics(), differences.Get(), nullptr,
        [] {
            TWidths widths;
            widths.AddExplicitRange('a', 2, std::vector<double>{600, 600}.data());
            return widths;
        }(),
        ZAZ::CRect(0, 0, 500, 500), ZAZ::CTransformMatrix(0.001, 0, 0, 0.001, 0, 0));
    ASSERT_NE(type3, nullptr);
    DrawGlyph(document, *type3, "a", true);
    DrawGlyph(document, *type3, "b", false);

    const std::vector<DOC::IFont*> made = {trueType.Get(),    notEmbedded.Get(), openType.Get(),
                                           cidTrueType.Get(), cidCff.Get(),      type3.Get()};
    for (DOC::IFont* font : made) font->Finalize();
    const std::string pages =
        "'TT:" + std::to_string(ObjectOf(*trueType)) + ":" + Hex({'H', 'e', 'l', 'l', 'o'}, 1) +
        ",CT:" + std::to_string(ObjectOf(*cidTrueType)) + ":" + Hex({'H', 'e', 'l', 'l', 'o'}, 2) +
        ",CC:" + std::to_string(ObjectOf(*cidCff)) + ":" + Hex({24227, 15364, 1470, 1501}, 2) +
        ",OT:" + std::to_string(ObjectOf(*openType)) + ":" + Hex({'O', 't', 'f'}, 1) +
        ",T3:" + std::to_string(ObjectOf(*type3)) + ":" + Hex({'a', 'b', 'a'}, 1) +
        "' 'NE:" + std::to_string(ObjectOf(*notEmbedded)) + ":" + Hex({'H', 'e', 'l', 'l', 'o'}, 1) + "'";
    document.Finalize();
    second->Finalize();
    const std::string written = target.Close();
    CPeerCheck check("fontcreation", written);
    PDF::Testing::RunPython(kWritePages, "'" + check.Path("written.pdf") + "' " + pages);
    const std::string file = check.Path("written.pdf.out.pdf");
    const std::string bytes = ReadFile(file);
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(PDF::Testing::QpdfAccepts(bytes));

    // name, type, emb, sub, uni of each font.
    std::istringstream rows(PDF::Testing::Output("pdffonts -l 2 '" + file + "'"));
    std::string row;
    std::vector<std::string> listed;
    for (int line = 0; std::getline(rows, row); ++line) {
        if (line < 2) continue;
        std::istringstream words(row);
        std::vector<std::string> columns{std::istream_iterator<std::string>(words), {}};
        // The type may be two words; the last five columns are fixed.
        if (columns.size() < 7) continue;
        const std::size_t n = columns.size();
        std::string type;
        for (std::size_t i = 1; i + 6 < n; ++i) type += (type.empty() ? "" : " ") + columns[i];
        listed.push_back(columns[0] + "|" + type + "|" + columns[n - 5] + "|" + columns[n - 4] + "|" +
                         columns[n - 3]);
    }
    std::sort(listed.begin(), listed.end());
    std::string sorted;
    for (const std::string& line : listed) sorted += line + "\n";
    EXPECT_EQ(sorted,
              "DejaVuSans|CID TrueType|yes|no|yes\n"
              "DejaVuSans|TrueType|no|no|no\n"
              "DejaVuSans|TrueType|yes|no|no\n"
              "NimbusSans-Regular|Type 1C (OT)|yes|no|no\n"
              "NotoSansCJKjp-Regular|CID Type 0C|yes|no|yes\n"
              "[none]|Type 3|yes|no|no\n");

    // Each text on a line of its own, the second page's after the first's.
    std::istringstream text(PDF::Testing::Output("pdftotext -layout '" + file + "' -"));
    std::string lines;
    for (std::string line; std::getline(text, line);) {
        line.erase(0, line.find_first_not_of(" \f"));
        if (!line.empty()) lines += line + "|";
    }
    EXPECT_EQ(lines, "Hello|Hello|漢字かな|Otf|aba|Hello|");

    const auto poppler = PDF::Testing::Render(PDF::Testing::TRenderer::ePoppler, bytes);
    const auto mutool = PDF::Testing::Render(PDF::Testing::TRenderer::eMutool, bytes);
    ASSERT_TRUE(poppler && mutool);
    EXPECT_LE(DifferingShare(*poppler, *mutool), 0.005);

    // fontTools opens every embedded program.
    std::istringstream readings(PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" +
                                                     DataPath("pdfdoc/font_readings.py").string() + "' '" +
                                                     file + "'"));
    int programs = 0;
    for (std::string reading; std::getline(readings, reading);) {
        if (reading.find(" file ") == std::string::npos) continue;
        ++programs;
        EXPECT_EQ(reading.substr(reading.size() - 2), " 1") << reading;
    }
    EXPECT_EQ(programs, 4);
}

// A TrueType program cut within its table directory does not parse: it is
// kept as it came, and the page's text still reads. (One cut within its
// glyphs parses, and is written as the reader repairs it.)
TEST(FontCreationPeers, TruncatedTrueTypeProgramIsKept) {
    if (!HasPeers() || !PDF::Testing::Succeeds("pdftotext -v"))
        GTEST_SKIP() << "needs pikepdf, qpdf and poppler";
    CSource source;
    ZAZ::CObjectPtr<CFont> tt = source.Font("TT");
    DOC::CFontMetrics metrics;
    tt->GetMetrics(metrics);
    TWidths widths;
    tt->GetGlyphWidths(widths);
    const std::string program = PDF::Testing::ReadAll(dynamic_cast<CStreamFont&>(*tt).GetFontFile().Get());
    const std::string truncated = program.substr(0, 200);
    CNewPage target(ZAZ::CRect(0, 0, 420, 420));
    const auto winAnsi =
        target.document->CreatePredefinedSimpleEncoding(DOC::IPredefinedSimpleEncoding::eWinAnsiEncoding);
    const auto font = target.document->CreateSimpleFont(Text("DejaVuSans"), metrics, winAnsi.Get(), nullptr,
                                                        DOC::IStreamFont::eTrueType,
                                                        PDF::Testing::Memory(truncated).Get(), widths, true);
    ASSERT_NE(font, nullptr);
    font->Finalize();
    const std::string pages =
        "'TT:" + std::to_string(ObjectOf(*font)) + ":" + Hex({'H', 'e', 'l', 'l', 'o'}, 1) + "'";
    CPeerCheck check("truncatedfont", target.Close());
    PDF::Testing::RunPython(kWritePages, "'" + check.Path("written.pdf") + "' " + pages);
    const std::string file = check.Path("written.pdf.out.pdf");
    EXPECT_TRUE(PDF::Testing::QpdfAccepts(ReadFile(file)));
    const std::string kept = PDF::Testing::RunPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
stream = pdf.pages[0].Resources.Font.TT.FontDescriptor.FontFile2
sys.stdout.write('%d %d %s' % (len(stream.read_bytes()), int(stream.Length1), stream.Filter))
)",
                                                     "'" + file + "'");
    EXPECT_EQ(kept,
              std::to_string(truncated.size()) + " " + std::to_string(truncated.size()) + " /FlateDecode");
    const std::string bytes = PDF::Testing::RunPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
sys.stdout.write(pdf.pages[0].Resources.Font.TT.FontDescriptor.FontFile2.read_bytes().hex())
)",
                                                      "'" + file + "'");
    EXPECT_EQ(bytes, Testing::Hex(PDF::Testing::Memory(truncated)));
    std::string text = PDF::Testing::Output("pdftotext '" + file + "' -");
    EXPECT_EQ(text.substr(0, text.find_first_of("\n\f")), "Hello");
}

}  // namespace
}  // namespace PDFDOC
