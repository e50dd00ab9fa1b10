// Flattening annotations while pages are copied: which kinds the copy-flags
// word draws into the page, appearances that paint nothing, made or
// regenerated appearances, their placement, and the content that leaves
// saves open or restores more than it saves, read back from the written
// output and drawn by pdftoppm.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "copier_support.h"
#include "onepage_support.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "render_support.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"

namespace PDF {
namespace {

using Testing::COpenedCopy;
using Testing::CPdfBuilder;

// The appearance every fixture annotation shares unless it names its own:
// a filled square.
constexpr const char* kSquare = "0 0 1 rg 0 0 10 10 re f";

// A one-page file: page 3 with content 4 (when content is not empty) and
// the annotations, objects 20, 21, … (each with /AP << /N 10 0 R >> unless
// it has an AP of its own); appearance 10 draws appearance, 11 is a form
// that draws nothing, further objects from 30 on.
std::string AnnotatedFile(const std::vector<std::string>& annotations, const std::string& content = "",
                          const std::string& appearance = kSquare, const std::string& catalog = "",
                          const std::vector<std::string>& objects = {}) {
    CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R " + catalog + " >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    std::string annots;
    for (std::size_t index = 0; index < annotations.size(); ++index)
        annots += std::to_string(20 + index) + " 0 R ";
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> " +
                      std::string(content.empty() ? "" : "/Contents 4 0 R ") + "/Annots [" + annots + "] >>");
    if (!content.empty()) pdf.Stream(4, "", content);
    pdf.Stream(10,
               "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /E 11 0 R >> >>",
               appearance);
    pdf.Stream(11, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "");
    for (std::size_t index = 0; index < annotations.size(); ++index) {
        const std::string& body = annotations[index];
        const std::string ap = body.find("/AP") == std::string::npos ? " /AP << /N 10 0 R >>" : "";
        pdf.Object(20 + static_cast<int>(index), "<< /Type /Annot " + body + ap + " >>");
    }
    int number = 30;
    for (const std::string& body : objects) pdf.Object(number++, body);
    pdf.XRefTable("/Size " + std::to_string(number) + " /Root 1 0 R");
    return pdf.Text();
}

struct CFlattened {
    std::string bytes;
    std::vector<TPDFErrorCode> inputReports;
};

// The output of a copy of every page of file under flags; the codes
// reported to the input's file come along.
CFlattened Flatten(const std::string& file, unsigned flags) {
    Testing::CCollectingContext context;
    const CByteStreamPtr source = Testing::Memory(file);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
    ZAZ::CObjectPtr<CSplMrgOutputDocument> output(
        new CSplMrgOutputDocument(new ZAZ::CErrorContextPlug(nullptr)));
    ZAZ::CObjectPtr<CSplMrgInputDocument> input(
        new CSplMrgInputDocument(new ZAZ::CErrorContextPlug(&context)));
    CFlattened result;
    if (!output->PDF::CDocument::Create(stream, {}, {}, -1, 128, nullptr, nullptr, {}, false) ||
        !input->Open(source.Get(), nullptr, CTextString(), false, false))
        return result;
    {
        CSplMrgCopier copier(input.Get(), output.Get(), flags);
        if (!copier.CopyPages(1, 0)) return result;
    }
    input->Close();
    if (!output->Close()) return result;
    stream->Reset();
    result.bytes = Testing::ReadAll(stream.Get());
    result.inputReports = context.m_codes;
    return result;
}

std::string Decoded(const CObjectPtr& stream) {
    const CByteStreamPtr data = stream != nullptr ? stream->GetDecodedStream() : CByteStreamPtr();
    return data != nullptr ? Testing::ReadAll(data.Get()) : std::string();
}

// What the first output page holds: its content streams, decoded, and the
// subtypes of the annotations it kept.
struct CPageView {
    std::vector<std::string> contents;
    std::vector<std::string> annotations;
    CObjectPtr page;

