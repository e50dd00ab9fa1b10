// The content generator: operator text byte for byte, the deferred close and
// clip, operators kept out of paths and text objects, number forms, text
// arrays, marked content and inline images.
#include "content/pdfcontentgenerator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "content/pdfcontentreader.h"
#include "pdfbuilder.h"
#include "python_support.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using TScript = std::function<void(CContentGenerator&)>;

// What script writes, ended by EndStream.
std::string Generate(const TScript& script) {
    // The stream is made per call and read back in full, so a script starts with no path, text
    // object or fill mode left by another. EndStream also writes what the script left open: an
    // open path gets n, an open text object gets ET. Expected texts therefore end with lines that
    // no call in the script asked for.
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    CContentGenerator generator(output.Get());
    script(generator);
    EXPECT_TRUE(generator.EndStream());
    output->Reset();
    return Testing::ReadAll(output.Get());
}

// Stands for an adjustment in text arrays and for a number in property lists.
CContentOperand Real(double value) {
    return CContentOperand(value);
}

// Sets the kind by hand, since the generator has to tell a string operand from a name or a number
// to give it its place in an array. An empty text is still a string operand, written as <>.
CContentOperand String(const char* text) {
    CContentOperand operand;
    operand.m_kind = CScanner::eTokenString;
    operand.m_string = CString(text);
    return operand;
}

// The value goes into both the integer and the real member, so the operand holds the same number
// whichever of the two is read. On eTokenDictEnd the callers pass the number of operands in the
// list, both brackets counted.
CContentOperand Token(CScanner::TToken kind, const char* name = nullptr, long long value = 0) {
    CContentOperand operand;
    operand.m_kind = kind;
    operand.m_iValue = value;
    operand.m_dValue = static_cast<double>(value);
    if (name != nullptr) operand.m_name = CName(name);
    return operand;
}

// One script with the whole text it must produce, including what EndStream adds; what names the
// case when the comparison fails.
struct Case {
    const char* what;
    TScript script;
    std::string expected;
};

// A new generator runs for each case, so their order does not matter. A failing case does not stop
// the ones after it.
void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(Generate(c.script), c.expected) << c.what;
}

// A line closed and marked to clip even-odd, then painted by paint.
TScript ClosedClippedLine(bool (CContentGenerator::*paint)()) {
    // Takes the painting operator as a member pointer, so that the same pending close and clip can
    // be followed by different ends. Neither is written when it is called: the close waits for the
    // end of the subpath and the clip for the end of the path.
    return [paint](CContentGenerator& g) {
        g.Move(0, 0);
        g.Line(10, 0);
        g.CloseSubpath();
        g.SetClipPathFillMode(true);
        g.SetClipPath();
        (g.*paint)();
    };
}

// Stroking operators have closing forms, so a pending close turns S into s and B into b and no h
// appears. f and n have no such form and need h written before them. The clip operator comes after
// the close and directly before the painting operator, which is where PDF allows it.
TEST(ContentGenerator, PathsCloseAndClipWhereTheyEnd) {
    Check({
        {"fill with close and even-odd clip", ClosedClippedLine(&CContentGenerator::FillPath),
         "0 0 m\n10 0 l\nh\nW*\nf\n"},
        {"stroke folds the close into s", ClosedClippedLine(&CContentGenerator::StrokePath),
         "0 0 m\n10 0 l\nW*\ns\n"},
        {"close and fill fold into b", ClosedClippedLine(&CContentGenerator::StrokeAndFillPath),
         "0 0 m\n10 0 l\nW*\nb\n"},
        {"end without painting", ClosedClippedLine(&CContentGenerator::EndNoPaintPath),
         "0 0 m\n10 0 l\nh\nW*\nn\n"},
        {"close marked mid-subpath is written at its end",
         [](CContentGenerator& g) {
             // The close is marked before the line to 1 1 is added, yet h follows that line: the
             // mark is held until Move(5, 5) starts the next subpath. The second subpath has no
             // mark of its own, so the painter is B* and not b*.
             g.Move(0, 0);
             g.CloseSubpath();
             g.Line(1, 1);
             g.Move(5, 5);
             g.Line(6, 6);
             g.SetFillMode(true);
             g.StrokeAndFillPath();
         },
         "0 0 m\n1 1 l\nh\n5 5 m\n6 6 l\nB*\n"},
        {"closed even-odd stroke and fill",
         [](CContentGenerator& g) {
             // A close marked on a rectangle also folds into the painter. The second path sets the
             // fill mode back, and its b in place of b* shows that the change took effect.
             g.Rectangle(0, 0, 1, 1);
             g.CloseSubpath();
             g.SetFillMode(true);
             g.StrokeAndFillPath();
             g.Rectangle(0, 0, 1, 1);
             g.CloseSubpath();
             g.SetFillMode(false);
             g.StrokeAndFillPath();
         },
         "0 0 1 1 re\nb*\n0 0 1 1 re\nb\n"},
        {"a clip alone ends with n",
         [](CContentGenerator& g) {
             // No clip fill mode is set here, so the nonzero W is what a generator starts with.
             g.Rectangle(1, 2, 3, 4);
             g.SetClipPath();
             g.EndNoPaintPath();
         },
         "1 2 3 4 re\nW\nn\n"},
        {"BT ends the path with what is pending",
         [](CContentGenerator& g) {
             // All that is pending comes out before BT, in the order h, W, n. Were the clip
             // dropped here, everything drawn later would lose its clipping.
             g.Move(0, 0);
             g.CloseSubpath();
             g.SetClipPath();
             g.BeginText();
             g.EndText();
         },
         "0 0 m\nh\nW\nn\nBT\nET\n"},
        {"operators that may not stand in a path end it",
         [](CContentGenerator& g) {
             // An n comes before each of the four operators, because PDF allows none of them
             // between path construction and painting. Every Move afterwards starts a new path,
             // and the last one is ended by EndStream, hence the final n.
             g.Move(0, 0);
             g.InvokeXObject("X");
             g.Move(0, 0);
             g.FillWithShading("S");
             g.Move(0, 0);
             g.CTM(CTransformMatrix(2, 0, 0, 2, 0, 0));
             g.Move(0, 0);
             g.Restore();
             g.Move(0, 0);
         },
         "0 0 m\nn\n/X Do\n0 0 m\nn\n/S sh\n0 0 m\nn\n2 0 0 2 0 0 cm\n0 0 m\nn\nQ\n0 0 m\nn\n"},
        {"the three curve forms",
         [](CContentGenerator& g) {
             // The short forms depend on the current point. From 1 1 the first control point
             // equals it, which gives v; next, the second control point 5 5 equals the end point,
             // which gives y; 6 6 7 7 8 8 matches neither and stays c. After the rectangle the
             // current point is its corner 10 10, so the last curve is v again.
             g.Move(1, 1);
             g.Curve(1, 1, 2, 2, 3, 3);
             g.Curve(4, 4, 5, 5, 5, 5);
             g.Curve(6, 6, 7, 7, 8, 8);
             g.Rectangle(10, 10, 5, 5);
             g.Curve(10, 10, 1, 2, 3, 4);
             g.StrokePath();
         },
         "1 1 m\n2 2 3 3 v\n4 4 5 5 y\n6 6 7 7 8 8 c\n10 10 5 5 re\n1 2 3 4 v\nS\n"},
    });
}

