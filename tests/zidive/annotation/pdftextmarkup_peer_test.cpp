// Text-markup and redaction annotations as Debian's tools see them: marks
// made over the words pdftotext finds, checked by qpdf and drawn by pdftoppm
// and mutool like pages pikepdf writes from each kind's operators; entries
// and areas as pikepdf reads them, and the keys a change rewrites
// (tests/data/annotation/textmarkup.py).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "annotation_support.h"
#include "pdfcopy/copier_support.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "render_support.h"
#include "tool_support.h"
#include "zidive/annotation/pdfredactionannotation.h"
#include "zidive/annotation/pdftextmarkupannotation.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfpagecompanion.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

const fs::path kScript = fs::path(CVRN_TEST_DATA_DIR) / "annotation" / "textmarkup.py";
const fs::path kCairo = fs::path(CVRN_TEST_DATA_DIR) / "pdffiles" / "cairo.pdf";
// The box textmarkup.py cuts the pages to.
constexpr double kLeft = 130, kTop = 725;

// Returns what the script prints. The arguments go into the command line as they are, so paths
// have to pass through Quoted first.
std::string Python(const std::string& arguments) {
    return Testing::Output(std::string(Testing::kPython) + " '" + kScript.string() + "' " + arguments);
}

// Leaves pdftotext out, as one test alone needs it and asks for it itself.
bool HasPeers() {
    return Testing::HasPython("pikepdf") && Testing::Succeeds("qpdf --version") &&
           Testing::HasRenderer(Testing::TRenderer::ePoppler) &&
           Testing::HasRenderer(Testing::TRenderer::eMutool);
}

// The process id keeps test processes running at the same time out of each other's folders. An
// existing folder is no error.
fs::path WorkFolder(const char* name) {
    const fs::path folder =
        fs::path(::testing::TempDir()) / (std::string(name) + "-" + std::to_string(getpid()));
    fs::create_directories(folder);
    return folder;
}

