// Shadings and forms painted by the content generator, checked by peers
// (Debian packages qpdf, python3-pikepdf, poppler-utils, mupdf-tools): each
// fixture shading recreated through the factories draws as the page pikepdf
// writes with the source shading, and pikepdf reads before each painted form
// exactly the parameters the form depends on. Skipped without the tools.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

namespace PDFDOC {
namespace {

namespace fs = std::filesystem;
using namespace Testing;
using PDF::Testing::CLogCapture;
using PDF::Testing::Dict;

// Both ways of checking start from a new document that CNewPages holds: pages are painted into it
// through their generators, then closing it yields the bytes to inspect. For shadings, each source
// is wrapped from its fixture, rebuilt by Recreate and painted on a page of its own, and
// MeanDifference compares that page with a reference page drawn by the same renderer. For forms no
// pixels are compared; the page's operators are read back as text and must match line for line.
// Pages have to be finished before the close, and the bytes are read only after it.
constexpr double kPageSize = 200;

// The mean absolute difference of two rasters, as a share of full scale.
double MeanDifference(const PDF::Testing::CRaster& a, const PDF::Testing::CRaster& b) {
    // Rasters of unequal size, or without samples, count as wholly different, so they fail a limit
    // near zero. This also keeps the index within b and the divisor above zero.
    if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 1;
    double sum = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(a.rgb[i] - b.rgb[i]);
    // If every sample is off by 2 the result is 2 / 255, about 0.008; if every sample is off by 3
    // it is about 0.012. The limit of 0.01 used below lies between the two.
    return sum / (255.0 * static_cast<double>(a.rgb.size()));
}

// shading made anew in target from what its getters answer, its setters
// applied with the source's values.
ZAZ::CObjectPtr<DOC::IShading> Recreate(CDocument& target, CShading& source) {
    // The space is rebuilt in target first because all three branches hand it to their factory.
    const ZAZ::CObjectPtr<DOC::IColorSpace> space = RecreateColorSpace(target, source.GetColorSpace().Get());
    ZAZ::CObjectPtr<DOC::IShading> copy;
    // The kinds are told apart by cast, and the last branch takes whatever is left to be a
    // gradient. A further kind of shading needs its own branch ahead of that one.
    if (auto* mesh = dynamic_cast<CMeshShading*>(&source)) {
        // The mesh data is passed on as the source's stream, not decoded, so the bit widths and
        // the vertices per row must come from the same source or the data would be read
        // differently. No function is passed here, unlike in the other branches.
        const auto made = target.CreateMeshShading(
            mesh->GetMeshType(), space.Get(), mesh->GetBitsPerCoordinate(), mesh->GetBitsPerComponent(),
            mesh->GetBitsPerFlag(), mesh->GetVerticesPerRow(), mesh->GetStream().Get());
        ZAZ::CPoint min, max;
        DOC::CColor cmin, cmax;
        // The ranges are set only if the source answers that it has them; otherwise the four
        // values hold nothing worth copying.
        if (mesh->GetDecode(min, max, cmin, cmax)) made->SetDecode(min, max, cmin, cmax);
        copy = made.Get();
    } else if (auto* function = dynamic_cast<CFunctionBasedShading*>(&source)) {
        ZAZ::CRect domain;
        function->GetDomain(domain);
        copy = target
                   .CreateFunctionBasedShading(space.Get(), domain, function->GetMatrix(),
                                               Testing::Recreate(target, function->GetFunction()).Get())
                   .Get();
    } else {
        auto* gradient = dynamic_cast<CGradientShading*>(&source);
        ZAZ::CPoint p0, p1;
        gradient->GetCoordinates(p0, p1);
        // A value its getter leaves untouched reaches the factory as initialised here: radii of 0,
        // a domain from 0 to 1 and, below, no extension at either end.
        double r0 = 0, r1 = 0, t0 = 0, t1 = 1;
        gradient->GetRadii(r0, r1);
        gradient->GetDomain(t0, t1);
        bool e0 = false, e1 = false;
        gradient->GetExtend(e0, e1);
        copy = target
                   .CreateGradientShading(gradient->GetType(), space.Get(),
                                          Testing::Recreate(target, gradient->GetFunction()).Get(), p0, p1,
                                          r0, r1, t0, t1, e0, e1)
                   .Get();
    }
    // From here on the steps are common to all kinds. Background and bounding box are optional,
    // and setting them regardless would give the copy entries its source lacks.
    DOC::CColor background;
    if (source.GetBackground(background)) copy->SetBackground(background);
    ZAZ::CRect box;
    if (source.GetBoundingBox(box)) copy->SetBoundingBox(box);
    copy->SetAntiAlias(source.GetAntiAlias());
    return copy;
}

// A shading is found by its object number, looked up with generation 0.
struct CSource {
    std::string file;
    int number;
};

// The shadings of the fixtures, by file and object number: meshes.pdf's
// are of types 4, 5 (a lattice of 3 vertices a row), 6 and 7.
const std::vector<CSource> kShadings = {
    {"pdfdoc/shadings.pdf", 11}, {"pdfdoc/shadings.pdf", 13}, {"pdfdoc/shadings.pdf", 15},
    {"pdfdoc/shadings.pdf", 17}, {"pdfdoc/shadings.pdf", 19}, {"pdfdoc/shadings.pdf", 21},
    {"pdfdoc/meshes.pdf", 8},    {"pdfdoc/meshes.pdf", 17},   {"pdfdoc/meshes.pdf", 26},
    {"pdfdoc/meshes.pdf", 35},
};
// The Coons mesh whose colours come from a Function.
const CSource kMeshWithFunction = {"pdfdoc/meshes.pdf", 45};

// The reference document points into made, so made must stay declared first: members are
// initialised in the order of their declaration.
struct CNewPages {
    CNewDocument made;
    CDocument& document = *made.document;

