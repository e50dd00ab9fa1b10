/*
 * Checks the layout and drawing of annotation appearances by comparing them with exact numbers and
 * exact content streams. A test drives the generator inside a CDrawing, which writes into a memory
 * stream and fills a shared resource dictionary. Layout results are read either directly from the
 * generator, before anything is parsed, or by ending the stream and parsing it back with
 * CShownText to learn which strings are shown and where. Further tests cover default appearance
 * strings, line endings, the opacity wrapper built around a form, and bounding boxes of coordinate
 * lists.
 */
#include "annotation/pdfapgenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "annotation_support.h"
#include "content/pdfcontentparser.h"
#include "object/pdfvalueaccess.h"
#include "python_support.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::CAnnotatedDocument;
using Testing::CUpdatedDocument;

// Index into g_StandardFont. The widths and positions expected below rest on this entry having
// Helvetica's metrics, so a reordered table would break them.
constexpr int kHelvetica = 4;

// Widens each char to one unit and does not decode UTF-8, so the texts have to be ASCII. The added
// zero ends the string for callers that pass only data(). When called inside an argument list, the
// buffer lives until that full statement ends.
std::vector<unsigned short> Utf16(const std::string& text) {
    std::vector<unsigned short> units(text.begin(), text.end());
    units.push_back(0);
    return units;
}

// A form's content written by a generator over its own resources.
struct CDrawing {
    // The generator receives resources and stream.Get(), so both have to be constructed by then.
    // Members are initialized in declaration order, which makes generator's place as the last
    // field essential.
    CDrawing(CDocument& document, const CRect& box)
        : form(document.CreateForm(box)), generator(&document, resources, stream.Get(), false) {
        // The form and the generator share one dictionary, so a test can look up in resources what
        // the generator entered while drawing.
        form->AddEntry("Resources", resources);
    }
    // Ends the generator's stream before rewinding and reading it, so it belongs after the last
    // drawing call whose output matters. The tests call it at most once per drawing, either
    // directly or through Shown.
    std::string Content() {
        generator.EndStream();
        stream->Reset();
        return Testing::ReadAll(stream.Get());
    }

    // Keep these three ahead of generator: its constructor arguments are taken from them.
    CObjectPtr form;
    CObjectPtr resources{new CDictionaryObject()};
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream{new ZAZ::CMemoryStream()};
    CAPGenerator generator;
};

// The strings a content shows, each with the text position it starts at.
class CShownText : public CContentParser {
public:
    struct TShown {
        std::string text;
        double x, y;
    };
    CShownText(CDocument* document, IByteStream* stream) : CContentParser(document, stream, CRect(), 0) {}
    // Takes the position from the text matrix before the base class handles the string, because
    // showing text moves the position on and the end would be recorded instead of the start. Only
    // the matrix's translation is read; no page transformation is applied.
    void OnText(const CString& text) override {
        shown.push_back({std::string(text.ToStringView()), m_gs.m_textMatrix.e, m_gs.m_textMatrix.f});
        CContentParser::OnText(text);
    }
    std::vector<TShown> shown;
};

// Finishes the drawing through Content and then parses the result with the drawing's own
// resources, so that font names in the content resolve to the fonts the generator added. Strings
// come back in the order in which the content shows them.
std::vector<CShownText::TShown> Shown(CDocument& document, CDrawing& drawing) {
    const std::string content = drawing.Content();
    CShownText parser(&document, Testing::Memory(content).Get());
    CParserContext context(&document, drawing.resources);
    parser.ParseContent(&context, false);
    return parser.shown;
}

// Formats each line as start index, character count and width to two decimals, with a space
// between lines. For "ab\r\ncd" the second line reads "4,2,10.56": the carriage return and line
// feed take indices 2 and 3, and c and d measure 5.00 and 5.56.
std::string Lines(const CAPGenerator& generator) {
    std::string text;
    char line[64];
    for (const CAPGenerator::TLine& l : generator.GetLines()) {
        std::snprintf(line, sizeof line, "%s%d,%d,%.2f", text.empty() ? "" : " ", l.first, l.count, l.width);
        text += line;
    }
    return text;
}

