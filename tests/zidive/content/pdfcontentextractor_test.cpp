// The content extractor: forms and coloured tiling patterns read in place
// and in painting order, the state after a level, the runs handed over, and
// the hostile chains and cycles that must end without touching the document.
#include "content/pdfcontentextractor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "content_support.h"
#include "extractor_support.h"
#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/file/pdffile.h"
#include "zidive/image/pdfimage.h"

namespace PDF {
namespace {

// The tests look these up among the codes the recording handler collected. The first stands for a
// form or cell met again inside itself, the second for nesting that goes too deep, the third for
// work that grows too large without any cycle.
constexpr TPDFErrorCode kFormContainsItself = 0x8041080E;
constexpr TPDFErrorCode kFormTooDeep = 0x80410505;
constexpr TPDFErrorCode kBudgetSpent = 0x80410510;

// A bare category without the enclosing dictionary brackets, so that it can be spliced into the
// resources of a page or of a form next to other categories.
const char* const kFont = "/Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>";

std::string Resources(const std::string& more = "") {
    return std::string("<<") + kFont + more + ">>";
}

// The trailing space lets fragments be joined with further operators. The text goes into the
// literal string unescaped, so it must not hold a backslash or an unbalanced parenthesis. With no
// Tm in front, x and y are the run's origin in the space of the stream that holds it.
std::string Text(const std::string& text, double x, double y) {
    return "BT /F1 10 Tf " + Testing::Number(x) + " " + Testing::Number(y) + " Td (" + text + ") Tj ET ";
}

// A coloured (paint 1) or uncoloured (2) tiling pattern.
std::string Tiling(const std::string& content, int paint, const std::string& entries = "") {
    // The length is computed from the content, so the extra entries must not bring a Length of
    // their own. No Resources are written unless the entries hold them; a cell that names a
    // pattern or font then depends on the resources of the stream that selected it.
    return "<</PatternType 1/PaintType " + std::to_string(paint) +
           "/TilingType 1/BBox[0 0 20 20]/XStep 20/YStep 20" + entries + "/Length " +
           std::to_string(content.size()) + ">>\nstream\n" + content + "\nendstream";
}

// A one-page document opened from generated bytes, together with the errors it reports. The
// constructor only records whether opening worked, so a test must assert opened before it asks for
// runs.
struct CExtractedPage {
    CExtractedPage(const std::string& content, const std::string& resources,
                   const std::map<int, std::string>& objects = {}) {
        opened = document.Open(Testing::Memory(Testing::PageFile(content, resources, objects)), CTextString(),
                               false);
    }
    // Each call reads the page afresh, and the handler keeps its codes between calls. A test that
    // expects an exact count therefore extracts only once before it asks.
    std::vector<Testing::TElement> Runs() { return Testing::ExtractAll(document, document.GetPage(1)); }
    std::vector<std::string> Texts() { return Testing::RunTexts(Runs()); }
    int Count(TPDFErrorCode code) const {
        return static_cast<int>(std::count(handler.m_codes.begin(), handler.m_codes.end(), code));
    }

