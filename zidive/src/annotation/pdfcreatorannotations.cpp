// The document's makers of annotations, declared with the document, whose
// layer sits below the annotation model, and defined here: a new annotation
// of any subtype, and a highlight added to a page in one call.
#include "document/pdfbtree.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorcontext.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/file/pdffile.h"

namespace PDF {
namespace {

constexpr TPDFErrorCode kNotImplemented = 0x80300050;

}  // namespace

CAnnotation* CCreator::CreateAnnotation(const char* subtype, CRect& rect, const CObjectPtr& appearance) {
    CAnnotation* annotation = CAnnotation::Create(subtype);
    if (annotation == nullptr) return nullptr;
    annotation->SetRect(rect);
    if (appearance != nullptr) annotation->SetAppearance(eAnnotAPNormal, nullptr, appearance);
    return annotation;
}

// The highlight class is not built yet: pages out of range give null as
// always, every other call reports the missing feature and gives null.
CHighlightAnnotation* CDocument::CreateAnnotationHighlight(int pageNumber, CRect&, CColor&, int,
                                                           const CString&, const CString&) {
    CBTree* tree = GetPageTree();
    if (pageNumber < 1 || tree == nullptr || pageNumber > tree->GetPageCount()) return nullptr;
    ZAZ::CError* error = new ZAZ::CError(kNotImplemented);
    error->GetProperties().Add("feature", "highlight annotations");
    ZAZ::IErrorContext::ReportError(GetFile(), error);
    return nullptr;
}

}  // namespace PDF
