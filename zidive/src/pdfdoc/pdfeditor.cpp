/*
 * Loads the content elements of a page into a list and writes the list back through a content
 * generator. CEditor finds the page and wraps it in a CEditorPage, which extracts on first demand
 * and then works on its own list, so changes reach the page only when StoreElements runs.
 */
#include "pdfdoc/pdfeditor.h"

#include <climits>

namespace PDF::Edit {

CEditorPage::CEditorPage(const ZAZ::CObjectPtr<DOC::IPage>& page, CContentExtractor::TUngrouping ungrouping,
                         ZAZ::IErrorContext* context)
    : m_cache(context),
      m_pContent(page != nullptr ? new CContent(page) : nullptr),
      m_pExtractor(new CContentExtractor(page, ungrouping, &m_cache, context, nullptr)),
      m_pContext(context) {}

// The elements hold fragments that use the cache: they go first.
CEditorPage::~CEditorPage() {
    m_elements.clear();
    m_pExtractor = nullptr;
}

void CEditorPage::LoadElements() {
    if (m_bLoaded) return;
    // Set before reading, so that a page without content is not tried again and elements that
    // callers removed do not come back.
    m_bLoaded = true;
    if (m_pContent == nullptr) return;
    m_pExtractor->Reset();
    while (ZAZ::CObjectPtr<CElement> element = m_pExtractor->GetNext()) m_elements.push_back(element);
}

int CEditorPage::GetSize() {
    LoadElements();
    return m_elements.size() > INT_MAX ? INT_MAX : static_cast<int>(m_elements.size());
}

bool CEditorPage::StoreElements() {
    if (m_pContent == nullptr) return false;
    // Held until the sink has written everything: releasing it stores the content.
    ZAZ::CObjectPtr<DOC::IGenerator<DOC::COperator> > generator =
        m_pContent->GetContentStream()->GetContentGenerator(m_pContext);
    // The generator has to be in place before the first Append, and End comes after the last
    // element.
    m_pContent->SetGenerator(generator);
    for (const ZAZ::CObjectPtr<CElement>& element : m_elements) m_pContent->Append(element);
    return m_pContent->End(true);
}

CEditor::CEditor(DOC::IDocument* document, CContentExtractor::TUngrouping ungrouping,
                 ZAZ::IErrorContext* context)
    : m_pDocument(document),
      m_pPdf(dynamic_cast<PDFDOC::CDocument*>(document)),
      m_pContext(context),
      m_eUngrouping(ungrouping) {}

ZAZ::CObjectPtr<CEditorPage> CEditor::GetPage(int index) {
    ZAZ::CObjectPtr<PDFDOC::CPage> page;
    // Pages are counted from 1 in the document. INT_MAX is refused because adding 1 to it would
    // overflow.
    if (m_pPdf != nullptr && index >= 0 && index < INT_MAX) page = m_pPdf->GetPage(index + 1);
    return Make(page);
}

ZAZ::CObjectPtr<CEditorPage> CEditor::GetPage(const PDF::CPage& page) {
    return Make(m_pPdf != nullptr ? m_pPdf->GetPage(page) : nullptr);
}

ZAZ::CObjectPtr<CEditorPage> CEditor::Make(const ZAZ::CObjectPtr<PDFDOC::CPage>& page) const {
    // An empty page still gives an editor page, never null, so callers need not check the result.
    return new CEditorPage(ZAZ::CObjectPtr<DOC::IPage>(page.Get()), m_eUngrouping, m_pContext);
}

}  // namespace PDF::Edit
