// New content generated through the assembly layer and read by the peers: a
// page of paths, clips, images, an ICC fill, a group painted twice and text
// in a font by file and one by family, checked with qpdf, rendered alike by
// pdftoppm and mutool, its images listed by pdfimages, its fonts by
// pdffonts and its text and word positions by pdftotext.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gtl/gtl_support.h"
#include "gtl/gtlcontentgenerator.h"
#include "pdfcopy/copier_support.h"
#include "python_support.h"
#include "tool_support.h"
#include "zidive/color/pdfciecolorspace.h"
#include "zidive/gtl/gtltext.h"
#include "zidive/image/pdfimage.h"

namespace PDF::GTL {
namespace {

using PDF::Testing::Memory;
using PDF::Testing::ReadFileBytes;
using Testing::CAssembly;

// HasPeers checks that this file and the profile below exist. The width test checks the font on
// its own, because it needs none of the PDF tools.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kSRGB = "/usr/share/color/icc/sRGB.icc";

// An empty name gives the folder itself with a trailing separator, which is how the mutool create
// test passes the folder to its script.
std::filesystem::path GtlData(const char* name) {
    return std::filesystem::path(CVRN_TEST_DATA_DIR) / "gtl" / name;
}

// Only the pointer type changes and nothing is copied, so the result is valid no longer than the
// text it points into.
const unsigned short* Text(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// The process id in the name keeps test processes that run side by side from overwriting each
// other's files. Two calls with the same name in one process write the same file. The caller
// removes it.
std::string Saved(const std::string& bytes, const std::string& name) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("cvrn-gtlnew-" + std::to_string(getpid()) + "-" + name + ".pdf");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a tool is given its path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// Stops at the first thing missing. It runs the lookups anew on each call, once for the suite and
// once more before each of its tests.
bool HasPeers() {
    for (const char* tool : {"qpdf", "pdftoppm", "mutool", "pdfimages", "pdffonts", "pdftotext"})
        if (!PDF::Testing::Succeeds(std::string("command -v ") + tool)) return false;
    return PDF::Testing::HasPython("PIL") && std::filesystem::exists(kDejaVu) &&
           std::filesystem::exists(kSRGB);
}

// The length of the list becomes the color's component count: {0.3} gives one component, {0.9,
// 0.2, 0.2} gives three, and {0} is one component of value 0, not an empty list. The list must not
// be longer than m_components.
CPaint Device(COutputDocument& output, std::vector<double> components, double opacity = 1) {
    CPaint paint;
    DOC::CColor color;
    color.m_count = static_cast<int>(components.size());
    for (size_t i = 0; i < components.size(); ++i) color.m_components[i] = components[i];
    paint.SetDeviceColor(&output, color, opacity);
    return paint;
}

DOC::CFillParams Fill(const DOC::CPaint& paint, bool evenOdd = false) {
    DOC::CFillParams fill;
    fill.m_paint = paint;
    fill.m_eFillRule = evenOdd ? ePDFEvenOdd : ePDFNonZeroWinding;
    return fill;
}

// Draws the whole test page; the shown text, in reading order, goes to
// shown.
class CTestPage {
public:
    // Both references are kept, so the output document and the generator must outlive this object.
    // Fonts, images, groups and color spaces are made by the output; marks go through the
    // generator. A failed ASSERT in one of the drawing methods returns from that method only, so
    // the ones after it still run.
    CTestPage(COutputDocument& output, CContentGenerator& generator) : m_output(output), m_g(generator) {}

    // Call it once per object: the spaced lines append to m_predicted, and a second run would
    // double the list. The parts are stacked up the page, with paths and images below y 180, the
    // group from 200 to 260 and text from 410 up.
    void Draw() {
        Paths();
        Images();
        Group();
        Texts();
    }

    // The paths, images and text of compare_with_create.py's page.
    void DrawCreatable() {
        // Leaves out the ICC fill, the group and the serif font. What is drawn from here on, and
        // in PathsWithoutIcc and Images, has to stay in step with the script's page, or the
        // comparison fails.
        PathsWithoutIcc();
        Images();
        CFont* dejaVu = m_output.CreateFont(Memory(ReadFileBytes(kDejaVu)).Get(), nullptr, true);
        ASSERT_NE(dejaVu, nullptr);
        CStrokeParams blue;
        // The lambdas below hand out the addresses of blue and black. That works because Line
        // calls them and paints the text before it returns, while both are still alive.
        blue.m_paint = Device(m_output, {0, 0, 0.8});
        blue.m_shape.m_dLineWidth = 0.8;
        const CPaint black = Device(m_output, {0});
        Line(dejaVu, 12, 40, 700, u"Spaced words here", [](CTextGenerator& g) {
            g.SetCharSpacing(1);
            g.SetWordSpacing(4);
            g.SetHorizontalScaling(0.8);
        });
        Line(dejaVu, 24, 40, 650, u"Rise", [](CTextGenerator& g) { g.SetRise(6); });
        // A null fill leaves the stroke alone to draw the letters; the next line sets both.
        Line(dejaVu, 30, 40, 600, u"Outline",
             [&](CTextGenerator& g) { g.SetFill(nullptr), g.SetStroke(&blue); });
        Line(dejaVu, 30, 250, 600, u"Both",
             [&](CTextGenerator& g) { g.SetFill(&black), g.SetStroke(&blue); });
    }

    // Word starts of the spaced lines, as the measure predicts them.
    std::vector<std::pair<std::string, double>> m_predicted;

private:
    void Paths() {
        PathsWithoutIcc();
        // An ICC-based fill.
        CPaint icc;
        // The color is filled in by hand because Device makes device colors only. The three
        // components match the RGB profile.
        icc.m_pColorSpace = m_output.CreateICCColorSpace(Memory(ReadFileBytes(kSRGB)).Get());
        icc.m_color.m_count = 3;
        icc.m_color.m_components[0] = 0.1;
        icc.m_color.m_components[1] = 0.5;
        icc.m_color.m_components[2] = 0.9;
        m_g.SetFillParams(Fill(icc));
        m_g.Rectangle(250, 130, 60, 40);
        m_g.FillPath();
    }

    void PathsWithoutIcc() {
        m_g.SetFillParams(Fill(Device(m_output, {0.9, 0.2, 0.2})));
        m_g.Rectangle(40, 40, 120, 60);
        m_g.FillPath();
        CStrokeParams stroke;
        stroke.m_paint = Device(m_output, {0, 0, 0.6});
        stroke.m_shape.m_dLineWidth = 4;
        stroke.m_shape.m_nLineJoin = 1;
        // Dashes of 9 with gaps of 3. The round join (1 in PDF) shows at (340, 90), where the
        // curve meets the straight line.
        stroke.m_shape.m_dashArray = {9, 3};
        m_g.SetStrokeParams(stroke);
        m_g.Move(200, 40);
        // The second control point lies below the page at y -20, but the curve does not follow it
        // there: after its start at y 40 it dips again only to about 49.6.
        m_g.Curve(240, 140, 300, -20, 340, 90);
        m_g.Line(380, 40);
        m_g.StrokePath();
        // A square with a hole.
        m_g.SetFillParams(Fill(Device(m_output, {0.3}), true));
        // Both rectangles belong to one path, filled once. A point in the inner one is enclosed
        // twice, so even-odd leaves it empty, with a border 25 wide on every side (445 - 420, 520
        // - 495). Under the nonzero rule two rectangles of the same direction would fill solid.
        m_g.Rectangle(420, 30, 100, 100);
        m_g.Rectangle(445, 55, 50, 50);
        m_g.FillPath();
        // A wide bar seen through a narrow clip.
        m_g.Save();
        m_g.Rectangle(60, 130, 40, 40);
        // In PDF a clip takes effect only when its path is ended, so the path is ended here
        // without painting. Of the bar from x 20 to 220 only 60 to 100 remains visible.
        m_g.SetClipPath();
        m_g.EndNoPaintPath();
        m_g.SetFillParams(Fill(Device(m_output, {0, 0.6, 0})));
        m_g.Rectangle(20, 140, 200, 20);
        m_g.FillPath();
        // Without this the narrow clip would stay in force and cut away the images, group and text
        // drawn later.
        m_g.Restore();
    }

    void Images() {
        CImage photo = m_output.CreateImage(Memory(ReadFileBytes(GtlData("photo.jpg"))).Get());
        CImage alpha = m_output.CreateImage(Memory(ReadFileBytes(GtlData("alpha.png"))).Get());
        ASSERT_TRUE(photo);
        ASSERT_TRUE(alpha);
        // The tests expect images of 32 by 24 pixels, so each is shown at two units per pixel.
        m_g.ShowImage(static_cast<const CObjectPtr&>(photo), 340, 130, 64, 48);
        m_g.ShowImage(static_cast<const CObjectPtr&>(alpha), 420, 150, 64, 48);
    }

    void Group() {
        const ZAZ::CObjectPtr<CGroup> group = m_output.CreateGroup(CRect(0, 0, 60, 60), true, false);
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
        {
            // The group's content goes through a generator and stream of its own, ended before the
            // group is painted on the page. The circle of radius 28 about (30, 30) leaves a margin
            // of 2 inside the 60 by 60 box.
            const ZAZ::CObjectPtr<CContentGenerator> inner(new CContentGenerator(group, stream.Get(), false));
            inner->SetFillParams(Fill(Device(m_output, {0.2, 0.4, 0.9})));
            inner->Circle(30, 30, 28);
            inner->FillPath();
            ASSERT_TRUE(inner->EndStream());
        }
        for (int pass = 0; pass < 2; ++pass) {
            m_g.Save();
            if (pass == 1) {
                // The second copy gets its opacity of 0.5 and its multiply blending from the fill
                // parameters, so they must be set before PaintGroup. The black color itself does
                // not matter to the group, which has its own fill.
                CPaint half = Device(m_output, {0}, 0.5);
                half.m_transparency.m_eBlendMode = DOC::eBlendMultiply;
                m_g.SetFillParams(Fill(half));
            }
            // The copies lie at x 40 and 80 and, being 60 wide, overlap by 20, where the blending
            // shows. Save and Restore surround each pass because CTM adds to the matrix in force:
            // without them the second copy would land at 120.
            m_g.CTM(CTransformMatrix(1, 0, 0, 1, 40 + 40 * pass, 200));
            ASSERT_TRUE(m_g.PaintGroup(*group));
            m_g.Restore();
        }
    }

    // One line of text in font at size at (x, y), with state set first.
    void Line(CFont* font, double size, double x, double y, const char16_t* text,
              const std::function<void(CTextGenerator&)>& state = {}, bool clip = false) {
        const ZAZ::CObjectPtr<CText> object(new CText());
        const ZAZ::CPoint at(x, y);
        CTextGenerator generator(object, font, size, &at);
        // Runs before the text is shown, so that its settings apply to it. The callback may also
        // show text itself, which then comes first on the line.
        if (state) state(generator);
        generator.Show(Text(text));
        m_g.PaintText(*object, clip);
    }

    // Words at word spacing 5 and scaling, their starts predicted by the
    // measure of what precedes them.
    void SpacedLine(CFont* font, double scaling, double y) {
        // Each word is measured before it is added but after the space in front of it. For "gamma"
        // the measured text is "alpha beta " with its trailing space, so the word spacing of both
        // spaces counts. The spacing and scaling must be set before the first measurement.
        const char16_t* words[] = {u"alpha", u"beta", u"gamma", u"delta"};
        const ZAZ::CObjectPtr<CText> object(new CText());
        const ZAZ::CPoint at(50, y);
        // In PDF horizontal scaling applies to the word spacing too: at 0.5 each space adds 2.5
        // instead of 5.
        CTextGenerator generator(object, font, 12, &at);
        generator.SetWordSpacing(5);
        generator.SetHorizontalScaling(scaling);
        std::u16string line;
        for (const char16_t* word : words) {
            if (!line.empty()) line += u" ";
            // Each char16_t is narrowed to a char, which holds for plain ASCII words only.
            m_predicted.emplace_back(std::string(word, word + std::char_traits<char16_t>::length(word)),
                                     50 + generator.GetWidthEx(Text(line.c_str())));
            line += word;
        }
        // The line is shown in one call, so the word positions come from the spacing and advances
        // in the file and not from separate placements.
        generator.Show(Text(line.c_str()));
        m_g.PaintText(*object, false);
    }

    void Texts() {
        CFont* dejaVu = m_output.CreateFont(Memory(ReadFileBytes(kDejaVu)).Get(), nullptr, true);
        CFont* serif = m_output.CreateFont(Text(u"Liberation Serif"), nullptr, true);
        ASSERT_NE(dejaVu, nullptr);
        ASSERT_NE(serif, nullptr);
        const CPaint red = Device(m_output, {0.8, 0, 0});
        CStrokeParams blue;
        blue.m_paint = Device(m_output, {0, 0, 0.8});
        blue.m_shape.m_dLineWidth = 0.8;
        Line(dejaVu, 7, 40, 740, u"Seven point sans");
        Line(dejaVu, 12, 40, 720, u"Character spaced", [](CTextGenerator& g) { g.SetCharSpacing(2); });
        Line(serif, 18, 40, 690, u"Serif by family", [](CTextGenerator& g) { g.SetWordSpacing(8); });
        Line(serif, 24, 40, 655, u"Half scaled", [](CTextGenerator& g) { g.SetHorizontalScaling(0.5); });
        // "Base " is shown at size 36, then the rise and size change, and Line shows "up" at size
        // 18, raised by 12.
        Line(dejaVu, 36, 40, 600, u"up", [](CTextGenerator& g) {
            g.Show(Text(u"Base "));
            g.SetRise(12);
            g.SetFontSize(18);
        });
        Line(serif, 30, 40, 550, u"Filled", [&](CTextGenerator& g) { g.SetFill(&red); });
        Line(serif, 30, 160, 550, u"Stroked",
             [&](CTextGenerator& g) { g.SetFill(nullptr), g.SetStroke(&blue); });
        Line(serif, 30, 300, 550, u"Both", [&](CTextGenerator& g) { g.SetFill(&red), g.SetStroke(&blue); });
        // With neither fill nor stroke nothing is drawn, yet the text must still be found by
        // pdftotext.
        Line(serif, 30, 400, 550, u"Hidden", [](CTextGenerator& g) { g.SetFill(nullptr); });
        m_g.Save();
        // The last argument adds the letters to the clip, so the green rectangle that follows
        // shows only inside them. The Restore after it ends the clip; without it the spaced lines
        // below would be cut away.
        Line(dejaVu, 40, 40, 480, u"CLIP", {}, true);
        m_g.SetFillParams(Fill(Device(m_output, {0.1, 0.5, 0.1})));
        m_g.Rectangle(30, 470, 200, 50);
        m_g.FillPath();
        m_g.Restore();
        // The line at y 430 comes before the one at 410, so the predictions are in the order in
        // which the page is read from top to bottom.
        SpacedLine(dejaVu, 1, 430);
        SpacedLine(dejaVu, 0.5, 410);
    }

    COutputDocument& m_output;
    CContentGenerator& m_g;
};

struct TGenerated {
    std::string path;
    std::vector<std::pair<std::string, double>> predicted;
};

// Uses EXPECT where the tests use ASSERT, because a fatal assertion can only return from a
// function without a result.
TGenerated GenerateTestPage() {
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    const ZAZ::CObjectPtr<CPage> page = output.CreatePage(CRect(0, 0, 612, 792));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
    TGenerated generated;
    {
        const ZAZ::CObjectPtr<CContentGenerator> generator(new CContentGenerator(page, stream.Get(), false));
        CTestPage test(output, *generator);
        test.Draw();
        // Copied out because the test page object ends with this block.
        generated.predicted = test.m_predicted;
        EXPECT_TRUE(generator->EndStream());
    }
    EXPECT_TRUE(output.AppendPage(*page));
    generated.path = Saved(assembly.Close(), "page");
    return generated;
}

// The page is generated once and shared by the tests of the suite, which only read it. Where a
// tool is missing the path stays empty and there is nothing to remove.
class GtlNewContentPeers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (HasPeers()) s_generated = GenerateTestPage();
    }
    static void TearDownTestSuite() {
        if (!s_generated.path.empty()) std::filesystem::remove(s_generated.path);
    }
    void SetUp() override {
        if (!HasPeers())
            GTEST_SKIP() << "needs qpdf, poppler-utils, mupdf-tools, python3-pil, fonts and profiles";
        // Reached only with all tools present, so an empty path here is a failure and not a reason
        // to skip.
        ASSERT_FALSE(s_generated.path.empty());
    }

