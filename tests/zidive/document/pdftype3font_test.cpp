/*
 * Builds Type 3 fonts, adds glyphs to them, and compares the font dictionary's entries with
 * expected text. One group of tests starts from a font made here and held with its document in one
 * struct; another parses a font dictionary from a small file and extends that. Glyph procedures
 * are stream objects made in the same file as the font, and the checks read the font back through
 * its entries. The last test goes a step further: it writes the document to disk and lets external
 * tools extract the text, render the page and list the entries.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/pdfbtree.h"
#include "document_support.h"
#include "object/pdfvalueaccess.h"
#include "pdfbuilder.h"
#include "python_support.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

// The pointer goes into the string's own buffer, so it holds as long as the string does. A
// temporary made from a literal, as in U(u"A"), lasts to the end of the full expression, which
// covers the call it is passed to.
const unsigned short* U(const std::u16string& text) {
    return reinterpret_cast<const unsigned short*>(text.c_str());
}

// An array of numbers and names as text: "65 /a /b".
std::string Text(const CObjectPtr& array) {
    std::string text;
    // Numbers are cast to an integer, so a fraction is cut off: 0.5 would read as "0". The arrays
    // compared through this text hold whole numbers; Widths are compared as doubles instead.
    for (int index = 0; index < array->GetSize(); ++index) {
        const CObjectPtr element = array.GetProxy()[index];
        if (!text.empty()) text += " ";
        if (element->IsName())
            text += std::string("/") + element->GetName();
        else
            text += std::to_string(static_cast<long long>(element->GetRealValue()));
    }
    return text;
}

std::string Differences(const CObjectPtr& font) {
    return Text(Entry(Entry(font, "Encoding"), "Differences"));
}

// The stream is created as an object of the creator's own file, so a font of the same file can
// refer to it. It is kept out of object streams because PDF does not allow a stream to be stored
// inside one.
CObjectPtr Procedure(CCreator& creator, const std::string& content) {
    const CObjectPtr stream = creator.GetFile()->CreateObject(0, 0, kNoObjectStream);
    stream->Encode(Testing::Memory(content), nullptr, CObjectPtr());
    return stream;
}

// The document is declared before the font and is therefore destroyed after it, so the font
// reference is released while its file still exists. A constructor cannot use the ASSERT macros,
// which is why the first test checks the font for null itself.
struct CNewFont {
    CNewFont() { font = document.creator.CreateType3Font(U(u"Glyphs"), CRect(0, 0, 1000, 1000), kMatrix); }
    void Add(int code, const std::u16string& name, double width = 500) {
        document.creator.AddType3Glyph(font, code, U(name), Procedure(document.creator, "0 0 m"), width);
    }
    // Maps 1000 glyph units to one unit of text space, so a glyph of width 500 advances half the
    // font size and the 1000 by 1000 box is one full em.
    static inline const CTransformMatrix kMatrix{0.001, 0, 0, 0.001, 0, 0};
    Testing::CNewDocument document;
    CObjectPtr font;
};

TEST(Type3FontTest, NewFontHasItsEntriesInOrder) {
    CNewFont made;
    ASSERT_NE(made.font, nullptr);
    std::vector<std::string> keys;
    for (int p = made.font->GetBegin(); p != made.font->GetEnd(); p = made.font->GetNext(p))
        keys.emplace_back(made.font->GetKey(p));
    EXPECT_EQ(keys, (std::vector<std::string>{"Type", "Subtype", "BaseFont", "FontBBox", "FontMatrix",
                                              "CharProcs", "Encoding", "FirstChar", "LastChar", "Widths"}));
    EXPECT_STREQ(NameOf(Entry(made.font, "BaseFont")), "Glyphs");
    EXPECT_EQ(Text(Entry(made.font, "FontBBox")), "0 0 1000 1000");
    // Widths starts out empty. The first glyph brings it to 256 elements with FirstChar 0 and
    // LastChar 255, so that an index into the array is the character code itself, and codes
    // without a glyph have width 0.
    EXPECT_EQ(Entry(made.font, "Widths")->GetSize(), 0);

    made.Add(65, u"A");
    EXPECT_EQ(Differences(made.font), "65 /A");
    EXPECT_EQ(IntegerOf(Entry(made.font, "FirstChar")), 0);
    EXPECT_EQ(IntegerOf(Entry(made.font, "LastChar")), 255);
    const CObjectPtr widths = Entry(made.font, "Widths");
    ASSERT_EQ(widths->GetSize(), 256);
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(widths.GetProxy()[code]->GetRealValue(), code == 65 ? 500 : 0);
}

TEST(Type3FontTest, DifferencesStayInRuns) {
    CNewFont made;
    made.Add(65, u"a");
    made.Add(66, u"b");
    // In Differences a number sets the code of the name after it and each further name takes the
    // next code. So 66 and 67 join the run begun at 65, while 70 leaves 68 and 69 out and needs a
    // number of its own.
    EXPECT_EQ(Differences(made.font), "65 /a /b");
    made.Add(67, u"c");
    EXPECT_EQ(Differences(made.font), "65 /a /b /c");
    made.Add(70, u"d");
    EXPECT_EQ(Differences(made.font), "65 /a /b /c 70 /d");
    // A code given again takes the new name; the old procedure stays.
    made.Add(66, u"e");
    EXPECT_EQ(Differences(made.font), "65 /a /e /c 70 /d");
    const CObjectPtr procedures = Entry(made.font, "CharProcs");
    EXPECT_NE(Entry(procedures, "b"), nullptr);
    EXPECT_NE(Entry(procedures, "e"), nullptr);
    // Whole names: two long names with the same beginning stay apart.
    const std::u16string stem(200, u'g');
    made.Add(1, stem + u"1");
    made.Add(2, stem + u"2");
    // The seven are a, b, c, d, e and the two long names. Had the long names been cut to their
    // shared 200 characters, the second would have met the first and the count would be six.
    EXPECT_EQ(procedures->GetEnd() - procedures->GetBegin(), 7);
    // Codes outside 0 to 255 change nothing.
    const std::string before = Differences(made.font);
    made.Add(-1, u"x");
    made.Add(256, u"y");
    EXPECT_EQ(Differences(made.font), before);
    EXPECT_EQ(Entry(procedures, "x"), nullptr);
}

// Fonts written by other tools: their own FirstChar, LastChar, Widths and
// Differences, read back and extended.
struct TForeignFont {
    // One font as another tool might write it, the code at which glyph z of width 250 is added,
    // and the entries expected afterwards.
    const char* what;
    std::string entries;
    int code;
    std::string differences;
    int firstChar, lastChar;
    std::vector<double> widths;
};

TEST(Type3FontTest, ForeignEntriesAreReadAndExtended) {
    std::string widths306;
    // A span from -5 to 300 has 300 + 5 + 1 = 306 codes, hence 306 widths. Cut to 0 to 255 it
    // leaves 256 of them, and only the one at the added code 200 changes.
    for (int k = 0; k < 306; ++k) widths306 += "7 ";
    std::vector<double> clamped(256, 7);
    clamped[200] = 250;
    // In the first case the span 32 to 40 grows to 20 to 40, 21 widths: 250 for code 20, eleven
    // zeros for 21 to 31, then the nine old ones. In the last case the name after /last would fall
    // on 256 and is dropped, as is /n at -3.
    const TForeignFont cases[] = {
        {"a span widened downwards",
         "/FirstChar 32 /LastChar 40 /Widths [1 2 3 4 5 6 7 8 9] /Encoding <</Differences []>>",
         20,
         "20 /z",
         20,
         40,
         {250, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"differences in any order",
         "/FirstChar 10 /LastChar 10 /Widths [3] /Encoding <</Differences [100 /x 10 /y]>>",
         12,
         "10 /y 12 /z 100 /x",
         10,
         12,
         {3, 0, 250}},
        {"codes beyond 0 to 255 passed over",
         "/FirstChar -5 /LastChar 300 /Widths [" + widths306 +
             "] /Encoding <</Differences [-3 /n 100 /x 10 /y 255 /last /over]>>",
         200, "10 /y 100 /x 200 /z 255 /last", 0, 255, clamped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Testing::CPdfBuilder builder;
        builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
        builder.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
        builder.Object(3, "<</Type /Font /Subtype /Type3 /CharProcs <<>> " + c.entries + ">>");
        builder.XRefTable("/Size 4 /Root 1 0 R");
        CCreator creator(nullptr);
        ASSERT_TRUE(creator.Open(Testing::Memory(builder.Text()), CTextString(), false));
        const CObjectPtr font = creator.GetFile()->GetObject(3, 0);
        // An empty dictionary does for the glyph procedure, since nothing here draws the glyph and
        // just the font's entries are compared.
        creator.AddType3Glyph(font, c.code, U(u"z"), CObjectPtr(new CDictionaryObject()), 250);
        EXPECT_EQ(Differences(font), c.differences);
        EXPECT_EQ(IntegerOf(Entry(font, "FirstChar")), c.firstChar);
        EXPECT_EQ(IntegerOf(Entry(font, "LastChar")), c.lastChar);
        const CObjectPtr widths = Entry(font, "Widths");
        std::vector<double> found;
        for (int k = 0; k < widths->GetSize(); ++k) found.push_back(widths.GetProxy()[k]->GetRealValue());
        EXPECT_EQ(found, c.widths);
    }
}

// Three glyphs, a filled square, a stroked circle (d1) and a coloured one
// (d0), shown on a page and read back by the peers.
TEST(Type3FontTest, GlyphsShowAsThePeersDrawAndReadThem) {
    for (const char* tool : {"pdftoppm", "pdftotext", "qpdf", "mutool"})
        if (!Testing::Succeeds(std::string("command -v ") + tool + " >/dev/null"))
            GTEST_SKIP() << "needs poppler-utils, qpdf and mupdf-tools";
    CNewFont made;
    CCreator& creator = made.document.creator;
    // A circle around (500, 500) with radius 400 in four Bezier curves; the control points lie 221
    // units off the axes, about 0.5523 times the radius. The line is 100 wide, so the ring covers
    // radii 350 to 450.
    const char* circle =
        "1000 0 0 0 1000 1000 d1 100 w 500 900 m 721 900 900 721 900 500 c 900 279 721 100 500 100 c "
        "279 100 100 279 100 500 c 100 721 279 900 500 900 c S";
    creator.AddType3Glyph(made.font, 'A', U(u"A"),
                          Procedure(creator, "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f"), 1000);
    creator.AddType3Glyph(made.font, 'B', U(u"B"), Procedure(creator, circle), 1000);
    // After d0 a procedure sets its own colours, so this square is red. After d1 the glyph takes
    // the colour current on the page, so the other two come out black.
    creator.AddType3Glyph(made.font, 'C', U(u"C"),
                          Procedure(creator, "1000 0 d0 1 0 0 rg 0 0 1000 1000 re f"), 1000);
    CObjectPtr page = creator.GetPageTree()->CreatePage();
    page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 300, 100)));
    const CObjectPtr fonts(new CDictionaryObject());
    fonts->AddEntry("T3", made.font);
    const CObjectPtr resources(new CDictionaryObject());
    resources->AddEntry("Font", fonts);
    page->AddEntry("Resources", resources);
    page->AddEntry("Contents", Procedure(creator, "BT /T3 100 Tf 0 0 Td (ABC) Tj ET"));
    ASSERT_GT(creator.GetPageTree()->AddPage(page, -1), 0);
    creator.SetModified(true);
    const std::string written = made.document.Written();
    const std::string path = ::testing::TempDir() + "type3-" + std::to_string(getpid()) + ".pdf";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before any tool opens it.
    std::ofstream(path, std::ios::binary) << written;

    EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + path + "' >/dev/null"));
    // Four characters are compared because pdftotext ends a page with a form feed after the text.
    EXPECT_EQ(Testing::Output("pdftotext -q '" + path + "' -").substr(0, 4), "ABC\n");
    // Probes at 72 dpi: the square's middle is black, the circle's middle
    // white and its ring black, the red square red; glyphs are 100 wide.
    const std::string probes = R"(
import re, subprocess, sys
for tool in (['pdftoppm', '-r', '72', sys.argv[1]], ['mutool', 'draw', '-q', '-r', '72', '-F', 'ppm', '-o', '-', sys.argv[1]]):
    data = subprocess.run(tool, capture_output=True, check=True).stdout
    header = re.match(rb'P6\s+(\d+)\s+(\d+)\s+\d+\s', data)
    width, height = int(header.group(1)), int(header.group(2))
    pixels = data[header.end():]
    def at(x, y):
        offset = 3 * ((height - 1 - y) * width + x)
        return tuple(pixels[offset:offset + 3])
    print(at(50, 50), at(150, 50), at(150, 90), at(250, 50))
)";
    // At 72 dpi the 300 by 100 page is 300 by 100 pixels. The probe at (150, 90) lies 40 above the
    // circle's centre, inside the ring from 35 to 45. PPM rows run from the top, so the script
    // flips y. Both renderers must print the same line, hence it is expected twice.
    const std::string expected = "(0, 0, 0) (255, 255, 255) (0, 0, 0) (255, 0, 0)\n";
    EXPECT_EQ(Testing::RunPython(probes, "'" + path + "'"), expected + expected);
    // The entries as written, read by pikepdf.
    const char* entries = R"(
import sys, pikepdf
with pikepdf.open(sys.argv[1]) as pdf:
    font = pdf.pages[0].Resources.Font.T3
    widths = [float(w) for w in font.Widths]
    print(' '.join(str(d) for d in font.Encoding.Differences), int(font.FirstChar), int(font.LastChar), len(widths),
          [i for i, w in enumerate(widths) if w != 0])
)";
    EXPECT_EQ(Testing::RunPython(entries, "'" + path + "'"), "65 /A /B /C 0 255 256 [65, 66, 67]\n");
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace PDF
