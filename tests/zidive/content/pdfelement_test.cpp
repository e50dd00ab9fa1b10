/*
 * Builds path, image, group and text elements straight from hand-made operators and short state
 * chains, without reading any content, and checks their boxes and transformations. Helpers put a
 * terminal with an identity matrix under a root that carries the parent matrix, so an expected
 * transformation can be worked out from that parent and, for groups, the form matrix. The text
 * tests also watch the operator inside the element, because deleting fragments has to change both
 * together. The last test puts a large number of runs through the same steps and prints the time
 * taken.
 */
#include "zidive/content/pdfelement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "cvrndoc/doccolorspaceimpl.h"
#include "element_support.h"
#include "font/texthelper_support.h"

namespace PDF::Edit {
namespace {

using Testing::Rectangle;
using Testing::Translation;
using Matrix = ZAZ::CTransformMatrix;

// A group with a fixed box and a matrix and options of the test's choice. It has no resources,
// content or colour space to give, so it serves for geometry and transparency checks but cannot be
// ungrouped or read.
class CGroupDouble : public ZAZ::CObject, public DOC::ITransparencyGroup {
public:
    CGroupDouble(const Matrix& matrix, TOption options) : m_matrix(matrix), m_eOptions(options) {}
    bool OnIsValid() const override { return true; }
    void Finalize() override {}
    ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CObjectPtr<DOC::IResource> > > GetResourceExtractor(
        ZAZ::IErrorContext*) override {
        return {};
    }
    ZAZ::CObjectPtr<DOC::IExtractor<DOC::COperator> > GetContentExtractor(ZAZ::IErrorContext*) override {
        return {};
    }
    ZAZ::CObjectPtr<DOC::IResourceContainer> GetResourceContainer() override { return {}; }
    ZAZ::CObjectPtr<DOC::IGenerator<DOC::COperator> > GetContentGenerator(ZAZ::IErrorContext*) override {
        return {};
    }
    void GetBoundingBox(ZAZ::CRect& box) const override { box = ZAZ::CRect(0, 0, 40, 30); }
    Matrix GetMatrix() const override { return m_matrix; }
    TOption GetOptions() const override { return m_eOptions; }
    DOC::IColorSpace* GetColorSpace() override { return nullptr; }

private:
    Matrix m_matrix;
    TOption m_eOptions;
};

// Stands for the mere presence of a soft mask. It has no group, so nothing could be rendered from
// it.
class CSoftMaskDouble : public ZAZ::CObject, public DOC::ISoftMask {
public:
    bool OnIsValid() const override { return true; }
    void Finalize() override {}
    Matrix GetMatrix() const override { return {}; }
    DOC::ITransparencyGroup* GetGroup() override { return nullptr; }
    TSubtype GetSubtype() const override { return eAlpha; }
    DOC::IFunction* GetTransferFunction() override { return nullptr; }
    bool GetBackdropColor(DOC::CColor&) const override { return false; }
    void SetBackdropColor(const DOC::CColor&) override {}
};

// The local pointer to the root ends with the return, so the chain lives on through the terminal.
// The terminal's own matrix is the identity, which leaves the parent as the whole transformation.
ZAZ::CObjectPtr<CElementStateTerminal> TerminalUnder(const Matrix& parent) {
    ZAZ::CObjectPtr<CElementState> root = new CElementStateCtm(nullptr, parent);
    return new CElementStateTerminal(root, Matrix());
}

ZAZ::CObjectPtr<CPathElement> Path(bool stroked) {
    auto params = std::make_unique<DOC::CPaintPathParams>(Rectangle(10, 10, 10, 20));
    // The width is set for unstroked paths as well. A path counts as stroked by its stroke paint
    // having a colour space, so the plain variant also proves that a width alone does not widen
    // the box.
    params->m_stroke.m_shape.m_dLineWidth = 4;
    if (stroked) params->m_stroke.m_paint.m_pColorSpace = new DOC::CDeviceGrayColorSpace(nullptr);
    return new CPathElement(TerminalUnder(Translation(5, 5)), DOC::COperator(std::move(params)), nullptr, {});
}

void ExpectBox(const ZAZ::CRect& expected, const ZAZ::CRect& actual, const char* name) {
    EXPECT_DOUBLE_EQ(expected.left, actual.left) << name;
    EXPECT_DOUBLE_EQ(expected.bottom, actual.bottom) << name;
    EXPECT_DOUBLE_EQ(expected.right, actual.right) << name;
    EXPECT_DOUBLE_EQ(expected.top, actual.top) << name;
}

// The translation by 5, 5 from the helper must not show in any path box. The rectangle starts at
// 10, 10 and is 10 wide and 20 high, so it ends at 20, 30. A line of width 4 adds 2 on each side,
// giving 8, 8, 22, 32, while the alignment box leaves the line out.
TEST(Element, BoxesInTheElementsOwnSpace) {
    ZAZ::CObjectPtr<CPathElement> stroked = Path(true), plain = Path(false);
    ExpectBox({10, 10, 20, 30}, stroked->GetAlignmentBox(), "stroked alignment");
    ExpectBox({8, 8, 22, 32}, stroked->GetBoundingBox(), "stroked");
    ExpectBox({10, 10, 20, 30}, plain->GetAlignmentBox(), "plain alignment");
    ExpectBox({10, 10, 20, 30}, plain->GetBoundingBox(), "plain");

    // An image fills the unit square of its own space whatever it shows, so a null image is enough
    // here. Its place on the page is found in the transformation only.
    ZAZ::CObjectPtr<CImageElement> image =
        new CImageElement(TerminalUnder(Translation(3, 4)),
                          DOC::COperator(std::make_unique<DOC::CPaintImageParams>(nullptr)), nullptr, {});
    ExpectBox({0, 0, 1, 1}, image->GetBoundingBox(), "image");
    EXPECT_EQ(4, image->GetConcatenatedCTM().f);
    // The copy is put under another terminal and comes back as the base type, so its type is asked
    // for to see that it is still an image.
    ZAZ::CObjectPtr<CElement> copy = image->CreateCopy(TerminalUnder(Matrix()), image->Clone());
    EXPECT_EQ(CElement::eImage, copy->GetType());
}

TEST(Element, SettingTheTransformationFollowsTheMode) {
    // The target differs from the helper's translation by 5, 5 in both a and e, so the two
    // comparisons below can tell a changed matrix from an untouched one.
    const Matrix target(2, 0, 0, 2, 9, 9);
    struct Case {
        const char* name;
        int mode;
        Matrix m;
        bool result;
        bool changed;
    } cases[] = {
        {"mode 0", 0, target, true, false},
        {"mode 2", 2, target, false, false},
        {"singular", 1, Matrix(1, 1, 1, 1, 0, 0), false, false},
        {"at the terminal", 1, target, true, true},
        {"before clipping", 3, target, true, true},
    };
    // The result and the change are checked apart because mode 0 reports success and yet leaves
    // the matrix alone. The singular matrix has the determinant 1 * 1 - 1 * 1 = 0 and must be
    // refused without a trace, even in a mode that otherwise works.
    for (const Case& c : cases) {
        ZAZ::CObjectPtr<CPathElement> path = Path(false);
        const Matrix before = path->GetConcatenatedCTM();
        EXPECT_EQ(c.result, path->OnSetConcatenatedCTM(c.m, c.mode)) << c.name;
        const Matrix after = path->GetConcatenatedCTM();
        EXPECT_EQ(c.changed ? target.e : before.e, after.e) << c.name;
        EXPECT_EQ(c.changed ? target.a : before.a, after.a) << c.name;
    }
    ZAZ::CObjectPtr<CPathElement> path = Path(false);
    EXPECT_TRUE(path->Transform(Translation(1, 0), 1));
    // The path starts at 5, and moving it by 1 gives 6. Transform adds to the present matrix,
    // where the setter above replaces it, but it refuses mode 2 just the same.
    EXPECT_EQ(6, path->GetConcatenatedCTM().e);
    EXPECT_FALSE(path->Transform(Translation(1, 0), 2));
}

TEST(Element, GroupsCountTheirFormMatrix) {
    ZAZ::CObjectPtr<DOC::ITransparencyGroup> form =
        new CGroupDouble(Matrix(0.5, 0, 0, 0.5, 10, 0), DOC::ITransparencyGroup::TOption(0));
    // The lambda captures form by reference, so the loop at the end of the test can assign another
    // group to that variable and have the next element built from it.
    auto group = [&](auto change) {
        auto params = std::make_unique<DOC::CPaintGroupParams>(form);
        change(*params);
        return ZAZ::CObjectPtr<CGroupElement>(new CGroupElement(
            TerminalUnder(Translation(0, 7)), DOC::COperator(std::move(params)), nullptr, {}));
    };
    ZAZ::CObjectPtr<CGroupElement> plain = group([](DOC::CPaintGroupParams&) {});
    EXPECT_EQ(10, plain->GetConcatenatedCTM().e);
    EXPECT_EQ(7, plain->GetConcatenatedCTM().f);
    ExpectBox({0, 0, 40, 30}, plain->GetBoundingBox(), "group");
    const Matrix target(3, 0, 0, 3, 1, 2);
    // The target is meant with the form matrix included. As the form scales by 0.5, the part in
    // front of it has to scale by 6 for the result to read 3. Setting the target without undoing
    // the form matrix would give 1.5.
    ASSERT_TRUE(plain->OnSetConcatenatedCTM(target, 1));
    EXPECT_DOUBLE_EQ(3, plain->GetConcatenatedCTM().a);
    EXPECT_DOUBLE_EQ(1, plain->GetConcatenatedCTM().e);
    EXPECT_DOUBLE_EQ(2, plain->GetConcatenatedCTM().f);
    EXPECT_TRUE(plain->IsEquivalentToForm());

    // Each of the following groups departs from the neutral defaults in a single point, and that
    // must be enough to lose the equivalence. The matrix does not count, as the moved group above
    // has shown.
    EXPECT_FALSE(group([](auto& p) { p.m_transparency.m_dAlpha = 0.5; })->IsEquivalentToForm());
    EXPECT_FALSE(
        group([](auto& p) { p.m_transparency.m_eBlendMode = DOC::eBlendMultiply; })->IsEquivalentToForm());
    EXPECT_FALSE(
        group([](auto& p) { p.m_transparency.m_pSoftMask = new CSoftMaskDouble; })->IsEquivalentToForm());
    for (auto option : {DOC::ITransparencyGroup::eIsolated, DOC::ITransparencyGroup::eKnockout}) {
        form = new CGroupDouble(Matrix(), option);
        EXPECT_FALSE(group([](DOC::CPaintGroupParams&) {})->IsEquivalentToForm()) << option;
    }
}

TEST(Element, TextElementsKeepFragmentsAndOperatorAligned) {
    // The element receives the bare address of the cache, so the cache is declared first and thus
    // destroyed after it.
    CTextHelperCache cache(nullptr);
    auto params = std::make_unique<DOC::CPaintTextParams>(true);
    for (const char* text : {"A", "", "B"}) {
        auto run = std::make_unique<DOC::CTextFragmentParams>(nullptr, 10);
        // The empty run gets no string at all instead of a string of length zero. It has to vanish
        // from the fragments and from the operator alike, which is why two of three remain.
        if (*text != 0) run->m_text.Add(reinterpret_cast<const unsigned char*>(text), 1);
        run->m_textMatrix = Translation(*text == 'B' ? 100 : 0, 0);
        params->m_fragments.push_back(std::move(run));
    }
    ZAZ::CObjectPtr<CTextElement> text =
        new CTextElement(TerminalUnder(Matrix()), DOC::COperator(std::move(params)), &cache, nullptr, {});
    // A reference into the live operator, not a copy, so the checks below see what Delete and
    // Clear do to it.
    const auto& runs = text->GetOperator().GetPaintText()->m_fragments;
    ASSERT_EQ(2u, text->GetFragments().size());
    ASSERT_EQ(2u, runs.size());
    EXPECT_TRUE(text->GetFlag());
    // Fragments without glyphs are empty boxes at their text matrices.
    ExpectBox({0, 0, 100, 0}, text->GetBoundingBox(), "two fragments");
    // Held beyond the deletion, so that its parameters can still be read once the operator's list
    // no longer contains them.
    ZAZ::CObjectPtr<CTextFragment> removed = text->GetFragments()[0];
    const ZAZ::CObjectPtr<CTextFragment> second = text->GetFragments()[1];
    text->Delete(0);
    ASSERT_EQ(1u, text->GetFragments().size());
    EXPECT_EQ(second.Get(), text->GetFragments()[0].Get());
    // Fragment and operator must share one parameter object at the same index. Comparing addresses
    // finds a shift by one that equal contents could hide.
    EXPECT_EQ(second->GetParams(), runs[0].get());
    ExpectBox({100, 0, 100, 0}, text->GetBoundingBox(), "after delete");
    // The removed fragment keeps its parameters.
    EXPECT_EQ(1u, removed->GetParams()->m_text.GetLength(0));
    EXPECT_EQ('A', removed->GetParams()->m_text.GetString(0)[0]);
    text->Clear();
    EXPECT_TRUE(runs.empty());
    ExpectBox({0, 0, 0, 0}, text->GetBoundingBox(), "cleared");
}

// A hundred thousand runs in one element are decoded, boxed, read and
// removed in linear time.
TEST(Element, ManyFragmentsInOneElement) {
    constexpr int kRuns = 100000;
    const auto start = std::chrono::steady_clock::now();
    ZAZ::CObjectPtr<DOC::Testing::CSimpleFontDouble> font = new DOC::Testing::CSimpleFontDouble;
    // Widths count in thousandths of the font size, so each glyph is 500 / 1000 * 10 = 5 wide and
    // the two letters of a run take 10.
    font->m_widths = DOC::CGlyphMetrics<double>(500);
    CTextHelperCache cache(nullptr);
    auto params = std::make_unique<DOC::CPaintTextParams>(false);
    for (int i = 0; i < kRuns; ++i) {
        auto run = std::make_unique<DOC::CTextFragmentParams>(font, 10);
        run->m_text.Add(reinterpret_cast<const unsigned char*>("ab"), 2);
        run->m_textMatrix = Translation(i, 0);
        params->m_fragments.push_back(std::move(run));
    }
    ZAZ::CObjectPtr<CTextElement> text =
        new CTextElement(TerminalUnder(Matrix()), DOC::COperator(std::move(params)), &cache, nullptr, {});
    ASSERT_EQ(static_cast<size_t>(kRuns), text->GetFragments().size());
    // The last run starts at 99999 and is 10 wide, so the box ends at 100009.
    EXPECT_DOUBLE_EQ(kRuns - 1 + 10, text->GetBoundingBox().right);
    double sum = 0;
    for (const auto& fragment : text->GetFragments()) {
        ZAZ::CTransformMatrix ctm;
        fragment->GetConcatenatedCTM(ctm);
        sum += ctm.e;
    }
    // The runs stand at 0 to 99999, which add up to 4999950000. A double holds this and all
    // partial sums exactly.
    EXPECT_DOUBLE_EQ(static_cast<double>(kRuns) * (kRuns - 1) / 2, sum);
    text->Clear();
    EXPECT_TRUE(text->GetFragments().empty());
    // Released before the clock is read, so that the destruction of the element is timed as well.
    // The time is only printed and cannot fail the test.
    text = nullptr;
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d fragments in %.3f s\n", kRuns, seconds);
}

}  // namespace
}  // namespace PDF::Edit
