// Free-text annotations as Debian's tools see them: one page per kind of
// free text (plain and rich text, each alignment, borders and dashes,
// background and opacity, each quarter turn, insets), accepted by qpdf, drawn
// alike by mutool and pdftoppm with the ink inside the rectangle, their text
// read back by mutool, and the rich text written back well-formed for lxml.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annotation_support.h"
#include "drawing_support.h"
#include "python_support.h"
#include "render_support.h"
#include "tool_support.h"
#include "zidive/annotation/pdffreetextannotation.h"

namespace PDF {
namespace {

struct TCase {
    const char* contents;
    const char* rich;
    CAnnotation::TQuadding quadding;
    double border;
    bool dashed;
    bool background;
    double opacity;
    int rotate;
    double inset;
};

const TCase kCases[] = {
    {"Plain words", nullptr, CAnnotation::eQuaddingLeft, 1, false, false, 1, 0, 0},
    {"Centred", nullptr, CAnnotation::eQuaddingCentered, 2, true, true, 1, 0, 0},
    {"Right", nullptr, CAnnotation::eQuaddingRight, 0, false, true, 0.5, 0, 4},
    {"Turned", nullptr, CAnnotation::eQuaddingLeft, 1, false, false, 1, 90, 0},
    {"Upside", nullptr, CAnnotation::eQuaddingLeft, 1, false, true, 1, 180, 0},
    {"Back", nullptr, CAnnotation::eQuaddingLeft, 1, false, false, 1, 270, 0},
    {nullptr, "<body style='text-align:center'><p>Rich <span style=\"color:#FF0000\">red</span></p></body>",
     CAnnotation::eQuaddingLeft, 1, false, false, 1, 0, 6},
};

constexpr double kLeft = 50, kBottom = 60, kRight = 250, kTop = 160;

std::string MakeFile() {
    Testing::CNewDocument document;
    for (const TCase& c : kCases) {
        CObjectPtr page = document.creator.GetPageTree()->CreatePage();
        page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 300, 220)));
        document.creator.GetPageTree()->AddPage(page, -1);
        const ZAZ::CObjectPtr<CFreeTextAnnotation> annotation(new CFreeTextAnnotation());
        annotation->SetRect(CRect(kLeft, kBottom, kRight, kTop));
        document.creator.GetPageNew(page)->AddAnnot(annotation.Get());
        annotation->GetBorder()->m_dWidth = c.border;
        if (c.dashed) {
            annotation->GetBorder()->m_aDashes[0] = 3;
            annotation->GetBorder()->m_nDashes = 1;
            static_cast<CAnnotBorderStyle*>(annotation->GetBorder())->m_eStyle = ePDFAnnotBorderDashed;
        }
        if (c.background) annotation->SetColor(Testing::Rgb(0.8, 0.9, 1));
        annotation->SetOpacity(c.opacity);
        annotation->SetRotate(c.rotate);
        annotation->SetQuadding(c.quadding);
        CRect inset;
        inset.left = inset.bottom = inset.right = inset.top = c.inset;
        annotation->SetRectDiff(inset);
        if (c.rich != nullptr)
            annotation->SetRichText(CString(c.rich));
        else
            annotation->SetContents(CString(c.contents));
        EXPECT_TRUE(annotation->CreateAppearance(eAnnotAPNormal, nullptr, true));
        annotation->Store(&document.creator);
    }
    return document.Written();
}

// Whether every pixel darker than white lies inside the rectangle (a pixel
// of slack for anti-aliasing).
bool InkInside(const Testing::CRaster& raster) {
    for (int y = 0; y < raster.height; ++y)
        for (int x = 0; x < raster.width; ++x) {
            const unsigned char* p = raster.At(x, y);
            if (p[0] > 240 && p[1] > 240 && p[2] > 240) continue;
            const double px = x + 0.5, py = raster.height - y - 0.5;
            if (px < kLeft - 1 || px > kRight + 1 || py < kBottom - 1 || py > kTop + 1) return false;
        }
    return true;
}

TEST(FreeTextPeers, DrawnAndReadAlikeInsideTheRectangle) {
    if (!Testing::HasRenderer(Testing::TRenderer::eMutool) ||
        !Testing::HasRenderer(Testing::TRenderer::ePoppler))
        GTEST_SKIP() << "mutool or pdftoppm missing";
    const std::string file = MakeFile();
    EXPECT_TRUE(Testing::QpdfAccepts(file));
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-freetext-" + std::to_string(getpid()) + ".pdf");
    std::ofstream(path, std::ios::binary) << file;
    for (int page = 1; page <= static_cast<int>(std::size(kCases)); ++page) {
        const TCase& c = kCases[page - 1];
        SCOPED_TRACE(page);
        const auto mutool = Testing::Render(Testing::TRenderer::eMutool, file, page);
        const auto poppler = Testing::Render(Testing::TRenderer::ePoppler, file, page);
        ASSERT_TRUE(mutool && poppler);
        EXPECT_TRUE(InkInside(*mutool));
        EXPECT_TRUE(InkInside(*poppler));
        // Text edges are smoothed differently by the two.
        EXPECT_LT(Testing::DifferingShare(*mutool, *poppler), 0.03);
        const std::string text = Testing::Output("mutool draw -q -F txt -o - '" + path.string() + "' " +
                                                 std::to_string(page) + " 2>/dev/null");
        std::string squeezed;
        for (const char ch : text)
            if (ch != '\n' && ch != ' ') squeezed += ch;
        const std::string expected = c.rich != nullptr ? "Richred" : c.contents;
        std::string want;
        for (const char ch : expected)
            if (ch != ' ') want += ch;
        EXPECT_NE(squeezed.find(want), std::string::npos) << text;
    }
    if (Testing::HasPython("pikepdf") && Testing::HasPython("lxml")) {
        const std::string script =
            "import sys, pikepdf, lxml.etree as E\n"
            "pdf = pikepdf.open(sys.argv[1])\n"
            "for page in pdf.pages:\n"
            "    for a in page.Annots:\n"
            "        if '/RC' in a:\n"
            "            E.fromstring(bytes(a.RC))\n"
            "            print('ok', str(a.Contents))\n";
        EXPECT_EQ(Testing::RunPython(script, "'" + path.string() + "'"), "ok Rich red\n");
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace PDF