// Without a Move or Rectangle before them, these calls return false and leave no trace; a lone
// painting or clip operator would be misplaced in a content stream. Null names for the operators
// below are dropped in the same way. EndStream adds nothing either, as nothing is open.
TEST(ContentGenerator, PathOperatorsWithoutPathWriteNothing) {
    const std::string text = Generate([](CContentGenerator& g) {
        EXPECT_FALSE(g.Line(1, 1));
        EXPECT_FALSE(g.Curve(1, 2, 3, 4, 5, 6));
        EXPECT_FALSE(g.CloseSubpath());
        EXPECT_FALSE(g.SetClipPath());
        EXPECT_FALSE(g.StrokePath());
        EXPECT_FALSE(g.FillPath());
        EXPECT_FALSE(g.StrokeAndFillPath());
        EXPECT_FALSE(g.EndNoPaintPath());
        EXPECT_FALSE(g.FillWithShading(nullptr));
        g.InvokeXObject(nullptr);
        g.RenderingIntent(nullptr);
        g.SetGraphicsStateParameters(nullptr);
        g.FillColorSpace(nullptr);
        g.StrokeColorSpace(nullptr);
    });
    EXPECT_EQ(text, "");
}

// PDF allows neither q, Q nor path construction between BT and ET, so the generator closes the
// text object itself before writing them.
TEST(ContentGenerator, TextObjectsOpenAndClose) {
    Check({
        {"q inside a text object",
         [](CContentGenerator& g) {
             // The output ends with q: EndStream closes the text object or path but does not
             // balance saved graphics states. Callers must pair Save and Restore themselves.
             g.BeginText();
             g.Save();
         },
         "BT\nET\nq\n"},
        {"Q inside a text object",
         [](CContentGenerator& g) {
             // Q is written although no Save came before it, so the nesting depth is not checked.
             g.BeginText();
             g.Restore();
         },
         "BT\nET\nQ\n"},
        {"the identity CTM leaves the text object open",
         [](CContentGenerator& g) {
             g.BeginText();
             // An identity matrix changes nothing, so no cm is written and there is no reason to
             // end the text object. The string shown next would be lost if BT had been closed
             // here.
             g.CTM(CTransformMatrix());
             g.ShowText(CString("a"));
         },
         "BT\n(a) Tj\nET\n"},
        {"a path ends the text object",
         [](CContentGenerator& g) {
             // Unlike showing text, which needs an open text object, starting a path needs no
             // preparation by the caller: ET is written first.
             g.BeginText();
             g.Rectangle(0, 0, 1, 1);
             g.FillPath();
         },
         "BT\nET\n0 0 1 1 re\nf\n"},
        {"showing outside a text object writes nothing",
         [](CContentGenerator& g) {
             // No BT is supplied on the caller's behalf: the strings are dropped. Of the four
             // calls, ShowTextWithAdjustment is the one whose result is checked, and it reports
             // the refusal.
             const CContentOperand elements[] = {String("a")};
             g.ShowText(CString("a"));
             g.ShowTextQuote(CString("a"));
             g.ShowTextDblQuote(1, 2, CString("a"));
             EXPECT_FALSE(g.ShowTextWithAdjustment(elements, 1));
         },
         ""},
        {"text state in either state, showing inside",
         [](CContentGenerator& g) {
             // Tf stands before BT here, since text state operators are allowed outside a text
             // object too.
             g.Font("F1", 12);
             g.BeginText();
             g.CharacterSpacing(0.5);
             g.WordSpacing(-1);
             // The argument is a factor while Tz takes a percentage: 0.9 is written as 90.
             g.HorizontalScaling(0.9);
             g.TextLeading(14);
             g.TextRise(2);
             g.TextRenderingMode(3);
             g.MoveToNextLine(10, -20);
             g.TextMatrix(CTransformMatrix(1, 0, 0, 1, 72, 700));
             g.ShowTextQuote(CString("b"));
             // Word spacing comes first and character spacing second, the order the operator takes
             // them in. The closing parenthesis inside the string must be escaped, or it would end
             // the string early.
             g.ShowTextDblQuote(1, 0.25, CString("c)"));
             // A null font name still writes the operator, with an empty name, unlike the null
             // names of colour spaces and graphics states.
             g.Font(nullptr, 1);
             g.BeginText();
         },
         "/F1 12 Tf\nBT\n0.5 Tc\n-1 Tw\n90 Tz\n14 TL\n2 Ts\n3 Tr\n10 -20 Td\n1 0 0 1 72 700 Tm\n(b)'\n"
         "1 0.25(c\\))\"\n/ 1 Tf\nBT\nET\n"},
    });
}

