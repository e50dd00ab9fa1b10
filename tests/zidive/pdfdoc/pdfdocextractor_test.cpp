// The adapter's content extractor: the operators it hands out (synthesised
// restores and text at the end, nothing for empty text), the ring, Reset,
// the context dependency it hands the owner, and the extractors of pages,
// forms and tiling patterns, and the operators each painting step becomes
// with its resources.
#include "pdfdoc/pdfdocextractor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdfbuilder.h"
#include "pdfdoc_support.h"
#include "pdfdoccontent_support.h"
#include "pdffile_double.h"
#include "zidive/file/pdffile.h"
#include "zidive/pdfdoc/pdfdocform.h"

namespace PDFDOC {
namespace {

using namespace Testing;
using PDF::Testing::CRecordingHandler;

// A content owner over some bytes that records its context dependency.
class CContentOwner : public ZAZ::CObject, public IContent {
public:
    explicit CContentOwner(const std::string& content) : m_content(content) {}

    bool OnIsValid() const override { return true; }
    // The extractor gets a pointer to the owner's own member, so a test can put other resources
    // into m_resources before it builds the extractor, as Extract does.
    PDF::CResources* GetResources(bool) override { return &m_resources; }
    PDF::CByteStreamPtr GetStream() override { return PDF::Testing::Memory(m_content); }
    ZAZ::CTransformMatrix GetMatrix() const override { return ZAZ::CTransformMatrix(); }
    bool SetContent(PDF::IByteStream*) override { return false; }
    bool IsColored() const override { return true; }
    bool IsKnockout() const override { return false; }
    // Calls are appended rather than overwritten, so comparing the whole vector with a single
    // entry proves both the mask and that it was reported exactly once.
    void SetContextDependency(CGraphicsState::TParam mask) override { m_dependencies.push_back(mask); }

    std::string m_content;
    // Built over a null object, so no name resolves until a test assigns other resources.
    PDF::CResources m_resources{PDF::CObjectPtr()};
    std::vector<CGraphicsState::TParam> m_dependencies;
};

// Paths become operators of their kind without record; Tj adds a fragment.
class CTestExtractor : public CDispatching<CContentExtractor> {
public:
    using CDispatching::CDispatching;

