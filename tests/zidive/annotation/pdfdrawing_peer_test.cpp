// Drawing annotations as Debian's tools see them: pages of every kind drawn
// alike by mutool and ghostscript, and like pages pikepdf writes from the
// annotations' entries with the path operators their appearances are
// defined by (tests/data/annotation/drawings.py); each appearance's ink
// inside its rectangle; the entries of the tests/data files and of pikepdf's
// fixture read as pikepdf reads them, and a change written as exactly the
// entry it changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "annotation/pdfapgenerator.h"
#include "annotation_support.h"
#include "drawing_support.h"
#include "python_support.h"
#include "render_support.h"
#include "tool_support.h"
#include "zidive/annotation/pdflineannotation.h"
#include "zidive/annotation/pdfpolyannotation.h"
#include "zidive/annotation/pdfshapeannotation.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

using Testing::Cmyk;
using Testing::Gray;
using Testing::Rgb;

const fs::path kData = fs::path(CVRN_TEST_DATA_DIR) / "annotation";

// Runs drawings.py with the data folder as its first argument, followed by a command word
// (reference, singles, make, keys or changed) and that command's paths. The result is what
// RunPython returns, which the tests parse or compare as text. Callers put the quotes around their
// own paths.
std::string Drawings(const std::string& arguments) {
    std::ifstream in(kData / "drawings.py");
    const std::string script{std::istreambuf_iterator<char>(in), {}};
    return Testing::RunPython(script, "'" + kData.string() + "' " + arguments);
}

// The rendering tests need all three tools and skip when one is missing. The tests that only
// compare entries ask for pikepdf alone.
bool HasPeers() {
    return Testing::HasPython("pikepdf") && Testing::HasRenderer(Testing::TRenderer::eMutool) &&
           Testing::HasRenderer(Testing::TRenderer::eGhostscript);
}

// The process id keeps parallel test processes apart. A folder that already exists is reused with
// its contents, so the users of this helper remove theirs when they finish.
fs::path WorkFolder(const char* name) {
    const fs::path folder =
        fs::path(::testing::TempDir()) / (std::string(name) + "-" + std::to_string(getpid()));
    fs::create_directories(folder);
    return folder;
}

// A file that cannot be opened gives an empty string and no error. The rendering test relies on
// this to notice that the script wrote no reference.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the bytes are on disk before an
// external tool is started on the path.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// ------------------------------------------------------------ the pages

// Each annotation made, given its appearance and stored on the page.
class CPages {
public:
    // The first page is made here so that Add has a companion to attach to from the start.
    CPages() { NewPage(); }
    // Moves m_pPage on to a new page at the end of the document. Annotations added earlier stay
    // where they are, and later calls of Add go to the new page.
    void NewPage() {
        CObjectPtr page = m_document.creator.GetPageTree()->CreatePage();
        page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 600, 600)));
        m_document.creator.GetPageTree()->AddPage(page, -1);
        m_pPage = m_document.creator.GetPageNew(page);
    }
    // The order matters. The annotation is attached to the page first, then setUp gives it its
    // values, then the appearance is drawn from those values, and Store writes the entries last.
    // Values changed through the returned reference afterwards would be in neither the appearance
    // nor the stored entries. The reference stays valid as long as the CPages object, because
    // m_made holds the annotation.
    template <class T>
    T& Add(const std::function<void(T&)>& setUp) {
        ZAZ::CObjectPtr<T> annotation(new T());
        m_pPage->AddAnnot(annotation.Get());
        setUp(*annotation);
        EXPECT_TRUE(annotation->CreateAppearance(eAnnotAPNormal, nullptr, false));
        annotation->Store(&m_document.creator);
        m_made.push_back(annotation.Get());
        return *annotation;
    }
    std::string Written() {
        m_document.creator.SetModified(true);
        return m_document.Written();
    }

private:
    Testing::CNewDocument m_document;
    CPage_new* m_pPage = nullptr;
    // Holds a counted pointer to each annotation for the life of the pages. Being declared after
    // m_document, it is released before the document is destroyed.
    std::vector<ZAZ::CObjectPtr<CAnnotation>> m_made;
};

// One colour per device space, in the order gray, RGB, CMYK, so an index taken modulo 3 walks
// through the spaces. kInteriors has the same order.
const CColor kColours[] = {Gray(0.3), Rgb(0.9, 0.1, 0.1), Cmyk(0.8, 0.2, 0, 0.1)};
const CColor kInteriors[] = {Gray(0.8), Rgb(0.2, 0.8, 0.9), Cmyk(0, 0.5, 0.9, 0)};
const double kDash[] = {4, 2};

