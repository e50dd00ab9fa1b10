// Pages of the assembly layer read back by the peers: content appended in
// logical coordinates where pdftotext and mutool find it, the boxes as
// pdfinfo lists them, content that leaves saves open drawn by pdftoppm as
// balanced content is and the attributes of groups as pikepdf reads them
// (the files of tests/data copied whole in gtlpage_corpus_test.cpp).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gtl/gtl_support.h"
#include "object/pdfvalueaccess.h"
#include "pdfbuilder.h"
#include "pdfcopy/wholefile_support.h"

namespace PDF::GTL {
namespace {

using PDF::Testing::ReadFileBytes;
using Testing::CAssembly;
using Testing::Text;

std::filesystem::path GtlData(const char* name) {
    return std::filesystem::path(CVRN_TEST_DATA_DIR) / "gtl" / name;
}

std::string Saved(const std::string& bytes, const std::string& name) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("cvrn-gtl-" + std::to_string(getpid()) + "-" + name + ".pdf");
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.5g", value);
    return text;
}

// Content that draws in the page's logical coordinates.
std::string Logical(const CPage& page, const std::string& drawing) {
    const CTransformMatrix m = page.GetLtoRTransform();
    return "q " + Number(m.a) + " " + Number(m.b) + " " + Number(m.c) + " " + Number(m.d) + " " +
           Number(m.e) + " " + Number(m.f) + " cm " + drawing + " Q\n";
}

// A filled square and the glyph A of Helvetica, both at logical (10, 10).
void AddSquareAndGlyph(CPage& page) {
    const CObjectPtr font(new CDictionaryObject());
    font->AddEntry("Type", CObjectPtr(new CNameObject("Font")));
    font->AddEntry("Subtype", CObjectPtr(new CNameObject("Type1")));
    font->AddEntry("BaseFont", CObjectPtr(new CNameObject("Helvetica")));
    const CObjectPtr fonts(new CDictionaryObject());
    fonts->AddEntry("GtlF0", font);
    page.CreateResources()->AddEntry("Font", fonts);
    const std::string drawing = "0 0 1 rg 10 10 20 20 re f 0 g BT /GtlF0 24 Tf 10 10 Td (A) Tj ET";
    ASSERT_TRUE(page.AddContentStream(Text(Logical(page, drawing)).Get(), false));
}

// For each page: the glyph's origin by mutool (x and y from the top of the
// page as shown), the box of the word by pdftotext, and the media box that
// pdfinfo lists turned into the page's logical coordinates by the table of
// rotations (from the crop box's corner as shown).
constexpr const char* kGeometryScript = R"py(
import re, subprocess, sys
path = sys.argv[1]
stext = subprocess.run(['mutool', 'draw', '-F', 'stext', '-o', '-', path], capture_output=True, text=True).stdout
glyphs = [re.search(r'<char [^>]*x="([-\d.]+)" y="([-\d.]+)"[^>]*c="A"', page) for page in stext.split('<page ')[1:]]
bbox = subprocess.run(['pdftotext', '-cropbox', '-bbox', path, '-'], capture_output=True, text=True).stdout
words = [re.search(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">A</word>', page)
         for page in bbox.split('<page ')[1:]]
info = subprocess.run(['pdfinfo', '-box', '-f', '1', '-l', '1000', path], capture_output=True, text=True).stdout
def box(page, name):
    return [float(v) for v in re.search(r'Page +%d %s: +([-\d.]+) +([-\d.]+) +([-\d.]+) +([-\d.]+)' % (page, name), info).groups()]
for number, (glyph, word) in enumerate(zip(glyphs, words), 1):
    rot = int(re.search(r'Page +%d rot: +(-?\d+)' % number, info).group(1)) % 360
    ml, mb, mr, mt = box(number, 'MediaBox')
    l, b, r, t = box(number, 'CropBox')
    logical = {0: (ml - l, mb - b, mr - l, mt - b), 90: (mb - b, r - mr, mt - b, r - ml),
               180: (r - mr, t - mt, r - ml, t - mb), 270: (t - mt, ml - l, t - mb, mr - l)}[rot]
    print(' '.join(glyph.groups()), ' '.join(word.groups()), ' '.join('%g' % v for v in logical))
)py";

struct CShown {
    double glyphX, glyphY, xMin, yMin, xMax, yMax, mediaLeft, mediaBottom, mediaRight, mediaTop;
};

std::vector<CShown> ReadShown(const std::string& path) {
    std::istringstream lines(PDF::Testing::RunPython(kGeometryScript, "'" + path + "'"));
    std::vector<CShown> shown;
    for (CShown page; lines >> page.glyphX >> page.glyphY >> page.xMin >> page.yMin >> page.xMax >>
                      page.yMax >> page.mediaLeft >> page.mediaBottom >> page.mediaRight >> page.mediaTop;)
        shown.push_back(page);
    return shown;
}

bool HasViewers() {
    return PDF::Testing::HasPython("pikepdf") && PDF::Testing::Succeeds("mutool -v 2>/dev/null") &&
           PDF::Testing::Succeeds("pdftotext -v 2>/dev/null") && PDF::Testing::Succeeds("qpdf --version");
}

TEST(GtlPagePeers, AppendedContentIsWhereViewersShowTheLogicalPoint) {
    if (!HasViewers()) GTEST_SKIP() << "needs pikepdf, mupdf-tools, poppler-utils and qpdf";
    CAssembly assembly;
    CInputDocument* input = assembly.AddInput(ReadFileBytes(GtlData("geometry.pdf")));
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->GetPageCount(), 8);
    std::vector<CRect> crops, medias;
    for (int number = 1; number <= 8; ++number) {
        CPage source(input->GetPage(number), input, eContentClosed);
        const ZAZ::CObjectPtr<CPage> page = assembly.Output()->CopyPage(source, 0xA00);
        ASSERT_NE(page, nullptr);
        AddSquareAndGlyph(*page);
        crops.emplace_back();
        page->GetCropBox(crops.back());
        medias.emplace_back();
        page->GetMediaBox(medias.back());
        ASSERT_TRUE(assembly.Output()->AppendPage(*page));
    }
    const std::string path = Saved(assembly.Close(), "geometry");
    EXPECT_TRUE(PDF::Testing::Succeeds("qpdf --check '" + path + "' >/dev/null"));
    const std::vector<CShown> shown = ReadShown(path);
    ASSERT_EQ(shown.size(), 8u);
    for (std::size_t index = 0; index < shown.size(); ++index) {
        SCOPED_TRACE("page " + std::to_string(index + 1));
        const CShown& page = shown[index];
        const double height = crops[index].top;
        // Shown from the top, logical (10, 10) is (10, height - 10).
        EXPECT_NEAR(page.glyphX, 10, 0.01);
        EXPECT_NEAR(page.glyphY, height - 10, 0.01);
        EXPECT_NEAR(page.xMin, 10, 1);
        EXPECT_LT(page.yMin, height - 10);
        EXPECT_GT(page.yMax, height - 10);
        EXPECT_NEAR(page.mediaLeft, medias[index].left, 0.01);
        EXPECT_NEAR(page.mediaBottom, medias[index].bottom, 0.01);
        EXPECT_NEAR(page.mediaRight, medias[index].right, 0.01);
        EXPECT_NEAR(page.mediaTop, medias[index].top, 0.01);
    }
    // The rotated pages show their crop box turned.
    EXPECT_EQ(crops[2].right, 792);
    EXPECT_EQ(crops[3].right, 460);
    std::filesystem::remove(path);
}

