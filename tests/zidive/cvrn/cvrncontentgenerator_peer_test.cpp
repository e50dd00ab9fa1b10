// A page of paths filled and stroked, images, a stencil mask, text, clips
// by path and by text, nested saves and transforms, drawn once through the
// helper layer's content generator and once through the assembly layer's
// generator directly: pdftoppm renders both pages alike.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "gtl/gtl_support.h"
#include "gtl/gtlcontentgenerator.h"
#include "gtl/gtltagging.h"
#include "pdfcopy/copier_support.h"
#include "render_support.h"
#include "zidive/content/pdfpath.h"
#include "zidive/cvrn/cvrncontentgenerator.h"
#include "zidive/gtl/gtltext.h"
#include "zidive/image/pdfimage.h"

namespace cvrn {
namespace {

using PDF::GTL::COutputDocument;
using PDF::GTL::Testing::CAssembly;
using PDF::Testing::Memory;
using PDF::Testing::ReadFileBytes;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string GtlData(const char* name) {
    return (std::filesystem::path(CVRN_TEST_DATA_DIR) / "gtl" / name).string();
}

// The number of components goes into the color along with the values; the callers pass one or
// three.
PDF::GTL::CPaint Device(COutputDocument& output, std::vector<double> components) {
    PDF::GTL::CPaint paint;
    DOC::CColor color;
    color.m_count = static_cast<int>(components.size());
    for (std::size_t i = 0; i < components.size(); ++i) color.m_components[i] = components[i];
    paint.SetDeviceColor(&output, color, 1);
    return paint;
}

// The geometry of the page, built into a path or written into a generator.
template <class Path>
void Frame(Path& path) {
    path.Rectangle(20, 20, 100, 60);
}
// Both rectangles run in the same direction, so a point in the inner one, such as (190, 60), has
// winding number 2. The even-odd rule leaves it open, while the nonzero rule would fill it.
template <class Path>
void SquareWithHole(Path& path) {
    path.Rectangle(150, 20, 80, 80);
    path.Rectangle(170, 40, 40, 40);
}
// Starts at the origin, so the current transform decides where the shape lands on the page.
template <class Path>
void Wave(Path& path) {
    path.MoveTo(0, 0);
    path.CurveTo(30, 60, 60, -40, 90, 20);
    path.LineTo(90, 0);
    path.CloseSubpath();
}
// Spans x from 15 to 105 and y from 185 to 275, inside the rectangle from (0, 180) to (400, 280)
// that is later painted through it as a clip.
template <class Path>
void Disc(Path& path) {
    path.Circle(60, 230, 45);
}

// The same operations through the assembly layer's own names.
struct CWritten {
    // Borrowed. Calls go straight to the generator instead of being collected, so fill and stroke
    // settings must be made before the path begins: PDF allows no such operators between building
    // a path and painting it.
    PDF::GTL::CContentGenerator& g;
    void Rectangle(double x, double y, double w, double h) { g.Rectangle(x, y, w, h); }
    void MoveTo(double x, double y) { g.Move(x, y); }
    void LineTo(double x, double y) { g.Line(x, y); }
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
        g.Curve(x1, y1, x2, y2, x3, y3);
    }
    void CloseSubpath() { g.CloseSubpath(); }
    void Circle(double x, double y, double r) { g.Circle(x, y, r); }
};

class CvrnContentGeneratorPeers : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PDF::Testing::HasRenderer(PDF::Testing::TRenderer::ePoppler) ||
            !std::filesystem::exists(kDejaVu))
            GTEST_SKIP() << "needs poppler-utils and fonts-dejavu-core";
        m_photo = m_output.CreateImage(Memory(ReadFileBytes(GtlData("photo.jpg"))).Get());
        m_alpha = m_output.CreateImage(Memory(ReadFileBytes(GtlData("alpha.png"))).Get());
        m_mask = m_output.CreateImageMask(Memory(ReadFileBytes(GtlData("bilevel.tif"))).Get());
        // A fatal failure in SetUp keeps the test body from running, so the drawing methods can
        // rely on these images and on the font.
        ASSERT_TRUE(m_photo && m_alpha && m_mask);
        PDF::CFont* font = m_output.CreateFont(Memory(ReadFileBytes(kDejaVu)).Get(), nullptr, true);
        ASSERT_NE(font, nullptr);
        // The paints come first: the fills below copy them, and Text takes the addresses of m_red
        // and m_stroke, which must be filled in by then.
        m_red = Device(m_output, {0.9, 0.1, 0.1});
        m_green = Device(m_output, {0.1, 0.6, 0.2});
        m_fill.m_paint = m_red;
        m_evenOdd.m_paint = Device(m_output, {0.3});
        // The rule travels with the fill parameters, so both drawing routes take it from here.
        m_evenOdd.m_eFillRule = ePDFEvenOdd;
        m_stroke.m_paint = Device(m_output, {0.1, 0.1, 0.8});
        m_stroke.m_shape.m_dLineWidth = 4;
        m_stroke.m_shape.m_nLineJoin = 1;
        m_cover.m_paint = m_green;
        m_text = Text(font, 18, 20, 360, u"Helper layer text", true);
        m_clipText = Text(font, 48, 200, 300, u"CLIP", false);
    }

    ZAZ::CObjectPtr<PDF::GTL::CText> Text(PDF::CFont* font, double size, double x, double y,
                                          const char16_t* shown, bool stroked) {
        const ZAZ::CObjectPtr<PDF::GTL::CText> text(new PDF::GTL::CText());
        // The start of the baseline in page coordinates.
        const ZAZ::CPoint at(x, y);
        PDF::GTL::CTextGenerator generator(text, font, size, &at);
        generator.SetFill(&m_red);
        if (stroked) generator.SetStroke(&m_stroke);
        // The string is UTF-16 ending in a zero unit; char16_t and unsigned short have the same
        // size here.
        generator.Show(reinterpret_cast<const unsigned short*>(shown));
        return text;
    }

    // The whole page through the helper layer.
    void DrawThroughHelper(ContentGenerator& g) {
        // Fill and stroke go along with each call, and a null pointer leaves that part out. Some
        // calls return a bool and others a status asked through ok(). A failed ASSERT leaves only
        // this method; the test still finishes the page.
        PDF::CPath frame, hole, wave, disc, cover;
        Frame(frame);
        SquareWithHole(hole);
        Wave(wave);
        Disc(disc);
        cover.Rectangle(0, 180, 400, 100);
        ASSERT_TRUE(g.paintPath(frame, &m_fill, &m_stroke).ok());
        ASSERT_TRUE(g.paintPath(hole, &m_evenOdd, nullptr).ok());
        ASSERT_TRUE(g.save());
        // Turns by 0.5 radians and moves the origin to (280, 40). The save before it confines the
        // change to the waves.
        g.transform(
            ZAZ::CTransformMatrix(std::cos(0.5), std::sin(0.5), -std::sin(0.5), std::cos(0.5), 280, 40));
        ASSERT_TRUE(g.paintPath(wave, &m_fill, &m_stroke).ok());
        ASSERT_TRUE(g.save());
        // Applies inside the turned system: the wave's point (90, 20) becomes (45, 70) there and
        // lands near (285.9, 123.0) on the page. The line width of 4 shrinks to 2 with it.
        g.transform(ZAZ::CTransformMatrix(0.5, 0, 0, 0.5, 0, 60));
        ASSERT_TRUE(g.paintPath(wave, nullptr, &m_stroke).ok());
        ASSERT_TRUE(g.restore());
        ASSERT_TRUE(g.restore());
        // The values read as left, right, top, bottom: x from 150 to 250 and y from 120 to 195,
        // the same area as position (150, 120) with size 100 by 75 in DrawDirectly.
        ASSERT_TRUE(g.paintImage(m_photo, {150, 250, 195, 120}));
        ASSERT_TRUE(g.paintImage(m_alpha, {270, 370, 195, 120}));
        ASSERT_TRUE(g.paintImageMask(m_mask, m_green, {20, 120, 200, 120}).ok());
        ASSERT_TRUE(g.save());
        // A clip can only shrink within a graphics state, so each clip sits between a save and a
        // restore; otherwise it would limit everything drawn afterwards.
        ASSERT_TRUE(g.clipWithPath(disc, false));
        ASSERT_TRUE(g.paintPath(cover, &m_cover, nullptr).ok());
        ASSERT_TRUE(g.restore());
        ASSERT_TRUE(g.paintText(*m_text));
        ASSERT_TRUE(g.save());
        ASSERT_TRUE(g.clipWithText(*m_clipText));
        ASSERT_TRUE(g.paintPath(cover, &m_fill, nullptr).ok());
        ASSERT_TRUE(g.restore());
    }

    // The same page written with the assembly layer's operations.
    void DrawDirectly(PDF::GTL::CContentGenerator& g) {
        CWritten path{g};
        // Here the settings persist in the graphics state instead of going along with each call,
        // so a step sets only what differs from the state before it. The stroke set below serves
        // every stroked path on this page.
        g.SetFillParams(m_fill);
        g.SetStrokeParams(m_stroke);
        Frame(path);
        g.StrokeAndFillPath();
        g.SetFillParams(m_evenOdd);
        SquareWithHole(path);
        g.FillPath();
        g.Save();
        g.CTM(ZAZ::CTransformMatrix(std::cos(0.5), std::sin(0.5), -std::sin(0.5), std::cos(0.5), 280, 40));
        // The even-odd gray fill is still current, so the red one has to be set again.
        g.SetFillParams(m_fill);
        Wave(path);
        g.StrokeAndFillPath();
        g.Save();
        g.CTM(ZAZ::CTransformMatrix(0.5, 0, 0, 0.5, 0, 60));
        // Fill and stroke are inherited through the save; only the outline is painted, as with the
        // null fill in the helper's version.
        Wave(path);
        g.StrokePath();
        g.Restore();
        g.Restore();
        g.ShowImage(static_cast<const PDF::CObjectPtr&>(m_photo), 150, 120, 100, 75);
        g.ShowImage(static_cast<const PDF::CObjectPtr&>(m_alpha), 270, 120, 100, 75);
        // A stencil mask is painted in the current fill color. The color space goes first, because
        // choosing one in PDF resets the color to its initial value.
        g.SetFillColorSpace(m_green.GetColorSpace());
        g.SetFillColor(PDF::CColor(m_green.m_color), PDF::CObjectPtr());
        g.ShowImage(static_cast<const PDF::CObjectPtr&>(m_mask), 20, 120, 100, 80);
        g.Save();
        Disc(path);
        g.SetClipPath();
        // A clip takes effect only once the path ends with a painting operator. This one ends it
        // without painting, and the fill settings may follow only after that.
        g.EndNoPaintPath();
        g.SetFillParams(m_cover);
        g.Rectangle(0, 180, 400, 100);
        g.FillPath();
        g.Restore();
        ASSERT_TRUE(g.PaintText(*m_text, false));
        g.Save();
        // The flag makes the text a clip, the counterpart of clipWithText; the text drawn before
        // it passes false.
        ASSERT_TRUE(g.PaintText(*m_clipText, true));
        g.SetFillParams(m_fill);
        g.Rectangle(0, 180, 400, 100);
        g.FillPath();
        g.Restore();
    }

    CAssembly m_assembly;
    // Refers into m_assembly, which must therefore be declared first, so that it is built before
    // this member and destroyed after it.
    COutputDocument& m_output = *m_assembly.Output();
    // Null images until SetUp loads the real ones.
    PDF::CImage m_photo{PDF::CObjectPtr()}, m_alpha{PDF::CObjectPtr()}, m_mask{PDF::CObjectPtr()};
    PDF::GTL::CPaint m_red, m_green;
    DOC::CFillParams m_fill, m_evenOdd, m_cover;
    PDF::GTL::CStrokeParams m_stroke;
    // Declared after the paints and stroke they are made with, so they are destroyed before them.
    ZAZ::CObjectPtr<PDF::GTL::CText> m_text, m_clipText;
};