CAnnotatedDocument PlainDocument() {
    return CAnnotatedDocument(Testing::AnnotatedFile("[]", {}));
}

// Helvetica at 10: a 5.56, b 5.56, m 8.33, space 2.78; the margin is 1.95
// on each side.
TEST(APGenerator, LinesOfALayoutPass) {
    // The usable width is the rectangle's width less 3.90 for both margins. At 40 that leaves
    // 36.10, while "aaa bbb" needs 16.68 + 2.78 + 16.68 = 36.14, so it wraps by a hair. At 30 it
    // leaves 26.10, enough for three m at 24.99 but not for four at 33.32.
    const struct {
        const char* text;
        bool multiline;
        double width;
        const char* lines;
    } cases[] = {
        {"Hello", false, 100, "0,5,22.78"},
        {"ab\r\ncd", false, 100, "0,2,11.12 4,2,10.56"},
        {"a\n\nb", false, 100, "0,1,5.56 2,0,0.00 3,1,5.56"},
        {"a\n", false, 100, "0,1,5.56"},
        {"a\rb\n", true, 100, "0,1,5.56 2,1,5.56"},
        // Single-line text is never wrapped.
        {"aaa bbb aaa", false, 40, "0,11,55.60"},
        // Words wrap at the space before the one that does not fit.
        {"aaa bbb aaa", true, 40, "0,3,16.68 4,3,16.68 8,3,16.68"},
        // A word longer than the line is cut, each piece with its width.
        {"mmmm", true, 30, "0,3,24.99 3,1,8.33"},
        // A character wider than the line stands alone.
        {"mm", true, 10, "0,1,8.33 1,1,8.33"},
        // The space at which a line breaks starts no line; a second one does.
        {"mmm  mm", true, 30, "0,3,24.99 4,3,19.44"},
        // An explicit break keeps the trailing spaces' width.
        {"ab  \ncd", true, 100, "0,4,16.68 5,2,10.56"},
        {"", true, 100, ""},
    };
    for (const auto& c : cases) {
        // A fresh document for each case keeps fonts and objects made by one case out of the next.
        CAnnotatedDocument file = PlainDocument();
        ASSERT_TRUE(file.opened);
        CDrawing drawing(file.document, CRect(0, 0, c.width, 100));
        ASSERT_NE(drawing.generator.SetFont(&g_StandardFont[kHelvetica], nullptr, -1), nullptr);
        drawing.generator.SetFontSize(10);
        // Runs the layout pass directly at the fixed size of 10, so the line list can be checked
        // without automatic sizing or any written output. A final line break starts no further
        // line, whereas two breaks in a row leave an empty line between them.
        drawing.generator.TryLayoutText(CRect(0, 0, c.width, 100), Utf16(c.text).data(), c.multiline, false);
        EXPECT_EQ(Lines(drawing.generator), c.lines) << c.text;
    }
}

