#include "zidive/fdffile/fdfcopier.h"

#include "zidive/document/pdfdocument.h"

namespace FDF {

CCopier::CDeepCopier::CDeepCopier(PDF::CFile* input, PDF::CFile* output)
    : PDF::CObjectCopier(input, output, kCategory) {
    // The caller stores each annotation once it is bound to its page, with
    // everything it refers to; written now, each would be written twice.
    m_bStore = false;
}

CCopier::CCopier(PDF::CDocument* document) : m_pDocument(document), m_copier(nullptr, nullptr) {}

CCopier::CCopier(PDF::CDocument* document, const ZAZ::CObjectPtr<CFdfFile>& file)
    : m_pDocument(document),
      m_copier(file != nullptr ? file->GetPdfFile() : nullptr,
               document != nullptr ? document->GetFile() : nullptr) {}

PDF::CObjectPtr CCopier::Visit(CFdfAnnotation& annotation) {
    if (annotation.GetDictionary() == nullptr) return PDF::CObjectPtr();
    return m_copier.OnTraverse(annotation.GetDictionary());
}

}  // namespace FDF