// The colour repeats every 3 variants, the dash every 4 and the opacity every 5, so the
// combinations keep changing. Variant 9 meets all of them at once: gray, dashed and half
// transparent. Variant 4 is RGB, solid and half transparent.
void Style(CMarkupAnnotation& annotation, int variant, double width) {
    annotation.SetColor(kColours[variant % 3]);
    annotation.GetBorder()->SetWidth(width);
    if (variant % 4 == 1) annotation.GetBorder()->SetDashPattern(kDash, 2);
    if (variant % 5 == 4) annotation.SetOpacity(0.5);
}

void AddShapes(CPages& pages) {
    for (int variant = 0; variant < 12; ++variant) {
        // Six columns 95 apart in two rows 90 apart: variant 7 is column 1 of row 1, at x = 115
        // and y = 510.
        const double x = 20 + 95 * (variant % 6), y = 420 + 90 * (variant / 6);
        pages.Add<CSquareAnnotation>([&](CSquareAnnotation& square) {
            square.SetRect(CRect(x, y, x + 80, y + 60));
            Style(square, variant, 1 + variant % 3);
            // The index is one ahead of the outline's, so fill and outline come from different
            // colour spaces: variant 0 has a gray outline and an RGB fill. Variants 2, 5, 8 and 11
            // get no fill.
            if (variant % 3 != 2) square.SetInteriorColor(kInteriors[(variant + 1) % 3]);
            // The four distances all differ, so an inset applied to the wrong side shifts the
            // drawing visibly instead of cancelling out.
            if (variant % 2 == 1) square.SetRectangleDistance(ZAZ::CRect(3, 5, 7, 2));
        });
        pages.Add<CCircleAnnotation>([&](CCircleAnnotation& circle) {
            // The circles sit 200 below the squares. Even variants are 80 by 60 and odd ones 80 by
            // 85, so the ellipses are wider than high in one case and higher than wide in the
            // other.
            circle.SetRect(CRect(x, y - 200, x + 80, y - 200 + (variant % 2 == 0 ? 60 : 85)));
            Style(circle, variant, 1 + variant % 3);
            if (variant % 3 != 1) circle.SetInteriorColor(kInteriors[variant % 3]);
            if (variant % 4 == 3) circle.SetRectangleDistance(ZAZ::CRect(4, 4, 4, 4));
            // Variants 0 to 3 keep a plain border. From 4 on the border is cloudy, with intensity
            // 1 for even variants and 2 for odd ones.
            if (variant >= 4)
                circle.SetBorderEffect(CAnnotBorderEffect(CAnnotBorderEffect::eCloudy, 1 + variant % 2));
        });
    }
    // Outline only, fill only, and the largest cloud of the page.
    pages.Add<CSquareAnnotation>([](CSquareAnnotation& square) {
        square.SetRect(CRect(20, 20, 200, 180));
        square.SetColor(Rgb(0, 0, 0.5));
        square.GetBorder()->SetWidth(5);
    });
    pages.Add<CCircleAnnotation>([](CCircleAnnotation& circle) {
        circle.SetRect(CRect(220, 20, 580, 200));
        circle.SetInteriorColor(Rgb(1, 0.9, 0.5));
        circle.SetColor(Gray(0));
        circle.GetBorder()->SetWidth(2);
        circle.SetBorderEffect(CAnnotBorderEffect(CAnnotBorderEffect::eCloudy, 2));
    });
}

