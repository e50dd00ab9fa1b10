#include "zidive/document/pdfpageannotation.h"

#include "zidive/document/pdfdocument.h"

namespace PDF {

CPageAnnotation::~CPageAnnotation() {
    Unregister();
}

int CPageAnnotation::GetObjNumber() const {
    return GetObject() != nullptr ? GetObject()->GetObjNumber() : 0;
}

void CPageAnnotation::Register() {
    if (m_pDocument != nullptr) m_pDocument->SetObjectMapping(GetObjNumber(), this);
}

void CPageAnnotation::Unregister() {
    if (m_pDocument != nullptr && GetObjNumber() != 0 &&
        m_pDocument->GetSemanticObject(GetObjNumber()) == this)
        m_pDocument->RemoveObjectMapping(GetObjNumber());
}

void CPageAnnotation::SetDocument(CDocument* document) {
    if (document == m_pDocument) return;
    Unregister();
    m_pDocument = document;
    Register();
}

void CPageAnnotation::SetPage(CPage_new* page) {
    if (page != nullptr && page->GetDocument() != nullptr) SetDocument(page->GetDocument());
    m_pPage = page;
}

void CPageAnnotation::Detach() {
    m_pPage = nullptr;
    m_pDocument = nullptr;
}

}  // namespace PDF
