// Annotations and destinations of the assembly layer read back by the peers:
// every factory's annotation placed on the pages of tests/data/gtl/
// geometry.pdf (four rotations, crop box at and off the origin), its entries
// read by pikepdf against the logical arguments mapped by the page's boxes
// and rotation, its appearance drawn by mutool inside its rectangle, mutool
// and pdftoppm agreeing on the pages, and the named destinations as pdfinfo
// lists them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gtl/gtl_support.h"
#include "pdfcopy/copier_support.h"
#include "python_support.h"
#include "render_support.h"
#include "zidive/annotation/pdffileattachmentannotation.h"
#include "zidive/annotation/pdffreetextannotation.h"
#include "zidive/annotation/pdflineannotation.h"
#include "zidive/annotation/pdflinkannotation.h"
#include "zidive/annotation/pdfpolyannotation.h"
#include "zidive/annotation/pdfshapeannotation.h"
#include "zidive/annotation/pdftextannotation.h"
#include "zidive/annotation/pdftextmarkupannotation.h"
#include "zidive/content/pdfpath.h"
#include "zidive/document/pdfembeddedfile.h"
#include "zidive/gtl/gtlpaint.h"

namespace PDF::GTL {
namespace {

using PDF::Testing::ReadFileBytes;
using Testing::CAssembly;
using Testing::Text;

const unsigned short* U16(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

std::string Saved(const std::string& bytes, const std::string& name) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("cvrn-gtlannots-" + std::to_string(getpid()) + "-" + name + ".pdf");
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

std::string List(std::initializer_list<double> values) {
    std::ostringstream text;
    text.precision(17);
    text << "[";
    for (const double value : values) text << value << ",";
    text << "]";
    return text.str();
}

CPaint Rgb(COutputDocument& output, double r, double g, double b, double opacity) {
    CPaint paint;
    DOC::CColor color;
    color.m_count = 3;
    color.m_components[0] = r;
    color.m_components[1] = g;
    color.m_components[2] = b;
    paint.SetDeviceColor(&output, color, opacity);
    return paint;
}

// One annotation made on each page, and what the script expects of it in
// logical coordinates: a Python dictionary of the kind's entries.
struct CSpec {
    using TMake = std::function<ZAZ::CObjectPtr<CAnnotation>(COutputDocument&, CPage&)>;
    using TAppearance = std::function<ZAZ::CObjectPtr<CGroup>(COutputDocument&)>;

    CSpec(TMake make, std::string expected, TAppearance appearance = {})
        : make(std::move(make)), expected(std::move(expected)), appearance(std::move(appearance)) {}

    TMake make;
    std::string expected;
    // The group given as appearance, when there is one.
    TAppearance appearance;
};

// The factories with their logical arguments; every markup kind strokes or
// paints in red at 0.8 so that its colour and opacity can be read back.
std::vector<CSpec> Specs(double stampRatio) {
    const auto red = [](COutputDocument& output) { return Rgb(output, 1, 0, 0, 0.8); };
    const auto stroke = [red](COutputDocument& output) {
        CStrokeParams params;
        params.m_paint = red(output);
        params.m_shape.m_dLineWidth = 2;
        return params;
    };
    const std::string colour = "'C': [1, 0, 0], 'CA': 0.8, ";
    const auto quads = [](double left, double bottom) {
        CQuadPointsBuffer buffer;
        buffer.push_back(ZAZ::CQuadPoints(ZAZ::CRect(left, bottom, left + 100, bottom + 12)));
        return buffer;
    };
    const std::string quadExpected = "'quads': [[20, 312, 120, 312, 20, 300, 120, 300]], ";
    std::vector<CSpec> specs = {
        {[=](COutputDocument& o, CPage&) {
             CStrokeParams s = stroke(o);
             s.m_shape.m_dashArray = {3, 2};
             CPaint interior = Rgb(o, 0, 0, 1, 1);
             return o.CreateSquareAnnotation(CRect(20, 30, 120, 80), &s, &interior);
         },
         "{'Subtype': '/Square', 'rect': [20, 30, 120, 80], " + colour +
             "'W': 2, 'D': [3, 2], 'IC': [0, 0, 1]}"},
        {[=](COutputDocument& o, CPage&) {
             CStrokeParams s = stroke(o);
             return o.CreateCircleAnnotation(CRect(150, 30, 230, 90), &s, nullptr);
         },
         "{'Subtype': '/Circle', 'rect': [150, 30, 230, 90], " + colour + "'W': 2}"},
        {[=](COutputDocument& o, CPage&) {
             CStrokeParams s = stroke(o);
             return o.CreateLineAnnotation({20, 120}, {120, 170}, &s);
         },
         "{'Subtype': '/Line', 'L': [20, 120, 120, 170], " + colour + "'W': 2}"},
        {[=](COutputDocument& o, CPage&) {
             CPath path;
             path.MoveTo(150, 120);
             path.LineTo(190, 160);
             path.LineTo(230, 120);
             CStrokeParams s = stroke(o);
             return o.CreatePolyLineAnnotation(path, &s);
         },
         "{'Subtype': '/PolyLine', 'Vertices': [150, 120, 190, 160, 230, 120], " + colour + "'W': 2}"},
        {[=](COutputDocument& o, CPage&) {
             CPath path;
             path.Rectangle(20, 200, 60, 40);
             CStrokeParams s = stroke(o);
             CPaint interior = Rgb(o, 0, 1, 0, 1);
             return o.CreatePolygonAnnotation(path, &s, &interior);
         },
         "{'Subtype': '/Polygon', 'Vertices': [20, 200, 80, 200, 80, 240, 20, 240], " + colour +
             "'W': 2, 'IC': [0, 1, 0]}"},
        {[=](COutputDocument& o, CPage&) {
             CPath path;
             path.MoveTo(150, 200);
             path.LineTo(170, 230);
             path.LineTo(190, 200);
             path.CloseSubpath();
             path.MoveTo(200, 200);
             path.LineTo(230, 240);
             CStrokeParams s = stroke(o);
             return o.CreateInkAnnotation(path, &s);
         },
         "{'Subtype': '/Ink', 'InkList': [[150, 200, 170, 230, 190, 200], [200, 200, 230, 240]], " + colour +
             "}"},
        {[=](COutputDocument& o, CPage&) {
             CPaint p = red(o);
             return o.CreateHighlightAnnotation(quads(20, 300), &p);
         },
         "{'Subtype': '/Highlight', " + quadExpected + colour + "}"},
        {[=](COutputDocument& o, CPage&) {
             CPaint p = red(o);
             return o.CreateUnderlineAnnotation(quads(20, 300), &p);
         },
         "{'Subtype': '/Underline', " + quadExpected + colour + "}"},
        {[=](COutputDocument& o, CPage&) {
             CPaint p = red(o);
             return o.CreateStrikeOutAnnotation(quads(20, 300), &p);
         },
         "{'Subtype': '/StrikeOut', " + quadExpected + colour + "}"},
        {[=](COutputDocument& o, CPage&) {
             CPaint p = red(o);
             return o.CreateSquigglyAnnotation(quads(20, 300), &p);
         },
         "{'Subtype': '/Squiggly', " + quadExpected + colour + "}"},
        {[](COutputDocument& o, CPage& page) {
             return o.CreateLinkAnnotation(CRect(150, 300, 230, 320), page.CreateFitDestination(false));
         },
         "{'Subtype': '/Link', 'link': [150, 300, 230, 320]}"},
        {[=](COutputDocument& o, CPage&) {
             return o.CreateLinkAnnotation(quads(20, 330),
                                           CActionURI::CreateNew(U16(u"https://example.org/")));
         },
         "{'Subtype': '/Link', 'quads': [[20, 342, 120, 342, 20, 330, 120, 330]]}"},
        {[=](COutputDocument& o, CPage&) {
             CPaint p = red(o);
             return o.CreateTextAnnotation({250, 100}, U16(u"a note"), &p);
         },
         "{'Subtype': '/Text', 'topleft': [250, 100], " + colour + "}"},
        {[=](COutputDocument& o, CPage&) {
             CStrokeParams s = stroke(o);
             CPaint p = Rgb(o, 1, 1, 0, 0.8);
             return o.CreateFreeTextAnnotation(CRect(250, 150, 340, 190), U16(u"free text"), &p, &s);
         },
         "{'Subtype': '/FreeText', 'rect': [250, 150, 340, 190], 'C': [1, 1, 0], 'CA': 0.8, 'W': 2}"},
        {[](COutputDocument& o, CPage&) {
             const double height = 40;
             return o.CreateStampAnnotation({20, 440}, &height, CStampAnnotation::eApproved);
         },
         "{'Subtype': '/Stamp', 'rect': " + List({20, 400, 20 + 40 * stampRatio, 440}) + "}"},
        {[](COutputDocument& o, CPage&) {
             const std::string data = "attached";
             const auto file = CEmbeddedFile::Create(PDF::Testing::Memory(data), nullptr, U16(u"a.txt"), -1,
                                                     nullptr, nullptr, U16(u"the file"), nullptr);
             CPaint p = Rgb(o, 1, 0, 0, 0.8);
             return o.CreateFileAttachmentAnnotation({250, 260}, file.Get(), &p);
         },
         "{'Subtype': '/FileAttachment', 'topleft': [250, 260], " + colour + "}"},
        {[](COutputDocument& o, CPage&) { return o.CreateCustomStampAnnotation(CRect(150, 400, 230, 440)); },
         "{'Subtype': '/Stamp', 'rect': [150, 400, 230, 440], 'Matrix': True}",
         [](COutputDocument& o) {
             const ZAZ::CObjectPtr<CGroup> group = o.CreateGroup(CRect(0, 0, 80, 40), false, false);
             group->AddContentStream(Text("0 1 0 rg 0 0 80 40 re f 1 0 0 rg 0 30 10 10 re f").Get(), false);
             return group;
         }},
    };
    return specs;
}

// Reads every page's annotations (pop-ups aside) against the expectations,
// mapping logical values by the page's boxes and rotation, and prints one
// line per difference; then the named destinations' raw coordinates.
constexpr const char* kEntriesScript = R"py(
import re, sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
specs = eval(open(sys.argv[2]).read())
def nums(a): return [float(v) for v in a]
def geometry(page):
    media = nums(page.MediaBox)
    crop = nums(page.obj.get('/CropBox', page.MediaBox))
    r = int(page.obj.get('/Rotate', 0))
    r = r % 360 if r % 90 == 0 else 0
    return r, max(crop[0], media[0]), max(crop[1], media[1]), min(crop[2], media[2]), min(crop[3], media[3])
def to_raw(page, x, y):
    r, L, B, R, T = geometry(page)
    return {0: (L + x, B + y), 90: (R - y, B + x), 180: (R - x, T - y), 270: (L + y, T - x)}[r]
def transform(page):
    r, L, B, R, T = geometry(page)
    return {0: [1, 0, 0, 1, L, B], 90: [0, 1, -1, 0, R, B], 180: [-1, 0, 0, -1, R, T], 270: [0, -1, 1, 0, L, T]}[r]
def points(page, values):
    out = []
    for i in range(0, len(values), 2): out += to_raw(page, values[i], values[i + 1])
    return out
def box(page, rect):
    corners = points(page, [rect[0], rect[1], rect[2], rect[3], rect[0], rect[3], rect[2], rect[1]])
    return [min(corners[0::2]), min(corners[1::2]), max(corners[0::2]), max(corners[1::2])]
def near(a, b): return len(a) == len(b) and all(abs(x - y) <= 1e-4 for x, y in zip(a, b))
def pairs(v): return sorted(zip(v[0::2], v[1::2]))
faults = []
for number, page in enumerate(pdf.pages, 1):
    annots = [a for a in page.obj.get('/Annots', []) if a.Subtype != '/Popup']
    if len(annots) != len(specs): faults.append('page %d: %d annotations' % (number, len(annots)))
    for a, spec in zip(annots, specs):
        where = 'page %d %s' % (number, spec['Subtype'])
        def check(name, ok):
            if not ok: faults.append(where + ' ' + name)
        check('Subtype', str(a.Subtype) == spec['Subtype'])
        rect = nums(a.Rect)
        if 'rect' in spec: check('Rect %s' % rect, near(rect, box(page, spec['rect'])))
        if 'link' in spec:
            # A link turned with its page keeps its area as quadrilaterals,
            # its rectangle their hull widened by 1.
            want = box(page, spec['link'])
            if '/QuadPoints' in a:
                q = nums(a.QuadPoints)
                corners = points(page, [spec['link'][i] for i in (0, 1, 2, 1, 2, 3, 0, 3)])
                check('QuadPoints %s' % q, near(sum(pairs(q), ()), sum(pairs(corners), ())))
                want = [want[0] - 1, want[1] - 1, want[2] + 1, want[3] + 1]
            check('Rect %s' % rect, near(rect, want))
        if 'topleft' in spec:
            x, y = to_raw(page, *spec['topleft'])
            check('corner of Rect %s' % rect, any(abs(x - cx) <= 1e-4 and abs(y - cy) <= 1e-4
                                                  for cx in (rect[0], rect[2]) for cy in (rect[1], rect[3])))
        if 'quads' in spec:
            q = nums(a.QuadPoints)
            want = [p for quad in spec['quads'] for p in pairs(points(page, quad))]
            check('QuadPoints %s' % q, len(q) == 8 * len(spec['quads']) and
                  all(near(w, g) for w, g in zip(want, [p for i in range(0, len(q), 8) for p in pairs(q[i:i + 8])])))
        if 'L' in spec: check('L', near(nums(a.L), points(page, spec['L'])))
        if 'Matrix' in spec:
            matrix = nums(a.AP.N.get('/Matrix', [1, 0, 0, 1, 0, 0]))
            check('appearance Matrix %s' % matrix, near(matrix, transform(page)))
        if 'Vertices' in spec: check('Vertices', near(nums(a.Vertices), points(page, spec['Vertices'])))
        if 'InkList' in spec:
            ink = [nums(s) for s in a.InkList]
            check('InkList', len(ink) == len(spec['InkList']) and
                  all(near(g, points(page, w)) for g, w in zip(ink, spec['InkList'])))
        if 'C' in spec: check('C', near(nums(a.get('/C', [])), spec['C']))
        if 'IC' in spec: check('IC', near(nums(a.get('/IC', [])), spec['IC']))
        if 'CA' in spec: check('CA', abs(float(a.get('/CA', 1)) - spec['CA']) <= 1e-4)
        bs, border = a.get('/BS'), a.get('/Border')
        width = float(bs.get('/W', 1)) if bs is not None else float(border[2]) if border is not None else 1
        dash = nums(bs.get('/D', [])) if bs is not None and bs.get('/S') == '/D' else \
            nums(border[3]) if border is not None and len(border) > 3 else []
        if 'W' in spec: check('border width %g' % width, abs(width - spec['W']) <= 1e-4)
        if 'D' in spec: check('border dash %s' % dash, near(dash, spec['D']))
        if spec['Subtype'] != '/Link':
            check('CreationDate', re.fullmatch(r"D:\d{14}(Z|[+-]\d\d'\d\d'?)", str(a.get('/CreationDate', ''))) is not None)
        else:
            check('no CreationDate', '/CreationDate' not in a)
for fault in faults: print(fault)
)py";

// The pixels mutool draws in colour (some channel more than 40 levels from
// another: the fixture's frame is gray) that lie outside every annotation
// rectangle of the page, grown by 2 pixels.
// Where an annotation may draw: its rectangle, and for one that does not turn
// with the page the rectangle turned by any quarter turn about its upper-left
// corner in page space, which viewers keep in place while they draw it
// upright.
void AddDrawingArea(std::vector<ZAZ::CRect>& areas, const CAnnotation& annotation) {
    const ZAZ::CRect rect = annotation.GetRect();
    areas.push_back(rect);
    if ((annotation.GetFlags() & CAnnotation::eFlagNoRotate) == 0) return;
    for (const int degrees : {90, 180, 270}) {
        ZAZ::CTransformMatrix turn(1, 0, 0, 1, -rect.left, -rect.top);
        ZAZ::CTransformMatrix rotation;
        rotation.Rotate(degrees);
        turn.RightMultiply(rotation);
        turn.RightMultiply(ZAZ::CTransformMatrix(1, 0, 0, 1, rect.left, rect.top));
        ZAZ::CRect turned = rect;
        turn.Transform(turned);
        areas.push_back(turned);
    }
}

// The page as placed: its transform and its crop box, logical.
struct CPlaced {
    CTransformMatrix toRaw;
    CRect crop;
    std::vector<ZAZ::CRect> rects;
};

struct CColoured {
    std::size_t outside = 0, all = 0;
};

CColoured ColouredOutside(const PDF::Testing::CRaster& raster, const CPlaced& page) {
    CTransformMatrix toShown = page.toRaw;
    toShown.Invert();
    const CRect& crop = page.crop;
    const std::vector<ZAZ::CRect>& rects = page.rects;
    std::vector<ZAZ::CRect> shown;
    for (ZAZ::CRect rect : rects) {
        toShown.ZAZ::CTransformMatrix::Transform(rect);
        shown.emplace_back(rect.left - 2, crop.top - rect.top - 2, rect.right + 2,
                           crop.top - rect.bottom + 2);
    }
    CColoured coloured;
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            const unsigned char* rgb = raster.At(x, y);
            const int spread = std::max({rgb[0], rgb[1], rgb[2]}) - std::min({rgb[0], rgb[1], rgb[2]});
            if (spread <= 40) continue;
            ++coloured.all;
            bool inside = false;
            for (const ZAZ::CRect& rect : shown)
                inside = inside || (x + 0.5 >= rect.left && x + 0.5 <= rect.right && y + 0.5 >= rect.bottom &&
                                    y + 0.5 <= rect.top);
            if (!inside) ++coloured.outside;
        }
    }
    return coloured;
}