TEST(APGenerator, AutomaticSize) {
    // For a single line the smaller of two limits wins, with 4 as the floor. "Hello" in 200 by 40
    // is limited by height to about 28.17, since the width would allow about 84.45. In 60 by 200
    // the width limits it to about 24.31. In 10 by 5 both limits fall below 4, so 4 is used.
    const struct {
        const char* text;
        bool multiline;
        CRect rect;
        double size;  // 0: below 12 and above 4
    } cases[] = {
        // Single-line: the rectangle alone sets the size, without bound.
        {"Hello", false, CRect(0, 0, 200, 40), (40 - 0.001) / 1.42},
        {"Hello", false, CRect(0, 0, 60, 200), (60 - 3.4) / (2.278 + 0.05)},
        {"Hello", false, CRect(0, 0, 10, 5), 4},
        // Multi-line text that fits at 12 stays at 12.
        {"Hi", true, CRect(0, 0, 200, 100), 12},
        {"aaa bbb ccc ddd eee fff", true, CRect(0, 0, 60, 40), 0},
        {"aaa bbb ccc ddd eee fff", true, CRect(0, 0, 10, 10), 4},
    };
    for (const auto& c : cases) {
        CAnnotatedDocument file = PlainDocument();
        CDrawing drawing(file.document, c.rect);
        ASSERT_NE(drawing.generator.SetFont(&g_StandardFont[kHelvetica], nullptr, -1), nullptr);
        // A size of zero asks the layout to choose one; GetFontSize then returns the chosen size.
        drawing.generator.SetFontSize(0);
        EXPECT_TRUE(drawing.generator.LayoutText(c.rect, Utf16(c.text).data(), c.multiline,
                                                 CAnnotation::eQuaddingLeft));
        const double size = drawing.generator.GetFontSize();
        // Zero in the table marks a case where only the range is checked: the text is too big at
        // 12 but has to fit before the size drops to 4.
        if (c.size == 0) {
            EXPECT_LT(size, 12) << c.text;
            EXPECT_GT(size, 4) << c.text;
        } else {
            EXPECT_NEAR(size, c.size, 1e-6) << c.text << " " << c.rect.right;
        }
        // The checks below hold only for the single-line cases, which all use "Hello". Its width
        // is 22.78 at size 10, hence 22.78 * 1.2 = 27.336 at 12, whatever size was finally chosen.
        if (c.multiline) continue;
        // The rescaled layout: leading and heights follow the size, the
        // widest line stays as measured at 12.
        EXPECT_NEAR(drawing.generator.GetLeading(), 1.15 * size, 1e-9);
        EXPECT_NEAR(drawing.generator.GetRequiredHeight(), 1.15 * size + 0.27 * size + 0.001, 1e-9);
        EXPECT_NEAR(drawing.generator.GetWidestLine(), 22.78 * 1.2, 1e-6);
    }
    // Without a font nothing is laid out.
    CAnnotatedDocument file = PlainDocument();
    // SetFont is deliberately not called on this drawing, so LayoutText has to report failure.
    CDrawing drawing(file.document, CRect(0, 0, 10, 10));
    EXPECT_FALSE(drawing.generator.LayoutText(CRect(0, 0, 10, 10), Utf16("a").data(), false,
                                              CAnnotation::eQuaddingLeft));
}

// Where the lines land: alignment, trailing spaces, lines of spaces and the
// leading the layout fitted.
TEST(APGenerator, WrittenLines) {
    // Centring uses the full box width: "ab" followed by two spaces is 16.68 wide, giving (100 -
    // 16.68) / 2 = 41.66. Right alignment subtracts the margin too: 100 - 1.95 - 11.12 = 86.93. In
    // the multi-line case a lone m may start at (10 - 8.33) / 2 = 0.835, inside the margin. The
    // normal leading is 11.5, so the line after the blank one sits at 86.5 - 11.5 = 75; the
    // squeezed lines are 10 apart.
    const struct {
        const char* text;
        bool multiline;
        CAnnotation::TQuadding quadding;
        CRect rect;
        const char* shown;  // text@x,y per shown string
    } cases[] = {
        // Trailing spaces count in a centred line's width but are not shown.
        {"ab  ", false, CAnnotation::eQuaddingCentered, CRect(0, 0, 100, 20), "ab@41.660,6.400"},
        {"ab", false, CAnnotation::eQuaddingRight, CRect(0, 0, 100, 20), "ab@86.930,6.400"},
        // A single line wider than the box starts at the margin.
        {"mmmmmmmmmmmm", false, CAnnotation::eQuaddingRight, CRect(0, 0, 50, 20), "mmmmmmmmmmmm@1.950,6.400"},
        {"mmmmmmmmmmmm", false, CAnnotation::eQuaddingCentered, CRect(0, 0, 50, 20),
         "mmmmmmmmmmmm@1.950,6.400"},
        // Multi-line lines are not clamped; a line of spaces takes its place.
        {"   \nab", true, CAnnotation::eQuaddingCentered, CRect(0, 0, 50, 100), "ab@19.440,75.000"},
        {"m", true, CAnnotation::eQuaddingCentered, CRect(0, 0, 10, 100), "m@0.835,86.500"},
        // Three lines squeezed into 30 points advance by the fitted leading.
        {"a\nb\nc", true, CAnnotation::eQuaddingLeft, CRect(0, 0, 50, 30),
         "a@1.950,16.500 b@1.950,6.500 c@1.950,-3.500"},
    };
    for (const auto& c : cases) {
        CAnnotatedDocument file = PlainDocument();
        CDrawing drawing(file.document, c.rect);
        ASSERT_NE(drawing.generator.SetFont(&g_StandardFont[kHelvetica], nullptr, -1), nullptr);
        drawing.generator.SetFontSize(10);
        // True is expected even where the text overflows its box, as with the twelve m that are
        // 99.96 wide in a box of 50.
        EXPECT_TRUE(drawing.generator.LayoutText(c.rect, Utf16(c.text).data(), c.multiline, c.quadding));
        std::string shown;
        char item[96];
        for (const CShownText::TShown& s : Shown(file.document, drawing)) {
            std::snprintf(item, sizeof item, "%s%s@%.3f,%.3f", shown.empty() ? "" : " ", s.text.c_str(), s.x,
                          s.y);
            shown += item;
        }
        EXPECT_EQ(shown, c.shown) << c.text;
    }
}