// Single quotes protect spaces from the shell; the path itself must not contain a single quote.
std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Six significant digits without trailing zeros, so 100.0 becomes 100. The lines built from this
// are compared as text with the script's output, so the two have to format numbers alike.
std::string G(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// An empty list gives an empty string, not a placeholder.
std::string Joined(const std::vector<double>& numbers) {
    std::string text;
    for (const double n : numbers) text += (text.empty() ? "" : " ") + G(n);
    return text;
}

// The word boxes of the first page in user space: pdftotext measures from
// the top left of the page.
std::vector<CRect> Words(const fs::path& pdf) {
    // Limited to page one and written to standard output, which the last dash asks for.
    const std::string listing = Testing::Output("pdftotext -bbox -f 1 -l 1 " + Quoted(pdf) + " -");
    const std::regex word(R"re(xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)")re");
    std::vector<CRect> words;
    for (std::sregex_iterator at(listing.begin(), listing.end(), word), end; at != end; ++at) {
        const auto& m = *at;
        // The vertical axis flips, so yMax gives the bottom and yMin the top. With xMin 5, yMin 10
        // and yMax 22 the box starts at left 135, bottom 703 and ends at top 715.
        words.emplace_back(kLeft + std::stod(m[1]), kTop - std::stod(m[4]), kLeft + std::stod(m[3]),
                           kTop - std::stod(m[2]));
    }
    return words;
}

// One grey, one RGB and one CMYK colour, so that marks are written with one, three and four
// components.
std::vector<CColor> Colours() {
    std::vector<CColor> colours(3);
    colours[0].m_count = 1;
    colours[0].m_components[0] = 0.3;
    colours[1].CreateRgbColor(0.9, 0.1, 0.1);
    colours[2].SetCMYK(0, 50, 230, 0);
    return colours;
}

// Each kind on four pages, of the four rotations; every word of a page
// marked in one of the three colours.
TEST(TextMarkupPeers, MarksOverWordsDrawLikeTheirOperators) {
    if (!HasPeers() || !Testing::Succeeds("pdftotext -v")) GTEST_SKIP() << "a peer tool is missing";
    const fs::path folder = WorkFolder("textmarkup-marks");
    const fs::path pages = folder / "pages.pdf", ours = folder / "ours.pdf", marks = folder / "marks.txt",
                   reference = folder / "reference.pdf";
    Python("pages " + Quoted(kCairo) + " " + Quoted(pages));
    // Measured once and used on all 16 pages. Page rotation does not change user space, so the
    // boxes hold for the turned pages as well, provided their content is the same.
    const std::vector<CRect> words = Words(pages);
    ASSERT_EQ(words.size(), 2u);
    const std::vector<CColor> colours = Colours();
    const char* const kinds[] = {"Highlight", "Underline", "Squiggly", "StrikeOut"};
    std::ofstream listing(marks);
    {
        Testing::CUpdatedDocument file(Testing::ReadFileBytes(pages));
        ASSERT_TRUE(file.opened);
        ASSERT_EQ(file.document.GetPageCount(), 16);
        for (int index = 0; index < 16; ++index) {
            CPage_new* page = file.document.GetPageNew(file.document.GetPage(index + 1));
            for (std::size_t w = 0; w < words.size(); ++w) {
                // Four pages in a row share a kind: indexes 0 to 3 are Highlight, 4 to 7
                // Underline, and so on.
                const char* kind = kinds[index / 4];
                // Neighbouring words get different colours, and the start moves on with each page:
                // index 4 gives its two words colours 1 and 2.
                const CColor& colour = colours[(w + index) % 3];
                // Create returns the base type, and the cast gives null if the subtype made
                // something else.
                ZAZ::CObjectPtr<CTextMarkupAnnotation> mark(
                    dynamic_cast<CTextMarkupAnnotation*>(CAnnotation::Create(kind)));
                CTextMarkupAnnotation::TQuadPointsBuffer quads(1);
                quads[0] = ZAZ::CQuadPoints(
                    ZAZ::CRect(words[w].left, words[w].bottom, words[w].right, words[w].top));
                mark->SetQuadPoints(quads);
                mark->SetColor(colour);
                mark->SetOpacity(0.5);
                ASSERT_TRUE(page->AddAnnot(mark.Get()));
                ASSERT_TRUE(mark->CreateAppearance(eAnnotAPNormal, nullptr, false));
                mark->Store(nullptr);
                // No rectangle was set here, so this is the one the annotation holds after its
                // quad points and appearance were made. The reference page is drawn from the same
                // numbers.
                const CRect r = mark->GetRect();
                // One line a mark: page number from 1, kind, rectangle, colour. The colour comes
                // last because its number of components varies.
                listing << index + 1 << " " << kind << " " << Joined({r.left, r.bottom, r.right, r.top})
                        << " "
                        << Joined(
                               std::vector<double>(colour.m_components, colour.m_components + colour.m_count))
                        << "\n";
            }
        }
        const std::string written = file.Written();
        Testing::SaveFile(ours, std::vector<unsigned char>(written.begin(), written.end()));
    }
    // Flushes the list to disk before the script reads it.
    listing.close();
    EXPECT_TRUE(Testing::Succeeds("qpdf --check " + Quoted(ours) + " >/dev/null"));
    Python("reference " + Quoted(pages) + " " + Quoted(marks) + " " + Quoted(reference));
    const std::string mine = Testing::ReadFileBytes(ours), theirs = Testing::ReadFileBytes(reference),
                      bare = Testing::ReadFileBytes(pages);
    // An empty reference would leave nothing to compare with, so the test stops here.
    ASSERT_FALSE(theirs.empty());
    for (const Testing::TRenderer renderer : {Testing::TRenderer::ePoppler, Testing::TRenderer::eMutool}) {
        double worst = 0;
        for (int page = 1; page <= 16; ++page) {
            const auto drawn = Testing::Render(renderer, mine, page, 72);
            const auto expected = Testing::Render(renderer, theirs, page, 72);
            // The unmarked page guards against an empty success: if neither file showed its marks,
            // the two would agree perfectly. At least 21 pixels have to differ from the bare page.
            const auto plain = Testing::Render(renderer, bare, page, 72);
            ASSERT_TRUE(drawn && expected && plain) << Testing::RendererName(renderer) << " page " << page;
            const double share = Testing::DifferingShare(*drawn, *expected);
            worst = std::max(worst, share);
            EXPECT_LE(share, 0.005) << Testing::RendererName(renderer) << " page " << page;
            // The marks show.
            EXPECT_GT(Testing::PixelsApart(*drawn, *plain, 16), 20u)
                << Testing::RendererName(renderer) << " page " << page;
        }
        // Puts the largest difference of each renderer into the test report, also when the test
        // passes.
        RecordProperty(std::string("worst share ") + Testing::RendererName(renderer), std::to_string(worst));
    }
    fs::remove_all(folder);
}

// A raster turned a half about its centre.
Testing::CRaster TurnedHalf(const Testing::CRaster& raster) {
    Testing::CRaster turned = raster;
    // Reversing the order of the pixels turns the image by a half, since row and column both run
    // backwards: 0 1 over 2 3 becomes 3 2 over 1 0. Three bytes are copied at a time so that red,
    // green and blue keep their order.
    const std::size_t pixels = raster.rgb.size() / 3;
    for (std::size_t index = 0; index < pixels; ++index)
        std::copy_n(&raster.rgb[3 * (pixels - 1 - index)], 3, &turned.rgb[3 * index]);
    return turned;
}

// The pixels inside box (in points, on a page side points high drawn at 72
// dots per inch) that are not white.
std::size_t Ink(const Testing::CRaster& raster, const CRect& box, double side) {
    std::size_t ink = 0;
    // Rows count from the top while the box counts from the bottom. On a side of 200, a box from
    // 90 to 110 covers rows 90 to 109. The limits are used as given, so the box has to lie on the
    // page.
    for (int y = static_cast<int>(side - box.top); y < static_cast<int>(side - box.bottom); ++y)
        for (int x = static_cast<int>(box.left); x < static_cast<int>(box.right); ++x) {
            const unsigned char* pixel = raster.At(x, y);
            // The comparison counts as 0 or 1. The limit of 240 lets nearly white pixels pass as
            // paper.
            ink += pixel[0] < 240 || pixel[1] < 240 || pixel[2] < 240;
        }
    return ink;
}

// An underline and a squiggly mark over a line of text, upright on the
// first page and turned a half about the page's centre on the second: both
// renderers draw the turned marks in the turned boxes, the squiggle's band
// along the base line rather than across it.
TEST(TextMarkupPeers, MarksTurnedAHalfDrawInTheTurnedBoxes) {
    if (!Testing::HasRenderer(Testing::TRenderer::ePoppler) ||
        !Testing::HasRenderer(Testing::TRenderer::eMutool))
        GTEST_SKIP() << "a renderer is missing";
    constexpr double kSide = 200;
    Testing::CNewDocument document;
    ASSERT_TRUE(document.created);
    // The boxes do not overlap, neither upright nor turned, so the ink counted in one cannot come
    // from the other mark.
    const CRect boxes[] = {CRect(20, 90, 120, 110), CRect(30, 40, 170, 64)};
    for (const bool turned : {false, true}) {
        CObjectPtr dictionary = document.creator.GetPageTree()->CreatePage();
        dictionary->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, kSide, kSide)));
        document.creator.GetPageTree()->AddPage(dictionary, -1);
        CPage_new* page = document.creator.GetPageNew(dictionary);
        const char* kinds[] = {"Underline", "Squiggly"};
        for (int k = 0; k < 2; ++k) {
            const CRect& b = boxes[k];
            // P1 P2 the top edge, P3 P4 the base line.
            std::vector<double> quad = {b.left, b.top, b.right, b.top, b.left, b.bottom, b.right, b.bottom};
            // A half turn about the centre takes (x, y) to (200 - x, 200 - y), and one subtraction
            // serves both because the page is square. The corner (20, 110) goes to (180, 90), so
            // the top edge of the text now lies below its base line.
            if (turned)
                for (double& value : quad) value = kSide - value;
            ZAZ::CObjectPtr<CTextMarkupAnnotation> mark(
                dynamic_cast<CTextMarkupAnnotation*>(CAnnotation::Create(kinds[k])));
            // The corners swap roles to keep left below right and bottom below top: the first box
            // becomes 80 90 180 110.
            mark->SetRect(turned ? CRect(kSide - b.right, kSide - b.top, kSide - b.left, kSide - b.bottom)
                                 : b);
            mark->SetQuadPoints(quad);
            CColor colour;
            colour.CreateRgbColor(0.9, 0.1, 0.1);
            mark->SetColor(colour);
            ASSERT_TRUE(page->AddAnnot(mark.Get()));
            ASSERT_TRUE(mark->CreateAppearance(eAnnotAPNormal, nullptr, false));
            mark->Store(nullptr);
        }
    }
    const std::string written = document.Written();
    EXPECT_TRUE(Testing::QpdfAccepts(written));
    for (const Testing::TRenderer renderer : {Testing::TRenderer::ePoppler, Testing::TRenderer::eMutool}) {
        const auto upright = Testing::Render(renderer, written, 1, 72);
        const auto turned = Testing::Render(renderer, written, 2, 72);
        ASSERT_TRUE(upright && turned) << Testing::RendererName(renderer);
        // Each mark inks its own box on both pages; the squiggle's band, of
        // many pixels, as much on both (thin lines snap to other rows).
        const Testing::CRaster back = TurnedHalf(*turned);
        // The second page has been turned back, so the same upright boxes serve for both pages.
        for (const CRect& box : boxes) {
            const std::size_t ink = Ink(*upright, box, kSide), turnedInk = Ink(back, box, kSide);
            EXPECT_GT(ink, 100u) << Testing::RendererName(renderer);
            EXPECT_GT(turnedInk, 50u) << Testing::RendererName(renderer) << " " << Testing::Corners(box);
        }
        // The second box holds the squiggle. A band drawn across the base line instead of along it
        // would cover a clearly different number of pixels than the quarter of leeway allows.
        const std::size_t band = Ink(*upright, boxes[1], kSide), turnedBand = Ink(back, boxes[1], kSide);
        EXPECT_NEAR(static_cast<double>(turnedBand), static_cast<double>(band),
                    0.25 * static_cast<double>(band))
            << Testing::RendererName(renderer);
    }
}