    // A page of the fixtures' size painted by paint through its generator.
    void AddPage(const std::function<void(CContentGenerator&)>& paint) {
        const ZAZ::CObjectPtr<DOC::IPage> page =
            document.AppendNewPage(ZAZ::CRect(0, 0, kPageSize, kPageSize));
        {
            // The block ends the life of this reference to the generator before Finalize is called
            // on the page.
            const auto sink = page->GetContentGenerator(nullptr);
            paint(dynamic_cast<CContentGenerator&>(*sink));
        }
        page->Finalize();
    }
};

// The operator owns its parameters and is itself a temporary, gone once Append returns.
void PaintShading(CContentGenerator& generator, DOC::IShading* shading) {
    generator.Append(DOC::COperator(std::make_unique<DOC::CPaintShadingParams>(shading)));
}

TEST(ShadingPeer, RecreatedShadingsDrawAsTheirSources) {
    if (!PDF::Testing::HasPython("pikepdf") || !PDF::Testing::Succeeds("qpdf --version") ||
        !PDF::Testing::HasRenderer(PDF::Testing::TRenderer::eMutool) ||
        !PDF::Testing::HasRenderer(PDF::Testing::TRenderer::ePoppler))
        GTEST_SKIP() << "needs python3-pikepdf, qpdf, mupdf-tools and poppler-utils";
    CNewPages pages;
    // Each source document is kept here until after the new file is closed, since the copies were
    // made with streams and values taken from it. A fixture listed several times is opened once
    // per entry.
    std::vector<ZAZ::CObjectPtr<CDocument> > sources;
    for (const CSource& source : kShadings) {
        sources.push_back(OpenBytes(DataFile(source.file)));
        CDocument& document = *sources.back();
        const auto shading =
            document.CreateShading(document.GetFile()->GetObject(source.number, 0), &document, nullptr);
        ASSERT_NE(shading, nullptr) << source.file << " " << source.number;
        const auto copy = Recreate(pages.document, *shading);
        ASSERT_NE(copy, nullptr) << source.file << " " << source.number;
        // One page per shading, in list order: the comparison below relies on kShadings[i] being
        // on page i + 1.
        pages.AddPage([&](CContentGenerator& generator) { PaintShading(generator, copy.Get()); });
    }
    const std::string written = pages.made.Close();
    EXPECT_TRUE(PDF::Testing::QpdfAccepts(written));

    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const fs::path folder = fs::temp_directory_path() / ("cvrn-shadingpeer-" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (std::size_t i = 0; i < kShadings.size(); ++i) {
        const std::string reference = (folder / "reference.pdf").string();
        PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" +
                             DataPath("pdfdoc/shadings.py").string() + "' page '" +
                             DataPath(kShadings[i].file).string() + "' " +
                             std::to_string(kShadings[i].number) + " '" + reference + "'");
        const std::string peer = FileBytes(reference);
        ASSERT_FALSE(peer.empty());
        // Both pages of a pair go through the same renderer, so differences between the two
        // renderers do not count against the copy.
        for (const auto renderer : {PDF::Testing::TRenderer::ePoppler, PDF::Testing::TRenderer::eMutool}) {
            const auto ours = PDF::Testing::Render(renderer, written, static_cast<int>(i) + 1);
            const auto theirs = PDF::Testing::Render(renderer, peer);
            ASSERT_TRUE(ours && theirs) << PDF::Testing::RendererName(renderer);
            // A page the shading did not reach would be one colour.
            EXPECT_NE(std::adjacent_find(ours->rgb.begin(), ours->rgb.end(), std::not_equal_to<>()),
                      ours->rgb.end())
                << kShadings[i].file << " " << kShadings[i].number;
            EXPECT_LE(MeanDifference(*ours, *theirs), 0.01)
                << PDF::Testing::RendererName(renderer) << " " << kShadings[i].file << " "
                << kShadings[i].number;
        }
    }
    fs::remove_all(folder);
}

// The mesh with a Function gets no adapter: a page that paints what its
// document converts is written without it.
TEST(ShadingPeer, AMeshWithFunctionIsNotPainted) {
    CNewPages pages;
    const ZAZ::CObjectPtr<CDocument> source = OpenBytes(DataFile(kMeshWithFunction.file));
    PDF::Testing::CRecordingHandler handler;
    pages.AddPage([&](CContentGenerator& generator) {
        // Object 8 is the plain mesh that also stands in kShadings. It shows that the page is
        // still written with what could be converted.
        for (const int number : {8, kMeshWithFunction.number}) {
            const auto shading =
                source->CreateShading(source->GetFile()->GetObject(number, 0), source.Get(), &handler);
            if (shading != nullptr) PaintShading(generator, Recreate(pages.document, *shading).Get());
        }
    });
    // Comparing the whole list demands exactly one report: none for object 8, one for the mesh
    // with a Function.
    EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>{kNotImplemented});
    const ZAZ::CObjectPtr<CDocument> reread = OpenBytes(pages.made.Close());
    const PDF::CObjectPtr shadings = (*reread->GetPage(1)->GetResources(false))->GetEntry("Shading");
    // With a single entry made certain, the first value below is the painted shading, whatever
    // name it was given.
    ASSERT_EQ(shadings->GetSize(), 1);
    const PDF::CObjectPtr painted = shadings->GetValue(shadings->GetBegin());
    // Type 4 identifies object 8; a Coons mesh would be type 6.
    EXPECT_EQ(painted->GetEntry("ShadingType")->GetIntegerValue(), 4);
    EXPECT_EQ(painted->GetEntry("Function"), nullptr);
}

// ------------------------------------------------------------------ groups

// pikepdf's reading of page 1: one operator per line, its operands first.
constexpr const char* kParse = R"(
import sys, pikepdf
def text(o):
    if isinstance(o, pikepdf.Array):
        return '[' + ' '.join(text(e) for e in o) + ']'
    if isinstance(o, (int, float)) or type(o).__name__ == 'Decimal':
        return '%g' % float(o)
    return str(o)
pdf = pikepdf.open(sys.argv[1])
for operands, op in pikepdf.parse_content_stream(pdf.pages[0]):
    print(' '.join([text(o) for o in operands] + [str(op)]))
)";