    static TGenerated s_generated;
};

TGenerated GtlNewContentPeers::s_generated;

TEST_F(GtlNewContentPeers, QpdfFindsNoFault) {
    // The error stream is joined to the output so that warnings are searched too and show up in
    // the failure message.
    const std::string report = PDF::Testing::Output("qpdf --check '" + s_generated.path + "' 2>&1");
    EXPECT_NE(report.find("No syntax or stream encoding errors found"), std::string::npos) << report;
    EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
}

// The renderers anti-alias edges differently (about 0.7 % of this page's
// pixels, all on the edges of text and thin strokes): pixels are compared
// with one pixel of tolerance at edges.
TEST_F(GtlNewContentPeers, BothRenderersDrawThePageAlike) {
    const std::string shares =
        PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" +
                             GtlData("compare_renders.py").string() + "' '" + s_generated.path + "'");
    std::istringstream read(shares);
    // Both start at 1, the worst share. If the script prints nothing they stay there and the
    // checks fail; if it prints a message instead of numbers, raw becomes 0 but tolerant stays 1
    // and still fails.
    double raw = 1, tolerant = 1;
    read >> raw >> tolerant;
    EXPECT_LE(raw, 0.01) << shares;
    EXPECT_LE(tolerant, 0.005) << shares;
}

