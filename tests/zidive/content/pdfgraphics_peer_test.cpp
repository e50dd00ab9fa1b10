// A scripted page drawn through a drawing target against a reference page
// that mutool create builds from the same operators (its resources added
// with pikepdf from the same definitions): poppler and mupdf draw both
// alike, qpdf finds no fault, and pdftotext reads the text of every showing
// operation. Content added to pages that already name F0 and GS1, and to a
// page that inherits its resources, leaves the old content and the other
// pages as they were drawn.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "content/pdftext.h"
#include "document_support.h"
#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "render_support.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/content/pdfgraphics.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffont.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

// A folder of scratch files, removed however the test ends.
struct CScratch {
    // The process id in the folder name keeps two runs at once apart: for the name cvrn-graphics
    // and process 4711 the folder is cvrn-graphics-4711 in the system's temporary directory.
    explicit CScratch(const char* name)
        : path(fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()))) {
        fs::create_directories(path);
    }
    // The object owns the folder and whatever was written into it. Keep a single instance per test
    // and take references to its path, since a copy would delete the folder when that copy ends.
    ~CScratch() { fs::remove_all(path); }
    fs::path path;
};

// Both sides read this one font file: Font embeds it for the drawn page, and ReferenceContent
// names it in the %%Font line for mutool. Glyph shapes and widths therefore agree, and the
// comparison measures the drawing alone.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The tests skip themselves when this is false. The font file counts as a tool here, because
// neither side can draw its text without it.
bool HasTools() {
    return Testing::HasRenderer(Testing::TRenderer::eMutool) &&
           Testing::HasRenderer(Testing::TRenderer::ePoppler) && Testing::Succeeds("qpdf --version") &&
           Testing::Succeeds("pdftotext -v") && Testing::HasPython("pikepdf") && fs::exists(kDejaVu);
}

// Looks at the UTF-16 literal in place instead of copying it, so the pointer is good for as long
// as the literal. The zero unit that ends the literal also ends the text.
const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// Definitions are written as PDF text once and read by both sides.
CObjectPtr Value(const std::string& text) {
    return Testing::ParseText(text, nullptr);
}

// %g drops trailing zeros, so 27.5 stays "27.5" and 10 becomes "10". It turns to exponents from a
// million on, which PDF numbers do not allow; the positions written here end at 272.5.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Writes the high half of a byte first, so 0xA0 gives "A0", and closes with the ">" that ends
// ASCIIHexDecode data. The loop variable must be unsigned: a negative char would index before the
// digit table.
std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex + ">";
}

// Samples of a gray image; mutool create reads its page as text, which
// holds no zero byte.
const char* const kGraySamples = "\x10\x55\xAA\xFF";

