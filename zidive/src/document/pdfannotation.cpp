/*
 * Ties annotation objects to their page and to the document's map from object numbers to objects.
 * Create returns the annotation already mapped for a dictionary or loads a new one, and SetPage
 * moves the mapping when the document changes.
 */
#include "zidive/document/pdfannotation.h"

#include "zidive/document/pdfdocument.h"

namespace PDF {

ZAZ::CObjectPtr<CAnnotation> CAnnotation::Create(const CObjectPtr& dictionary, CPage_new* page) {
    if (dictionary == nullptr || !dictionary->IsDictionary()) return nullptr;
    CDocument* document = page != nullptr ? page->GetDocument() : nullptr;
    const int number = dictionary->GetObjNumber();
    if (document != nullptr) {
        // A known annotation is returned without loading it again, so its current state is kept.
        if (auto* known = dynamic_cast<CAnnotation*>(document->GetSemanticObject(number))) {
            known->SetPage(page);
            return known;
        }
    }
    ZAZ::CObjectPtr<CAnnotation> annotation(new CAnnotation());
    annotation->Load(dictionary.Get());
    annotation->SetPage(page);
    annotation->SetModified(false);
    return annotation;
}

CAnnotation::~CAnnotation() {
    Unregister();
}

int CAnnotation::GetObjNumber() const {
    return GetObject() != nullptr ? GetObject()->GetObjNumber() : 0;
}

// The mapping goes only if it still points here; another object may hold the number.
void CAnnotation::Unregister() {
    if (m_pDocument != nullptr && GetObjNumber() != 0 &&
        m_pDocument->GetSemanticObject(GetObjNumber()) == this)
        m_pDocument->RemoveObjectMapping(GetObjNumber());
}

// An annotation moved to another document's page moves its registration.
void CAnnotation::SetPage(CPage_new* page) {
    CDocument* document = page != nullptr ? page->GetDocument() : nullptr;
    if (document != m_pDocument) {
        // Must run before m_pDocument changes, as it works on the old document's map.
        Unregister();
        m_pDocument = document;
        if (document != nullptr) document->SetObjectMapping(GetObjNumber(), this);
    }
    m_pPage = page;
}

// Leaves the map alone; with m_pDocument null, the destructor does not touch the document either.
void CAnnotation::Detach() {
    m_pPage = nullptr;
    m_pDocument = nullptr;
}

PDF::CObject* CAnnotation::Store(CDocument*) {
    SetModified(false);
    return GetObject();
}

}  // namespace PDF
