// The document's makers of annotations, declared with the document, whose
// layer sits below the annotation model, and defined here: a new annotation
// of any subtype, and a highlight added to a page in one call.
#include "annotation/pdftextmarkupform.h"
#include "document/pdfbtree.h"
#include "zidive/annotation/pdftextmarkupannotation.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/file/pdffile.h"

namespace PDF {

CAnnotation* CCreator::CreateAnnotation(const char* subtype, CRect& rect, const CObjectPtr& appearance) {
    CAnnotation* annotation = CAnnotation::Create(subtype);
    if (annotation == nullptr) return nullptr;
    annotation->SetRect(rect);
    if (appearance != nullptr) annotation->SetAppearance(eAnnotAPNormal, nullptr, appearance);
    return annotation;
}

// Pages out of range give null, and so does a page that does not take the
// highlight; failures of the parts below are reported by them and the
// annotation is still returned. The colour's component count chooses the
// device space; a count of none leaves the box unfilled, as a highlight's own
// appearance does.
CHighlightAnnotation* CDocument::CreateAnnotationHighlight(int pageNumber, CRect& rect, CColor& color,
                                                           int flags, const CString& contents,
                                                           const CString& textLabel) {
    CBTree* tree = GetPageTree();
    if (pageNumber < 1 || tree == nullptr || pageNumber > tree->GetPageCount()) return nullptr;
    const CPage page = GetPage(pageNumber);
    if (page == nullptr) return nullptr;
    CRect placed;
    page.ConvertRect(rect, placed, true, nullptr, 0);
    const ZAZ::CObjectPtr<CHighlightAnnotation> highlight(new CHighlightAnnotation());
    const CObjectPtr pageObject = page;
    if (auto* document = static_cast<CDocument*>(pageObject->GetUserData())) {
        if (auto* companion =
                dynamic_cast<CPage_new*>(document->GetSemanticObject(pageObject->GetObjNumber())))
            highlight->SetPage(companion);
    }
    highlight->SetRect(placed);
    highlight->SetFlags(flags);
    highlight->SetColor(color);
    highlight->SetContents(contents);
    highlight->SetTextLabel(textLabel);
    highlight->SetQuadPoints(placed);
    const double width = placed.right - placed.left, height = placed.top - placed.bottom;
    CColorSpace* space = highlight->GetColorSpace();
    const CObjectPtr form = DrawMarkupForm(*this, width, height, [&](CContentGeneratorEx& generator) {
        if (space != nullptr) FillHighlightBox(generator, *this, space, color, width, height);
    });
    highlight->SetAppearance(eAnnotAPNormal, nullptr, form);
    // The page's list holds the highlight it takes; one it refuses goes here.
    if (!page.AddAnnot(highlight.Get())) return nullptr;
    return highlight.Get();
}

}  // namespace PDF