TEST(APGenerator, CombCellsAndCheckMarks) {
    CAnnotatedDocument file = PlainDocument();
    {
        // Five cells of 20; the sixth character goes on past the edge.
        CDrawing drawing(file.document, CRect(0, 0, 100, 20));
        // The font is needed before the comb layout, since each character is centred in its cell
        // by its own width.
        ASSERT_NE(drawing.generator.SetFont(&g_StandardFont[kHelvetica], nullptr, -1), nullptr);
        drawing.generator.SetFontSize(0);
        drawing.generator.LayoutCombText(CRect(0, 0, 100, 20), Utf16("abmabm").data(), 5);
        EXPECT_DOUBLE_EQ(drawing.generator.GetFontSize(), 14);
        std::string shown;
        char item[64];
        for (const CShownText::TShown& s : Shown(file.document, drawing)) {
            std::snprintf(item, sizeof item, "%s%s@%.3f,%.2f", shown.empty() ? "" : " ", s.text.c_str(), s.x,
                          s.y);
            shown += item;
        }
        // At size 14 an a is 7.784 wide, so it starts at (20 - 7.784) / 2 = 6.108 in the first
        // cell. An m is 11.662 wide and starts 4.169 into its cell, which gives 44.169 in the
        // third. The sixth character keeps the same cell step and lands at 104.169, beyond the
        // box's edge at 100.
        EXPECT_EQ(shown,
                  "a@6.108,4.75 b@26.108,4.75 m@44.169,4.75 a@66.108,4.75 b@86.108,4.75 m@104.169,4.75");
    }
    {
        // The rectangle starts at (10, 10) rather than at the origin, so a position that forgets
        // to add the corner would fail. No SetFont call comes first: the check layout brings its
        // own font.
        CDrawing drawing(file.document, CRect(10, 10, 30, 30));
        drawing.generator.SetFontSize(0);
        drawing.generator.LayoutCheck(CRect(10, 10, 30, 30), '4');
        const std::vector<CShownText::TShown> shown = Shown(file.document, drawing);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "4");
        // min(0.9 H, 0.8 W / 0.83) = 18.
        EXPECT_NEAR(shown[0].x, (20 - 0.83 * 18) / 2 + 10, 1e-6);
        EXPECT_NEAR(shown[0].y, (20 - 0.65 * 18) / 2 + 10, 1e-6);
        const CObjectPtr fonts = Entry(drawing.resources, "Font");
        ASSERT_NE(fonts, nullptr);
        // Taking the first entry of the font dictionary avoids depending on the resource name the
        // generator picked.
        const CObjectPtr font = fonts->GetValue(fonts->GetBegin());
        EXPECT_TRUE(NameIs(Entry(font, "BaseFont"), "ZapfDingbats"));
        // ZapfDingbats has its own built-in encoding, so the code for "4" has to reach it without
        // an Encoding entry that remaps it.
        EXPECT_EQ(Entry(font, "Encoding"), nullptr);
    }
}