// A page drawn by mutool or pdftoppm, each of the crop box (poppler draws
// the media box unless asked). The renderers are compared at 288 dpi, where
// the pixels their anti-aliasing of edges sets apart no longer reach 0.5 %.
constexpr int kCompareDpi = 288;

std::optional<PDF::Testing::CRaster> Drawn(const std::string& path, int number, bool mutool, int resolution) {
    const std::string ppm = path + ".ppm", page = std::to_string(number), dpi = std::to_string(resolution);
    const std::string command = mutool ? "mutool draw -q -r " + dpi + " -c rgb -o '" + ppm + "' '" + path +
                                             "' " + page + " 2>/dev/null"
                                       : "pdftoppm -cropbox -r " + dpi + " -f " + page + " -l " + page +
                                             " -singlefile '" + path + "' '" + path + "'";
    std::optional<PDF::Testing::CRaster> raster;
    if (PDF::Testing::Succeeds(command)) raster = PDF::Testing::ReadPPM(ppm);
    std::filesystem::remove(ppm);
    return raster;
}

bool HasPeers() {
    return PDF::Testing::HasPython("pikepdf") && PDF::Testing::Succeeds("qpdf --version") &&
           PDF::Testing::HasRenderer(PDF::Testing::TRenderer::eMutool) &&
           PDF::Testing::HasRenderer(PDF::Testing::TRenderer::ePoppler) &&
           PDF::Testing::Succeeds("pdfinfo -v 2>&1");
}