void AddLines(CPages& pages) {
    // Every ending at both ends of lines left to right, slanted, and right
    // to left.
    for (int kind = 0; kind < 10; ++kind) {
        // The loop counter is used directly as the enum value, so the ten endings must be numbered
        // 0 to 9 without gaps. A new ending would need a higher bound here and in AddPolylines,
        // and a narrower step, since the last column already reaches x = 582 of 600.
        const auto ending = static_cast<CAnnotation::TLineEnding>(kind);
        const double x = 20 + 58 * kind;
        for (int row = 0; row < 3; ++row) {
            pages.Add<CLineAnnotation>([&](CLineAnnotation& line) {
                Style(line, kind + row, 1 + row);
                line.SetStartPointEnding(ending);
                line.SetEndPointEnding(ending);
                // The slanted row has no interior colour, so the endings are also drawn without a
                // fill.
                if (row != 1) line.SetInteriorColor(kInteriors[(kind + row) % 3]);
                if (row == 0) line.SetLine(x, 560, x + 40, 560);
                if (row == 1) line.SetLine(x, 450, x + 35, 500);
                if (row == 2) line.SetLine(x + 40, 390, x, 370);
            });
        }
    }
    // Leader lines of both signs with extension and offset, and a caption.
    for (int row = 0; row < 4; ++row) {
        pages.Add<CLineAnnotation>([&](CLineAnnotation& line) {
            Style(line, row, 1);
            // Even rows rise by 40 and odd rows are level. The sign of the leader lines changes
            // after row 1, so each sign is seen on a sloped and on a level line.
            line.SetLine(40 + 140 * row, 200, 160 + 140 * row, 240 - 40 * (row % 2));
            line.SetLL(row < 2 ? 25 : -25);
            line.SetLLE(row % 2 == 0 ? 6 : 0);
            line.SetLLO(4);
            line.SetCaption(true);
            line.SetStartPointEnding(CAnnotation::eLineEndingOpenArrow);
        });
        pages.Add<CLineAnnotation>([&](CLineAnnotation& line) {
            Style(line, row + 1, 2);
            // Even rows are vertical and odd rows lean 20 to the right. The offset set below runs
            // from 0 to 3, so no offset at all is covered too.
            line.SetLine(60 + 130 * row, 60, 60 + 130 * row + 20 * (row % 2), 140);
            line.SetLL(row % 2 == 0 ? 15 : -15);
            line.SetLLE(5);
            line.SetLLO(row);
            line.SetEndPointEnding(CAnnotation::eLineEndingClosedArrow);
            line.SetInteriorColor(kInteriors[row % 3]);
        });
    }
}

// The values are x and y in turn, so the list needs an even length: four numbers make a stroke of
// two points.
CInkAnnotation::TStroke Stroke(const std::vector<double>& values) {
    CInkAnnotation::TStroke stroke;
    for (const double v : values) stroke.push_back(v);
    return stroke;
}

void AddPaths(CPages& pages) {
    for (int variant = 0; variant < 6; ++variant) {
        const double x = 20 + 95 * variant;
        pages.Add<CPolygonAnnotation>([&](CPolygonAnnotation& polygon) {
            Style(polygon, variant, 1 + variant % 3);
            if (variant % 3 != 0) polygon.SetInteriorColor(kInteriors[variant % 3]);
            // Naming std::pair in the first element fixes the type of the whole list; without it
            // the compiler could not deduce a type from the bare braces that follow.
            for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {70.0, 10.0}, {60.0, 70.0}, {20.0, 50.0}})
                polygon.AddVertex(x + dx, 500 + dy);
        });
        pages.Add<CInkAnnotation>([&](CInkAnnotation& ink) {
            Style(ink, variant, 1 + variant);
            // The three strokes cover different shapes of input: a zigzag of five points, a single
            // segment, and a stroke whose first two points are only about 0.22 apart.
            ink.AddVerticesToInkList(Stroke({x, 150, x + 20, 200, x + 40, 160, x + 50, 230, x + 70, 170}));
            ink.AddVerticesToInkList(Stroke({x + 5, 100, x + 60, 110}));
            ink.AddVerticesToInkList(Stroke({x + 10, 60, x + 10.2, 60.1, x + 40, 80, x + 70, 50}));
            // No rectangle is set for the ink, so it is worked out here, after the border width
            // and all strokes are in place. Called earlier, it would miss the strokes added later.
            ink.AdjustBoundingBox();
        });
    }
}

// Every ending at both ends of a polyline.
void AddPolylines(CPages& pages) {
    for (int kind = 0; kind < 10; ++kind) {
        const double x = 20 + 58 * kind;
        pages.Add<CPolyLineAnnotation>([&](CPolyLineAnnotation& polyline) {
            Style(polyline, kind, 1 + kind % 2);
            polyline.SetStartPointEnding(static_cast<CAnnotation::TLineEnding>(kind));
            polyline.SetEndPointEnding(static_cast<CAnnotation::TLineEnding>(kind));
            if (kind % 2 == 0) polyline.SetInteriorColor(kInteriors[kind % 3]);
            // The points rise and fall steeply, so the endings at the two ends point in different
            // directions. The row lies between y = 330 and 378, clear of the ink strokes below and
            // the polygons above on the same page.
            for (const auto& [dx, dy] : {std::pair{8.0, 0.0}, {20.0, 48.0}, {32.0, 8.0}, {44.0, 44.0}})
                polyline.AddVertex(x + dx, 330 + dy);
        });
    }
}