TEST_F(GtlNewContentPeers, ImagesKeepJpegAndArePngLossless) {
    const std::string list = PDF::Testing::Output("pdfimages -list '" + s_generated.path + "' 2>&1");
    // page num type width height color comp bpc enc interp ...
    const std::regex jpeg(R"(\n\s*1\s+\d+\s+image\s+32\s+24\s+rgb\s+3\s+8\s+jpeg\s+yes)");
    const std::regex png(R"(\n\s*1\s+\d+\s+image\s+32\s+24\s+rgb\s+3\s+8\s+image\s+no)");
    const std::regex mask(R"(\n\s*1\s+\d+\s+smask\s+32\s+24\s+gray\s+1\s+8\s+image\s+no)");
    EXPECT_TRUE(std::regex_search(list, jpeg)) << list;
    EXPECT_TRUE(std::regex_search(list, png)) << list;
    EXPECT_TRUE(std::regex_search(list, mask)) << list;
}

TEST_F(GtlNewContentPeers, BothFontsAreEmbeddedSubsets) {
    const std::string fonts = PDF::Testing::Output("pdffonts '" + s_generated.path + "' 2>&1");
    for (const char* name : {"DejaVuSans", "LiberationSerif"}) {
        // Six capitals and a plus sign are the tag of a subset font. The three yes columns are
        // embedded, subset and Unicode map.
        const std::regex row(std::string(R"([A-Z]{6}\+)") + name + R"(-Identity-H\s.*\syes\s+yes\s+yes)");
        EXPECT_TRUE(std::regex_search(fonts, row)) << name << "\n" << fonts;
    }
}

