// A page's content as a list of content elements: an editor page reads the
// elements of its page once, in content order, and writes the list back as
// the page's content, with as few save levels as their states allow.
//
// An editor works on a document of the PDF adapter; pages of another kind
// of document give editor pages without a page, which load nothing and
// store nothing. Editors and editor pages are used by the one thread that
// works on their document.
#pragma once

#include <vector>

#include "content/pdfcontentsink.h"
#include "zidive/content/pdfelementextractor.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDF::Edit {

class CEditorPage : public ZAZ::CObject {
public:
    // Over page (may be empty), with the ungrouping mode of its extractor;
    // reads nothing yet.
    CEditorPage(const ZAZ::CObjectPtr<DOC::IPage>& page, CContentExtractor::TUngrouping ungrouping,
                ZAZ::IErrorContext* context);
    ~CEditorPage() override;
    CEditorPage(const CEditorPage&) = delete;
    CEditorPage& operator=(const CEditorPage&) = delete;

    bool OnIsValid() const override { return true; }

    // The first call reads the page's elements; later calls do nothing.
    void LoadElements();
    // The number of elements, loading them first.
    int GetSize();
    // The list, which callers may change before storing it.
    std::vector<ZAZ::CObjectPtr<CElement> >& GetElements() { return m_elements; }
    // Replaces the page's content with the list (empty when never loaded);
    // false without a page or when nothing could be written.
    bool StoreElements();
    bool Store() { return StoreElements(); }

private:
    CTextHelperCache m_cache;
    ZAZ::CObjectPtr<CContent> m_pContent;
    ZAZ::CObjectPtr<CContentExtractor> m_pExtractor;
    ZAZ::IErrorContext* m_pContext;
    bool m_bLoaded = false;
    std::vector<ZAZ::CObjectPtr<CElement> > m_elements;
};

class CEditor {
public:
    // On document (kept with a reference; may be empty).
    CEditor(DOC::IDocument* document, CContentExtractor::TUngrouping ungrouping, ZAZ::IErrorContext* context);

    // An editor page on the page at the zero-based index, without a page
    // outside the document's pages.
    ZAZ::CObjectPtr<CEditorPage> GetPage(int index);
    // An editor page on page, a page of the document.
    ZAZ::CObjectPtr<CEditorPage> GetPage(const PDF::CPage& page);

private:
    ZAZ::CObjectPtr<CEditorPage> Make(const ZAZ::CObjectPtr<PDFDOC::CPage>& page) const;

    ZAZ::CObjectPtr<DOC::IDocument> m_pDocument;
    PDFDOC::CDocument* m_pPdf;  // the document as the adapter's, or null
    ZAZ::IErrorContext* m_pContext;
    CContentExtractor::TUngrouping m_eUngrouping;
};

}  // namespace PDF::Edit
