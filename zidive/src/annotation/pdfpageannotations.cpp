// The members of the page companion that hand out and take annotations.
// They are declared with the page, whose layer sits below the annotation
// model, and defined here, where CAnnotation is known.
#include <algorithm>

#include "zidive/annotation/pdfannotation.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

// Every listed object came from CAnnotation's factory or AddAnnot.
CAnnotation* CPage_new::GetAnnot(int index) {
    if (index < 0 || index >= GetAnnotCount()) return nullptr;
    return static_cast<CAnnotation*>(m_aAnnotations[static_cast<std::size_t>(index)].Get());
}

bool CPage_new::AddAnnot(CAnnotation* annotation) {
    if (annotation == nullptr) return false;
    LoadAnnotations();
    annotation->SetPage(this);
    const CObjectPtr dictionary(annotation->Store(m_pDocument));
    if (dictionary == nullptr) return false;
    if (m_pAnnots == nullptr) m_pAnnots = new CArrayObject();
    m_pAnnots->Add(dictionary);
    m_aAnnotations.emplace_back(annotation);
    SetModified(true);
    Store(m_pDocument);
    return true;
}

bool CPage_new::DeleteAnnot(CAnnotation* annotation) {
    if (annotation == nullptr) return false;
    // The list may hold the last reference.
    const ZAZ::CObjectPtr<CAnnotation> held(annotation);
    LoadAnnotations();
    const auto listed = std::find(m_aAnnotations.begin(), m_aAnnotations.end(), annotation);
    if (listed != m_aAnnotations.end()) {
        m_aAnnotations.erase(listed);
        const int size = m_pAnnots != nullptr ? m_pAnnots->GetSize() : 0;
        for (int index = 0; index < size; ++index) {
            if (m_pAnnots->GetAt(index).Get() == annotation->GetObject()) {
                m_pAnnots->Delete(index);
                break;
            }
        }
    }
    SetModified(true);
    Store(m_pDocument);
    return true;
}

}  // namespace PDF