// The array is written as string, number, string, number. Where the next element does not fit its
// turn, a filler goes in: <> for a missing string, 0 for a missing number. An array may end after
// either kind.
TEST(ContentGenerator, TextArraysAlternateFromAString) {
    struct ArrayCase {
        std::vector<CContentOperand> elements;
        std::string expected;
    };
    // Traced: -50 comes first where a string is due, so <> goes before it. Two strings in a row
    // get 0 between them, which moves nothing. Two numbers become <>1<>2. The name is neither kind
    // and leaves an empty string in its place, followed by 0 and the <> of the empty string.
    const ArrayCase cases[] = {
        {{Real(-50), String("a")}, "[<>-50(a)] TJ\n"},
        {{String("a"), String("b")}, "[(a)0(b)] TJ\n"},
        {{String("a"), String("b"), Real(-120)}, "[(a)0(b)-120] TJ\n"},
        {{Real(1), Real(2)}, "[<>1<>2] TJ\n"},
        {{Token(CScanner::eTokenName, "N"), String("")}, "[<>0<>] TJ\n"},
        {{}, "[] TJ\n"},
    };
    for (const ArrayCase& c : cases) {
        const std::string text = Generate([&c](CContentGenerator& g) {
            // Needed first, as the call returns false outside a text object. EndStream supplies
            // the ET that the comparison expects.
            g.BeginText();
            EXPECT_TRUE(g.ShowTextWithAdjustment(c.elements.data(), static_cast<int>(c.elements.size())));
        });
        EXPECT_EQ(text, "BT\n" + c.expected + "ET\n");
    }
}

TEST(ContentGenerator, GraphicsStateAndColourOperators) {
    Check({
        {"state",
         [](CContentGenerator& g) {
             const double dash[] = {3, 2};
             g.Save();
             g.LineWidth(0.5);
             g.LineCap(1);
             g.LineJoin(2);
             g.MiterLimit(10);
             // A null array of length 0 is valid and gives [], the solid line. The next call
             // writes a space after each length, also after the last, so the expected text has "2
             // ]".
             g.DashPattern(nullptr, 0, 0);
             g.DashPattern(dash, 2, 1.5);
             g.RenderingIntent("Perceptual");
             g.FlatnessTolerance(50);
             // A space would end the name, so it is written as #20.
             g.SetGraphicsStateParameters("G s");
             g.Restore();
         },
         "q\n0.5 w\n1 J\n2 j\n10 M\n[] 0 d\n[3 2 ] 1.5 d\n/Perceptual ri\n50 i\n/G#20s gs\nQ\n"},
        {"colour spaces and colours",
         [](CContentGenerator& g) {
             CColor color;
             color.CreateRgbColor(1, 0.5, 0);
             // Left without components, so that SetColor with a pattern name writes the name
             // alone, as an uncoloured operand list would have numbers before it.
             CColor none;
             g.FillColorSpace("CS0");
             g.StrokeColorSpace("DeviceRGB");
             g.FillColor(color, nullptr);
             g.StrokeColor(color, "P1");
             // Here null selects the Pattern space, while FillColorSpace and StrokeColorSpace
             // write nothing for null. True means stroking, with the upper-case operator, and
             // false filling.
             g.SetColorSpace(nullptr, true);
             g.SetColorSpace(nullptr, false);
             g.SetColor(none, "P2", false);
             g.SetColor(color, nullptr, true);
         },
         "/CS0 cs\n/DeviceRGB CS\n1 0.5 0 scn\n1 0.5 0 /P1 SCN\n/Pattern CS\n/Pattern cs\n/P2 scn\n1 0.5 0 "
         "SCN\n"},
        {"device colours by type",
         [](CContentGenerator& g) {
             // One array serves all spaces, because the type decides how many values are read:
             // three for RGB, four for CMYK. Gray reads one, and c + 3 points it at 0.25. The last
             // two calls write nothing, since these types have no operator that sets space and
             // colour together: eight calls give six lines.
             const double c[] = {1, 0, 0, 0.25};
             g.SetColorSpaceAndColor(DOC::IColorSpace::eDeviceRGB, c, true);
             g.SetColorSpaceAndColor(DOC::IColorSpace::eDeviceRGB, c, false);
             g.SetColorSpaceAndColor(DOC::IColorSpace::eDeviceGray, c + 3, true);
             g.SetColorSpaceAndColor(DOC::IColorSpace::eDeviceGray, c + 3, false);
             g.SetColorSpaceAndColor(DOC::IColorSpace::eDeviceCMYK, c, true);
             g.SetColorSpaceAndColor(DOC::IColorSpace::eDeviceCMYK, c, false);
             g.SetColorSpaceAndColor(DOC::IColorSpace::eIndexed, c, false);
             g.SetColorSpaceAndColor(DOC::IColorSpace::eICCBased, c, true);
         },
         "1 0 0 RG\n1 0 0 rg\n0.25 G\n0.25 g\n1 0 0 0.25 K\n1 0 0 0.25 k\n"},
        {"glyph metrics and raw operators",
         [](CContentGenerator& g) {
             g.GlyphWidth(500, 0);
             g.BoundingBox(500, 0, -10, -20, 510, 700);
             // Operator ends its line, but Text and Adjustment write neither space nor newline
             // after themselves, so (t), -3 and EX run together. The raw calls also need no open
             // text object.
             g.Operator("BX");
             g.Text(CString("t"));
             g.Adjustment(-3);
             g.Operator("EX");
         },
         "500 0 d0\n500 0 -10 -20 510 700 d1\nBX\n(t)-3EX\n"},
    });
}

