// The copier of the assembly layer: a split/merge copier, made for one
// operation of the output document, that gives copied pages back as pages of
// the assembly layer, creates pages and appends them under the PDF/A
// transparency rule. Every scalar it copies is a new object of the output,
// never one shared with the input.
#pragma once

#include "radeze/bsecoll.h"
#include "zidive/gtl/gtlcontent.h"
#include "zidive/gtl/gtldocument.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"

namespace PDF::GTL {

class CCopier : public CSplMrgCopier {
public:
    // From input (may be null: nothing is copied) into output under the
    // copy-flags word flags; bound to both when both are given.
    CCopier(CInputDocument* input, COutputDocument* output, unsigned flags);

    using CSplMrgCopier::CopyPages;

    CObjectPtr OnBooleanObject(const CObjectPtr& source) override;
    CObjectPtr OnIntegerObject(const CObjectPtr& source) override;
    CObjectPtr OnRealObject(const CObjectPtr& source) override;
    CObjectPtr OnStringObject(const CObjectPtr& source) override;
    CObjectPtr OnNameObject(const CObjectPtr& source) override;

    // Copies the input's pages first to last (from 1, inclusive) and gives
    // the new page objects, not yet in the page tree, in pages. False when
    // a document is not open, the range cannot be set up or a page yields
    // no object; pages after that one are still copied but not listed.
    bool CopyPages(int first, int last, ZAZ::CObjectArray<PDF::CObject*>& pages);
    // The new, open page of the output copied from page of the input; null
    // when it cannot be copied (what was copied stays in the output).
    ZAZ::CObjectPtr<CPage> CopyPage(CPage& page);
    // Appends an open page of the output at the end of its page tree: a
    // PDF/A-2 or -3 output without usable output intent gives a page whose
    // new content uses transparency a calibrated-RGB transparency group
    // (keeping its other group entries), the page's metadata is written,
    // and the page is closed. False, changing nothing, for a page that is
    // no locked numbered object.
    bool AppendPage(CPage& page);
    // A new empty page of the output, open until it is appended.
    ZAZ::CObjectPtr<CPage> CreatePage(const CRect& mediaBox);

private:
    COutputDocument* m_pGtlOutput;
    CInputDocument* m_pGtlInput;
};

}  // namespace PDF::GTL
