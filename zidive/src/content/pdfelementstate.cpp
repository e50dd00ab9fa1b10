/*
 * Keeps the transformations and clips above a page element as a chain of states, where a child
 * holds a counted reference to its parent and the parent lists its children by plain pointer.
 * Walking up a chain gives the concatenated matrix, which states cache together with the value of
 * a global change counter. Moving a state or changing a matrix raises that counter and so outdates
 * the caches. Transformation and clip states can write themselves as operators and copy themselves
 * under another parent. The terminal state changes an element's placement, either in its own
 * matrix or by inserting a matrix above the outermost clip.
 */
#include "zidive/content/pdfelementstate.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "radeze/bsecharset.h"
#include "radeze/bselog.h"
#include "zidive/content/pdfelementcopier.h"

namespace PDF::Edit {

namespace {

// A font's name in the process's multibyte text, for the log.
std::string NameOf(DOC::IFont* font) {
    // Four bytes per UTF-16 unit plus a terminator: a name of 10 units gets 41 bytes. Returning
    // through c_str() cuts the text at the first zero byte.
    ZAZ::CBasicString<unsigned short> name;
    if (font != nullptr) font->GetName(name);
    std::string bytes(name.size() * 4 + 1, '\0');
    zaz_w2a(bytes.data(), static_cast<unsigned long>(bytes.size()), name);
    return bytes.c_str();
}

// The kind of the vertex a path's vertex extractor answers after the last.
constexpr std::uint8_t kEndOfPath = 4;

// Raised by every change of a matrix or a parent: a cached concatenated
// transformation holds the value it had when it was computed.
std::atomic<std::uint64_t> s_nEpoch{1};

// The parents of the states being destroyed on this thread, released one
// after the other by the outermost destructor instead of recursing.
thread_local std::vector<CElementState*>* t_pPendingParents = nullptr;

// Attach takes over the reference that Detach gave up without counting another, so the end of the
// scope drops exactly that one.
void ReleaseState(CElementState* state) {
    ZAZ::CObjectPtr<CElementState> released;
    released.Attach(state);
}

// A missing adjustment counts as 0, so for two strings the list {5} equals {5, 0}.
bool SameBytes(const DOC::CText& a, const DOC::CText& b) {
    if (a.GetCount() != b.GetCount()) return false;
    for (int i = 0; i < a.GetCount(); ++i) {
        const auto& adjustmentsA = a.GetAdjustments();
        const auto& adjustmentsB = b.GetAdjustments();
        const double adjustmentA = static_cast<size_t>(i) < adjustmentsA.size() ? adjustmentsA[i] : 0;
        const double adjustmentB = static_cast<size_t>(i) < adjustmentsB.size() ? adjustmentsB[i] : 0;
        if (a.GetLength(i) != b.GetLength(i) || adjustmentA != adjustmentB) return false;
        if (a.GetLength(i) > 0 && std::memcmp(a.GetString(i), b.GetString(i), a.GetLength(i)) != 0)
            return false;
    }
    return true;
}

bool SameMatrix(const ZAZ::CTransformMatrix& x, const ZAZ::CTransformMatrix& y) {
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.e == y.e && x.f == y.f;
}

}  // namespace

// ---------------------------------------------------------------- parameters

bool CClipPathParams::operator==(const CClipPathParams& other) const {
    if (m_eFillRule != other.m_eFillRule) return false;
    if (m_pPath == other.m_pPath) return true;
    if (m_pPath == nullptr || other.m_pPath == nullptr) return false;
    auto mine = m_pPath->GetVertexExtractor(nullptr);
    auto theirs = other.m_pPath->GetVertexExtractor(nullptr);
    if (mine == nullptr || theirs == nullptr) return false;
    mine->Reset();
    theirs->Reset();
    // Both paths advance in step, and the end marker is compared like any vertex. With 3 vertices
    // against 4, the fourth step meets type 4 beside another type and answers false.
    for (;;) {
        const ZAZ::CVertex a = mine->GetNext();
        const ZAZ::CVertex b = theirs->GetNext();
        if (a.type != b.type || a.x != b.x || a.y != b.y) return false;
        if (a.type == kEndOfPath) return true;
    }
}

CClipTextFragment::CClipTextFragment(double fontSize, double charSpacing, double wordSpacing,
                                     double horizontalScaling, double rise, const DOC::CText& text,
                                     const ZAZ::CTransformMatrix& matrix, DOC::IFont* font)
    : m_text(text),
      m_matrix(matrix),
      m_pFont(font),
      m_dFontSize(fontSize),
      m_dCharSpacing(charSpacing),
      m_dWordSpacing(wordSpacing),
      m_dHorizontalScaling(horizontalScaling),
      m_dTextRise(rise) {}

CClipTextFragment::CClipTextFragment(const DOC::CTextFragmentParams& params)
    : CClipTextFragment(params.m_dFontSize, params.m_dCharSpacing, params.m_dWordSpacing,
                        params.m_dHorizontalScaling, params.m_dTextRise, params.m_text, params.m_textMatrix,
                        params.m_pFont) {}

bool CClipTextFragment::operator==(const CClipTextFragment& other) const {
    // The font is compared by identity, so the same text in two separate copies of a font is
    // unequal.
    return m_dFontSize == other.m_dFontSize && m_dCharSpacing == other.m_dCharSpacing &&
           m_dWordSpacing == other.m_dWordSpacing && m_dHorizontalScaling == other.m_dHorizontalScaling &&
           m_dTextRise == other.m_dTextRise && SameMatrix(m_matrix, other.m_matrix) &&
           m_pFont == other.m_pFont && SameBytes(m_text, other.m_text);
}

// A fragment stores no clip rule, so the clip flag and the nonzero winding rule are set afresh
// here.
std::unique_ptr<DOC::CTextFragmentParams> CClipTextFragment::MakeParams() const {
    auto params = std::make_unique<DOC::CTextFragmentParams>(m_pFont, m_dFontSize);
    params->m_textMatrix = m_matrix;
    params->m_dCharSpacing = m_dCharSpacing;
    params->m_dWordSpacing = m_dWordSpacing;
    params->m_dHorizontalScaling = m_dHorizontalScaling;
    params->m_dTextRise = m_dTextRise;
    params->m_text = m_text;
    params->m_bClip = true;
    params->m_eClipRule = ePDFNonZeroWinding;
    return params;
}

CClipTextParams::CClipTextParams(const CClipTextParams& other) {
    m_fragments.reserve(other.m_fragments.size());
    for (const auto& fragment : other.m_fragments)
        m_fragments.push_back(std::make_unique<CClipTextFragment>(*fragment));
}

CClipTextParams::CClipTextParams(const DOC::CPaintTextParams& params) {
    m_fragments.reserve(params.m_fragments.size());
    for (const auto& fragment : params.m_fragments)
        m_fragments.push_back(std::make_unique<CClipTextFragment>(*fragment));
}

bool CClipTextParams::operator==(const CClipTextParams& other) const {
    // The four-iterator form compares the lengths too, so a list that is just the start of the
    // other is unequal.
    return std::equal(m_fragments.begin(), m_fragments.end(), other.m_fragments.begin(),
                      other.m_fragments.end(), [](const auto& a, const auto& b) { return *a == *b; });
}

// ------------------------------------------------------------------- chains

CElementState::CElementState(CElementState* parent) {
    Join(parent);
}

CElementState::~CElementState() {
    // A child holds a reference, so none is left; a listed one loses its link.
    for (CElementState* child : m_children) child->m_pParent.Detach();
    // Must come before Detach, because Leave finds the sibling list through m_pParent.
    Leave();
    CElementState* parent = m_pParent.Detach();
    if (parent == nullptr) return;
    if (t_pPendingParents != nullptr) {
        t_pPendingParents->push_back(parent);
        return;
    }
    // Released recursively, a chain of 100,000 states would nest as many destructor calls and
    // could exhaust the stack. Here a parent that dies in the loop appends its own parent to this
    // list and returns, so the depth stays constant.
    std::vector<CElementState*> pending{parent};
    t_pPendingParents = &pending;
    while (!pending.empty()) {
        // Taken off the list before the release, because the release can append to the same
        // vector.
        CElementState* next = pending.back();
        pending.pop_back();
        ReleaseState(next);
    }
    t_pPendingParents = nullptr;
}

// The reference runs upward: a child keeps its parent alive, not the reverse. The recorded index
// spares Leave a search, so it must match the position in the parent's list at all times.
void CElementState::Join(CElementState* parent) {
    m_pParent = parent;
    if (parent == nullptr) return;
    m_nIndexInParent = parent->m_children.size();
    parent->m_children.push_back(this);
}

// The last sibling takes the place: a root with a hundred thousand elements
// loses each in constant time.
void CElementState::Leave() {
    if (m_pParent == nullptr) return;
    auto& siblings = m_pParent->m_children;
    // With siblings A, B, C, D, removing B (index 1) puts D into slot 1 with index 1 and leaves A,
    // D, C, so sibling order is not kept. m_pParent stays set; the caller has to detach it or join
    // another parent.
    CElementState* last = siblings.back();
    siblings[m_nIndexInParent] = last;
    last->m_nIndexInParent = m_nIndexInParent;
    siblings.pop_back();
}

// A null parent is ignored, so this cannot turn a state into a root. The new parent must not be
// this state or one below it, since walks up the chain end at a null parent.
void CElementState::SetParent(CElementState* parent) {
    if (parent == nullptr) return;
    ZAZ::CObjectPtr<CElementState> keep = m_pParent;  // the old parent may go only after the move
    Leave();
    Join(parent);
    InvalidateConcatenatedCTMs();
}

// Appends nearest first, from this state to the root, without clearing what trace already holds.
void CElementState::GetTrace(std::vector<const CElementState*>& trace) const {
    for (const CElementState* state = this; state != nullptr; state = state->m_pParent)
        trace.push_back(state);
}

void CElementState::GetTrace(std::vector<CElementState*>& trace) {
    for (CElementState* state = this; state != nullptr; state = state->m_pParent) trace.push_back(state);
}

std::uint64_t CElementState::GetChangeEpoch() {
    return s_nEpoch.load(std::memory_order_relaxed);
}

// One counter serves all chains, so a change outdates unrelated caches too. That costs some
// recomputing but saves a walk down to the descendants.
void CElementState::InvalidateConcatenatedCTMs() {
    s_nEpoch.fetch_add(1, std::memory_order_relaxed);
}

void CElementState::ComputeConcatenatedCTM(ZAZ::CTransformMatrix& ctm) const {
    const std::uint64_t epoch = s_nEpoch.load(std::memory_order_relaxed);
    std::vector<const CElementState*> stale;
    const CElementState* known = this;
    // Climbs to the nearest state with a current cache. If that is this state itself, nothing is
    // collected and its cached product is the answer.
    for (; known != nullptr && known->m_nConcatenatedEpoch != epoch; known = known->m_pParent)
        stale.push_back(known);
    ZAZ::CTransformMatrix product = known != nullptr ? known->m_concatenated : ZAZ::CTransformMatrix();
    // Filled from the outside in, as each state builds on the product above it. Concatenate puts
    // the new matrix on the left: with a shift by (5, 0) below a scale by 2, the point (0, 0)
    // moves to (5, 0) and then to (10, 0).
    for (auto it = stale.rbegin(); it != stale.rend(); ++it) {
        if (const ZAZ::CTransformMatrix* own = (*it)->GetOwnMatrix()) product.Concatenate(*own);
        (*it)->m_concatenated = product;
        (*it)->m_nConcatenatedEpoch = epoch;
    }
    ctm = product;
}

// Turns parent, this into parent, inserted, this. Siblings stay under the old parent and do not
// see the matrix, while everything below this state does. A root yields null.
CElementStateCtm* CElementState::InjectParentStateCtm(const ZAZ::CTransformMatrix& matrix) {
    if (m_pParent == nullptr) return nullptr;
    ZAZ::CObjectPtr<CElementStateCtm> inserted = new CElementStateCtm(m_pParent, matrix);
    SetParent(inserted);
    return inserted;  // kept alive by this state's parent reference
}

// -------------------------------------------------------------------- kinds

bool CElementStateCtm::operator==(const CElementStateCtm& other) const {
    return SameMatrix(m_matrix, other.m_matrix);
}

void CElementStateCtm::Generate(DOC::IGenerator<DOC::COperator>* generator) const {
    generator->Append(DOC::COperator(std::make_unique<ZAZ::CTransformMatrix>(m_matrix)));
}

ZAZ::CObjectPtr<CElementState> CElementStateCtm::CreateCopy(CElementState* parent, CCopier*) const {
    return new CElementStateCtm(parent, m_matrix);
}

void CElementStateCtm::SetMatrix(const ZAZ::CTransformMatrix& matrix) {
    m_matrix = matrix;
    InvalidateConcatenatedCTMs();
}

void CElementStateClipPath::Generate(DOC::IGenerator<DOC::COperator>* generator) const {
    auto params = std::make_unique<DOC::CPaintPathParams>(m_params.m_pPath);
    params->m_bClip = true;
    params->m_eClipRule = m_params.m_eFillRule;
    generator->Append(DOC::COperator(std::move(params)));
}

ZAZ::CObjectPtr<CElementState> CElementStateClipPath::CreateCopy(CElementState* parent,
                                                                 CCopier* copier) const {
    // Without a copier the new state shares the path object, which is how ChangeBeforeClipping
    // copies part of a chain.
    if (copier == nullptr) return new CElementStateClipPath(parent, m_params);
    return new CElementStateClipPath(parent, m_params.m_eFillRule, copier->CopyPath(m_params.m_pPath));
}

void CElementStateClipText::Generate(DOC::IGenerator<DOC::COperator>* generator) const {
    // All fragments go into one operator: in PDF the glyphs of one text object add up to a single
    // clip, while successive clips intersect.
    auto params = std::make_unique<DOC::CPaintTextParams>(true);
    params->m_fragments.reserve(m_params.m_fragments.size());
    for (const auto& fragment : m_params.m_fragments) params->m_fragments.push_back(fragment->MakeParams());
    generator->Append(DOC::COperator(std::move(params)));
}

ZAZ::CObjectPtr<CElementState> CElementStateClipText::CreateCopy(CElementState* parent,
                                                                 CCopier* copier) const {
    if (copier == nullptr) return new CElementStateClipText(parent, m_params);
    CClipTextParams copied;
    for (const auto& fragment : m_params.m_fragments) {
        ZAZ::CObjectPtr<DOC::IFont> font = copier->CopyFont(fragment->m_pFont);
        // A font that cannot be copied costs its own fragment, not the whole clip; the remaining
        // fragments are still copied.
        if (font == nullptr) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to copy font {}, discarding text fragment.",
                           NameOf(fragment->m_pFont));
            continue;
        }
        copied.m_fragments.push_back(std::make_unique<CClipTextFragment>(*fragment));
        copied.m_fragments.back()->m_pFont = font;
    }
    return new CElementStateClipText(parent, copied);
}

