// A content owner for the adapter's content generator that keeps what it is
// given: over a resources dictionary of its own, or over one it is handed
// (a page's, so that its fonts keep their names).
#pragma once

#include <string>

#include "stream_support.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC::Testing {

class CTestContent : public ZAZ::CObject, public IContent {
public:
    explicit CTestContent(bool colored, const PDF::CObjectPtr& resources = new PDF::CDictionaryObject())
        : m_bColored(colored), m_resources(resources) {}

    bool OnIsValid() const override { return true; }
    PDF::CResources* GetResources(bool) override { return &m_resources; }
    PDF::CByteStreamPtr GetStream() override { return nullptr; }
    ZAZ::CTransformMatrix GetMatrix() const override { return ZAZ::CTransformMatrix(); }
    bool SetContent(PDF::IByteStream* content) override {
        m_text = PDF::Testing::ReadAll(content);
        return true;
    }
    bool IsColored() const override { return m_bColored; }
    bool IsKnockout() const override { return false; }
    void SetContextDependency(CGraphicsState::TParam) override {}

    // The graphics-state dictionary the content names.
    PDF::CObjectPtr GraphicsState(const std::string& name) {
        return m_resources.GetGraphicsState(nullptr, name.c_str());
    }

    bool m_bColored;
    PDF::CResources m_resources;
    std::string m_text;
};

}  // namespace PDFDOC::Testing
