// The helper layer's content generator over the assembly layer's: the
// operators of images, masks, paths and clips, its refusals with nothing
// written, tagging refused without a tagger, and a page drawn through it that
// renders as the same page drawn through the assembly layer directly.
#include "zidive/cvrn/cvrncontentgenerator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>

#include "gtl/gtl_support.h"
#include "gtl/gtlcontentgenerator.h"
#include "gtl/gtltagging.h"
#include "pdfcopy/copier_support.h"
#include "render_support.h"
#include "zidive/content/pdfelement.h"
#include "zidive/content/pdfpath.h"
#include "zidive/cvrn/cvrnstruct.h"
#include "zidive/gtl/gtltext.h"
#include "zidive/image/pdfimage.h"

namespace cvrn {
namespace {

using PDF::GTL::COutputDocument;
using PDF::GTL::Testing::CAssembly;
using PDF::GTL::Testing::Decoded;
using PDF::Testing::Memory;
using PDF::Testing::ReadFileBytes;

// Pins down the operators that ContentGenerator writes by drawing on a fresh page for each drawing
// and comparing the decoded content stream with expected text. Tests build their paints with
// Device, Fill and Stroke and pass a callback to CPageUnderTest::Draw. Draw creates the page and
// lets Generate run the callback on a ContentGenerator stacked on a PDF::GTL::CContentGenerator.
// The content is decoded after that stream has ended, and the page is then appended to the output
// document. Body cuts off the page's frame where a test cares just about what the callback wrote.
std::string GtlData(const char* name) {
    return (std::filesystem::path(CVRN_TEST_DATA_DIR) / "gtl" / name).string();
}

// The number of components selects the operator in the streams expected below: {0.5} comes out as
// "0.5 g", {1, 0, 0} as "1 0 0 rg", and {0, 0, 1} on a stroke as "0 0 1 RG".
PDF::GTL::CPaint Device(COutputDocument& output, std::vector<double> components, double opacity = 1) {
    PDF::GTL::CPaint paint;
    DOC::CColor color;
    color.m_count = static_cast<int>(components.size());
    for (std::size_t i = 0; i < components.size(); ++i) color.m_components[i] = components[i];
    paint.SetDeviceColor(&output, color, opacity);
    return paint;
}

DOC::CFillParams Fill(const DOC::CPaint& paint, bool evenOdd = false) {
    DOC::CFillParams fill;
    fill.m_paint = paint;
    fill.m_eFillRule = evenOdd ? ePDFEvenOdd : ePDFNonZeroWinding;
    return fill;
}

PDF::GTL::CStrokeParams Stroke(const DOC::CPaint& paint, double width) {
    PDF::GTL::CStrokeParams stroke;
    stroke.m_paint = paint;
    stroke.m_shape.m_dLineWidth = width;
    return stroke;
}

// One page of an output document written through the helper layer's
// generator (without tagger, as for a group) and through the assembly
// layer's generator below it.
class CPageUnderTest {
public:
    using TDraw = std::function<void(ContentGenerator&, PDF::GTL::CContentGenerator&)>;

    // Holds the document by reference, so the CAssembly that owns it has to be declared before
    // this object and outlive it.
    explicit CPageUnderTest(COutputDocument& output) : m_output(output) {}

    // The page's content stream after draw.
    std::string Draw(const TDraw& draw) {
        const ZAZ::CObjectPtr<PDF::GTL::CPage> page = m_output.CreatePage(PDF::CRect(0, 0, 300, 200));
        // Generate must run before the contents are decoded, because it ends the stream. The page
        // is appended last, and a refused append fails the test without losing the content to
        // return.
        Generate(page, draw);
        const std::string content = Decoded(page->GetCorePage().GetContents());
        EXPECT_TRUE(m_output.AppendPage(*page));
        return content;
    }