// The same value is written as a line width and as a colour component, because colours are rounded
// more coarsely. At precision -1 a third keeps twelve decimals as a width and seven as a colour.
TEST(ContentGenerator, NumberForms) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct NumberCase {
        double value;
        int precision;
        std::string number;
        std::string color;
    };
    // At precision 6, 1234.56789 becomes 1234.57 in both columns, while 0.123456 stays whole as a
    // width and is cut to 0.123 as a colour. Numbers never take an exponent, which PDF has no
    // syntax for: 1e-40 becomes 0, and 4e38 and the infinities are held at a largest magnitude
    // with their sign kept. Not-a-number becomes 0. 2147483647 is the last whole number without a
    // point.
    const NumberCase cases[] = {
        {1, -1, "1", "1"},
        {0.5, -1, "0.5", "0.5"},
        {-2.25, -1, "-2.25", "-2.25"},
        {100, -1, "100", "100"},
        {1.0 / 3, -1, "0.333333333333", "0.3333333"},
        {123.456789, 6, "123.457", "123.457"},
        {0.123456, 6, "0.123456", "0.123"},
        {1234.56789, 6, "1234.57", "1234.57"},
        {1e-40, -1, "0", "0"},
        {nan, -1, "0", "0"},
        {-nan, 6, "0", "0"},
        // Whole numbers beyond 32 bits keep a point: readers take them for
        // integers out of range otherwise.
        {2147483647, -1, "2147483647", "2147483647"},
        {2147483648.0, -1, "2147483648.0", "2147483648.0"},
        {3e9, -1, "3000000000.0", "3000000000.0"},
        {-3e9, 6, "-3000000000.0", "-3000000000.0"},
        {4e38, -1, "340300000000000000000000000000000000000.0", "340300000000000000000000000000000000000.0"},
        {inf, -1, "340300000000000000000000000000000000000.0", "340300000000000000000000000000000000000.0"},
        {-inf, -1, "-340300000000000000000000000000000000000.0",
         "-340300000000000000000000000000000000000.0"},
    };
    for (const NumberCase& c : cases) {
        const std::string text = Generate([&c](CContentGenerator& g) {
            // Set before the first number, since it governs how the following ones are written.
            g.m_iPrecision = c.precision;
            g.LineWidth(c.value);
            CColor color;
            // Built by hand with a single component, so that scn is preceded by exactly one
            // number.
            color.m_count = 1;
            color.m_components[0] = c.value;
            g.FillColor(color, nullptr);
        });
        EXPECT_EQ(text, c.number + " w\n" + c.color + " scn\n") << c.value << " at precision " << c.precision;
    }
}