// The share of pixels that are not white.
double InkShare(const PDF::Testing::CRaster& raster) {
    std::size_t ink = 0;
    // Three bytes make a pixel, and one channel below 240 is enough: (239, 255, 255) counts as
    // ink, (240, 240, 240) does not. An empty raster gives 0 / 0, which is NaN and fails the
    // comparison in the test.
    for (std::size_t index = 0; index + 2 < raster.rgb.size(); index += 3)
        ink += raster.rgb[index] < 240 || raster.rgb[index + 1] < 240 || raster.rgb[index + 2] < 240;
    return static_cast<double>(ink) / (static_cast<double>(raster.rgb.size()) / 3.0);
}

TEST_F(CvrnContentGeneratorPeers, APageDrawnThroughTheHelperRendersAsTheSamePageDrawnDirectly) {
    PDF::GTL::CParentTreeTracker tracker;
    // Page 1 is drawn through the helper, page 2 directly. Both are in one document and share its
    // images and font, so the drawing route is what differs.
    for (int through = 0; through < 2; ++through) {
        const ZAZ::CObjectPtr<PDF::GTL::CPage> page = m_output.CreatePage(PDF::CRect(0, 0, 400, 400));
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
        const auto generator =
            zaz_ptr_to_shared_ptr(new PDF::GTL::CContentGenerator(page, stream.Get(), false));
        if (through == 0) {
            // Draws into the same generator that is finished below; the helper is gone by the end
            // of this block, before the stream ends.
            ContentGenerator helper(zaz_ptr_to_shared_ptr<PDF::GTL::CContent>(page.Get()),
                                    zaz_ptr_to_shared_ptr(new PDF::GTL::CMCIDTagger()), generator, tracker);
            DrawThroughHelper(helper);
        } else {
            DrawDirectly(*generator);
        }
        // The content stream is ended before its page is appended, and the document is closed only
        // after both pages are in.
        ASSERT_TRUE(generator->EndStream());
        ASSERT_TRUE(m_output.AppendPage(*page));
    }
    const std::string bytes = m_assembly.Close();
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(PDF::Testing::QpdfAccepts(bytes));
    const auto helper = PDF::Testing::Render(PDF::Testing::TRenderer::ePoppler, bytes, 1, 100);
    const auto direct = PDF::Testing::Render(PDF::Testing::TRenderer::ePoppler, bytes, 2, 100);
    ASSERT_TRUE(helper && direct);
    // Two blank pages would also match, so the direct page must carry ink on more than a fifth of
    // its pixels.
    EXPECT_GT(InkShare(*direct), 0.2);
    const double share = PDF::Testing::DifferingShare(*helper, *direct);
    // At most one pixel in 200 may differ; a share of 0.005 is printed as 0.5000 %.
    EXPECT_LE(share, 0.005);
    std::printf("pixels more than 16 levels apart: %.4f %%\n", share * 100);
}

}  // namespace
}  // namespace cvrn