// The lines textmarkup.py read prints, from the model.
std::string ModelLine(int index, CAnnotation& annotation) {
    // The format has to match the script's down to the spaces, as the test compares whole texts.
    std::string line = std::to_string(index) + " " + static_cast<const char*>(annotation.GetSubtype()) +
                       " quads=" + Joined(annotation.GetQuadPoints());
    auto* redaction = dynamic_cast<CRedactionAnnotation*>(&annotation);
    // Other text markup ends after its quad points; the fields below exist for redactions alone.
    if (redaction == nullptr) return line + "\n";
    const CColor& ic = redaction->GetInteriorColor();
    line += " IC=" + Joined(std::vector<double>(ic.m_components, ic.m_components + ic.m_count));
    // The dash stands for no overlay text at all, while an empty text leaves nothing after the
    // equals sign.
    std::string overlay = "-";
    if (redaction->GetOverlayText().has_value()) {
        overlay.clear();
        char hex[3];
        // Written as hex, so spaces and unprintable bytes cannot break up the line: New becomes
        // 4e6577.
        for (const unsigned char byte : Testing::Text(*redaction->GetOverlayText())) {
            std::snprintf(hex, sizeof hex, "%02x", byte);
            overlay += hex;
        }
    }
    // Spelled the way Python prints booleans.
    line += " overlay=" + overlay + " repeat=" + (redaction->GetRepeatOverlayText() ? "True" : "False");
    std::string areas;
    // Areas are separated by commas and given by their hull, the numbers within one by spaces.
    for (const ZAZ::CQuadPoints& area : redaction->GetAreasToRedact())
        areas += (areas.empty() ? "" : ",") +
                 Joined({area.hull.left, area.hull.bottom, area.hull.right, area.hull.top});
    return line + " areas=" + areas + "\n";
}