TEST_F(GtlNewContentPeers, TheShownTextIsExtracted) {
    const std::string text = PDF::Testing::Output("pdftotext -layout '" + s_generated.path + "' - 2>&1");
    for (const char* shown : {"Seven point sans", "Character spaced", "Serif by family", "Base", "Filled",
                              "Stroked", "Both", "Hidden", "CLIP", "alpha", "delta"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
}

// The starts of the words of the lines with word spacing, at scaling 1 and
// 0.5, are where the measure put them.
TEST_F(GtlNewContentPeers, WordsStartWhereTheMeasurePutsThem) {
    const std::string boxes = PDF::Testing::Output("pdftotext -bbox '" + s_generated.path + "' - 2>&1");
    // Captures the left edge, the top edge and the word; only the first and third are used.
    const std::regex word(R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)"[^>]*>(\w+)</word>)re");
    std::vector<std::pair<std::string, double>> found;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator();
         ++it) {
        const std::string name = (*it)[3];
        // Keeps the words of the two spaced lines, which occur nowhere else on the page, so 2
        // lines of 4 words give 8 entries.
        if (name == "alpha" || name == "beta" || name == "gamma" || name == "delta")
            found.emplace_back(name, std::stod((*it)[1]));
    }
    // The loop below pairs entries by index, so the counts must agree before it starts.
    ASSERT_EQ(found.size(), s_generated.predicted.size()) << boxes;
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].first, s_generated.predicted[i].first);
        EXPECT_NEAR(found[i].second, s_generated.predicted[i].second, 0.05) << found[i].first << " " << i;
    }
}