    // The stream the flattening added: the last one, when it draws forms.
    std::string Flattened() const {
        return !contents.empty() && contents.back().find(" Do") != std::string::npos ? contents.back() : "";
    }
    int Drawn() const {
        const std::string text = Flattened();
        int count = 0;
        for (std::size_t at = text.find(" Do"); at != std::string::npos; at = text.find(" Do", at + 1))
            ++count;
        return count;
    }
};

CPageView View(COpenedCopy& copy) {
    CPageView view;
    if (!copy.opened) return view;
    view.page = copy.Page(1);
    const CObjectPtr contents = view.page->GetEntry("Contents");
    if (contents != nullptr && contents->IsArray())
        for (int index = 0; index < contents->GetSize(); ++index)
            view.contents.push_back(Decoded(contents->GetAt(index)));
    else if (contents != nullptr)
        view.contents.push_back(Decoded(contents));
    const CObjectPtr annots = view.page->GetEntry("Annots");
    for (int index = 0; annots != nullptr && index < annots->GetSize(); ++index)
        view.annotations.push_back(annots->GetAt(index)->GetEntry("Subtype")->GetName());
    return view;
}

constexpr const char* kRect = "/Rect [20 20 40 40]";
const std::string kSquareAnnot = std::string("/Subtype /Square ") + kRect;
const std::string kLink = std::string("/Subtype /Link ") + kRect;
const std::string kButton = std::string("/Subtype /Widget /FT /Btn /T (b) ") + kRect;
const std::string kNoFieldType = std::string("/Subtype /Widget /T (n) ") + kRect;
const std::string kSigned = std::string("/Subtype /Widget /FT /Sig /T (s) /V << /Type /Sig >> ") + kRect;
const std::string kUnsigned = std::string("/Subtype /Widget /FT /Sig /T (u) ") + kRect;
const std::string kPopup = std::string("/Subtype /Popup ") + kRect;

// Each kind is drawn under its own bit and only under it; a popup never.
TEST(SplMrgFlattenTest, EachKindIsDrawnUnderItsBit) {
    const struct {
        const std::string& annotation;
        unsigned bit;
    } kinds[] = {
        {kSquareAnnot, 0x40}, {kLink, 0x2000},     {kButton, 0x80}, {kNoFieldType, 0x80},
        {kSigned, 0x100},     {kUnsigned, 0x8000}, {kPopup, 0},
    };
    const unsigned bits[] = {0x40, 0x80, 0x100, 0x2000, 0x8000};
    for (const auto& kind : kinds) {
        const std::string file = AnnotatedFile({kind.annotation}, "0 g 0 0 5 5 re f");
        for (const unsigned bit : bits) {
            SCOPED_TRACE(kind.annotation + " under " + std::to_string(bit));
            COpenedCopy copy(Flatten(file, bit).bytes);
            ASSERT_TRUE(copy.opened);
            const CPageView view = View(copy);
            EXPECT_EQ(view.Drawn(), kind.bit == bit ? 1 : 0);
        }
    }
}

// Hidden and NoView annotations stay out; ToggleNoView lets NoView ones in.
// The content copied comes first, enclosed in its own save and restore;
// each flattened appearance is placed on its rectangle.
TEST(SplMrgFlattenTest, HiddenAnnotationsAreNotDrawnAndTheRestIsPlaced) {
    const std::string file = AnnotatedFile(
        {kSquareAnnot + " /F 2", kSquareAnnot + " /F 32", kSquareAnnot + " /F 288", kSquareAnnot},
        "0 g 0 0 5 5 re f");
    COpenedCopy copy(Flatten(file, 0x40).bytes);
    ASSERT_TRUE(copy.opened);
    const CPageView view = View(copy);
    ASSERT_EQ(view.contents.size(), 3u);
    EXPECT_EQ(view.contents[0], "q\n");
    EXPECT_EQ(view.Drawn(), 2);
    EXPECT_EQ(
        view.Flattened().rfind("Q\nq\n\n2.000000 0.000000 0.000000 2.000000 20.000000 20.000000 cm\n/", 0),
        0u)
        << view.Flattened();
    EXPECT_TRUE(view.annotations.empty());
    EXPECT_TRUE(Testing::QpdfAccepts(copy.bytes));
}

// Content that leaves saves open or restores more than it saves is
// balanced before the appearances are drawn, so that its matrix does not
// move them: a stream of saves goes in front of the content and one of
// restores behind it, within the enclosing save; without copied content
// nothing needs balancing.
TEST(SplMrgFlattenTest, CopiedContentIsBalancedFirst) {
    const struct {
        std::string content;
        unsigned flags;
        std::vector<std::string> before;
    } cases[] = {
        {"q q q 1 0 0 1 50 50 cm 0 g 0 0 5 5 re f", 0x40, {"q\n", "", "Q\nQ\nQ\n"}},
        {"Q Q 1 0 0 1 50 50 cm 0 g 0 0 5 5 re f", 0x40, {"q\n", "q\nq\n", ""}},
        {"Q q q 1 0 0 1 50 50 cm", 0x40, {"q\n", "q\n", "", "Q\nQ\n"}},
        {"q 0 g 0 0 5 5 re f Q", 0x40, {"q\n", ""}},
        {"q q q 1 0 0 1 50 50 cm", 0x40 | 0x20000, {}},
        {"", 0x40, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.content);
        COpenedCopy copy(Flatten(AnnotatedFile({kSquareAnnot}, test.content), test.flags).bytes);
        CPageView view = View(copy);
        ASSERT_FALSE(view.contents.empty());
        const std::string flattened = view.contents.back();
        view.contents.pop_back();
        // The copied content itself stands as "" in the expected layout.
        for (std::string& part : view.contents)
            if (part == test.content) part.clear();
        EXPECT_EQ(view.contents, test.before);
        EXPECT_EQ(flattened.rfind(test.before.empty() ? "q\n" : "Q\nq\n", 0), 0u) << flattened;
    }
}

// An appearance is drawn when it paints, an XObject invoked counting as
// painting even when it draws nothing; a flatten bit without an annotation
// of its kind leaves the content as it was.
TEST(SplMrgFlattenTest, OnlyAppearancesThatPaintAreDrawn) {
    const struct {
        const char* appearance;
        int drawn;
    } cases[] = {
        {kSquare, 1}, {"1 0 0 rg 0 0 5 5 re W n", 0}, {"", 0}, {"/E Do", 1},
        {"BT ET", 0}, {"0 0 m 5 5 l S", 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.appearance);
        COpenedCopy copy(
            Flatten(AnnotatedFile({kSquareAnnot}, "0 g 0 0 5 5 re f", test.appearance), 0x40).bytes);
        const CPageView view = View(copy);
        EXPECT_EQ(view.Drawn(), test.drawn);
        if (test.drawn == 0) EXPECT_EQ(view.contents.size(), 1u);
    }
}

// The copied appearance keeps its BBox and Matrix; the drawing matrix maps
// the box as the Matrix turns it onto the rectangle.
TEST(SplMrgFlattenTest, TheFormKeepsItsBoxAndIsPlacedOnTheRectangle) {
    const std::string file = AnnotatedFile(
        {kSquareAnnot + " /AP << /N 30 0 R >>"}, "0 g 0 0 5 5 re f", kSquare, "",
        {"<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Matrix [1 0 0 1 3 3] /Length 23 >>\nstream\n" +
         std::string(kSquare) + "\nendstream"});
    COpenedCopy copy(Flatten(file, 0x40).bytes);
    ASSERT_TRUE(copy.opened);
    EXPECT_NE(View(copy).Flattened().find("2.000000 0.000000 0.000000 2.000000 14.000000 14.000000 cm"),
              std::string::npos);
    const CObjectPtr xobjects = copy.Page(1)->GetEntry("Resources")->GetEntry("XObject");
    ASSERT_NE(xobjects, nullptr);
    ASSERT_EQ(xobjects->GetSize(), 1);
    const CObjectPtr form = xobjects->GetValue(xobjects->GetBegin());
    const CObjectPtr box = form->GetEntry("BBox"), matrix = form->GetEntry("Matrix");
    ASSERT_TRUE(box != nullptr && matrix != nullptr);
    EXPECT_EQ(box->GetAt(2)->GetRealValue(), 10.0);
    EXPECT_EQ(matrix->GetAt(4)->GetRealValue(), 3.0);
}

// A missing appearance is made first; a kind that has no maker reports
// 0x8A140008 once per annotation and the copy goes on without it. Under
// NeedAppearances a text field's appearance is made anew.
// Annotations whose appearance cannot be made stay annotations, which
// viewers draw themselves.
TEST(SplMrgFlattenTest, MissingAppearancesAreMadeOrReported) {
    const std::string square = std::string("/Subtype /Square ") + kRect + " /C [1 0 0] /AP << >>";
    const std::string highlight = std::string("/Subtype /Highlight ") + kRect +
                                  " /QuadPoints [20 40 40 40 20 20 40 20] /C [1 1 0] /AP << >>";
    const std::string ink =
        std::string("/Subtype /Ink ") + kRect + " /InkList [[20 20 40 40]] /C [0 0 1] /AP << >>";
    const std::string unknown = std::string("/Subtype /Sound ") + kRect + " /AP << >>";
    const std::string field =
        std::string("/Subtype /Widget /FT /Tx /T (t) /V (Hello) /DA (/Helv 10 Tf 0 g) ") + kRect;
    const struct {
        std::vector<std::string> annotations;
        std::string catalog;
        int drawn, reports;
        std::vector<std::string> kept;
    } cases[] = {
        {{square}, "", 1, 0, {}},
        {{highlight, ink}, "", 2, 0, {}},
        {{unknown, square, unknown}, "", 1, 2, {"Sound", "Sound"}},
        {{field + " /AP << /N 11 0 R >>"}, "", 0, 0, {}},
        {{field + " /AP << /N 11 0 R >>"},
         "/AcroForm << /NeedAppearances true /Fields [20 0 R] /DR << /Font << /Helv 30 0 R >> >> >>",
         1,
         0,
         {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.annotations[0] + test.catalog);
        const CFlattened flattened =
            Flatten(AnnotatedFile(test.annotations, "0 g 0 0 5 5 re f", kSquare, test.catalog,
                                  {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}),
                    0x40 | 0x80);
        COpenedCopy copy(flattened.bytes);
        ASSERT_TRUE(copy.opened);
        EXPECT_EQ(View(copy).Drawn(), test.drawn);
        EXPECT_EQ(View(copy).annotations, test.kept);
        EXPECT_EQ(std::count(flattened.inputReports.begin(), flattened.inputReports.end(),
                             CSplMrgCopier::kAppearanceNotCreated),
                  test.reports);
    }
}

// ---- Against the renderers

std::filesystem::path Saved(const std::string& bytes, const std::string& name) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("cvrn-flatten-" + std::to_string(getpid()) + "-" + name + ".pdf");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// pdftoppm's drawing of page of the file at path, at 72 dpi.
std::optional<Testing::CRaster> Poppler(const std::filesystem::path& path, int page, const char* options) {
    const std::string out = path.string() + "-" + std::to_string(page);
    const std::string number = std::to_string(page);
    if (!Testing::Succeeds(std::string("pdftoppm -r 72 ") + options + " -f " + number + " -l " + number +
                           " -singlefile '" + path.string() + "' '" + out + "'"))
        return std::nullopt;
    std::optional<Testing::CRaster> raster = Testing::ReadPPM(out + ".ppm");
    std::filesystem::remove(out + ".ppm");
    return raster;
}

// Copied content that restores more than it saves would undo the save
// enclosing it, and the flattened square would be drawn moved, clipped away
// or scaled by what that content leaves behind: pdftoppm draws such pages
// as it draws their balanced twins.
TEST(SplMrgFlattenPeerTest, ContentRestoringMoreThanItSavesIsDrawnAsBalancedContent) {
    if (!Testing::HasRenderer(Testing::TRenderer::ePoppler)) GTEST_SKIP() << "needs poppler-utils";
    const struct {
        const char* name;
        const char* content;
    } cases[] = {
        {"moved", "1 0 0 1 100 100 cm 1 0 0 rg 0 0 20 20 re f"},
        {"clipped", "150 150 40 40 re W n 1 0 0 rg 150 150 40 40 re f"},
        {"scaled", "2 0 0 2 0 0 cm 1 0 0 rg 60 60 20 20 re f"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto balanced = Saved(Flatten(AnnotatedFile({kSquareAnnot}, test.content), 0x40).bytes,
                                    std::string(test.name) + "-balanced");
        const auto restoring =
            Saved(Flatten(AnnotatedFile({kSquareAnnot}, std::string("Q Q ") + test.content), 0x40).bytes,
                  std::string(test.name) + "-restoring");
        const auto expected = Poppler(balanced, 1, ""), drawn = Poppler(restoring, 1, "");
        ASSERT_TRUE(expected && drawn);
        EXPECT_EQ(Testing::DifferingShare(*expected, *drawn), 0.0);
        std::filesystem::remove(balanced);
        std::filesystem::remove(restoring);
    }
}

// Markup annotations whose appearance is missing or unusable (none, only a
// down appearance, states without /AS, one that names a missing object), or
// whose quadrilaterals lie outside their rectangle, are drawn where pdftoppm
// draws them from their markup: the appearance made for the flattening holds
// every quadrilateral.
TEST(SplMrgFlattenPeerTest, MarkupWithoutUsableAppearanceIsDrawnWhereReadersDrawIt) {
    if (!Testing::HasRenderer(Testing::TRenderer::ePoppler)) GTEST_SKIP() << "needs poppler-utils";
    constexpr const char* kInside = "/QuadPoints [20 60 120 60 20 20 120 20] /Rect [20 20 120 60] /C [1 0 0]";
    constexpr const char* kOutside =
        "/QuadPoints [20 160 120 160 20 120 120 120] /Rect [20 20 120 60] /C [1 0 0]";
    const struct {
        const char* name;
        std::string annotation;
    } cases[] = {
        {"none", std::string("/Subtype /Highlight /AP << >> ") + kInside},
        {"down only", std::string("/Subtype /Highlight /AP << /D 11 0 R >> ") + kInside},
        {"states without AS", std::string("/Subtype /Highlight /AP << /N << /On 11 0 R >> >> ") + kInside},
        {"missing object", std::string("/Subtype /Highlight /AP << /N 99 0 R >> ") + kInside},
        {"inverted rectangle",
         "/Subtype /Highlight /AP << >> /QuadPoints [20 60 120 60 20 20 120 20] "
         "/Rect [120 60 20 20] /C [1 0 0]"},
        {"highlight outside", std::string("/Subtype /Highlight /AP << >> ") + kOutside},
    };
    const auto empty = Saved(AnnotatedFile({}), "markup-empty");
    const auto blank = Poppler(empty, 1, "");
    std::filesystem::remove(empty);
    ASSERT_TRUE(blank);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string input = AnnotatedFile({test.annotation});
        const auto in = Saved(input, "markup-in"), out = Saved(Flatten(input, 0x40).bytes, "markup-out");
        const auto expected = Poppler(in, 1, ""), drawn = Poppler(out, 1, "");
        ASSERT_TRUE(expected && drawn);
        // A thin mark differs little from a blank page: it must be there.
        EXPECT_LE(Testing::DifferingShare(*expected, *drawn), 0.02);
        EXPECT_GE(Testing::DifferingShare(*blank, *drawn), Testing::DifferingShare(*blank, *expected) / 2);
        COpenedCopy copy(Testing::ReadFileBytes(out));
        EXPECT_EQ(View(copy).Drawn(), 1);
        std::filesystem::remove(in);
        std::filesystem::remove(out);
    }
}

// The subtypes of the annotations pikepdf finds, one line per page.
constexpr const char* kSubtypesScript = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for page in pdf.pages:
    print(" ".join(str(a.get("/Subtype")) for a in page.obj.get("/Annots", [])))
)";

// The annotated inputs of tests/data and texlive manuals with links,
// flattened with every flatten bit: each page draws as the input does with
// its annotations, pikepdf finds none of those kinds left, and qpdf accepts
// the file. qpdf's own flattening of the same files is drawn beside ours;
// the shares are printed.
TEST(SplMrgFlattenPeerTest, FlattenedPagesDrawAsTheAnnotatedInput) {
    if (!Testing::HasRenderer(Testing::TRenderer::ePoppler) || !Testing::HasPython("pikepdf"))
        GTEST_SKIP() << "needs poppler-utils and python3-pikepdf";
    const std::filesystem::path data(CVRN_TEST_DATA_DIR);
    struct CFile {
        std::filesystem::path path;
        double share;
    };
    std::vector<CFile> files = {
        // pdftoppm draws none of its widgets, which are flattened here.
        {data / "fuzz" / "gtl_partcopy" / "every-annotation-kind-over-open-saves", 0.02},
        // Its file attachment has no appearance: pdftoppm draws a pushpin of
        // its own, the annotation model its paperclip icon.
        {data / "splmrg" / "annots.pdf", 0.02},
        {data / "pdfcopy" / "links.pdf", 0.005},
        {data / "splmrgforms" / "form.pdf", 0.005},
    };
    for (const char* manual : {"latex/hyperref/paper.pdf", "latex/geometry/geometry.pdf"})
        if (const auto path = std::filesystem::path("/usr/share/doc/texlive-doc") / manual; exists(path))
            files.push_back({path, 0.005});
    for (const auto& [file, share] : files) {
        SCOPED_TRACE(file.string());
        const std::string input = Testing::ReadFileBytes(file);
        ASSERT_FALSE(input.empty());
        const std::string ours = Flatten(input, CSplMrgCopier::kFlattenBits).bytes;
        ASSERT_FALSE(ours.empty());
        EXPECT_TRUE(Testing::QpdfAccepts(ours));
        const std::string stem = file.stem().string();
        const std::filesystem::path in = Saved(input, stem + "-in"), out = Saved(ours, stem + "-out"),
                                    peer = Saved(std::string(), stem + "-qpdf");
        Testing::Succeeds("qpdf --flatten-annotations=all '" + in.string() + "' '" + peer.string() + "'");
        std::istringstream subtypes(Testing::RunPython(kSubtypesScript, "'" + out.string() + "'"));
        for (std::string line; std::getline(subtypes, line);)
            for (const char* kind : {"/Square", "/Link", "/Widget", "/Text", "/Circle", "/FileAttachment"})
                EXPECT_EQ(line.find(kind), std::string::npos) << line;
        COpenedCopy copy(ours);
        ASSERT_TRUE(copy.opened);
        const int pages = std::min(copy.document.GetPageCount(), 3);
        for (int page = 1; page <= pages; ++page) {
            const auto expected = Poppler(in, page, ""), drawn = Poppler(out, page, "-hide-annotations"),
                       theirs = Poppler(peer, page, "-hide-annotations");
            ASSERT_TRUE(expected && drawn);
            EXPECT_LE(Testing::DifferingShare(*expected, *drawn), share) << "page " << page;
            if (theirs)
                std::cout << file.filename().string() << " page " << page << ": ours "
                          << Testing::DifferingShare(*expected, *drawn) << ", qpdf's "
                          << Testing::DifferingShare(*expected, *theirs) << ", ours against qpdf's "
                          << Testing::DifferingShare(*drawn, *theirs) << "\n";
        }
        for (const auto& path : {in, out, peer}) std::filesystem::remove(path);
    }
}

}  // namespace
}  // namespace PDF
