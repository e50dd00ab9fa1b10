// The state-tracking generator against a naive writer, through the tools that
// read PDF: seeded random sequences of setters, saves and paints (colours in
// every kind of colour space, transparency, soft masks, overprint, patterns,
// shadings, XObjects, images; saves nested up to 150 deep) are written once
// by the generator and once by a writer that sets every parameter inside
// q/Q before each paint. check_tracked_pages.py then asks that both pages
// draw pixel for pixel alike with mutool and ghostscript, that the tracked
// one is smaller, passes qpdf --check and balances q and Q as pikepdf reads
// them. Number forms are compared with the rule computed by Python's
// decimal module.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "content/pdfcontentgeneratorex.h"
#include "file/pdfgenerator.h"
#include "pdfbuilder.h"
#include "python_support.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

// Both tests take their Python checkers from this directory, whose root is a macro set by the
// build.
const fs::path kScripts = fs::path(CVRN_TEST_DATA_DIR) / "content";

// Reads in binary mode so that no byte of a profile is translated. A file that cannot be opened
// gives an empty string rather than an error.
std::string FileBytes(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A soft mask whose group paints one alpha over far more than any CTM of
// the sequences can move it off: the mask is the same wherever it is laid
// out, so the two writers' pages compare whatever CTM each sets it in.
// Alpha masks, since ghostscript maps the luminosity of a mask that replaces
// another without "Q" unlike that of the first one.
std::string UniformMask(double alpha) {
    // The ExtGState entry A sets the fill alpha before the rectangle is filled, so the group has
    // that one alpha all over its box. The size of this string becomes /Length, so the dictionary
    // below must be built from the very text that goes into the stream.
    const std::string content = "/A gs 0 g -10000 -10000 20000 20000 re f";
    return "<</Type/XObject/Subtype/Form/BBox[-10000 -10000 10000 10000]/Group<</S/Transparency>>"
           "/Resources<</ExtGState<</A<</ca " +
           std::to_string(alpha) + ">>>>>>/Length " + std::to_string(content.size()) + ">>\nstream\n" +
           content + "\nendstream";
}

// The objects every page of the sequences draws with, by resource category
// and name; the masks are listed in a category of their own.
constexpr const char* kPools =
    "/ColorSpace<</CalG 10 0 R/CalR 11 0 R/Lab 12 0 R/ICC 13 0 R/Idx 14 0 R/Sep 15 0 R/DevN 16 0 R"
    "/UPat 17 0 R>>/Pattern<</Tile 20 0 R/UTile 21 0 R/ShPat 22 0 R>>/Shading<</Ax 25 0 R/Rad 26 0 R>>"
    "/XObject<</Form 30 0 R/Img 31 0 R>>/Masks<</M0 40 0 R/M1 41 0 R/M2 42 0 R>>";

// A page of 200 × 200 points with content and the resources dictionary text.
std::string PageFile(const std::string& content, const std::string& resources) {
    // Builds the whole file afresh, both for the fixture that the documents open and for the
    // finished pages. Resource dictionaries written back from those documents refer to objects by
    // number, so the numbers here must agree with kPools and stay the same on every call.
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    builder.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    builder.Object(
        3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Resources " + resources + "/Contents 5 0 R>>");
    builder.Stream(5, "", content);
    const std::string white = "/WhitePoint[0.9505 1 1.089]";
    builder.Object(10, "[/CalGray<<" + white + "/Gamma 2.2>>]");
    builder.Object(11,
                   "[/CalRGB<<" + white +
                       "/Gamma[1.8 1.8 1.8]/Matrix[0.4497 0.2446 0.0252 0.3163 0.672 0.1412 0.1845 0.0833 "
                       "0.9227]>>]");
    builder.Object(12, "[/Lab<<" + white + "/Range[-100 100 -100 100]>>]");
    builder.Object(13, "[/ICCBased 50 0 R]");
    builder.Stream(50, "/N 3", FileBytes("/usr/share/color/icc/ghostscript/default_rgb.icc"));
    // The highest index is 3, so the table holds four RGB triples and a colour of this space is a
    // whole number from 0 to 3.
    builder.Object(14, "[/Indexed/DeviceRGB 3<FF0000 00FF00 0000FF FFFF00>]");
    builder.Object(
        15, "[/Separation/Spot/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.6 1 0]/N 1>>]");
    builder.Object(16, "[/DeviceN[/Cyan/Magenta]/DeviceCMYK 51 0 R]");
    // The two inputs, cyan and magenta, stay on the stack and the function pushes two zeros for
    // yellow and black. That makes the four outputs which the CMYK alternate space and the four
    // pairs of /Range ask for.
    builder.Stream(51, "/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1 0 1]", "{0 0}");
    builder.Object(17, "[/Pattern/DeviceRGB]");
    builder.Stream(20,
                   "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10/Resources<<>>",
                   "1 0 0 rg 0 0 5 5 re f 0 0 1 rg 5 5 5 5 re f");
    // An uncoloured tile: its content sets no colour and takes the one given with the pattern. It
    // therefore goes with UPat, whose underlying space is DeviceRGB, and not with the plain
    // Pattern family.
    builder.Stream(21, "/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 8 8]/XStep 8/YStep 8/Resources<<>>",
                   "0 0 4 4 re f");
    builder.Object(22, "<</PatternType 2/Shading 25 0 R>>");
    builder.Object(25,
                   "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 200 0]/Extend[true true]"
                   "/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>>>");
    builder.Object(26,
                   "<</ShadingType 3/ColorSpace/DeviceGray/Coords[100 100 0 100 100 80]/Extend[true true]"
                   "/Function<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>>>");
    builder.Stream(30, "/Type/XObject/Subtype/Form/BBox[0 0 40 40]", "0 0 20 20 re f 20 20 20 20 re S");
    // The length 12 is passed explicitly because the pixels contain zero bytes; a string built
    // from the literal alone would end after its first byte. Two by two pixels of three bytes make
    // the 12.
    builder.Stream(31, "/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceRGB/BitsPerComponent 8",
                   std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\x80\x80\x80", 12));
    // Masks 40 to 42 point at groups 43 to 45, with alphas of 0.3, 0.6 and 0.9. The values lie
    // well apart, so a mask mistaken for another changes the pixels.
    for (int i = 0; i < 3; ++i) {
        builder.Object(40 + i, "<</Type/Mask/S/Alpha/G " + std::to_string(43 + i) + " 0 R>>");
        builder.Object(43 + i, UniformMask(0.3 + 0.3 * i));
    }
    // /Size is one more than the highest object number in use, 51. An object added above that
    // needs a larger value here.
    builder.XRefTable("/Size 52/Root 1 0 R");
    return builder.Text();
}

// ------------------------------------------------------------ the sequences

struct TColourChoice {
    // One kind of colour a sequence can choose: where its components live, how many there are and
    // what range they are drawn from.
    const char* space;  // resource name, or a device or Pattern family
    int components;
    // Name in the /Pattern pool, or null for a colour that is no pattern.
    const char* pattern;
    double low, high;  // component range; Indexed: whole numbers
};

// SetColour picks an index into this table and TColour stores it, so the first entry must stay
// DeviceGray: InitialState relies on choice 0 being the one-component space that a page starts
// with. Tile and ShPat carry no components, while UTile needs the three of its underlying space.
// The range of Lab holds for its last two components; SetColour treats the lightness apart.
const TColourChoice kColours[] = {
    {"DeviceGray", 1, nullptr, 0, 1}, {"DeviceRGB", 3, nullptr, 0, 1}, {"DeviceCMYK", 4, nullptr, 0, 1},
    {"CalG", 1, nullptr, 0, 1},       {"CalR", 3, nullptr, 0, 1},      {"Lab", 3, nullptr, -50, 50},
    {"ICC", 3, nullptr, 0, 1},        {"Idx", 1, nullptr, 0, 3},       {"Sep", 1, nullptr, 0, 1},
    {"DevN", 2, nullptr, 0, 1},       {"Pattern", 0, "Tile", 0, 0},    {"Pattern", 0, "ShPat", 0, 0},
    {"UPat", 3, "UTile", 0, 1},
};

// A colour as both writers need it: the row of kColours, which gives the space and pattern names,
// and the component values drawn for it.
struct TColour {
    int choice = 0;
    CColor color;
};

// What a caller has set: the state the naive writer writes in full.
struct TState {
    // The defaults must be what the tracked generator assumes at the start of a page. It writes
    // nothing for a parameter that was never set, while the naive writer spells out the value from
    // here, so a default that differs would make the pages differ.
    CTransformMatrix ctm;
    double lineWidth = 1, miter = 10, flatness = 1, phase = 0;
    // Indices, not values, where a table exists: intent into CGraphicsState::m_szRI and dash into
    // kDashes. Cap and join are the operands themselves.
    int cap = 0, join = 0, intent = 1, dash = 0;
    TColour fill, stroke;
    double fillAlpha = 1, strokeAlpha = 1;
    // blend indexes kBlendModes; mask is 0 to 2 for M0 to M2, and -1 for no soft mask.
    int blend = 0, mask = -1, overprintMode = 0;
    bool fillOverprint = false, strokeOverprint = false, alphaIsShape = false, knockout = true;
};

// The first entry is the empty array, a solid line, and matches the initial dash index 0.
const std::vector<double> kDashes[] = {{}, {3}, {4, 2}, {1, 2, 3}};
const char* const kBlendModes[] = {"Normal", "Multiply", "Screen", "Darken", "Difference"};

TState InitialState() {
    TState state;
    // Both colours start as choice 0, DeviceGray, which takes one component. The count has to be
    // set here because a default CColor has none.
    state.fill.color.m_count = state.stroke.color.m_count = 1;
    return state;
}

// The two writers, driven by one sequence.
class CWriters {
public:
    // The members are initialised in the order they are declared, so each resources object must
    // stay declared before the generator that is given it. The naive generator gets no resources:
    // its callers pass names, and NaiveState adds the graphics states itself.
    CWriters(CDocument& tracked, CDocument& naive, IByteStream* trackedOut, IByteStream* naiveOut)
        : m_trackedDocument(tracked),
          m_trackedResources(tracked.GetPage(1).GetResources()),
          m_naiveDocument(naive),
          m_naiveResources(naive.GetPage(1).GetResources()),
          m_tracked(&tracked, m_trackedResources, trackedOut),
          m_naive(naiveOut) {}

    void Run(std::mt19937& random, bool deep);

    // Must run before the two memory streams are rewound and read, and nothing may be written
    // afterwards.
    void End() {
        m_tracked.EndStream();
        m_naive.EndStream();
    }

    CResources& TrackedResources() { return m_trackedResources; }
    CResources& NaiveResources() { return m_naiveResources; }

private:
    // The distribution includes both bounds, so the result is 0 to count - 1 and count must be at
    // least 1. Each call draws from the one engine of the sequence; adding, removing or reordering
    // calls changes everything a seed produces after that point.
    int Pick(std::mt19937& random, int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(random);
    }
    // One of steps + 1 evenly spaced values, both ends included. Step(random, 0.5, 6, 11) gives
    // 0.5, 1, 1.5 and so on up to 6. Coarse steps make it likely that a value is set again, which
    // is when the tracked generator can leave an operator out.
    double Step(std::mt19937& random, double low, double high, int steps) {
        return low + (high - low) * Pick(random, steps + 1) / steps;
    }

    void RandomSetter(std::mt19937& random);
    void RandomPaint(std::mt19937& random);
    void SetColour(std::mt19937& random, bool stroke);
    void MoveCtm(std::mt19937& random);
    void Save();
    void Restore();

    // The naive writer: q, every parameter, the painting, Q.
    void NaiveState();
    void NaiveColour(const TColour& colour, bool stroke);
    // A negative index gives a null pointer, which the tracked writer passes on as no mask and
    // NaiveState turns into /None. Both writers use the mask objects of the tracked document; the
    // two documents are opened from the same text, so the numbers also hold on the naive page.
    CObjectPtr Mask(int index) const {
        return index < 0 ? CObjectPtr()
                         : m_trackedResources.GetResource("Masks", ("M" + std::to_string(index)).c_str());
    }

    CDocument& m_trackedDocument;
    CResources m_trackedResources;
    CDocument& m_naiveDocument;
    CResources m_naiveResources;
    CContentGeneratorEx m_tracked;
    CContentGenerator m_naive;
    // What the caller has set so far. Every setter changes this and m_tracked together; the naive
    // stream sees it when something is painted.
    TState m_state = InitialState();
    // One entry for each q that Save has written to the tracked stream and Restore has not yet
    // closed.
    std::vector<TState> m_saved;
};

void CWriters::SetColour(std::mt19937& random, bool stroke) {
    TColour colour;
    colour.choice = Pick(random, static_cast<int>(std::size(kColours)));
    const TColourChoice& choice = kColours[colour.choice];
    colour.color.m_count = choice.components;
    for (int i = 0; i < choice.components; ++i) {
        // Lightness runs from 0 to 100 and cannot share the -50 to 50 range of the other two Lab
        // components.
        const bool lightness = std::strcmp(choice.space, "Lab") == 0 && i == 0;
        // An upper bound of 3 marks the Indexed space: three steps give exactly 0, 1, 2 and 3.
        // Other spaces use four steps, such as 0, 0.25, 0.5, 0.75 and 1, or -50 to 50 by 25 for
        // Lab.
        colour.color.m_components[i] = lightness
                                           ? Step(random, 0, 100, 4)
                                           : Step(random, choice.low, choice.high, choice.high == 3 ? 3 : 4);
    }
    CColorSpace* space = m_trackedResources.GetColorSpace(&m_trackedDocument, choice.space);
    // A failed assertion leaves this function alone, before either the generator or m_state has
    // taken the colour.
    ASSERT_NE(space, nullptr) << choice.space;
    const CObjectPtr pattern =
        choice.pattern != nullptr ? m_trackedResources.GetPattern(nullptr, choice.pattern) : CObjectPtr();
    // The space goes in before the colour, whose components have a meaning only within it. m_state
    // records the same choice, so both writers hold the same colour.
    if (stroke) {
        m_tracked.SetStrokeColorSpace(space);
        m_tracked.SetStrokeColor(colour.color, pattern);
        m_state.stroke = colour;
    } else {
        m_tracked.SetFillColorSpace(space);
        m_tracked.SetFillColor(colour.color, pattern);
        m_state.fill = colour;
    }
}

// Translations, halvings, doublings and quarter turns about the page's
// centre: every product stays exact, and the page stays in view.
void CWriters::MoveCtm(std::mt19937& random) {
    // The scalings and the turn leave the point (100, 100) where it is: doubling gives 2 * 100 -
    // 100 = 100, halving 0.5 * 100 + 50 = 100, and the turn maps (x, y) to (200 - y, x).
    const CTransformMatrix moves[] = {{1, 0, 0, 1, 10, 0},      {1, 0, 0, 1, 0, -10},
                                      {1, 0, 0, 1, -5, 5},      {2, 0, 0, 2, -100, -100},
                                      {0.5, 0, 0, 0.5, 50, 50}, {0, 1, -1, 0, 200, 0}};
    const CTransformMatrix& move = moves[Pick(random, static_cast<int>(std::size(moves)))];
    CTransformMatrix next = m_state.ctm;
    next.Concatenate(move);
    // After quarter turns one of a and b is zero, so the sum of their magnitudes is the scale
    // whichever way the page is turned.
    const double scale = std::fabs(next.a) + std::fabs(next.b);
    // A move that would take the scale outside 0.25 to 4, or an offset beyond 400, is dropped for
    // both writers. The test is made on a copy, so m_state and the generator still agree after the
    // return.
    if (scale > 4 || scale < 0.25 || std::fabs(next.e) > 400 || std::fabs(next.f) > 400) return;
    m_state.ctm = next;
    // The tracked writer gets the single move, while m_state keeps the product that the naive
    // writer sets in one cm.
    m_tracked.CTM(move);
}

void CWriters::RandomSetter(std::mt19937& random) {
    TState& s = m_state;
    // Numbers 5 and 6 both set a colour and 11 to 13 fall through to the default, so colours come
    // up twice and CTM moves three times as often as any other case.
    switch (Pick(random, 14)) {
        case 0:
            // The assignment inside the argument stores the value in the state and hands the same
            // value to the generator. The other cases follow this pattern, so the two cannot drift
            // apart.
            m_tracked.LineWidth(s.lineWidth = Step(random, 0.5, 6, 11));
            break;
        case 1:
            m_tracked.LineCap(s.cap = Pick(random, 3));
            m_tracked.LineJoin(s.join = Pick(random, 3));
            break;
        case 2:
            m_tracked.MiterLimit(s.miter = Step(random, 1, 10, 3));
            break;
        case 3:
            s.dash = Pick(random, 4);
            // The phase is 0 or 1, which also shifts the solid pattern, where it has no visible
            // effect but is still a changed operand.
            s.phase = Pick(random, 2);
            m_tracked.DashPattern(kDashes[s.dash].data(), static_cast<int>(kDashes[s.dash].size()), s.phase);
            break;
        case 4:
            m_tracked.RenderingIntent(CGraphicsState::m_szRI[s.intent = Pick(random, 4)]);
            m_tracked.FlatnessTolerance(s.flatness = Step(random, 0.5, 1, 1));
            break;
        case 5:
        case 6:
            SetColour(random, Pick(random, 2) == 0);
            break;
        case 7:
            m_tracked.FillAlpha(s.fillAlpha = Step(random, 0.25, 1, 3));
            m_tracked.StrokeAlpha(s.strokeAlpha = Step(random, 0.25, 1, 3));
            break;
        case 8:
            s.blend = Pick(random, static_cast<int>(std::size(kBlendModes)));
            m_tracked.SetGraphicsStateParameter("BM", new CNameObject(kBlendModes[s.blend]));
            m_tracked.SetGraphicsStateParameter("AIS",
                                                new CBooleanObject(s.alphaIsShape = Pick(random, 4) == 0));
            break;
        case 9:
            // One draw in four gives -1 and takes the mask off; the others choose M0, M1 or M2.
            s.mask = Pick(random, 4) - 1;
            m_tracked.SetSMask(Mask(s.mask));
            break;
        case 10:
            m_tracked.SetGraphicsStateParameter("OP",
                                                new CBooleanObject(s.strokeOverprint = Pick(random, 2) == 0));
            m_tracked.SetGraphicsStateParameter("op",
                                                new CBooleanObject(s.fillOverprint = Pick(random, 2) == 0));
            m_tracked.SetGraphicsStateParameter("OPM", new CIntegerObject(s.overprintMode = Pick(random, 2)));
            m_tracked.SetGraphicsStateParameter("TK", new CBooleanObject(s.knockout = Pick(random, 2) == 0));
            break;
        default:
            MoveCtm(random);
            break;
    }
}

void CWriters::NaiveColour(const TColour& colour, bool stroke) {
    const TColourChoice& choice = kColours[colour.choice];
    // The Pattern family without an underlying space is passed as a null name. UPat is an entry of
    // the resources and goes by its name like the other spaces.
    m_naive.SetColorSpace(std::strcmp(choice.space, "Pattern") == 0 ? nullptr : choice.space, stroke);
    m_naive.SetColor(colour.color, choice.pattern, stroke);
}

// Opens a q that RandomPaint closes after the painting. It must run before the first path
// operator, since state operators may not stand between the construction of a path and its
// painting.
void CWriters::NaiveState() {
    const TState& s = m_state;
    m_naive.Save();
    // The whole matrix can be written at once because the naive page is back in its initial state
    // before every q. It comes ahead of the gs below, which lays out a soft mask in the CTM of
    // that moment.
    m_naive.CTM(s.ctm);
    CObjectPtr state = new CDictionaryObject();
    state->AddEntry("CA", new CRealObject(s.strokeAlpha));
    state->AddEntry("ca", new CRealObject(s.fillAlpha));
    state->AddEntry("BM", new CNameObject(kBlendModes[s.blend]));
    state->AddEntry("AIS", new CBooleanObject(s.alphaIsShape));
    const CObjectPtr mask = Mask(s.mask);
    // No mask is written as /None, so the dictionary names its soft mask in either case.
    state->AddEntry("SMask", mask != nullptr ? mask : new CNameObject("None"));
    state->AddEntry("OP", new CBooleanObject(s.strokeOverprint));
    state->AddEntry("op", new CBooleanObject(s.fillOverprint));
    state->AddEntry("OPM", new CIntegerObject(s.overprintMode));
    state->AddEntry("TK", new CBooleanObject(s.knockout));
    // The dictionary is entered in the naive resources and the name it gets there is written, so
    // it has to be complete by now.
    m_naive.SetGraphicsStateParameters(m_naiveResources.AddGraphicsState(&m_naiveDocument, state));
    m_naive.LineWidth(s.lineWidth);
    m_naive.LineCap(s.cap);
    m_naive.LineJoin(s.join);
    m_naive.MiterLimit(s.miter);
    m_naive.DashPattern(kDashes[s.dash].data(), static_cast<int>(kDashes[s.dash].size()), s.phase);
    m_naive.RenderingIntent(CGraphicsState::m_szRI[s.intent]);
    m_naive.FlatnessTolerance(s.flatness);
    NaiveColour(s.stroke, true);
    NaiveColour(s.fill, false);
}

// Everything random is drawn before the first operator is written, and both writers then use the
// same numbers. x and y are multiples of 20 up to 160 and size a multiple of 10 from 10 to 60.
void CWriters::RandomPaint(std::mt19937& random) {
    const double x = Step(random, 0, 160, 8), y = Step(random, 0, 160, 8), size = Step(random, 10, 60, 5);
    const int kind = Pick(random, 3);
    const bool evenOdd = Pick(random, 2) == 0;
    // Each writer paints the path with the painting operator of kind.
    const auto paint = [kind, evenOdd](CContentGenerator& g) {
        // The fill mode is given at every paint and belongs to the painting operator, not to the
        // saved graphics state, so TState does not hold it.
        g.SetFillMode(evenOdd);
        if (kind == 0) g.FillPath();
        if (kind == 1) g.StrokePath();
        if (kind == 2) g.StrokeAndFillPath();
    };
    int which = Pick(random, 6);
    // The shading and the image paint inside q/Q, which no soft mask may
    // span (see Save).
    if (m_state.mask >= 0 && (which == 3 || which == 5)) which = 0;
    switch (which) {
        case 0:
            m_tracked.Rectangle(x, y, size, size / 2);
            paint(m_tracked);
            NaiveState();
            m_naive.Rectangle(x, y, size, size / 2);
            paint(m_naive);
            break;
        case 1: {
            m_tracked.Circle(x, y, size / 2);
            m_tracked.CloseSubpath();
            paint(m_tracked);
            NaiveState();
            // The same curves, through the tracked generator's own circle
            // arithmetic written by hand.
            const double r = size / 2, k = 0.5522847498307936 * r;
            // Starts at the rightmost point and runs counterclockwise, as the tracked generator's
            // circle does. The start and direction matter: dashes are laid out along the path from
            // its first point.
            m_naive.Move(x + r, y);
            m_naive.Curve(x + r, y + k, x + k, y + r, x, y + r);
            m_naive.Curve(x - k, y + r, x - r, y + k, x - r, y);
            m_naive.Curve(x - r, y - k, x - k, y - r, x, y - r);
            m_naive.Curve(x + k, y - r, x + r, y - k, x + r, y);
            m_naive.CloseSubpath();
            paint(m_naive);
            break;
        }
        case 2: {
            // A star of lines and a curve, which the even-odd rule cuts open.
            const auto star = [&](CContentGenerator& g) {
                // One lambda draws for both generators, so the operands are equal by construction.
                g.Move(x, y);
                g.Line(x + size, y + size / 3);
                g.Line(x, y + size / 1.5);
                g.Curve(x + size / 2, y - size / 2, x + size, y + size, x + size / 2, y + size);
                g.CloseSubpath();
            };
            star(m_tracked);
            paint(m_tracked);
            NaiveState();
            star(m_naive);
            paint(m_naive);
            break;
        }
        case 3: {
            const char* name = Pick(random, 2) == 0 ? "Ax" : "Rad";
            // A clip can be taken back by Q alone, so the tracked writer needs a pair of its own
            // around the shading. The naive writer is already inside the q of NaiveState and clips
            // there.
            m_tracked.Save();
            m_tracked.Rectangle(x, y, size, size);
            m_tracked.SetClipPath();
            m_tracked.EndNoPaintPath();
            // The tracked generator gets the object and finds a name for it; the naive one is
            // given the name in the pool.
            m_tracked.FillWithShading(m_trackedResources.GetShading(nullptr, name));
            m_tracked.Restore();
            NaiveState();
            m_naive.Rectangle(x, y, size, size);
            m_naive.SetClipPath();
            m_naive.EndNoPaintPath();
            m_naive.FillWithShading(name);
            break;
        }
        case 4:
            m_tracked.InvokeXObject(m_trackedResources.GetXObject(nullptr, "Form"));
            NaiveState();
            m_naive.InvokeXObject("Form");
            break;
        default:
            m_tracked.ShowImage(m_trackedResources.GetXObject(nullptr, "Img"), x, y, size, size / 2);
            NaiveState();
            // Maps the unit square of the image to the rectangle that ShowImage was given, on top
            // of the CTM that NaiveState has set.
            m_naive.CTM(CTransformMatrix(size, 0, 0, size / 2, x, y));
            m_naive.InvokeXObject("Img");
            break;
    }
    // Closes the q of NaiveState for all six kinds of painting, so a new case must call NaiveState
    // exactly once.
    m_naive.Restore();
}

// Ghostscript draws unmasked what follows a "Q" that brings a soft mask back
// after paints inside the q; mutool does not. No soft mask spans a q/Q.
void CWriters::Save() {
    // The mask is taken off in the generator and in m_state before the q is written, so the state
    // pushed below has none and Restore never brings one back. A mask set after the q is still
    // allowed; it ends with the matching Q.
    if (m_state.mask >= 0) m_tracked.SetSMask(Mask(m_state.mask = -1));
    m_tracked.Save();
    m_saved.push_back(m_state);
}

// Needs an open save, since back() of an empty vector is undefined; Run tests for that before each
// call. The naive stream is not touched, because it carries no state from one painting to the
// next.
void CWriters::Restore() {
    m_tracked.Restore();
    m_state = m_saved.back();
    m_saved.pop_back();
}

// A sequence of about 300 steps; deep ones first nest 150 saves, each after
// a change, and paint at every level on the way out.
void CWriters::Run(std::mt19937& random, bool deep) {
    constexpr int kDeepNesting = 150;
    constexpr int kSteps = 300;
    if (deep) {
        for (int level = 0; level < kDeepNesting; ++level) {
            RandomSetter(random);
            Save();
        }
    }
    for (int step = 0; step < kSteps; ++step) {
        // Out of ten draws five set, three paint, one saves and one restores. A save at 40 or more
        // open levels and a restore without any do nothing. A deep sequence starts at 150 levels
        // and loses about 30 in 300 steps, so most of its levels are left for the loop at the end.
        const int what = Pick(random, 10);
        if (what < 5) {
            RandomSetter(random);
        } else if (what < 8) {
            RandomPaint(random);
        } else if (what == 8 && m_saved.size() < 40) {
            Save();
        } else if (what == 9 && !m_saved.empty()) {
            Restore();
            if (deep) RandomPaint(random);
        }
    }
    // Closes what is still open, so that the q and Q of the tracked page balance.
    while (!m_saved.empty()) {
        Restore();
        if (deep) RandomPaint(random);
    }
}

std::string ValueText(const CObjectPtr& value) {
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
    {
        // The generator writes through a buffered stream, so it lives in a block of its own and is
        // gone before the memory is rewound and read.
        CGenerator generator(new ZAZ::CBufferedOutputStream(memory.Get(), false), false);
        generator.GenerateValue<false>(value);
    }
    memory->Reset();
    return Testing::ReadAll(memory.Get());
}

// Writes seed's pages: directory/<seed>-tracked.pdf and -naive.pdf.
void WriteSequence(unsigned seed, bool deep, const fs::path& directory) {
    // Both documents open the same text with an empty content stream. They are declared before the
    // writers, which keep references to them.
    const std::string fixture = PageFile("", "<<" + std::string(kPools) + ">>");
    CDocument tracked(static_cast<ZAZ::IErrorContext*>(nullptr)),
        naive(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(tracked.Open(Testing::Memory(fixture), CTextString(), false));
    ASSERT_TRUE(naive.Open(Testing::Memory(fixture), CTextString(), false));
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> trackedOut(new ZAZ::CMemoryStream()),
        naiveOut(new ZAZ::CMemoryStream());
    CWriters writers(tracked, naive, trackedOut.Get(), naiveOut.Get());
    std::mt19937 random(seed);
    writers.Run(random, deep);
    // Ends both content streams; the loop below reads them.
    writers.End();
    const std::tuple<const char*, CResources*, ZAZ::CMemoryStream*> pages[] = {
        {"tracked", &writers.TrackedResources(), trackedOut.Get()},
        {"naive", &writers.NaiveResources(), naiveOut.Get()}};
    for (const auto& [name, resources, output] : pages) {
        output->Reset();
        // The documents themselves are not saved. The page is built again around the content that
        // was written and the resources as the generators have extended them. The temporary file
        // stream closes at the end of the statement.
        std::ofstream(directory / (std::to_string(seed) + "-" + name + ".pdf"), std::ios::binary)
            << PageFile(Testing::ReadAll(output), ValueText(*resources));
    }
}

TEST(ContentGeneratorExPeer, RandomSequencesDrawAsTheNaiveWriterDrawsThem) {
    // Without any one of the tools the pages could not be compared, so the test is skipped rather
    // than failed.
    if (!Testing::HasPython("pikepdf") || !Testing::Succeeds("mutool -v") || !Testing::Succeeds("gs -v") ||
        !Testing::Succeeds("qpdf --version"))
        GTEST_SKIP() << "python3-pikepdf, mupdf-tools, ghostscript or qpdf is not installed";
    // The process number keeps runs that share a temporary directory out of each other's files.
    const fs::path directory = fs::path(::testing::TempDir()) / ("tracked-" + std::to_string(getpid()));
    fs::remove_all(directory);
    fs::create_directories(directory);
    constexpr unsigned kSeeds = 12;
    // Seeds 0, 4 and 8 are the deep sequences.
    for (unsigned seed = 0; seed < kSeeds; ++seed) WriteSequence(seed, seed % 4 == 0, directory);
    // The paths are quoted because the command goes through a shell. The script is expected to
    // print one line for each seed, in ascending order.
    std::istringstream lines(Testing::Output(std::string(Testing::kPython) + " '" +
                                             (kScripts / "check_tracked_pages.py").string() + "' '" +
                                             directory.string() + "' " + std::to_string(kSeeds)));
    for (unsigned seed = 0; seed < kSeeds; ++seed) {
        std::string line;
        // A line too few ends the test here and leaves the pages on disk. A line that merely says
        // something else is recorded below, and the loop goes on.
        ASSERT_TRUE(std::getline(lines, line)) << seed;
        // Only the text before the first colon counts, or the whole line if there is none. The
        // rest of the line is shown when the comparison fails.
        EXPECT_EQ(line.substr(0, line.find(':')), std::to_string(seed) + " ok") << line;
    }
    fs::remove_all(directory);
}

// Numbers as the generator writes them, beside the rule computed exactly
// by Python's decimal module.
TEST(ContentGeneratorExPeer, NumberFormsFollowTheDecimalRule) {
    if (!Testing::HasPython("decimal")) GTEST_SKIP() << "python3 is not installed";
    // Thirds and sevenths with endless digits, values on both sides of a rounding step, very large
    // and very small ones, and decimals such as 1.005 and 2.675, whose nearest double lies
    // slightly below the written number.
    const double values[] = {0.1 + 0.2,
                             1.0 / 3,
                             2.0 / 3,
                             -1.0 / 7,
                             123456.7890123,
                             0.000123456789012345,
                             1e-5,
                             5e-13,
                             4.5e-13,
                             123456789012.5,
                             999999999999.5,
                             1e12 + 0.5,
                             1e15 / 7,
                             1e20 / 3,
                             0.5e-7,
                             0.0625,
                             1.005,
                             2.675,
                             72.0000000000004,
                             -0.00000049,
                             1234.56785,
                             0.99999999999951,
                             0.3333335,
                             0.12345650000001,
                             7.0e-8};
    const int precisions[] = {-1, 6};
    std::string input;
    for (double value : values) {
        for (int precision : precisions) {
            ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
            CContentGenerator generator(output.Get());
            generator.m_iPrecision = precision;
            // The width is written ahead of its operator and the component ahead of another, so
            // the first and third words of the output are the two forms of the value.
            generator.LineWidth(value);
            CColor color;
            color.m_count = 1;
            color.m_components[0] = value;
            generator.SetColor(color, nullptr, false);
            generator.EndStream();
            output->Reset();
            std::istringstream written(Testing::ReadAll(output.Get()));
            std::string number, operatorText, component;
            written >> number >> operatorText >> component;
            char hex[32];
            // Hexadecimal floating point passes the double to Python without rounding; 0.0625
            // becomes 0x1p-4. A decimal form would already have gone through the rounding that is
            // being tested.
            std::snprintf(hex, sizeof hex, "%a", value);
            // One line per value and precision, 50 in all: the exact value, the precision, the
            // number as a width and the number as a colour component.
            input +=
                std::string(hex) + " " + std::to_string(precision) + " " + number + " " + component + "\n";
        }
    }
    const fs::path table = fs::path(::testing::TempDir()) / ("numbers-" + std::to_string(getpid()) + ".txt");
    // The unnamed stream is destroyed at the end of the statement, so the table is complete on
    // disk before Python opens it.
    std::ofstream(table) << input;
    const std::string result =
        Testing::Output(std::string(Testing::kPython) + " '" + (kScripts / "number_forms.py").string() +
                        "' '" + table.string() + "'");
    fs::remove(table);
    EXPECT_EQ(result, "ok\n");
}

}  // namespace
}  // namespace PDF