// ------------------------------------------------------------------ terminal

ZAZ::CObjectPtr<CElementState> CElementStateTerminal::CreateCopy(CElementState* parent, CCopier*) const {
    return new CElementStateTerminal(parent, GetMatrix());
}

bool CElementStateTerminal::SetConcatenatedCtmAtTerminal(const ZAZ::CTransformMatrix& m) {
    ZAZ::CTransformMatrix above;
    if (GetParent() != nullptr) GetParent()->ComputeConcatenatedCTM(above);
    // The own matrix must satisfy own·P = m, hence own = m·P⁻¹: under a parent scaling by 2, a
    // target scale of 6 gives 3. If P has no inverse, the element is left unchanged.
    if (!above.Invert()) return false;
    ZAZ::CTransformMatrix matrix = above;
    matrix.Concatenate(m);  // m·P⁻¹
    SetMatrix(matrix);
    return true;
}

bool CElementStateTerminal::TransformAtTerminal(const ZAZ::CTransformMatrix& t) {
    ZAZ::CTransformMatrix matrix = GetMatrix();
    matrix.Concatenate(t);
    SetMatrix(matrix);
    return true;
}

bool CElementStateTerminal::SetConcatenatedCtmBeforeClipping(const ZAZ::CTransformMatrix& m) {
    return ChangeBeforeClipping(&m, nullptr);
}

