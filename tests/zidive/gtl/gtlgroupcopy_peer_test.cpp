// Pages copied as groups and placed on pages, read back by the peers: four
// pages at half size on one sheet draw in pdftoppm as the pages alone do,
// and the annotations a group carries arrive where a reading of the
// placement rules by pikepdf puts them, their links and named destinations
// to the page they now lie on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtl/gtl_support.h"
#include "gtl/gtlcontentgenerator.h"
#include "pdfcopy/copier_support.h"
#include "python_support.h"
#include "tool_support.h"

namespace PDF::GTL {
namespace {

namespace fs = std::filesystem;
using PDF::Testing::ReadFileBytes;
using Testing::CAssembly;

fs::path GtlData(const char* name) {
    return fs::path(CVRN_TEST_DATA_DIR) / "gtl" / name;
}

std::string Saved(const std::string& bytes, const std::string& name) {
    const fs::path path =
        fs::temp_directory_path() / ("cvrn-group-" + std::to_string(getpid()) + "-" + name + ".pdf");
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// Paints group on page with matrix; false when it is refused.
bool Paint(const ZAZ::CObjectPtr<CPage>& page, CGroup& group, const CTransformMatrix& matrix) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
    const ZAZ::CObjectPtr<CContentGenerator> generator(new CContentGenerator(page, stream.Get(), false));
    generator->CTM(matrix);
    const bool painted = generator->PaintGroup(group);
    return generator->EndStream() && painted;
}

// ---- n-up

std::vector<fs::path> Manuals() {
    const fs::path folder = "/usr/share/doc/texlive-doc/latex/base";
    std::vector<fs::path> manuals;
    if (const char* corpus = std::getenv("CVRN_PDF_CORPUS"); corpus != nullptr && *corpus != '\0') {
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".pdf") manuals.push_back(entry.path());
        std::sort(manuals.begin(), manuals.end());
        return manuals;
    }
    for (const char* name : {"clsguide.pdf", "usrguide.pdf", "cfgguide.pdf"})
        if (fs::exists(folder / name)) manuals.push_back(folder / name);
    return manuals;
}

// Pages first to first + 3 of the file (those it has) at half size in the
// cells of a sheet as large as the largest page, each cell's upper-left corner on a whole
// pixel of a 144 dpi render; the worst share of pixels apart of a cell and
// its page drawn alone at 72 dpi.
double WorstNUpCell(const fs::path& file, int first) {
    CAssembly assembly;
    CInputDocument* input = assembly.AddInput(ReadFileBytes(file));
    if (input == nullptr || input->GetPageCount() < first) return 1;
    const int count = std::min(4, input->GetPageCount() - first + 1);
    std::vector<CRect> sizes;
    double width = 0, height = 0;
    for (int number = first; number < first + count; ++number) {
        CPage page(input->GetPage(number), input, eContentClosed);
        sizes.emplace_back();
        page.GetCropBox(sizes.back());
        width = std::max(width, std::ceil(sizes.back().right));
        height = std::max(height, std::ceil(sizes.back().top));
    }
    const ZAZ::CObjectPtr<CPage> sheet = assembly.Output()->CreatePage(CRect(0, 0, width, height));
    std::string cells;
    for (int index = 0; index < count; ++index) {
        CPage page(input->GetPage(first + index), input, eContentClosed);
        const ZAZ::CObjectPtr<CGroup> group = assembly.Output()->CopyGroup(page, 0x201);
        if (group == nullptr) return 1;
        const int column = index % 2, row = index / 2;
        const double top = height - row * height / 2;
        if (!Paint(sheet, *group,
                   CTransformMatrix(0.5, 0, 0, 0.5, column * width / 2, top - sizes[index].top / 2)))
            return 1;
        cells += " " + std::to_string(first + index) + "," +
                 std::to_string(static_cast<int>(column * width)) + "," +
                 std::to_string(static_cast<int>(row * height));
    }
    if (!assembly.Output()->AppendPage(*sheet)) return 1;
    const std::string path = Saved(assembly.Close(), "nup-" + file.stem().string() + std::to_string(first));
    EXPECT_TRUE(PDF::Testing::Succeeds("qpdf --check '" + path + "' >/dev/null")) << file;
    std::istringstream shares(
        PDF::Testing::RunPython("exec(open('" + GtlData("compare_nup.py").string() + "').read())",
                                "'" + path + "' 1 '" + file.string() + "'" + cells));
    double worst = 0;
    int compared = 0;
    for (double share; shares >> share; ++compared) worst = std::max(worst, share);
    if (worst <= 0.005) fs::remove(path);
    return compared == count ? worst : 1;
}

TEST(GtlGroupCopyPeers, FourPagesAtHalfSizeDrawAsThePagesAlone) {
    if (!PDF::Testing::HasPython("PIL") || !PDF::Testing::Succeeds("pdftoppm -v 2>/dev/null") ||
        !PDF::Testing::Succeeds("qpdf --version >/dev/null"))
        GTEST_SKIP() << "needs python3-pil, poppler-utils and qpdf";
    // geometry.pdf: upright, offset, turned by 90 degrees and offset and
    // turned, then the same turned by 180 and 270 degrees.
    std::vector<std::pair<fs::path, int>> sheets = {{GtlData("geometry.pdf"), 1},
                                                    {GtlData("geometry.pdf"), 5}};
    for (const fs::path& manual : Manuals()) sheets.emplace_back(manual, 1);
    for (const auto& [file, first] : sheets) {
        SCOPED_TRACE(file.string() + " from page " + std::to_string(first));
        EXPECT_LE(WorstNUpCell(file, first), 0.005);
    }
}

// ---- Annotations

TEST(GtlGroupCopyPeers, AnnotationsArriveWhereThePlacementPutsThem) {
    if (!PDF::Testing::HasPython("pikepdf") || !PDF::Testing::Succeeds("pdfinfo -v 2>/dev/null") ||
        !PDF::Testing::Succeeds("qpdf --version >/dev/null"))
        GTEST_SKIP() << "needs pikepdf, poppler-utils and qpdf";
    const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
    const CTransformMatrix matrices[] = {
        {1, 0, 0, 1, 100, 50}, {2, 0, 0, 2, 0, 0}, {0, 1, -1, 0, 400, 50}, {c30, s30, -s30, c30, 250, 20}};
    CAssembly assembly;
    CInputDocument* input = assembly.AddInput(ReadFileBytes(GtlData("placement.bin")));
    ASSERT_NE(input, nullptr);
    std::string arguments;
    for (const CTransformMatrix& matrix : matrices) {
        CPage source(input->GetPage(1), input, eContentClosed);
        const ZAZ::CObjectPtr<CGroup> group = assembly.Output()->CopyGroup(source, 0x27);
        ASSERT_NE(group, nullptr);
        ASSERT_TRUE(group->HasInteractiveContent());
        const ZAZ::CObjectPtr<CPage> page = assembly.Output()->CreatePage(CRect(0, 0, 700, 700));
        ASSERT_TRUE(Paint(page, *group, matrix));
        // What it carried is on this page now: a second painting is refused.
        EXPECT_FALSE(page->CanPaintGroup(*group));
        ASSERT_TRUE(assembly.Output()->AppendPage(*page));
        char text[160];
        std::snprintf(text, sizeof text, " %.9g,%.9g,%.9g,%.9g,%.9g,%.9g", matrix.a, matrix.b, matrix.c,
                      matrix.d, matrix.e, matrix.f);
        arguments += text;
    }
    const std::string path = Saved(assembly.Close(), "placed");
    EXPECT_TRUE(PDF::Testing::Succeeds("qpdf --check '" + path + "' >/dev/null"));
    const std::string report =
        PDF::Testing::RunPython("exec(open('" + GtlData("placement_expected.py").string() + "').read())",
                                "'" + GtlData("placement.bin").string() + "' '" + path + "'" + arguments);
    // Every value the rules give, 21 per placement, is compared.
    EXPECT_EQ(report, "checked 84\n");
    if (PDF::Testing::Succeeds("mutool -v 2>/dev/null")) {
        const std::string drawn = PDF::Testing::RunPython(
            "exec(open('" + GtlData("appearances_in_rects.py").string() + "').read())", "'" + path + "'");
        EXPECT_EQ(drawn, "checked 24\n");
    }
    // The links' destinations and the named ones name the page each lies on.
    constexpr const char* kDestinations = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for page in pdf.pages:
    link = [a for a in page.Annots if a.Subtype == '/Link'][0]
    print(link.Dest[0].objgen == page.obj.objgen, end=' ')
)";
    EXPECT_EQ(PDF::Testing::RunPython(kDestinations, "'" + path + "'"), "True True True True ");
    // (50, 250) of the source page, where each placement takes it.
    const std::string dests = PDF::Testing::Output("pdfinfo -dests '" + path + "'");
    for (const char* line :
         {"   1 [ XYZ  150  300 null      ] \"target\"", "   2 [ XYZ  100  500 null      ] \"target.R1\"",
          "   3 [ XYZ  150  100 null      ] \"target.R2\"", "   4 [ XYZ  168  262 null      ] \"target.R3\""})
        EXPECT_NE(dests.find(line), std::string::npos) << dests;
    fs::remove(path);
}

}  // namespace
}  // namespace PDF::GTL
