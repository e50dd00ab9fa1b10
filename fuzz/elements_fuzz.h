// The element-state and content-sink paths that elements_fuzzer feeds and
// the regression test replays. The input is a script, one command byte and
// its operand bytes at a time: states are made under states picked from a
// pool (transformations, clips of two paths, text clips), path elements are
// hung under them and appended to a sink, their transformations are set or
// changed in each mode, states are copied, compared, re-parented, injected
// and dropped, and the sink is closed now and then. Every element's
// concatenated transformation is read after each change. Unbalanced save
// and restore operators from the sink, a state that compares unequal to
// itself or to its own copy, and anything the sanitizers see abort.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "content/pdfcontentsink.h"
#include "zidive/pdfdoc/pdfdocpath.h"

namespace PDF::Edit::Fuzzing {

// Bounds the pool, so that a long input stays fast to run.
inline constexpr size_t kMaxFuzzedStates = 512;

class CBalance : public ZAZ::CObject, public DOC::IGenerator<DOC::COperator> {
public:
    bool OnIsValid() const override { return true; }
    void Append(DOC::CTempOperator op) override {
        if (op.GetKind() == DOC::COperator::eSave) ++m_nDepth;
        if (op.GetKind() == DOC::COperator::eRestore && --m_nDepth < 0) std::abort();
    }
    int m_nDepth = 0;
};

class CScript {
public:
    CScript(const uint8_t* data, size_t size) : m_pData(data), m_nSize(size) {}
    bool More() const { return m_nAt < m_nSize; }
    uint8_t Byte() { return m_nAt < m_nSize ? m_pData[m_nAt++] : 0; }
    // Small numbers, zero and the odd huge or NaN value.
    double Number() {
        const uint8_t b = Byte();
        if (b == 255) return NAN;
        if (b == 254) return 1e300;
        return (static_cast<int>(b) - 128) / 16.0;
    }
    ZAZ::CTransformMatrix Matrix() {
        const double a = Number(), b = Number(), c = Number(), d = Number();
        return {a, b, c, d, Number(), Number()};
    }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nAt = 0;
};

// Finite vertices, so that a path equals itself.
inline ZAZ::CObjectPtr<DOC::IPath> FuzzedPath(CScript& script) {
    ZAZ::CPath vertices;
    const double x = script.Byte(), y = script.Byte(), width = script.Byte(), height = script.Byte();
    vertices.Rectangle(x, y, width, height);
    return new PDFDOC::CPath(vertices);
}

inline void CheckSelfEqual(const CElementState& state) {
    const bool nan = state.GetType() == CElementState::eCtm && [&] {
        const auto& m = static_cast<const CElementStateCtm&>(state).GetMatrix();
        return std::isnan(m.a + m.b + m.c + m.d + m.e + m.f);
    }();
    if (!nan && !(state == state)) std::abort();
    ZAZ::CObjectPtr<CElementState> copy = state.CreateCopy(nullptr, nullptr);
    if (!nan && (copy == nullptr || !(*copy == state))) std::abort();
}

inline int FuzzElements(const uint8_t* data, size_t size) {
    CScript script(data, size);
    std::vector<ZAZ::CObjectPtr<CElementState> > states{
        new CElementStateCtm(nullptr, ZAZ::CTransformMatrix())};
    std::vector<ZAZ::CObjectPtr<CElement> > elements;
    ZAZ::CObjectPtr<CBalance> balance = new CBalance;
    ZAZ::CObjectPtr<CContent> sink = new CContent(nullptr);
    sink->SetGenerator(balance);
    auto pick = [&]() -> CElementState* { return states[script.Byte() % states.size()]; };
    while (script.More()) {
        const uint8_t command = script.Byte();
        CElementState* parent = pick();
        switch (command % 10) {
            case 0:
                states.emplace_back(new CElementStateCtm(parent, script.Matrix()));
                break;
            case 1:
                states.emplace_back(
                    new CElementStateClipPath(parent, TPDFFillRule(script.Byte() & 1), FuzzedPath(script)));
                break;
            case 2:
                states.emplace_back(new CElementStateClipText(parent, CClipTextParams()));
                break;
            case 3: {
                ZAZ::CObjectPtr<CElementStateTerminal> terminal =
                    new CElementStateTerminal(parent, script.Matrix());
                auto params = std::make_unique<DOC::CPaintPathParams>(FuzzedPath(script));
                elements.emplace_back(
                    new CPathElement(terminal, DOC::COperator(std::move(params)), nullptr, {}));
                sink->Append(elements.back());
                break;
            }
            case 4:
            case 5:
                if (!elements.empty()) {
                    CElement* element = elements[script.Byte() % elements.size()];
                    const int mode = script.Byte() % 4;
                    if (command % 10 == 4)
                        element->OnSetConcatenatedCTM(script.Matrix(), mode);
                    else
                        element->Transform(script.Matrix(), mode);
                }
                break;
            case 6:
                parent->InjectParentStateCtm(script.Matrix());
                break;
            case 7:
                CheckSelfEqual(*parent);
                break;
            case 8:
                // Re-parenting under a descendant would make a cycle: only roots move.
                if (pick()->GetParent() == nullptr && parent != states.front())
                    parent->SetParent(states.front());
                break;
            default:
                if (script.Byte() & 1)
                    sink->End(false);
                else if (states.size() > 1)
                    states.erase(states.begin() + 1 + script.Byte() % (states.size() - 1));
                break;
        }
        if (states.size() > kMaxFuzzedStates) states.erase(states.begin() + 1);
        for (const auto& element : elements) (void)element->GetConcatenatedCTM();
        if (elements.size() > kMaxFuzzedStates) elements.erase(elements.begin());
    }
    sink->End(true);
    if (balance->m_nDepth != 0) std::abort();
    return 0;
}

}  // namespace PDF::Edit::Fuzzing
