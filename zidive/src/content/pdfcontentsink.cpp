#include "content/pdfcontentsink.h"

#include <vector>

#include "zidive/content/pdfelementstate.h"

namespace PDF::Edit {

namespace {

bool Matches(const CElementState* state, const CElementState* level) {
    return state == level || *state == *level;
}

bool IsIdentityCtm(const CElementState* state) {
    return state->GetType() == CElementState::eCtm &&
           static_cast<const CElementStateCtm*>(state)->GetMatrix().IsIdentity();
}

}  // namespace

CContent::CContent(DOC::IContentStream* stream)
    : m_pStream(stream), m_pRoot(new CElementStateCtm(nullptr, ZAZ::CTransformMatrix())) {}

bool CContent::SetGenerator(DOC::IGenerator<DOC::COperator>* generator) {
    if (m_pGenerator != nullptr) return false;
    m_pGenerator = generator;
    return true;
}

void CContent::Append(ZAZ::CObjectPtr<CElement> element) {
    if (m_pGenerator == nullptr || element == nullptr || element->GetTerminal() == nullptr) return;
    if (m_pCurrent == nullptr) OpenRoot();
    if (m_nEpoch != CElementState::GetChangeEpoch()) {
        m_nEpoch = CElementState::GetChangeEpoch();
        m_depthOf.clear();
        for (TLevel& level : m_levels) level.source = nullptr;
    }
    // e1 … outward, up to the first state a level stands for: that state and
    // the ones outside it match the levels down to that one, as they did
    // when it was matched, since no state changed.
    std::vector<const CElementState*> states;
    std::size_t depth = 1;  // of the next level to compare
    const CElementState* state = element->GetTerminal()->GetParent();
    for (; state != nullptr; state = state->GetParent(), ++m_nVisited) {
        const auto known = m_depthOf.find(state);
        if (known != m_depthOf.end()) {
            depth = known->second + 1;
            break;
        }
        states.push_back(state);
    }
    // Else the whole chain: the outermost state stands for the sink's root
    // when it is the identity.
    if (state == nullptr && !states.empty() && IsIdentityCtm(states.back())) states.pop_back();
    while (!states.empty() && depth < m_levels.size() && Matches(states.back(), m_levels[depth].level)) {
        Stand(depth++, states.back());
        states.pop_back();
    }
    for (std::size_t k = depth; k < m_levels.size(); ++k)
        m_pGenerator->Append(DOC::COperator(DOC::COperator::eRestore));
    CloseBelow(depth);
    for (; !states.empty(); states.pop_back()) {
        m_pGenerator->Append(DOC::COperator(DOC::COperator::eSave));
        states.back()->Generate(m_pGenerator);
        m_pCurrent = states.back()->CreateCopy(m_pCurrent, nullptr);
        m_levels.push_back({m_pCurrent.Get(), nullptr});
        Stand(m_levels.size() - 1, states.back());
    }
    element->Generate(m_pGenerator);
}

void CContent::OpenRoot() {
    m_pCurrent = m_pRoot;
    CloseBelow(0);
    m_levels.push_back({m_pRoot.Get(), nullptr});
}

void CContent::Stand(std::size_t depth, const CElementState* source) {
    TLevel& level = m_levels[depth];
    if (level.source != nullptr) m_depthOf.erase(level.source.Get());
    level.source = const_cast<CElementState*>(source);
    m_depthOf[source] = depth;
}

// Keeps the levels above depth open; the current level becomes the last of
// them.
void CContent::CloseBelow(std::size_t depth) {
    for (std::size_t k = depth; k < m_levels.size(); ++k)
        if (m_levels[k].source != nullptr) m_depthOf.erase(m_levels[k].source.Get());
    if (depth < m_levels.size()) m_levels.resize(depth);
    if (!m_levels.empty()) m_pCurrent = m_levels.back().level;
}

bool CContent::End(bool release) {
    if (m_pGenerator == nullptr) return false;
    for (const CElementState* level = m_pRoot; !level->GetChildren().empty();
         level = level->GetChildren().front())
        m_pGenerator->Append(DOC::COperator(DOC::COperator::eRestore));
    if (release) m_pGenerator = nullptr;
    CloseBelow(0);
    m_pCurrent = nullptr;
    return true;
}

}  // namespace PDF::Edit