// Makes exactly three pages: shapes, lines, then paths together with polylines. The rendering test
// counts its pages up to 3, so a page added here has to be added there as well.
std::string DrawingPages() {
    CPages pages;
    AddShapes(pages);
    pages.NewPage();
    AddLines(pages);
    pages.NewPage();
    AddPaths(pages);
    AddPolylines(pages);
    return pages.Written();
}

// Whether some pixel next to (x, y) of other (or that one) is within 16
// levels of p in every channel.
bool HasNear(const unsigned char* p, const Testing::CRaster& other, int x, int y) {
    // Looks at the 3 by 3 block around the point, leaving out positions beyond the border. The
    // limit is inclusive and each channel must meet it: 100 against 116 is near, 100 against 117
    // is not.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= other.width || ny >= other.height) continue;
            const unsigned char* q = other.At(nx, ny);
            if (std::abs(p[0] - q[0]) <= 16 && std::abs(p[1] - q[1]) <= 16 && std::abs(p[2] - q[2]) <= 16)
                return true;
        }
    return false;
}

// The share of pixels more than 16 levels apart; with near, a pixel counts
// only when no neighbour of it in the other raster is close either (in both
// directions): two rasterisers put the edge pixels of a stroke otherwise.
double Share(const std::optional<Testing::CRaster>& one, const std::optional<Testing::CRaster>& other,
             bool near = false) {
    // A failed rendering or a different size counts as wholly different. The result 1 then breaks
    // the callers' limit, where 0 would let a missing picture pass.
    if (!one || !other || one->width != other->width || one->height != other->height) return 1;
    if (!near) return Testing::DifferingShare(*one, *other);
    // Both directions are needed. A thin stroke found only in the other raster would go unseen
    // from this side, because the white pixel here still finds white neighbours there; looking
    // from the other raster back finds it.
    std::size_t apart = 0;
    for (int y = 0; y < one->height; ++y)
        for (int x = 0; x < one->width; ++x)
            apart += !HasNear(one->At(x, y), *other, x, y) || !HasNear(other->At(x, y), *one, x, y);
    // The width is widened to double before the product, so the pixel count is not computed in
    // int.
    return static_cast<double>(apart) / (static_cast<double>(one->width) * one->height);
}

// A page drawn without antialiasing, by mutool or by ghostscript with its
// plain CMYK conversion (1 - min(1, c + k) and so on, as mutool's) and
// without widening fills to every pixel they touch: the two rasterisers then
// differ only in which of two neighbouring pixels an edge takes.
std::optional<Testing::CRaster> Plain(bool mutool, const std::string& bytes, int page) {
    // Both tools work on files, so the bytes are written to a folder of their own that is removed
    // again whether or not the command succeeds. At 72 dpi one pixel is one page unit.
    const fs::path folder = WorkFolder("drawing-plain");
    const std::string pdf = (folder / "in.pdf").string(), ppm = (folder / "out.ppm").string();
    WriteFile(pdf, bytes);
    const std::string number = std::to_string(page);
    const std::string command =
        mutool ? "mutool draw -q -A 0 -r 72 -c rgb -o '" + ppm + "' '" + pdf + "' " + number
               : "gs -q -dNOPAUSE -dBATCH -dSAFER -dUseFastColor=true -sDEVICE=ppmraw -r72 -dFirstPage=" +
                     number + " -dLastPage=" + number + " -o '" + ppm + "' -c '0 0 .setfilladjust2' -f '" +
                     pdf + "'";
    // Stays empty when the command fails, which Share then reports as entirely different.
    std::optional<Testing::CRaster> raster;
    if (Testing::Succeeds(command)) raster = Testing::ReadPPM(ppm);
    fs::remove_all(folder);
    return raster;
}