bool CElementStateTerminal::TransformBeforeClipping(const ZAZ::CTransformMatrix& t) {
    return ChangeBeforeClipping(nullptr, &t);
}

// Exactly one of target (the new concatenated transformation) and transform
// (applied in the element's own space) is given.
bool CElementStateTerminal::ChangeBeforeClipping(const ZAZ::CTransformMatrix* target,
                                                 const ZAZ::CTransformMatrix* transform) {
    std::vector<CElementState*> chain;  // s1 … sn
    if (GetParent() != nullptr) GetParent()->GetTrace(chain);
    // Outside in, up to the outermost clip: P, the transformation above it.
    ZAZ::CTransformMatrix above;
    // The value chain.size() stands for no clip found; without one, the change is the same as at
    // the terminal.
    size_t clip = chain.size();
    for (size_t k = chain.size(); k-- > 0;) {
        if (chain[k]->GetType() != eCtm) {
            clip = k;
            break;
        }
        above.Concatenate(static_cast<CElementStateCtm*>(chain[k])->GetMatrix());
    }
    if (clip == chain.size())
        return target != nullptr ? SetConcatenatedCtmAtTerminal(*target) : TransformAtTerminal(*transform);
    ZAZ::CTransformMatrix aboveInverse = above;
    // Just the target form needs P⁻¹. A relative transform leaves P in place on both sides, so it
    // cancels out.
    if (target != nullptr && !aboveInverse.Invert()) return false;
    // Q = m(s1)·…·m(sc), nearest first.
    ZAZ::CTransformMatrix inner;
    for (size_t k = clip + 1; k-- > 0;) {
        if (chain[k]->GetType() == eCtm)
            inner.Concatenate(static_cast<CElementStateCtm*>(chain[k])->GetMatrix());
    }
    // The part sc … s1 becomes the element's own when another element shares it.
    const bool shared =
        std::any_of(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(clip) + 1,
                    [](const CElementState* state) { return state->GetChildren().size() > 1; });
    CElementState* outermost = chain[clip];
    if (shared) {
        ZAZ::CObjectPtr<CElementState> copy;
        CElementState* parent = outermost->GetParent();
        ZAZ::CObjectPtr<CElementState> outermostCopy;
        // Copies run from the clip down to s1, each under the one made before and the first under
        // the original parent. The old states stay with the other elements that use them.
        for (size_t k = clip + 1; k-- > 0;) {
            copy = chain[k]->CreateCopy(parent, nullptr);
            if (k == clip) outermostCopy = copy;
            parent = copy;
        }
        SetParent(copy);
        outermost = outermostCopy;
    }
    ZAZ::CTransformMatrix innerInverse = inner;
    if (!innerInverse.Invert()) return false;
    // X = Q⁻¹·M·P⁻¹, or Q⁻¹·T·m·Q.
    ZAZ::CTransformMatrix inserted;
    // With the own matrix reset, the total is Q·X·P, which gives X. For example, with scales P =
    // 2, Q = 5, an own matrix of 1 and a target of 30, X is 30 / 5 / 2 = 3. The element grows from
    // 10 to 30 and the clip from 2 to 6, both threefold.
    if (target != nullptr) {
        inserted = aboveInverse;
        inserted.Concatenate(*target);
    } else {
        inserted = inner;
        inserted.Concatenate(GetMatrix());
        inserted.Concatenate(*transform);
    }
    inserted.Concatenate(innerInverse);
    // X already accounts for the element's own matrix, so keeping it here would apply it twice.
    SetMatrix(ZAZ::CTransformMatrix());
    return outermost->InjectParentStateCtm(inserted) != nullptr;
}

}  // namespace PDF::Edit