// The test page, scaled to fit, drawn on the pages of geometry.pdf (turned
// by each quarter turn, with and without an offset crop box) looks the same
// on each as it is shown: it is drawn in the logical coordinates of the page.
TEST_F(GtlNewContentPeers, TheSamePageLooksTheSameOnEveryTurn) {
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    CInputDocument* input = assembly.AddInput(ReadFileBytes(GtlData("geometry.pdf")));
    ASSERT_NE(input, nullptr);
    ZAZ::CObjectArray<PDF::CObject*> pages;
    ASSERT_TRUE(output.CopyPages(input, 1, input->GetPageCount(), 0, pages));
    // Four turns, each with and without the offset crop box, make 8, the same count that is passed
    // to the script.
    ASSERT_EQ(pages.size(), 8);
    for (int index = 0; index < pages.size(); ++index) {
        const ZAZ::CObjectPtr<PDFDOC::CPage> page(
            new PDFDOC::CPage(&output, PDF::CPage(CObjectPtr(pages[index]))));
        const ZAZ::CObjectPtr<CPage> copied(new CPage(page, &output, eContentEnclose));
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
        {
            const ZAZ::CObjectPtr<CContentGenerator> generator(
                new CContentGenerator(copied, stream.Get(), false));
            // Set before anything is drawn so that it applies to the whole page: 612 by 792
            // shrinks to 214.2 by 277.2, moved in by 10 on both axes.
            generator->CTM(CTransformMatrix(0.35, 0, 0, 0.35, 10, 10));
            CTestPage(output, *generator).Draw();
            ASSERT_TRUE(generator->EndStream());
        }
        ASSERT_TRUE(output.AppendPage(*copied));
    }
    const std::string path = Saved(assembly.Close(), "turned");
    const std::string share =
        PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" +
                             GtlData("compare_turned.py").string() + "' '" + path + "' 8 300 300");
    std::filesystem::remove(path);
    // std::stod throws on empty text, so a script that printed nothing is caught here as a plain
    // failure.
    ASSERT_FALSE(share.empty());
    // A few pixels at edges of turned pages are anti-aliased apart.
    EXPECT_LE(std::stod(share), 0.0005) << share;
}

