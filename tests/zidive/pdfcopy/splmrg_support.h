// Merges for the tests of the split/merge copier: the page copy the page-range
// driver will make, done by test code over the copier's visitor, into an
// output written to memory.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/pdfbtree.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"

namespace PDF::Testing {

inline std::filesystem::path SplMrgData(const char* name) {
    return std::filesystem::path(CVRN_TEST_DATA_DIR) / "splmrg" / name;
}

// Copies page ranges as the page copy will: each page's entries, and the
// boxes and resources it inherits, through Traverse under the page context
// with the input page as holder, into a new output page; then the range's
// teardown.
class CPageCopyDriver : public CSplMrgCopier {
public:
    CPageCopyDriver(CSplMrgInputDocument* input, CSplMrgOutputDocument* output, unsigned flags)
        : CSplMrgCopier(input, output, flags), m_pIn(input), m_pOut(output) {}

    // Pages first to last (from 1); false when one cannot be copied.
    bool CopyRange(int first, int last) {
        if (!Init(m_pIn, m_pOut) || !m_pIn->GetDigests().Init(m_pIn)) return false;
        for (int page = first; page <= last; ++page)
            if (!CopyOnePage(page)) return false;
        return OnTeardownCopyPages(first, last);
    }
    bool CopyAll() { return CopyRange(1, m_pIn->GetPageCount()); }

    // Errors reported through the copier go to context.
    void ReportTo(ZAZ::IErrorContext* context) { m_pParent = context; }

private:
    bool CopyOnePage(int number) {
        const CObjectPtr source = m_pIn->GetPageTree()->GetPage(number);
        if (source == nullptr) return false;
        GetOutputFile()->RemoveAssociation(GetInputFile(), source);
        CObjectPtr page = m_pOut->GetPageTree()->CreatePage(source);
        if (page == nullptr) return false;
        m_nCurrentPage = number;
        for (const char* key : {"Resources", "MediaBox", "CropBox", "Rotate"})
            if (source->GetEntry(key) == nullptr) CopyEntry(page, source, key, GetInheritedAttr(key, source));
        const CObjectPtr value = source->GetValueObject();
        for (int position = value->GetBegin(); position != value->GetEnd();
             position = value->GetNext(position)) {
            const std::string key = value->GetKey(position);
            // The page's own structure parents are the structure copy's.
            if (key != "Parent" && key != "Type" && key != "StructParents" && key != "StructParent")
                CopyEntry(page, source, key.c_str(), value->GetValue(position));
        }
        m_nCurrentPage = 0;
        const bool added = m_pOut->GetPageTree()->AddPage(page, -1) > 0;
        page->Unload();
        return added;
    }

    void CopyEntry(const CObjectPtr& page, const CObjectPtr& source, const char* key,
                   const CObjectPtr& value) {
        if (value == nullptr) return;
        m_pCurrentHolder = source;
        if (const CObjectPtr copy = Traverse(value, GetNextContext(GetPageContext(), key), true);
            copy != nullptr)
            page->AddEntry(key, copy);
        m_pCurrentHolder = nullptr;
    }

    CSplMrgInputDocument* m_pIn;
    CSplMrgOutputDocument* m_pOut;
};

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

    // The output's bytes; empty when it cannot be written.
    std::string Close() {
        for (auto& input : m_inputs) input->Close();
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
