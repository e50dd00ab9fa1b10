// The colour check on files of Debian's producers (pdflatex with and without
// xcolor, ghostscript's gray conversion, LibreOffice, cairo), compared with
// the chroma of poppler's drawing of each page: a pixel whose red, green and
// blue lie more than 8 apart. The pages where the two differ are listed with
// their cause.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "render_support.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {
namespace {

constexpr int kChromaLevels = 8;

bool DrawsChroma(const Testing::CRaster& raster) {
    for (std::size_t i = 0; i + 2 < raster.rgb.size(); i += 3) {
        const auto [low, high] = std::minmax({raster.rgb[i], raster.rgb[i + 1], raster.rgb[i + 2]});
        if (high - low > kChromaLevels) return true;
    }
    return false;
}

TEST(ColorCheckerPeer, PagesOfDebianProducersHaveColourWherePopplerDrawsIt) {
    if (!Testing::HasRenderer(Testing::TRenderer::ePoppler)) GTEST_SKIP() << "needs pdftoppm";
    const std::string data = CVRN_TEST_DATA_DIR + "/";
    // Pages where the colour is in the content but not seen drawn: text in
    // RGB 1 1 0.99, chromatic but within 8 levels of neutral.
    const std::set<std::pair<std::string, int>> expected = {{"pagechecks/latex-colour.pdf", 6}};
    std::set<std::pair<std::string, int>> disagreements;
    int pages = 0;
    for (const char* name :
         {"pagechecks/latex-colour.pdf", "pagechecks/latex-plain.pdf", "pagechecks/gs-gray.pdf",
          "pagechecks/lo-colour.pdf", "producers/latex.pdf", "producers/gs-latex.pdf", "producers/writer.pdf",
          "producers/cairo-cff.pdf", "producers/cairo-ttf.pdf", "producers/gs-urw.pdf",
          "producers/gs-ttf.pdf", "pagechecks/transparency.pdf"}) {
        std::ifstream in(data + name, std::ios::binary);
        const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        ASSERT_TRUE(document.Open(Testing::Memory(file), CTextString(), false)) << name;
        for (int page = 1; page <= document.GetPageCount(); ++page, ++pages) {
            const auto drawn = Testing::Render(Testing::TRenderer::ePoppler, file, page, 30);
            ASSERT_TRUE(drawn) << name << " " << page;
            if (document.HasColor(page) != DrawsChroma(*drawn)) disagreements.insert({name, page});
        }
    }
    EXPECT_EQ(disagreements, expected);
    EXPECT_EQ(pages, 74);
}

}  // namespace
}  // namespace PDF