// 2 × 2 RGB samples, each row behind a PNG tag byte (0: none), compressed
// and hex-encoded: the data of [/AHx /Fl] with a predictor.
std::string PredictedSamples() {
    // The length is passed because the literal holds zero bytes, at which a plain C string would
    // end. The 14 bytes are two rows of 7, a tag and two RGB samples: red and green above, blue
    // and yellow below.
    const std::string rows("\0\xFF\0\0\0\xFF\0\0\0\0\xFF\xFF\xFF\0", 14);
    // compressBound gives the largest size the packed data can take. compress then replaces length
    // with the size really used, and the resize below cuts the unused tail so that it is not
    // hex-encoded too.
    uLongf length = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(length, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    packed.resize(length);
    return Hex(packed);
}

// The definitions both pages use, as PDF text.
struct TDefinitions {
    // DecodeParms runs parallel to Filter: the null belongs to ASCIIHexDecode, which takes no
    // parameters, and the dictionary to FlateDecode. Colors 3 and Columns 2 at 8 bits make rows of
    // 6 bytes behind their tag byte, as PredictedSamples lays them out. ReferenceContent spells
    // the same entries out in its inline image, so change both together.
    std::string predictedImage =
        "<</Width 2/Height 2/BitsPerComponent 8/ColorSpace/DeviceRGB/Filter[/ASCIIHexDecode/FlateDecode]"
        "/DecodeParms[null<</Predictor 15/Colors 3/Columns 2/BitsPerComponent 8>>]>>";
    // Decode [1 0] inverts the samples: 0x10 is shown as 1 - 16/255, about 0.94, nearly white. A
    // reader that ignored the entry would show it nearly black. Width 4 matches the four bytes of
    // kGraySamples.
    std::string decodedImage = "<</Width 4/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray/Decode[1 0]>>";
    // The colour runs from red at x = 110 to blue at x = 160, the edges of the clip DrawScript
    // sets; halfway, at x = 135, it is (0.5, 0, 0.5). This text also goes to the Python script as
    // an argument in single quotes, so it must hold no single quote itself.
    std::string shading =
        "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[110 10 160 10]"
        "/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>>>";
    // With Decode [1 0] the 1 bits are painted. A row of four bits fills the high half of one
    // byte: 0xA0 paints columns 0 and 2, 0x50 columns 1 and 3, which makes a checkerboard. The
    // Python script has its own copy of these entries and bytes, to be kept equal by hand.
    std::string mask =
        "<</Type/XObject/Subtype/Image/Width 4/Height 4/ImageMask true/BitsPerComponent 1"
        "/Decode[1 0]>>";
    std::string maskData = std::string("\xA0\x50\xA0\x50", 4);
};

// The position in this table is what ties the two sides together: DrawScript casts the index to
// TPDFBlendMode, while the script makes state /G0 from the first name, /G1 from the second and so
// on. A name out of place compares two different modes.
const char* const kBlendModes[] = {
    "Normal",    "Multiply",  "Screen",     "Overlay",   "Darken", "Lighten",    "ColorDodge", "ColorBurn",
    "HardLight", "SoftLight", "Difference", "Exclusion", "Hue",    "Saturation", "Color",      "Luminosity"};

// Makes a numbered stream object whose bytes are stored as given, since no filter is named to
// Encode. The entries are added afterwards, so a Filter among them describes data the caller has
// packed already and does not cause a second packing.
CObjectPtr NewStream(CCreator& creator, const std::string& dictionary, const std::string& data) {
    const CObjectPtr stream = creator.GetFile()->CreateObject(0, 0, kNoObjectStream);
    stream->SetValueObject(CObjectPtr(new CDictionaryObject()));
    stream->Encode(Testing::Memory(data).Get(), nullptr, CObjectPtr());
    const CObjectPtr entries = Value(dictionary);
    for (int p = entries->GetBegin(); p != entries->GetEnd(); p = entries->GetNext(p))
        stream->AddEntry(entries->GetKey(p), entries->GetValue(p));
    return stream;
}

// A form of the document with bbox, its content drawn by draw through a
// target on the form.
template <class TDraw>
CForm* DrawnForm(CGraphics& g, CCreator& creator, const CRect& bbox, TDraw draw) {
    // The caller gets the form after the target on it has been destroyed at the end of this
    // function, so drawing into the form is over before it serves as a pattern cell or is painted.
    CForm* form = g.CreateForm(creator.CreateForm(bbox));
    std::unique_ptr<CGraphics> inside(form->GetGraphics(&creator));
    draw(*inside);
    return form;
}

// The first point opens the subpath and the others add lines. Closing is a separate step because
// it decides the operator, s instead of S for a stroke, and joins the two ends instead of capping
// them. Closing needs at least one point.
CPath* Polygon(CGraphics& g, std::initializer_list<CPoint> points, bool close) {
    CPath* path = g.CreatePath(0);
    bool first = true;
    for (const CPoint& p : points) {
        if (first)
            path->MoveTo(p.x, p.y);
        else
            path->LineTo(p.x, p.y);
        first = false;
    }
    if (close) path->CloseSubpath();
    return path;
}

CPath* Rectangle(CGraphics& g, double x, double y, double w, double h) {
    CPath* path = g.CreatePath(0);
    path->Rectangle(x, y, w, h);
    return path;
}

// Draws the scripted page through g; latin is a WinAnsi font.
void DrawScript(CGraphics& g, CCreator& creator, CFont* latin, const TDefinitions& definitions) {
    // Line settings.
    double dashes[] = {6, 3};
    // The stroke's arguments stand in the order of the operators in ReferenceContent: width, cap,
    // join, miter limit, then dash count, dashes and phase, here "4 w 1 J 2 j 10 M [6 3] 0 d".
    g.StrokePath(Polygon(g, {{20, 280}, {80, 250}, {140, 280}}, false),
                 g.CreateStroke(4, ePDFRoundCap, ePDFBevelJoin, 10, 2, dashes, 0),
                 g.CreatePaint(1.0, 0.0, 0.0, nullptr), false);
    // Miter limit 2 shows both outcomes on one path. The bottom corner opens about 106 degrees and
    // needs a ratio of 1.25, so it keeps its point; the upper two, about 37 degrees, would need
    // 3.16 and are cut off. The zero dash count also has to end the dashes of the stroke before.
    g.StrokePath(Polygon(g, {{160, 280}, {200, 250}, {240, 280}}, true),
                 g.CreateStroke(6, ePDFProjectingSquareCap, ePDFMiterJoin, 2, 0, nullptr, 0),
                 g.CreatePaint(0.0, 0.0, 1.0, nullptr), false);
    // Stars filled by the two rules, the second also stroked.
    CPath* star = Polygon(g, {{60, 240}, {80, 190}, {30, 222}, {90, 222}, {40, 190}}, true);
    // The five points are visited in pentagram order, so the outline winds twice round the middle.
    // The nonzero rule fills that middle, while the even-odd rule for the second star leaves it
    // empty.
    g.FillPath(star, g.CreatePaint(0.0, 0.6, 0.0, nullptr), false);
    CPath* evenOdd = Polygon(g, {{160, 240}, {180, 190}, {130, 222}, {190, 222}, {140, 190}}, true);
    evenOdd->m_iFillRule = 1;
    // Null for the stroke and its paint means the defaults: width 1, butt caps, miter joins, limit
    // 10, black. They differ from the blue, 6 wide stroke before, so the target has to write them
    // back, as the reference does.
    g.StrokeAndFillPath(evenOdd, nullptr, nullptr, g.CreatePaint(0.0, 0.6, 0.0, nullptr), false);
    // A clip.
    g.Save();
    // A clip can only be narrowed, not widened again, so it needs the surrounding Save and
    // Restore. Without them the rest of the page would be drawn inside this triangle.
    g.ClipPath(Polygon(g, {{230, 190}, {290, 190}, {260, 240}}, true));
    g.FillPath(Rectangle(g, 220, 180, 80, 70), g.CreatePaint(1.0, 0.5, 0.0, nullptr), false);
    g.Restore();
    // Tiling patterns, coloured and uncoloured.
    CForm* cell = DrawnForm(g, creator, CRect(0, 0, 10, 10), [](CGraphics& inside) {
        inside.FillPath(Rectangle(inside, 0, 0, 5, 5), inside.CreatePaint(1.0, 0.0, 0.0, nullptr), false);
    });
    // An uncoloured cell names no colour: its record starts with the
    // default paint as if selected.
    CForm* stencil = DrawnForm(g, creator, CRect(0, 0, 10, 10), [](CGraphics& inside) {
        // A null paint stands for the default one, and a fresh target writes "0 g" for it at the
        // first fill. With the default already in the record nothing is written, and the square
        // takes the colour given where the pattern is used.
        inside.GetState().m_pFillPaint = inside.GetDefaultPaint();
        inside.FillPath(Rectangle(inside, 0, 0, 6, 6), nullptr, false);
    });
    CColor blue;
    blue.CreateRgbColor(0, 0, 1);
    // An empty CColor makes a coloured pattern, one with components an uncoloured pattern over the
    // matching device space. Cells are laid out from the page's origin, not from the rectangle;
    // the rectangles start at multiples of the step 10, so each shows 36 whole cells.
    g.FillPath(Rectangle(g, 10, 110, 60, 60), g.CreatePaint(CColor(), 10, 10, cell), false);
    g.FillPath(Rectangle(g, 80, 110, 60, 60), g.CreatePaint(blue, 10, 10, stencil), false);
    // One form three times.
    CForm* form = DrawnForm(g, creator, CRect(0, 0, 20, 20), [](CGraphics& inside) {
        inside.FillPath(Polygon(inside, {{0, 0}, {20, 0}, {10, 20}}, true),
                        inside.CreatePaint(0.5, 0.0, 0.5, nullptr), false);
    });
    // Transform multiplies onto the matrix in force. Without Save and Restore round each copy the
    // shifts would add up, and the third form would land at x = 160 + 205 + 250 = 615, off the 300
    // wide page.
    for (double x : {160.0, 205.0, 250.0}) {
        g.Save();
        g.Transform(CTransformMatrix(1, 0, 0, 1, x, 130));
        g.PaintForm(form, nullptr, nullptr, nullptr);
        g.Restore();
    }
    // Each blend mode over a strip.
    g.FillPath(Rectangle(g, 5, 60, 290, 40), g.CreatePaint(0.2, 0.4, 0.9, nullptr), false);
    // Keeps the alpha of 0.7 and the last blend mode from reaching the images and text that
    // follow.
    g.Save();
    for (int mode = 0; mode < 16; ++mode) {
        CTransparency* t = g.CreateTransparency(0.7, false, static_cast<TPDFBlendMode>(mode));
        // The squares stand 17.5 apart and are 14 wide: the last starts at 10 + 17.5 * 15 = 272.5
        // and ends at 286.5, still over the strip, which reaches from 5 to 295. Each mode
        // therefore has the same blue backdrop.
        g.FillPath(Rectangle(g, 10 + 17.5 * mode, 70, 14, 20), g.CreatePaint(1.0, 0.6, 0.1, t), false);
    }
    g.Restore();
    // Inline images with a filter array and predictor, and with Decode; an
    // image mask; a shading.
    g.Save();
    // An image fills the unit square, so the matrix gives it its size and place: 40 by 30 with the
    // lower left corner at (10, 10).
    g.Transform(CTransformMatrix(40, 0, 0, 30, 10, 10));
    g.PaintInlineImage(NewStream(creator, definitions.predictedImage, PredictedSamples()), nullptr);
    g.Restore();
    g.Save();
    g.Transform(CTransformMatrix(40, 0, 0, 30, 55, 10));
    g.PaintInlineImage(NewStream(creator, definitions.decodedImage, std::string(kGraySamples)), nullptr);
    g.Restore();
    g.Save();
    g.Transform(CTransformMatrix(20, 0, 0, 20, 100, 45));
    g.PaintImage(NewStream(creator, definitions.mask, definitions.maskData),
                 g.CreatePaint(0.0, 0.5, 0.0, nullptr));
    g.Restore();
    g.Save();
    // Filling with a shading covers the whole clip and takes no path of its own, so the clip is
    // what limits it to this 50 by 30 box.
    g.ClipPath(Rectangle(g, 110, 10, 50, 30));
    g.FillWithShading(Value(definitions.shading));
    g.Restore();
    // Text: simple, positioned and a run.
    g.Save();
    // This form of ShowText sets the font at size 1 at the origin, so the matrix supplies both the
    // size 12 and the position.
    g.Transform(CTransformMatrix(12, 0, 0, 12, 170, 30));
    g.ShowText(Units(u"Hello"), nullptr, latin, nullptr);
    g.Restore();
    g.ShowText(170, 14, Units(u"World"), nullptr, latin, 10, g.CreatePaint(1.0, 0.0, 0.0, nullptr), nullptr,
               nullptr);
    // A run brings its own matrix and font size. The null paints ask for black although the text
    // before was red, which is why the reference writes "0 g" again.
    CText run(latin);
    run.SetText(Units(u"Run"));
    run.m_ctm = CTransformMatrix(1, 0, 0, 1, 230, 30);
    run.m_dFontSize = 14;
    g.ShowText(&run, latin, nullptr, nullptr, nullptr, 0);
}

// The same page as mutool create's page text and pikepdf's resources.
std::string ReferenceContent(const TDefinitions& definitions) {
    // Follows DrawScript operation by operation; a change to one needs the same change in the
    // other. The %% lines are commands to mutool create, which makes the font available as F1. The
    // names P1, P2, CSp, Fm, Im, Sh and G0 to G15 are undefined until the Python script adds them.
    std::string c = "%%MediaBox 0 0 300 300\n%%Font F1 " + std::string(kDejaVu) + "\n" +
                    "4 w 1 J 2 j 10 M [6 3] 0 d 1 0 0 RG 20 280 m 80 250 l 140 280 l S\n"
                    "6 w 2 J 0 j 2 M [] 0 d 0 0 1 RG 160 280 m 200 250 l 240 280 l s\n"
                    "0 0.6 0 rg 60 240 m 80 190 l 30 222 l 90 222 l 40 190 l h f\n"
                    "1 w 0 J 0 j 10 M 0 G 160 240 m 180 190 l 130 222 l 190 222 l 140 190 l b*\n"
                    "q 230 190 m 290 190 l 260 240 l h W n 1 0.5 0 rg 220 180 80 70 re f Q\n"
                    "/Pattern cs /P1 scn 10 110 60 60 re f\n"
                    "/CSp cs 0 0 1 /P2 scn 80 110 60 60 re f\n";
    for (int x : {160, 205, 250}) c += "q 1 0 0 1 " + std::to_string(x) + " 130 cm /Fm Do Q\n";
    c += "0.2 0.4 0.9 rg 5 60 290 40 re f\nq\n";
    for (int mode = 0; mode < 16; ++mode)
        c +=
            "/G" + std::to_string(mode) + " gs 1 0.6 0.1 rg " + Number(10 + 17.5 * mode) + " 70 14 20 re f\n";
    c += "Q\n";
    c += "q 40 0 0 30 10 10 cm BI /W 2 /H 2 /BPC 8 /CS /RGB /F [/AHx /Fl] "
         "/DP [null <</Predictor 15/Colors 3/Columns 2/BitsPerComponent 8>>] ID\n" +
         PredictedSamples() + "\nEI Q\n";
    // The raw samples lie between the line end after ID and the one before EI. They must be
    // exactly the four bytes that width, height and depth call for, as no filter marks their end.
    c += "q 40 0 0 30 55 10 cm BI /W 4 /H 1 /BPC 8 /CS /G /D [1 0] ID\n" + std::string(kGraySamples) +
         "\nEI Q\n";
    c += "q 20 0 0 20 100 45 cm 0 0.5 0 rg /Im Do Q\n";
    c += "q 110 10 50 30 re W n /Sh sh Q\n";
    // The colours set inside the q and Q pairs are gone here, and the strip's blue is in force
    // again. Without "0 g" the word would be drawn in that blue.
    c += "0 g q 12 0 0 12 170 30 cm BT /F1 1 Tf (Hello) Tj ET Q\n";
    c += "1 0 0 rg BT 170 14 Td /F1 10 Tf (World) Tj ET\n";
    c += "0 g BT 230 30 Td /F1 14 Tf (Run) Tj ET\n";
    return c;
}

// pikepdf adds the resources that mutool create has no command for.
const char* const kAddResources = R"(
import sys, pikepdf
from pikepdf import Dictionary, Name, Array, Stream
pdf = pikepdf.open(sys.argv[1])
def put(stream, **entries):
    for key, value in entries.items():
        stream[Name('/' + key)] = value
    return stream
page = pdf.pages[0]
res = page.obj.Resources
res.ExtGState = Dictionary({'/G%d' % i: Dictionary(ca=0.7, AIS=False, BM=Name('/' + m))
                            for i, m in enumerate(sys.argv[3].split(','))})
cell = Stream(pdf, b'1 0 0 rg 0 0 5 5 re f')
put(cell, Type=Name.Pattern, PatternType=1, PaintType=1, TilingType=1, BBox=[0, 0, 10, 10], XStep=10, YStep=10,
            Resources=Dictionary())
stencil = Stream(pdf, b'0 0 6 6 re f')
put(stencil, Type=Name.Pattern, PatternType=1, PaintType=2, TilingType=1, BBox=[0, 0, 10, 10], XStep=10,
               YStep=10, Resources=Dictionary())
res.Pattern = Dictionary(P1=cell, P2=stencil)
res.ColorSpace = Dictionary(CSp=Array([Name.Pattern, Name.DeviceRGB]))
form = Stream(pdf, b'0.5 0 0.5 rg 0 0 m 20 0 l 10 20 l h f')
put(form, Type=Name.XObject, Subtype=Name.Form, BBox=[0, 0, 20, 20], Resources=Dictionary())
mask = Stream(pdf, bytes([0xA0, 0x50, 0xA0, 0x50]))
put(mask, Type=Name.XObject, Subtype=Name.Image, Width=4, Height=4, ImageMask=True, BitsPerComponent=1,
            Decode=[1, 0])
res.XObject = Dictionary(Fm=form, Im=mask)
res.Shading = Dictionary(Sh=pikepdf.Object.parse(sys.argv[4].encode()))
pdf.save(sys.argv[2])
)";