// Two comparisons are made for each page. Our file is drawn by both renderers without antialiasing
// and compared with a tolerance of one pixel, since they place edges differently. Then each
// renderer draws our file and the reference, compared without that tolerance because the same
// rasteriser should place the same edge alike.
TEST(DrawingPeer, PagesRenderAlikeAndLikeTheirPathListings) {
    if (!HasPeers()) GTEST_SKIP() << "pikepdf, mutool or gs is missing";
    const fs::path folder = WorkFolder("drawing-pages");
    const std::string bytes = DrawingPages();
    ASSERT_TRUE(Testing::QpdfAccepts(bytes));
    WriteFile(folder / "ours.pdf", bytes);
    // The script's output is not looked at. Success is judged by whether the reference file can be
    // read back with content.
    Drawings("reference '" + (folder / "ours.pdf").string() + "' '" + (folder / "reference.pdf").string() +
             "'");
    const std::string expected = ReadFile(folder / "reference.pdf");
    ASSERT_FALSE(expected.empty());
    for (int page = 1; page <= 3; ++page) {
        // A page of 600 by 600 units has 360000 pixels at this resolution, so the limit of 0.005
        // allows 1800 of them to differ.
        const double alike = Share(Plain(true, bytes, page), Plain(false, bytes, page), true);
        EXPECT_LE(alike, 0.005) << "page " << page;
        RecordProperty("page" + std::to_string(page) + "_mutool_gs", std::to_string(alike));
        // Each renderer as it draws by default, ours against the listing.
        for (const Testing::TRenderer renderer :
             {Testing::TRenderer::eMutool, Testing::TRenderer::eGhostscript}) {
            const double share = Share(Testing::Render(renderer, bytes, page, 72),
                                       Testing::Render(renderer, expected, page, 72));
            EXPECT_LE(share, 0.005) << "page " << page << " " << Testing::RendererName(renderer);
            RecordProperty("page" + std::to_string(page) + "_" + Testing::RendererName(renderer) + "_listing",
                           std::to_string(share));
        }
    }
    fs::remove_all(folder);
}