TEST(GtlAnnotationPeers, EveryFactoryIsPlacedByThePageTransformAndDrawnInsideItsRect) {
    if (!HasPeers()) GTEST_SKIP() << "needs pikepdf, qpdf, mupdf-tools and poppler-utils";
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    CInputDocument* input =
        assembly.AddInput(ReadFileBytes(std::filesystem::path(CVRN_TEST_DATA_DIR) / "gtl" / "geometry.pdf"));
    ASSERT_NE(input, nullptr);
    const double ratio = CStampAnnotation::GetAspectRatio(
        &output, CStampAnnotation::m_aPredefinedStampTextsEn[CStampAnnotation::eApproved]);
    const std::vector<CSpec> specs = Specs(ratio);
    std::vector<CPlaced> pages;
    std::vector<std::string> dests;
    for (int number = 1; number <= input->GetPageCount(); ++number) {
        CPage source(input->GetPage(number), input, eContentClosed);
        const ZAZ::CObjectPtr<CPage> copied = output.CopyPage(source, 0xA00);
        ASSERT_NE(copied, nullptr);
        CPage& page = *copied;
        for (const CSpec& spec : specs) {
            const ZAZ::CObjectPtr<CAnnotation> annotation = spec.make(output, page);
            ASSERT_NE(annotation, nullptr);
            const ZAZ::CObjectPtr<CGroup> group = spec.appearance ? spec.appearance(output) : nullptr;
            ASSERT_TRUE(page.AddAnnotation(annotation.Get(), group.Get()));
        }
        pages.push_back({page.GetLtoRTransform(), CRect(), {}});
        page.GetCropBox(pages.back().crop);
        for (int index = 0; index < page.GetCorePage().GetAnnotCount(); ++index)
            AddDrawingArea(pages.back().rects, *page.GetCorePage().GetAnnot(index));
        // A destination of each kind under a name of the page.
        const double x = 50, y = 60, zoom = 2;
        const CDestination destinations[] = {page.CreateXYZDestination(&x, &y, &zoom),
                                             page.CreateFitRDestination(ZAZ::CRect(10, 20, 110, 220))};
        for (int kind = 0; kind < 2; ++kind) {
            const std::string name = "p" + std::to_string(number) + (kind == 0 ? "xyz" : "fitr");
            const std::u16string wide(name.begin(), name.end());
            ASSERT_NE(output.CreateNamedDestination(U16(wide.c_str()), destinations[kind]), nullptr);
        }
        CObjectPtr px(new CRealObject(x)), py(new CRealObject(y));
        page.TransformLtoRPreservingNull(px, py);
        ZAZ::CRect fit(10, 20, 110, 220);
        page.GetLtoRTransform().ZAZ::CTransformMatrix::Transform(fit);
        char xyz[128], fitr[160];
        std::snprintf(xyz, sizeof xyz, "%d [ XYZ %g %g 2.00 ] \"p%dxyz\"", number, px->GetRealValue(),
                      py->GetRealValue(), number);
        std::snprintf(fitr, sizeof fitr, "%d [ FitR %g %g %g %g] \"p%dfitr\"", number, fit.left, fit.bottom,
                      fit.right, fit.top, number);
        dests.insert(dests.end(), {xyz, fitr});
        ASSERT_TRUE(output.AppendPage(page));
    }
    const std::string bytes = assembly.Close();
    ASSERT_FALSE(bytes.empty());
    const std::string path = Saved(bytes, "factories");
    EXPECT_TRUE(PDF::Testing::Succeeds("qpdf --check '" + path + "' >/dev/null"));

    std::string expected = "[";
    for (const CSpec& spec : specs) expected += spec.expected + ",\n";
    const std::string specPath = path + ".specs";
    std::ofstream(specPath) << expected << "]";
    EXPECT_EQ(PDF::Testing::RunPython(kEntriesScript, "'" + path + "' '" + specPath + "'"), "");

    for (std::size_t index = 0; index < pages.size(); ++index) {
        SCOPED_TRACE("page " + std::to_string(index + 1));
        const int number = static_cast<int>(index) + 1;
        const auto shown = Drawn(path, number, true, 72);
        ASSERT_TRUE(shown.has_value());
        const CColoured coloured = ColouredOutside(*shown, pages[index]);
        EXPECT_EQ(coloured.outside, 0u);
        EXPECT_GT(coloured.all, 10000u);
        const auto mutool = Drawn(path, number, true, kCompareDpi);
        const auto poppler = Drawn(path, number, false, kCompareDpi);
        ASSERT_TRUE(mutool.has_value() && poppler.has_value());
        EXPECT_LE(PDF::Testing::DifferingShare(*mutool, *poppler), 0.005);
    }

    // pdfinfo lists each name with its page and the raw coordinates.
    std::string listed;
    for (const char c : PDF::Testing::Output("pdfinfo -dests '" + path + "'"))
        if (c != ' ' || (!listed.empty() && listed.back() != ' ')) listed += c;
    for (const std::string& dest : dests)
        EXPECT_NE(listed.find(dest), std::string::npos) << dest << "\n" << listed;
    std::filesystem::remove(path);
    std::filesystem::remove(specPath);
}

