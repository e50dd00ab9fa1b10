// The transparency test on pages made by pikepdf, cairo and LibreOffice
// (tests/data/pagechecks/make_transparency.py): each cause and its opaque twin
// get the verdicts of their construction (LibreOffice's twin lists the
// translucent state its file's pages share, and counts), and poppler draws
// the two differently, so each cause is one a reader applies.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "render_support.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {
namespace {

TEST(TransparencyTestPeer, CausesAreFoundTheirTwinsAreOpaqueAndPopplerDrawsThemApart) {
    const std::string folder = CVRN_TEST_DATA_DIR + "/pagechecks/";
    std::ifstream in(folder + "transparency.pdf", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(document.Open(Testing::Memory(file), CTextString(), false));
    const bool render = Testing::HasRenderer(Testing::TRenderer::ePoppler);
    std::ifstream rows(folder + "transparency.txt");
    int pairs = 0;
    for (int cause, verdict, twin, twinVerdict; rows >> cause >> verdict >> twin >> twinVerdict; ++pairs) {
        std::string name;
        std::getline(rows, name);
        SCOPED_TRACE(name);
        EXPECT_EQ(document.GetPage(cause).HasTransparency(), verdict != 0);
        EXPECT_EQ(document.GetPage(twin).HasTransparency(), twinVerdict != 0);
        if (!render) continue;
        const auto drawn = Testing::Render(Testing::TRenderer::ePoppler, file, cause);
        const auto plain = Testing::Render(Testing::TRenderer::ePoppler, file, twin);
        ASSERT_TRUE(drawn && plain);
        EXPECT_TRUE(drawn->rgb != plain->rgb);
    }
    EXPECT_EQ(pairs, 26);
}

}  // namespace
}  // namespace PDF