// The pixel box of what is drawn on a page rendered at 72 dpi, in page
// coordinates (left, bottom, right, top); empty when nothing is.
std::optional<ZAZ::CRect> InkBox(const Testing::CRaster& raster) {
    // The box starts inside out, so the first inked pixel sets all four sides. If right is still
    // -1 at the end, no pixel was inked.
    int left = raster.width, right = -1, top = raster.height, bottom = -1;
    for (int y = 0; y < raster.height; ++y)
        for (int x = 0; x < raster.width; ++x) {
            const unsigned char* p = raster.At(x, y);
            // The darkest channel decides, so a light but saturated colour counts as ink: 255,
            // 255, 128 does, while 250, 250, 250 is taken as paper.
            if (std::min({p[0], p[1], p[2]}) >= 245) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (right < 0) return std::nullopt;
    // Raster rows count down from the top while page coordinates count up, so the rows are turned
    // over. With a height of 600, ink in rows 100 to 149 gives bottom 450 and top 500. Right and
    // top are the outer edges of their last pixels, hence the added 1 for right.
    return ZAZ::CRect(left, raster.height - 1 - bottom, right + 1, raster.height - top);
}

TEST(DrawingPeer, InkStaysInsideTheRectangle) {
    if (!HasPeers()) GTEST_SKIP() << "pikepdf, mutool or gs is missing";
    const fs::path folder = WorkFolder("drawing-singles");
    const std::string bytes = DrawingPages();
    WriteFile(folder / "ours.pdf", bytes);
    // The script writes files named by serial number into the folder and returns pairs of page and
    // serial, which the loop below reads until they run out.
    std::istringstream listed(
        Drawings("singles '" + (folder / "ours.pdf").string() + "' '" + folder.string() + "'"));
    // The rectangles in the order of the files.
    std::vector<CRect> rects;
    {
        // The rectangles are read from the written bytes and not from the objects that made them.
        // They are copied out, so the reopened document can close at the end of this block. The
        // serial numbers are used as indices into this list, so both must follow the same order.
        Testing::CUpdatedDocument reopened(bytes);
        ASSERT_TRUE(reopened.opened);
        Testing::ForEachAnnotation(reopened.document, [&rects](int, int, CAnnotation& annotation) {
            rects.push_back(annotation.GetRect());
        });
    }
    int checked = 0;
    // The listed page counts from 0 and the renderer's from 1, hence page + 1 below. The counter
    // is raised in the loop header, so an annotation without ink, which leaves by continue, is
    // counted too.
    for (int page = 0, serial = 0; listed >> page >> serial; ++checked) {
        // Stops the test before an unexpected serial number could index past the end of rects.
        ASSERT_LT(static_cast<std::size_t>(serial), rects.size());
        const auto raster = Testing::Render(
            Testing::TRenderer::eMutool, ReadFile(folder / (std::to_string(serial) + ".pdf")), page + 1, 72);
        ASSERT_TRUE(raster.has_value()) << serial;
        const std::optional<ZAZ::CRect> box = InkBox(*raster);
        if (!box) continue;
        const CRect& rect = rects[serial];
        // Ink may go one unit beyond the rectangle, and the bound is then rounded outwards to a
        // whole pixel. A left edge of 20.5 allows ink from 19, and a right edge of 100.5 allows it
        // up to 102.
        EXPECT_GE(box->left, std::floor(rect.left - 1)) << serial << " " << Testing::Corners(rect);
        EXPECT_GE(box->bottom, std::floor(rect.bottom - 1)) << serial << " " << Testing::Corners(rect);
        EXPECT_LE(box->right, std::ceil(rect.right + 1)) << serial << " " << Testing::Corners(rect);
        EXPECT_LE(box->top, std::ceil(rect.top + 1)) << serial << " " << Testing::Corners(rect);
    }
    // Without this check, empty or shortened script output would pass, as the loop would simply
    // end early.
    EXPECT_EQ(static_cast<std::size_t>(checked), rects.size());
    fs::remove_all(folder);
}

// ---------------------------------------------------------- the entries

std::string G(double value) {
    // Six significant digits without trailing zeros, so 7 prints as 7 and 0.5 as 0.5. The text is
    // compared with the script's, so both sides must format numbers alike.
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Puts commas between the values only. A count of 0 gives an empty text, so a colour with no
// components is listed as a bare "C=".
std::string Join(const double* values, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i > 0 ? "," : "") + G(values[i]);
    return text;
}

std::string Join(const ZAZ::CBasicArray<double>& values) {
    return Join(values.begin(), values.size());
}

// The enum value is the index into the table of names, so the table has to keep the order of the
// enum.
std::string Endings(CAnnotation::TLineEnding start, CAnnotation::TLineEnding end) {
    return std::string(g_aLineEndingStrings[start]) + "," + g_aLineEndingStrings[end];
}

// The entries as drawings.py lists them, in its order.
std::string Listing(CAnnotation& annotation) {
    // The map only collects the values. It sorts by key, so the printed order comes from the list
    // of keys at the end and not from here.
    std::map<std::string, std::string> entries;
    entries["C"] = Join(annotation.GetColor().m_components, annotation.GetColor().m_count);
    if (auto* line = dynamic_cast<CLineAnnotation*>(&annotation)) {
        const double l[] = {line->GetStartPoint().x, line->GetStartPoint().y, line->GetEndPoint().x,
                            line->GetEndPoint().y};
        entries["L"] = Join(l, 4);
        entries["LE"] = Endings(line->GetStartPointEnding(), line->GetEndPointEnding());
        entries["IC"] = Join(line->GetInteriorColor().m_components, line->GetInteriorColor().m_count);
        entries["LL"] = G(line->GetLL());
        entries["LLE"] = G(line->GetLLE());
        entries["LLO"] = G(line->GetLLO());
        entries["Cap"] = line->GetCaption() ? "true" : "false";
        entries["CP"] = std::string(line->GetCaptionStyle().ToStringView());
        const double co[] = {line->GetCaptionOffset().x, line->GetCaptionOffset().y};
        entries["CO"] = Join(co, 2);
    } else if (auto* poly = dynamic_cast<CPolybaseAnnotation*>(&annotation)) {
        // Polygons and polylines share vertices and interior colour through their base class; the
        // endings are added only when the inner cast finds a polyline.
        entries["Vertices"] = Join(poly->GetVertices());
        entries["IC"] = Join(poly->GetInteriorColor().m_components, poly->GetInteriorColor().m_count);
        if (auto* polyline = dynamic_cast<CPolyLineAnnotation*>(poly))
            entries["LE"] = Endings(polyline->GetStartPointEnding(), polyline->GetEndPointEnding());
    } else if (auto* ink = dynamic_cast<CInkAnnotation*>(&annotation)) {
        // Strokes are separated by semicolons and an empty stroke adds nothing between them, so
        // two empty strokes in a row show as three semicolons.
        std::string list;
        for (int i = 0; i < ink->GetInkList().size(); ++i)
            list += (i > 0 ? ";" : "") + Join(*ink->GetInkList()[i]);
        entries["InkList"] = list;
    } else if (auto* shape = dynamic_cast<CShapeAnnotation*>(&annotation)) {
        const ZAZ::CRect& d = shape->GetRectangleDistance();
        // Copied into the order left, bottom, right, top, in which the listing prints the
        // distances.
        const double rd[] = {d.left, d.bottom, d.right, d.top};
        entries["RD"] = Join(rd, 4);
        entries["IC"] = Join(shape->GetInteriorColor().m_components, shape->GetInteriorColor().m_count);
        if (auto* circle = dynamic_cast<CCircleAnnotation*>(shape)) {
            const auto& effect = circle->GetBorderEffect();
            // A dash stands for a circle without a border effect, which keeps that case apart from
            // an effect of intensity 0.
            entries["BE"] = effect ? std::to_string(effect->m_eEffect) + "," + G(effect->m_dIntensity) : "-";
        }
    } else {
        // Other kinds of annotation give an empty text, which OurListing takes as a sign to leave
        // them out.
        return "";
    }
    std::string text;
    // Only keys collected for this kind are printed, but a collected key is printed even when its
    // value is empty. A new entry needs its key in this list as well, or it is dropped without
    // notice.
    for (const char* key :
         {"C", "L", "LE", "IC", "LL", "LLE", "LLO", "Cap", "CP", "CO", "Vertices", "InkList", "BE", "RD"})
        if (entries.count(key) != 0) text += std::string(text.empty() ? "" : " ") + key + "=" + entries[key];
    return text;
}

// Gives one line per drawing annotation: page, index, subtype and entries. A file that does not
// open gives the words "not opened", which cannot be confused with an empty listing of a file that
// has no drawings.
std::string OurListing(const std::string& bytes) {
    Testing::CUpdatedDocument file(bytes);
    if (!file.opened) return "not opened";
    std::string text;
    Testing::ForEachAnnotation(file.document, [&text](int page, int index, CAnnotation& annotation) {
        const std::string listed = Listing(annotation);
        if (!listed.empty())
            text += std::to_string(page) + " " + std::to_string(index) + " " +
                    std::string(annotation.GetSubtype().ToStringView()) + " " + listed + "\n";
    });
    return text;
}

TEST(DrawingPeer, EntriesReadAsPikepdfReadsThem) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "pikepdf is missing";
    const fs::path folder = WorkFolder("drawing-entries");
    Drawings("make '" + (folder / "fixture.pdf").string() + "'");
    std::vector<fs::path> files = {folder / "fixture.pdf"};
    // Adds the PDF files below the data folder, leaving out paths that contain /fuzz/.
    for (const auto& entry : fs::recursive_directory_iterator(CVRN_TEST_DATA_DIR))
        if (entry.path().extension() == ".pdf" && entry.path().string().find("/fuzz/") == std::string::npos)
            files.push_back(entry.path());
    std::string ours, arguments;
    int listed = 0;
    for (const fs::path& file : files) {
        const std::string listing = OurListing(ReadFile(file));
        // Files the library does not open are left out on both sides, since their paths are not
        // passed to the script either.
        if (listing == "not opened") continue;
        listed += static_cast<int>(std::count(listing.begin(), listing.end(), '\n'));
        // The script gets the paths in the order in which our text is built, so the order of the
        // directory walk does not affect the comparison.
        ours += "== " + file.string() + "\n" + listing;
        arguments += " '" + file.string() + "'";
    }
    EXPECT_EQ(ours, Drawings("keys" + arguments));
    RecordProperty("annotations", listed);
    // Two empty listings would also be equal. The lower bound makes sure that annotations were
    // really compared; the fixture alone has eight.
    EXPECT_GE(listed, 8);
    fs::remove_all(folder);
}