// ---------------------------------------------------------- open saves

// The copy of the page of source (a file's bytes) with a red square
// appended at logical (10, 10); with grow, the crop box first grows by 20 on
// every side.
std::string AppendedCopy(const std::string& source, bool grow) {
    CAssembly assembly;
    CInputDocument* input = assembly.AddInput(source);
    if (input == nullptr) return std::string();
    CPage first(input->GetPage(1), input, eContentClosed);
    const ZAZ::CObjectPtr<CPage> page = assembly.Output()->CopyPage(first, 0xA00);
    if (page == nullptr) return std::string();
    if (grow && !page->SetCropBox(CRect(-20, -20, 632, 812))) return std::string();
    page->AddContentStream(Text(Logical(*page, "1 0 0 rg 10 10 200 200 re f")).Get(), false);
    if (!assembly.Output()->AppendPage(*page)) return std::string();
    return assembly.Close();
}

TEST(GtlPagePeers, ContentLeavingSavesOpenIsDrawnAsBalancedContent) {
    if (!PDF::Testing::Succeeds("pdftoppm -v 2>/dev/null")) GTEST_SKIP() << "needs poppler-utils";
    for (const bool grow : {false, true}) {
        SCOPED_TRACE(grow ? "grown crop box" : "appended content");
        const PDF::Testing::CFolder folder;
        const std::string balanced =
            Saved(AppendedCopy(ReadFileBytes(GtlData("balanced.pdf")), grow), "balanced");
        const std::string unbalanced =
            Saved(AppendedCopy(ReadFileBytes(GtlData("unbalanced.pdf")), grow), "unbalanced");
        const auto expected = PDF::Testing::Draw(balanced, folder.path, "balanced");
        const auto drawn = PDF::Testing::Draw(unbalanced, folder.path, "unbalanced");
        ASSERT_EQ(expected.size(), 1u);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_LE(PDF::Testing::ApartPerMille(drawn[0], expected[0]), 5);
        std::filesystem::remove(balanced);
        std::filesystem::remove(unbalanced);
    }
}