// A one-page file whose form's default resources name Helv, TiRo and F9
// (Courier-Bold), made by pikepdf; empty without it.
std::string FormResourcesFile() {
    // An empty result tells the caller to skip its test, so a machine without the Python package
    // does not report a failure.
    if (!Testing::HasPython("pikepdf")) return "";
    const std::string path = ::testing::TempDir() + "da-resources.pdf";
    Testing::RunPython(R"(
import sys, pikepdf
pdf = pikepdf.new()
pdf.add_blank_page()
def font(name):
    return pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name(name)))
fonts = pikepdf.Dictionary({'/Helv': font('/Helvetica'), '/TiRo': font('/Times-Roman'),
                            '/F9': font('/Courier-Bold')})
pdf.Root.AcroForm = pikepdf.Dictionary(Fields=pikepdf.Array(), DR=pikepdf.Dictionary(Font=fonts))
pdf.save(sys.argv[1])
)",
                       "'" + path + "'");
    // Binary mode keeps the PDF's bytes unchanged; line-end translation would shift the byte
    // offsets its cross-reference data relies on.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// std::to_string prints six decimals, which is why the expected colours read "0.000000". A colour
// without components gives an empty string, a grey gives one number and an RGB colour three.
std::string Components(const CColor& color) {
    std::string text;
    for (int i = 0; i < color.m_count; ++i)
        text += (i > 0 ? " " : "") + std::to_string(color.m_components[i]);
    return text;
}

TEST(DAParser, FontsSizesAndColours) {
    const std::string withResources = FormResourcesFile();
    if (withResources.empty()) GTEST_SKIP() << "pikepdf is not installed";
    // The first field selects the file with form fonts or the plain one. Names that no resource
    // supplies still resolve: "/Arial,Bold" maps to Helvetica-Bold, while an empty string or an
    // unknown name falls back to Helvetica. The fallback keeps the size and colours given, as the
    // case with size 9 and a red stroke shows.
    const struct {
        bool resources;
        const char* da;
        const char* font;
        double size;
        const char* fill;
        const char* stroke;
    } cases[] = {
        // No /DR fonts: Helv is the standard font's resource name.
        {false, "/Helv 0 Tf 0 g", "Helvetica", 0, "0.000000", ""},
        {true, "/Helv 0 Tf 0 g", "Helvetica", 0, "0.000000", ""},
        {true, "/TiRo 10 Tf 0 0 1 rg", "Times-Roman", 10, "0.000000 0.000000 1.000000", ""},
        {true, "/F9 8 Tf", "Courier-Bold", 8, "", ""},
        {false, "/Arial,Bold 12 Tf", "Helvetica-Bold", 12, "", ""},
        {false, "/ZaDb 0 Tf", "ZapfDingbats", 0, "", ""},
        {false, "", "Helvetica", 0, "", ""},
        {true, "/Unknown 9 Tf 1 0 0 RG", "Helvetica", 9, "", "1.000000 0.000000 0.000000"},
    };
    for (const auto& c : cases) {
        CUpdatedDocument file(c.resources ? withResources : Testing::AnnotatedFile("[]", {}));
        ASSERT_TRUE(file.opened);
        CDAParser parser(&file.document, CString(c.da));
        EXPECT_TRUE(parser.Parse()) << c.da;
        ASSERT_NE(parser.GetStandardFont(), nullptr);
        // The name is UTF-16, so the expected ASCII name is widened for the comparison. The two
        // temporary views both point at the same literal, which makes their begin and end a valid
        // range.
        EXPECT_EQ(std::u16string(parser.GetStandardFont()->m_name),
                  std::u16string(std::string_view(c.font).begin(), std::string_view(c.font).end()))
            << c.da;
        EXPECT_EQ(parser.m_gs.m_dFontSize, c.size) << c.da;
        // The font object: the resource's, else a new WinAnsiEncoding font
        // of the standard font.
        ASSERT_NE(parser.m_gs.m_pFont, nullptr) << c.da;
        const CObjectPtr font = *parser.m_gs.m_pFont;
        // The encoding is checked only where the parser has to build a font itself: without form
        // fonts, or for the unknown name. This includes "/ZaDb", which gets the entry here, unlike
        // the font used by the check layout.
        if (!c.resources || std::string_view(c.da).find("Unknown") != std::string_view::npos) {
            EXPECT_TRUE(NameIs(Entry(font, "Encoding"), "WinAnsiEncoding")) << c.da;
        }
        // An empty expected colour leaves that colour unchecked, because both sides of the
        // comparison are then empty strings. The same holds for the stroke.
        EXPECT_EQ(c.fill[0] == 0 ? "" : Components(parser.m_gs.m_fillColor), c.fill) << c.da;
        EXPECT_EQ(c.stroke[0] == 0 ? "" : Components(parser.m_gs.m_strokeColor), c.stroke) << c.da;
    }
}

