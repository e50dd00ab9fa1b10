/*
 * Hands out a page's annotations in index order: the first call only resets the index, and the
 * shared loop skips null entries and holds what it returns.
 */
#include "annotation/pdfpageextractor.h"

namespace PDF {

CAnnotation* CPageExtractor::GetFirstAnnotation() {
    m_iAnnotation = 0;
    return GetNextAnnotation();
}

CAnnotation* CPageExtractor::GetNextAnnotation() {
    m_pAnnotation = ZAZ::CObjectPtr<CAnnotation>();
    const int count = GetAnnotCount();
    while (m_iAnnotation < count) {
        CAnnotation* annotation = GetAnnot(m_iAnnotation++);
        if (annotation == nullptr) continue;
        m_pAnnotation = annotation;
        return annotation;
    }
    return nullptr;
}

}  // namespace PDF
