#include "content/pdfcontentsink.h"

#include <vector>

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
    if (m_pCurrent == nullptr) m_pCurrent = m_pRoot;
    std::vector<const CElementState*> states;  // e0 (terminal) … ek
    element->GetTerminal()->GetTrace(states);
    std::vector<const CElementState*> levels;  // l0 (current) … lr (root)
    static_cast<const CElementState*>(m_pCurrent.Get())->GetTrace(levels);
    // The outermost state stands for the sink's root when it is the identity.
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(states.size()) - 1;
    if (i >= 1 && IsIdentityCtm(states[static_cast<size_t>(i)])) --i;
    std::ptrdiff_t j = static_cast<std::ptrdiff_t>(levels.size()) - 2;
    while (i >= 1 && j >= 0 && Matches(states[static_cast<size_t>(i)], levels[static_cast<size_t>(j)])) {
        --i;
        --j;
    }
    for (std::ptrdiff_t k = 0; k <= j; ++k) m_pGenerator->Append(DOC::COperator(DOC::COperator::eRestore));
    m_pCurrent = const_cast<CElementState*>(levels[static_cast<size_t>(j + 1)]);
    for (; i >= 1; --i) {
        const CElementState* state = states[static_cast<size_t>(i)];
        m_pGenerator->Append(DOC::COperator(DOC::COperator::eSave));
        state->Generate(m_pGenerator);
        m_pCurrent = state->CreateCopy(m_pCurrent, nullptr);
    }
    element->Generate(m_pGenerator);
}

bool CContent::End(bool release) {
    if (m_pGenerator == nullptr) return false;
    for (const CElementState* level = m_pRoot; !level->GetChildren().empty();
         level = level->GetChildren().front())
        m_pGenerator->Append(DOC::COperator(DOC::COperator::eRestore));
    if (release) m_pGenerator = nullptr;
    m_pCurrent = nullptr;
    return true;
}

}  // namespace PDF::Edit