// The index counts the page's annotations of any kind, so the printed numbers have gaps where
// others stand between.
std::string ModelLines(CDocument& document) {
    std::string lines;
    CPage_new* page = document.GetPageNew(document.GetPage(1));
    for (int index = 0; index < page->GetAnnotCount(); ++index) {
        CAnnotation* annotation = page->GetAnnot(index);
        if (annotation->IsTextMarkup() || annotation->IsRedaction()) lines += ModelLine(index, *annotation);
    }
    return lines;
}

TEST(TextMarkupPeers, EntriesAndAreasAsPikepdfReadsThem) {
    if (!HasPeers()) GTEST_SKIP() << "a peer tool is missing";
    const fs::path folder = WorkFolder("textmarkup-read");
    const fs::path fixture = folder / "fixture.pdf", changed = folder / "changed.pdf";
    Python("fixture " + Quoted(fixture));
    const std::string expected = Python("read " + Quoted(fixture));
    ASSERT_FALSE(expected.empty());
    Testing::CUpdatedDocument file(Testing::ReadFileBytes(fixture));
    ASSERT_TRUE(file.opened);
    // Compared before any change, so this covers loading alone.
    EXPECT_EQ(ModelLines(file.document), expected);

    // One change each; what Store writes beyond it is what the model does
    // not keep as the file had it.
    CColor black;
    black.m_count = 1;
    // Quad points given as text, in 16-bit units closed by a zero, since the setter receives just
    // a pointer.
    const std::vector<unsigned short> text = {'1', ',', '2', ',', '3', ',', '4', ',',
                                              '5', ',', '6', ',', '7', ',', '8', 0};
    // The position in this table is the index of the annotation on the fixture's page. The casts
    // are unchecked, so the order has to follow the kinds in the fixture. The keys are those that
    // differ afterwards, in alphabetical order.
    const struct {
        std::function<void(CAnnotation&)> change;
        const char* keys;
    } cases[] = {
        {[](CAnnotation& a) { a.SetQuadPoints(CRect(150, 700, 200, 716)); }, "QuadPoints"},
        {[&black](CAnnotation& a) { a.SetColor(black); }, "C"},
        // The string among the numbers is written as 0.
        {[](CAnnotation& a) { static_cast<CMarkupAnnotation&>(a).SetOpacity(0.25); }, "CA QuadPoints"},
        {[&text](CAnnotation& a) { static_cast<CTextMarkupAnnotation&>(a).SetQuadPoints(text.data()); },
         "QuadPoints"},
        // A highlight without C is yellow, and says so when written; the
        // list filled from the rectangle is the one written.
        {[](CAnnotation& a) { a.SetContents(CString("seen")); }, "C Contents QuadPoints"},
        {[](CAnnotation& a) { static_cast<CRedactionAnnotation&>(a).SetOverlayText(CString("New")); },
         "OverlayText"},
        // The list was filled from the rectangle when it was read.
        {[](CAnnotation& a) { static_cast<CRedactionAnnotation&>(a).SetRepeatOverlayText(true); },
         "QuadPoints Repeat"},
        {[](CAnnotation& a) { static_cast<CRedactionAnnotation&>(a).SetInteriorColorTransparent(); }, "IC"},
        // A name as overlay text and a number as Repeat are not kept.
        {[&black](CAnnotation& a) { static_cast<CRedactionAnnotation&>(a).SetInteriorColor(black); },
         "IC OverlayText Repeat"},
    };
    CPage_new* page = file.document.GetPageNew(file.document.GetPage(1));
    // Has to hold before the loop, which indexes the table by annotation.
    ASSERT_EQ(page->GetAnnotCount(), static_cast<int>(std::size(cases)));
    for (int index = 0; index < page->GetAnnotCount(); ++index) {
        cases[index].change(*page->GetAnnot(index));
        page->GetAnnot(index)->Store(nullptr);
    }
    const std::string written = file.Written();
    Testing::SaveFile(changed, std::vector<unsigned char>(written.begin(), written.end()));
    EXPECT_TRUE(Testing::Succeeds("qpdf --check " + Quoted(changed) + " >/dev/null"));
    // The script prints one line for each annotation, its index followed by the changed keys, as
    // in "1 C".
    std::istringstream lines(Python("changed " + Quoted(fixture) + " " + Quoted(changed)));
    int index = 0;
    for (std::string line; std::getline(lines, line); ++index) {
        ASSERT_LT(index, static_cast<int>(std::size(cases)));
        EXPECT_EQ(line, std::to_string(index) + " " + cases[index].keys);
    }
    // The loop alone would accept too few lines, or none at all if the script failed.
    EXPECT_EQ(index, static_cast<int>(std::size(cases)));
    fs::remove_all(folder);
}

