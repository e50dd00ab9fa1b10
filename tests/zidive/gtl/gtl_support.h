// Documents of the assembly layer for its tests: an output written to memory
// and inputs opened from bytes.
#pragma once

#include <string>
#include <vector>

#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/gtl/gtlcopier.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF::GTL::Testing {

using PDF::Testing::Memory;
using PDF::Testing::ReadAll;

// One output document and the inputs copied into it.
class CAssembly {
public:
    // Reports to context (may be null).
    explicit CAssembly(TPDFCompliance compliance = 0, ZAZ::IErrorContext* context = nullptr)
        : m_output(new COutputDocument(new ZAZ::CErrorContextPlug(context), false)) {
        m_opened = m_output->PDF::CDocument::Create(m_stream, {}, {}, -1, 128, nullptr, nullptr, {}, false);
        if (compliance != 0) {
            m_output->SetCompliance(compliance);
            m_output->SetRequestedCompliance(CCompliance(compliance));
        }
    }

    COutputDocument* Output() { return m_output.Get(); }
    bool Opened() const { return m_opened; }

    // bytes opened as a new input; null when they do not open.
    CInputDocument* AddInput(const std::string& bytes) {
        m_sources.push_back(Memory(bytes));
        ZAZ::CObjectPtr<CInputDocument> input(new CInputDocument(new ZAZ::CErrorContextPlug(nullptr)));
        if (!input->Open(m_sources.back().Get(), nullptr, CTextString(), false, false)) return nullptr;
        m_inputs.push_back(input);
        return input.Get();
    }
    // The inputs close, then the output; its bytes, empty when it cannot be
    // written.
    std::string Close() {
        for (auto& input : m_inputs) input->Close();
        if (!m_output->Close()) return std::string();
        m_stream->Reset();
        return ReadAll(m_stream.Get());
    }

private:
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> m_stream{new ZAZ::CMemoryStream()};
    ZAZ::CObjectPtr<COutputDocument> m_output;
    std::vector<CByteStreamPtr> m_sources;
    std::vector<ZAZ::CObjectPtr<CInputDocument>> m_inputs;
    bool m_opened = false;
};

inline ZAZ::CObjectPtr<ZAZ::CMemoryStream> Text(const std::string& text) {
    return ZAZ::CObjectPtr<ZAZ::CMemoryStream>(
        new ZAZ::CMemoryStream(text.data(), static_cast<unsigned long>(text.size())));
}

inline std::string Decoded(const CObjectPtr& stream) {
    const CByteStreamPtr data = stream != nullptr ? stream->GetDecodedStream() : CByteStreamPtr();
    return data != nullptr ? ReadAll(data.Get()) : std::string();
}

// Copies every page of input with flags and appends them; false when one
// fails.
inline bool CopyAndAppendAll(COutputDocument& output, CInputDocument* input, unsigned flags) {
    ZAZ::CObjectArray<PDF::CObject*> pages;
    if (!output.CopyPages(input, 1, input->GetPageCount(), flags, pages)) return false;
    for (int index = 0; index < pages.size(); ++index) {
        const ZAZ::CObjectPtr<PDFDOC::CPage> page(
            new PDFDOC::CPage(&output, PDF::CPage(CObjectPtr(pages[index]))));
        CPage copied(page, &output, eContentEnclose);
        if (!output.AppendPage(copied)) return false;
    }
    return true;
}

}  // namespace PDF::GTL::Testing