// The paths, images and text that mutool create can express, drawn through
// the layer and built by mutool create from the same operators and files,
// render alike in both renderers.
TEST_F(GtlNewContentPeers, PagesOfMutoolCreateFromTheSameOperatorsLookTheSame) {
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    const ZAZ::CObjectPtr<CPage> page = output.CreatePage(CRect(0, 0, 612, 792));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
    {
        const ZAZ::CObjectPtr<CContentGenerator> g(new CContentGenerator(page, stream.Get(), false));
        CTestPage(output, *g).DrawCreatable();
        ASSERT_TRUE(g->EndStream());
    }
    ASSERT_TRUE(output.AppendPage(*page));
    const std::string path = Saved(assembly.Close(), "creatable");
    const std::string shares = PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" +
                                                    GtlData("compare_with_create.py").string() + "' '" +
                                                    path + "' '" + GtlData("").string() + "'");
    // Removed before the results are checked, so a failed comparison leaves no file behind.
    std::filesystem::remove(path);
    std::istringstream read(shares);
    double mutool = 1, poppler = 1;
    read >> mutool >> poppler;
    EXPECT_LE(mutool, 0.005) << shares;
    EXPECT_LE(poppler, 0.005) << shares;
}

// A font found nowhere leaves the file as it would be without the request.
TEST(GtlFontPeers, AFontNotFoundAddsNoObject) {
    if (!PDF::Testing::HasPython("pikepdf")) GTEST_SKIP() << "python3-pikepdf is not installed";
    std::vector<std::string> counts;
    // The first round builds the page without the request, the second with it, so counts[0] is the
    // reference.
    for (bool ask : {false, true}) {
        CAssembly assembly;
        COutputDocument& output = *assembly.Output();
        const ZAZ::CObjectPtr<CPage> page = output.CreatePage(CRect(0, 0, 200, 200));
        if (ask) {
            EXPECT_EQ(output.CreateFont(Text(u"No Such Family"), Text(u"Bold"), true), nullptr);
        }
        ASSERT_TRUE(output.AppendPage(*page));
        const std::string path = Saved(assembly.Close(), ask ? "asked" : "plain");
        counts.push_back(PDF::Testing::RunPython(
            "import pikepdf, sys\nprint(len(pikepdf.open(sys.argv[1]).objects))", "'" + path + "'"));
        std::filesystem::remove(path);
    }
    // If Python failed in both rounds, two empty strings would compare equal and the test would
    // pass for nothing.
    ASSERT_FALSE(counts[0].empty());
    EXPECT_EQ(counts[0], counts[1]);
}