TEST(DrawingPeer, AChangeWritesExactlyItsEntry) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "pikepdf is missing";
    const fs::path folder = WorkFolder("drawing-changes");
    const fs::path source = folder / "fixture.pdf", output = folder / "changed.pdf";
    Drawings("make '" + source.string() + "'");
    // One change per annotation of the fixture, in its order, and the entry
    // it shows in.
    const std::vector<std::pair<std::function<void(CAnnotation&)>, const char*>> changes = {
        {[](CAnnotation& a) { dynamic_cast<CLineAnnotation&>(a).SetLL(7); }, "LL"},
        {[](CAnnotation& a) { dynamic_cast<CLineAnnotation&>(a).SetCaptionStyle("Inline"); }, "CP"},
        {[](CAnnotation& a) { dynamic_cast<CPolygonAnnotation&>(a).AddVertex(9, 9); }, "Vertices"},
        {[](CAnnotation& a) {
             dynamic_cast<CPolyLineAnnotation&>(a).SetStartPointEnding(CAnnotation::eLineEndingSquare);
         },
         "LE"},
        {[](CAnnotation& a) {
             dynamic_cast<CInkAnnotation&>(a).AddVerticesToInkList(Stroke({1, 1}));
         },
         "InkList"},
        {[](CAnnotation& a) { dynamic_cast<CSquareAnnotation&>(a).SetRectangleDistance(ZAZ::CRect()); },
         "RD"},
        {[](CAnnotation& a) { dynamic_cast<CCircleAnnotation&>(a).SetInteriorColor(Gray(0.5)); }, "IC"},
        {[](CAnnotation& a) { dynamic_cast<CCircleAnnotation&>(a).SetBorderEffect(std::nullopt); }, "BE"},
    };
    std::string expected;
    {
        Testing::CAnnotatedDocument file(ReadFile(source));
        ASSERT_TRUE(file.opened);
        // The counts must match before the loop, which uses the annotation's index to pick its
        // change.
        ASSERT_EQ(file.Count(), static_cast<int>(changes.size()));
        for (int index = 0; index < file.Count(); ++index) {
            changes[index].first(*file.Annot(index));
            // Store takes a null creator here, whereas the annotations of CPages are stored with
            // the creator of their new document.
            file.Annot(index)->Store(nullptr);
            // One line per change with page, index and key: the fifth annotation gives "0 4
            // InkList". The page is 0 throughout because the fixture's annotations are all
            // expected on its first page.
            expected += "0 " + std::to_string(index) + " " + changes[index].second + "\n";
        }
        WriteFile(output, file.Written());
    }
    // The whole text is compared, so a reported entry that was not meant to change fails the test
    // just as a missing one does.
    EXPECT_EQ(Drawings("changed '" + source.string() + "' '" + output.string() + "'"), expected);
    fs::remove_all(folder);
}