    // Declared before the document, which is given its address: the handler is built first and
    // destroyed last, so the document never outlives it.
    Testing::CRecordingHandler handler;
    CDocument document{&handler};
    bool opened = false;
};

TEST(ContentExtractor, FormsAndColouredCellsArriveInPaintingOrder) {
    const std::string xobjects = "/XObject<</X1 5 0 R>>";
    // Each case supplies only the objects it selects; the other references lead nowhere. G is a
    // pattern space over DeviceGray, which is why the uncoloured P2 is selected with a tint, as in
    // 0.5 /P2 scn.
    const std::string patterns =
        "/Pattern<</P1 5 0 R/P2 6 0 R/S 7 0 R>>/ColorSpace<</G[/Pattern/DeviceGray]>>";
    const std::string cell = Text("cell", 0, 0);
    struct Case {
        const char* name;
        std::string content;
        std::string resources;
        std::map<int, std::string> objects;
        std::vector<std::string> texts;
    } cases[] = {
        {"form between the page's text",
         Text("before", 10, 10) + "/X1 Do " + Text("after", 10, 30),
         Resources(xobjects),
         {{5, Testing::Form(Text("inside", 0, 0))}},
         {"before", "inside", "after"}},
        {"a form with resources of its own",
         "/X1 Do",
         "<<" + xobjects + ">>",
         {{5, Testing::Form(Text("own", 0, 0), "/BBox[0 0 10 10]/Resources" + Resources())}},
         {"own"}},
        {"three levels, each painting its child twice",
         "/X1 Do",
         Resources(xobjects),
         {{5, Testing::Form("/X2 Do 1 0 0 1 0 20 cm /X2 Do",
                            "/BBox[0 0 10 10]/Resources<</XObject<</X2 6 0 R>>>>")},
          {6, Testing::Form("/X3 Do 1 0 0 1 50 0 cm /X3 Do",
                            "/BBox[0 0 10 10]/Resources<</XObject<</X3 7 0 R>>>>")},
          {7, Testing::Form(Text("leaf", 10, 10), "/BBox[0 0 10 10]/Resources" + Resources())}},
         {"leaf", "leaf", "leaf", "leaf"}},
        {"a coloured cell each time its pattern is selected, either side",
         "/Pattern cs /P1 scn 0 0 50 50 re f /Pattern CS /P1 SCN 0 0 9 9 re S",
         Resources(patterns),
         {{5, Tiling(cell, 1)}},
         {"cell", "cell"}},
        {"no uncoloured or shading pattern",
         "/G cs 0.5 /P2 scn 0 0 50 50 re f /Pattern cs /S scn 0 0 9 9 re f",
         Resources(patterns),
         {{6, Tiling(cell, 2)},
          {7,
           "<</PatternType 2/Shading<</ShadingType 2/ColorSpace/DeviceGray"
           "/Coords[0 0 1 0]/Function<</FunctionType 2/Domain[0 1]/N 1>>>>>>"}},
         {}},
        {"a form that paints itself is read once",
         "/X1 Do",
         Resources(xobjects),
         {{5, Testing::Form(Text("self", 0, 0) + "/X1 Do")}},
         {"self"}},
        {"a cell that selects its own pattern is read once",
         "/Pattern cs /P1 scn 0 0 50 50 re f",
         Resources(patterns),
         {{5, Tiling("/Pattern cs /P1 scn 0 0 20 20 re f " + cell, 1)}},
         {"cell"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CExtractedPage page(c.content, c.resources, c.objects);
        ASSERT_TRUE(page.opened);
        EXPECT_EQ(page.Texts(), c.texts);
        // The two cyclic cases are recognised by their expected texts, a single "self" or a single
        // "cell". A new case that expects exactly one of these without a cycle would wrongly be
        // required to report one.
        const bool cycle =
            c.texts == std::vector<std::string>{"self"} || c.texts == std::vector<std::string>{"cell"};
        // One report for a cycle and none elsewhere: painting a form twice side by side, as the
        // three levels do for 2 x 2 = 4 leaves, or selecting a pattern twice, must not be taken
        // for recursion.
        EXPECT_EQ(page.Count(kFormContainsItself), cycle ? 1 : 0);
    }
}

// A form another reader holds locked is no form that paints itself.
TEST(ContentExtractor, AFormLockedElsewhereIsRead) {
    CExtractedPage page("/X1 Do", Resources("/XObject<</X1 5 0 R>>"),
                        {{5, Testing::Form(Text("inside", 0, 0))}});
    ASSERT_TRUE(page.opened);
    const CObjectPtr form = page.document.GetFile()->GetObject(5, 0);
    // The lock stays held during the whole extraction. The checks that follow are EXPECTs, which
    // do not leave the test on failure, so the Unlock at the end is still reached.
    ASSERT_TRUE(form->Lock());
    EXPECT_EQ(page.Texts(), std::vector<std::string>{"inside"});
    EXPECT_EQ(page.Count(kFormContainsItself), 0);
    form->Unlock();
}

TEST(ContentExtractor, LevelsArePlacedByTheirMatricesAndLeaveTheStateAsItWas) {
    // The form's matrix moves its text; a pattern cell lies in the page's
    // default space, whatever the CTM when it is selected; the state after
    // a form that saved twice and restored once is the one before it.
    CExtractedPage page("/X1 Do " + Text("after", 10, 30) + "2 0 0 2 0 0 cm /Pattern cs /P1 scn 0 0 5 5 re f",
                        Resources("/XObject<</X1 5 0 R>>/Pattern<</P1 6 0 R>>"),
                        {{5, Testing::Form("q q 1 0 0 1 100 0 cm " + Text("moved", 0, 0),
                                           "/BBox[0 0 10 10]/Matrix[1 0 0 1 5 7]")},
                         {6, Tiling(Text("cell", 0, 0), 1, "/Matrix[1 0 0 1 30 40]")}});
    ASSERT_TRUE(page.opened);
    // Capturing starts after the document is open, so only messages from reading the page are
    // counted.
    Testing::CLogCapture log;
    const std::vector<Testing::TElement> runs = page.Runs();
    ASSERT_EQ(Testing::RunTexts(runs), (std::vector<std::string>{"moved", "after", "cell"}));
    // The inner cm moves by 100 and the form's matrix by 5 and 7, so the text at 0 0 lands at 100
    // + 5 = 105 and 0 + 7 = 7.
    EXPECT_NEAR(runs[0].run.origins[0].x, 105, 1e-9);
    EXPECT_NEAR(runs[0].run.origins[0].y, 7, 1e-9);
    // Neither the form's matrix nor its inner translation may still apply here, although the form
    // leaves both of its saves open.
    EXPECT_NEAR(runs[1].run.origins[0].x, 10, 1e-9);
    EXPECT_NEAR(runs[1].run.origins[0].y, 30, 1e-9);
    // The pattern's own matrix alone places the cell. Had the doubling CTM been applied as well,
    // the origin would be 60, 80.
    EXPECT_NEAR(runs[2].run.origins[0].x, 30, 1e-9);
    EXPECT_NEAR(runs[2].run.origins[0].y, 40, 1e-9);
    // The two saves left open in the form give one message together, not one each.
    EXPECT_EQ(log.Count("Unbalanced save/restore."), 1);
}

TEST(ContentExtractor, RunsImagesAndPathsComeOneKindAtATime) {
    // A single grey pixel, so the data is one byte long. The line break after the sample also ends
    // the hex escape, which would otherwise take in the e of endstream.
    const std::string image =
        "<</Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray"
        "/BitsPerComponent 8/Length 1>>\nstream\n\x7f\nendstream";
    // The path and the image lie inside the marked content with MCID 3, the text after it. The
    // form has its own resources, so they must name both the image and the font.
    CExtractedPage page(
        "/X1 Do", Resources("/XObject<</X1 5 0 R>>"),
        {{5, Testing::Form("/P <</MCID 3>> BDC 0 0 10 10 re f /Im Do EMC " + Text("t", 0, 0),
                           "/BBox[0 0 10 10]/Resources<</XObject<</Im 6 0 R>>" + std::string(kFont) + ">>")},
         {6, image}});
    ASSERT_TRUE(page.opened);
    CPage pdfPage = page.document.GetPage(1);
    CRect box;
    pdfPage.GetCropBox(box);
    // Asking for one kind reads past the others up to the end of the content, so each kind gets a
    // new extractor with a context of its own.
    const auto extractor = [&] {
        auto made = std::make_unique<CContentExtractor>(&page.document, pdfPage.GetContent().Get(), box, 0);
        made->SetContext(new CExtractorContext(&page.document, pdfPage.GetResources(), pdfPage));
        made->Reset(true);
        return made;
    };
    // The context made with new is deleted here, and the pointer is cleared so that the extractor
    // is not destroyed while holding a dangling one.
    const auto owned = [](std::unique_ptr<CContentExtractor>& made) {
        delete made->m_pContext;
        made->m_pContext = nullptr;
    };
    auto images = extractor();
    CImage* found = images->GetNextImage();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetMCID(), std::optional<int>(3));
    EXPECT_EQ(images->GetNextImage(), nullptr);
    owned(images);

    auto paths = extractor();
    IByteStream* path = paths->GetNextPath();
    ASSERT_NE(path, nullptr);
    // The rectangle 0 0 10 10 is handed over as line segments; 10 10 is the corner opposite its
    // origin.
    EXPECT_NE(Testing::ReadAll(path).find("10 10 l"), std::string::npos) << Testing::ReadAll(path);
    EXPECT_EQ(paths->GetNextPath(), nullptr);
    owned(paths);

    // A run taken is the caller's: the next call does not delete it.
    auto texts = extractor();
    // Passing true makes the caller the owner of the run, hence the unique_ptr.
    std::unique_ptr<CText> taken(texts->GetNextText(true));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(Testing::RunText(*taken), "t");
    EXPECT_EQ(texts->GetNextText(false), nullptr);
    EXPECT_EQ(Testing::RunText(*taken), "t");
    owned(texts);

    auto all = extractor();
    std::vector<int> kinds;
    // Zero marks the end. The form contributes a save and a restore that its content does not
    // contain, while the marked-content operators yield no kind of their own.
    for (int kind = all->GetNextObject(); kind != 0; kind = all->GetNextObject()) kinds.push_back(kind);
    // The save around the form, the path, the image, the run, the restore.
    EXPECT_EQ(kinds,
              (std::vector<int>{CContentParserEx::eSave, CContentParserEx::ePath, CContentParserEx::eImage,
                                CContentParserEx::eText, CContentParserEx::eRestore}));
    owned(all);
}

// A page of annotations: a check box in state Yes whose appearance shows
// "box", a text field of value Hello without appearance, a hidden widget
// and a pop-up.
std::string AnnotatedPage() {
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    builder.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    builder.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Resources " + Resources() +
                          "/Contents 4 0 R/Annots[5 0 R 7 0 R 8 0 R 9 0 R]>>");
    builder.Stream(4, "", Text("page", 10, 80));
    builder.Object(5,
                   "<</Type/Annot/Subtype/Widget/FT/Btn/T(c)/Rect[20 20 40 40]/AS/Yes"
                   "/AP<</N<</Yes 6 0 R>>>>>>");
    // The 10 by 10 box is mapped onto the 20 by 20 rectangle at 20 20, so the text at 0 0 is
    // scaled by two and starts at x = 20.
    builder.Object(6, Testing::Form(Text("box", 0, 0), "/BBox[0 0 10 10]/Resources" + Resources()));
    builder.Object(7,
                   "<</Type/Annot/Subtype/Widget/FT/Tx/T(t)/Rect[100 20 180 40]/V(Hello)"
                   "/DA(/Helv 10 Tf 0 g)>>");
    // Flag value 2 is the PDF annotation flag Hidden.
    builder.Object(8,
                   "<</Type/Annot/Subtype/Widget/FT/Tx/T(h)/F 2/Rect[100 50 180 70]/V(Hidden)"
                   "/DA(/Helv 10 Tf 0 g)>>");
    builder.Object(9, "<</Type/Annot/Subtype/Popup/Rect[0 0 50 50]>>");
    builder.XRefTable("/Size 10/Root 1 0 R");
    return builder.Text();
}

TEST(ContentExtractor, AnnotationsFollowThePageContentPlacedByTheirRectangles) {
    for (const bool ignoreOptionalContent : {false, true}) {
        SCOPED_TRACE(ignoreOptionalContent);
        Testing::CRecordingHandler handler;
        CDocument document(&handler);
        ASSERT_TRUE(document.Open(Testing::Memory(AnnotatedPage()), CTextString(), false));
        CPage page = document.GetPage(1);
        CRect box;
        page.GetCropBox(box);
        CContentExtractor extractor(&document, page.GetContent().Get(), box, 0);
        CExtractorContext context(&document, page.GetResources(), page);
        // The context lives on the stack and is declared after the extractor, so it is destroyed
        // first. The pointer must be set back to null before the scope ends.
        extractor.m_pContext = &context;
        extractor.m_bIgnoreOptionalContent = ignoreOptionalContent;
        EXPECT_TRUE(extractor.SetExtractAnnotations(true));
        extractor.Reset(true);
        std::vector<std::string> texts;
        std::vector<double> lefts;
        // With false the run is not handed over to the caller, so its text and position are copied
        // out before the next call.
        while (CText* run = extractor.GetNextText(false)) {
            if (run->m_nLength == 0) continue;
            texts.push_back(Testing::RunText(*run));
            lefts.push_back(run->Map(0, 0).x);
        }
        // The box's content, scaled onto its rectangle, then its state; the
        // field's value drawn into an appearance made for it.
        std::vector<std::string> expected = {"page", "box", "Yes", "Hello"};
        if (!ignoreOptionalContent) expected.push_back("Hidden");
        EXPECT_EQ(texts, expected);
        // The comparison above does not stop the test, so the size is asserted before the entries
        // are indexed.
        ASSERT_GE(lefts.size(), 4u);
        EXPECT_NEAR(lefts[1], 20, 1e-9);
        EXPECT_NEAR(lefts[2], 20, 1e-9);
        EXPECT_GE(lefts[3], 100);
        EXPECT_LT(lefts[3], 180);
        extractor.m_pContext = nullptr;
    }
}

TEST(ContentExtractor, WithoutAnnotationsThePageContentEndsAtOnce) {
    Testing::CRecordingHandler handler;
    CDocument document(&handler);
    ASSERT_TRUE(document.Open(Testing::Memory(AnnotatedPage()), CTextString(), false));
    CPage pdfPage = document.GetPage(1);
    CRect box;
    pdfPage.GetCropBox(box);
    CContentExtractor extractor(&document, pdfPage.GetContent().Get(), box, 0);
    CExtractorContext context(&document, pdfPage.GetResources(), pdfPage);
    extractor.m_pContext = &context;
    EXPECT_TRUE(extractor.SetExtractAnnotations(false));
    extractor.Reset(true);
    ASSERT_NE(extractor.GetNextText(false), nullptr);
    // The next element after the page's only run is already the end, so no annotation content
    // follows.
    EXPECT_EQ(extractor.GetNextElement(), CContentParserEx::kEndOfContent);
    // Reading without annotations must not make an appearance as a side effect: the annotation
    // asked for still has none.
    EXPECT_EQ(pdfPage.GetAnnot(1)->GetAppearance(eAnnotAPNormal, nullptr), nullptr);
    extractor.m_pContext = nullptr;
}

// Chains of forms, each naming the next (number + 1) in its resources.
std::map<int, std::string> FormChain(int length, const std::string& paint) {
    std::map<int, std::string> objects;
    for (int i = 0; i < length; ++i) {
        const int number = 5 + i;
        // The last form holds the leaf text instead of the paint operators. For length 3 and "/X
        // Do", forms 5 and 6 paint their successor and form 7 shows "leaf"; form 7 still names
        // object 8, which does not exist but is never painted.
        const std::string content = i + 1 < length ? paint : Text("leaf", 10, 10);
        objects[number] =
            Testing::Form(content, "/BBox[0 0 10 10]/Resources<<" + std::string(kFont) + "/XObject<</X " +
                                       std::to_string(number + 1) + " 0 R>>>>");
    }
    return objects;
}

TEST(ContentExtractor, HostileChainsEndWithinTheirCapsAndChangeNothing) {
    // Thirty forms that double at each of 29 steps would give 2^29 = 536,870,912 leaves. Such a
    // chain has no cycle and is not deep, so only a cap on the total work ends it.
    struct Case {
        const char* name;
        std::map<int, std::string> objects;
        TPDFErrorCode code;
        std::size_t maxRuns;
    } cases[] = {
        {"100,000 forms in a chain", FormChain(100'000, "/X Do"), kFormTooDeep, 0},
        {"30 levels painting each child twice", FormChain(30, "/X Do /X Do"), kBudgetSpent, 5000},
        {"a form that paints itself twice",
         {{5, Testing::Form(Text("a", 0, 0) + "/X1 Do /X1 Do")}},
         kFormContainsItself,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The chains name their first form X and the self-painting form is X1; having more than
        // one object tells them apart.
        const bool chain = c.objects.size() > 1;
        CExtractedPage page(chain ? "/X Do" : "/X1 Do",
                            chain ? "<</XObject<</X 5 0 R>>>>" : Resources("/XObject<</X1 5 0 R>>"),
                            c.objects);
        ASSERT_TRUE(page.opened);
        const std::vector<std::string> texts = page.Texts();
        // A maxRuns of 0 still admits one run because of the lower bound of 1.
        EXPECT_LE(texts.size(), std::max<std::size_t>(c.maxRuns, 1));
        // At least one report is required rather than exactly one, since the same limit can be hit
        // repeatedly while reading unwinds.
        EXPECT_GE(page.Count(c.code), 1);
        // Both the document and its file must stay unmodified, even when extraction was cut short
        // by an error.
        EXPECT_FALSE(page.document.IsModified());
        EXPECT_FALSE(page.document.GetFile()->IsModified());
    }
}

}  // namespace
}  // namespace PDF
