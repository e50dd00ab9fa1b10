// The content generator of the assembly layer: the frame of a page's stream,
// the five-digit numbers, groups painted once finished with the XObjects
// they carry, paints that set nothing, device colours and the end of
// generation, read back from the streams the pages and groups receive.
#include "gtl/gtlcontentgenerator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/content_support.h"
#include "gtl/gtl_support.h"
#include "pdffile_double.h"
#include "zidive/content/pdfelement.h"
#include "zidive/content/pdfelementextractor.h"

namespace PDF::GTL {
namespace {

using Testing::CAssembly;
using Testing::Decoded;

using TDraw = std::function<void(CContentGenerator&)>;

// Writes draw into content and ends the stream; false when it was not added.
bool Generate(const ZAZ::CObjectPtr<CContent>& content, const TDraw& draw) {
    // Local objects go in reverse order of their declaration, so the generator is released before
    // the stream it was given. The draw callback runs between construction and EndStream, and
    // EndStream alone decides the result: whatever a call inside draw returned must be checked in
    // the callback itself.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
    const ZAZ::CObjectPtr<CContentGenerator> generator(new CContentGenerator(content, stream.Get(), false));
    draw(*generator);
    return generator->EndStream();
}

// Reads the page's stream back in decoded form. The tests call it after Generate has ended the
// stream, because it is then that the page has received its content.
std::string PageContent(const CPage& page) {
    return Decoded(page.GetCorePage().GetContents());
}

// The component count must agree with the colour space, three for DeviceRGB. Components run from 0
// to 1, so Fill(output, 0, 0, 1) is pure blue and appears in a stream as "0 0 1 rg".
DOC::CFillParams Fill(COutputDocument& output, double r, double g, double b) {
    DOC::CFillParams fill;
    fill.m_paint.m_pColorSpace = output.CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
    fill.m_paint.m_color.m_count = 3;
    fill.m_paint.m_color.m_components[0] = r;
    fill.m_paint.m_color.m_components[1] = g;
    fill.m_paint.m_color.m_components[2] = b;
    return fill;
}

// The common drawing of these tests, with a known text: "0 0 1 rg", "10 10 20 20 re" and "f", one
// operator to a line. Several tests compare against these exact bytes, so a change of the numbers
// here has to be carried into their expected strings.
void FillSquare(CContentGenerator& generator, COutputDocument& output) {
    generator.SetFillParams(Fill(output, 0, 0, 1));
    generator.Rectangle(10, 10, 20, 20);
    generator.FillPath();
}

// The matrix leads from logical to page coordinates. For the page 200 wide and turned by 90
// degrees, "0 1 -1 0 200 0" sends (x, y) to (200 - y, x), so the logical point (10, 10) lies at
// (190, 10) on the unturned page. A crop box starting at (30, 40) gives a plain shift, and the
// identity is left out instead of being written as a cm.
TEST(GtlContentGenerator, PageStreamsMapLogicalCoordinatesInsideASaveAndGroupStreamsDoNot) {
    const struct {
        const char* name;
        CRect crop;
        int rotate;
        const char* begins;
    } cases[] = {
        {"identity", CRect(0, 0, 200, 300), 0, "q\n0 0 1 rg\n10 10 20 20 re\n"},
        {"offset crop", CRect(30, 40, 200, 300), 0, "q\n1 0 0 1 30 40 cm\n0 0 1 rg\n"},
        {"turned", CRect(0, 0, 200, 300), 90, "q\n0 1 -1 0 200 0 cm\n0 0 1 rg\n"},
    };
    // Crop box and rotation are set before the generator exists, since the matrix is expected at
    // the very start of the stream, ahead of the first operator drawn.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CAssembly assembly;
        COutputDocument& output = *assembly.Output();
        const ZAZ::CObjectPtr<CPage> page = output.CreatePage(CRect(0, 0, 200, 300));
        ASSERT_TRUE(page->SetCropBox(test.crop));
        ASSERT_TRUE(page->Rotate(test.rotate));
        ASSERT_TRUE(Generate(page, [&](CContentGenerator& g) { FillSquare(g, output); }));
        const std::string content = PageContent(*page);
        // With 0 as its start position rfind can match at the beginning alone, which makes this a
        // prefix test. The restore is checked separately, as the last two characters of the
        // stream.
        EXPECT_EQ(content.rfind(test.begins, 0), 0u) << content;
        EXPECT_EQ(content.substr(content.size() - 2), "Q\n") << content;
    }
    // A group is compared as a whole: no save, no matrix and no restore surround the drawing, even
    // though the same FillSquare wrote it.
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    const ZAZ::CObjectPtr<CGroup> group = output.CreateGroup(CRect(0, 0, 50, 50), true, false);
    ASSERT_TRUE(Generate(group, [&](CContentGenerator& g) { FillSquare(g, output); }));
    EXPECT_EQ(Decoded(group->GetGroupObject()), "0 0 1 rg\n10 10 20 20 re\nf\n");
}

// The limit counts significant digits, not decimals: 595.27559 keeps two decimals, while
// 0.000123456 keeps eight and is written without an exponent. Digits before the point are never
// replaced by zeros, so 123456.7 becomes 123457 with six digits and not 123460.
TEST(GtlContentGenerator, RealsKeepFiveSignificantDigits) {
    const struct {
        double value;
        const char* written;
    } cases[] = {
        {595.27559, "595.28"}, {0.000123456, "0.00012346"}, {123456.7, "123457"}, {12345.67, "12346"},
        {-2.5, "-2.5"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.written);
        CAssembly assembly;
        const ZAZ::CObjectPtr<CGroup> group =
            assembly.Output()->CreateGroup(CRect(0, 0, 50, 50), true, false);
        // The value under test goes through as the x of a move, beside small whole numbers that
        // have one obvious spelling. The complete stream can then be compared, which also shows
        // that no trailing zeros or points are added.
        ASSERT_TRUE(Generate(group, [&](CContentGenerator& g) {
            g.Move(test.value, 1);
            g.Line(2, 3);
            g.StrokePath();
        }));
        EXPECT_EQ(Decoded(group->GetGroupObject()), std::string(test.written) + " 1 m\n2 3 l\nS\n");
    }
}

// Painting a group writes its own Do first and then one q, cm, Do, Q sequence for each XObject it
// carries, in the order in which they were added. The group itself gets no save of its own, so a
// matrix set just before it also moves the carried XObjects.
TEST(GtlContentGenerator, GroupsArePaintedOnceFinishedWithTheXObjectsTheyCarry) {
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    const ZAZ::CObjectPtr<CPage> page = output.CreatePage(CRect(0, 0, 200, 300));
    const ZAZ::CObjectPtr<CGroup> group = output.CreateGroup(CRect(0, 0, 50, 50), true, false);
    const ZAZ::CObjectPtr<CGroup> first = output.CreateGroup(CRect(0, 0, 5, 5), true, false);
    const ZAZ::CObjectPtr<CGroup> second = output.CreateGroup(CRect(0, 0, 5, 5), true, false);
    // The carried groups are completed first; the group that carries them stays unfinished on
    // purpose until the page is being drawn.
    for (const auto& carried : {first, second})
        ASSERT_TRUE(Generate(carried, [&](CContentGenerator& g) { FillSquare(g, output); }));
    group->AddXObject(first->GetGroupObject(), CTransformMatrix(2, 0, 0, 2, 5, 5));
    group->AddXObject(second->GetGroupObject(), CTransformMatrix(1, 0, 0, 1, 7, 0));

    // Built by hand instead of through Generate, because the test needs a moment at which the
    // group has content but its stream has not ended.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
    const ZAZ::CObjectPtr<CContentGenerator> groupGenerator(
        new CContentGenerator(group, stream.Get(), false));
    FillSquare(*groupGenerator, output);
    ASSERT_TRUE(Generate(page, [&](CContentGenerator& g) {
        // The capture begins just before the refused call, so the single line counted belongs to
        // that call.
        PDF::Testing::CLogCapture log;
        EXPECT_FALSE(g.PaintGroup(*group));
        EXPECT_EQ(log.Count("ContentGenerator: Adding unfinished group."), 1);
        // Ending the stream is what makes the group paintable, and it works once: the second call
        // returns false. A failed ASSERT in this lambda leaves the lambda alone, after which
        // Generate still ends the page's stream.
        ASSERT_TRUE(groupGenerator->EndStream());
        EXPECT_FALSE(groupGenerator->EndStream());
        // This matrix stays in force for the carried XObjects too. The origin of the first goes to
        // (5, 5) by its own matrix and then to (8, 9) on the page; that of the second goes to (7,
        // 0) and then (10, 4).
        g.CTM(CTransformMatrix(1, 0, 0, 1, 3, 4));
        EXPECT_TRUE(g.PaintGroup(*group));
    }));
    EXPECT_TRUE(group->IsPainted());
    const std::string content = PageContent(*page);
    // The slash that begins an XObject's name must follow the matrix directly, so the refused
    // attempt has left nothing between the two. Resource names are not compared, as the patterns
    // stop at the slash.
    const size_t painted = content.find("1 0 0 1 3 4 cm\n/");
    ASSERT_NE(painted, std::string::npos) << content;
    const std::string tail = content.substr(painted);
    // The Do at the head of this pattern is the group's own paint, and the one in the next pattern
    // is the first carried XObject's, followed by its restore.
    const size_t firstCarried = tail.find("Do\nq\n2 0 0 2 5 5 cm\n/");
    const size_t secondCarried = tail.find("Do\nQ\nq\n1 0 0 1 7 0 cm\n/");
    EXPECT_NE(firstCarried, std::string::npos) << tail;
    EXPECT_NE(secondCarried, std::string::npos) << tail;
    EXPECT_LT(firstCarried, secondCarried);
    // The second XObject's restore, then the page's.
    EXPECT_EQ(tail.substr(tail.size() - 7), "Do\nQ\nQ\n") << tail;
}

TEST(GtlContentGenerator, PaintsWithoutColourSpaceOrPatternSetNothing) {
    CAssembly assembly;
    const ZAZ::CObjectPtr<CGroup> group = assembly.Output()->CreateGroup(CRect(0, 0, 50, 50), true, false);
    ASSERT_TRUE(Generate(group, [&](CContentGenerator& g) {
        // One colour component is set but no colour space, so there is nothing that could give the
        // component a meaning, and the paint is refused.
        DOC::CFillParams fill;
        fill.m_paint.m_color.m_count = 1;
        EXPECT_FALSE(g.SetFillParams(fill));
        CStrokeParams stroke;
        // A width other than PDF's default of 1 would show up as a "w" operator if the refused
        // stroke parameters were written in part.
        stroke.m_shape.m_dLineWidth = 7;
        EXPECT_FALSE(g.SetStrokeParams(stroke));
        g.Rectangle(0, 0, 1, 1);
        // A refused paint does not block painting: B still fills and strokes, with the colours
        // already in force.
        g.StrokeAndFillPath();
        EXPECT_FALSE(g.AppendContentElement(ZAZ::CObjectPtr<PDF::Edit::CElement>()));
    }));
    // The whole stream is compared, so colour, line width and the null element are all shown to
    // have written nothing.
    EXPECT_EQ(Decoded(group->GetGroupObject()), "0 0 1 1 re\nB\n");
}

// The elements of input's first page, copied into output.
std::vector<ZAZ::CObjectPtr<PDF::Edit::CElement>> CopiedElements(COutputDocument& output,
                                                                 CInputDocument* input) {
    // Pages count from 1. The page is held by a local pointer for as long as the extractor that
    // was given it reads from it.
    const ZAZ::CObjectPtr<PDFDOC::CPage> page = input->GetPage(1);
    const ZAZ::CObjectPtr<PDF::Edit::CContentExtractor> extractor(
        new PDF::Edit::CContentExtractor(page.Get(), PDF::Edit::CContentExtractor::eKeepGroups,
                                         &input->GetTextHelperCache(), nullptr, nullptr));
    // Reset comes before the first GetNext, and a null element ends the loop. The extraction order
    // is kept, and a copy that failed would stand in the vector as null, which the caller checks
    // for.
    extractor->Reset();
    std::vector<ZAZ::CObjectPtr<PDF::Edit::CElement>> copies;
    while (const ZAZ::CObjectPtr<PDF::Edit::CElement> element = extractor->GetNext())
        copies.push_back(output.CopyContentElement(input, element));
    return copies;
}

// Counts occurrences that do not overlap, going on behind each match: "aa" is found twice in
// "aaaa". The part must not be empty, or the search would stay at one place for ever.
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Elements under one clip share its level; what the owner writes next, and
// the end of the stream, close the levels they left open. The image the
// elements of one input paint twice is copied once.
TEST(GtlContentGenerator, AppendedElementsShareTheirLevelsUntilTheNextOperation) {
    // The page yields three elements: a filled path and an image inside the clip of the first q,
    // and the same image again in a second q without the clip.
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    CInputDocument* input = assembly.AddInput(PDF::Testing::PageFile(
        "q 0 0 50 50 re W n 0 0 1 rg 1 1 5 5 re f 10 0 0 10 0 0 cm /Im Do Q q 10 0 0 10 20 0 cm /Im Do Q",
        "<</XObject<</Im 5 0 R>>>>",
        {{5,
          "<</Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8"
          "/Length 1>>stream\n\x80\nendstream"}}));
    ASSERT_NE(nullptr, input);
    const std::vector<ZAZ::CObjectPtr<PDF::Edit::CElement>> copies = CopiedElements(output, input);
    ASSERT_EQ(3u, copies.size());
    for (const auto& copy : copies) ASSERT_NE(nullptr, copy);
    // Comparing the pointers tells a shared image from two equal ones: both paint operators must
    // refer to the same image object of the output.
    EXPECT_EQ(copies[1]->GetOperator().GetPaintImage()->m_pImage,
              copies[2]->GetOperator().GetPaintImage()->m_pImage);
    const ZAZ::CObjectPtr<CPage> page = output.CreatePage(CRect(0, 0, 200, 100));
    // The first two elements have the clip in common. EndContentElements closes it before the
    // square is drawn, and the third element opens levels that nothing but the end of the stream
    // closes.
    ASSERT_TRUE(Generate(page, [&](CContentGenerator& g) {
        EXPECT_TRUE(g.AppendContentElement(copies[0]));
        EXPECT_TRUE(g.AppendContentElement(copies[1]));
        g.EndContentElements();
        FillSquare(g, output);
        EXPECT_TRUE(g.AppendContentElement(copies[2]));
    }));
    const std::string content = PageContent(*page);
    // One clip for two clipped elements proves the sharing; equal numbers of q and Q prove that
    // the end of the stream closed what the third element had left open.
    EXPECT_EQ(1u, Count(content, "W\nn\n")) << content;
    EXPECT_EQ(Count(content, "q\n"), Count(content, "Q\n")) << content;
    const size_t square = content.find("10 10 20 20 re");
    ASSERT_NE(std::string::npos, square) << content;
    EXPECT_EQ(1u, Count(content.substr(0, square), "Do\n")) << content;
    // Ahead of the square exactly one save is open, the page's own. A second one would mean that
    // the square is still drawn inside the clip of the elements.
    EXPECT_EQ(Count(content.substr(0, square), "q\n"), Count(content.substr(0, square), "Q\n") + 1)
        << content;
    // The element copiers hold the output: its close lets them go.
    EXPECT_FALSE(assembly.Close().empty());
}

// A count of 0 is accepted as a fully transparent paint: the opacity of 0.5 passed in is replaced
// by 0, and the colour becomes one gray component of 0. Counts of 2 and 5 match no device space
// and leave the paint with no colour space and an opacity of 1.
TEST(GtlPaint, DeviceColoursFollowTheComponentCount) {
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    const struct {
        int count;
        bool set;
        DOC::IColorSpace::TType kind;
        double opacity;
    } cases[] = {
        {0, true, DOC::IColorSpace::eDeviceGray, 0.0},  {1, true, DOC::IColorSpace::eDeviceGray, 0.5},
        {2, false, DOC::IColorSpace::eDeviceGray, 1.0}, {3, true, DOC::IColorSpace::eDeviceRGB, 0.5},
        {4, true, DOC::IColorSpace::eDeviceCMYK, 0.5},  {5, false, DOC::IColorSpace::eDeviceGray, 1.0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.count);
        CPaint paint;
        DOC::CColor color;
        color.m_count = test.count;
        for (int i = 0; i < test.count; ++i) color.m_components[i] = 0.25;
        EXPECT_EQ(paint.SetDeviceColor(&output, color, 0.5), test.set);
        EXPECT_DOUBLE_EQ(paint.m_transparency.m_dAlpha, test.opacity);
        if (!test.set) {
            EXPECT_EQ(paint.GetColorSpace(), nullptr);
            continue;
        }
        ASSERT_NE(paint.GetColorSpace(), nullptr);
        // Identity is compared, not equality: asked again for the same device space, the output
        // hands out the same object.
        EXPECT_EQ(paint.GetColorSpace(), output.CreateColorSpace(test.kind));
        EXPECT_TRUE(paint.IsValid());
        EXPECT_EQ(paint.m_color.m_count, test.count == 0 ? 1 : test.count);
        EXPECT_DOUBLE_EQ(paint.m_color.m_components[0], test.count == 0 ? 0.0 : 0.25);
    }
}

// The drawing runs as usual the second time, since refusal shows in the result of EndStream. The
// group keeps the square once, not twice and not emptied.
TEST(GtlContentGenerator, AClosedContentTakesNoStream) {
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    const ZAZ::CObjectPtr<CGroup> group = output.CreateGroup(CRect(0, 0, 50, 50), true, false);
    ASSERT_TRUE(Generate(group, [&](CContentGenerator& g) { FillSquare(g, output); }));
    EXPECT_FALSE(Generate(group, [&](CContentGenerator& g) { FillSquare(g, output); }));
    EXPECT_EQ(Decoded(group->GetGroupObject()), "0 0 1 rg\n10 10 20 20 re\nf\n");
}

// The generator reports to the document's error-context plug, which leads to
// the document's context: an operator refused inside Append reports to that
// context once and the call ends (the plug plugged into itself forwarded the
// error for ever), and Append no longer tries to plug the plug into itself.
// The operators name a path, an image and a shading that are not of the
// document.
TEST(GtlContentGenerator, ErrorsInsideAppendReachTheDocumentsContextOnce) {
    constexpr TPDFErrorCode kInvalidArgument = 0x80300052;
    // Factories rather than finished operators, so that a new operator, which owns its parameters,
    // is made for each call to Append.
    const std::function<DOC::COperator()> refused[] = {
        [] { return DOC::COperator(std::make_unique<DOC::CPaintPathParams>(nullptr)); },
        [] { return DOC::COperator(std::make_unique<DOC::CPaintImageParams>(nullptr)); },
        [] { return DOC::COperator(std::make_unique<DOC::CPaintShadingParams>(nullptr)); },
    };
    for (const auto& op : refused) {
        // A new handler for each operator starts with an empty list of codes. It is declared
        // before the assembly, which is given its address, and therefore outlives it.
        PDF::Testing::CRecordingHandler handler;
        CAssembly assembly(0, &handler);
        COutputDocument& output = *assembly.Output();
        const ZAZ::CObjectPtr<CPage> page = output.CreatePage(CRect(0, 0, 200, 300));
        PDF::Testing::CLogCapture log;
        ASSERT_TRUE(Generate(page, [&](CContentGenerator& g) {
            // The refusal does not spoil the generator: the square drawn next must reach the page,
            // and the stream must still end well.
            g.Append(op());
            FillSquare(g, output);
        }));
        // Comparing the complete list checks the code and the number of reports together: none,
        // two or a different one would each fail.
        EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>{kInvalidArgument});
        EXPECT_EQ(log.Count("leads back to its plug"), 0);
        // Asked through the plug, the handler found must still be the one given to the assembly,
        // so the refused call has not redirected the plug.
        EXPECT_EQ(ZAZ::IErrorContext::GetErrorHandler(output.GetErrorContextPlug().Get()), &handler);
        EXPECT_NE(PageContent(*page).find("10 10 20 20 re\nf\n"), std::string::npos);
    }
}

}  // namespace
}  // namespace PDF::GTL