TEST(GroupPeer, FormsArePaintedWithWhatTheyDependOn) {
    if (!PDF::Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs python3-pikepdf";
    CNewPages pages;
    CDocument& document = pages.document;
    PDF::CColorSpace* rgb = document.CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
    // Builds a form dictionary as an indirect object of the new file. Passing null leaves out
    // Group, which is what makes the plain form below a non-group one.
    const auto newForm = [&](const PDF::CObjectPtr& group) {
        const PDF::CObjectPtr object = document.GetFile()->CreateObject(0, 0, PDF::kNoObjectStream);
        object->SetValueObject(Dict({{"Type", PDF::CObjectPtr(new PDF::CNameObject("XObject"))},
                                     {"Subtype", PDF::CObjectPtr(new PDF::CNameObject("Form"))},
                                     {"BBox", PDF::CRect(0, 0, 50, 50)}}));
        if (group != nullptr) object->AddEntry("Group", group);
        return object;
    };
    // A new group: it depends on nothing.
    const ZAZ::CObjectPtr<DOC::ITransparencyGroup> newGroup = document.CreateTransparencyGroup(
        ZAZ::CRect(0, 0, 50, 50), ZAZ::CTransformMatrix(), rgb, DOC::ITransparencyGroup::eIsolated);
    CForm* made = &dynamic_cast<CForm&>(*newGroup);
    made->GetContentGenerator(nullptr);
    // Forms wrapped as read, in a recorded state.
    CGraphicsState state(&document);
    state.SetLineWidth(5);
    state.SetFillColorSpace(rgb);
    // The colour is filled in through the returned pointer. The middle component is not written
    // and is expected to read back as 0, giving "0.25 0 0.5 rg".
    DOC::CColor* fill = state.SetFillColor(nullptr);
    fill->m_components[0] = 0.25;
    fill->m_components[2] = 0.5;
    *state.SetDashPattern(1, 1) = 3;
    state.SetFillAlpha(0.5);
    // Names just the five parameters set above, so each operator expected before a form traces
    // back to one of those calls.
    const CGraphicsState::TParam dependency = CGraphicsState::eLineWidth | CGraphicsState::eFillColorSpace |
                                              CGraphicsState::eFillColor | CGraphicsState::eDashPattern |
                                              CGraphicsState::eFillAlpha;
    const ZAZ::CObjectPtr<CForm> group =
        new CForm(newForm(Dict({{"S", PDF::CObjectPtr(new PDF::CNameObject("Transparency"))}})).Get(),
                  &document, nullptr, state, false);
    // The parameters a group starts anew are masked out. Fill alpha is among them, which is why no
    // gs is expected before /X1 while the plain form gets one.
    group->SetContextDependency(dependency & ~CGraphicsState::eGroupInitial);
    const ZAZ::CObjectPtr<CForm> plain = new CForm(newForm(nullptr).Get(), &document, nullptr, state, true);
    plain->SetContextDependency(dependency);

    // Capturing must begin before the page is painted, as the two messages counted below arise
    // while the forms are appended.
    CLogCapture log;
    pages.AddPage([&](CContentGenerator& generator) {
        // The order of the forms is the order of the three blocks expected at the end. Save and
        // restore around each one keep its parameters from carrying over, so "5 w" has to appear
        // again for the third form.
        for (CForm* form : {made, group.Get(), plain.Get()}) {
            auto params = std::make_unique<DOC::CPaintGroupParams>(form);
            // Only the plain form gets a transparency of its own, so the message about it is
            // expected once and not for the two groups. It must be set before the parameters are
            // moved into the operator.
            if (form == plain.Get()) params->m_transparency.m_dAlpha = 0.5;
            generator.Append(DOC::COperator(DOC::COperator::eSave));
            generator.Append(DOC::COperator(std::move(params)));
            generator.Append(DOC::COperator(DOC::COperator::eRestore));
        }
    });
    EXPECT_EQ(log.Count("Non-group form XObject cannot be applied with non-default transparency parameters."),
              1);
    EXPECT_EQ(log.Count("Non-group form XObject must have the same knockout setting as the parent content."),
              1);

    const fs::path file = fs::temp_directory_path() / ("cvrn-grouppeer-" + std::to_string(getpid()) + ".pdf");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before Python opens it.
    std::ofstream(file, std::ios::binary) << pages.made.Close();
    // In the expected text the resource names share one count: X0, X1, then GS2 for the graphics
    // state, so the last form is X3.
    const std::string read = PDF::Testing::RunPython(kParse, "'" + file.string() + "'");
    fs::remove(file);
    // The state gives the dash, the line width and the colour; the plain
    // form also its alpha, which a group starts anew.
    EXPECT_EQ(read,
              "q\n/X0 Do\nQ\n"
              "q\n5 w\n[3] 1 d\n0.25 0 0.5 rg\n/X1 Do\nQ\n"
              "q\n/GS2 gs\n5 w\n[3] 1 d\n0.25 0 0.5 rg\n/X3 Do\nQ\n");
}

}  // namespace
}  // namespace PDFDOC
