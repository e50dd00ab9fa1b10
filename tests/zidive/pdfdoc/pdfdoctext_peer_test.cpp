// Text objects written through the adapter's content generator on a new
// page, checked by peers (Debian packages qpdf, python3-pikepdf,
// mupdf-tools, poppler-utils, fonts-dejavu-core): a standard font and an
// embedded DejaVu Sans, the eight rendering modes (the clipping ones
// clipping a square painted after them), character and word spacing, half
// scaling, rise, TJ adjustments, two fragments of one font and size,
// knockout on and off and a dashed stroke; text refused for a number that
// is not finite and a fragment in a font of another document leave nothing
// in the content. qpdf finds the file sound;
// pdffonts lists both fonts, DejaVu Sans embedded; pikepdf reads the
// operators expected of each row; mutool draw -F stext puts each character
// where the fragment's matrix, advanced by the font model's widths, puts
// it; and pdftoppm and mutool draw the page as they draw it rewritten by
// pikepdf from the expected operators.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdfdoc/pdfdocgenerator.h"
#include "pdfdocadapters_fuzz.h"
#include "pdfdocpeer_support.h"
#include "python_support.h"
#include "radeze/bseerror.h"
#include "render_support.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/font/pdffont.h"
#include "zidive/pdfdoc/pdfdocpath.h"

