// The page copy that the page-range driver will make, done over the
// split/merge copier's visitor for the tests and the splmrg_visit fuzz
// target: the colour-space adjustment prepared, each page's entries, and the
// boxes and resources it inherits, through Traverse under the page context
// with the input page as holder into a new output page, then the range's
// teardown.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "document/pdfbtree.h"
#include "zidive/file/pdffile.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"

namespace PDF::Fuzzing {

class CPageCopyDriver : public CSplMrgCopier {
public:
    CPageCopyDriver(CSplMrgInputDocument* input, CSplMrgOutputDocument* output, unsigned flags)
        : CSplMrgCopier(input, output, flags), m_pIn(input), m_pOut(output) {}

    // Pages first to last (from 1); false when one cannot be copied. As the
    // page-range set-up will, every page of the range gets its output page
    // and its transform before any is copied, so that destinations into the
    // range find their page.
    bool CopyRange(int first, int last) {
        if (!Init(m_pIn, m_pOut) || !m_pIn->GetDigests().Init(m_pIn)) return false;
        if ((GetCopyFlags() & kCopyLogicalStructure) != 0) OnCopyLogicalStructure();
        for (int page = first; page <= last; ++page)
            if (!SetUpPage(page)) return false;
        OnPrepareColorSpaceAdjustments();
        for (int page = first; page <= last; ++page)
            if (!CopyOnePage(page)) return false;
        return OnTeardownCopyPages(first, last);
    }
    bool CopyAll() { return CopyRange(1, m_pIn->GetPageCount()); }

    // Errors reported through the copier go to context.
    void ReportTo(ZAZ::IErrorContext* context) { m_pParent = context; }

    // From now on the copied pages are kept out of the output's page tree,
    // and so in memory with what they hold, for the caller to add later.
    void HoldPages() { m_bHoldPages = true; }
    std::vector<CObjectPtr> TakeHeldPages() { return std::exchange(m_heldPages, {}); }

private:
    bool SetUpPage(int number) {
        const CObjectPtr source = m_pIn->GetPageTree()->GetPage(number);
        if (source == nullptr) return false;
        GetOutputFile()->RemoveAssociation(GetInputFile(), source);
        const CObjectPtr page = m_pOut->GetPageTree()->CreatePage(source);
        if (page == nullptr) return false;
        CRect crop;
        CPage(source).GetCropBox(crop);
        m_pOut->GetDestinationManager().SetPageTransform(GetInputFileNo(), source->GetObjNumber(),
                                                         page->GetObjNumber(), page,
                                                         CTransformMatrix::Identity, 0, crop);
        return true;
    }

    bool CopyOnePage(int number) {
        const CObjectPtr source = m_pIn->GetPageTree()->GetPage(number);
        if (source == nullptr) return false;
        CObjectPtr page = GetOutputFile()->GetOutputObject(GetInputFile(), source->GetObjNumber());
        if (page == nullptr) return false;
        m_nCurrentPage = number;
        for (const char* key : {"Resources", "MediaBox", "CropBox", "Rotate"})
            if (source->GetEntry(key) == nullptr) CopyEntry(page, source, key, GetInheritedAttr(key, source));
        const CObjectPtr value = source->GetValueObject();
        if (value == nullptr || !value->IsDictionary()) return false;
        for (int position = value->GetBegin(); position != value->GetEnd();
             position = value->GetNext(position)) {
            const char* name = value->GetKey(position);
            const std::string key = name != nullptr ? name : "";
            if (key != "Parent" && key != "Type" && key != "StructParents" && key != "StructParent")
                CopyEntry(page, source, key.c_str(), value->GetValue(position));
        }
        // The page's structure parents last, when its content and
        // annotations have their copies.
        if (const CObjectPtr parents = source->GetEntry("StructParents");
            parents != nullptr && parents->IsInteger() && (GetCopyFlags() & kCopyLogicalStructure) != 0)
            if (const CObjectPtr key = OnCopyStructParent(parents->GetIntegerValue(), source); key != nullptr)
                page->AddEntry("StructParents", key);
        m_nCurrentPage = 0;
        if (m_bHoldPages) {
            m_heldPages.push_back(page);
            return true;
        }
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
    bool m_bHoldPages = false;
    std::vector<CObjectPtr> m_heldPages;
};

}  // namespace PDF::Fuzzing
