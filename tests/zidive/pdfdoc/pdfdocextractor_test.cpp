// The adapter's content extractor: the operators it hands out (synthesised
// restores and text at the end, nothing for empty text), the ring, Reset,
// the context dependency it hands the owner, and the extractors of pages,
// forms and tiling patterns while the painting handlers are stand-ins.
#include "pdfdoc/pdfdocextractor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdfdoc_support.h"
#include "pdfdoccontent_support.h"
#include "pdffile_double.h"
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
    PDF::CResources* GetResources(bool) override { return &m_resources; }
    PDF::CByteStreamPtr GetStream() override { return PDF::Testing::Memory(m_content); }
    ZAZ::CTransformMatrix GetMatrix() const override { return ZAZ::CTransformMatrix(); }
    bool SetContent(PDF::IByteStream*) override { return false; }
    bool IsColored() const override { return true; }
    bool IsKnockout() const override { return false; }
    void SetContextDependency(CGraphicsState::TParam mask) override { m_dependencies.push_back(mask); }

    std::string m_content;
    PDF::CResources m_resources{PDF::CObjectPtr()};
    std::vector<CGraphicsState::TParam> m_dependencies;
};

// Paths become operators of their kind without record; Tj adds a fragment.
class CTestExtractor : public CDispatching<CContentExtractor> {
public:
    using CDispatching::CDispatching;

    void PaintPath(PDF::CResources&, const ZAZ::CPath&, const CPaint&, TPDFFillRule, const CPaint&,
                   const DOC::CStrokeShape&, bool, TPDFFillRule, double, const CColorParams&,
                   double) override {
        AddOp(DOC::COperator(DOC::COperator::ePaintPath));
    }
    void ShowText() override {
        if (m_pPendingText != nullptr)
            m_pPendingText->m_fragments.push_back(std::make_unique<DOC::CTextFragmentParams>(nullptr, 10));
    }
};

std::vector<int> Kinds(DOC::IExtractor<DOC::COperator>& extractor) {
    std::vector<int> kinds;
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
    const std::vector<Case> cases = {
        {"empty", "", {0}, {}, 0},
        {"two saves left open", "q q 0 0 1 1 re f", {1, 1, 4, 2, 2, 0}, {}, 0x1E0},
        {"text left open", "BT (a) Tj", {9, 0}, {0x80410513}, 0x8000000},
        {"text showing nothing", "BT ET q Q", {1, 2, 0}, {}, 0x8000000},
        {"text in a save", "q BT (a) Tj (b) Tj ET Q", {1, 9, 2, 0}, {}, 0x8000000},
    };
    for (const Case& c : cases) {
        const ZAZ::CObjectPtr<CContentOwner> owner = new CContentOwner(c.content);
        const CGraphicsState initial;
        CRecordingHandler errors;
        const ZAZ::CObjectPtr<CTestExtractor> extractor =
            new CTestExtractor(f.document.Get(), f.document.Get(), owner.Get(), &initial, &errors);
        EXPECT_EQ(Kinds(*extractor), c.kinds) << c.what;
        EXPECT_EQ(errors.m_codes, c.codes) << c.what;
        EXPECT_EQ(owner->m_dependencies, std::vector<CGraphicsState::TParam>{c.dependency}) << c.what;
        EXPECT_EQ(extractor->GetNext().GetKind(), DOC::COperator::eNone) << c.what;
    }
}

TEST(AdapterContentExtractor, RingAndReset) {
    CNewDocument f;
    const ZAZ::CObjectPtr<CContentOwner> owner = new CContentOwner("q 0 0 1 1 re f Q q Q");
    const ZAZ::CObjectPtr<CTestExtractor> extractor =
        new CTestExtractor(f.document.Get(), f.document.Get(), owner.Get(), nullptr, nullptr);
    EXPECT_EQ(extractor->RemoveOp().GetKind(), DOC::COperator::eNone);
    EXPECT_EQ(extractor->GetNext().GetKind(), DOC::COperator::eSave);
    EXPECT_EQ(extractor->GetNext().GetKind(), DOC::COperator::ePaintPath);
    extractor->Reset();
    EXPECT_EQ(Kinds(*extractor), (std::vector<int>{1, 4, 2, 1, 2, 0}));
    // A page's content depends on nothing: the initial state sets everything.
    EXPECT_EQ(owner->m_dependencies, std::vector<CGraphicsState::TParam>{0});

    // Fifteen operators wait in the ring and come out in order.
    for (int i = 0; i < 15; ++i)
        extractor->AddOp(DOC::COperator(i % 2 == 0 ? DOC::COperator::eSave : DOC::COperator::eRestore));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(extractor->RemoveOp().GetKind(), i % 2 == 0 ? 1 : 2) << i;
    EXPECT_EQ(extractor->RemoveOp().GetKind(), DOC::COperator::eNone);
}

// The operator switch reaches the painting handlers, which are stand-ins:
// a path reports 0x80300050 and queues nothing, while the saves around it
// and the end of the content come through.
TEST(AdapterContentExtractor, PaintingStandIn) {
    CNewDocument f;
    const ZAZ::CObjectPtr<CContentOwner> owner = new CContentOwner("q 0 0 1 1 re f Q");
    CRecordingHandler errors;
    const ZAZ::CObjectPtr<CContentExtractor> extractor =
        new CContentExtractor(f.document.Get(), f.document.Get(), owner.Get(), nullptr, &errors);
    EXPECT_EQ(Kinds(*extractor), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(errors.m_codes, std::vector<TPDFErrorCode>{kNotImplemented});
    extractor->Reset();
    EXPECT_EQ(Kinds(*extractor), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(errors.m_codes, std::vector<TPDFErrorCode>(2, kNotImplemented));
    EXPECT_EQ(owner->m_dependencies, std::vector<CGraphicsState::TParam>(2, 0));
}

}  // namespace
}  // namespace PDFDOC
