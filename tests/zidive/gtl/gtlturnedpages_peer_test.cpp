// Annotations made through the assembly layer on pages turned by 0, 90, 180
// and 270 degrees, drawn by mutool and pdftoppm: each page as shown is the
// upright page of the same annotations, so that a stamp, a free text and
// the text-markup marks read upright for the page's viewer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gtl/gtl_support.h"
#include "render_support.h"
#include "zidive/annotation/pdffreetextannotation.h"
#include "zidive/annotation/pdfstampannotation.h"
#include "zidive/annotation/pdftextmarkupannotation.h"
#include "zidive/gtl/gtlpaint.h"

namespace PDF::GTL {
namespace {

using Testing::CAssembly;

// The page as shown, whatever its rotation.
constexpr double kShownWidth = 400, kShownHeight = 300;

// Three components between 0 and 1 make an RGB colour.
CPaint Rgb(COutputDocument& output, double r, double g, double b) {
    CPaint paint;
    DOC::CColor color;
    color.m_count = 3;
    color.m_components[0] = r;
    color.m_components[1] = g;
    color.m_components[2] = b;
    paint.SetDeviceColor(&output, color, 1);
    return paint;
}

// The last two arguments are a size, not a corner: Band(20, 180, 150, 20) covers x from 20 to 170
// and y from 180 to 200, as a single quad.
CQuadPointsBuffer Band(double left, double bottom, double width, double height) {
    CQuadPointsBuffer quads;
    quads.push_back(ZAZ::CQuadPoints(ZAZ::CRect(left, bottom, left + width, bottom + height)));
    return quads;
}

// Every kind that turns its drawing with the page, at the same logical
// places on each page.
void Annotate(COutputDocument& output, CPage& page) {
    const double height = 40;
    const auto stamp = output.CreateStampAnnotation({20, 290}, &height, CStampAnnotation::eApproved);
    CPaint yellow = Rgb(output, 1, 1, 0.6);
    CStrokeParams border;
    border.m_paint = Rgb(output, 0, 0, 0.6);
    border.m_shape.m_dLineWidth = 2;
    const auto freeText = output.CreateFreeTextAnnotation(
        CRect(200, 170, 380, 280), reinterpret_cast<const unsigned short*>(u"Turned with\nits page"), &yellow,
        &border);
    CPaint red = Rgb(output, 0.9, 0, 0), blue = Rgb(output, 0, 0, 0.9), green = Rgb(output, 0, 0.7, 0);
    const auto underline = output.CreateUnderlineAnnotation(Band(20, 180, 150, 20), &red);
    const auto squiggly = output.CreateSquigglyAnnotation(Band(20, 130, 150, 20), &blue);
    const auto highlight = output.CreateHighlightAnnotation(Band(20, 80, 150, 20), &yellow);
    const auto strikeOut = output.CreateStrikeOutAnnotation(Band(20, 30, 150, 20), &green);
    // The differently typed pointers are cast to their common base so that one loop can check and
    // add them. The fatal assertions return from the function, which therefore has to be void.
    for (CAnnotation* annotation :
         {static_cast<CAnnotation*>(stamp.Get()), static_cast<CAnnotation*>(freeText.Get()),
          static_cast<CAnnotation*>(underline.Get()), static_cast<CAnnotation*>(squiggly.Get()),
          static_cast<CAnnotation*>(highlight.Get()), static_cast<CAnnotation*>(strikeOut.Get())}) {
        ASSERT_NE(annotation, nullptr);
        ASSERT_TRUE(page.AddAnnotation(annotation, nullptr));
    }
}

// Page numbers count from 1. With -singlefile, pdftoppm adds .ppm to the name it is given without
// a page number, so both tools leave their result under the same name. At 144 dpi a point is two
// pixels, which makes a page of 400 x 300 points 800 x 600 pixels.
std::optional<PDF::Testing::CRaster> Drawn(const std::string& path, int number, bool mutool) {
    const std::string ppm = path + ".ppm", page = std::to_string(number);
    const std::string command =
        mutool ? "mutool draw -q -r 144 -c rgb -o '" + ppm + "' '" + path + "' " + page + " 2>/dev/null"
               : "pdftoppm -r 144 -f " + page + " -l " + page + " -singlefile '" + path + "' '" + path + "'";
    std::optional<PDF::Testing::CRaster> raster;
    if (PDF::Testing::Succeeds(command)) raster = PDF::Testing::ReadPPM(ppm);
    // The raster is removed whether or not the command succeeded, so a later call cannot pick up a
    // page left by an earlier one. Removing a file that does not exist is no error.
    std::filesystem::remove(ppm);
    return raster;
}

// Pixels that are not near-white.
std::size_t Ink(const PDF::Testing::CRaster& raster) {
    std::size_t ink = 0;
    // A pixel counts as soon as its darkest channel is below 230, so the pale yellow counts too:
    // its blue of 0.6 is about 153. The bound i + 2 keeps an incomplete last pixel out.
    for (std::size_t i = 0; i + 2 < raster.rgb.size(); i += 3)
        ink += std::min({raster.rgb[i], raster.rgb[i + 1], raster.rgb[i + 2]}) < 230;
    return ink;
}

TEST(GtlTurnedPagePeers, AnnotationsReadUprightOnPagesOfEveryRotation) {
    if (!PDF::Testing::HasRenderer(PDF::Testing::TRenderer::eMutool) ||
        !PDF::Testing::HasRenderer(PDF::Testing::TRenderer::ePoppler))
        GTEST_SKIP() << "needs mupdf-tools and poppler-utils";
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    const int rotations[] = {0, 90, 180, 270};
    for (const int rotate : rotations) {
        // A quarter turn swaps the sides as shown. At 90 and 270 degrees the page is therefore
        // made 300 wide and 400 high, so that all four appear as 400 x 300 and can be compared
        // pixel by pixel.
        const bool sideways = rotate % 180 != 0;
        const ZAZ::CObjectPtr<CPage> page = output.CreatePage(
            sideways ? CRect(0, 0, kShownHeight, kShownWidth) : CRect(0, 0, kShownWidth, kShownHeight));
        // The page is turned before the annotations are added, so its rotation is already set when
        // they join it.
        ASSERT_TRUE(page->Rotate(rotate));
        Annotate(output, *page);
        ASSERT_TRUE(output.AppendPage(*page));
    }
    const std::string bytes = assembly.Close();
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(PDF::Testing::QpdfAccepts(bytes));
    // The process id in the name keeps test processes running at the same time apart.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("cvrn-turned-" + std::to_string(getpid()) + ".pdf"))
            .string();
    std::ofstream(path, std::ios::binary) << bytes;
    for (const bool mutool : {true, false}) {
        // Page 1 has rotation 0 and is the reference. It is drawn anew by each renderer, so
        // differences between the two tools do not enter the comparison.
        const auto upright = Drawn(path, 1, mutool);
        ASSERT_TRUE(upright.has_value());
        // Blank pages would match each other perfectly. Asking for ink on more than 20000 of the
        // 480000 pixels makes sure that the annotations were drawn.
        EXPECT_GT(Ink(*upright), 20000u);
        for (int index = 1; index < 4; ++index) {
            // Pages follow the order of the rotations array, so index 1, the turn by 90 degrees,
            // is page 2.
            const auto turned = Drawn(path, index + 1, mutool);
            ASSERT_TRUE(turned.has_value());
            EXPECT_LE(PDF::Testing::DifferingShare(*turned, *upright), 0.005)
                << (mutool ? "mutool " : "pdftoppm ") << rotations[index];
        }
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace PDF::GTL
