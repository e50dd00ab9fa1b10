// New transparency groups of each option and a luminosity soft mask, made
// through the document's factories and drawn through the content generator,
// checked by peers (Debian packages python3-pikepdf, qpdf, ghostscript,
// mupdf-tools): pikepdf reads the groups and masks as made, qpdf finds no
// fault, and gs and mutool draw every page as they draw the pages that
// tests/data/pdfdoc/groups.py writes with the same dictionaries and
// operators. Skipped without the tools.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "pdfdoc_support.h"
#include "python_support.h"
#include "render_support.h"
#include "zidive/pdfdoc/pdfdocform.h"
#include "zidive/pdfdoc/pdfdocpath.h"
#include "zidive/pdfdoc/pdfdocsoftmask.h"

namespace PDFDOC {
namespace {

namespace fs = std::filesystem;
using namespace Testing;
using TSink = DOC::IGenerator<DOC::COperator>;

// One level of 255 on average, over all channels of the page.
constexpr double kMaxMeanDifference = 1.0;

// Averages the absolute channel differences: values 10, 20, 30 against 13, 20, 27 give 6 / 3 = 2.
// Rasters of different width or height, or an empty first raster, give 255, the widest gap a
// channel can have, so a mismatch fails the limit and there is no division by zero.
double MeanDifference(const PDF::Testing::CRaster& a, const PDF::Testing::CRaster& b) {
    if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 255;
    double total = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) total += std::abs(a.rgb[i] - b.rgb[i]);
    return total / static_cast<double>(a.rgb.size());
}

// Appends one filled rectangle as a path of four vertices, from (x, y) through the corner at x +
// w. The first vertex has type 0, the two middle ones 1 and the last 0x81, which is 1 with the top
// bit set.
void Fill(TSink& sink, double x, double y, double w, double h, const DOC::CPaint& paint) {
    ZAZ::CPath path;
    const double points[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    for (int i = 0; i < 4; ++i) {
        ZAZ::CVertex vertex;
        vertex.x = points[i][0];
        vertex.y = points[i][1];
        vertex.type = static_cast<std::uint8_t>(i == 0 ? 0 : i == 3 ? 0x81 : 1);
        path.Add(vertex);
    }
    // The temporary pointer holds the new path until the constructor of the parameters has run.
    auto params = std::make_unique<DOC::CPaintPathParams>(ZAZ::CObjectPtr<CPath>(new CPath(path)).Get());
    params->m_fill.m_paint = paint;
    sink.Append(DOC::COperator(std::move(params)));
}

// The count is set before the components are written. Transparency stays at its defaults here, and
// callers change alpha, blend mode or soft mask on the paint they get back.
DOC::CPaint Rgb(DOC::IColorSpace* rgb, double r, double g, double b) {
    DOC::CPaint paint;
    paint.m_pColorSpace = rgb;
    paint.m_color.SetCount(3);
    paint.m_color.m_components[0] = r;
    paint.m_color.m_components[1] = g;
    paint.m_color.m_components[2] = b;
    return paint;
}

// The pages groups.py describes, drawn through the adapter.
std::string DrawPages() {
    CNewDocument made;
    CDocument& document = *made.document;
    DOC::IColorSpace* rgb = document.CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
    const ZAZ::CRect box(0, 0, 200, 200);
    // Draws one page from start to end. The generator is a temporary of the draw statement, so the
    // page is finalized after its content has been written.
    const auto page = [&](const std::function<void(TSink&)>& draw) {
        const auto added = document.AppendNewPage(box);
        draw(*added->GetContentGenerator(nullptr));
        added->Finalize();
    };
    // The values 0 to 3 cover both option bits in every combination. Bit 0 comes out as /I and bit
    // 1 as /K, so value 2 becomes page 3 with I 0 and K 1, as the test expects.
    for (int options = 0; options < 4; ++options) {
        const ZAZ::CObjectPtr<DOC::ITransparencyGroup> group = document.CreateTransparencyGroup(
            box, ZAZ::CTransformMatrix(), rgb, DOC::ITransparencyGroup::TOption(options));
        {
            // The block ends the generator's life before the group is painted on a page.
            const auto content = group->GetContentGenerator(nullptr);
            // The red square covers 20 to 120 and the blue one 80 to 180 on both axes. They
            // overlap from 80 to 120, where a knockout group differs from one that is not.
            for (const bool blue : {false, true}) {
                DOC::CPaint paint = blue ? Rgb(rgb, 0, 0, 1) : Rgb(rgb, 1, 0, 0);
                // Partial alpha with Multiply lets the result depend on what lies beneath, so the
                // group options change the drawn pixels. Opaque normal paint would look alike
                // under all four.
                paint.m_transparency.m_dAlpha = 0.6;
                paint.m_transparency.m_eBlendMode = DOC::eBlendMultiply;
                Fill(*content, blue ? 80 : 20, blue ? 80 : 20, 100, 100, paint);
            }
        }
        page([&](TSink& sink) {
            // The yellow backdrop gives the groups that are not isolated something to multiply
            // with.
            Fill(sink, 0, 0, 200, 200, Rgb(rgb, 0.9, 0.9, 0.2));
            sink.Append(DOC::COperator(std::make_unique<DOC::CPaintGroupParams>(group.Get())));
        });
    }
    const ZAZ::CObjectPtr<DOC::ITransparencyGroup> maskGroup = document.CreateTransparencyGroup(
        box, ZAZ::CTransformMatrix(), rgb, DOC::ITransparencyGroup::TOption(0));
    {
        // The left half of the mask group is white and the right half is gray at 0.3, so the blue
        // fill below shows in full up to x = 100 and faintly beyond it.
        const auto content = maskGroup->GetContentGenerator(nullptr);
        Fill(*content, 0, 0, 100, 200, Rgb(rgb, 1, 1, 1));
        Fill(*content, 100, 0, 100, 200, Rgb(rgb, 0.3, 0.3, 0.3));
    }
    const ZAZ::CObjectPtr<DOC::ISoftMask> mask = document.CreateSoftMask(
        ZAZ::CTransformMatrix(), maskGroup.Get(), DOC::ISoftMask::eLuminosity, nullptr);
    page([&](TSink& sink) {
        DOC::CPaint blue = Rgb(rgb, 0, 0, 1);
        blue.m_transparency.m_pSoftMask = mask;
        Fill(sink, 0, 0, 200, 200, blue);
    });
    // The mask is finalized after the page that uses it and before Close hands over the finished
    // bytes.
    mask->Finalize();
    return made.Close();
}

TEST(GroupPeer, NewGroupsAndASoftMaskDrawAsPikepdfWritesThem) {
    if (!PDF::Testing::HasPython("pikepdf") || !PDF::Testing::Succeeds("qpdf --version") ||
        !PDF::Testing::HasRenderer(PDF::Testing::TRenderer::eMutool) ||
        !PDF::Testing::HasRenderer(PDF::Testing::TRenderer::eGhostscript))
        GTEST_SKIP() << "needs python3-pikepdf, qpdf, mupdf-tools and ghostscript";
    const std::string written = DrawPages();
    EXPECT_TRUE(PDF::Testing::QpdfAccepts(written));

    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("cvrn-grouppeer-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string script = DataPath("pdfdoc/groups.py").string();
    const std::string ours = (folder / "ours.pdf").string(), reference = (folder / "reference.pdf").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the script reads it.
    std::ofstream(ours, std::ios::binary) << written;
    PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" + script + "' pages '" + reference + "'");
    const std::string read =
        PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" + script + "' read '" + ours + "'");
    // The reference is read into memory here because the folder goes away on the next line, ahead
    // of the assertions that could leave the test early.
    const std::string peer = FileBytes(reference);
    fs::remove_all(folder);
    EXPECT_EQ(read,
              "page 1 group S /Transparency I 0 K 0 CS /DeviceRGB\n"
              "page 2 group S /Transparency I 1 K 0 CS /DeviceRGB\n"
              "page 3 group S /Transparency I 0 K 1 CS /DeviceRGB\n"
              "page 4 group S /Transparency I 1 K 1 CS /DeviceRGB\n"
              "page 5 mask S /Luminosity G 1\n");
    // An empty reference means that the script wrote nothing, and comparing pages would then say
    // little.
    ASSERT_FALSE(peer.empty());
    for (int page = 1; page <= 5; ++page) {
        for (const auto renderer :
             {PDF::Testing::TRenderer::eGhostscript, PDF::Testing::TRenderer::eMutool}) {
            const auto mine = PDF::Testing::Render(renderer, written, page);
            const auto theirs = PDF::Testing::Render(renderer, peer, page);
            // Both results are dereferenced next, so a failed rendering has to end the test here.
            ASSERT_TRUE(mine && theirs) << PDF::Testing::RendererName(renderer);
            const double difference = MeanDifference(*mine, *theirs);
            // The figure is printed for passing pages too, which shows how near the limit they
            // are.
            std::cout << "[ figures  ] " << PDF::Testing::RendererName(renderer) << " page " << page
                      << ": mean difference " << difference << " of 255\n";
            EXPECT_LE(difference, kMaxMeanDifference)
                << PDF::Testing::RendererName(renderer) << " page " << page;
        }
    }
}

}  // namespace
}  // namespace PDFDOC