// The subtypes of each page's /Annots in order.
constexpr const char* kAnnotsScript = R"py(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for page in pdf.pages:
    print(' '.join(str(a.Subtype) for a in page.obj.get('/Annots', [])))
)py";

TEST(GtlAnnotationPeers, AGroupRefusedAsAppearanceLeavesTheAnnotsAsTheyWere) {
    if (!PDF::Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs pikepdf";
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    for (const bool before : {false, true}) {
        const ZAZ::CObjectPtr<CPage> page = output.CreatePage(CRect(0, 0, 300, 300));
        ASSERT_TRUE(page->Rotate(90));
        if (before) {
            const auto link =
                output.CreateLinkAnnotation(CRect(10, 10, 50, 50), page->CreateFitDestination(false));
            ASSERT_TRUE(page->AddAnnotation(link.Get(), nullptr));
        }
        const ZAZ::CObjectPtr<CGroup> group = output.CreateGroup(CRect(0, 0, 80, 40), false, true);
        group->AddAnnot(CObjectPtr(new CDictionaryObject()), false);
        const auto stamp = output.CreateCustomStampAnnotation(CRect(100, 100, 180, 140));
        // Refused twice, as a host that retries would.
        EXPECT_FALSE(page->AddAnnotation(stamp.Get(), group.Get()));
        EXPECT_FALSE(page->AddAnnotation(stamp.Get(), group.Get()));
        ASSERT_TRUE(output.AppendPage(*page));
    }
    const std::string path = Saved(assembly.Close(), "refused");
    EXPECT_EQ(PDF::Testing::RunPython(kAnnotsScript, "'" + path + "'"), "\n/Link\n");
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace PDF::GTL
