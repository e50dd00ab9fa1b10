// The adapter's content generator: paints, strokes and paths written into a
// content, coloured and uncoloured, the refusals (with nothing written of
// the refused operator), what cannot be written yet, and the page's
// generator storing its content.
#include "pdfdoc/pdfdocgenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pdfbuilder.h"
#include "pdfdoc_support.h"
#include "pdfdocadapters_fuzz.h"
#include "pdfdoccontent_double.h"
#include "pdffile_double.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdocform.h"
#include "zidive/pdfdoc/pdfdocfunction.h"
#include "zidive/pdfdoc/pdfdocpath.h"

namespace PDFDOC {
namespace {

using PDF::Testing::CRecordingHandler;

// In these tests a refused operator throws kFatal, which stops the steps, while kInvalidArgument
// goes to the handler and writing continues with the next operator.
constexpr TPDFErrorCode kNotImplemented = 0x80300050;
constexpr TPDFErrorCode kInvalidArgument = 0x80300052;
constexpr TPDFErrorCode kFatal = 0x8030FFFF;

using Testing::CTestContent;

// The low bits choose the segment: 0 starts a subpath, 1 is a line, 2 a vertex of a quadratic
// curve and 3 one of a cubic. The 0x80 bit closes the subpath after the vertex.
ZAZ::CVertex Vertex(double x, double y, std::uint8_t type) {
    ZAZ::CVertex vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.type = type;
    return vertex;
}

ZAZ::CObjectPtr<CPath> Path(std::initializer_list<ZAZ::CVertex> vertices) {
    ZAZ::CPath path;
    for (const ZAZ::CVertex& vertex : vertices) path.Add(vertex);
    return new CPath(path);
}

// A square from (10, 10) to (20, 20), closed.
ZAZ::CObjectPtr<CPath> Square() {
    return Path({Vertex(10, 10, 0), Vertex(20, 10, 1), Vertex(20, 20, 1), Vertex(10, 20, 0x81)});
}

// The count is taken from the list and not checked against the space, so a test can make a paint
// that does not fit, such as one component in DeviceRGB. The list must fit into m_components.
DOC::CPaint Paint(PDF::CColorSpace* space, std::initializer_list<double> components) {
    DOC::CPaint paint;
    paint.m_pColorSpace = space;
    paint.m_color.m_count = static_cast<int>(components.size());
    int i = 0;
    for (double component : components) paint.m_color.m_components[i++] = component;
    return paint;
}

// One document, one content and one error handler for each generator run. Paints and fonts must
// come from this document; those of another fixture are what the foreign cases are made of. What
// goes wrong shows up in two places: codes reported to the handler in handler.m_codes, and codes
// thrown in thrown.
struct CFixture {
    // An uncoloured content stands for one that may not set colours itself, as the cell of an
    // uncoloured tiling pattern.
    explicit CFixture(bool colored = true) : content(new CTestContent(colored)) {
        ZAZ::CObjectPtr<PDF::IByteStream> output = new ZAZ::CMemoryStream();
        document = CDocument::Create(output, nullptr);
    }

    PDF::CColorSpace* Space(DOC::IColorSpace::TType kind) { return document->CreateColorSpace(kind); }
    DOC::CPaint Gray(double value) { return Paint(Space(DOC::IColorSpace::eDeviceGray), {value}); }
    DOC::CPaint Rgb(double r, double g, double b) {
        return Paint(Space(DOC::IColorSpace::eDeviceRGB), {r, g, b});
    }

    // The content a generator writes with steps; what steps throw is
    // recorded and the generator ends as usual.
    std::string Run(const std::function<void(CContentGenerator&)>& steps) {
        // Each run gets a fresh stream and generator but writes into the fixture's content, so a
        // test that compares whole texts uses one fixture for each run.
        ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > stream =
            new ZAZ::CMemoryStream(0, CContentGenerator::kStreamBlockSize);
        {
            // The inner block ends the generator before m_text is read; read any earlier, the text
            // might lack what the generator still holds.
            ZAZ::CObjectPtr<CContentGenerator> generator =
                new CContentGenerator(document.Get(), content.Get(), &handler, stream.Get());
            try {
                steps(*generator);
            } catch (const ZAZ::CError* error) {
                thrown.push_back(error->GetErrorCode());
            }
        }
        return content->m_text;
    }