TEST(APGenerator, DefaultAppearance) {
    CAnnotatedDocument file = PlainDocument();
    CDrawing drawing(file.document, CRect(0, 0, 100, 20));
    EXPECT_TRUE(
        drawing.generator.DefaultAppearance(CString("/Helv 0 Tf 0 0 1 rg 1 0 0 RG"), Utf16("Hi").data()));
    // The zero from the appearance string is kept as it is; a real size is chosen only when
    // LayoutText runs.
    EXPECT_EQ(drawing.generator.GetFontSize(), 0);
    EXPECT_TRUE(drawing.generator.LayoutText(CRect(0, 0, 100, 20), Utf16("Hi").data(), false,
                                             CAnnotation::eQuaddingLeft));
    const std::string content = drawing.Content();
    // The upper-case operator sets the stroke colour and the lower-case one the fill colour. The
    // searches require both to be present but leave their order open.
    EXPECT_NE(content.find("1 0 0 RG"), std::string::npos) << content;
    EXPECT_NE(content.find("0 0 1 rg"), std::string::npos) << content;
    EXPECT_NE(content.find("(Hi) Tj"), std::string::npos) << content;
    // Without a standard font no font is chosen.
    EXPECT_EQ(drawing.generator.SetFont(nullptr, Utf16("a").data(), -1), nullptr);
}