TEST(DrawingPeer, ChangesAfterAnExplicitDateAreWritten) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "pikepdf is missing";
    const fs::path folder = WorkFolder("drawing-dates");
    const fs::path source = folder / "fixture.pdf", output = folder / "changed.pdf";
    Drawings("make '" + source.string() + "'");
    CDate date;
    date = CString("D:20240102030405Z");
    {
        Testing::CAnnotatedDocument file(ReadFile(source));
        ASSERT_TRUE(file.opened);
        for (int index = 0; index < file.Count(); ++index) {
            // The date is set and stored before the other changes, so the annotations have already
            // been written out once when those changes arrive.
            file.Annot(index)->SetDate(date);
            file.Annot(index)->Store(nullptr);
        }
        // Index 0 is the line and index 4 the ink, in the same fixture order that the previous
        // test uses.
        auto& line = dynamic_cast<CLineAnnotation&>(*file.Annot(0));
        line.SetColor(Rgb(0, 1, 0));
        line.SetLine(1, 2, 3, 4);
        line.SetCaption(false);
        line.SetCaptionOffset(ZAZ::CPoint(5, 6));
        dynamic_cast<CInkAnnotation&>(*file.Annot(4)).AddVerticesToInkList(Stroke({10, 11, 12, 13}));
        // This second Store has to pick up the changes made since the first one. An annotation
        // still regarded as up to date after its date was set would lose them here.
        for (int index = 0; index < file.Count(); ++index) file.Annot(index)->Store(nullptr);
        WriteFile(output, file.Written());
    }
    const std::string listed = Drawings("keys '" + output.string() + "'");
    // The space after the last number belongs to the search text: it makes sure the value ends at
    // 4 and does not go on as, say, 4.5.
    EXPECT_NE(listed.find("0 0 Line C=0,1,0 L=1,2,3,4 "), std::string::npos) << listed;
    // The caption style was not touched, so Top must survive next to the changed caption flag and
    // offset.
    EXPECT_NE(listed.find("Cap=false CP=Top CO=5,6"), std::string::npos) << listed;
    // The new stroke comes after the four already present, two of which are empty and must be kept
    // as they are.
    EXPECT_NE(listed.find("InkList=1,2,3,4,5,6;;;8.5,9;10,11,12,13"), std::string::npos) << listed;
    fs::remove_all(folder);
}

}  // namespace
}  // namespace PDF
