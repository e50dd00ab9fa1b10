// A page written through the adapter's content generator, checked by peers
// (Debian packages qpdf, python3-pikepdf, poppler-utils, mupdf-tools): every
// colour family (the ICC profile from icc-profiles-free), both fill and clip
// rules, caps, joins, miter limits and dashes, alphas, the sixteen blend
// modes and overprint in both modes. qpdf finds the file sound; pikepdf's
// reading of the content equals the operators expected of each cell; and
// pdftoppm and mutool draw the page as they draw a page that pikepdf wrote
// from those operators over the same resources. Skipped without the tools.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pdfdoc/pdfdocgenerator.h"
#include "pdfdocpeer_support.h"
#include "python_support.h"
#include "radeze/bsememorystream.h"
#include "render_support.h"
#include "stream_support.h"
#include "zidive/color/pdfciecolorspace.h"
#include "zidive/color/pdfindexedcolorspace.h"
#include "zidive/color/pdfseparationcolorspace.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdocpath.h"

namespace PDFDOC {
namespace {

namespace fs = std::filesystem;

// This path is also a condition of the test: without the profile the test skips, because
// MakeSpaces reads it for the ICCBased space.
constexpr const char* kProfile = "/usr/share/color/icc/sRGB.icc";
constexpr double kCell = 30;    // cells are kCell apart
constexpr double kSquare = 24;  // and hold a square this wide

// As SquareOps shows, type 0 starts a subpath and 1 draws a line. The 0x80 bit added to a type
// closes the subpath after that segment, so 0x81 is a line followed by a close.
ZAZ::CVertex Vertex(double x, double y, std::uint8_t type) {
    ZAZ::CVertex vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.type = type;
    return vertex;
}

ZAZ::CObjectPtr<CPath> Path(const std::vector<ZAZ::CVertex>& vertices) {
    ZAZ::CPath path;
    for (const ZAZ::CVertex& vertex : vertices) path.Add(vertex);
    return new CPath(path);
}

// A stream writes at most six significant digits and drops trailing zeros, so 0.30 gives 0.3 and
// 27.0 gives 27. The largest coordinate here is 357, far below the million at which the stream
// would change to exponent form, which PDF has no syntax for.
std::string Num(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// The square of a cell, and the operators that draw it.
ZAZ::CObjectPtr<CPath> Square(double x, double y, double size = kSquare) {
    // Square(3, 213) runs (3, 213), (27, 213), (27, 237), (3, 237) and closes. SquareOps must name
    // the same corners in the same order, since the comparison is of operators and not of shapes.
    return Path(
        {Vertex(x, y, 0), Vertex(x + size, y, 1), Vertex(x + size, y + size, 1), Vertex(x, y + size, 0x81)});
}
std::string SquareOps(double x, double y, double size = kSquare) {
    const std::string l = Num(x), b = Num(y), r = Num(x + size), t = Num(y + size);
    // The text ends in the two characters "h\n"; the stroke alpha cell cuts exactly these off, so
    // the close has to stay last.
    return l + " " + b + " m\n" + r + " " + b + " l\n" + r + " " + t + " l\n" + l + " " + t + " l\nh\n";
}

// A cell of the page: what it appends, and the operators pikepdf must read
// of it between its q and Q.
struct CCell {
    std::string what;
    // x and y are the lower left corner of the cell's square. The test puts a save before this
    // call and a restore after it, so each cell starts from the same graphics state and may leave
    // its own behind.
    std::function<void(CContentGenerator&, double x, double y)> draw;
    // Call this once for each cell and in page order: where the cell needs a new resource it takes
    // the next number from CTestPage::Next, so a second or an early call would shift the names of
    // the cells after it.
    std::function<std::string(double x, double y)> expected;
};

void Append(CContentGenerator& g, DOC::CPaintPathParams params) {
    // The operator takes ownership of its parameters through a unique_ptr, so they are moved out
    // of the by-value argument; callers can still pass a named object and keep it.
    g.Append(DOC::COperator(std::make_unique<DOC::CPaintPathParams>(std::move(params))));
}

DOC::CPaintPathParams Fill(CPath* path, const DOC::CPaint& paint, TPDFFillRule rule = ePDFNonZeroWinding) {
    // No stroke paint is set, and a path without one is only filled; a cell that wants a stroke
    // sets m_stroke itself.
    DOC::CPaintPathParams params(path);
    params.m_fill.m_paint = paint;
    params.m_fill.m_eFillRule = rule;
    return params;
}

// The cells come from four Add methods that work over one document and share the list of colour
// spaces and the name counter. Many of the expected functions keep a pointer to this object in
// order to number their resources, so it has to outlive the cells it returns.
class CTestPage {
public:
    // The spaces are made here because AddColorCells walks m_spaces and would add no cell for an
    // empty list.
    explicit CTestPage(CDocument& document) : m_document(document) { MakeSpaces(); }

    std::vector<CCell> Cells();

private:
    void MakeSpaces();
    std::string Next(const char* prefix);
    void AddColorCells(std::vector<CCell>& cells);
    void AddRuleCells(std::vector<CCell>& cells);
    void AddStrokeCells(std::vector<CCell>& cells);
    void AddTransparencyCells(std::vector<CCell>& cells);
    PDF::CColorSpace* Device(DOC::IColorSpace::TType kind) { return m_document.CreateColorSpace(kind); }

    CDocument& m_document;
    struct CSpace {
        const char* family;
        DOC::IColorSpace* space;
        // One value for each component of the space; for the device spaces the length also picks
        // the operator, as in AddColorCells.
        std::vector<double> color;
    };
    std::vector<CSpace> m_spaces;
    // Colour spaces and graphics states draw from this one counter. The seven spaces that are not
    // device spaces take CS0 to CS6, so the first alpha cell gets GS7.
    int m_nNextName = 0;
};

void CTestPage::MakeSpaces() {
    PDF::CCreator& creator = m_document;
    // PDF wants the middle value, Y, of a white point to be 1.
    const double white[] = {0.9505, 1, 1.089};
    const std::string profile = ReadFile(kProfile);
    // The string is declared before the stream over its bytes and so is still there for as long as
    // the stream is.
    ZAZ::CObjectPtr<PDF::IByteStream> profileStream =
        new ZAZ::CMemoryStream(profile.data(), static_cast<unsigned long>(profile.size()));
    // Two entries of three RGB bytes each. The Indexed cell paints with colour 1, the second
    // entry: 0, 128, 255.
    const unsigned char lookup[] = {255, 0, 0, 0, 128, 255};
    // The names are given as 16-bit units and end with a zero, which marks their length.
    const unsigned short spot[] = {'S', 'p', 'o', 't', 0}, one[] = {'A', 0}, two[] = {'B', 0};
    const unsigned short* colorants[] = {one, two};
    // The colour of the spot at full tint, with four components; the second and fourth are not set
    // here and keep their default.
    PDF::CColor full;
    full.m_count = 4;
    full.m_components[0] = 0.1;
    full.m_components[2] = 0.9;
    // The tint transform takes two tints and must leave four CMYK values. It leaves its inputs on
    // the stack and pushes two zeros, so the cell's 0.8 0.4 becomes 0.8 0.4 0 0. The 7 is the
    // length of the program text.
    ZAZ::CObjectPtr<PDF::IByteStream> program = new ZAZ::CMemoryStream("{ 0 0 }", 7);
    const PDF::CObjectPtr tint = creator.CreatePostScriptFunction(2, 4, nullptr, nullptr, program.Get());
    // The order here is the order of the first cells on the page and so of the CS numbers. Each
    // colour must have as many values as its space has components: one for Indexed, whose value is
    // an index, and two for DeviceN, one for each colorant.
    m_spaces = {
        {"DeviceGray", Device(DOC::IColorSpace::eDeviceGray), {0.3}},
        {"DeviceRGB", Device(DOC::IColorSpace::eDeviceRGB), {0.9, 0.2, 0.1}},
        {"DeviceCMYK", Device(DOC::IColorSpace::eDeviceCMYK), {0.1, 0.7, 0, 0}},
        {"CalGray", creator.CreateCalsGraySpace(), {0.6}},
        {"CalRGB", creator.CreateCalsRGBSpace(), {0.2, 0.6, 0.9}},
        {"Lab", creator.CreateLabColorSpace(white, nullptr, nullptr), {50, 40, -30}},
        {"ICCBased", creator.CreateICCColorSpace(profileStream.Get(), nullptr), {0.3, 0.8, 0.3}},
        {"Indexed", creator.CreateIndexedColorSpace(2, lookup, Device(DOC::IColorSpace::eDeviceRGB)), {1}},
        {"Separation", creator.CreateSeparationColorSpace(spot, full), {0.7}},
        {"DeviceN",
         creator.CreateDeviceNColorSpace(2, colorants, Device(DOC::IColorSpace::eDeviceCMYK), tint),
         {0.8, 0.4}},
    };
}

// The name the next new resource of the page gets: the document numbers
// all of them in one sequence.
std::string CTestPage::Next(const char* prefix) {
    return std::string("/") + prefix + std::to_string(m_nNextName++);
}

void CTestPage::AddColorCells(std::vector<CCell>& cells) {
    for (const CSpace& s : m_spaces) {
        // A device space has operators of its own and needs no resource; any other space is named
        // in the resources and selected with cs.
        const bool device = dynamic_cast<DOC::IDeviceColorSpace*>(s.space) != nullptr;
        // Used for device spaces alone, so it does no harm that the two values of DeviceN also end
        // up at k here.
        const std::string op = s.color.size() == 1 ? " g" : s.color.size() == 3 ? " rg" : " k";
        std::string components;
        // Each value is followed by a blank. The device branch below cuts the last one off because
        // op brings its own: "0.9 0.2 0.1 " and " rg" join to "0.9 0.2 0.1 rg".
        for (double c : s.color) components += Num(c) + " ";
        // The loop variable is a reference into m_spaces, but both functions capture by value and
        // so hold copies of what they use of it.
        cells.push_back({s.family,
                         [s](CContentGenerator& g, double x, double y) {
                             Append(g, Fill(Square(x, y).Get(), Paint(s.space, s.color)));
                         },
                         [=, this](double x, double y) {
                             // Only the chosen branch is evaluated, so a device cell takes no
                             // number from Next.
                             const std::string color = device
                                                           ? components.substr(0, components.size() - 1) + op
                                                           : Next("CS") + " cs\n" + components + "scn";
                             return color + "\n" + SquareOps(x, y) + "f\n";
                         }});
    }
}

// A square with a hole of the same direction, so that the rules differ.
ZAZ::CObjectPtr<CPath> Framed(double x, double y) {
    // Both squares run counterclockwise, so the winding number is 1 in the frame and 2 in the
    // middle. The nonzero rule fills the middle and the even-odd rule leaves it open. The inner
    // square is 12 wide, from 6 to 18.
    return Path({Vertex(x, y, 0), Vertex(x + 24, y, 1), Vertex(x + 24, y + 24, 1), Vertex(x, y + 24, 0x81),
                 Vertex(x + 6, y + 6, 0), Vertex(x + 18, y + 6, 1), Vertex(x + 18, y + 18, 1),
                 Vertex(x + 6, y + 18, 0x81)});
}
std::string FramedOps(double x, double y) {
    return SquareOps(x, y) + SquareOps(x + 6, y + 6, 12);
}

void CTestPage::AddRuleCells(std::vector<CCell>& cells) {
    DOC::IColorSpace* rgb = Device(DOC::IColorSpace::eDeviceRGB);
    for (const TPDFFillRule rule : {ePDFNonZeroWinding, ePDFEvenOdd}) {
        const std::string op = rule == ePDFEvenOdd ? "f*" : "f";
        cells.push_back(
            {"fill rule " + op,
             [=](CContentGenerator& g, double x, double y) {
                 Append(g, Fill(Framed(x, y).Get(), Paint(rgb, {0.2, 0.4, 0.8}), rule));
             },
             [=](double x, double y) { return "0.2 0.4 0.8 rg\n" + FramedOps(x, y) + op + "\n"; }});
        // The suffix follows the same rule as for the fill, but the clip rule is a separate
        // parameter; the fill through the clip keeps the nonzero rule.
        const std::string clip = rule == ePDFEvenOdd ? "W*" : "W";
        cells.push_back({"clip rule " + clip,
                         [=](CContentGenerator& g, double x, double y) {
                             DOC::CPaintPathParams clipping(Framed(x, y).Get());
                             // There is neither fill nor stroke, so the path ends with n after W:
                             // it sets the clip and paints nothing.
                             clipping.m_bClip = true;
                             clipping.m_eClipRule = rule;
                             Append(g, clipping);
                             // This square reaches 2 units past the frame on each side, so what
                             // shows is the shape of the clip alone. It still stays within the 3
                             // units of margin around the cell.
                             Append(g, Fill(Square(x - 2, y - 2, 28).Get(), Paint(rgb, {0.8, 0.3, 0})));
                         },
                         [=](double x, double y) {
                             // The colour comes after n, because no colour operator may stand
                             // between the construction of a path and its painting.
                             return FramedOps(x, y) + clip + "\nn\n0.8 0.3 0 rg\n" +
                                    SquareOps(x - 2, y - 2, 28) + "f\n";
                         }});
    }
}

// Stroke and fill parameters set apart from the path, which the writer then
// draws itself.
void CTestPage::AddStrokeCells(std::vector<CCell>& cells) {
    DOC::IColorSpace* gray = Device(DOC::IColorSpace::eDeviceGray);
    struct CStroke {
        const char* what;
        int cap, join;
        double miter;
        std::vector<double> dash;
        double phase;
        // The operators expected between the line width and the colour. The text is empty where
        // the shape equals PDF's initial state: butt cap, miter join, limit 10, solid line. With a
        // round or bevel join the limit of 1.5 is not written, as it has no effect there, and a
        // dash of only zeros counts as solid.
        const char* state;
    } strokes[] = {
        {"butt cap", 0, 0, 10, {}, 0, ""},
        {"round cap", 1, 0, 10, {}, 0, "1 J\n"},
        {"square cap", 2, 0, 10, {}, 0, "2 J\n"},
        {"miter join", 0, 0, 10, {}, 0, ""},
        {"miter limit 1.5", 0, 0, 1.5, {}, 0, "1.5 M\n"},
        {"round join", 0, 1, 1.5, {}, 0, "1 j\n"},
        {"bevel join", 0, 2, 1.5, {}, 0, "2 j\n"},
        {"dash 6 3", 0, 0, 10, {6, 3}, 0, "[6 3] 0 d\n"},
        {"dash 2 phase 1", 1, 0, 10, {2}, 1, "1 J\n[2] 1 d\n"},
        {"dash of zeros", 0, 0, 10, {0, 0}, 0, ""},
    };
    for (const CStroke& s : strokes) {
        // The strokes array ends with this method, so the functions keep a copy of the row, its
        // dash vector included.
        cells.push_back({s.what,
                         [=](CContentGenerator& g, double x, double y) {
                             DOC::CStrokeParams params;
                             params.m_paint = Paint(gray, {0.1});
                             params.m_shape.m_dLineWidth = 4;
                             params.m_shape.m_nLineCap = s.cap;
                             params.m_shape.m_nLineJoin = s.join;
                             params.m_shape.m_dMiterLimit = s.miter;
                             params.m_shape.m_dashArray = s.dash;
                             params.m_shape.m_dDashPhase = s.phase;
                             // The parameters go in before the first Move, since PDF allows no
                             // state operators while a path is being built.
                             g.SetStrokeParams(params);
                             // An open wedge has two ends to show the caps and one corner to show
                             // the join. The corner's sides go 9 across for 18 up, which makes the
                             // miter about 2.24 line widths long: a limit of 10 keeps the point
                             // and one of 1.5 cuts it off.
                             g.Move(x + 3, y + 3);
                             g.Line(x + 12, y + 21);
                             g.Line(x + 21, y + 3);
                             g.StrokePath();
                         },
                         [=](double x, double y) {
                             return "4 w\n" + std::string(s.state) + "0.1 G\n" + Num(x + 3) + " " +
                                    Num(y + 3) + " m\n" + Num(x + 12) + " " + Num(y + 21) + " l\n" +
                                    Num(x + 21) + " " + Num(y + 3) + " l\nS\n";
                         }});
    }
    cells.push_back(
        {"fill parameters",
         [=](CContentGenerator& g, double x, double y) {
             DOC::CFillParams params;
             params.m_paint = Paint(gray, {0.5});
             // FillPath takes no rule of its own; the one set here turns its operator into f*.
             params.m_eFillRule = ePDFEvenOdd;
             g.SetFillParams(params);
             g.Rectangle(x, y, 24, 24);
             g.FillPath();
         },
         [=](double x, double y) { return "0.5 g\n" + Num(x) + " " + Num(y) + " 24 24 re\nf*\n"; }});
}

void CTestPage::AddTransparencyCells(std::vector<CCell>& cells) {
    DOC::IColorSpace* rgb = Device(DOC::IColorSpace::eDeviceRGB);
    DOC::IColorSpace* cmyk = Device(DOC::IColorSpace::eDeviceCMYK);
    for (const double alpha : {0.3, 0.7}) {
        cells.push_back({"fill alpha " + Num(alpha),
                         [=](CContentGenerator& g, double x, double y) {
                             DOC::CPaint paint = Paint(rgb, {0, 0.5, 0});
                             paint.m_transparency.m_dAlpha = alpha;
                             Append(g, Fill(Square(x, y).Get(), paint));
                         },
                         [=, this](double x, double y) {
                             // Alpha has no content operator, so it is reached through a named
                             // graphics state, which comes before the colour.
                             return Next("GS") + " gs\n0 0.5 0 rg\n" + SquareOps(x, y) + "f\n";
                         }});
    }
    cells.push_back({"stroke alpha",
                     [=](CContentGenerator& g, double x, double y) {
                         // Inset by 2 and 20 wide: half of the line width of 5 lies outside the
                         // path, so the paint ends half a unit outside the usual square.
                         DOC::CPaintPathParams params(Square(x + 2, y + 2, 20).Get());
                         params.m_stroke.m_paint = Paint(rgb, {0.6, 0, 0.6});
                         params.m_stroke.m_paint.m_transparency.m_dAlpha = 0.5;
                         params.m_stroke.m_shape.m_dLineWidth = 5;
                         Append(g, params);
                     },
                     [=, this](double x, double y) {
                         // The close and the stroke in one operator.
                         const std::string square = SquareOps(x + 2, y + 2, 20);
                         return Next("GS") + " gs\n5 w\n0.6 0 0.6 RG\n" +
                                square.substr(0, square.size() - 2) + "s\n";
                     }});
    // The loop casts its index to DOC::TBlendMode, so these labels must follow the order of that
    // enumeration.
    static const char* const kModes[] = {"Normal",    "Multiply",   "Screen",     "Overlay",
                                         "Darken",    "Lighten",    "ColorDodge", "ColorBurn",
                                         "HardLight", "SoftLight",  "Difference", "Exclusion",
                                         "Hue",       "Saturation", "Color",      "Luminosity"};
    for (int mode = 0; mode < 16; ++mode) {
        cells.push_back({std::string("blend mode ") + kModes[mode],
                         [=](CContentGenerator& g, double x, double y) {
                             // The backdrop and the second square are 16 wide and shifted by 8, so
                             // they overlap in the middle 8 by 8, where the mode has something to
                             // blend with.
                             Append(g, Fill(Square(x, y, 16).Get(), Paint(rgb, {0.9, 0.3, 0.1})));
                             DOC::CPaint paint = Paint(rgb, {0.1, 0.4, 0.9});
                             paint.m_transparency.m_eBlendMode = static_cast<DOC::TBlendMode>(mode);
                             Append(g, Fill(Square(x + 8, y + 8, 16).Get(), paint));
                         },
                         [=, this](double x, double y) {
                             // Normal is the initial mode and needs no graphics state, so mode 0
                             // takes no number either.
                             const std::string state = mode == 0 ? "" : Next("GS") + " gs\n";
                             return "0.9 0.3 0.1 rg\n" + SquareOps(x, y, 16) + "f\n" + state +
                                    "0.1 0.4 0.9 rg\n" + SquareOps(x + 8, y + 8, 16) + "f\n";
                         }});
    }
    for (const DOC::TOverprint overprint : {DOC::eOverprintMode0, DOC::eOverprintNonZeroMode}) {
        cells.push_back({"overprint " + std::to_string(overprint),
                         [=](CContentGenerator& g, double x, double y) {
                             // Overprint shows in the overlap of cyan and magenta. With the
                             // nonzero mode a zero component leaves the ink below as it is, so
                             // CMYK is used and not RGB.
                             Append(g, Fill(Square(x, y, 16).Get(), Paint(cmyk, {1, 0, 0, 0})));
                             DOC::CPaint paint = Paint(cmyk, {0, 1, 0, 0});
                             paint.m_eOverprint = overprint;
                             Append(g, Fill(Square(x + 8, y + 8, 16).Get(), paint));
                         },
                         [=, this](double x, double y) {
                             return "1 0 0 0 k\n" + SquareOps(x, y, 16) + "f\n" + Next("GS") +
                                    " gs\n0 1 0 0 k\n" + SquareOps(x + 8, y + 8, 16) + "f\n";
                         }});
    }
}

// The order of these calls fixes both the place of a cell on the page and the number of its
// resource. They give 10, 4, 11 and 21 cells, 46 in all, and the grid has room for 96.
std::vector<CCell> CTestPage::Cells() {
    std::vector<CCell> cells;
    AddColorCells(cells);
    AddRuleCells(cells);
    AddStrokeCells(cells);
    AddTransparencyCells(cells);
    return cells;
}

TEST(AdapterGeneratorPeer, TestPageAsPeersReadAndDrawIt) {
    if (!HasPeers() || !fs::exists(kProfile))
        GTEST_SKIP() << "needs python3-pikepdf, qpdf, mupdf-tools, poppler-utils and icc-profiles-free";
    // Twelve columns and eight rows of 30, a page of 360 by 240.
    CNewPage page(ZAZ::CRect(0, 0, 12 * kCell, 8 * kCell));
    CTestPage test(*page.document);
    const std::vector<CCell> cells = test.Cells();
    std::string expected;
    {
        CContentGenerator& generator = page.Generator();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Cells run left to right from the top row, so cell 13 stands at (33, 183). The row is
            // taken from 7 as an unsigned number, so a cell 96 would wrap around instead of
            // leaving the page by one row.
            const double x = 3 + kCell * static_cast<double>(i % 12),
                         y = 3 + kCell * static_cast<double>(7 - i / 12);
            generator.Append(DOC::COperator(DOC::COperator::eSave));
            cells[i].draw(generator, x, y);
            generator.Append(DOC::COperator(DOC::COperator::eRestore));
            // The expected text is built straight after drawing, in the same order, which keeps
            // Next in step with the names the document gives out.
            expected += "q\n" + cells[i].expected(x, y) + "Q\n";
        }
    }
    // The file is complete only once the page is closed, so the peers are asked after this.
    const std::string file = page.Close();
    // An EXPECT and not an ASSERT, so that the comparison below still tells which operators differ
    // when qpdf refuses the file.
    EXPECT_TRUE(PDF::Testing::QpdfAccepts(file));

    const CPeerCheck peers("testpage", file);
    peers.Compare(peers.Read(), expected);
}

}  // namespace
}  // namespace PDFDOC