// Coordinates beyond 32 bits as qpdf reads them: the page passes its check,
// and pikepdf (over qpdf's parser) takes every operand for a real.
TEST(ContentGenerator, LargeCoordinatesReadAsReals) {
    // 3e9 is past the 32-bit integers and 4e38 past the largest magnitude written, so both the
    // added point and the limit pass through qpdf.
    const std::string content = Generate([](CContentGenerator& g) {
        g.Move(3e9, 4e38);
        g.Line(-3e9, -4e38);
        g.StrokePath();
    });
    EXPECT_EQ(content,
              "3000000000.0 340300000000000000000000000000000000000.0 m\n"
              "-3000000000.0 -340300000000000000000000000000000000000.0 l\nS\n");
    // The text itself is compared above, so that part of the test runs even where qpdf is missing.
    if (!Testing::Succeeds("qpdf --version")) GTEST_SKIP() << "qpdf is not installed";
    // The smallest file with one page, whose content stream is the generated text. /Size is 5
    // because the objects run from 0 to 4.
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    builder.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    builder.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R>>");
    builder.Stream(4, "", content);
    builder.XRefTable("/Size 5/Root 1 0 R");
    const std::filesystem::path path =
        std::filesystem::path(::testing::TempDir()) / ("large-" + std::to_string(getpid()) + ".pdf");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before qpdf opens it.
    std::ofstream(path, std::ios::binary) << builder.Text();
    // Error output is joined in, so that warnings reach the string too. Both searches are needed:
    // the first shows that the check ran to its end, the second that nothing was reported on the
    // way.
    const std::string check = Testing::Output("qpdf --check '" + path.string() + "' 2>&1");
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
    if (Testing::HasPython("pikepdf")) {
        // Prints the Python type of each operand. A number written without a point would come back
        // as int; the expected four are the two coordinates of m and the two of l, as S takes
        // none.
        const std::string types = Testing::Output(
            std::string(Testing::kPython) +
            " -c 'import pikepdf, sys\n"
            "pdf = pikepdf.open(sys.argv[1])\n"
            "print(\" \".join(type(o).__name__ for ops, op in pikepdf.parse_content_stream(pdf.pages[0]) "
            "for o in ops))' '" +
            path.string() + "' 2>&1");
        EXPECT_EQ(types, "Decimal Decimal Decimal Decimal\n");
    }
    // Reached even after a failed check, because the checks since the file was written are not
    // fatal ones.
    std::filesystem::remove(path);
}

TEST(ContentGenerator, MarkedContentWithPropertyLists) {
    using T = CScanner;
    // A property list is passed as the flat run of tokens a content stream has, with brackets as
    // operands of their own. The closing token carries 12, the length of this list including both
    // brackets; a change to the list must change that number as well.
    const std::vector<CContentOperand> inlineList = {
        Token(T::eTokenDictBegin),
        Token(T::eTokenName, "MCID"),
        Token(T::eTokenInteger, nullptr, 3),
        Token(T::eTokenName, "A"),
        Token(T::eTokenArrayBegin),
        Real(0.5),
        Token(T::eTokenTrue),
        Token(T::eTokenFalse),
        Token(T::eTokenNull),
        String("x"),
        Token(T::eTokenArrayEnd),
        Token(T::eTokenDictEnd, nullptr, 12),
    };
    // A single name refers to an entry of the page's property resources instead of holding the
    // list itself.
    const std::vector<CContentOperand> named = {Token(T::eTokenName, "oc1")};
    Check({
        {"BMC", [](CContentGenerator& g) { g.BeginMarkedContent("Span", nullptr, 0); }, "/Span BMC\n"},
        {"inline property list",
         [&](CContentGenerator& g) {
             // The inline list ends with >>, a delimiter, so BDC may follow without a space. After
             // the name /oc1 a space is required, or the operator would become part of the name.
             g.BeginMarkedContent("Span", inlineList.data(), static_cast<int>(inlineList.size()));
             g.EndMarkedContent();
         },
         "/Span <</MCID 3 /A [0.5 true false null (x)]>>BDC\nEMC\n"},
        {"named property list", [&](CContentGenerator& g) { g.BeginMarkedContent("OC", named.data(), 1); },
         "/OC /oc1 BDC\n"},
        {"marked points",
         [&](CContentGenerator& g) {
             g.DesignateMarkedContentPoint("P", nullptr, 0);
             g.DesignateMarkedContentPoint("P", named.data(), 1);
         },
         "/P MP\n/P /oc1 DP\n"},
        {"properties as a value",
         [](CContentGenerator& g) {
             // This overload takes the list as an object. An empty pointer means no properties and
             // gives BMC, just as a null operand array of length 0 does above.
             CObjectPtr properties = new CDictionaryObject();
             properties->AddEntry("Type", new CNameObject("Pagination"));
             g.BeginMarkedContent("Artifact", properties);
             g.BeginMarkedContent("Artifact", CObjectPtr());
         },
         "/Artifact <</Type /Pagination>>BDC\n/Artifact BMC\n"},
    });
}

// A missing stream suppresses the text but not the bookkeeping: Move still opens a path, BT still
// ends it and showing still needs BT. Return values therefore mean the same with and without
// output, except for EndStream, which reports false.
TEST(ContentGenerator, WithoutStreamStatesStillChange) {
    CContentGenerator generator(nullptr);
    generator.Move(0, 0);
    EXPECT_TRUE(generator.Line(1, 1));
    generator.BeginText();
    generator.ShowText(CString("a"));
    EXPECT_FALSE(generator.Line(2, 2)) << "BT ended the path";
    EXPECT_TRUE(generator.ShowTextWithAdjustment(nullptr, 0));
    EXPECT_FALSE(generator.EndStream());

    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    CContentGenerator twice(output.Get());
    twice.BeginText();
    EXPECT_TRUE(twice.EndStream());
    EXPECT_FALSE(twice.EndStream());
    // EndStream ends the generator's use of the stream, so this q must not appear in the text
    // compared below, and a second EndStream returns false.
    twice.Save();
    output->Reset();
    EXPECT_EQ(Testing::ReadAll(output.Get()), "BT\nET\n");
}

