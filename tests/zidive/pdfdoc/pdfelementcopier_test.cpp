/*
 * Copies page elements from one document to another and checks which parts of the copies are
 * shared, which are new, and how much work the copying takes. Elements hang under chains of
 * graphics states, and the copier remembers the states and resources it has copied, so that
 * elements sharing them in the source share them in the target too. One copier therefore has to
 * serve all elements of a copy. Two tests with long chains bound the number of states copied and
 * the time they are kept, and the last one compares renderings of a copied page with its source.
 */
#include "zidive/content/pdfelementcopier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/element_support.h"
#include "element_page_support.h"
#include "pdfdoc/pdfeditor.h"
#include "pdfdoc_support.h"
#include "pdffile_double.h"
#include "render_support.h"

namespace PDF::Edit {
namespace {

using PDF::Testing::CLogCapture;

// A shading painted twice, a form painted twice under a clip, a text and
// an inline image, and a transparency group painted with alpha, a blend
// mode and a soft mask.
std::string SharedResources() {
    using Testing::Stream;
    // Gives seven elements in this order, by whose index the tests pick them: 0 and 1 the shading,
    // 2 and 3 the form, 4 the text, 5 the inline image, 6 the transparency group. The objects in
    // the list are numbered from 10, so their order must match the references in the resources: 11
    // is the font and 14 the soft mask's group.
    return Testing::PageFile(
        std::string(
            "q 10 10 80 80 re W n /Sh sh /Sh sh Q q 1 0 0 1 100 0 cm 0 0 50 50 re W* n /Fm Do /Fm Do Q ") +
            "BT /F1 12 Tf 10 60 Td (Hi) Tj ET q 9 0 0 9 0 0 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI Q " +
            "q /GS gs 2 0 0 2 0 0 cm /Gr Do Q",
        "<< /Shading << /Sh 10 0 R >> /XObject << /Fm 12 0 R /Gr 13 0 R >> /Font << /F1 11 0 R >>"
        " /ExtGState << /GS << /ca 0.5 /BM /Multiply /SMask << /S /Luminosity /G 14 0 R >> >> >> >>",
        {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function 15 0 R >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         Stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "0 0 1 rg 0 0 30 30 re f"),
         Stream("/Type /XObject /Subtype /Form /BBox [1 2 50 40] /Matrix [1 0 0 1 5 6]"
                " /Group << /S /Transparency /I true /K true /CS /DeviceRGB >>",
                "1 0 0 rg 0 0 9 9 re f"),
         Stream(
             "/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Group << /S /Transparency /CS /DeviceGray >>",
             "0.5 g 0 0 50 50 re f"),
         "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>"});
}

// The members are initialized in the order they are declared: the copier takes plain pointers to
// both documents, and the page comes from the editor. Moving a member above one it uses would read
// it before it is set.
struct CCopy {
    ZAZ::CObjectPtr<PDFDOC::CDocument> source = PDFDOC::Testing::OpenBytes(SharedResources());
    PDFDOC::Testing::CNewDocument target;
    CCopier copier{nullptr, source.Get(), target.document.Get()};
    CEditor editor{source, CContentExtractor::eKeepGroups, nullptr};
    ZAZ::CObjectPtr<CEditorPage> page = editor.GetPage(0);