    CRecordingHandler handler;
    ZAZ::CObjectPtr<CDocument> document;
    ZAZ::CObjectPtr<CTestContent> content;
    std::vector<TPDFErrorCode> thrown;
};

DOC::CPaintPathParams Filled(CPath* path, const DOC::CPaint& fill) {
    // With only a fill paint set, the operator neither strokes nor clips, so a closed square ends
    // in h and f.
    DOC::CPaintPathParams params(path);
    params.m_fill.m_paint = fill;
    return params;
}

// ------------------------------------------------------------ paint values

TEST(AdapterGenerator, PathPaintingOperators) {
    struct Case {
        const char* what;
        // A flag here decides whether the paint or clip is set at all. A part without a paint is
        // left out of the operator, and with none of the three the path still has to end, which it
        // does with n.
        bool fill, stroke, clip;
        // The two rules are independent: the last case clips with W* and fills with f.
        TPDFFillRule fillRule, clipRule;
        // A stroke of a closed path takes the close into its own operator, s or b*, while a fill
        // or clip keeps a separate h. The stroke colour comes before the fill colour, and a clip
        // operator stands between the path and its painting.
        const char* content;
    } cases[] = {
        {"fill only", true, false, false, ePDFNonZeroWinding, ePDFNonZeroWinding,
         "0 g\n10 10 m\n20 10 l\n20 20 l\n10 20 l\nh\nf\n"},
        {"even-odd fill", true, false, false, ePDFEvenOdd, ePDFNonZeroWinding,
         "0 g\n10 10 m\n20 10 l\n20 20 l\n10 20 l\nh\nf*\n"},
        {"stroke only", false, true, false, ePDFNonZeroWinding, ePDFNonZeroWinding,
         "0 G\n10 10 m\n20 10 l\n20 20 l\n10 20 l\ns\n"},
        {"both", true, true, false, ePDFEvenOdd, ePDFNonZeroWinding,
         "0 G\n0 g\n10 10 m\n20 10 l\n20 20 l\n10 20 l\nb*\n"},
        {"neither", false, false, false, ePDFNonZeroWinding, ePDFNonZeroWinding,
         "10 10 m\n20 10 l\n20 20 l\n10 20 l\nh\nn\n"},
        {"clip", false, false, true, ePDFNonZeroWinding, ePDFNonZeroWinding,
         "10 10 m\n20 10 l\n20 20 l\n10 20 l\nh\nW\nn\n"},
        {"even-odd clip and fill", true, false, true, ePDFNonZeroWinding, ePDFEvenOdd,
         "0 g\n10 10 m\n20 10 l\n20 20 l\n10 20 l\nh\nW*\nf\n"},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, since a colour written by one case would not be written
        // again by the next.
        CFixture f;
        const auto square = Square();
        DOC::CPaintPathParams params(square.Get());
        // Black is PDF's initial colour, but the first paint of a content is written all the same,
        // as "0 g" or "0 G".
        if (c.fill) params.m_fill.m_paint = f.Gray(0);
        if (c.stroke) params.m_stroke.m_paint = f.Gray(0);
        params.m_fill.m_eFillRule = c.fillRule;
        params.m_bClip = c.clip;
        params.m_eClipRule = c.clipRule;
        EXPECT_EQ(f.Run([&](CContentGenerator& g) { g.PaintPath(params); }), c.content) << c.what;
        EXPECT_TRUE(f.thrown.empty()) << c.what;
    }
}

TEST(AdapterGenerator, StrokeShapes) {
    struct Case {
        const char* what;
        DOC::CStrokeShape shape;
        // What is expected before the colour. Values equal to PDF's initial state write nothing,
        // so the defaults give an empty text.
        const char* state;
    };
    // The arguments follow the order in which the state operators appear in the content: w, J, j,
    // M, d.
    const auto shape = [](double width, int cap, int join, double miter, std::vector<double> dash,
                          double phase) {
        DOC::CStrokeShape s;
        s.m_dLineWidth = width;
        s.m_nLineCap = cap;
        s.m_nLineJoin = join;
        s.m_dMiterLimit = miter;
        s.m_dashArray = std::move(dash);
        s.m_dDashPhase = phase;
        return s;
    };
    DOC::CStrokeShape adjusted = shape(1, 0, 0, 10, {}, 0);
    // Stroke adjustment has no operator of its own and goes into a graphics state as /SA; the
    // check below looks it up under GS0, the first name given out.
    adjusted.m_bStrokeAdjustment = true;
    // The miter limit of 3 is written for join 0 and left out for joins 1 and 2, which do not use
    // it. For a dash, lengths of only zeros or with a negative one fall back to a solid line, and
    // the phase of 2 is then dropped too.
    const Case cases[] = {
        {"defaults", shape(1, 0, 0, 10, {}, 0), ""},
        {"miter join with its limit", shape(2, 1, 0, 3, {}, 0), "2 w\n1 J\n3 M\n"},
        {"round join: no miter limit", shape(1, 2, 1, 3, {}, 0), "2 J\n1 j\n"},
        {"bevel join", shape(1, 0, 2, 3, {}, 0), "2 j\n"},
        {"dash", shape(1, 0, 0, 10, {3, 1}, 2), "[3 1 ] 2 d\n"},
        {"all-zero dash: solid", shape(1, 0, 0, 10, {0, 0}, 2), ""},
        {"negative dash: solid", shape(1, 0, 0, 10, {-1, 2}, 0), ""},
        {"stroke adjustment", adjusted, "/GS0 gs\n"},
    };
    for (const Case& c : cases) {
        CFixture f;
        // An open line, so it is stroked with S; a closed path would end in s.
        const auto square = Path({Vertex(0, 0, 0), Vertex(5, 0, 1)});
        DOC::CPaintPathParams params(square.Get());
        params.m_stroke.m_paint = f.Gray(0);
        params.m_stroke.m_shape = c.shape;
        EXPECT_EQ(f.Run([&](CContentGenerator& g) { g.PaintPath(params); }),
                  std::string(c.state) + "0 G\n0 0 m\n5 0 l\nS\n")
            << c.what;
        if (c.shape.m_bStrokeAdjustment)
            EXPECT_TRUE(f.content->GraphicsState("GS0")->GetEntry("SA")->GetBooleanValue());
    }
    // A dash that was written becomes solid again for all-zero lengths.
    CFixture f;
    const auto line = Path({Vertex(0, 0, 0), Vertex(5, 0, 1)});
    DOC::CPaintPathParams params(line.Get());
    params.m_stroke.m_paint = f.Gray(0);
    params.m_stroke.m_shape.m_dashArray = {2};
    // The lambda changes params between the two calls. The second paint writes "[] 0 d" because
    // the dash differs from the one written, but neither the gray nor the width, because these are
    // unchanged.
    const std::string content = f.Run([&](CContentGenerator& g) {
        g.PaintPath(params);
        params.m_stroke.m_shape.m_dashArray = {0, 0};
        g.PaintPath(params);
    });
    EXPECT_EQ(content, "[2 ] 0 d\n0 G\n0 0 m\n5 0 l\nS\n[] 0 d\n0 0 m\n5 0 l\nS\n");
}

// Overprint and transparency go into graphics-state dictionaries; overprint
// 0 keeps the mode pending before it, 2 makes it 1.
TEST(AdapterGenerator, OverprintAlphaBlendAndSmoothness) {
    CFixture f;
    const auto square = Square();
    DOC::CPaintPathParams params = Filled(square.Get(), f.Gray(0.5));
    std::vector<std::string> states;
    const std::string content = f.Run([&](CContentGenerator& g) {
        // The first paint writes one state, with overprint on and mode 1.
        params.m_fill.m_paint.m_eOverprint = DOC::eOverprintNonZeroMode;
        g.PaintPath(params);
        // The second paint writes two states: one that turns overprint off and one for alpha,
        // blend mode and alpha source. The mode in the first of them stays 1.
        params.m_fill.m_paint.m_eOverprint = DOC::eOverprintOff;
        params.m_fill.m_paint.m_transparency.m_dAlpha = 0.25;
        params.m_fill.m_paint.m_transparency.m_eBlendMode = DOC::eBlendColorDodge;
        params.m_fill.m_paint.m_transparency.m_eAlphaSource = DOC::eAlphaIsShape;
        g.PaintPath(params);
        // Only the smoothness changes here, so the third paint adds one state, the fourth of the
        // run.
        params.m_fill.m_paint.m_dSmoothness = 0.5;
        g.PaintPath(params);
        // A negative smoothness means that none is asked for, so this paint adds no state, and the
        // count of four below would show one.
        params.m_fill.m_paint.m_dSmoothness = -1;
        g.PaintPath(params);
    });
    std::size_t at = 0;
    while ((at = content.find("/GS", at)) != std::string::npos) {
        const std::size_t end = content.find(' ', at);
        // The name runs from behind the slash to the next blank: "/GS0 gs" gives "GS0", the form
        // GraphicsState takes.
        states.push_back(content.substr(at + 1, end - at - 1));
        at = end;
    }
    // An ASSERT, since the checks below index the list up to 3.
    ASSERT_EQ(states.size(), 4u) << content;
    for (const std::string& name : states)
        ASSERT_NE(f.content->GraphicsState(name), nullptr) << name << content;
    // A missing "op" takes the value of "OP".
    const auto fillOverprint = [](const PDF::CObjectPtr& state) {
        const PDF::CObjectPtr op = state->GetEntry("op");
        return (op != nullptr ? op : state->GetEntry("OP"))->GetBooleanValue();
    };
    const PDF::CObjectPtr overprintOn = f.content->GraphicsState(states[0]);
    EXPECT_TRUE(fillOverprint(overprintOn));
    EXPECT_EQ(overprintOn->GetEntry("OPM")->GetIntegerValue(), 1);
    // Turning overprint off is a change that has to be written; the mode keeps the 1 of the state
    // before it.
    const PDF::CObjectPtr overprintOff = f.content->GraphicsState(states[1]);
    EXPECT_FALSE(fillOverprint(overprintOff));
    EXPECT_EQ(overprintOff->GetEntry("OPM")->GetIntegerValue(), 1);
    const PDF::CObjectPtr transparency = f.content->GraphicsState(states[2]);
    EXPECT_DOUBLE_EQ(transparency->GetEntry("ca")->GetRealValue(), 0.25);
    EXPECT_TRUE(transparency->GetEntry("BM")->NameIs("ColorDodge"));
    EXPECT_TRUE(transparency->GetEntry("AIS")->GetBooleanValue());
    // Smoothness 0.5 is written once; -1 leaves it.
    EXPECT_DOUBLE_EQ(f.content->GraphicsState(states[3])->GetEntry("SM")->GetRealValue(), 0.5);
}

// Uncoloured content takes its colour from where it is used, so nothing in it may set one. Two
// paints are let through, no colour space and DeviceGray 0, and neither writes a colour operator.
// Anything else is refused, even black given as DeviceRGB.
TEST(AdapterGenerator, UncoloredContent) {
    struct Case {
        const char* what;
        std::function<DOC::CPaint(CFixture&)> paint;
        bool accepted;
    } cases[] = {
        {"no colour space", [](CFixture&) { return DOC::CPaint(); }, true},
        {"DeviceGray 0", [](CFixture& f) { return f.Gray(0); }, true},
        {"DeviceGray 0.5", [](CFixture& f) { return f.Gray(0.5); }, false},
        {"DeviceRGB", [](CFixture& f) { return f.Rgb(0, 0, 0); }, false},
    };
    for (const Case& c : cases) {
        CFixture f(false);
        const auto square = Square();
        DOC::CPaintPathParams params(square.Get());
        // The stroke is gray 0 in each case, so only the fill paint set first decides whether the
        // case is accepted.
        params.m_stroke.m_paint = f.Gray(0);
        const std::string content = f.Run([&](CContentGenerator& g) {
            // When this throws, PaintPath is not reached, so a refused case leaves the content
            // empty.
            g.SetFillPaint(c.paint(f));
            g.PaintPath(params);
        });
        EXPECT_EQ(content, c.accepted ? "10 10 m\n20 10 l\n20 20 l\n10 20 l\ns\n" : "") << c.what;
        EXPECT_EQ(f.thrown, c.accepted ? std::vector<TPDFErrorCode>() : std::vector<TPDFErrorCode>{kFatal})
            << c.what;
    }
}

TEST(AdapterGenerator, ColouredPaintNeedsAColourSpace) {
    CFixture f;
    // The same empty paint that uncoloured content accepts is refused here: coloured content has
    // to know in which space to paint.
    EXPECT_EQ(f.Run([&](CContentGenerator& g) { g.SetFillPaint(DOC::CPaint()); }), "");
    EXPECT_EQ(f.thrown, std::vector<TPDFErrorCode>{kFatal});
    // Fill and stroke parameters without a paint change nothing.
    CFixture params;
    EXPECT_EQ(params.Run([&](CContentGenerator& g) {
        // Parameters that were made by default have no colour space either, but here this means
        // that there is no paint to set, so it is no error.
        g.SetFillParams(DOC::CFillParams());
        g.SetStrokeParams(DOC::CStrokeParams());
    }),
              "");
    EXPECT_TRUE(params.thrown.empty());
}

// ------------------------------------------------------------------ mends

// A number that is not finite, or a value PDF has no operand for, refuses
// its operator before anything of it is written; the square painted before
// stays as it was.
TEST(AdapterGenerator, RefusedOperatorsWriteNothing) {
    using TChange = std::function<void(DOC::CPaintPathParams&, CFixture&)>;
    // Each change spoils one thing in an otherwise valid red fill. The bad values are of three
    // kinds: numbers that are not finite, finite numbers outside PDF's range, such as a flatness
    // of 101 where 100 is the most, and colours that do not fit their space.
    struct Case {
        const char* what;
        TChange change;
    } cases[] = {
        {"vertex NaN", [](DOC::CPaintPathParams& p, CFixture&) { p.m_pPath = Path({Vertex(NAN, 0, 0)}); }},
        {"vertex infinity",
         [](DOC::CPaintPathParams& p, CFixture&) { p.m_pPath = Path({Vertex(0, INFINITY, 0)}); }},
        {"fill colour", [](DOC::CPaintPathParams& p, CFixture& f) { p.m_fill.m_paint = f.Rgb(0, NAN, 0); }},
        {"fill alpha",
         [](DOC::CPaintPathParams& p, CFixture&) { p.m_fill.m_paint.m_transparency.m_dAlpha = NAN; }},
        {"stroke colour",
         [](DOC::CPaintPathParams& p, CFixture& f) { p.m_stroke.m_paint = f.Gray(-INFINITY); }},
        {"line width",
         [](DOC::CPaintPathParams& p, CFixture& f) {
             // Without a stroke paint the path is only filled; the paint makes the stroke, and
             // with it the bad width, part of the operator.
             p.m_stroke.m_paint = f.Gray(0);
             p.m_stroke.m_shape.m_dLineWidth = INFINITY;
         }},
        {"dash length",
         [](DOC::CPaintPathParams& p, CFixture& f) {
             p.m_stroke.m_paint = f.Gray(0);
             // The first length is good, so the check has to go through the whole array.
             p.m_stroke.m_shape.m_dashArray = {1, NAN};
         }},
        {"miter limit",
         [](DOC::CPaintPathParams& p, CFixture& f) {
             p.m_stroke.m_paint = f.Gray(0);
             p.m_stroke.m_shape.m_dMiterLimit = NAN;
         }},
        {"flatness", [](DOC::CPaintPathParams& p, CFixture&) { p.m_dFlatness = NAN; }},
        {"smoothness",
         [](DOC::CPaintPathParams& p, CFixture&) { p.m_fill.m_paint.m_dSmoothness = INFINITY; }},
        {"blend mode 16",
         [](DOC::CPaintPathParams& p, CFixture&) {
             // The sixteen modes are numbered 0 to 15, so this is the first value without a name
             // to write.
             p.m_fill.m_paint.m_transparency.m_eBlendMode = static_cast<DOC::TBlendMode>(16);
         }},
        {"overprint 3", [](DOC::CPaintPathParams& p,
                           CFixture&) { p.m_fill.m_paint.m_eOverprint = static_cast<DOC::TOverprint>(3); }},
        {"line cap 3",
         [](DOC::CPaintPathParams& p, CFixture& f) {
             p.m_stroke.m_paint = f.Gray(0);
             // PDF has the caps 0 to 2; 3 is the first beyond them.
             p.m_stroke.m_shape.m_nLineCap = 3;
         }},
        {"line join -1",
         [](DOC::CPaintPathParams& p, CFixture& f) {
             p.m_stroke.m_paint = f.Gray(0);
             // Joins also run from 0 to 2, and this value tests the lower end.
             p.m_stroke.m_shape.m_nLineJoin = -1;
         }},
        {"negative line width",
         [](DOC::CPaintPathParams& p, CFixture& f) {
             p.m_stroke.m_paint = f.Gray(0);
             p.m_stroke.m_shape.m_dLineWidth = -1;
         }},
        {"17 dash lengths",
         [](DOC::CPaintPathParams& p, CFixture& f) {
             p.m_stroke.m_paint = f.Gray(0);
             p.m_stroke.m_shape.m_dashArray.assign(17, 1.0);
         }},
        {"flatness 101", [](DOC::CPaintPathParams& p, CFixture&) { p.m_dFlatness = 101; }},
        {"rendering intent 4",
         [](DOC::CPaintPathParams& p, CFixture&) { p.m_eIntent = static_cast<DOC::TRenderingIntent>(4); }},
        {"two components in RGB",
         [](DOC::CPaintPathParams& p, CFixture&) { p.m_fill.m_paint.m_color.m_count = 2; }},
        {"Lab space without definition",
         [](DOC::CPaintPathParams& p, CFixture& f) {
             // A space made from its kind alone has no white point, which PDF requires of a Lab
             // space, so it cannot be written even though the three components fit.
             p.m_fill.m_paint = Paint(f.Space(DOC::IColorSpace::eLab), {50, 0, 0});
         }},
        {"Pattern space without pattern",
         [](DOC::CPaintPathParams& p, CFixture& f) {
             // A Pattern space paints through its pattern and not through components; with neither
             // there is nothing to select.
             p.m_fill.m_paint = Paint(f.Space(DOC::IColorSpace::ePattern), {});
         }},
    };
    // What the first square alone writes. Equality with it proves two things at once: the first
    // operator was left as it was, and not even the colour of the second got out.
    const std::string before = "0 g\n10 10 m\n20 10 l\n20 20 l\n10 20 l\nh\nf\n";
    for (const Case& c : cases) {
        CFixture f;
        const auto square = Square();
        DOC::CPaintPathParams first = Filled(square.Get(), f.Gray(0));
        // Red differs from the black written before, so a refusal that came too late would show as
        // "1 0 0 rg".
        DOC::CPaintPathParams second = Filled(Square().Get(), f.Rgb(1, 0, 0));
        // The change runs after the valid parameters are complete, so it may replace the path or a
        // paint as well as a single number.
        c.change(second, f);
        const std::string content = f.Run([&](CContentGenerator& g) {
            g.PaintPath(first);
            g.PaintPath(second);
        });
        EXPECT_EQ(content, before) << c.what;
        // Exactly one code: the refusal is thrown once and the first square did not throw.
        EXPECT_EQ(f.thrown, std::vector<TPDFErrorCode>{kFatal}) << c.what;
    }
    // A transformation that is not finite is refused through Append.
    CFixture f;
    const std::string content = f.Run([&](CContentGenerator& g) {
        // A matrix reaches the generator as an operator of its own, without a path or paint around
        // it, so it needs a case apart from the table.
        g.Append(DOC::COperator(std::make_unique<ZAZ::CTransformMatrix>(1, 0, 0, NAN, 0, 0)));
    });
    EXPECT_EQ(content, "");
    EXPECT_EQ(f.thrown, std::vector<TPDFErrorCode>{kFatal});
}

TEST(AdapterGenerator, MissingPathIsReportedAndSkipped) {
    CFixture f;
    const auto square = Square();
    const std::string content = f.Run([&](CContentGenerator& g) {
        // The red of this operator must not appear, although the colour itself is valid: without a
        // path nothing is written, and the square after it starts with its own "0 g".
        g.PaintPath(Filled(nullptr, f.Rgb(1, 0, 0)));
        g.PaintPath(Filled(square.Get(), f.Gray(0)));
    });
    EXPECT_EQ(content, "0 g\n10 10 m\n20 10 l\n20 20 l\n10 20 l\nh\nf\n");
    // A missing path is reported and not thrown, and so the second PaintPath still runs.
    EXPECT_EQ(f.handler.m_codes, std::vector<TPDFErrorCode>{kInvalidArgument});
    EXPECT_TRUE(f.thrown.empty());
}

// Curves cut short by the end of the path are left out; a quadratic curve is
// written as the cubic curve it equals.
TEST(AdapterGenerator, CurveSegments) {
    // A cubic takes three vertices of type 3 and a quadratic two of type 2; the close bit counts
    // on the last. The control points of the cubic lie two thirds of the way from each end to the
    // quadratic's one: for (0, 0), (3, 6), (6, 0) they are (2, 4) and (4, 4). After a close, a new
    // m to the start of the subpath comes first, so (9, 9) is the start of the curve that follows.
    // A vertex of an unknown type is passed over.
    struct Case {
        const char* what;
        ZAZ::CObjectPtr<CPath> path;
        const char* content;
    } cases[] = {
        {"cubic", Path({Vertex(0, 0, 0), Vertex(1, 2, 3), Vertex(3, 4, 3), Vertex(5, 0, 0x83)}),
         "0 0 m\n1 2 3 4 5 0 c\nh\nn\n"},
        {"one vertex into a cubic", Path({Vertex(0, 0, 0), Vertex(1, 0, 1), Vertex(1, 2, 3)}),
         "0 0 m\n1 0 l\nn\n"},
        {"two vertices into a cubic", Path({Vertex(0, 0, 0), Vertex(1, 2, 3), Vertex(3, 4, 3)}),
         "0 0 m\nn\n"},
        {"quadratic", Path({Vertex(0, 0, 0), Vertex(3, 6, 2), Vertex(6, 0, 0x82)}),
         "0 0 m\n2 4 4 4 6 0 c\nh\nn\n"},
        {"half a quadratic", Path({Vertex(0, 0, 0), Vertex(3, 6, 2)}), "0 0 m\nn\n"},
        {"quadratic after a closed subpath",
         Path({Vertex(9, 9, 0), Vertex(0, 9, 0x81), Vertex(9, 0, 2), Vertex(9, 9, 2)}),
         "9 9 m\n0 9 l\nh\n9 9 m\n9 3 9 3 9 9 c\nn\n"},
        {"line after a closed subpath", Path({Vertex(1, 1, 0), Vertex(2, 1, 0x81), Vertex(2, 2, 1)}),
         "1 1 m\n2 1 l\nh\n1 1 m\n2 2 l\nn\n"},
        {"other kinds", Path({Vertex(0, 0, 0), Vertex(7, 7, 5), Vertex(1, 1, 1)}), "0 0 m\n1 1 l\nn\n"},
    };
    for (const Case& c : cases) {
        CFixture f;
        // No paint and no clip are set, so each path ends in n and the text shows the segments
        // alone.
        EXPECT_EQ(f.Run([&](CContentGenerator& g) { g.PaintPath(DOC::CPaintPathParams(c.path.Get())); }),
                  c.content)
            << c.what;
        EXPECT_TRUE(f.thrown.empty()) << c.what;
    }
}

// Transfer functions through a recorded state: four equal ones are one
// object, four different ones an array in which an entry without function
// is /Identity.
TEST(AdapterGenerator, TransferFunctionsOfAState) {
    CFixture f;
    PDF::CCreator& creator = *f.document;
    // The program turns x into 1 - x; 14 is the length of its text.
    ZAZ::CObjectPtr<PDF::IByteStream> invert = new ZAZ::CMemoryStream("{ 1 exch sub }", 14);
    const PDF::CObjectPtr g = creator.CreatePostScriptFunction(1, 1, nullptr, nullptr, invert.Get());
    ASSERT_NE(g, nullptr);
    // These states are recorded apart from the generator and handed over later. SetGraphicsState
    // takes from them only what its second argument selects.
    CGraphicsState same(f.document.Get()), mixed(f.document.Get());
    same.SetTransferFunctions(g.Get(), g.Get(), g.Get(), g.Get());
    // The second function is missing, so the four are no longer equal and an array is needed.
    mixed.SetTransferFunctions(g.Get(), nullptr, g.Get(), g.Get());
    // A save writes the pending state, as painting a form would.
    const std::string content = f.Run([&](CContentGenerator& generator) {
        generator.SetGraphicsState(same, CGraphicsState::eTransferFunction);
        generator.Append(DOC::COperator(DOC::COperator::eSave));
        generator.SetGraphicsState(mixed, CGraphicsState::eTransferFunction);
        generator.Append(DOC::COperator(DOC::COperator::eSave));
        // With nothing selected the state changes nothing, so the third save writes no graphics
        // state and two names are expected, not three.
        generator.SetGraphicsState(same, 0);
        generator.Append(DOC::COperator(DOC::COperator::eSave));
    });
    EXPECT_TRUE(f.thrown.empty());
    std::vector<PDF::CObjectPtr> written;
    // Each "/GS" found gives one name, up to the next blank; searching on from at + 1 keeps the
    // loop from finding the same one again.
    for (std::size_t at = content.find("/GS"); at != std::string::npos; at = content.find("/GS", at + 1))
        written.push_back(
            f.content->GraphicsState(content.substr(at + 1, content.find(' ', at) - at - 1))->GetEntry("TR"));
    ASSERT_EQ(written.size(), 2u) << content;
    // The pointers are compared, which shows that the function object itself is the entry, not a
    // copy and not an array of four.
    EXPECT_EQ(written[0].Get(), g.Get());
    ASSERT_TRUE(written[1]->IsArray());
    ASSERT_EQ(written[1]->GetSize(), 4);
    // The entry without a function holds a name in its place, so the functions after it keep their
    // positions.
    EXPECT_TRUE(written[1]->GetAt(1)->NameIs("Identity"));
    EXPECT_EQ(written[1]->GetAt(2).Get(), g.Get());
}

// --------------------------------------------------- not yet available

// Resources of kinds the adapter cannot make yet, as another implementation
// would hand them in.
class CForeignFunction : public ZAZ::CObject, public DOC::IFunction {
public:
    bool OnIsValid() const override { return true; }
    // One input and one output, as a transfer function has, so that its class is the only thing
    // that sets it apart from one the adapter can write.
    int GetDomain(ZAZ::CSlice<double>, ZAZ::CSlice<double>) override { return 1; }
    int GetRange(ZAZ::CSlice<double>, ZAZ::CSlice<double>) override { return 1; }
    void Finalize() override {}
};

// It implements the interface but not the adapter's class, so there is no PDF object behind it
// that a content could name.
class CForeignPattern : public ZAZ::CObject, public DOC::IPattern {
public:
    bool OnIsValid() const override { return true; }
    ZAZ::CTransformMatrix GetMatrix() const override { return ZAZ::CTransformMatrix(); }
    void Finalize() override {}
};

class CForeignSoftMask : public ZAZ::CObject, public DOC::ISoftMask {
public:
    bool OnIsValid() const override { return true; }
    ZAZ::CTransformMatrix GetMatrix() const override { return ZAZ::CTransformMatrix(); }
    // A mask without a group, which a caller must be ready for; the test that uses it expects the
    // paint to be refused.
    DOC::ITransparencyGroup* GetGroup() override { return nullptr; }
    TSubtype GetSubtype() const override { return eAlpha; }
    DOC::IFunction* GetTransferFunction() override { return nullptr; }
    bool GetBackdropColor(DOC::CColor&) const override { return false; }
    void SetBackdropColor(const DOC::CColor&) override {}
    void Finalize() override {}
};

// A paint's transfer functions: the document's own adapters are written as
// their objects; another implementation's function is reported as an
// invalid argument and the paint left out.
TEST(AdapterGenerator, TransferFunctionsOfAPaint) {
    const auto square = Square();
    CFixture f;
    ZAZ::CObjectPtr<PDF::IByteStream> invert = new ZAZ::CMemoryStream("{ 1 exch sub }", 14);
    PDF::CCreator& creator = *f.document;
    const PDF::CObjectPtr g = creator.CreatePostScriptFunction(1, 1, nullptr, nullptr, invert.Get());
    // The adapter wraps the function object; the check below expects that very object in the state
    // and not the wrapper's own copy.
    const ZAZ::CObjectPtr<CFunction> adapter = f.document->CreateFunction(g, nullptr);
    ASSERT_NE(adapter, nullptr);
    const std::string content = f.Run([&](CContentGenerator& generator) {
        DOC::CPaintPathParams params = Filled(square.Get(), f.Rgb(0, 0, 1));
        // Each entry gets the same adapter, so the state holds a single function, as for the four
        // equal ones of a recorded state.
        for (auto& function : params.m_transfer.m_functions) function = adapter.Get();
        generator.PaintPath(params);
    });
    EXPECT_TRUE(f.thrown.empty());
    const std::size_t at = content.find("/GS");
    ASSERT_NE(at, std::string::npos) << content;
    EXPECT_EQ(f.content->GraphicsState(content.substr(at + 1, content.find(' ', at) - at - 1))
                  ->GetEntry("TR")
                  .Get(),
              g.Get());

    CFixture foreign;
    EXPECT_EQ(foreign.Run([&](CContentGenerator& generator) {
        DOC::CPaintPathParams params = Filled(square.Get(), foreign.Rgb(0, 0, 1));
        // Only the last entry is foreign, yet the whole paint is left out: the content stays
        // empty, without even the blue of the fill.
        params.m_transfer.m_functions[3] = new CForeignFunction();
        generator.PaintPath(params);
    }),
              "");
    EXPECT_TRUE(foreign.thrown.empty());
    // Reported and not thrown, unlike the foreign patterns and soft masks further down.
    EXPECT_EQ(foreign.handler.m_codes, std::vector<TPDFErrorCode>{kInvalidArgument});
}

// Inline images are written between BI and EI, others named; an inline image
// the writer refuses (data holding EI) is refused, and an image that is no
// adapter is reported and skipped.
TEST(AdapterGenerator, ImagesArePaintedInlineOrByName) {
    CFixture f;
    CDocument& d = *f.document;
    const auto gray = d.CreateDeviceColorSpace(DOC::IDeviceColorSpace::eGray);
    // Two samples of 8 bits, one for each byte of "ab".
    const auto small = d.CreateImage(2, 1, 8, gray.Get(), nullptr, PDF::Testing::Memory("ab").Get(), nullptr,
                                     nullptr, nullptr, false);
    // The same image with only the last argument changed, which makes it a named one.
    const auto named = d.CreateImage(2, 1, 8, gray.Get(), nullptr, PDF::Testing::Memory("ab").Get(), nullptr,
                                     nullptr, nullptr, true);
    const auto mask =
        d.CreateImageMask(8, 1, nullptr, PDF::Testing::Memory("\xF0").Get(), nullptr, true, false, false);
    // The expected texts depend on which images are inline, so this is settled before anything is
    // painted.
    ASSERT_TRUE(small->IsInline() && mask->IsInline() && !named->IsInline());
    const std::string text = f.Run([&](CContentGenerator& g) {
        DOC::CPaintImageParams params(small.Get());
        // The alpha needs a graphics state, which has to stand before BI: between BI and ID only
        // the image's own entries are allowed.
        params.m_transparency.m_dAlpha = 0.5;
        g.PaintImage(params);
        g.PaintImage(DOC::CPaintImageParams(named.Get()));
        DOC::CPaintImageMaskParams stencil(mask.Get());
        // A mask has no colours of its own and is painted in this gray, so "0.25 g" comes before
        // its BI.
        stencil.m_paint = f.Gray(0.25);
        g.PaintImageMask(stencil);
        // It comes last, so that the one code in the handler is known to be this image's and the
        // texts of the others are complete.
        g.PaintImage(DOC::CPaintImageParams(nullptr));
    });
    EXPECT_NE(text.find("/GS0 gs\nBI\n/W 2\n/H 1\n/BPC 8\n/CS /DeviceGray\nID\nab\nEI\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find(" Do\n"), std::string::npos) << text;
    EXPECT_NE(text.find("0.25 g\nBI\n/W 8\n/H 1\n/IM true\n/D [1 0]\nID\n\xF0\nEI\n"), std::string::npos)
        << text;
    EXPECT_TRUE(f.thrown.empty());
    EXPECT_EQ(f.handler.m_codes, std::vector<TPDFErrorCode>{kInvalidArgument});

    PDF::Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    // Four gray samples whose bytes are " EI ". Written inline, they would read as the end of the
    // image after the first blank, and the rest as operators.
    pdf.Stream(3, "/Subtype /Image /Width 4 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", " EI ");
    pdf.XRefTable("/Size 4 /Root 1 0 R");
    const ZAZ::CObjectPtr<CDocument> source = Testing::OpenBytes(pdf.Text());
    // Object 3 is the image stream made above; the second number is its generation.
    PDF::CImage marked(source->GetFile()->GetObject(3, 0), source.Get());
    const auto refused = source->CreateImage(marked, true, nullptr);
    CFixture g;
    EXPECT_EQ(g.Run([&](CContentGenerator& generator) {
        generator.PaintImage(DOC::CPaintImageParams(refused.Get()));
    }),
              "");
    // Thrown as for any refused operator, and with the text empty: BI was not written before the
    // data was looked at.
    EXPECT_EQ(g.thrown, std::vector<TPDFErrorCode>{kFatal});
}

TEST(AdapterGenerator, StandInsReportAndRefuse) {
    const auto square = Square();
    using TStep = std::function<void(CContentGenerator&, CFixture&)>;
    // It makes a step from a change to a blue fill. The change is captured by value, since the
    // argument is gone when the step runs, while the square is captured by reference and has to
    // outlive the steps.
    const auto paintPath = [&](const std::function<void(DOC::CPaintPathParams&)>& change) {
        return [&square, change](CContentGenerator& g, CFixture& f) {
            DOC::CPaintPathParams params = Filled(square.Get(), f.Rgb(0, 0, 1));
            change(params);
            g.PaintPath(params);
        };
    };
    // Patterns and soft masks of another implementation are refused as not
    // copied, without a report.
    struct Case {
        const char* what;
        TStep step;
        // Says whether a report to the handler is expected besides the throw; both cases here
        // throw without one.
        bool reported;
    } cases[] = {
        {"pattern",
         paintPath([](DOC::CPaintPathParams& p) { p.m_fill.m_paint.m_pPattern = new CForeignPattern(); }),
         false},
        {"stroke soft mask", paintPath([](DOC::CPaintPathParams& p) {
             // The stroke takes over the valid paint of the fill, so that the soft mask is the
             // only thing to refuse.
             p.m_stroke.m_paint = p.m_fill.m_paint;
             p.m_stroke.m_paint.m_transparency.m_pSoftMask = new CForeignSoftMask();
         }),
         false},
    };
    for (const Case& c : cases) {
        CFixture f;
        // Nothing is written although the fill itself is valid: a bad stroke refuses the whole
        // operator.
        EXPECT_EQ(f.Run([&](CContentGenerator& g) { c.step(g, f); }), "") << c.what;
        EXPECT_EQ(f.thrown, std::vector<TPDFErrorCode>{kFatal}) << c.what;
        EXPECT_EQ(f.handler.m_codes,
                  c.reported ? std::vector<TPDFErrorCode>{kNotImplemented} : std::vector<TPDFErrorCode>{})
            << c.what;
    }
}

// A shading is named in the content's resources and painted with its
// overprint, intent and transparency.
TEST(AdapterGenerator, PaintsShadingsWithTheirCompositing) {
    CFixture f;
    // The dictionary has no more than a type and a colour space; the test is about the operators
    // around the shading and does not draw it.
    const auto shading = f.document->CreateShading(
        PDF::Testing::Dict({{"ShadingType", PDF::CIntegerObject::Shared(4)},
                            {"ColorSpace", PDF::CObjectPtr(new PDF::CNameObject("DeviceGray"))}}),
        f.document.Get(), nullptr);
    ASSERT_NE(shading, nullptr);
    const std::string content = f.Run([&](CContentGenerator& g) {
        auto params = std::make_unique<DOC::CPaintShadingParams>(shading.Get());
        params->m_transparency.m_dAlpha = 0.5;
        params->m_transparency.m_eBlendMode = DOC::eBlendMultiply;
        // The intent has an operator of its own, ri, while alpha and blend mode share a graphics
        // state.
        params->m_eIntent = DOC::eIntentPerceptual;
        g.Append(DOC::COperator(std::move(params)));
    });
    EXPECT_TRUE(f.thrown.empty());
    // Both positions are of the blank before the operator, so the names end right there.
    const std::size_t gs = content.find(" gs\n"), sh = content.find(" sh\n");
    ASSERT_NE(sh, std::string::npos) << content;
    // The state must be set before the shading is painted. If gs were missing, its position would
    // be the largest number there is, and this would fail too.
    ASSERT_LT(gs, sh) << content;
    EXPECT_NE(content.find("/Perceptual ri"), std::string::npos) << content;
    // This takes the state to be the first thing in the content: the name starts behind the slash
    // at position 0, so "/GS0 gs" gives "GS0".
    const PDF::CObjectPtr state = f.content->GraphicsState(content.substr(1, gs - 1));
    EXPECT_EQ(state->GetEntry("ca")->GetRealValue(), 0.5);
    EXPECT_TRUE(state->GetEntry("BM")->NameIs("Multiply"));
    // Searched backwards from sh, so it is the slash of the shading's name and not that of a state
    // or intent before it.
    const std::size_t name = content.rfind('/', sh);
    EXPECT_EQ(
        f.content->m_resources.GetShading(nullptr, content.substr(name + 1, sh - name - 1).c_str()).Get(),
        shading->GetObject().Get());
}

// A shading or group that is no adapter of this document is reported and
// its operator left out.
TEST(AdapterGenerator, ForeignShadingsAndGroupsAreReported) {
    CFixture other;
    const PDF::CObjectPtr form = other.document->GetFile()->CreateObject(0, 0, PDF::kNoObjectStream);
    // An empty dictionary is enough here: the group is turned down for belonging to another
    // document, not for what it holds.
    form->SetValueObject(new PDF::CDictionaryObject());
    const ZAZ::CObjectPtr<DOC::ITransparencyGroup> foreign = new CForm(form.Get(), other.document.Get());
    // A missing group and one of another document must end the same way. The shading in the loop
    // is missing both times.
    for (DOC::ITransparencyGroup* group : {static_cast<DOC::ITransparencyGroup*>(nullptr), foreign.Get()}) {
        CFixture f;
        EXPECT_EQ(f.Run([&](CContentGenerator& g) {
            g.Append(DOC::COperator(std::make_unique<DOC::CPaintShadingParams>(nullptr)));
            g.Append(DOC::COperator(std::make_unique<DOC::CPaintGroupParams>(group)));
        }),
                  "");
        EXPECT_TRUE(f.thrown.empty());
        // One code for the shading and one for the group: the first report does not stop the
        // second operator.
        EXPECT_EQ(f.handler.m_codes, std::vector<TPDFErrorCode>(2, kInvalidArgument));
    }
}

// ------------------------------------------------------------------- text

// Helvetica of the fixture's document, or of another.
ZAZ::CObjectPtr<DOC::IFont> Helvetica(CDocument& document) {
    // The name is given as 16-bit units and ends with a zero.
    static const unsigned short kName[] = {'H', 'e', 'l', 'v', 'e', 't', 'i', 'c', 'a', 0};
    return Fuzzing::AdaptFont(document.CreateStandardFont(kName, "WinAnsiEncoding"), document);
}

// A fragment at (x, y) of its runs, each with the adjustment before it.
std::unique_ptr<DOC::CTextFragmentParams> Fragment(
    DOC::IFont* font, double x, double y, std::initializer_list<std::pair<const char*, double> > runs) {
    auto fragment = std::make_unique<DOC::CTextFragmentParams>(font, 12);
    // A plain shift, which the generator can write as a short Td instead of a full Tm.
    fragment->m_textMatrix = ZAZ::CTransformMatrix(1, 0, 0, 1, x, y);
    // The length comes from strlen, so a run ends at its first zero byte and cannot contain one.
    for (const auto& [codes, adjustment] : runs)
        fragment->m_text.Add(reinterpret_cast<const unsigned char*>(codes), std::strlen(codes), adjustment);
    return fragment;
}

// Knockout on, as PDF has it in a new content, unless asked otherwise.
DOC::COperator TextOperator(std::vector<std::unique_ptr<DOC::CTextFragmentParams> > fragments,
                            bool knockout = true) {
    auto params = std::make_unique<DOC::CPaintTextParams>(knockout);
    // The fragments are moved, so the operator owns them and the caller's list is spent.
    params->m_fragments = std::move(fragments);
    return DOC::COperator(std::move(params));
}

template <class... T>
std::vector<std::unique_ptr<DOC::CTextFragmentParams> > Fragments(T... fragments) {
    // The fragments are pushed one by one because an initializer list only lets its elements be
    // copied, which a unique_ptr does not allow.
    std::vector<std::unique_ptr<DOC::CTextFragmentParams> > list;
    (list.push_back(std::move(fragments)), ...);
    return list;
}

TEST(AdapterGenerator, TextObjects) {
    using TChange = std::function<void(DOC::CTextFragmentParams&, CFixture&)>;
    // A fill alone is rendering mode 0, PDF's initial one, so fragments in black write no Tr.
    const TChange black = [](DOC::CTextFragmentParams& p, CFixture& f) { p.m_fill.m_paint = f.Gray(0); };
    struct Case {
        const char* what;
        int fragments;
        TChange change;
        // The rendering mode comes from the paints and the clip: 3 with neither paint, 2 with
        // both, and 4 more for a clip, hence 7 and 6 in the clip cases. State operators come
        // first, then the position, then the string.
        const char* content;
    } cases[] = {
        {"no fragments", 0, black, "BT\nET\n"},
        {"fill", 1, black, "BT\n0 g\n/F0 12 Tf\n10 20 Td\n(Hello) Tj\nET\n"},
        {"neither paint: invisible", 1, [](DOC::CTextFragmentParams&, CFixture&) {},
         "BT\n/F0 12 Tf\n3 Tr\n10 20 Td\n(Hello) Tj\nET\n"},
        {"neither paint, clip", 1, [](DOC::CTextFragmentParams& p, CFixture&) { p.m_bClip = true; },
         "BT\n/F0 12 Tf\n7 Tr\n10 20 Td\n(Hello) Tj\nET\n"},
        {"stroke and clip", 1,
         [](DOC::CTextFragmentParams& p, CFixture& f) {
             p.m_stroke.m_paint = f.Rgb(1, 0, 0);
             p.m_fill.m_paint = f.Gray(0.5);
             // Fill and stroke together are mode 2, and the clip adds 4, which gives "6 Tr".
             p.m_bClip = true;
         },
         "BT\n1 0 0 RG\n0.5 g\n/F0 12 Tf\n6 Tr\n10 20 Td\n(Hello) Tj\nET\n"},
        {"text state", 1,
         [&](DOC::CTextFragmentParams& p, CFixture& f) {
             black(p, f);
             p.m_dCharSpacing = 1.5;
             p.m_dWordSpacing = -2;
             // Tz takes a percentage, so a factor of 0.5 is written as 50.
             p.m_dHorizontalScaling = 0.5;
             p.m_dTextRise = 3;
         },
         "BT\n0 g\n/F0 12 Tf\n1.5 Tc\n-2 Tw\n50 Tz\n3 Ts\n10 20 Td\n(Hello) Tj\nET\n"},
        {"zero adjustments left out", 1,
         [&](DOC::CTextFragmentParams& p, CFixture& f) {
             black(p, f);
             // The text of the fragment is replaced, since further runs would be added behind
             // "Hello".
             p.m_text = DOC::CText();
             // Only the run "l" has an adjustment other than zero. The runs after it join its
             // string, so four runs become two strings: [(He)-120(llo!)].
             for (const auto& [codes, adjustment] :
                  {std::pair<const char*, double>{"He", 0}, {"l", -120}, {"lo", 0}, {"!", 0}})
                 p.m_text.Add(reinterpret_cast<const unsigned char*>(codes), std::strlen(codes), adjustment);
         },
         "BT\n0 g\n/F0 12 Tf\n10 20 Td\n[(He)-120(llo!)] TJ\nET\n"},
        {"adjustment before the first string", 1,
         [&](DOC::CTextFragmentParams& p, CFixture& f) {
             black(p, f);
             p.m_text = DOC::CText();
             // An adjustment before the first string is kept by an empty string in front of it,
             // the <> in the array.
             p.m_text.Add(reinterpret_cast<const unsigned char*>("H"), 1, 250);
         },
         "BT\n0 g\n/F0 12 Tf\n10 20 Td\n[<>250(H)] TJ\nET\n"},
        {"two fragments, one Tf", 2, black,
         "BT\n0 g\n/F0 12 Tf\n10 20 Td\n(Hello) Tj\n0 -14 TD\n(Hello) Tj\nET\n"},
        {"turned", 1,
         [&](DOC::CTextFragmentParams& p, CFixture& f) {
             black(p, f);
             // A quarter turn cannot be expressed as a shift from the line before, so the full
             // matrix is written with Tm.
             p.m_textMatrix = ZAZ::CTransformMatrix(0, 1, -1, 0, 10, 20);
         },
         "BT\n0 g\n/F0 12 Tf\n0 1 -1 0 10 20 Tm\n(Hello) Tj\nET\n"},
    };
    for (const Case& c : cases) {
        CFixture f;
        const auto font = Helvetica(*f.document);
        const std::string content = f.Run([&](CContentGenerator& g) {
            std::vector<std::unique_ptr<DOC::CTextFragmentParams> > fragments;
            for (int i = 0; i < c.fragments; ++i) {
                // Each fragment stands 14 below the one before. The second is placed relative to
                // the first, at 6 after 20, which gives "0 -14 TD", and repeats neither font nor
                // colour.
                fragments.push_back(Fragment(font.Get(), 10, 20 - 14.0 * i, {{"Hello", 0}}));
                c.change(*fragments.back(), f);
            }
            g.Append(TextOperator(std::move(fragments)));
        });
        EXPECT_EQ(content, c.content) << c.what;
        EXPECT_TRUE(f.thrown.empty()) << c.what;
        EXPECT_TRUE(f.handler.m_codes.empty()) << c.what;
    }
}

// Knockout reaches the stream as a /TK state outside the text object, and
// only when it changes from what was written (on, at first, and again
// after each Q); each setting is one resource however often it is written.
TEST(AdapterGenerator, TextKnockout) {
    CFixture f;
    const auto font = Helvetica(*f.document);
    const std::string content = f.Run([&](CContentGenerator& g) {
        // The first round asks for what is already on and writes nothing. The other two each write
        // the off state, since the restore between them brings knockout back on.
        for (const bool knockout : {true, false, false}) {
            g.Append(DOC::COperator(DOC::COperator::eSave));
            g.Append(TextOperator(Fragments(Fragment(font.Get(), 0, 0, {{"a", 0}})), knockout));
            g.Append(DOC::COperator(DOC::COperator::eRestore));
        }
        // Outside any save, so the off written here still holds for the next operator, which then
        // has to write on. With the two from the loop this makes four states.
        g.Append(TextOperator(Fragments(Fragment(font.Get(), 0, 0, {{"a", 0}})), false));
        g.Append(TextOperator(Fragments(Fragment(font.Get(), 0, 0, {{"a", 0}})), true));
    });
    std::istringstream lines(content);
    std::vector<std::string> states;
    for (std::string line; std::getline(lines, line);) {
        // For "/GS0 gs" the name is what remains without the slash in front and the three
        // characters " gs" at the end.
        if (line.size() > 3 && line.compare(line.size() - 3, 3, " gs") == 0) {
            const PDF::CObjectPtr state = f.content->GraphicsState(line.substr(1, line.size() - 4));
            ASSERT_NE(state, nullptr) << line;
            // Name and setting are joined, so that the comparison below covers both at once.
            states.push_back(line + (state->GetEntry("TK")->GetBooleanValue() ? " on" : " off"));
        }
    }
    ASSERT_EQ(states.size(), 4u) << content;
    // The first three lines must be equal in name as well as setting, which shows that the off
    // state was made once and used again.
    EXPECT_EQ(states, (std::vector<std::string>{states[0], states[0], states[0], states[3]})) << content;
    EXPECT_EQ(states[0].substr(states[0].size() - 4), " off");
    EXPECT_EQ(states[3].substr(states[3].size() - 3), " on");
    // The first gs is directly followed by BT: PDF does not allow the knockout setting to change
    // inside a text object.
    EXPECT_EQ(content.find("gs\nBT\n"), content.find("gs\n")) << content;
}

// A fragment whose font is none of this document's is left out and
// reported; the fragments after it keep their places.
TEST(AdapterGenerator, FragmentsInForeignFontsWriteNothing) {
    CFixture other;
    const auto foreign = Helvetica(*other.document);
    // A font of the right class with nothing behind it, neither object nor document, which must be
    // turned down like the foreign one.
    const ZAZ::CObjectPtr<DOC::IFont> empty = new CSimpleFont(nullptr, nullptr, nullptr);
    for (DOC::IFont* font : {static_cast<DOC::IFont*>(nullptr), foreign.Get(), empty.Get()}) {
        CFixture f;
        const auto own = Helvetica(*f.document);
        const std::string content = f.Run([&](CContentGenerator& g) {
            // The fragment in question comes first, so that the one after it shows whether
            // anything of it was left in the text position.
            g.Append(TextOperator(
                Fragments(Fragment(font, 10, 20, {{"lost", 0}}), Fragment(own.Get(), 10, 6, {{"kept", 0}}))));
        });
        // The position is 10 6 from the origin and not a step down from the lost fragment, so a
        // skipped fragment does not count as the last place. Neither has a paint, hence the 3 Tr.
        EXPECT_EQ(content, "BT\n/F0 12 Tf\n3 Tr\n10 6 Td\n(kept) Tj\nET\n");
        EXPECT_EQ(f.handler.m_codes, std::vector<TPDFErrorCode>{kInvalidArgument});
        EXPECT_TRUE(f.thrown.empty());
    }
}

// A number that is not finite, in any fragment, refuses the whole operator
// before anything of it is written.
TEST(AdapterGenerator, NonFiniteTextNumbersRefuseTheOperator) {
    using TChange = std::function<void(DOC::CTextFragmentParams&)>;
    const struct Case {
        const char* what;
        TChange change;
    } cases[] = {
        {"matrix", [](DOC::CTextFragmentParams& p) { p.m_textMatrix.e = NAN; }},
        {"size", [](DOC::CTextFragmentParams& p) { p.m_dFontSize = INFINITY; }},
        {"character spacing", [](DOC::CTextFragmentParams& p) { p.m_dCharSpacing = -INFINITY; }},
        {"word spacing", [](DOC::CTextFragmentParams& p) { p.m_dWordSpacing = NAN; }},
        {"scaling", [](DOC::CTextFragmentParams& p) { p.m_dHorizontalScaling = NAN; }},
        {"rise", [](DOC::CTextFragmentParams& p) { p.m_dTextRise = INFINITY; }},
        {"adjustment",
         [](DOC::CTextFragmentParams& p) {
             // This adds a second run behind the first, so the check has to go through each
             // adjustment of a text.
             p.m_text.Add(reinterpret_cast<const unsigned char*>("x"), 1, NAN);
         }},
        {"flatness", [](DOC::CTextFragmentParams& p) { p.m_dFlatness = NAN; }},
    };
    for (const Case& c : cases) {
        CFixture f;
        const auto font = Helvetica(*f.document);
        const std::string content = f.Run([&](CContentGenerator& g) {
            auto fragments =
                Fragments(Fragment(font.Get(), 0, 0, {{"a", 0}}), Fragment(font.Get(), 0, 0, {{"b", 0}}));
            // Only the last fragment is spoiled. The first is valid and still must not be written,
            // so the numbers of all fragments have to be checked before BT.
            c.change(*fragments.back());
            g.Append(TextOperator(std::move(fragments), true));
        });
        EXPECT_EQ(content, "") << c.what;
        EXPECT_EQ(f.thrown, std::vector<TPDFErrorCode>{kFatal}) << c.what;
    }
}

// A paint refused within a text object closes it before the refusal passes
// on, so that what comes next is not written inside it.
TEST(AdapterGenerator, RefusedTextPaintClosesTheTextObject) {
    CFixture f;
    const auto font = Helvetica(*f.document);
    const auto square = Square();
    const std::string content = f.Run([&](CContentGenerator& g) {
        auto fragments =
            Fragments(Fragment(font.Get(), 0, 0, {{"a", 0}}), Fragment(font.Get(), 0, 0, {{"b", 0}}));
        // One component for a space of three. Unlike a number that is not finite, this is found
        // only when the paint is set, after BT and the first fragment are already written.
        fragments.back()->m_fill.m_paint = Paint(f.Space(DOC::IColorSpace::eDeviceRGB), {1});
        // The error is caught inside the step, so the run goes on to the path and f.thrown gets no
        // entry.
        EXPECT_THROW(g.Append(TextOperator(std::move(fragments))), const ZAZ::CError*);
        g.Append(DOC::COperator(std::make_unique<DOC::CPaintPathParams>(Filled(square.Get(), f.Gray(0)))));
    });
    // ET stands directly after the first fragment, nothing of the second is there, and the square
    // is painted outside the text object.
    EXPECT_EQ(content, "BT\n/F0 12 Tf\n3 Tr\n(a) Tj\nET\n0 g\n10 10 m\n20 10 l\n20 20 l\n10 20 l\nh\nf\n");
}

// ---------------------------------------------------------------- Append

TEST(AdapterGenerator, AppendedOperators) {
    CFixture f;
    const auto square = Square();
    const std::string content = f.Run([&](CContentGenerator& g) {
        g.Append(DOC::COperator(DOC::COperator::eSave));
        // The matrix is written as it is given, with cm; only the restore further down takes it
        // back.
        g.Append(DOC::COperator(std::make_unique<ZAZ::CTransformMatrix>(2, 0, 0, 2, 5, 5)));
        g.Append(
            DOC::COperator(std::make_unique<DOC::CPaintPathParams>(Filled(square.Get(), f.Rgb(1, 0, 0)))));
        g.Append(DOC::COperator(DOC::COperator::eRestore));
        // An operator of no kind is passed over without an error, and so is the kind below, which
        // is not one the generator knows.
        g.Append(DOC::COperator(DOC::COperator::eNone));
        g.Append(DOC::COperator(static_cast<DOC::COperator::TKind>(12)));
        // It has to be the last step, since its throw ends the run. The one save is already
        // matched, so no second Q may be written.
        g.Append(DOC::COperator(DOC::COperator::eRestore));
    });
    EXPECT_EQ(content, "q\n2 0 0 2 5 5 cm\n1 0 0 rg\n10 10 m\n20 10 l\n20 20 l\n10 20 l\nh\nf\nQ\n");
    // The Restore without a Save is refused.
    EXPECT_EQ(f.thrown, std::vector<TPDFErrorCode>{kFatal});
}

}  // namespace
}  // namespace PDFDOC