// An inline image's dictionary made of a file's objects, which may refer to
// other objects of that file.
class InlineImages : public ::testing::Test {
protected:
    // Objects 1 and 2 make the file openable; 10 to 14 are the image dictionaries the tests ask
    // for by number, and the others are what these refer to. A new object above 14 needs a larger
    // /Size. If opening fails, the fatal assertion keeps the test body from running without a
    // document.
    void SetUp() override {
        Testing::CPdfBuilder builder;
        builder.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        builder.Object(2, "<</Type/Pages/Kids[]/Count 0>>");
        // Two palette entries of three bytes. The length is given because the data begins with a
        // zero byte, at which a plain C string would end.
        builder.Stream(3, "", std::string("\x00\x00\x00\xFF\xFF\xFF", 6));
        builder.Object(4, "[/Indexed/DeviceRGB 1 3 0 R]");
        builder.Object(5, "2");
        builder.Stream(6, "/N 1", "profile");
        // An array whose one element is itself, so following references never reaches a direct
        // value.
        builder.Object(7, "[7 0 R]");
        builder.Object(8, "/DeviceRGB");
        builder.Object(10, "<</W 2/H 1/BPC 8/CS/G>>");
        // References at two depths: inside the colour space array and inside the nested parameter
        // dictionary.
        builder.Object(11, "<</W 2/H 1/BPC 1/CS[/I 8 0 R 1 3 0 R]/F/Fl/DP<</Predictor 5 0 R/Colors 1>>>>");
        builder.Object(12, "<</W 2/H 1/BPC 1/CS 4 0 R>>");
        builder.Object(13, "<</W 2/H 1/BPC 8/CS[/ICCBased 6 0 R]>>");
        builder.Object(14, "<</W 2/H 1/BPC 8/D 7 0 R>>");
        builder.XRefTable("/Size 15/Root 1 0 R");
        ASSERT_TRUE(m_document.Open(Testing::Memory(builder.Text()), CTextString(), false));
    }

    // The dictionary is taken from the opened file, not built in memory, so its references have a
    // file to be looked up in.
    CObjectPtr Dictionary(int number) { return m_document.GetFile()->GetObject(number, 0)->GetValueObject(); }

    // The text written for the image of dictionary number, after an open path.
    std::string Written(int number, bool expected) {
        return Generate([&](CContentGenerator& g) {
            // The pending close makes the effect on the path visible: an image that is written
            // first ends the path with h and n, as BI may not stand in one. For a refused image
            // the same two lines come from EndStream.
            g.Move(0, 0);
            g.CloseSubpath();
            EXPECT_EQ(g.InlineImage(Dictionary(number), Testing::Memory("ab").Get()), expected) << number;
        });
    }

    CDocument m_document{static_cast<ZAZ::IErrorContext*>(nullptr)};
};

TEST_F(InlineImages, EntriesAsHeldThenTheData) {
    // Abbreviated keys and values stay as the dictionary has them, /W and /G for instance. One
    // newline separates ID from the data and one the data from EI.
    EXPECT_EQ(Written(10, true), "0 0 m\nh\nn\nBI\n/W 2\n/H 1\n/BPC 8\n/CS /G\nID\nab\nEI\n");
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> data(new ZAZ::CMemoryStream());
    // The text object is ended once, before the first image; the second finds nothing open. A null
    // data stream and an empty one both count as no data, and the image is still written, with an
    // empty line between ID and EI.
    const std::string text = Generate([&](CContentGenerator& g) {
        g.BeginText();
        EXPECT_TRUE(g.InlineImage(Dictionary(10), nullptr));
        EXPECT_TRUE(g.InlineImage(Dictionary(10), data.Get()));
    });
    EXPECT_EQ(text,
              "BT\nET\nBI\n/W 2\n/H 1\n/BPC 8\n/CS /G\nID\n\nEI\nBI\n/W 2\n/H 1\n/BPC 8\n/CS /G\nID\n\nEI\n");
}

TEST_F(InlineImages, ReferencesAreWrittenAsTheirValues) {
    // The name behind 8 0 R and the number behind 5 0 R take the place of their references. The
    // palette stream becomes a hex string, because a stream cannot stand inside a content stream's
    // dictionary.
    EXPECT_EQ(Written(11, true),
              "0 0 m\nh\nn\nBI\n/W 2\n/H 1\n/BPC 1\n/CS [/I /DeviceRGB 1 <000000FFFFFF>]\n/F /Fl\n"
              "/DP <<\n/Predictor 2\n/Colors 1\n>>\nID\nab\nEI\n");
    EXPECT_EQ(Written(12, true), "0 0 m\nh\nn\nBI\n/W 2\n/H 1\n/BPC 1\n/CS /DeviceGray\nID\nab\nEI\n");
}

