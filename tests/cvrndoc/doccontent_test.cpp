/*
 * Checks the value types that describe page content: paints, path records, glyph metrics, text,
 * operators and metadata entries. Much of it is about ownership. Stub resources expose their
 * reference counts, CResources holds them and builds a record that refers to them, and tests
 * compare the counts before, during and after copies, clones and moves. The operator tests also
 * pull operators through a filter over a fixed list, where an operator of kind eNone marks the
 * end.
 */
#include "cvrndoc/doccontent.h"

#include <gtest/gtest.h>

#include <deque>

namespace DOC {
namespace {

// Resources that only count their references.
class CTestColorSpace : public IColorSpace, public ZAZ::CObject {
public:
    void Finalize() override {}
    int GetComponentsPerPixel() override { return 1; }
};

class CTestPattern : public IPattern, public ZAZ::CObject {
public:
    void Finalize() override {}
    ZAZ::CTransformMatrix GetMatrix() const override { return {}; }
};

class CTestSoftMask : public ISoftMask, public ZAZ::CObject {
public:
    void Finalize() override {}
    ZAZ::CTransformMatrix GetMatrix() const override { return {}; }
    ITransparencyGroup* GetGroup() override { return nullptr; }
    TSubtype GetSubtype() const override { return eAlpha; }
    IFunction* GetTransferFunction() override { return nullptr; }
    bool GetBackdropColor(CColor&) const override { return false; }
    void SetBackdropColor(const CColor&) override {}
};

class CTestPath : public IPath, public ZAZ::CObject {
public:
    void Finalize() override {}
    ZAZ::CObjectPtr<IExtractor<ZAZ::CVertex> > GetVertexExtractor(ZAZ::IErrorContext*) override { return {}; }
    ZAZ::CObjectPtr<IGenerator<ZAZ::CVertex> > GetVertexGenerator(ZAZ::IErrorContext*) override { return {}; }
};

// Every counted resource of a paint-path record, held by the test with one
// reference each.
struct CResources {
    // The member initialisers have already created the objects when this body runs. The reference
    // added here keeps them alive while records come and go, so their counts can still be read
    // afterwards. Do not copy this struct: a copy would release references it had not added.
    CResources() {
        for (ZAZ::CObject* object : Objects()) object->OnAddRef();
    }
    ~CResources() {
        for (ZAZ::CObject* object : Objects()) object->OnRelease();
    }
    // The order is relied on by index: in Counts(), 0 is the colour space, 1 the pattern, 2 the
    // soft mask and 3 the path.
    std::vector<ZAZ::CObject*> Objects() { return {colorSpace, pattern, softMask, path}; }
    std::vector<int> Counts() {
        std::vector<int> counts;
        for (ZAZ::CObject* object : Objects()) counts.push_back(object->OnGetRefCount());
        return counts;
    }
    // The record refers to each of the four resources once, so its life adds exactly one to each
    // count. The dash array is a plain value that lets a clone be checked for content as well.
    std::unique_ptr<CPaintPathParams> PaintPath() {
        auto params = std::make_unique<CPaintPathParams>(path);
        CPaint& fill = params->m_fill.m_paint;
        fill.m_pColorSpace = colorSpace;
        fill.m_pPattern = pattern;
        fill.m_transparency.m_pSoftMask = softMask;
        params->m_stroke.m_shape.m_dashArray = {3, 1};
        return params;
    }