// Random strings of the characters DejaVu Sans maps, at random sizes,
// spacings and scalings, measured as fontTools reads the font's advances (in
// the whole thousandths the embedded font's widths hold).
TEST(GtlTextMeasurePeers, WidthsAreTheSumsOfTheFontsAdvances) {
    if (!PDF::Testing::HasPython("fontTools") || !std::filesystem::exists(kDejaVu))
        GTEST_SKIP() << "needs python3-fonttools and fonts-dejavu-core";
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    CFont* font = output.CreateFont(Memory(ReadFileBytes(kDejaVu)).Get(), nullptr, true);
    ASSERT_NE(font, nullptr);
    // Each of these characters takes a single 16-bit unit, so picking by index never splits one
    // and every unit stands for a whole character.
    const std::u16string alphabet =
        u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:!?-()"
        u"\u00e9\u00fc\u00df\u00c5\u0416\u044f\u03a9\u20ac";
    // The fixed seed repeats the same sequence on every run, so a failure can be reproduced.
    std::mt19937 random(119);
    std::uniform_real_distribution<double> size(7, 36), spacing(-2, 8), scaling(0.25, 2);
    std::uniform_int_distribution<size_t> length(1, 40), pick(0, alphabet.size() - 1);
    const std::filesystem::path lines =
        std::filesystem::temp_directory_path() / ("cvrn-gtlwidths-" + std::to_string(getpid()) + ".txt");
    {
        std::ofstream out(lines);
        // 17 significant digits carry a double through text unchanged; the default of 6 would
        // swamp the tolerance of 1e-6.
        out.precision(17);
        for (int i = 0; i < 1000; ++i) {
            std::u16string text;
            for (size_t n = length(random); n > 0; --n) text += alphabet[pick(random)];
            const ZAZ::CObjectPtr<CText> object(new CText());
            // The initializers run from left to right, so reordering them changes which random
            // value goes to which setting.
            const double tfs = size(random), tc = spacing(random), tw = spacing(random), tz = scaling(random);
            // The text is only measured, never shown or painted, so no start point is given and no
            // page is made.
            CTextGenerator generator(object, font, tfs, nullptr);
            generator.SetCharSpacing(tc);
            generator.SetWordSpacing(tw);
            generator.SetHorizontalScaling(tz);
            char hex[8];
            std::string encoded;
            for (char16_t unit : text) {
                // Four hex digits per unit, so the euro sign becomes 20AC. This keeps spaces in
                // the text from splitting the line, whose fields are separated by spaces. The
                // digits and the ending null take 5 of the 8 bytes.
                std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(unit));
                encoded += hex;
            }
            out << tfs << " " << tc << " " << tw << " " << tz << " " << encoded << " "
                << generator.GetWidthEx(Text(text.c_str())) << "\n";
        }
    }
    // The file is already closed by the end of the block above. The script's single number, the
    // largest difference over the 1000 lines, decides the test.
    const std::string largest = PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" +
                                                     GtlData("fonttools_widths.py").string() + "' '" +
                                                     kDejaVu + "' '" + lines.string() + "'");
    std::filesystem::remove(lines);
    ASSERT_FALSE(largest.empty());
    EXPECT_LE(std::stod(largest), 1e-6) << largest;
}

}  // namespace
}  // namespace PDF::GTL