std::string Bytes(const fs::path& path) {
    const std::vector<unsigned char> bytes = Testing::LoadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string Reference(const TDefinitions& definitions, const fs::path& folder) {
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // on disk before mutool opens it.
    std::ofstream(folder / "page.txt", std::ios::binary) << ReferenceContent(definitions);
    if (!Testing::Succeeds("mutool create -o '" + (folder / "made.pdf").string() + "' '" +
                           (folder / "page.txt").string() + "'"))
        return std::string();
    std::string modes;
    // Joins the names as "Normal,Multiply,...", without a leading comma; the script splits at the
    // commas and numbers the parts from 0.
    for (const char* mode : kBlendModes) modes += (modes.empty() ? "" : ",") + std::string(mode);
    Testing::RunPython(kAddResources, "'" + (folder / "made.pdf").string() + "' '" +
                                          (folder / "ref.pdf").string() + "' '" + modes + "' '" +
                                          definitions.shading + "'");
    return Bytes(folder / "ref.pdf");
}

// Page numbers count from 1, and giving the same one as first and last limits the output to that
// page. Each call overwrites text.pdf in the folder.
std::string Text(const std::string& pdf, const fs::path& folder, int page) {
    std::ofstream(folder / "text.pdf", std::ios::binary) << pdf;
    return Testing::Output("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                           (folder / "text.pdf").string() + "' -");
}

// Where pdftotext puts blanks and line ends depends on its reading of the layout, and it ends a
// page with a form feed; both are taken out so that the characters alone are compared. UTF-8 text
// survives this, as the bytes of a longer character are all 0x80 or above.
std::string Collapsed(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\f') out += c;
    return out;
}

CFont* Font(CCreator& creator, const char* encoding) {
    return creator.CreateEmbeddedFont(Testing::Memory(Bytes(kDejaVu)).Get(), nullptr, encoding, true, true);
}

// The first page is compared with the reference in pixels and in text. The second has no
// counterpart in the reference, so the text read back from it is compared with literals.
TEST(GraphicsPeer, ScriptedPageDrawsAsTheReference) {
    if (!HasTools())
        GTEST_SKIP() << "needs mupdf-tools, poppler-utils, qpdf, python3-pikepdf and fonts-dejavu-core";
    const CScratch scratch("cvrn-graphics");
    const fs::path& folder = scratch.path;
    const TDefinitions definitions;
    Testing::CNewDocument made;
    CCreator& creator = made.creator;
    CFont* latin = Font(creator, "WinAnsiEncoding");
    CFont* identity = Font(creator, "Identity-H");
    ASSERT_NE(latin, nullptr);
    ASSERT_NE(identity, nullptr);
    CPage page = creator.CreatePage();
    page.SetMediaBox(CRect(0, 0, 300, 300));
    {
        // The block ends the target before the page is added, so drawing on the page is over by
        // then. The test owns the target through the pointer.
        std::unique_ptr<CGraphics> g(page.AddGraphics(&creator));
        DrawScript(*g, creator, latin, definitions);
    }
    ASSERT_TRUE(creator.AddPage(page));
    // A second page of text in the composite font, in every showing form.
    CPage text = creator.CreatePage();
    text.SetMediaBox(CRect(0, 0, 300, 300));
    {
        std::unique_ptr<CGraphics> g(text.AddGraphics(&creator));
        g->ShowText(20, 250, Units(u"Zażółć gęślą jaźń"), nullptr, identity, 14, nullptr, nullptr, nullptr);
        g->Save();
        g->Transform(CTransformMatrix(14, 0, 0, 14, 20, 200));
        EXPECT_TRUE(g->ShowText(Units(u"Καλημέρα κόσμε"), nullptr, identity, nullptr));
        g->Restore();
        CText run(identity);
        run.SetText(Units(u"Łódź"));
        run.m_ctm = CTransformMatrix(1, 0, 0, 1, 20, 150);
        run.m_dFontSize = 14;
        g->ShowText(&run, identity, nullptr, nullptr, nullptr, 0);
    }
    ASSERT_TRUE(creator.AddPage(text));
    const std::string ours = made.Written();
    EXPECT_TRUE(Testing::QpdfAccepts(ours));

    const std::string reference = Reference(definitions, folder);
    ASSERT_FALSE(reference.empty());
    for (Testing::TRenderer renderer : {Testing::TRenderer::ePoppler, Testing::TRenderer::eMutool}) {
        const auto drawn = Testing::Render(renderer, ours), expected = Testing::Render(renderer, reference);
        ASSERT_TRUE(drawn && expected) << Testing::RendererName(renderer);
        // Half a percent leaves room for small differences at edges; on 300 by 300 pixels it
        // allows 450 of 90,000.
        EXPECT_LE(Testing::DifferingShare(*drawn, *expected), 0.005) << Testing::RendererName(renderer);
    }
    EXPECT_EQ(Collapsed(Text(ours, folder, 1)), Collapsed(Text(reference, folder, 1)));
    EXPECT_EQ(Collapsed(Text(ours, folder, 2)),
              "Zażółćgęśląjaźń"
              "Καλημέρακόσμε"
              "Łódź");
}

// Two pages inheriting resources that name F0 and GS1; the first page's
// own content uses both.
std::string SharedResourcesFile() {
    // Both pages use content stream 6 and inherit resources 5 from the page tree. Changing either
    // object in place for the first page would show on the second, which is what the test looks
    // for.
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    builder.Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 200 200]/Resources 5 0 R>>");
    builder.Object(3, "<</Type/Page/Parent 2 0 R/Contents 6 0 R>>");
    builder.Object(4, "<</Type/Page/Parent 2 0 R/Contents 6 0 R>>");
    builder.Object(5, "<</Font<</F0 7 0 R>>/ExtGState<</GS1 8 0 R>>>>");
    builder.Stream(6, "", "/GS1 gs 0 0 1 rg 20 120 160 60 re f BT /F0 24 Tf 30 140 Td (Old text) Tj ET");
    builder.Object(7, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
    builder.Object(8, "<</Type/ExtGState/ca 0.5>>");
    builder.XRefTable("/Size 9/Root 1 0 R");
    return builder.Text();
}

// The share of differing pixels in the rows from first to last.
double DifferingRows(const Testing::CRaster& a, const Testing::CRaster& b, int first, int last) {
    // Takes the rows first up to but not including last, counted from the top, at three bytes a
    // pixel: row 100 of a raster 200 wide starts at byte 60,000. Both rasters must have the same
    // size, as the offsets come from a.
    Testing::CRaster x = a, y = b;
    const auto begin = static_cast<std::size_t>(first) * a.width * 3,
               end = static_cast<std::size_t>(last) * a.width * 3;
    x.rgb.assign(a.rgb.begin() + static_cast<long>(begin), a.rgb.begin() + static_cast<long>(end));
    y.rgb.assign(b.rgb.begin() + static_cast<long>(begin), b.rgb.begin() + static_cast<long>(end));
    x.height = y.height = last - first;
    return Testing::DifferingShare(x, y);
}

TEST(GraphicsPeer, AddedContentLeavesOldContentAndOtherPagesAlone) {
    if (!HasTools())
        GTEST_SKIP() << "needs mupdf-tools, poppler-utils, qpdf, python3-pikepdf and fonts-dejavu-core";
    const CScratch scratch("cvrn-addtopage");
    const fs::path& folder = scratch.path;
    const std::string before = SharedResourcesFile();
    Testing::CUpdatedDocument updated(before);
    ASSERT_TRUE(updated.opened);
    CDocument& document = updated.document;
    {
        // A target of its own whose F0 and GS1 are other objects.
        CGraphics g(&document);
        g.GetResources().AddResource("Font", "F0", Value("<</Type/Font/Subtype/Type1/BaseFont/Courier>>"));
        g.GetResources().AddResource("ExtGState", "GS1", Value("<</Type/ExtGState/ca 1>>"));
        CFont* courier = g.GetResources().GetFont(&document, "F0");
        ASSERT_NE(courier, nullptr);
        // Writes the name GS1 into the content, so a renamed resource needs its use here renamed
        // too. Were the page's own GS1 with alpha 0.5 picked up, the red over white would come out
        // near (255, 127, 127) and miss the limit of 15 checked below.
        g.WriteGraphicsState("GS1");
        g.FillPath(Rectangle(g, 20, 20, 160, 40), g.CreatePaint(1.0, 0.0, 0.0, nullptr), false);
        g.ShowText(30, 70, Units(u"New text"), nullptr, courier, 20, nullptr, nullptr, nullptr);
        CPage first = document.GetPage(1);
        g.AddToPage(first);
    }
    const std::string after = updated.Written();
    EXPECT_TRUE(Testing::QpdfAccepts(after));
    for (Testing::TRenderer renderer : {Testing::TRenderer::ePoppler, Testing::TRenderer::eMutool}) {
        const auto old1 = Testing::Render(renderer, before, 1), new1 = Testing::Render(renderer, after, 1);
        const auto old2 = Testing::Render(renderer, before, 2), new2 = Testing::Render(renderer, after, 2);
        ASSERT_TRUE(old1 && new1 && old2 && new2) << Testing::RendererName(renderer);
        // The old content lies in the upper half, the new in the lower.
        EXPECT_EQ(DifferingRows(*old1, *new1, 0, 100), 0.0) << Testing::RendererName(renderer);
        // The red rectangle alone covers 160 * 40 = 6,400 of the 20,000 pixels in the lower half,
        // a share of 0.32, so 0.1 shows that the new content really was drawn.
        EXPECT_GT(DifferingRows(*old1, *new1, 100, 200), 0.1) << Testing::RendererName(renderer);
        EXPECT_EQ(Testing::DifferingShare(*old2, *new2), 0.0) << Testing::RendererName(renderer);
        // The new rectangle is opaque red: its graphics state is its own.
        const unsigned char* red = new1->At(100, 170);
        EXPECT_GT(red[0], 240);
        EXPECT_LT(red[1], 15);
    }
    const std::string text = Text(after, folder, 1);
    EXPECT_NE(text.find("Old text"), std::string::npos) << text;
    EXPECT_NE(text.find("New text"), std::string::npos) << text;
}

// A page whose content leaves a mirroring, shrinking matrix and a clip in
// force: what a target adds is drawn where it asks all the same.
TEST(GraphicsPeer, AddedContentIsDrawnWhereAskedUnderTheOldContentsState) {
    if (!HasTools())
        GTEST_SKIP() << "needs mupdf-tools, poppler-utils, qpdf, python3-pikepdf and fonts-dejavu-core";
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    builder.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 200 200]>>");
    builder.Object(3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R>>");
    // No q protects this state, so it stays in force at the end. The clip leaves x 0..50 and y
    // 150..200, and the blue square lands in the upper left 25 by 25. Under this state the new
    // rectangle would move to x 60..90, y 170..190, outside the clip, and vanish.
    builder.Stream(4, "", "1 0 0 -1 0 200 cm 0.5 0 0 0.5 0 0 cm 0 0 100 100 re W n 0 0 1 rg 0 0 50 50 re f");
    builder.XRefTable("/Size 5/Root 1 0 R");
    Testing::CUpdatedDocument updated(builder.Text());
    ASSERT_TRUE(updated.opened);
    CDocument& document = updated.document;
    // The first round puts the content on the page with AddToPage, the second leaves that to the
    // target's destructor. The page is declared before the target and so outlives it, as the
    // destructor needs.
    for (bool destroyed : {false, true}) {
        CPage page = document.GetPage(1);
        CGraphics g(&page, &document);
        g.FillPath(Rectangle(g, 120, 20, 60, 40), g.CreatePaint(1.0, 0.0, 0.0, nullptr), false);
        if (!destroyed) g.AddToPage(page);
    }
    const std::string after = updated.Written();
    EXPECT_TRUE(Testing::QpdfAccepts(after));
    for (Testing::TRenderer renderer : {Testing::TRenderer::ePoppler, Testing::TRenderer::eMutool}) {
        const auto drawn = Testing::Render(renderer, after, 1);
        ASSERT_TRUE(drawn) << Testing::RendererName(renderer);
        // Both rectangles red at 120..180 x 20..60 (rows 140..180 from the
        // top); the old blue square still at its place in the upper left.
        const unsigned char* red = drawn->At(150, 160);
        EXPECT_GT(red[0], 240) << Testing::RendererName(renderer);
        EXPECT_LT(red[2], 15) << Testing::RendererName(renderer);
        // Column 10, row 10 lies inside the 25 by 25 pixels that the old square takes up. It would
        // lose its colour if the old content's matrix had been changed for the new.
        const unsigned char* blue = drawn->At(10, 10);
        EXPECT_GT(blue[2], 240) << Testing::RendererName(renderer);
    }
}

}  // namespace
}  // namespace PDF