TEST_F(InlineImages, ValuesWithoutDirectFormRefuseTheImage) {
    // A stream other than a palette, and a reference graph without end:
    // nothing is written, the path stays open.
    EXPECT_EQ(Written(13, false), "0 0 m\nh\nn\n");
    EXPECT_EQ(Written(14, false), "0 0 m\nh\nn\n");
}

// EI is a problem where it reads as a word of its own: at the start of the data or after white
// space, and before white space, a delimiter or the end. Inline data has no escape, so the
// generator returns false instead of altering it.
TEST_F(InlineImages, DataThatAReaderCouldEndEarlyRefuseTheImage) {
    struct Case {
        std::string data;
        bool written;
    };
    // In the refused cases a space, newline, carriage return, zero byte or the start comes before
    // EI, and a space, / or ( or the end after it. "abEI cd" fails the first condition and "ab
    // EIcd" the second. In "EIEI" the first pair is followed by a letter and the second preceded
    // by one.
    const Case cases[] = {
        {"ab EI cd", false},
        {"EI", false},
        {"ab\nEI", false},
        {"ab\rEI/x", false},
        {std::string("\0EI(", 4), false},
        {"abEI cd", true},
        {"ab EIcd", true},
        {"EIEI", true},
        {"E I", true},
        {"", true},
    };
    for (const Case& c : cases) {
        const std::string text = Generate([&c, this](CContentGenerator& g) {
            EXPECT_EQ(g.InlineImage(Dictionary(10), Testing::Memory(c.data).Get()), c.written) << c.data;
        });
        // No path is open in this script, so a refusal must leave the output empty; a BI or ID
        // written before the data was checked would show here.
        EXPECT_EQ(text, c.written ? "BI\n/W 2\n/H 1\n/BPC 8\n/CS /G\nID\n" + c.data + "\nEI\n" : "")
            << c.data;
    }
}

// The scripts of generator_scripts.py, written by the generator.
void PaintPaths(CContentGenerator& g) {
    // The calls must keep in step with the script called "paths" in generator_scripts.py: a change
    // on one side needs the same change on the other.
    const double red[] = {1, 0, 0}, blue[] = {0, 0, 1};
    g.Save();
    g.SetColorSpaceAndColor(DOC::IColorSpace::eDeviceRGB, red, false);
    g.Move(10, 10);
    g.Line(100, 10);
    // The three curves take the forms v, y and c in turn: the first starts with the current point
    // 100 10 as control point, the second ends on its control point 40 60, the third does neither.
    g.Curve(100, 10, 150, 50, 100, 90);
    g.Curve(80, 95, 40, 60, 40, 60);
    g.Curve(30, 50, 20, 40, 10, 10);
    g.CloseSubpath();
    g.SetClipPathFillMode(true);
    g.SetClipPath();
    g.FillPath();
    // Takes the clip away along with the colour; otherwise the blue line and the triangles below
    // would be cut to this shape.
    g.Restore();
    g.Save();
    g.Rectangle(0, 100, 60, 60);
    g.SetClipPathFillMode(false);
    g.SetClipPath();
    // The clip path has to end before the colour and line width are set, as those operators may
    // not stand inside a path.
    g.EndNoPaintPath();
    g.SetColorSpaceAndColor(DOC::IColorSpace::eDeviceRGB, blue, true);
    g.LineWidth(4);
    g.Move(10, 110);
    g.Line(190, 190);
    g.CloseSubpath();
    g.StrokePath();
    g.Restore();
    g.Move(120, 120);
    g.Line(190, 120);
    g.Line(190, 190);
    g.CloseSubpath();
    g.Move(130, 130);
    g.Line(180, 130);
    g.Line(180, 180);
    // The small triangle lies inside the large one and runs the same way round, so even-odd leaves
    // it unfilled while nonzero would fill it. Rendering thus shows whether the star in b* was
    // written. The first close becomes h at the second Move, the second folds into the painter.
    g.SetFillMode(true);
    g.StrokeAndFillPath();
    g.Rectangle(110, 10, 60, 30);
    g.CloseSubpath();
    g.SetFillMode(false);
    g.StrokeAndFillPath();
}

void ShowTexts(CContentGenerator& g) {
    g.BeginText();
    g.Font("F1", 14);
    g.TextMatrix(CTransformMatrix(1, 0, 0, 1, 10, 150));
    // Starts with a number and has two strings side by side, so both fillers are needed: <> before
    // -50, and 0 between Hello and World.
    const CContentOperand elements[] = {Real(-50), String("Hello"), String("World"), Real(-120), String("!")};
    g.ShowTextWithAdjustment(elements, 5);
    // The two quote operators move down by the leading before they show their string, so it has to
    // be set first; at 0 the lines would fall on top of each other.
    g.TextLeading(16);
    g.ShowTextQuote(CString("quoted"));
    g.ShowTextDblQuote(2, 0.5, CString("spaced"));
    g.MoveToNextLine(0, -30);
    g.ShowText(CString("(paren)"));
    const CContentOperand pair[] = {String("a"), String("b")};
    g.ShowTextWithAdjustment(pair, 2);
    g.EndText();
}

