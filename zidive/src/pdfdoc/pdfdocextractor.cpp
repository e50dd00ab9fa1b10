#include "pdfdoc/pdfdocextractor.h"

#include <utility>

#include "pdfdoc/pdfdocfailures.h"

namespace PDFDOC {

namespace {

PDF::CResources ResourcesOf(IContent* content) {
    const PDF::CResources* resources = content->GetResources(false);
    return resources != nullptr ? *resources : PDF::CResources(PDF::CObjectPtr());
}

}  // namespace

CContentExtractor::CContentExtractor(CDocument* document, CResources* documentResources, IContent* content,
                                     const CGraphicsState* initial, ZAZ::IErrorContext* errorContext)
    : CContentStreamParser(document, content->GetStream().Get(), ResourcesOf(content), initial,
                           content->IsColored(), content->GetMatrix()),
      m_pDocumentResources(documentResources),
      m_pAdapterDocument(document),
      m_pContentObject(dynamic_cast<ZAZ::IObject*>(content)),
      m_pContent(content),
      m_pErrorContext(errorContext) {
    ZAZ::CErrorContextPlugGuard plugged(m_pAdapterDocument->GetErrorContextPlug().Get(), m_pErrorContext);
    BeginParseContent(this, kOption);
}

CContentExtractor::~CContentExtractor() = default;

DOC::COperator CContentExtractor::GetNext() {
    ZAZ::CErrorContextPlugGuard plugged(m_pAdapterDocument->GetErrorContextPlug().Get(), m_pErrorContext);
    while (m_read == m_write) {
        const PDF::CScanner::TToken token = GetNextOperator();
        if ((token == PDF::CScanner::eTokenEOF || token == PDF::CScanner::eTokenInvalid) && m_read == m_write)
            return DOC::COperator();
    }
    return RemoveOp();
}

void CContentExtractor::Reset() {
    ZAZ::CErrorContextPlugGuard plugged(m_pAdapterDocument->GetErrorContextPlug().Get(), m_pErrorContext);
    CContentStreamParser::Reset();
    for (DOC::COperator& op : m_ring) op = DOC::COperator();
    m_read = m_write = 0;
}

void CContentExtractor::AddOp(DOC::CTempOperator op) {
    m_ring[m_write] = std::move(op);
    m_write = (m_write + 1) & (kRingSize - 1);
}

DOC::COperator CContentExtractor::RemoveOp() {
    if (m_read == m_write) return DOC::COperator();
    DOC::COperator op = std::move(m_ring[m_read]);
    m_read = (m_read + 1) & (kRingSize - 1);
    return op;
}

void CContentExtractor::SetTransferFunctions(DOC::CTransferFunction& target,
                                             const PDF::CObjectPtr* functions) {
    for (int i = 0; i < DOC::CTransferFunction::kComponents; ++i) {
        ZAZ::CObjectPtr<CFunction> function;
        if (functions[i] != nullptr)
            function = m_pDocumentResources->CreateFunction(functions[i], m_pErrorContext);
        target.m_functions[i] = function.Get();
    }
}

void CContentExtractor::Save() {
    AddOp(DOC::COperator(DOC::COperator::eSave));
}

void CContentExtractor::Restore() {
    AddOp(DOC::COperator(DOC::COperator::eRestore));
}

void CContentExtractor::ModifyTransform(const ZAZ::CTransformMatrix& matrix) {
    AddOp(DOC::COperator(std::make_unique<ZAZ::CTransformMatrix>(matrix)));
}

void CContentExtractor::ReportPaintingMissing() {
    ReportNotImplemented(this, "content painting");
}

void CContentExtractor::PaintPath(PDF::CResources&, const ZAZ::CPath&, const CPaint&, TPDFFillRule,
                                  const CPaint&, const DOC::CStrokeShape&, bool, TPDFFillRule, double,
                                  const CColorParams&, double) {
    ReportPaintingMissing();
}

void CContentExtractor::PaintImage(PDF::CResources&, PDF::CImage&, bool, const CColorParams&, double, bool) {
    ReportPaintingMissing();
}

void CContentExtractor::PaintImageMask(PDF::CResources&, PDF::CImage&, const CPaint&, const CColorParams&,
                                       double, bool) {
    ReportPaintingMissing();
}

void CContentExtractor::PaintForm(PDF::CResources&, const PDF::CObjectPtr&, const CGraphicsState&) {
    ReportPaintingMissing();
}

void CContentExtractor::PaintGroup(PDF::CResources&, const PDF::CObjectPtr&, const CGraphicsState&, bool,
                                   const CColorParams&, double) {
    ReportPaintingMissing();
}

void CContentExtractor::PaintShading(PDF::CResources&, const PDF::CObjectPtr&, bool, const CColorParams&,
                                     double, double) {
    ReportPaintingMissing();
}

void CContentExtractor::PaintText(PDF::CResources&, const CGraphicsState&, PDF::CContentOperand*, int,
                                  const ZAZ::CTransformMatrix&, const CTextParams&, const CPaint&,
                                  const CPaint&, const DOC::CStrokeShape&, bool, double, const CColorParams&,
                                  double) {
    ReportPaintingMissing();
}

void CContentExtractor::BeginText(bool textKnockout) {
    m_pPendingText = std::make_unique<DOC::CPaintTextParams>(textKnockout);
}

void CContentExtractor::EndText() {
    std::unique_ptr<DOC::CPaintTextParams> text = std::move(m_pPendingText);
    if (text != nullptr && !text->m_fragments.empty()) AddOp(DOC::COperator(std::move(text)));
}

void CContentExtractor::End(const CGraphicsStateStack& stack) {
    m_pContent->SetContextDependency(stack.GetUsedButNotSet());
}

}  // namespace PDFDOC
