// Patterns and soft masks created through the factories and painted through
// the content generator, checked by peers (Debian packages qpdf,
// python3-pikepdf, poppler-utils, mupdf-tools): the pages draw as the pages
// tests/data/pdfdoc/patterns.py writes from the same dictionaries and
// operators. Skipped without the tools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "pdfdoc/pdfdocgenerator.h"
#include "pdfdoc_support.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "render_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdocform.h"
#include "zidive/pdfdoc/pdfdocpath.h"
#include "zidive/pdfdoc/pdfdocpattern.h"
#include "zidive/pdfdoc/pdfdocsoftmask.h"

namespace PDFDOC {
namespace {

namespace fs = std::filesystem;
using namespace Testing;
using PDF::Testing::Dict;

// Pixels whose channels differ by more than this count as different; at
// most kMaxDifferent of them may.
constexpr int kLevels = 16;
// A share of pixels, not of channels: in a raster of 200 by 200 pixels, 200 may differ.
constexpr double kMaxDifferent = 0.005;

// Returns the share of differing pixels from 0 to 1. Rasters of unequal size, or without pixels,
// count as wholly different, which fails the comparison and keeps the division below away from
// zero.
double DifferentShare(const PDF::Testing::CRaster& a, const PDF::Testing::CRaster& b) {
    if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 1;
    std::size_t different = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
        for (std::size_t c = 0; c < 3; ++c) {
            // A difference of exactly kLevels still counts as equal. The break counts a pixel once
            // even if several of its channels differ.
            if (std::abs(a.rgb[i + c] - b.rgb[i + c]) > kLevels) {
                ++different;
                break;
            }
        }
    }
    return static_cast<double>(different) / static_cast<double>(a.rgb.size() / 3);
}

// Builds the path by hand from four corners, counterclockwise from (x, y) when w and h are
// positive. The first vertex has type 0, the middle two type 1, and the last 0x81, which is 1 with
// the top bit set.
ZAZ::CObjectPtr<CPath> Rectangle(double x, double y, double w, double h) {
    ZAZ::CPath path;
    const double points[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    for (int i = 0; i < 4; ++i) {
        ZAZ::CVertex vertex;
        vertex.x = points[i][0];
        vertex.y = points[i][1];
        vertex.type = static_cast<std::uint8_t>(i == 0 ? 0 : i == 3 ? 0x81 : 1);
        path.Add(vertex);
    }
    return new CPath(path);
}

// Covers the three sorts of paint used here. Space and components alone give a plain colour, a
// pattern alone gives a coloured tiling or a shading, and all three give an uncoloured tiling with
// the components as its tint. The number of components must fit the fixed array of the colour.
DOC::CPaint Paint(DOC::IColorSpace* space, std::vector<double> components, DOC::IPattern* pattern = nullptr) {
    DOC::CPaint paint;
    paint.m_pColorSpace = space;
    paint.m_pPattern = pattern;
    paint.m_color.m_count = static_cast<int>(components.size());
    for (std::size_t i = 0; i < components.size(); ++i) paint.m_color.m_components[i] = components[i];
    return paint;
}

// Sets the fill paint only and leaves the other parameters of the operator as constructed. The
// parameters are moved into the operator, so they can't be touched after the append.
void Fill(DOC::IGenerator<DOC::COperator>& sink, double x, double y, double w, double h,
          const DOC::CPaint& paint) {
    auto params = std::make_unique<DOC::CPaintPathParams>(Rectangle(x, y, w, h).Get());
    params->m_fill.m_paint = paint;
    sink.Append(DOC::COperator(std::move(params)));
}

// Save, the fill, Restore.
void FillApart(DOC::IGenerator<DOC::COperator>& sink, double x, double y, double w, double h,
               const DOC::CPaint& paint) {
    // The pair confines what the fill sets in the graphics state, such as a soft mask, to this one
    // fill. Without it the mask of one fill could still be in force for the next.
    sink.Append(DOC::COperator(DOC::COperator::eSave));
    Fill(sink, x, y, w, h, paint);
    sink.Append(DOC::COperator(DOC::COperator::eRestore));
}

// Over the domain 0 to 1 the function runs from c0 to c1 as c0 + x^n * (c1 - c0). With c0 = 0, c1
// = 1 and n = 2, an input of 0.5 gives 0.25. c0 and c1 need the same number of components, one for
// each output.
ZAZ::CObjectPtr<DOC::IFunction> Exponential(CDocument& document, std::vector<double> c0,
                                            std::vector<double> c1, double n) {
    std::vector<double> zero = {0}, one = {1};
    return document
        .CreateExponentialFunction({zero.data(), 1}, {one.data(), 1}, {}, {}, {c0.data(), c0.size()},
                                   {c1.data(), c1.size()}, n)
        .Get();
}

// A transparency group of the document, its content drawn by draw.
ZAZ::CObjectPtr<CForm> Group(CDocument& document,
                             const std::function<void(DOC::IGenerator<DOC::COperator>&)>& draw) {
    // The group works in RGB and its box equals the page box of AddPage, so coordinates in a group
    // and on a page agree under an identity matrix.
    PDF::CColorSpace* rgb = document.CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
    const ZAZ::CObjectPtr<DOC::ITransparencyGroup> group = document.CreateTransparencyGroup(
        ZAZ::CRect(0, 0, 200, 200), ZAZ::CTransformMatrix(), rgb, DOC::ITransparencyGroup::TOption(0));
    // The generator is a temporary that ends with this statement, so the content is complete
    // before the group is handed out.
    draw(*group->GetContentGenerator(nullptr));
    return &dynamic_cast<CForm&>(*group);
}

// The order of the members matters: document refers into made, and both colour spaces are created
// from document while the struct is being initialized.
struct CPages {
    CNewDocument made;
    CDocument& document = *made.document;
    DOC::IColorSpace* rgb = document.CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
    DOC::IColorSpace* gray = document.CreateColorSpace(DOC::IColorSpace::eDeviceGray);

    // Paints through a temporary generator that is gone before the page is finalized. Pages are
    // appended in call order, which fixes the page numbers the tests compare.
    void AddPage(const std::function<void(DOC::IGenerator<DOC::COperator>&)>& paint) {
        const auto page = document.AppendNewPage(ZAZ::CRect(0, 0, 200, 200));
        paint(*page->GetContentGenerator(nullptr));
        page->Finalize();
    }

    // Paints four squares of 80 by 80, one in each quarter of the page: the coloured checker at
    // the lower left, one stencil in two tints at the lower right and upper left, and the gradient
    // at the upper right.
    void AddPatterns() {
        const auto checker = document.CreateTilingPattern(true, DOC::ITilingPattern::eConstantSpacing,
                                                          ZAZ::CRect(0, 0, 20, 20), ZAZ::CTransformMatrix(),
                                                          ZAZ::CSize(20, 20));
        {
            // The inner block ends the life of the cell's generator before the pattern is used on
            // a page.
            const auto cell = checker->GetContentGenerator(nullptr);
            // Two squares on one diagonal of the 20 by 20 cell. The other two quarters stay
            // unpainted, so the page shows through there.
            Fill(*cell, 0, 0, 10, 10, Paint(rgb, {1, 0, 0}));
            Fill(*cell, 10, 10, 10, 10, Paint(rgb, {0, 0, 1}));
        }
        const auto stencil =
            document.CreateTilingPattern(false, DOC::ITilingPattern::eNoDistortion, ZAZ::CRect(0, 0, 10, 10),
                                         ZAZ::CTransformMatrix(), ZAZ::CSize(10, 10));
        // Uncoloured content takes no colour but "none".
        Fill(*stencil->GetContentGenerator(nullptr), 0, 0, 5, 5, Paint(gray, {0}));
        // The axis spans just the width of the square filled with it, x from 110 to 190. The
        // function is linear, so halfway, at x = 150, the colour is (0.5, 0.75, 0.5).
        const auto axial = document.CreateGradientShading(
            DOC::IGradientShading::eAxial, rgb, Exponential(document, {1, 1, 0}, {0, 0.5, 1}, 1).Get(),
            ZAZ::CPoint(110, 0), ZAZ::CPoint(190, 0), 0, 0, 0, 1, true, true);
        const auto gradient = document.CreateShadingPattern(axial.Get(), ZAZ::CTransformMatrix());
        AddPage([&](DOC::IGenerator<DOC::COperator>& page) {
            Fill(page, 10, 10, 80, 80, Paint(nullptr, {}, checker.Get()));
            Fill(page, 110, 10, 80, 80, Paint(rgb, {0, 0.5, 0}, stencil.Get()));
            Fill(page, 10, 110, 80, 80, Paint(rgb, {0.8, 0, 0.8}, stencil.Get()));
            Fill(page, 110, 110, 80, 80, Paint(nullptr, {}, gradient.Get()));
        });
        gradient->Finalize();
    }

    // Works out to known mask values. The luminosity group is 0.9 in the lower half, 0.4 at the
    // upper left and bare at the upper right, where the backdrop of 0.2 counts. The transfer
    // function squares these, so the red fill shows at 0.81, 0.16 and 0.04.
    void AddMasks() {
        const auto bright = Group(document, [&](DOC::IGenerator<DOC::COperator>& content) {
            Fill(content, 0, 0, 200, 100, Paint(rgb, {0.9, 0.9, 0.9}));
            Fill(content, 0, 100, 100, 100, Paint(rgb, {0.4, 0.4, 0.4}));
        });
        // An alpha mask takes the opacity of its group and not its colour, so black serves. The
        // left half of the group is empty: of the blue strip from x = 20 to 180, only the part
        // from 100 on shows, at half strength.
        const auto half = Group(document, [&](DOC::IGenerator<DOC::COperator>& content) {
            DOC::CPaint black = Paint(gray, {0});
            black.m_transparency.m_dAlpha = 0.5;
            Fill(content, 100, 0, 100, 200, black);
        });
        const auto luminosity =
            document.CreateSoftMask(ZAZ::CTransformMatrix(), bright.Get(), DOC::ISoftMask::eLuminosity,
                                    Exponential(document, {0}, {1}, 2).Get());
        // Three components, because the backdrop is given in the colour space of the group, which
        // Group makes RGB.
        DOC::CColor backdrop;
        backdrop.SetCount(3);
        backdrop.m_components[0] = backdrop.m_components[1] = backdrop.m_components[2] = 0.2;
        luminosity->SetBackdropColor(backdrop);
        const auto alpha =
            document.CreateSoftMask(ZAZ::CTransformMatrix(), half.Get(), DOC::ISoftMask::eAlpha, nullptr);
        AddPage([&](DOC::IGenerator<DOC::COperator>& page) {
            DOC::CPaint red = Paint(rgb, {1, 0, 0});
            red.m_transparency.m_pSoftMask = luminosity;
            FillApart(page, 0, 0, 200, 200, red);
            DOC::CPaint blue = Paint(rgb, {0, 0, 1});
            blue.m_transparency.m_pSoftMask = alpha;
            FillApart(page, 20, 20, 160, 60, blue);
        });
        luminosity->Finalize();
        alpha->Finalize();
    }
};

// Page 1 of both files holds the patterns and page 2 the masks, so the two Add calls must stay in
// this order and match the order of patterns.py.
TEST(PatternPeer, PatternsAndSoftMasksDrawAsPikepdfWritesThem) {
    if (!PDF::Testing::HasPython("pikepdf") || !PDF::Testing::Succeeds("qpdf --version") ||
        !PDF::Testing::HasRenderer(PDF::Testing::TRenderer::eMutool) ||
        !PDF::Testing::HasRenderer(PDF::Testing::TRenderer::ePoppler))
        GTEST_SKIP() << "needs python3-pikepdf, qpdf, mupdf-tools and poppler-utils";
    CPages pages;
    pages.AddPatterns();
    pages.AddMasks();
    const std::string written = pages.made.Close();
    EXPECT_TRUE(PDF::Testing::QpdfAccepts(written));

    // The process number in the folder name keeps test processes that run at the same time out of
    // each other's files.
    const fs::path folder = fs::temp_directory_path() / ("cvrn-patternpeer-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string reference = (folder / "reference.pdf").string();
    PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" + DataPath("pdfdoc/patterns.py").string() +
                         "' pages '" + reference + "'");
    // The bytes are read before the folder is removed, and the folder is removed before the first
    // assertion that can leave the test, so a failure leaves no files behind.
    const std::string peer = FileBytes(reference);
    fs::remove_all(folder);
    ASSERT_FALSE(peer.empty());
    for (int page = 1; page <= 2; ++page) {
        for (const auto renderer : {PDF::Testing::TRenderer::ePoppler, PDF::Testing::TRenderer::eMutool}) {
            const auto ours = PDF::Testing::Render(renderer, written, page);
            const auto theirs = PDF::Testing::Render(renderer, peer, page);
            // Must end the test, because both results are dereferenced next.
            ASSERT_TRUE(ours && theirs) << PDF::Testing::RendererName(renderer);
            const double share = DifferentShare(*ours, *theirs);
            // Printed on success too, so that a share creeping towards the limit can be seen
            // before the test fails.
            std::cout << "[ figures  ] " << PDF::Testing::RendererName(renderer) << " page " << page << ": "
                      << 100 * share << " % of pixels differ\n";
            EXPECT_LE(share, kMaxDifferent) << PDF::Testing::RendererName(renderer) << " page " << page;
        }
    }
}

// Refused before anything of the operator is written: a pattern or mask of
// another document, an uncoloured pattern without the space of its tints.
TEST(PatternPeer, ForeignOrIncompletePaintsAreRefused) {
    // Four paints are tried on one page: a pattern of the other document, an uncoloured pattern
    // without colour space, a mask of the other document, and a mask whose matrix is all zeros and
    // so has no inverse.
    CPages pages, other;
    const auto foreign =
        other.document.CreateTilingPattern(true, DOC::ITilingPattern::eConstantSpacing,
                                           ZAZ::CRect(0, 0, 1, 1), ZAZ::CTransformMatrix(), ZAZ::CSize(1, 1));
    const auto stencil =
        pages.document.CreateTilingPattern(false, DOC::ITilingPattern::eConstantSpacing,
                                           ZAZ::CRect(0, 0, 1, 1), ZAZ::CTransformMatrix(), ZAZ::CSize(1, 1));
    const auto group = Group(other.document, [](DOC::IGenerator<DOC::COperator>&) {});
    const auto mask =
        other.document.CreateSoftMask(ZAZ::CTransformMatrix(), group.Get(), DOC::ISoftMask::eAlpha, nullptr);
    const auto ownGroup = Group(pages.document, [](DOC::IGenerator<DOC::COperator>&) {});
    const auto singular = pages.document.CreateSoftMask(ZAZ::CTransformMatrix(0, 0, 0, 0, 0, 0),
                                                        ownGroup.Get(), DOC::ISoftMask::eAlpha, nullptr);
    DOC::CPaint masked = Paint(pages.rgb, {1, 0, 0});
    masked.m_transparency.m_pSoftMask = mask;
    DOC::CPaint singularMask = Paint(pages.rgb, {1, 0, 0});
    singularMask.m_transparency.m_pSoftMask = singular;
    const DOC::CPaint paints[] = {Paint(nullptr, {}, foreign.Get()), Paint(nullptr, {}, stencil.Get()),
                                  masked, singularMask};
    // Uses Fill and not FillApart, since the Save and Restore around the fill would be written
    // themselves and the page would no longer be empty.
    pages.AddPage([&](DOC::IGenerator<DOC::COperator>& page) {
        for (const DOC::CPaint& paint : paints)
            EXPECT_THROW(Fill(page, 0, 0, 10, 10, paint), const ZAZ::CError*);
    });
    const ZAZ::CObjectPtr<CDocument> reread = OpenBytes(pages.made.Close());
    const PDF::CByteStreamPtr content = reread->GetPage(1)->GetStream();
    // A page without a content stream and one with an empty stream both count as nothing written.
    // One byte left by any of the four refusals would show here.
    EXPECT_EQ(content != nullptr ? PDF::Testing::ReadAll(content.Get()) : "", "");
}

}  // namespace
}  // namespace PDFDOC
