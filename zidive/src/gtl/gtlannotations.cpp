// Annotations of the assembly layer's pages: putting one on a page with its
// appearance and pop-up, listing a page's annotations as a reader sees them,
// and groups as annotation appearances.
#include "radeze/bselog.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/annotation/pdfmarkupannotation.h"
#include "zidive/annotation/pdfwidgetannotation.h"
#include "zidive/fdffile/fdffile.h"
#include "zidive/forms/pdfformfield.h"
#include "zidive/gtl/gtlcontent.h"
#include "zidive/gtl/gtldocument.h"

namespace PDF::GTL {

namespace {

// The markup kinds that get a pop-up of their own when added without one;
// free text shows its text on the page and needs none.
bool TakesPopup(CAnnotation::TPDFAnnotation type) {
    return type == CAnnotation::eText || (type >= CAnnotation::eLine && type <= CAnnotation::eInk) ||
           type == CAnnotation::eFileAttachment;
}

// Pop-ups of a parent and replies are shown through the annotation they
// belong to; the members of a group (IRT with RT Group) are no replies and
// are listed.
bool IsListed(CAnnotation* annotation) {
    if (annotation == nullptr) return false;
    if (annotation->IsPopup() && static_cast<CPopupAnnotation*>(annotation)->GetParent() != nullptr)
        return false;
    if (!annotation->IsMarkup()) return true;
    auto* markup = static_cast<CMarkupAnnotation*>(annotation);
    return markup->GetReplyType() == ePDFAnnotReplyGroup || markup->GetIrtAnnot() == nullptr;
}

void RegisterWidget(CDocument& document, CAnnotation& annotation, CPage_new* page) {
    auto* root = dynamic_cast<CFormFieldRoot*>(document.GetFormFields(false));
    if (root == nullptr) return;
    auto* widget = static_cast<CWidgetAnnotation*>(&annotation);
    if (auto* field = dynamic_cast<CTerminalFormField*>(root->GetFormFieldFromWidget(widget)))
        field->RegisterPageForWidget(widget, page);
}

}  // namespace

// A failure after the annotation joined the page takes it off again and
// turns its geometry back, so that a caller that retries neither lists it
// twice nor turns it twice.
bool CPage::AddAnnotation(CAnnotation* annotation, CGroup* appearance) {
    auto* output = dynamic_cast<COutputDocument*>(m_pDocument);
    if (output == nullptr || annotation == nullptr || !OnIsValid()) return false;
    const ZAZ::CObjectPtr<CAnnotation> held(annotation);
    const CTransformMatrix toRaw = GetLtoRTransform();
    if (!annotation->Transform(toRaw)) return false;
    const PDF::CPage& page = GetCorePage();
    const auto withdraw = [&](bool listed) {
        if (listed) page.DeleteAnnot(annotation);
        CTransformMatrix toLogical = toRaw;
        if (toLogical.Invert()) annotation->Transform(toLogical);
        return false;
    };
    if (!page.AddAnnot(annotation)) return withdraw(false);
    if (appearance != nullptr && !appearance->SetAsAnnotationAppearance(*annotation, toRaw))
        return withdraw(true);
    const char* state = annotation->GetAppearanceState();
    // A missing appearance does not keep the annotation off the page.
    if (annotation->GetAppearance(eAnnotAPNormal, state) == nullptr && !annotation->IsLink() &&
        !annotation->CreateAppearance(eAnnotAPNormal, state, false))
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to create annotation appearance.");
    if (annotation->GetAppearance(eAnnotAPNormal, annotation->GetAppearanceState()) != nullptr)
        m_bContentAdded = true;
    if (annotation->IsMarkup()) {
        auto* markup = static_cast<CMarkupAnnotation*>(annotation);
        if (CPopupAnnotation* popup = markup->GetPopupAnnot()) {
            if (popup->GetPage() != m_pSemantic.Get() && !page.AddAnnot(popup)) return withdraw(true);
        } else if (TakesPopup(annotation->GetType())) {
            markup->CreatePopupAnnot(false);
        }
    }
    if (annotation->IsWidget()) RegisterWidget(*output, *annotation, m_pSemantic.Get());
    // Written at once unless it is meant for a separate annotation file, so
    // that a page of many annotations does not keep them all in memory.
    PDF::CObject* stored = annotation->Store(output);
    if (stored != nullptr && !output->SeparatesAnnotations()) stored->Store(true);
    return true;
}

int CPage::GetAnnotationCount() {
    m_listedAnnotations.clear();
    m_nListedFrom = -1;
    if (!OnIsValid()) return 0;
    const PDF::CPage& page = GetCorePage();
    const int count = page.GetAnnotCount();
    for (int index = 0; index < count; ++index)
        if (CAnnotation* annotation = page.GetAnnot(index); IsListed(annotation))
            m_listedAnnotations.emplace_back(annotation);
    m_nListedFrom = count;
    return static_cast<int>(m_listedAnnotations.size());
}

// Reading the list built by the count keeps a walk over the annotations
// linear; a page whose annotations were added or removed since is listed
// again.
ZAZ::CObjectPtr<CAnnotation> CPage::GetAnnotation(int index) {
    if (!OnIsValid()) return nullptr;
    if (m_nListedFrom != GetCorePage().GetAnnotCount()) GetAnnotationCount();
    if (index < 0 || index >= static_cast<int>(m_listedAnnotations.size())) return nullptr;
    return ZAZ::CObjectPtr<CAnnotation>(
        static_cast<CAnnotation*>(m_listedAnnotations[static_cast<std::size_t>(index)].Get()));
}

// The page, while not yet appended (its dictionary still locked), hands its
// dictionary to the file with the number it will have once appended: the
// output's page count + 1 at this moment.
bool CPage::SeparateAnnotations(const ZAZ::CObjectPtr<FDF::CFdfFile>& fdf) {
    if (fdf == nullptr || m_pPage == nullptr || m_pDocument == nullptr) return false;
    const PDF::CObjectPtr dictionary = GetCorePage();
    if (dictionary == nullptr || !dictionary->IsLocked()) return false;
    return fdf->SeparateAnnotationsFromPage(dictionary, m_pDocument->GetPageCount() + 1, nullptr);
}

bool CGroup::SetAsAnnotationAppearance(CAnnotation& annotation, const CTransformMatrix& matrix) {
    if (m_pGroup == nullptr || HasInteractiveContent()) return false;
    // The group's own space is mapped by its Matrix first, then by matrix.
    CTransformMatrix placed = GetLtoRTransform();
    placed.RightMultiply(matrix);
    if (placed.IsIdentity())
        m_pGroup->DeleteEntry("Matrix");
    else
        m_pGroup->AddEntry("Matrix", static_cast<CObjectPtr>(placed));
    annotation.SetAppearance(eAnnotAPNormal, nullptr, m_pGroup);
    MarkPainted();
    return true;
}

}  // namespace PDF::GTL