    CCopy() { page->LoadElements(); }
    // An index past the end throws, which fails the test at once.
    ZAZ::CObjectPtr<CElement> Element(size_t i) { return page->GetElements().at(i); }
};

// The number of states in the trace of the element's terminal. It is compared between source and
// copy to see that no state was lost or added.
size_t ChainLength(const CElement& element) {
    std::vector<const CElementState*> trace;
    element.GetTerminal()->GetTrace(trace);
    return trace.size();
}

TEST(ElementCopier, SharedResourcesAreCopiedOnce) {
    CCopy copy;
    ASSERT_EQ(7, copy.page->GetSize());
    std::vector<ZAZ::CObjectPtr<CElement> > copies;
    // The shadings and forms are copied one after the other by the same copier, so the second of
    // each pair can find what was made for the first.
    for (size_t i : {0, 1, 2, 3}) {
        copies.push_back(copy.copier.CopyElement(copy.Element(i)));
        ASSERT_NE(nullptr, copies.back()) << i;
        EXPECT_EQ(copy.Element(i)->GetType(), copies.back()->GetType());
        EXPECT_EQ(ChainLength(*copy.Element(i)), ChainLength(*copies.back()));
        EXPECT_EQ(copy.Element(i)->GetConcatenatedCTM().e, copies.back()->GetConcatenatedCTM().e);
    }
    // These compare pointers: both copies use one shading, and it is not the source's. The forms
    // below follow the same rule.
    EXPECT_EQ(copies[0]->GetOperator().GetPaintShading()->m_pShading,
              copies[1]->GetOperator().GetPaintShading()->m_pShading);
    EXPECT_NE(copy.Element(0)->GetOperator().GetPaintShading()->m_pShading,
              copies[0]->GetOperator().GetPaintShading()->m_pShading);
    EXPECT_EQ(copies[2]->GetOperator().GetPaintGroup()->m_pGroup,
              copies[3]->GetOperator().GetPaintGroup()->m_pGroup);
    // The clip's path is the target's.
    const auto* clip = static_cast<const CElementStateClipPath*>(copies[2]->GetTerminal()->GetParent());
    // The clip is the last state set before /Fm Do, after the cm, so it is the direct parent of
    // the terminal.
    ASSERT_EQ(CElementState::eClipPath, clip->GetType());
    EXPECT_NE(nullptr, clip->GetParams().m_pPath);
    EXPECT_NE(static_cast<const CElementStateClipPath*>(copy.Element(2)->GetTerminal()->GetParent())
                  ->GetParams()
                  .m_pPath,
              clip->GetParams().m_pPath);
    // From the W* operator. The clip around the shadings uses W, so a copy that lost the rule
    // would show here.
    EXPECT_EQ(ePDFEvenOdd, clip->GetParams().m_eFillRule);
}

// An inline image copies with an image of the target; text keeps its
// fragments, whose font is the target's and made once for both copies.
TEST(ElementCopier, ImagesAndTextCopyWithTheirImageAndFont) {
    // In place before the first copy, so that the check at the end covers all copies made in this
    // test.
    CLogCapture log;
    CCopy copy;
    ASSERT_EQ(CElement::eImage, copy.Element(5)->GetType());
    const ZAZ::CObjectPtr<CElement> image = copy.copier.CopyElement(copy.Element(5));
    ASSERT_NE(nullptr, image);
    EXPECT_NE(nullptr, image->GetOperator().GetPaintImage()->m_pImage);
    EXPECT_NE(copy.Element(5)->GetOperator().GetPaintImage()->m_pImage,
              image->GetOperator().GetPaintImage()->m_pImage);
    ASSERT_EQ(CElement::eText, copy.Element(4)->GetType());
    std::vector<ZAZ::CObjectPtr<CElement> > texts;
    // Copying the same element twice shows whether the font is made anew for each copy.
    for (int i = 0; i < 2; ++i) {
        texts.push_back(copy.copier.CopyElement(copy.Element(4)));
        ASSERT_NE(nullptr, texts.back());
        ASSERT_EQ(1u, static_cast<const CTextElement&>(*texts.back()).GetFragments().size());
    }
    // Returns the plain pointer of the first fragment's font, so the comparisons below are about
    // identity and not about equal fonts.
    const auto font = [](const CElement& text) {
        return static_cast<const CTextElement&>(text).GetFragments()[0]->GetParams()->m_pFont.Get();
    };
    EXPECT_NE(nullptr, font(*texts[0]));
    EXPECT_EQ(font(*texts[0]), font(*texts[1]));
    EXPECT_NE(font(*copy.Element(4)), font(*texts[0]));
    EXPECT_EQ(0, log.Count("Failed to copy content operator"));
}

TEST(ElementCopier, GroupWithoutContentKeepsTheGroupsSettings) {
    CCopy copy;
    const ZAZ::CObjectPtr<CElement> element = copy.Element(6);
    ASSERT_EQ(CElement::eGroup, element->GetType());
    // Gives a group element with the source's states and settings, for callers that fill in the
    // content themselves.
    ZAZ::CObjectPtr<CGroupElement> copied =
        copy.copier.CopyGroupElementWithoutContent(static_cast<CGroupElement*>(element.Get()));
    ASSERT_NE(nullptr, copied);
    const DOC::CPaintGroupParams& from = *element->GetOperator().GetPaintGroup();
    const DOC::CPaintGroupParams& to = *copied->GetOperator().GetPaintGroup();
    ZAZ::CRect a, b;
    from.m_pGroup->GetBoundingBox(a);
    to.m_pGroup->GetBoundingBox(b);
    // Compared as vectors so that a failure prints all four edges together.
    EXPECT_EQ(std::vector<double>({a.left, a.bottom, a.right, a.top}),
              std::vector<double>({b.left, b.bottom, b.right, b.top}));
    EXPECT_EQ(from.m_pGroup->GetMatrix().e, to.m_pGroup->GetMatrix().e);
    EXPECT_EQ(from.m_pGroup->GetMatrix().f, to.m_pGroup->GetMatrix().f);
    // From /I true and /K true of the group. The expected value is written out, so a source that
    // read neither flag would fail as well.
    EXPECT_EQ(DOC::ITransparencyGroup::eIsolated | DOC::ITransparencyGroup::eKnockout,
              to.m_pGroup->GetOptions());
    // Alpha and blend mode come from /GS, which was set before the Do, and are carried by the
    // painting operator and not by the group.
    EXPECT_EQ(0.5, to.m_transparency.m_dAlpha);
    EXPECT_EQ(DOC::eBlendMultiply, to.m_transparency.m_eBlendMode);
    EXPECT_NE(nullptr, to.m_transparency.m_pSoftMask);
    // The mask has to be a new object, because the source's mask belongs to the other document.
    EXPECT_NE(from.m_transparency.m_pSoftMask, to.m_transparency.m_pSoftMask);
    EXPECT_TRUE(copied->GetOcm().visible);
    // The scale of 2 comes from the cm before the Do and shows that the states were copied along
    // with the group.
    EXPECT_EQ(2, copied->GetConcatenatedCTM().a);
}

// A soft mask that calls itself valid but has no group, which gives the copier nothing to build a
// mask from.
class CSoftMaskDouble : public ZAZ::CObject, public DOC::ISoftMask {
public:
    bool OnIsValid() const override { return true; }
    void Finalize() override {}
    ZAZ::CTransformMatrix GetMatrix() const override { return {}; }
    DOC::ITransparencyGroup* GetGroup() override { return nullptr; }
    TSubtype GetSubtype() const override { return eAlpha; }
    DOC::IFunction* GetTransferFunction() override { return nullptr; }
    bool GetBackdropColor(DOC::CColor&) const override { return false; }
    void SetBackdropColor(const DOC::CColor&) override {}
};

TEST(ElementCopier, GroupWhoseSoftMaskFailsGivesNothing) {
    CLogCapture log;
    CCopy copy;
    // The mask is replaced in a clone of the operator, so the page's own element keeps its real
    // one.
    DOC::COperator op = copy.Element(6)->Clone();
    op.GetPaintGroup()->m_transparency.m_pSoftMask = new CSoftMaskDouble();
    // Built on the terminal of element 6, so its states are ones that copy without trouble and the
    // mask is the only difference.
    ZAZ::CObjectPtr<CGroupElement> group =
        new CGroupElement(copy.Element(6)->GetTerminal(), std::move(op), nullptr, {});
    // The whole element is refused: a group painted without its mask would look different from the
    // source. The failure shows as a null result and one log line.
    EXPECT_EQ(nullptr, copy.copier.CopyGroupElementWithoutContent(group));
    EXPECT_EQ(1, log.Count("Failed to copy soft mask"));
}

// A page that concatenates a matrix before each of its fills and never
// saves the state: element n hangs under n matrices. Each matrix is copied
// once, the copies share their chain as the sources do, and the sink
// compares each element's states up to the level it already opened, so
// that the work grows with the page, not with its square.
TEST(ElementCopier, ElementsUnderAChainOfManyMatricesCopyEachMatrixOnce) {
    // Enough to make square growth plain: visiting the whole chain for each element would take
    // 40000 x 40001 / 2, about 800 million visits, against the 80,002 allowed below.
    constexpr int kMatrices = 40000;
    std::string content;
    // The shifts add up to 40 for the last element. Their sum gathers rounding errors, so it is
    // later compared with a tolerance.
    for (int i = 0; i < kMatrices; ++i) content += "1 0 0 1 0.001 0 cm 0 0 1 1 re f\n";
    const ZAZ::CObjectPtr<PDFDOC::CDocument> source =
        PDFDOC::Testing::OpenBytes(Testing::PageFile(content, "<<>>", {}));
    ASSERT_NE(nullptr, source);
    PDFDOC::Testing::CNewDocument target;
    CCopier copier{nullptr, source.Get(), target.document.Get()};
    CEditor editor{source, CContentExtractor::eKeepGroups, nullptr};
    const ZAZ::CObjectPtr<CEditorPage> page = editor.GetPage(0);
    page->LoadElements();
    ASSERT_EQ(static_cast<size_t>(kMatrices), page->GetElements().size());

    // The sink has no page; its operators go to the recorder, which keeps a word for each.
    const ZAZ::CObjectPtr<CContent> sink = new CContent(nullptr);
    const ZAZ::CObjectPtr<Testing::CRecorder> recorder = new Testing::CRecorder;
    ASSERT_TRUE(sink->SetGenerator(recorder));
    ZAZ::CObjectPtr<CElement> last;
    for (const ZAZ::CObjectPtr<CElement>& element : page->GetElements()) {
        last = copier.CopyElement(element);
        ASSERT_NE(nullptr, last);
        // Copying and appending alternate, so the sink meets each new chain while the one before
        // it is still open.
        sink->Append(last);
    }
    EXPECT_TRUE(sink->End(true));
    // One copy for each matrix and one further state at most. A copier that forgot the shared part
    // of the chain would go far beyond this.
    EXPECT_LE(copier.GetCopiedStateCount(), kMatrices + 1);
    EXPECT_LE(sink->GetVisitedStateCount(), 2LL * kMatrices + 2);
    EXPECT_EQ(ChainLength(*page->GetElements().back()), ChainLength(*last));
    EXPECT_NEAR(page->GetElements().back()->GetConcatenatedCTM().e, last->GetConcatenatedCTM().e, 1e-9);
    // Each element opens the level of its matrix; the end closes them all.
    ASSERT_EQ(recorder->m_words.size(), 4u * kMatrices);
    // Three words for each element, then all the closing ones: element 1 has words 3, 4 and 5, and
    // its Q is word 120,001. A Q between two elements would mean that the sink had closed a level
    // it still needed.
    for (int i = 0; i < kMatrices; ++i) {
        ASSERT_EQ(recorder->m_words[3 * i], "q") << i;
        ASSERT_EQ(recorder->m_words[3 * i + 1], "cm") << i;
        ASSERT_EQ(recorder->m_words[3 * i + 2], "path") << i;
        ASSERT_EQ(recorder->m_words[3 * kMatrices + i], "Q") << i;
    }
}

// A state changed after its copy was made is copied again.
TEST(ElementCopier, AStateChangedAfterItsCopyIsCopiedAgain) {
    CCopy copy;
    const ZAZ::CObjectPtr<CElement> group = copy.Element(6);  // under 2 0 0 2 0 0 cm
    // The cm is the last state before the group, so it is the terminal's parent. The pointer is
    // not const because the test changes the state in place.
    auto* scale = static_cast<CElementStateCtm*>(group->GetTerminal()->GetParent());
    ASSERT_EQ(CElementState::eCtm, scale->GetType());
    const ZAZ::CObjectPtr<CElement> before = copy.copier.CopyElement(group);
    // The copier has already copied this state, so looking it up by its address alone would return
    // the old copy.
    scale->SetMatrix(ZAZ::CTransformMatrix(3, 0, 0, 3, 0, 0));
    const ZAZ::CObjectPtr<CElement> after = copy.copier.CopyElement(group);
    ASSERT_TRUE(before != nullptr && after != nullptr);
    // The first copy keeps its 2, as it holds states of its own and not those of the source.
    EXPECT_EQ(2, before->GetConcatenatedCTM().a);
    EXPECT_EQ(3, after->GetConcatenatedCTM().a);
}

// The states the copier remembers go once nothing else holds their
// sources: copying a page after the elements of an earlier one are gone
// lets the copies of the earlier page's states go too.
TEST(ElementCopier, StatesOfElementsReleasedAreForgotten) {
    constexpr int kMatrices = 5000;
    std::string content;
    for (int i = 0; i < kMatrices; ++i) content += "1 0 0 1 1 0 cm 0 0 1 1 re f\n";
    const ZAZ::CObjectPtr<PDFDOC::CDocument> source =
        PDFDOC::Testing::OpenBytes(Testing::PageFile(content, "<<>>", {}));
    ASSERT_NE(nullptr, source);
    PDFDOC::Testing::CNewDocument target;
    CCopier copier{nullptr, source.Get(), target.document.Get()};
    // The editor and its page live only within one call, so the source elements and their states
    // are released on return. The pointer handed out is to a state of the copy, not of the source.
    const auto copyAll = [&copier, &source](ZAZ::CObjectPtr<CElementState>* lastState) {
        CEditor editor{source, CContentExtractor::eKeepGroups, nullptr};
        const ZAZ::CObjectPtr<CEditorPage> page = editor.GetPage(0);
        page->LoadElements();
        for (const ZAZ::CObjectPtr<CElement>& element : page->GetElements()) {
            const ZAZ::CObjectPtr<CElement> copy = copier.CopyElement(element);
            ASSERT_NE(nullptr, copy);
            // Overwritten for each element, so in the end it holds the state of the last one, at
            // the bottom of the longest chain.
            if (lastState != nullptr) *lastState = copy->GetTerminal()->GetParent();
        }
    };
    ZAZ::CObjectPtr<CElementState> first;
    copyAll(&first);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(2, first->OnGetRefCount());  // this test's and the copier's
    // Reads the same page through a new editor, which builds new source states. While copying
    // these, the copier drops the entries whose sources are gone.
    copyAll(nullptr);
    // Only this test still holds the state, so the copier and the released copies have let it go.
    EXPECT_EQ(1, first->OnGetRefCount());
    // The count is a running total that does not fall when states are forgotten: 10,002 after both
    // passes, which is 5,000 matrices each time and two further states.
    EXPECT_EQ(2LL * kMatrices, copier.GetCopiedStateCount() - 2);
}

// Every element, written onto a new page of a new document, passes qpdf and
// is drawn as its source.
TEST(ElementCopierPeer, CopiedPageDrawsAsItsSource) {
    if (!PDF::Testing::HasRenderer(PDF::Testing::TRenderer::ePoppler)) GTEST_SKIP() << "pdftoppm";
    CCopy copy;
    // The box sets the size of the drawing, and the pixels are compared as whole vectors, so it
    // has to match the source page.
    ZAZ::CObjectPtr<DOC::IPage> page = copy.target.document->AppendNewPage(ZAZ::CRect(0, 0, 200, 100));
    {
        // The block releases the sink and the generator before the page is finalized.
        ZAZ::CObjectPtr<CContent> sink = new CContent(page);
        ZAZ::CObjectPtr<DOC::IGenerator<DOC::COperator> > generator = page->GetContentGenerator(nullptr);
        sink->SetGenerator(generator);
        for (const ZAZ::CObjectPtr<CElement>& element : copy.page->GetElements())
            sink->Append(copy.copier.CopyElement(element));
        // Closes the levels that are still open; without it the page would end with unbalanced q
        // operators.
        EXPECT_TRUE(sink->End(true));
    }
    page->Finalize();
    // Closing gives the bytes of the finished file, so the page has to be finalized before.
    const std::string written = copy.target.Close();
    EXPECT_TRUE(PDF::Testing::QpdfAccepts(written));
    const std::string source = SharedResources();
    for (auto renderer : {PDF::Testing::TRenderer::eMutool, PDF::Testing::TRenderer::ePoppler}) {
        const auto a = PDF::Testing::Render(renderer, source), b = PDF::Testing::Render(renderer, written);
        ASSERT_TRUE(a && b);
        // Equal to the byte, with no tolerance, unlike a comparison that allows a few levels for
        // each channel.
        EXPECT_EQ(a->rgb, b->rgb) << PDF::Testing::RendererName(renderer);
    }
}

}  // namespace
}  // namespace PDF::Edit