    CTestColorSpace* colorSpace = new CTestColorSpace;
    CTestPattern* pattern = new CTestPattern;
    CTestSoftMask* softMask = new CTestSoftMask;
    CTestPath* path = new CTestPath;
};

TEST(DocValuesTest, NewPaintAndStrokeHaveTheDocumentedDefaults) {
    const CPaint paint;
    EXPECT_EQ(paint.m_pColorSpace.Get(), nullptr);
    EXPECT_EQ(paint.m_color.m_count, 0);
    EXPECT_EQ(paint.m_dSmoothness, -1);
    EXPECT_EQ(paint.m_transparency.m_dAlpha, 1);
    EXPECT_EQ(paint.m_eOverprint, eOverprintOff);

    const CPathParams path;
    const CStrokeShape& shape = path.m_stroke.m_shape;
    // These match the initial graphics state of PDF: width 1, butt caps, miter joins, a miter
    // limit of 10 and a solid line. A record that sets nothing therefore paints as PDF expects.
    EXPECT_EQ(shape.m_dLineWidth, 1);
    EXPECT_EQ(shape.m_nLineCap, 0);
    EXPECT_EQ(shape.m_nLineJoin, 0);
    EXPECT_EQ(shape.m_dMiterLimit, 10);
    EXPECT_TRUE(shape.m_dashArray.empty());
    EXPECT_FALSE(shape.m_bStrokeAdjustment);
    EXPECT_EQ(path.m_dFlatness, 1);
    EXPECT_EQ(path.m_eIntent, eIntentRelativeColorimetric);

    const CFontMetrics metrics;
    EXPECT_EQ(metrics.m_dStemV, 88);
    EXPECT_EQ(metrics.m_dAscent, 0);
    EXPECT_EQ(metrics.m_nWeight, 0);
}

TEST(DocValuesTest, ColorCountStaysWithinItsSlots) {
    CColor color;
    EXPECT_TRUE(color.SetCount(32));
    EXPECT_TRUE(color.SetCount(0));
    EXPECT_FALSE(color.SetCount(33));
    EXPECT_FALSE(color.SetCount(-1));
    // Refused counts change nothing, so the 0 set before them is still there.
    EXPECT_EQ(color.GetCount(), 0);
}

TEST(DocValuesTest, CopiedPaintsTakeAndGiveBackReferences) {
    CResources resources;
    const std::vector<int> before = resources.Counts();
    {
        CPaint paint;
        paint.m_pColorSpace = resources.colorSpace;
        paint.m_pPattern = resources.pattern;
        paint.m_transparency.m_pSoftMask = resources.softMask;
        CPaint copy(paint);
        // Self-assignment must leave the counts alone. Releasing the old reference before taking
        // the new one could destroy a resource that is still needed.
        copy = copy;
        EXPECT_EQ(resources.colorSpace->OnGetRefCount(), before[0] + 2);
        EXPECT_EQ(resources.softMask->OnGetRefCount(), before[2] + 2);
    }
    EXPECT_EQ(resources.Counts(), before);
}

TEST(DocValuesTest, FullPathParamsShareTheBlendModeAndTakeReferences) {
    CResources resources;
    CColor red;
    red.SetCount(3);
    red.m_components[0] = 1;
    // One blend mode is passed, as the last argument, and must reach both fill and stroke, while
    // alpha and its source are given separately for the two. The colour space is passed twice, so
    // its count goes from 1 to 3. Smoothness has no argument and keeps its default of -1.
    const CPathParams params(resources.colorSpace, red, nullptr, 0.5, eAlphaIsShape, eOverprintMode0,
                             ePDFEvenOdd, resources.colorSpace, CColor{}, resources.pattern, 0.25,
                             eAlphaIsOpacity, eOverprintOff, CStrokeShape{}, true, ePDFEvenOdd, 2,
                             eIntentPerceptual, eBlendMultiply);
    EXPECT_EQ(resources.colorSpace->OnGetRefCount(), 3);
    EXPECT_EQ(params.m_fill.m_paint.m_transparency.m_eBlendMode, eBlendMultiply);
    EXPECT_EQ(params.m_stroke.m_paint.m_transparency.m_eBlendMode, eBlendMultiply);
    EXPECT_EQ(params.m_fill.m_paint.m_transparency.m_eAlphaSource, eAlphaIsShape);
    EXPECT_EQ(params.m_stroke.m_paint.m_transparency.m_dAlpha, 0.25);
    EXPECT_EQ(params.m_fill.m_paint.m_dSmoothness, -1);
    EXPECT_EQ(params.m_fill.m_eFillRule, ePDFEvenOdd);
    EXPECT_EQ(params.m_fill.m_paint.m_color.m_components[0], 1);
    EXPECT_TRUE(params.m_bClip);
}

TEST(GlyphMetricsTest, LooksCodesUpInTheirRangesOrGivesTheDefault) {
    CGlyphMetrics<double> widths(1000);
    ASSERT_TRUE(widths.AddConstantRange(32, 95, 600));
    const double explicitWidths[] = {10, 20, 30};
    // Overlaps the range above, which wins for the codes both cover.
    ASSERT_TRUE(widths.AddExplicitRange(125, 3, explicitWidths));
    // The constant range covers 32 to 126 (32 + 95 - 1) and the explicit one 125 to 127. Code 126
    // lies in both and gives 600, not 20; 127 is in the second alone and gives 30; 31 and 128 lie
    // outside both and fall back to 1000.
    const struct {
        std::uint64_t code;
        double width;
    } cases[] = {{65, 600}, {31, 1000}, {126, 600}, {127, 30}, {128, 1000}};
    for (const auto& c : cases) EXPECT_EQ(widths[c.code], c.width) << c.code;

    CGlyphMetrics<double> later;
    later.AddExplicitRange(200, 3, explicitWidths);
    EXPECT_EQ(later[201], 20);
    EXPECT_EQ(later[203], 0);
}

TEST(GlyphMetricsTest, AddGrowsTheRangeThatEndsBeforeTheCode) {
    CGlyphMetrics<double> same;
    same.Add(5, 500);
    same.Add(6, 500);
    same.Add(7, 600);
    // Codes 5 and 6 share a width and form one constant range of two. The 600 for code 7 cannot
    // join it, so a second range starts there.
    ASSERT_EQ(same.GetRanges().size(), 2u);
    EXPECT_EQ(same.GetRanges()[0].m_nCount, 2u);
    EXPECT_EQ(same.GetRanges()[1].m_nFirst, 7u);
    EXPECT_EQ(same[7], 600);

    CGlyphMetrics<double> differing;
    differing.Add(5, 500);
    differing.Add(6, 600);
    // With a single code in the range, nothing has been repeated yet, so a differing width turns
    // it into an explicit range instead of opening a new one.
    ASSERT_EQ(differing.GetRanges().size(), 1u);
    EXPECT_EQ(differing.GetRanges()[0].m_eKind, CGlyphMetrics<double>::TRange::eExplicit);
    EXPECT_EQ(differing[5], 500);
    EXPECT_EQ(differing[6], 600);
    differing.Add(7, 700);
    EXPECT_EQ(differing[7], 700);
}

TEST(GlyphMetricsTest, RefusesRangesThatAreEmptyWrapOrPassTheLastCid) {
    CGlyphMetrics<double> widths(1000);
    // W [10 5 700] gives a negative count; as unsigned it covers every later code.
    EXPECT_FALSE(widths.AddConstantRange(10, static_cast<std::uint64_t>(5 - 10 + 1), 700));
    EXPECT_FALSE(widths.AddConstantRange(10, 0, 700));
    EXPECT_FALSE(widths.AddConstantRange(65535, 2, 700));
    EXPECT_FALSE(widths.AddConstantRange(~0ULL, 2, 700));
    EXPECT_FALSE(widths.Add(65536, 700));
    EXPECT_TRUE(widths.GetRanges().empty());
    // The largest range allowed: 65536 codes from 0 end exactly at 65535, whereas two codes from
    // 65535 end one too far.
    EXPECT_TRUE(widths.AddConstantRange(0, 65536, 700));
    EXPECT_EQ(widths[65535], 700);
}

TEST(GlyphMetricsTest, TruthMeansMetricsWereGiven) {
    CGlyphMetrics<CVerticalGlyphMetric> vertical;
    EXPECT_FALSE(vertical);
    // A default metric alone makes the object true, even without ranges. The empty object above
    // has neither, and adding one range is enough to change that.
    EXPECT_TRUE(CGlyphMetrics<CVerticalGlyphMetric>(CVerticalGlyphMetric{0, 0, 880}));
    vertical.AddConstantRange(1, 1, CVerticalGlyphMetric{-1000, 500, 880});
    EXPECT_TRUE(vertical);

    CGlyphMetrics<CVerticalGlyphMetric> moved(std::move(vertical));
    EXPECT_TRUE(moved);
    EXPECT_TRUE(vertical.GetRanges().empty());  // NOLINT(bugprone-use-after-move): moving empties the source
}

TEST(DocValuesTest, TextRecordsKeepAdjustmentsOnlyWhenGiven) {
    // The zero byte in the middle is a character code, not an end mark. Text is stored with its
    // length, and the copy below must still have three bytes.
    const unsigned char codes[] = {'A', 0, 'B'};
    CText plain;
    for (int i = 0; i < 3; ++i) plain.Add(codes, 3);
    EXPECT_TRUE(plain.GetAdjustments().empty());

    CText spaced;
    spaced.Add(codes, 3, 0);
    spaced.Add(codes + 2, 1, -250);
    spaced.Add(codes, 1, 0);
    EXPECT_EQ(spaced.GetAdjustments(), (std::vector<double>{0, -250, 0}));
    CText leading;  // TJ [-100 (A) (B)]
    // Once an adjustment has been given, the list runs parallel to the strings. The second Add
    // names none and still gets an entry of 0, so index i in both lists means the same string.
    leading.Add(codes, 1, -100);
    leading.Add(codes + 2, 1);
    EXPECT_EQ(leading.GetAdjustments(), (std::vector<double>{-100, 0}));
    const CText copy(spaced);
    EXPECT_EQ(copy.GetLength(0), 3u);
    EXPECT_EQ(copy.GetString(0)[1], 0);
    // Differing addresses show that the copy has its own bytes and does not depend on the life of
    // the source.
    EXPECT_NE(copy.GetString(0), spaced.GetString(0));
}

TEST(OperatorTest, CloneCopiesRecordsAndReferencesDeeply) {
    CResources resources;
    const std::vector<int> before = resources.Counts();
    {
        COperator op(resources.PaintPath());
        const std::vector<int> held = resources.Counts();
        {
            COperator clone = op.Clone();
            ASSERT_NE(clone.GetPaintPath(), nullptr);
            EXPECT_NE(clone.GetPaintPath(), op.GetPaintPath());
            EXPECT_EQ(clone.GetKind(), COperator::ePaintPath);
            EXPECT_EQ(clone.GetPaintPath()->m_stroke.m_shape.m_dashArray, (std::vector<double>{3, 1}));
            // A deep clone refers to the same shared resources but through its own record, hence
            // one more reference on each. They must be given back when the clone goes out of
            // scope, which the next check confirms.
            for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(resources.Counts()[i], held[i] + 1) << i;
        }
        EXPECT_EQ(resources.Counts(), held);
        EXPECT_EQ(op.GetPaintPath()->m_pPath.Get(), resources.path);
    }
    EXPECT_EQ(resources.Counts(), before);
}

TEST(OperatorTest, EveryKindClonesWithItsRecord) {
    CResources resources;
    const std::vector<int> before = resources.Counts();
    {
        auto text = std::make_unique<CPaintTextParams>(true);
        text->m_fragments.push_back(std::make_unique<CTextFragmentParams>(nullptr, 12));
        text->m_fragments[0]->m_fill.m_paint.m_pColorSpace = resources.colorSpace;
        auto mask = std::make_unique<CPaintImageMaskParams>(nullptr);
        mask->m_paint.m_pPattern = resources.pattern;
        auto group = std::make_unique<CPaintGroupParams>(nullptr);
        group->m_transparency.m_pSoftMask = resources.softMask;
        // Positions matter here: the checks after the loop read ops[0] as the save, ops[3] as the
        // matrix and ops[8] as the text.
        std::vector<COperator> ops;
        ops.emplace_back(COperator::eSave);
        ops.emplace_back(COperator::eRestore);
        ops.emplace_back(COperator::eNone);
        ops.emplace_back(std::make_unique<ZAZ::CTransformMatrix>(2, 0, 0, 2, 5, 6));
        ops.emplace_back(std::make_unique<CPaintImageParams>(nullptr));
        ops.emplace_back(std::move(mask));
        ops.emplace_back(std::move(group));
        ops.emplace_back(std::make_unique<CPaintShadingParams>(nullptr));
        ops.emplace_back(std::move(text));
        for (const COperator& op : ops) {
            const COperator clone = op.Clone();
            EXPECT_EQ(clone.GetKind(), op.GetKind());
            EXPECT_EQ(clone.GetParamTag(), op.GetParamTag());
        }
        EXPECT_EQ(ops[0].Clone().GetMatrix(), nullptr);
        EXPECT_EQ(ops[3].Clone().GetMatrix()->e, 5);
        const COperator textClone = ops[8].Clone();
        EXPECT_TRUE(textClone.GetPaintText()->m_bTextKnockout);
        EXPECT_EQ(textClone.GetPaintText()->m_fragments[0]->m_dFontSize, 12);
        // The colour space sits two levels down, in a fragment of the text record. The original
        // and textClone hold one reference each; the clones made in the loop have already returned
        // theirs.
        EXPECT_EQ(resources.colorSpace->OnGetRefCount(), before[0] + 2);
    }
    EXPECT_EQ(resources.Counts(), before);
}

TEST(OperatorTest, HandingOverMovesTheRecordOnce) {
    CResources resources;
    const std::vector<int> before = resources.Counts();
    {
        COperator op(resources.PaintPath());
        CPaintPathParams* record = op.GetPaintPath();
        CTempOperator handed(std::move(op));
        EXPECT_EQ(op.GetPaintPath(), nullptr);  // NOLINT(bugprone-use-after-move): the source keeps no record
        // The same address shows that the record itself was handed over, not copied. The counts at
        // the end show that it was released once.
        EXPECT_EQ(handed.GetPaintPath(), record);
    }
    EXPECT_EQ(resources.Counts(), before);
}

// An operator source over a fixed list.
class CListExtractor : public IExtractor<COperator>, public ZAZ::CObject {
public:
    explicit CListExtractor(std::vector<COperator::TKind> kinds) : m_kinds(std::move(kinds)) {}
    void Reset() override { m_next = 0; }
    // Past the end the index stays put, so further calls keep returning an empty operator.
    // Painting text needs a parameter record, so that kind is built from one instead of from the
    // bare kind.
    COperator GetNext() override {
        if (m_next >= m_kinds.size()) return COperator();
        const COperator::TKind kind = m_kinds[m_next++];
        if (kind == COperator::ePaintText) return COperator(std::make_unique<CPaintTextParams>(false));
        return COperator(kind);
    }

private:
    std::vector<COperator::TKind> m_kinds;
    size_t m_next = 0;
};

class CNoTextFilter : public Filter::CExtractor<COperator> {
public:
    using Filter::CExtractor<COperator>::CExtractor;
    bool Filter(COperator& op) override { return op.GetKind() != COperator::ePaintText; }
};

TEST(OperatorTest, FilterPassesOnlyAcceptedOperatorsThenNone) {
    ZAZ::CObjectPtr<CNoTextFilter> filter = new CNoTextFilter(new CListExtractor(
        {COperator::eSave, COperator::ePaintText, COperator::eRestore, COperator::ePaintText}));
    std::vector<COperator::TKind> kinds;
    // The first pull gives the save, the second skips a text and gives the restore, and the third
    // skips the last text and reaches the end. The filter has to stop at eNone instead of
    // searching on.
    for (int i = 0; i < 3; ++i) kinds.push_back(filter->GetNext().GetKind());
    EXPECT_EQ(kinds,
              (std::vector<COperator::TKind>{COperator::eSave, COperator::eRestore, COperator::eNone}));

    ZAZ::CObjectPtr<CNoTextFilter> empty = new CNoTextFilter(new CListExtractor({}));
    EXPECT_EQ(empty->GetNext().GetKind(), COperator::eNone);
}

TEST(DocValuesTest, MetadataEntriesMoveTheirStrings) {
    const unsigned short key[] = {'T', 'i', 't', 'l', 'e', 0};
    const unsigned short value[] = {'x', 0};
    CMetadataEntry entry(key, value);
    EXPECT_EQ(entry.GetKind(), CMetadataEntryBase::eText);
    // Taken before the move, so that the equal address afterwards proves the string was handed
    // over and not copied.
    const unsigned short* keyText = entry.GetKey();
    CTempMetadataEntry handed(std::move(entry));
    EXPECT_EQ(handed.GetKey(), keyText);
    EXPECT_EQ(handed.GetValue()[0], 'x');
    EXPECT_EQ(entry.GetKind(), CMetadataEntryBase::eEmpty);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(entry.GetKey(), nullptr);                      // NOLINT(bugprone-use-after-move)
}

}  // namespace
}  // namespace DOC
