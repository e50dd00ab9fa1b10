// A scripted operator source for the element-extraction tests: a content
// (a transparency group, so that groups can paint scripted contents) whose
// operator extractor replays a list of operators and answers the
// membership each operator was scripted with.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "cvrndoc/doccolorspaceimpl.h"
#include "element_support.h"
#include "zidive/content/pdfelementsource.h"

namespace PDF::Edit::Testing {

struct TScripted {
    DOC::COperator op;
    bool visible = true;
};

class CScriptedOperators : public ZAZ::CObject,
                           public DOC::IExtractor<DOC::COperator>,
                           public IElementSource {
public:
    explicit CScriptedOperators(std::vector<TScripted> script) : m_script(std::move(script)) {}
    bool OnIsValid() const override { return true; }
    void Reset() override {
        m_nNext = 0;
        ++m_nResets;
    }
    DOC::COperator GetNext() override {
        if (m_nNext >= m_script.size()) return DOC::COperator();
        m_ocm.visible = m_script[m_nNext].visible;
        m_ocm.expression = m_ocm.visible ? "" : "!0";
        return m_script[m_nNext++].op.Clone();
    }
    void SetParseAllElements(bool all) override { m_bAll = all; }
    COptionalContentMembership GetCurrentOcmBlock() const override { return m_ocm; }

    std::vector<TScripted> m_script;
    size_t m_nNext = 0;
    int m_nResets = 0;
    bool m_bAll = false;
    COptionalContentMembership m_ocm;
};

// Its script is made anew by make at each request for operators, so that
// a chain of groups exists only as far as it is read.
class CScriptedContent : public ZAZ::CObject, public DOC::ITransparencyGroup {
public:
    using TMake = std::function<std::vector<TScripted>()>;
    explicit CScriptedContent(TMake make, const ZAZ::CTransformMatrix& matrix = {}, TOption options = {})
        : m_make(std::move(make)), m_matrix(matrix), m_eOptions(options) {}

    bool OnIsValid() const override { return true; }
    void Finalize() override {}
    ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CObjectPtr<DOC::IResource> > > GetResourceExtractor(
        ZAZ::IErrorContext*) override {
        return {};
    }
    ZAZ::CObjectPtr<DOC::IExtractor<DOC::COperator> > GetContentExtractor(ZAZ::IErrorContext*) override {
        ++m_nRequests;
        m_pLast = new CScriptedOperators(m_make());
        return m_pLast.Get();
    }
    ZAZ::CObjectPtr<DOC::IResourceContainer> GetResourceContainer() override { return {}; }
    ZAZ::CObjectPtr<DOC::IGenerator<DOC::COperator> > GetContentGenerator(ZAZ::IErrorContext*) override {
        return {};
    }
    void GetBoundingBox(ZAZ::CRect& box) const override { box = ZAZ::CRect(0, 0, 40, 30); }
    ZAZ::CTransformMatrix GetMatrix() const override { return m_matrix; }
    TOption GetOptions() const override { return m_eOptions; }
    DOC::IColorSpace* GetColorSpace() override { return nullptr; }

    TMake m_make;
    ZAZ::CTransformMatrix m_matrix;
    TOption m_eOptions;
    int m_nRequests = 0;
    ZAZ::CObjectPtr<CScriptedOperators> m_pLast;
};

inline DOC::COperator Fill(double x = 0) {
    auto params = std::make_unique<DOC::CPaintPathParams>(Rectangle(x, 0, 10, 10));
    params->m_fill.m_paint.m_pColorSpace = new DOC::CDeviceGrayColorSpace(nullptr);
    return DOC::COperator(std::move(params));
}

// A path that only clips, or is filled and clips.
inline DOC::COperator Clip(bool filled = false) {
    DOC::COperator op =
        filled ? Fill() : DOC::COperator(std::make_unique<DOC::CPaintPathParams>(Rectangle(0, 0, 5, 5)));
    op.GetPaintPath()->m_bClip = true;
    return op;
}

inline DOC::COperator Cm(const ZAZ::CTransformMatrix& matrix) {
    return DOC::COperator(std::make_unique<ZAZ::CTransformMatrix>(matrix));
}

// One run of text in a rendering mode: 0 fills, 3 paints nothing, 4 to 6
// paint and clip, 7 only clips.
inline DOC::COperator Text(int mode) {
    auto params = std::make_unique<DOC::CPaintTextParams>(false);
    auto run = std::make_unique<DOC::CTextFragmentParams>(nullptr, 10);
    run->m_text.Add(reinterpret_cast<const unsigned char*>("A"), 1);
    if (mode != 3 && mode != 7) run->m_fill.m_paint.m_pColorSpace = new DOC::CDeviceGrayColorSpace(nullptr);
    run->m_bClip = mode >= 4;
    params->m_fragments.push_back(std::move(run));
    return DOC::COperator(std::move(params));
}

inline DOC::COperator PaintGroup(DOC::ITransparencyGroup* group, double alpha = 1) {
    auto params = std::make_unique<DOC::CPaintGroupParams>(group);
    params->m_transparency.m_dAlpha = alpha;
    return DOC::COperator(std::move(params));
}

template <class... T>
std::vector<TScripted> Script(T&&... ops) {
    std::vector<TScripted> script;
    (script.push_back(TScripted{std::forward<T>(ops)}), ...);
    return script;
}

}  // namespace PDF::Edit::Testing