void MarkContent(CContentGenerator& g) {
    using T = CScanner;
    // Six operands, brackets included: the closing token and the count passed to
    // BeginMarkedContent both say so and must change together.
    const CContentOperand span[] = {Token(T::eTokenDictBegin),
                                    Token(T::eTokenName, "MCID"),
                                    Token(T::eTokenInteger, nullptr, 0),
                                    Token(T::eTokenName, "Lang"),
                                    String("en"),
                                    Token(T::eTokenDictEnd, nullptr, 6)};
    const CContentOperand named[] = {Token(T::eTokenName, "P1")};
    const double half[] = {0.5}, quarter[] = {0.25};
    g.BeginMarkedContent("Span", span, 6);
    g.Rectangle(10, 10, 50, 50);
    g.FillPath();
    g.EndMarkedContent();
    g.BeginMarkedContent("Tag", named, 1);
    // No Save surrounds the colours, so this gray stays for later fills. The first rectangle was
    // painted before it, in the initial black.
    g.SetColorSpaceAndColor(DOC::IColorSpace::eDeviceGray, half, false);
    g.Rectangle(70, 70, 50, 50);
    g.FillPath();
    g.EndMarkedContent();
    // Marked points stand alone and take no EndMarkedContent, whereas each of the three sequences
    // here has one.
    g.DesignateMarkedContentPoint("Here", nullptr, 0);
    g.DesignateMarkedContentPoint("There", named, 1);
    g.BeginMarkedContent("Artifact", CObjectPtr());
    g.SetColorSpaceAndColor(DOC::IColorSpace::eDeviceGray, quarter, true);
    g.Move(0, 0);
    g.Line(200, 200);
    g.StrokePath();
    g.EndMarkedContent();
}

void PaintInlineImages(CContentGenerator& g) {
    CObjectPtr rgb = new CDictionaryObject();
    rgb->AddEntry("W", new CIntegerObject(4));
    rgb->AddEntry("H", new CIntegerObject(2));
    rgb->AddEntry("BPC", new CIntegerObject(8));
    rgb->AddEntry("CS", new CNameObject("RGB"));
    // 4 by 2 pixels of three 8-bit components make 24 bytes. The explicit length keeps the zero
    // bytes among them.
    const std::string samples(
        "\xff\x00\x00\x00\xff\x00\x00\x00\xff\x80\x80\x80\x00\x00\x00\xff\xff\xff\x10\x20\x30\x40\x50\x60",
        24);
    CObjectPtr space = new CArrayObject();
    space->Add(new CNameObject("I"));
    space->Add(new CNameObject("RGB"));
    space->Add(new CIntegerObject(1));
    // The highest index is 1, so the palette has two RGB entries, six bytes in all; the length is
    // passed because of the zero bytes.
    space->Add(new CStringObject(reinterpret_cast<const unsigned char*>("\xff\x00\x00\x00\x00\xff"), 6));
    CObjectPtr indexed = new CDictionaryObject();
    indexed->AddEntry("W", new CIntegerObject(2));
    indexed->AddEntry("H", new CIntegerObject(2));
    indexed->AddEntry("BPC", new CIntegerObject(1));
    indexed->AddEntry("CS", space);
    g.Save();
    // An image fills the unit square, so the matrix gives its size and place: 100 by 50 at 20 20.
    // Save and Restore keep the second matrix from being multiplied onto this one.
    g.CTM(CTransformMatrix(100, 0, 0, 50, 20, 20));
    EXPECT_TRUE(g.InlineImage(rgb, Testing::Memory(samples).Get()));
    g.Restore();
    g.Save();
    g.CTM(CTransformMatrix(50, 0, 0, 50, 130, 130));
    // Two pixels of one bit fill a quarter of a byte, and rows start on byte boundaries, so the
    // two rows take one byte each.
    EXPECT_TRUE(g.InlineImage(indexed, Testing::Memory("\x40\x80").Get()));
    g.Restore();
}

TEST(ContentGeneratorPeer, ScriptsReadAndRenderAsPikepdfWritesThem) {
    if (!Testing::HasPython("pikepdf") || !Testing::Succeeds("mutool -v") || !Testing::Succeeds("gs -v"))
        GTEST_SKIP() << "python3-pikepdf, mupdf-tools or ghostscript is not installed";
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("cvrn-scripts-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    // The name serves as file name and as the start of the line expected back, and the lines are
    // read in this order, so names and order must agree with the Python script.
    const std::pair<const char*, TScript> scripts[] = {
        {"paths", PaintPaths}, {"text", ShowTexts}, {"marked", MarkContent}, {"inline", PaintInlineImages}};
    for (const auto& [name, script] : scripts)
        std::ofstream(directory / (std::string(name) + ".bin"), std::ios::binary) << Generate(script);
    std::istringstream output(Testing::Output(std::string(Testing::kPython) + " '" + CVRN_TEST_DATA_DIR +
                                              "/content/generator_scripts.py' '" + directory.string() + "'"));
    // Removed before the results are looked at, because the fatal assertion in the loop would
    // leave the test and the directory behind.
    std::filesystem::remove_all(directory);
    for (const auto& [name, script] : scripts) {
        std::string line;
        // Fewer lines than scripts means the Python side stopped early; the name then tells at
        // which script the output ended.
        ASSERT_TRUE(std::getline(output, line)) << name;
        EXPECT_EQ(line, std::string(name) + " ok");
    }
}

}  // namespace
}  // namespace PDF