// A file of one page drawing content.
std::string OnePage(const std::string& content) {
    PDF::Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
    pdf.Stream(4, "", content);
    pdf.XRefTable("/Size 5 /Root 1 0 R");
    return pdf.Text();
}

// Content that restores more than it saves would undo the save enclosing
// it, and what is appended would run moved, clipped away or scaled by what
// it leaves behind: the square is drawn where a page without the extra
// restores draws it.
TEST(GtlPagePeers, ContentRestoringMoreThanItSavesIsDrawnAsBalancedContent) {
    if (!PDF::Testing::Succeeds("pdftoppm -v 2>/dev/null")) GTEST_SKIP() << "needs poppler-utils";
    const struct {
        const char* name;
        const char* content;
    } cases[] = {
        {"moved", "1 0 0 1 200 200 cm 0 0 1 rg 0 0 100 100 re f"},
        {"clipped", "300 300 100 100 re W n 0 0 1 rg 300 300 100 100 re f"},
        {"scaled", "2 0 0 2 0 0 cm 0 0 1 rg 100 100 50 50 re f"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const PDF::Testing::CFolder folder;
        const std::string balanced = Saved(AppendedCopy(OnePage(test.content), false), "balanced");
        const std::string restoring =
            Saved(AppendedCopy(OnePage(std::string("Q Q ") + test.content), false), "restoring");
        const auto expected = PDF::Testing::Draw(balanced, folder.path, "balanced");
        const auto drawn = PDF::Testing::Draw(restoring, folder.path, "restoring");
        ASSERT_EQ(expected.size(), 1u);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_LE(PDF::Testing::ApartPerMille(drawn[0], expected[0]), 5);
        std::filesystem::remove(balanced);
        std::filesystem::remove(restoring);
    }
}

// ---------------------------------------------------------------- groups

// Each form XObject of the first page: its /Group as "S I K", "-" for an
// entry that is missing, "none" without /Group.
constexpr const char* kGroupsScript = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for name, xobject in sorted(pdf.pages[0].Resources.XObject.items()):
    group = xobject.get('/Group')
    if group is None:
        print(name, 'none')
    else:
        print(name, *(str(group.get(key, '-')) for key in ('/S', '/I', '/K')))
)";

TEST(GtlPagePeers, OnlyTheGroupSetIsolatedCarriesTheFlag) {
    if (!PDF::Testing::HasPython("pikepdf") || !PDF::Testing::Succeeds("qpdf --version"))
        GTEST_SKIP() << "needs pikepdf and qpdf";
    // Once without and once with the shared attributes upgraded: groups made
    // without transparency have none until then.
    const struct {
        bool upgrade;
        const char* expected;
    } cases[] = {
        {false, "/G0 none\n/G1 none\n/G2 /Transparency - True\n"},
        {true, "/G0 /Transparency True -\n/G1 /Transparency - -\n/G2 /Transparency - True\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.upgrade);
        CAssembly assembly;
        COutputDocument& output = *assembly.Output();
        const ZAZ::CObjectPtr<CPage> page = output.CreatePage(CRect(0, 0, 100, 100));
        const ZAZ::CObjectPtr<CGroup> groups[] = {output.CreateGroup(CRect(0, 0, 50, 50), false, true),
                                                  output.CreateGroup(CRect(0, 0, 50, 50), false, true),
                                                  output.CreateGroup(CRect(0, 0, 50, 50), true, true)};
        ASSERT_TRUE(groups[0]->SetIsolated(true));
        ASSERT_TRUE(groups[2]->SetKnockOut(true));
        const CObjectPtr xobjects(new CDictionaryObject());
        std::string paint;
        for (int index = 0; index < 3; ++index) {
            ASSERT_TRUE(groups[index]->AddContentStream(Text("0 0 10 10 re f").Get(), false));
            xobjects->AddEntry(("G" + std::to_string(index)).c_str(), groups[index]->GetGroupObject());
            paint += "/G" + std::to_string(index) + " Do ";
        }
        page->CreateResources()->AddEntry("XObject", xobjects);
        ASSERT_TRUE(page->AddContentStream(Text(paint).Get(), false));
        if (test.upgrade) output.UpgradeDelayedTransparencyGroups();
        ASSERT_TRUE(output.AppendPage(*page));
        const std::string path = Saved(assembly.Close(), "groups");
        EXPECT_TRUE(PDF::Testing::Succeeds("qpdf --check '" + path + "' >/dev/null"));
        EXPECT_EQ(PDF::Testing::RunPython(kGroupsScript, "'" + path + "'"), test.expected);
        std::filesystem::remove(path);
    }
}

}  // namespace
}  // namespace PDF::GTL