// Changes after an explicit modification date are no longer the user's, and
// still reach the file.
TEST(TextMarkupPeers, ChangesAfterAnExplicitDateAreSaved) {
    if (!HasPeers()) GTEST_SKIP() << "a peer tool is missing";
    const fs::path folder = WorkFolder("textmarkup-date");
    const fs::path fixture = folder / "fixture.pdf", changed = folder / "changed.pdf";
    Python("fixture " + Quoted(fixture));
    {
        // The block ends the document's life before the script opens the changed file.
        Testing::CUpdatedDocument file(Testing::ReadFileBytes(fixture));
        ASSERT_TRUE(file.opened);
        CPage_new* page = file.document.GetPageNew(file.document.GetPage(1));
        CDate date;
        date = CObjectPtr(new CStringObject(CString("D:20240102030405Z")));
        auto* highlight = static_cast<CTextMarkupAnnotation*>(page->GetAnnot(0));
        auto* redaction = static_cast<CRedactionAnnotation*>(page->GetAnnot(5));
        for (CAnnotation* annotation :
             {static_cast<CAnnotation*>(highlight), static_cast<CAnnotation*>(redaction)}) {
            // Setting the date and storing it completes one save. The changes below then have to
            // mark the annotations as modified anew, or the second Store would leave them out.
            annotation->SetDate(date);
            annotation->Store(nullptr);
        }
        highlight->SetQuadPoints(std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8});
        redaction->SetOverlayText(CString("After"));
        highlight->Store(nullptr);
        redaction->Store(nullptr);
        const std::string written = file.Written();
        Testing::SaveFile(changed, std::vector<unsigned char>(written.begin(), written.end()));
    }
    const std::string read = Python("read " + Quoted(changed));
    EXPECT_NE(read.find("0 Highlight quads=1 2 3 4 5 6 7 8\n"), std::string::npos) << read;
    // The hex spells After, and the trailing space makes sure that the text ends there.
    EXPECT_NE(read.find("overlay=4166746572 "), std::string::npos) << read;
    const std::string keys = Python("changed " + Quoted(fixture) + " " + Quoted(changed));
    // M comes from the explicit date and the other key from the later change. The line break right
    // after them shows that no further key was rewritten.
    EXPECT_NE(keys.find("0 M QuadPoints\n"), std::string::npos) << keys;
    EXPECT_NE(keys.find("5 M OverlayText\n"), std::string::npos) << keys;
    fs::remove_all(folder);
}

}  // namespace
}  // namespace PDF