TEST(LineEnding, NamesAndShapes) {
    // Names match by exact case, so "diamond" yields no ending, and neither does an empty name.
    const struct {
        const char* name;
        CAnnotation::TLineEnding ending;
    } names[] = {
        {"None", CAnnotation::eLineEndingNone},
        {"Diamond", CAnnotation::eLineEndingDiamond},
        {"diamond", CAnnotation::eLineEndingNone},
        {"", CAnnotation::eLineEndingNone},
        {"Slash", CAnnotation::eLineEndingSlash},
        {"RClosedArrow", CAnnotation::eLineEndingRClosedArrow},
        {"OpenArrow", CAnnotation::eLineEndingOpenArrow},
    };
    for (const auto& n : names) EXPECT_EQ(LineEndingFromName(CName(n.name)), n.ending) << n.name;

    CColor red;
    red.CreateRgbColor(1, 0, 0);
    // With the point at (10, 12), the open arrow has its tip at 11 and arms of length 9 at 30
    // degrees: 11 + 9 * cos 30 = 18.7942 and 12 ± 4.5. The reversed arrow mirrors this from a tip
    // at 9. The square has side 6 around the point, and the slash runs 9 units each way at 60
    // degrees. With fillOnly, an open shape or one lacking an interior colour writes nothing.
    const struct {
        CAnnotation::TLineEnding ending;
        bool interior;
        bool fillOnly;
        const char* content;
    } shapes[] = {
        {CAnnotation::eLineEndingOpenArrow, true, true, ""},
        {CAnnotation::eLineEndingCircle, false, true, ""},
        {CAnnotation::eLineEndingNone, true, false, ""},
        {CAnnotation::eLineEndingOpenArrow, false, false, "18.7942 16.5 m\n11 12 l\n18.7942 7.5 l\nS\n"},
        {CAnnotation::eLineEndingClosedArrow, true, false,
         "1 0 0 rg\n18.7942 16.5 m\n11 12 l\n18.7942 7.5 l\nb\n"},
        {CAnnotation::eLineEndingROpenArrow, false, false, "1.20577 7.5 m\n9 12 l\n1.20577 16.5 l\nS\n"},
        {CAnnotation::eLineEndingSquare, false, false, "7 12 m\n7 9 6 6 re\nS\n"},
        {CAnnotation::eLineEndingSquare, true, true, "1 0 0 rg\n7 12 m\n7 9 6 6 re\nf\n"},
        {CAnnotation::eLineEndingDiamond, true, false, "1 0 0 rg\n10 9 m\n13 12 l\n10 15 l\n7 12 l\nb\n"},
        {CAnnotation::eLineEndingButt, false, false, "10 15 m\n10 9 l\nS\n"},
        {CAnnotation::eLineEndingSlash, false, false, "14.5 19.7942 m\n5.5 4.20577 l\nS\n"},
    };
    CAnnotatedDocument file = PlainDocument();
    for (const auto& c : shapes) {
        CDrawing drawing(file.document, CRect(0, 0, 20, 20));
        // Setting the colour space makes the generator write its own setup operators, which the
        // loop below strips.
        drawing.generator.SetFillColorSpace(file.document.CreateColorSpace(DOC::IColorSpace::eDeviceRGB));
        // A default CColor has no interior colour to offer, so the shape is stroked without being
        // filled.
        drawLineEnding(drawing.generator, ZAZ::CPoint(10, 12), c.ending, c.interior ? red : CColor(), 1, 0,
                       c.fillOnly);
        std::string content = drawing.Content();
        // The colour the space starts with comes first.
        for (const std::string head : {"/DeviceRGB cs\n", "0 0 0 rg\n"})
            if (content.rfind(head, 0) == 0) content.erase(0, head.size());
        EXPECT_EQ(content, c.content) << c.ending << c.fillOnly;
    }
    // A circle with an interior colour is filled and stroked.
    CDrawing circle(file.document, CRect(0, 0, 20, 20));
    circle.generator.SetFillColorSpace(file.document.CreateColorSpace(DOC::IColorSpace::eDeviceRGB));
    drawLineEnding(circle.generator, ZAZ::CPoint(10, 12), CAnnotation::eLineEndingCircle, red, 1, 0, false);
    const std::string content = circle.Content();
    // Only the final painting operator is compared, leaving the circle's curve coordinates
    // unchecked. B fills and strokes the path.
    EXPECT_EQ(content.substr(content.size() - 2), "B\n") << content;
}