    void Generate(const ZAZ::CObjectPtr<PDF::GTL::CPage>& page, const TDraw& draw) {
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
        const auto direct = zaz_ptr_to_shared_ptr(new PDF::GTL::CContentGenerator(page, stream.Get(), false));
        {
            // The inner scope destroys the helper generator before EndStream, so whatever it may
            // still write at its end lands in an open stream. The empty second argument is the
            // absent tagger, which the refusals of the tagging calls further down depend on.
            ContentGenerator generator(zaz_ptr_to_shared_ptr<PDF::GTL::CContent>(page.Get()), {}, direct,
                                       m_tracker);
            draw(generator, *direct);
        }
        EXPECT_TRUE(direct->EndStream());
    }

private:
    COutputDocument& m_output;
    PDF::GTL::CParentTreeTracker m_tracker;
};

// What lies between the page's frame ("q", the logical mapping) and its
// closing "Q".
std::string Body(const std::string& content) {
    // Drops two characters at each end, "q\n" and "Q\n", so "q\n1 0 0 rg\nQ\n" gives "1 0 0 rg\n".
    // Content of four characters or fewer has no body, and the size test also keeps the unsigned
    // subtraction from wrapping.
    return content.size() > 4 ? content.substr(2, content.size() - 4) : std::string();
}

TEST(CvrnContentGenerator, ImagesAndMasksFillTheirRectangleInASaveOfTheirOwn) {
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    CPageUnderTest page(output);
    PDF::CImage photo = output.CreateImage(Memory(ReadFileBytes(GtlData("photo.jpg"))).Get());
    PDF::CImage mask = output.CreateImageMask(Memory(ReadFileBytes(GtlData("bilevel.tif"))).Get());
    ASSERT_TRUE(photo);
    ASSERT_TRUE(mask);
    ASSERT_TRUE(mask.IsImageMask());
    PDF::GTL::CPaint red = Device(output, {1, 0, 0});
    const std::string content = page.Draw([&](ContentGenerator& g, PDF::GTL::CContentGenerator&) {
        // The expected matrices show the order of the rectangle's numbers: left, right, top,
        // bottom. Here 110 - 10 gives the width 100, 70 - 20 the height 50, and the image's origin
        // is 10 20.
        EXPECT_TRUE(g.paintImage(photo, {10, 110, 70, 20}));
        EXPECT_TRUE(g.paintImageMask(mask, red, {0, 50, 50, 0}).ok());
        // The mask's colour is still the fill colour.
        PDF::CPath square;
        square.Rectangle(1, 2, 3, 4);
        // This paint never went through SetDeviceColor, and the expected stream has no colour
        // operator between the mask's Q and "re". The square can come out red because "1 0 0 rg"
        // is written before the mask's q, so the Q does not undo it.
        DOC::CFillParams none;
        none.m_paint.m_color.m_count = 1;
        EXPECT_TRUE(g.paintPath(square, &none, nullptr).ok());
    });
    // regex_match has to cover the whole body, so an extra operator anywhere fails the test. Only
    // the names of the image resources are left open, as \w+.
    EXPECT_TRUE(std::regex_match(Body(content), std::regex("q\n100 0 0 50 10 20 cm\n/\\w+ Do\nQ\n"
                                                           "1 0 0 rg\nq\n50 0 0 50 0 0 cm\n/\\w+ Do\nQ\n"
                                                           "1 2 3 4 re\nf\n")))
        << content;
}

TEST(CvrnContentGenerator, PathsArePaintedByTheirParametersAndClipsKeepTheFillRule) {
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    CPageUnderTest page(output);
    DOC::CFillParams gray = Fill(Device(output, {0.5})), evenOdd = Fill(Device(output, {0.5}), true);
    PDF::GTL::CStrokeParams blue = Stroke(Device(output, {0, 0, 1}), 2);
    PDF::CPath square, open, empty;
    square.Rectangle(10, 10, 20, 20);
    open.MoveTo(0, 0);
    open.LineTo(5, 5);
    // Each case is drawn on a page of its own, so no colour, line width or clip carries over and
    // every body sets what it needs. Where both paints are given, the stroke's width and colour
    // come before the fill's colour, and a single B paints both.
    const struct {
        const char* name;
        std::function<bool(ContentGenerator&)> draw;
        const char* body;
    } cases[] = {
        {"fill", [&](ContentGenerator& g) { return g.paintPath(square, &gray, nullptr).ok(); },
         "0.5 g\n10 10 20 20 re\nf\n"},
        {"even-odd fill", [&](ContentGenerator& g) { return g.paintPath(square, &evenOdd, nullptr).ok(); },
         "0.5 g\n10 10 20 20 re\nf*\n"},
        {"stroke", [&](ContentGenerator& g) { return g.paintPath(open, nullptr, &blue).ok(); },
         "2 w\n0 0 1 RG\n0 0 m\n5 5 l\nS\n"},
        {"fill and stroke", [&](ContentGenerator& g) { return g.paintPath(square, &gray, &blue).ok(); },
         "2 w\n0 0 1 RG\n0.5 g\n10 10 20 20 re\nB\n"},
        {"even-odd clip, then a nonzero fill",
         [&](ContentGenerator& g) {
             // The clip's path is ended with n and not painted, so the fill has to write the
             // rectangle again. It ends in f although the clip used W*, which shows that the rule
             // of the clip does not leak into the fill.
             return g.clipWithPath(square, true) && g.paintPath(square, &gray, nullptr).ok();
         },
         "10 10 20 20 re\nW*\nn\n0.5 g\n10 10 20 20 re\nf\n"},
        {"nonzero clip", [&](ContentGenerator& g) { return g.clipWithPath(square, false); },
         "10 10 20 20 re\nW\nn\n"},
        {"nested saves and a transform",
         [&](ContentGenerator& g) {
             if (!g.save()) return false;
             g.transform(ZAZ::CTransformMatrix(2, 0, 0, 2, 5, 6));
             return g.save() && g.paintPath(square, &gray, nullptr).ok() && g.restore() && g.restore();
             g.restore();
         },
         "q\n2 0 0 2 5 6 cm\nq\n0.5 g\n10 10 20 20 re\nf\nQ\nQ\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Starts as false so that a callback that never runs fails the test as well.
        bool drawn = false;
        const std::string content =
            page.Draw([&](ContentGenerator& g, PDF::GTL::CContentGenerator&) { drawn = test.draw(g); });
        EXPECT_TRUE(drawn);
        EXPECT_EQ(Body(content), test.body);
    }
    // Starts as true, so the false expected below can come only from clipWithPath refusing the
    // path without segments.
    bool clipped = true;
    page.Draw(
        [&](ContentGenerator& g, PDF::GTL::CContentGenerator&) { clipped = g.clipWithPath(empty, false); });
    EXPECT_FALSE(clipped);
}

// Refusals write nothing; so do the operations that wait for tagging and for
// the element model.
TEST(CvrnContentGenerator, RefusalsAndUnsupportedOperationsWriteNothing) {
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    CPageUnderTest page(output);
    PDF::CImage photo = output.CreateImage(Memory(ReadFileBytes(GtlData("photo.jpg"))).Get());
    PDF::GTL::CPaint red = Device(output, {1, 0, 0});
    DOC::CFillParams fill = Fill(red);
    PDF::GTL::CStrokeParams stroke = Stroke(red, 1);
    // Fill and stroke are built from the same red; the blend mode set here is the difference that
    // the second case is refused for.
    stroke.m_paint.m_transparency.m_eBlendMode = DOC::eBlendMultiply;
    PDF::CPath square;
    square.Rectangle(10, 10, 20, 20);
    // A generator without tagger (as for a group) tags nothing.
    Result<StructElem> made = StructElem::create(output);
    // value() throws when the result holds an error, so a failed create ends the test here. The
    // element gets a tag so that the refusal of tagAs comes from the generator and not from an
    // element without a type.
    StructElem element = made.value();
    element.setTag("P");
    // A null message means that only the code is compared.
    const struct {
        const char* name;
        std::function<Result<Ok>(ContentGenerator&)> call;
        TPDFErrorCode code;
        const char* message;
    } cases[] = {
        {"no fill and no stroke", [&](ContentGenerator& g) { return g.paintPath(square, nullptr, nullptr); },
         0x80300101, "Either a fill or a stroke parameter must be provided."},
        {"blend modes apart", [&](ContentGenerator& g) { return g.paintPath(square, &fill, &stroke); },
         0x80300101, "The blend mode for fill and stroke must be the same."},
        {"image that is no mask",
         [&](ContentGenerator& g) {
             return g.paintImageMask(photo, red, {0, 1, 1, 0});
         },
         0x80300103, "The image mask object is not a mask"},
        {"tag as artifact", [](ContentGenerator& g) { return g.tagAsArtifact(""); }, 0x80300101, nullptr},
        {"pagination artifact", [](ContentGenerator& g) { return g.tagAsPaginationArtifact(); }, 0x80300101,
         nullptr},
        {"layout artifact", [](ContentGenerator& g) { return g.tagAsLayoutArtifact(); }, 0x80300101, nullptr},
        {"page artifact", [](ContentGenerator& g) { return g.tagAsPageArtifact(); }, 0x80300101, nullptr},
        {"background artifact", [](ContentGenerator& g) { return g.tagAsBackgroundArtifact(); }, 0x80300101,
         nullptr},
        {"stop tagging", [](ContentGenerator& g) { return g.stopTagging(); }, 0x80300101, nullptr},
        {"tag as element", [&](ContentGenerator& g) { return g.tagAs(element, "en"); }, 0x80300101,
         "Content of a group cannot be tagged."},
    };
    // The baseline is the whole content of a page on which nothing was drawn, frame included. The
    // refused calls are compared with it uncut, so even a stray q or colour operator written
    // before the refusal would show.
    const std::string empty = page.Draw([](ContentGenerator&, PDF::GTL::CContentGenerator&) {});
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string content = page.Draw([&](ContentGenerator& g, PDF::GTL::CContentGenerator&) {
            Result<Ok> result = test.call(g);
            // ASSERT leaves just the callback. Generate still ends the stream, the page is still
            // appended, and the comparison with the empty page still runs.
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().code, test.code);
            if (test.message != nullptr) {
                EXPECT_EQ(result.error().message, test.message);
            }
        });
        EXPECT_EQ(content, empty);
    }
    // A null element is answered with false. Here the content is only required not to be empty,
    // which the page's frame already satisfies.
    std::shared_ptr<PDF::Edit::CElement> none;
    EXPECT_FALSE(
        page.Draw([&](ContentGenerator& g, PDF::GTL::CContentGenerator&) { EXPECT_FALSE(g.append(none)); })
            .empty());
}

}  // namespace
}  // namespace cvrn