namespace PDFDOC {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr double kWidth = 400, kHeight = 420;
constexpr double kOriginTolerance = 0.01;

using TFragments = std::vector<std::unique_ptr<DOC::CTextFragmentParams> >;

std::string Num(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string Hex(const std::string& codes) {
    std::string hex = "<";
    for (const unsigned char c : codes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return hex + ">";
}

// A glyph that a fragment shows and where it must stand, in page space.
struct TGlyph {
    char c;
    double x, y;
};

// The fonts of the page, their resource names, and the fragments' glyphs
// as the model's widths place them.
class CTextPage {
public:
    explicit CTextPage(CDocument& document) {
        static const unsigned short kHelvetica[] = {'H', 'e', 'l', 'v', 'e', 't', 'i', 'c', 'a', 0};
        m_helvetica =
            Fuzzing::AdaptFont(document.CreateStandardFont(kHelvetica, "WinAnsiEncoding"), document);
        m_dejaVu =
            Fuzzing::AdaptFont(document.CreateEmbeddedFont(PDF::Testing::Memory(ReadFile(kDejaVu)).Get(),
                                                           nullptr, "WinAnsiEncoding", false, true),
                               document);
        m_rgb = document.CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
    }

    DOC::IFont* Helvetica() { return m_helvetica.Get(); }
    DOC::IFont* DejaVu() { return m_dejaVu.Get(); }
    DOC::CPaint Rgb(double r, double g, double b) { return Paint(m_rgb, {r, g, b}); }

    // A fragment of runs (codes and the adjustment before them) at (x, y).
    std::unique_ptr<DOC::CTextFragmentParams> Fragment(DOC::IFont* font, double size, double x, double y,
                                                       std::vector<std::pair<std::string, double> > runs) {
        auto fragment = std::make_unique<DOC::CTextFragmentParams>(font, size);
        fragment->m_textMatrix = ZAZ::CTransformMatrix(1, 0, 0, 1, x, y);
        for (const auto& [codes, adjustment] : runs)
            fragment->m_text.Add(reinterpret_cast<const unsigned char*>(codes.data()), codes.size(),
                                 adjustment);
        return fragment;
    }

    // Where the glyphs of fragment stand: its matrix moved by each
    // advance, adjustments included, and raised by the rise.
    void Place(const DOC::CTextFragmentParams& fragment) {
        DOC::CGlyphMetrics<double> widths;
        fragment.m_pFont->GetGlyphWidths(widths);
        const DOC::CText& text = fragment.m_text;
        const double scale = fragment.m_dHorizontalScaling, size = fragment.m_dFontSize;
        double advance = 0;
        for (int i = 0; i < text.GetCount(); ++i) {
            if (static_cast<std::size_t>(i) < text.GetAdjustments().size())
                advance -= text.GetAdjustments()[i] / 1000 * size * scale;
            for (std::uint64_t k = 0; k < text.GetLength(i); ++k) {
                const unsigned char code = text.GetString(i)[k];
                const ZAZ::CTransformMatrix& m = fragment.m_textMatrix;
                const double rise = fragment.m_dTextRise;
                if (code != ' ')
                    m_glyphs.push_back({static_cast<char>(code), m.e + advance * m.a + rise * m.c,
                                        m.f + advance * m.b + rise * m.d});
                advance += (widths[code] / 1000 * size + fragment.m_dCharSpacing +
                            (code == ' ' ? fragment.m_dWordSpacing : 0)) *
                           scale;
            }
        }
    }

    std::vector<TGlyph> m_glyphs;

private:
    ZAZ::CObjectPtr<DOC::IFont> m_helvetica, m_dejaVu;
    DOC::IColorSpace* m_rgb;
};

// One row of the page: the text operator (and what follows it in the same
// save), and the operators pikepdf must read of it between q and Q.
struct CRow {
    std::string what;
    bool knockout;
    std::function<TFragments(CTextPage&, double y)> fragments;
    std::string expected;
};

// The square a clipping row paints after its text.
ZAZ::CObjectPtr<CPath> Band(double y) {
    ZAZ::CPath path;
    const double corners[][2] = {{10, y - 6}, {390, y - 6}, {390, y + 16}, {10, y + 16}};
    for (int i = 0; i < 4; ++i) {
        ZAZ::CVertex vertex;
        vertex.x = corners[i][0];
        vertex.y = corners[i][1];
        vertex.type = i == 0 ? ZAZ::CVertex::eMoveTo : i == 3 ? 0x81 : ZAZ::CVertex::eLineTo;
        path.Add(vertex);
    }
    return new CPath(path);
}
std::string BandOps(double y) {
    const std::string b = Num(y - 6), t = Num(y + 16);
    return "0.2 0.6 0.2 rg\n10 " + b + " m\n390 " + b + " l\n390 " + t + " l\n10 " + t + " l\nh\nf\n";
}

constexpr const char* kWords = "Text, Writer";

// The paints of each rendering mode, and the state they write.
struct TMode {
    bool fill, stroke, clip;
    const char* state;
};
const TMode kModes[] = {
    {true, false, false, "0.8 0.1 0.1 rg\n"},
    {false, true, false, "0.6 w\n[2 1] 0 d\n0.1 0.1 0.8 RG\n"},
    {true, true, false, "0.6 w\n[2 1] 0 d\n0.1 0.1 0.8 RG\n0.8 0.1 0.1 rg\n"},
    {false, false, false, ""},
    {true, false, true, "0.8 0.1 0.1 rg\n"},
    {false, true, true, "0.6 w\n[2 1] 0 d\n0.1 0.1 0.8 RG\n"},
    {true, true, true, "0.6 w\n[2 1] 0 d\n0.1 0.1 0.8 RG\n0.8 0.1 0.1 rg\n"},
    {false, false, true, ""},
};

std::vector<CRow> Rows() {
    std::vector<CRow> rows;
    for (int mode = 0; mode < 8; ++mode) {
        const TMode& m = kModes[mode];
        rows.push_back({"mode " + std::to_string(mode), false,
                        [m](CTextPage& page, double y) {
                            TFragments list;
                            list.push_back(page.Fragment(page.Helvetica(), 18, 20, y, {{kWords, 0}}));
                            DOC::CTextFragmentParams& f = *list.back();
                            if (m.fill) f.m_fill.m_paint = page.Rgb(0.8, 0.1, 0.1);
                            if (m.stroke) {
                                f.m_stroke.m_paint = page.Rgb(0.1, 0.1, 0.8);
                                f.m_stroke.m_shape.m_dLineWidth = 0.6;
                                f.m_stroke.m_shape.m_dashArray = {2, 1};
                            }
                            f.m_bClip = m.clip;
                            return list;
                        },
                        "BT\n" + std::string(m.state) + "/F{helvetica} 18 Tf\n" +
                            (mode == 0 ? "" : std::to_string(mode) + " Tr\n") + "20 {y} Td\n" + Hex(kWords) +
                            " Tj\nET\n" + (m.clip ? "{band}" : "")});
    }
    rows.push_back(
        {"spacing", false,
         [](CTextPage& page, double y) {
             TFragments list;
             list.push_back(page.Fragment(page.Helvetica(), 14, 20, y, {{"a b c", 0}}));
             list.back()->m_dCharSpacing = 2;
             list.back()->m_dWordSpacing = 5;
             list.back()->m_dHorizontalScaling = 0.5;
             list.back()->m_fill.m_paint = page.Rgb(0, 0, 0);
             return list;
         },
         "BT\n0 0 0 rg\n/F{helvetica} 14 Tf\n2 Tc\n5 Tw\n50 Tz\n20 {y} Td\n" + Hex("a b c") + " Tj\nET\n"});
    rows.push_back({"rise, one Tf for two fragments", false,
                    [](CTextPage& page, double y) {
                        TFragments list;
                        list.push_back(page.Fragment(page.Helvetica(), 14, 20, y, {{"low", 0}}));
                        list.push_back(page.Fragment(page.Helvetica(), 14, 120, y, {{"high", 0}}));
                        list.back()->m_dTextRise = 4;
                        for (auto& f : list) f->m_fill.m_paint = page.Rgb(0, 0, 0);
                        return list;
                    },
                    "BT\n0 0 0 rg\n/F{helvetica} 14 Tf\n20 {y} Td\n" + Hex("low") + " Tj\n4 Ts\n100 0 Td\n" +
                        Hex("high") + " Tj\nET\n"});
    rows.push_back({"adjustments, knockout on", true,
                    [](CTextPage& page, double y) {
                        TFragments list;
                        list.push_back(page.Fragment(page.DejaVu(), 16, 20, y,
                                                     {{"AV", -300}, {"A", 0}, {"WAVE", 250}, {"!", -80}}));
                        list.back()->m_fill.m_paint = page.Rgb(0.2, 0.2, 0.2);
                        return list;
                    },
                    "BT\n0.2 0.2 0.2 rg\n/F{dejavu} 16 Tf\n20 {y} Td\n[<> -300 " + Hex("AVA") + " 250 " +
                        Hex("WAVE") + " -80 " + Hex("!") + "] TJ\nET\n"});
    rows.push_back(
        {"embedded font, knockout off", false,
         [](CTextPage& page, double y) {
             TFragments list;
             list.push_back(page.Fragment(page.DejaVu(), 16, 20, y, {{"Quick brown fox", 0}}));
             list.back()->m_fill.m_paint = page.Rgb(0.1, 0.4, 0.1);
             return list;
         },
         "BT\n0.1 0.4 0.1 rg\n/F{dejavu} 16 Tf\n20 {y} Td\n" + Hex("Quick brown fox") + " Tj\nET\n"});
    return rows;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// mutool's characters of page 1 in page space, spaces left out.
std::vector<TGlyph> PeerGlyphs(const std::string& pdf) {
    const std::string xml = PDF::Testing::Output("mutool draw -q -F stext -o - '" + pdf + "' 1 2>/dev/null");
    static const std::regex kChar(R"re(<char [^>]* x="([-0-9.e]+)" y="([-0-9.e]+)"[^>]* c="([^"]*)")re");
    std::vector<TGlyph> glyphs;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), kChar); it != std::sregex_iterator(); ++it) {
        const std::string c = (*it)[3];
        if (c.size() == 1 && c[0] != ' ')
            glyphs.push_back({c[0], std::stod((*it)[1]), kHeight - std::stod((*it)[2])});
    }
    return glyphs;
}

TEST(AdapterGeneratorPeer, TextAsPeersReadPlaceAndDrawIt) {
    if (!HasPeers() || !fs::exists(kDejaVu))
        GTEST_SKIP() << "needs python3-pikepdf, qpdf, mupdf-tools, poppler-utils and fonts-dejavu-core";
    CNewPage page(ZAZ::CRect(0, 0, kWidth, kHeight));
    CTextPage text(*page.document);
    ASSERT_NE(text.DejaVu(), nullptr);
    const std::vector<CRow> rows = Rows();
    std::string expected;
    {
        CContentGenerator& generator = page.Generator();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const double y = kHeight - 30 - 28 * static_cast<double>(i);
            generator.Append(DOC::COperator(DOC::COperator::eSave));
            auto params = std::make_unique<DOC::CPaintTextParams>(rows[i].knockout);
            params->m_fragments = rows[i].fragments(text, y);
            for (const auto& fragment : params->m_fragments) text.Place(*fragment);
            generator.Append(DOC::COperator(std::move(params)));
            const bool clips = rows[i].expected.find("{band}") != std::string::npos;
            if (clips) {
                auto band = std::make_unique<DOC::CPaintPathParams>(Band(y).Get());
                band->m_fill.m_paint = text.Rgb(0.2, 0.6, 0.2);
                generator.Append(DOC::COperator(std::move(band)));
            }
            generator.Append(DOC::COperator(DOC::COperator::eRestore));
            std::string row = Replace(Replace(rows[i].expected, "{y}", Num(y)), "{band}", BandOps(y));
            expected += "q\n" + std::string(rows[i].knockout ? "" : "{tk}") + row + "Q\n";
        }
        // Refused: a number that is not finite, which leaves the content as
        // it was; left out: a fragment in a font of another document.
        CNewPage other(ZAZ::CRect(0, 0, kWidth, kHeight));
        CTextPage foreign(*other.document);
        for (const double number : {NAN, INFINITY}) {
            auto params = std::make_unique<DOC::CPaintTextParams>(true);
            params->m_fragments.push_back(text.Fragment(text.Helvetica(), number, 20, 20, {{"refused", 0}}));
            EXPECT_THROW(generator.Append(DOC::COperator(std::move(params))), const ZAZ::CError*);
        }
        auto params = std::make_unique<DOC::CPaintTextParams>(true);
        params->m_fragments.push_back(foreign.Fragment(foreign.Helvetica(), 12, 20, 20, {{"foreign", 0}}));
        generator.Append(DOC::COperator(std::move(params)));
        expected += "BT\nET\n";
    }
    const std::string file = page.Close();
    EXPECT_TRUE(PDF::Testing::QpdfAccepts(file));

    const CPeerCheck peers("textpage", file);
    const std::string read = peers.Read();
    // pdffonts: name, type, encoding, then emb, sub and uni.
    const std::string fonts = PDF::Testing::Output("pdffonts '" + peers.Path("written.pdf") + "' 2>&1");
    EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(\nHelvetica +Type 1 +WinAnsi +no )"))) << fonts;
    EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(\nDejaVuSans +TrueType +WinAnsi +yes )"))) << fonts;
    // The resource names are the writer's, taken from what it wrote: the
    // fonts', and in turn those of the states that switch knockout off,
    // which each save's end switches on again.
    std::smatch name;
    for (const auto& [key, pattern] :
         {std::pair<const char*, const char*>{"{helvetica}", "/F([0-9]+) 18"}, {"{dejavu}", "/F([0-9]+) 16"}})
        expected =
            Replace(expected, key, std::regex_search(read, name, std::regex(pattern)) ? name[1].str() : "?");
    const std::regex state("(/GS[0-9]+) gs\n");
    for (auto it = std::sregex_iterator(read.begin(), read.end(), state); it != std::sregex_iterator();
         ++it) {
        const std::size_t at = expected.find("{tk}");
        if (at != std::string::npos) expected.replace(at, 4, (*it)[0].str());
    }
    const std::vector<TGlyph> peer = PeerGlyphs(peers.Path("written.pdf"));
    ASSERT_FALSE(text.m_glyphs.empty());
    for (const TGlyph& glyph : text.m_glyphs) {
        const bool found = std::any_of(peer.begin(), peer.end(), [&](const TGlyph& other) {
            return other.c == glyph.c && std::fabs(other.x - glyph.x) <= kOriginTolerance &&
                   std::fabs(other.y - glyph.y) <= kOriginTolerance;
        });
        EXPECT_TRUE(found) << glyph.c << " at " << glyph.x << ", " << glyph.y;
    }

    peers.Compare(read, expected);
}

}  // namespace
}  // namespace PDFDOC