    // The operator carries a kind but no parameters, so tests on this extractor may compare kinds
    // only; payloads are tested on the plain CContentExtractor further down.
    void PaintPath(PDF::CResources&, const ZAZ::CPath&, const CPaint&, TPDFFillRule, const CPaint&,
                   const DOC::CStrokeShape&, bool, TPDFFillRule, double, const CColorParams&,
                   double) override {
        AddOp(DOC::COperator(DOC::COperator::ePaintPath));
    }
    void ShowText() override {
        // One fragment is what makes a text object count as showing something. Its font is null
        // because the Operators test names no font and never looks inside the text.
        if (m_pPendingText != nullptr)
            m_pPendingText->m_fragments.push_back(std::make_unique<DOC::CTextFragmentParams>(nullptr, 10));
    }
};

std::vector<int> Kinds(DOC::IExtractor<DOC::COperator>& extractor) {
    std::vector<int> kinds;
    // The bound keeps an extractor that never reports its end from hanging the test. The closing
    // eNone is recorded as well, so each expected list ends in 0.
    for (int i = 0; i < 100; ++i) {
        const DOC::COperator op = extractor.GetNext();
        kinds.push_back(op.GetKind());
        if (op.GetKind() == DOC::COperator::eNone) break;
    }
    return kinds;
}

TEST(AdapterContentExtractor, Operators) {
    CNewDocument f;
    struct Case {
        const char* what;
        std::string content;
        std::vector<int> kinds;
        std::vector<TPDFErrorCode> codes;
        CGraphicsState::TParam dependency;
    };
    // Kinds are written as numbers: 0 ends the content, 1 saves, 2 restores, 4 paints a path and 9
    // shows text. In the second case both saves are unmatched, so two restores follow the path
    // before the 0. Text left open is still delivered but reports an error, while BT ET without a
    // string gives no 9 at all. Two Tj inside one text object share a single 9.
    const std::vector<Case> cases = {
        {"empty", "", {0}, {}, 0},
        {"two saves left open", "q q 0 0 1 1 re f", {1, 1, 4, 2, 2, 0}, {}, 0x1E0},
        {"text left open", "BT (a) Tj", {9, 0}, {0x80410513}, 0x8000000},
        {"text showing nothing", "BT ET q Q", {1, 2, 0}, {}, 0x8000000},
        {"text in a save", "q BT (a) Tj (b) Tj ET Q", {1, 9, 2, 0}, {}, 0x8000000},
    };
    for (const Case& c : cases) {
        const ZAZ::CObjectPtr<CContentOwner> owner = new CContentOwner(c.content);
        // The state is passed by address and declared before the extractor, so it is destroyed
        // after it.
        const CGraphicsState initial;
        CRecordingHandler errors;
        const ZAZ::CObjectPtr<CTestExtractor> extractor =
            new CTestExtractor(f.document.Get(), f.document.Get(), owner.Get(), &initial, &errors);
        EXPECT_EQ(Kinds(*extractor), c.kinds) << c.what;
        EXPECT_EQ(errors.m_codes, c.codes) << c.what;
        // Checked after Kinds has run to the end of the content; the list must hold one mask and
        // no more.
        EXPECT_EQ(owner->m_dependencies, std::vector<CGraphicsState::TParam>{c.dependency}) << c.what;
        // Asking again after the end must give eNone once more, not restart the content or repeat
        // a restore.
        EXPECT_EQ(extractor->GetNext().GetKind(), DOC::COperator::eNone) << c.what;
    }
}

TEST(AdapterContentExtractor, RingAndReset) {
    CNewDocument f;
    const ZAZ::CObjectPtr<CContentOwner> owner = new CContentOwner("q 0 0 1 1 re f Q q Q");
    const ZAZ::CObjectPtr<CTestExtractor> extractor =
        new CTestExtractor(f.document.Get(), f.document.Get(), owner.Get(), nullptr, nullptr);
    // Taking from an empty ring is allowed and yields eNone.
    EXPECT_EQ(extractor->RemoveOp().GetKind(), DOC::COperator::eNone);
    EXPECT_EQ(extractor->GetNext().GetKind(), DOC::COperator::eSave);
    EXPECT_EQ(extractor->GetNext().GetKind(), DOC::COperator::ePaintPath);
    // Reset comes while the rest of the content is still unread. The next pass must begin again at
    // the first q, with nothing carried over from the abandoned one, hence the full list 1, 4, 2,
    // 1, 2 and the closing 0.
    extractor->Reset();
    EXPECT_EQ(Kinds(*extractor), (std::vector<int>{1, 4, 2, 1, 2, 0}));
    // A page's content depends on nothing: the initial state sets everything.
    EXPECT_EQ(owner->m_dependencies, std::vector<CGraphicsState::TParam>{0});

    // Fifteen operators wait in the ring and come out in order.
    for (int i = 0; i < 15; ++i)
        extractor->AddOp(DOC::COperator(i % 2 == 0 ? DOC::COperator::eSave : DOC::COperator::eRestore));
    // Even positions were added as saves (1) and odd ones as restores (2), so an operator that is
    // lost or out of order breaks the alternation at its index.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(extractor->RemoveOp().GetKind(), i % 2 == 0 ? 1 : 2) << i;
    EXPECT_EQ(extractor->RemoveOp().GetKind(), DOC::COperator::eNone);
}

// A page whose resources (object 4) hold a font, coloured and uncoloured
// tiling patterns, a group, an image, a stencil mask and a shading.
std::string PaintFile() {
    // The object numbers are fixed by hand: the resources refer to objects 5 to 10 by number, the
    // shading refers to 11, and Extract fetches 4 directly. Renumbering one means changing all of
    // these.
    PDF::Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources 4 0 R >>");
    // UPat names DeviceGray as the space under the pattern, so an uncoloured tile is painted with
    // one gray component before its name, as in 0.5 /UTile scn.
    pdf.Object(4,
               "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"
               " /Pattern << /Tile 5 0 R /UTile 6 0 R >> /ColorSpace << /UPat [/Pattern /DeviceGray] >>"
               " /XObject << /Grp 7 0 R /Img 8 0 R /Mask 9 0 R >> /Shading << /Sh 10 0 R >> >>");
    pdf.Stream(5, "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1",
               "0 0 1 1 re f");
    pdf.Stream(6, "/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1",
               "0 0 1 1 re f");
    // The Group entry is what turns Do on this form into a group operator. Its content fills
    // without setting a colour, so it takes the colour in force where it is drawn;
    // GroupSharedBetweenEqualStates depends on that.
    pdf.Stream(7, "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Group << /S /Transparency >>",
               "0 0 1 1 re f");
    // Two pixels of one 8-bit component need two bytes, the "AB" of the data.
    pdf.Stream(
        8, "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
        "AB");
    // Eight pixels of one bit fill a single byte.
    pdf.Stream(9, "/Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true", "\xF0");
    pdf.Object(10, "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function 11 0 R >>");
    pdf.Object(11, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
    // Size is one more than the highest object number, so it has to grow when an object is added
    // after 11.
    pdf.XRefTable("/Size 12 /Root 1 0 R");
    return pdf.Text();
}

class AdapterContentPainting : public ::testing::Test {
protected:
    void SetUp() override {
        document = OpenBytes(PaintFile());
        // A fatal failure in SetUp keeps the test body from running, so the tests use document
        // without checking it.
        ASSERT_NE(document, nullptr);
    }
    // The operators of content over the page's resources, to the end.
    std::vector<DOC::COperator> Extract(const std::string& content, CRecordingHandler* errors = nullptr) {
        const ZAZ::CObjectPtr<CContentOwner> owner = new CContentOwner(content);
        // Object 4 replaces the empty resources before the extractor is built, so names such as F1
        // and Tile resolve.
        owner->m_resources = PDF::CResources(document->GetFile()->GetObject(4, 0));
        const ZAZ::CObjectPtr<CContentExtractor> extractor =
            new CContentExtractor(document.Get(), document.Get(), owner.Get(), nullptr, errors);
        // The owner and the extractor are released on return, so whatever the tests read from a
        // payload has to be kept alive by the operators themselves. The last entry is the eNone
        // that ended the content.
        std::vector<DOC::COperator> ops;
        for (int i = 0; i < 100; ++i) {
            ops.push_back(extractor->GetNext());
            if (ops.back().GetKind() == DOC::COperator::eNone) break;
        }
        return ops;
    }
    static std::vector<int> KindsOf(const std::vector<DOC::COperator>& ops) {
        std::vector<int> kinds;
        for (const DOC::COperator& op : ops) kinds.push_back(op.GetKind());
        return kinds;
    }

    ZAZ::CObjectPtr<CDocument> document;
};

TEST_F(AdapterContentPainting, Kinds) {
    struct Case {
        const char* what;
        std::string content;
        std::vector<int> kinds;
        std::vector<TPDFErrorCode> codes;
    };
    // Kind 3 is a matrix, 5 an image, 6 a stencil, 7 a group and 8 a shading; an inline image
    // counts as 5 like a named one. A clip ended by n still gives a path operator although it
    // paints nothing. A missing XObject reports its code and extraction goes on, whereas rg with
    // two operands instead of three ends the pass, yet the text gathered before it is still
    // delivered.
    const std::vector<Case> cases = {
        {"q cm S Q", "q 1 0 0 1 5 5 cm 0 0 m 1 1 l S Q", {1, 3, 4, 2, 0}, {}},
        {"two Tj in one text object", "BT /F1 10 Tf (a) Tj (b) Tj ET", {9, 0}, {}},
        {"text object that shows nothing", "BT 1 2 Td ET", {0}, {}},
        {"clip with n", "0 0 1 1 re W n", {4, 0}, {}},
        {"images, stencils, shadings, groups",
         "/Img Do /Mask Do /Sh sh /Grp Do BI /W 1 /H 1 /CS /G /BPC 8 ID A EI",
         {5, 6, 8, 7, 5, 0},
         {}},
        {"missing XObject skipped", "/Nope Do 0 0 1 1 re f", {4, 0}, {0x8041050F}},
        {"text before an error that ends the pass", "BT /F1 10 Tf (a) Tj 1 0 rg ET", {9, 0}, {0x80410503}},
    };
    for (const Case& c : cases) {
        CRecordingHandler errors;
        EXPECT_EQ(KindsOf(Extract(c.content, &errors)), c.kinds) << c.what;
        EXPECT_EQ(errors.m_codes, c.codes) << c.what;
    }
}

TEST_F(AdapterContentPainting, Payloads) {
    const std::vector<DOC::COperator> path = Extract("q 1 0 0 1 5 5 cm 0 0 m 1 1 l S Q");
    // Save, matrix, path, restore and the closing eNone make five; the indices below rely on it.
    ASSERT_EQ(path.size(), 5u);
    EXPECT_EQ(path[1].GetMatrix()->e, 5);
    EXPECT_EQ(path[1].GetMatrix()->f, 5);
    const DOC::CPaintPathParams* stroked = path[2].GetPaintPath();
    ASSERT_NE(stroked, nullptr);
    // The side that is not painted is marked by a null colour space: S leaves the fill null, and
    // the clip below leaves both null.
    EXPECT_NE(stroked->m_stroke.m_paint.m_pColorSpace, nullptr);
    EXPECT_EQ(stroked->m_fill.m_paint.m_pColorSpace, nullptr);
    EXPECT_FALSE(stroked->m_bClip);
    ASSERT_NE(stroked->m_pPath, nullptr);

    const std::vector<DOC::COperator> clip = Extract("0 0 1 1 re W* n");
    const DOC::CPaintPathParams* clipping = clip[0].GetPaintPath();
    EXPECT_TRUE(clipping->m_bClip);
    EXPECT_EQ(clipping->m_eClipRule, ePDFEvenOdd);
    EXPECT_EQ(clipping->m_fill.m_paint.m_pColorSpace, nullptr);
    EXPECT_EQ(clipping->m_stroke.m_paint.m_pColorSpace, nullptr);

    // Two strings and the adjustments between them, summed; one after the
    // last string comes before an empty one.
    const std::vector<DOC::COperator> text = Extract("BT /F1 10 Tf (a) Tj [(b) -250 -250 (c) 100] TJ ET");
    const DOC::CPaintTextParams* shown = text[0].GetPaintText();
    // Each show operator gives one fragment, so the whole TJ array is the second one.
    ASSERT_EQ(shown->m_fragments.size(), 2u);
    EXPECT_NE(shown->m_fragments[0]->m_pFont, nullptr);
    EXPECT_EQ(shown->m_fragments[0]->m_dFontSize, 10);
    const DOC::CText& record = shown->m_fragments[1]->m_text;
    ASSERT_EQ(record.GetCount(), 3);
    EXPECT_EQ(record.GetLength(2), 0u);
    // Each entry is the adjustment before the string of the same index: 0 before b, -250 - 250 =
    // -500 before c, and 100 before the empty string.
    EXPECT_EQ(record.GetAdjustments(), (std::vector<double>{0, -500, 100}));
}

TEST_F(AdapterContentPainting, PatternPaints) {
    const std::vector<DOC::COperator> coloured = Extract("/Pattern cs /Tile scn 0 0 1 1 re f");
    const DOC::CPaint& tile = coloured[0].GetPaintPath()->m_fill.m_paint;
    EXPECT_NE(tile.m_pPattern, nullptr);
    // A coloured tile brings its own colours, so the colour space stays null although the fill is
    // painted. Code that looks for an unpainted side must check the pattern too.
    EXPECT_EQ(tile.m_pColorSpace, nullptr);

    const std::vector<DOC::COperator> uncoloured = Extract("/UPat cs 0.5 /UTile scn 0 0 1 1 re f");
    const DOC::CPaint& tint = uncoloured[0].GetPaintPath()->m_fill.m_paint;
    EXPECT_NE(tint.m_pPattern, nullptr);
    ASSERT_NE(tint.m_pColorSpace, nullptr);
    // The space is the DeviceGray under UPat, not the pattern space itself, so there is one
    // component, the 0.5 given before the name.
    EXPECT_EQ(tint.m_pColorSpace->GetComponentsPerPixel(), 1);
    ASSERT_EQ(tint.m_color.m_count, 1);
    EXPECT_EQ(tint.m_color.m_components[0], 0.5);
}

// A form drawn twice under equal states is one group resource; under
// another fill colour, which its content reads, another.
TEST_F(AdapterContentPainting, GroupSharedBetweenEqualStates) {
    // The first two drawings happen under the same unchanged state; 0.5 g then changes the fill
    // colour before the third.
    const std::vector<DOC::COperator> ops = Extract("/Grp Do /Grp Do 0.5 g /Grp Do");
    ASSERT_EQ(KindsOf(ops), (std::vector<int>{7, 7, 7, 0}));
    // Identity is compared by address. The operators in ops hold their groups throughout, so two
    // live groups cannot share one.
    const DOC::ITransparencyGroup* first = ops[0].GetPaintGroup()->m_pGroup.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ops[1].GetPaintGroup()->m_pGroup.Get(), first);
    EXPECT_NE(ops[2].GetPaintGroup()->m_pGroup.Get(), first);
}

}  // namespace
}  // namespace PDFDOC