TEST(MakeAS, WrapsWithOpacity) {
    CAnnotatedDocument file = PlainDocument();
    for (const double opacity : {0.5, 1.0}) {
        // A new form is needed for each opacity because MakeAS adds the Group to the form it is
        // given; a reused one would still carry it when opacity 1 is tested.
        CObjectPtr form = file.document.CreateForm(CRect(10, 20, 30, 60));
        const CObjectPtr wrapper = MakeAS(file.document.GetFile(), form, opacity);
        ASSERT_NE(wrapper, nullptr);
        ASSERT_NE(wrapper.Get(), form.Get());
        // Below full opacity the form becomes a transparency group, so it is blended as a whole
        // and its overlapping parts do not show through one another. At opacity 1 the wrapper is
        // still built, but the form gets no group.
        EXPECT_EQ(Entry(form, "Group") != nullptr, opacity != 1) << opacity;
        const CObjectPtr state = Entry(Entry(Entry(wrapper, "Resources"), "ExtGState"), "R0");
        // CA applies to strokes and ca to fills; both have to carry the opacity for the whole form
        // to fade evenly.
        EXPECT_EQ(Entry(state, "CA")->GetRealValue(), opacity);
        EXPECT_EQ(Entry(state, "ca")->GetRealValue(), opacity);
        EXPECT_FALSE(Entry(state, "AIS")->GetBooleanValue());
        // Comparing pointers proves that the wrapper refers to the original form and not to a
        // copy.
        EXPECT_EQ(Entry(Entry(Entry(wrapper, "Resources"), "XObject"), "MWFOForm").Get(), form.Get());
        CRect box;
        box = Entry(wrapper, "BBox");
        // The wrapper's box keeps the form's size but starts at the origin: 30 - 10 = 20 wide and
        // 60 - 20 = 40 high.
        EXPECT_EQ(Testing::Corners(box), "0 0 20 40");
        const CByteStreamPtr data = wrapper->GetDecodedStream();
        EXPECT_EQ(Testing::ReadAll(data.Get()), "/R0 gs\n/MWFOForm Do\n");
    }
    CObjectPtr form = file.document.CreateForm(CRect(0, 0, 1, 1));
    // Without a file to create the wrapper in, the same form comes back unwrapped.
    EXPECT_EQ(MakeAS(nullptr, form, 0.5).Get(), form.Get());
}

TEST(GetBBox, CoordinatesAndLists) {
    auto list = [](std::initializer_list<double> values) {
        ZAZ::CBasicArray<double> array;
        for (const double v : values) array.push_back(v);
        return array;
    };
    // Values are read as x and y pairs, and a missing last y counts as 0. So 5, 7, -3 gives the
    // points (5, 7) and (-3, 0), boxed as -3 0 5 7. The large values guard against a search that
    // starts from fixed limits instead of the first point.
    const struct {
        ZAZ::CBasicArray<double> coordinates;
        const char* box;
    } cases[] = {
        {list({}), "0 0 0 0"},
        {list({5, 7}), "5 7 5 7"},
        {list({5, 7, -3}), "-3 0 5 7"},
        // Points beyond 32768 are boxed too.
        {list({40000, 50000, 60000, 70000}), "40000 50000 60000 70000"},
        {list({-40000, -50000, -60000, -70000}), "-60000 -70000 -40000 -50000"},
    };
    for (const auto& c : cases) {
        // The box starts at 1 rather than 0 to show that GetBBox replaces the old contents: were
        // they merged in, the point (5, 7) would give 1 1 5 7.
        ZAZ::CRect box(1, 1, 1, 1);
        GetBBox(box, c.coordinates);
        EXPECT_EQ(Testing::Corners(CRect() = box), c.box) << c.box;
    }
    ZAZ::CBasicArray<double> far = list({40000, 40000, 40010, 40020}), empty, near = list({1, 2});
    // Holds plain pointers to the arrays above, which therefore have to outlive every GetBBox call
    // that uses it.
    ZAZ::CPtrArray<ZAZ::CBasicArray<double>*> lists;
    ZAZ::CRect box(1, 1, 1, 1);
    GetBBox(box, lists);
    EXPECT_EQ(Testing::Corners(CRect() = box), "0 0 0 0");
    lists.Add(&far);
    // A null entry is skipped and adds nothing to the box.
    lists.Add(nullptr);
    GetBBox(box, lists);
    EXPECT_EQ(Testing::Corners(CRect() = box), "40000 40000 40010 40020");
    lists.Add(&near);
    GetBBox(box, lists);
    EXPECT_EQ(Testing::Corners(CRect() = box), "1 2 40010 40020");
    // An empty list, unlike a null one, counts as a box of 0 0 0 0. It therefore pulls the lower
    // corner from (1, 2) to the origin while the upper corner stays put.
    lists.Add(&empty);
    GetBBox(box, lists);
    EXPECT_EQ(Testing::Corners(CRect() = box), "0 0 40010 40020");
}

}  // namespace
}  // namespace PDF
