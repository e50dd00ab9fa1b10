// Merges for the tests of the split/merge copier, by the page copy of
// splmrg_driver.h, into an output written to memory.
#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "radeze/bsememorystream.h"
#include "splmrg_driver.h"
#include "stream_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"

namespace PDF::Testing {

inline std::filesystem::path SplMrgData(const char* name) {
    return std::filesystem::path(CVRN_TEST_DATA_DIR) / "splmrg" / name;
}

using Fuzzing::CPageCopyDriver;

// One output and the inputs merged into it, each from its bytes.
class CMerge {
public:
    CMerge() {
        m_opened = m_output->PDF::CDocument::Create(m_stream, {}, {}, -1, 128, nullptr, nullptr, {}, false);
    }

    // Opens bytes as a new input; null when it does not open.
    CSplMrgInputDocument* AddInput(const std::string& bytes) {
        m_sources.push_back(Memory(bytes));
        ZAZ::CObjectPtr<CSplMrgInputDocument> input(
            new CSplMrgInputDocument(new ZAZ::CErrorContextPlug(nullptr)));
        if (!input->Open(m_sources.back().Get(), nullptr, CTextString(), false, false)) return nullptr;
        m_inputs.push_back(input);
        return input.Get();
    }
    // Copies every page of input, in one range or in a range per page.
    bool CopyAll(CSplMrgInputDocument* input, unsigned flags, bool rangePerPage = false) {
        CPageCopyDriver driver(input, m_output.Get(), flags);
        if (!rangePerPage) return driver.CopyAll();
        for (int page = 1; page <= input->GetPageCount(); ++page)
            if (!driver.CopyRange(page, page)) return false;
        return true;
    }
    // Merges every page of each of files with flags; empty when one fails.
    static std::string Files(const std::vector<std::string>& files, unsigned flags) {
        CMerge merge;
        for (const std::string& bytes : files) {
            CSplMrgInputDocument* input = merge.AddInput(bytes);
            if (input == nullptr || !merge.CopyAll(input, flags)) return std::string();
        }
        return merge.Close();
    }

    // The output number input's object number was copied to, 0 for none.
    int OutputNumber(CSplMrgInputDocument* input, int number) {
        const CObjectPtr copy = m_output->GetFile()->GetOutputObject(input->GetFile(), number);
        return copy != nullptr ? copy->GetObjNumber() : 0;
    }
    CSplMrgOutputDocument* Output() { return m_output.Get(); }
    bool Opened() const { return m_opened; }

    // Closes input and lets it go; false when it does not close.
    bool CloseInput(CSplMrgInputDocument* input) {
        const auto found = std::find_if(m_inputs.begin(), m_inputs.end(),
                                        [input](const auto& held) { return held.Get() == input; });
        if (found == m_inputs.end()) return false;
        const bool closed = input->Close();
        m_inputs.erase(found);
        return closed;
    }
    // The inputs close first, then the output; its bytes, empty when it
    // cannot be written.
    std::string Close() {
        for (auto& input : m_inputs) input->Close();
        return CloseOutput();
    }
    // The output alone.
    std::string CloseOutput() {
        if (!m_output->Close()) return std::string();
        m_stream->Reset();
        return ReadAll(m_stream.Get());
    }

private:
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> m_stream{new ZAZ::CMemoryStream()};
    ZAZ::CObjectPtr<CSplMrgOutputDocument> m_output{
        new CSplMrgOutputDocument(new ZAZ::CErrorContextPlug(nullptr))};
    std::vector<CByteStreamPtr> m_sources;
    std::vector<ZAZ::CObjectPtr<CSplMrgInputDocument>> m_inputs;
    bool m_opened = false;
};

}  // namespace PDF::Testing
