/*
 * Page content is modelled as elements, each pairing one painting operator with a terminal, the
 * leaf of a chain of graphics states. Matrix and box are computed on first request and kept behind
 * m_bCtmValid and m_bBoxValid, so code that changes what they depend on has to clear the flag.
 * Subclasses find the box from their own operator's record, and a group also works its own matrix
 * into the CTM it reports and accepts. CreateCopy wraps a terminal and an operator that the caller
 * has already copied.
 */
#include "zidive/content/pdfelement.h"

#include <algorithm>
#include <optional>

namespace PDF::Edit {

namespace {

// The kind of the vertex a path's vertex extractor answers after the last.
constexpr std::uint8_t kEndOfPath = 4;

// The box of a path's vertices (all 0 for an empty path).
ZAZ::CRect VertexBox(DOC::IPath* path) {
    ZAZ::CRect box;
    if (path == nullptr) return box;
    auto vertices = path->GetVertexExtractor(nullptr);
    if (vertices == nullptr) return box;
    vertices->Reset();
    bool first = true;
    for (ZAZ::CVertex vertex = vertices->GetNext(); vertex.type != kEndOfPath; vertex = vertices->GetNext()) {
        // The first vertex replaces the zero box instead of being merged into it. Otherwise the
        // origin would count as a point: vertices (10,10) and (20,30) would give a box from (0,0)
        // instead of from (10,10).
        if (first) {
            box = ZAZ::CRect(vertex.x, vertex.y, vertex.x, vertex.y);
            first = false;
            continue;
        }
        box.left = std::min(box.left, vertex.x);
        box.bottom = std::min(box.bottom, vertex.y);
        box.right = std::max(box.right, vertex.x);
        box.top = std::max(box.top, vertex.y);
    }
    return box;
}

void Merge(ZAZ::CRect& box, const ZAZ::CRect& other) {
    box.left = std::min(box.left, other.left);
    box.bottom = std::min(box.bottom, other.bottom);
    box.right = std::max(box.right, other.right);
    box.top = std::max(box.top, other.top);
}

}  // namespace

CElement::CElement(CElementStateTerminal* terminal, DOC::CTempOperator op, ZAZ::IErrorContext* context,
                   COptionalContentMembership membership)
    : m_operator(std::move(op)),
      m_membership(std::move(membership)),
      m_pTerminal(terminal),
      m_pContext(context) {}

void CElement::Generate(DOC::IGenerator<DOC::COperator>* generator) const {
    // Only a terminal with a matrix of its own needs the save and restore around the operator;
    // without them that matrix would also act on whatever is generated next. An identity matrix
    // adds nothing, so the operator then goes out alone.
    const bool own = m_pTerminal != nullptr && !m_pTerminal->GetMatrix().IsIdentity();
    if (own) {
        generator->Append(DOC::COperator(DOC::COperator::eSave));
        m_pTerminal->Generate(generator);
    }
    generator->Append(m_operator.Clone());
    if (own) generator->Append(DOC::COperator(DOC::COperator::eRestore));
}

const ZAZ::CTransformMatrix& CElement::GetConcatenatedCTM() const {
    if (!m_bCtmValid) OnGetConcatenatedCTM();
    return m_ctm;
}

const ZAZ::CRect& CElement::GetBoundingBox() const {
    if (!m_bBoxValid) OnGetBoundingBox();
    return m_box;
}

// Without a terminal the result is the identity. Overrides call this first and then add their own
// part to m_ctm.
void CElement::OnGetConcatenatedCTM() const {
    m_ctm = ZAZ::CTransformMatrix();
    if (m_pTerminal != nullptr) m_pTerminal->ComputeConcatenatedCTM(m_ctm);
    m_bCtmValid = true;
}

// Settles the cases that need no work: mode 0 succeeds without a change, even with an invalid
// matrix, while mode 2 or an invalid matrix fails. An empty result tells the caller to go on.
std::optional<bool> CElement::Refuse(const ZAZ::CTransformMatrix& m, int mode) {
    if (mode == 0) return true;
    if (mode == 2 || !m.IsValid()) return false;
    return std::nullopt;
}

bool CElement::OnSetConcatenatedCTM(const ZAZ::CTransformMatrix& m, int mode) {
    if (auto answer = Refuse(m, mode)) return *answer;
    if (m_pTerminal == nullptr) return false;
    // The flag is cleared before the terminal is changed, so the next read recomputes the matrix
    // whatever the terminal answers.
    m_bCtmValid = false;
    // Mode 2 alone was refused above, so this bit is met in a mode such as 3, which acts before
    // the clipping; mode 1 acts at the terminal.
    return (mode & 2) != 0 ? m_pTerminal->SetConcatenatedCtmBeforeClipping(m)
                           : m_pTerminal->SetConcatenatedCtmAtTerminal(m);
}

bool CElement::Transform(const ZAZ::CTransformMatrix& t, int mode) {
    if (auto answer = Refuse(t, mode)) return *answer;
    if (m_pTerminal == nullptr) return false;
    m_bCtmValid = false;
    if ((mode & 2) != 0) return m_pTerminal->TransformBeforeClipping(t);
    return m_pTerminal->TransformAtTerminal(t);
}

// ---------------------------------------------------------------------- path

ZAZ::CObjectPtr<CElement> CPathElement::CreateCopy(CElementStateTerminal* terminal,
                                                   DOC::CTempOperator op) const {
    return new CPathElement(terminal, std::move(op), m_pContext, m_membership);
}

const ZAZ::CRect& CPathElement::GetAlignmentBox() const {
    if (!m_bBoxValid) Extract();
    return m_alignmentBox;
}

// Fills both boxes in one pass under the single flag m_bBoxValid. The alignment box covers the
// bare vertices, the bounding box the stroke as well.
void CPathElement::Extract() const {
    if (m_bBoxValid) return;
    const DOC::CPaintPathParams* params = m_operator.GetPaintPath();
    if (params != nullptr) m_alignmentBox = VertexBox(params->m_pPath);
    m_box = m_alignmentBox;
    if (params != nullptr && params->m_stroke.m_paint.m_pColorSpace != nullptr) {
        // A stroke reaches half its width to either side of the path: with width 4, a box from 10
        // to 20 grows to 8 to 22.
        const double half = params->m_stroke.m_shape.m_dLineWidth / 2;
        m_box = ZAZ::CRect(m_box.left - half, m_box.bottom - half, m_box.right + half, m_box.top + half);
    }
    m_bBoxValid = true;
}

// -------------------------------------------------------------------- images

CImageElementBase::CImageElementBase(CElementStateTerminal* terminal, DOC::CTempOperator op,
                                     ZAZ::IErrorContext* context,
                                     const COptionalContentMembership& membership)
    : CElement(terminal, std::move(op), context, membership) {
    // An image is painted into the unit square and gets its size and place from the CTM, so the
    // box is known at once and marked valid here.
    m_box = ZAZ::CRect(0, 0, 1, 1);
    m_bBoxValid = true;
}

ZAZ::CObjectPtr<CElement> CImageElement::CreateCopy(CElementStateTerminal* terminal,
                                                    DOC::CTempOperator op) const {
    return new CImageElement(terminal, std::move(op), m_pContext, m_membership);
}

ZAZ::CObjectPtr<CElement> CImageMaskElement::CreateCopy(CElementStateTerminal* terminal,
                                                        DOC::CTempOperator op) const {
    return new CImageMaskElement(terminal, std::move(op), m_pContext, m_membership);
}

// ---------------------------------------------------------------------- text

CTextElement::CTextElement(CElementStateTerminal* terminal, DOC::CTempOperator op, CTextHelperCache* cache,
                           ZAZ::IErrorContext* context, const COptionalContentMembership& membership)
    : CElement(terminal, std::move(op), context, membership) {
    DOC::CPaintTextParams* params = m_operator.GetPaintText();
    if (params == nullptr) return;
    m_bFlag = params->m_bTextKnockout;
    auto& runs = params->m_fragments;
    // Null and empty runs go before the fragments are made, so that m_fragments[i] belongs to
    // runs[i] from then on. Delete relies on these equal indexes.
    std::erase_if(runs, [](const auto& run) { return run == nullptr || run->m_text.GetCount() == 0; });
    m_fragments.reserve(runs.size());
    for (const auto& run : runs)
        m_fragments.emplace_back(new CTextFragment(terminal, run.get(), cache, context));
}

ZAZ::CObjectPtr<CElement> CTextElement::CreateCopy(CElementStateTerminal* terminal,
                                                   DOC::CTempOperator op) const {
    // The cache is not kept by the element itself, so it is taken from the first fragment; with no
    // fragments the copy is made with null.
    CTextHelperCache* cache = m_fragments.empty() ? nullptr : m_fragments.front()->GetCache();
    return new CTextElement(terminal, std::move(op), cache, m_pContext, m_membership);
}

// The index must lie within m_fragments, as it is not checked here.
void CTextElement::Delete(int index) {
    InvalidateBoundingBox();
    const auto at = static_cast<size_t>(index);
    auto& runs = m_operator.GetPaintText()->m_fragments;
    // The fragment only points at parameters that the operator owns. It takes them over before the
    // run is erased, so a caller still holding the fragment does not end up with a dangling
    // pointer.
    m_fragments[at]->TakeParams(std::move(runs[at]));
    runs.erase(runs.begin() + index);
    m_fragments.erase(m_fragments.begin() + index);
}

// Deletes from the back, so no remaining entry has to move. With no fragments the operator's
// record is not touched.
void CTextElement::Clear() {
    while (!m_fragments.empty()) Delete(static_cast<int>(m_fragments.size()) - 1);
}

void CTextElement::OnGetBoundingBox() const {
    m_box = ZAZ::CRect();
    bool first = true;
    for (const auto& fragment : m_fragments) {
        ZAZ::CRect box = fragment->GetBoundingBox();
        // Each fragment's box is first taken through its own text matrix, because boxes can only
        // be merged in a common space. Without fragments the zero box remains.
        fragment->GetParams()->m_textMatrix.Transform(box);
        if (first)
            m_box = box;
        else
            Merge(m_box, box);
        first = false;
    }
    m_bBoxValid = true;
}

// --------------------------------------------------------------------- group

ZAZ::CObjectPtr<CElement> CGroupElement::CreateCopy(CElementStateTerminal* terminal,
                                                    DOC::CTempOperator op) const {
    return new CGroupElement(terminal, std::move(op), m_pContext, m_membership);
}

ZAZ::CTransformMatrix CGroupElement::GroupMatrix() const {
    const DOC::CPaintGroupParams* params = m_operator.GetPaintGroup();
    return params != nullptr && params->m_pGroup != nullptr ? params->m_pGroup->GetMatrix()
                                                            : ZAZ::CTransformMatrix();
}

void CGroupElement::OnGetConcatenatedCTM() const {
    CElement::OnGetConcatenatedCTM();
    // Group content passes through the group's matrix first and then through the states, hence the
    // product on top of the base result.
    m_ctm.Concatenate(GroupMatrix());  // G·CTM
}

// Takes the group's matrix out of the wanted one, so that a later read gives back M: if G scales
// by 2 and M by 6, the terminal is asked for 3, and G times 3 is 6 again. Mode 0 is answered
// first, so a matrix that cannot be inverted does not make a request for no change fail.
bool CGroupElement::OnSetConcatenatedCTM(const ZAZ::CTransformMatrix& m, int mode) {
    if (mode == 0) return true;
    ZAZ::CTransformMatrix inverse = GroupMatrix();
    if (!inverse.Invert()) return false;
    ZAZ::CTransformMatrix target = m;
    target.Concatenate(inverse);  // G⁻¹·M
    return CElement::OnSetConcatenatedCTM(target, mode);
}

bool CGroupElement::IsEquivalentToForm() const {
    const DOC::CPaintGroupParams* params = m_operator.GetPaintGroup();
    return params != nullptr && IsEquivalentToForm(*params);
}

// True if painting the group's content directly gives the same result: no group options, no soft
// mask, full opacity and normal blending. An alpha of 0.5 is enough to say no. CContentExtractor
// asks this before it takes a neutral group apart.
bool CGroupElement::IsEquivalentToForm(const DOC::CPaintGroupParams& params) {
    if (params.m_pGroup == nullptr) return false;
    const DOC::CTransparency& transparency = params.m_transparency;
    return params.m_pGroup->GetOptions() == 0 && transparency.m_pSoftMask == nullptr &&
           transparency.m_dAlpha == 1.0 && transparency.m_eBlendMode == DOC::eBlendNormal;
}

void CGroupElement::OnGetBoundingBox() const {
    m_box = ZAZ::CRect();
    const DOC::CPaintGroupParams* params = m_operator.GetPaintGroup();
    // The box stays in the group's own space; the CTM reported above already includes the group's
    // matrix.
    if (params != nullptr && params->m_pGroup != nullptr) params->m_pGroup->GetBoundingBox(m_box);
    m_bBoxValid = true;
}

// ------------------------------------------------------------------- shading

ZAZ::CObjectPtr<CElement> CShadingElement::CreateCopy(CElementStateTerminal* terminal,
                                                      DOC::CTempOperator op) const {
    return new CShadingElement(terminal, std::move(op), m_pContext, m_membership);
}

void CShadingElement::OnGetBoundingBox() const {
    m_box = ZAZ::CRect();
    DOC::CPaintShadingParams* params = m_operator.GetPaintShading();
    // On failure the box is set back to zero, so nothing half written by the call is kept.
    if (params != nullptr && params->m_pShading != nullptr && !params->m_pShading->GetBoundingBox(m_box))
        m_box = ZAZ::CRect();
    m_bBoxValid = true;
}

}  // namespace PDF::Edit
