// Pop-up windows: the pop-up annotation with its parent, and the markup
// annotation's side of the link (resolving, creating, setting, deleting).
#include "object/pdfvalueaccess.h"
#include "zidive/annotation/pdfmarkupannotation.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

// A new pop-up's size and its distances to the crop box and the annotation.
constexpr double kPopupWidth = 180;
constexpr double kPopupHeight = 120;
constexpr double kPopupMargin = 10;
constexpr double kPopupAboveTop = 20;

// The annotation registered for value in document, never made anew.
CAnnotation* Registered(CDocument* document, const CObjectPtr& value) {
    if (document == nullptr || value == nullptr || value->GetObjNumber() == 0) return nullptr;
    return dynamic_cast<CAnnotation*>(document->GetSemanticObject(value->GetObjNumber()));
}

}  // namespace

// ------------------------------------------------------------ markup's side

bool CMarkupAnnotation::PopupChanges(const CPopupAnnotation* popup) const {
    if (m_pPopupReference == nullptr) return popup != m_pPopup;
    return popup == nullptr || popup->GetObject() != m_pPopupReference.Get();
}

void CMarkupAnnotation::ForgetPopup() {
    m_pPopup = nullptr;
    m_pPopupReference = nullptr;
    m_bPopupShared = false;
}

CPopupAnnotation* CMarkupAnnotation::GetPopupAnnot() {
    if (m_pPopupReference != nullptr) return ResolvePopup();
    return m_pPopup;
}

// Only a pop-up that a page lists: one that no list holds would belong to
// nobody. The reference stays otherwise.
CPopupAnnotation* CMarkupAnnotation::ResolvePopup() {
    CAnnotation* found = Registered(GetDocument(), m_pPopupReference);
    if (found == nullptr && GetPage() != nullptr) {
        GetPage()->LoadAnnotations();
        found = Registered(GetDocument(), m_pPopupReference);
    }
    auto* popup = dynamic_cast<CPopupAnnotation*>(found);
    if (popup == nullptr || popup->GetPage() == nullptr) {
        if (found == nullptr) m_pPopup = nullptr;
        return nullptr;
    }
    const bool shared = m_bPopupShared;
    m_pPopup = popup;
    m_pPopupReference = nullptr;
    if (popup->GetParent() == nullptr) popup->SetParent(this);
    m_bPopupShared = shared && popup->GetParent() != this;
    return popup;
}

CPopupAnnotation* CMarkupAnnotation::CreatePopupAnnot(bool open) {
    if (CPopupAnnotation* existing = GetPopupAnnot()) return existing;
    CPage_new* page = GetPage();
    if (page == nullptr) return nullptr;
    CRect crop;
    page->GetCropBox(crop);
    const ZAZ::CObjectPtr<CPopupAnnotation> popup(new CPopupAnnotation());
    m_pPopup = popup.Get();
    popup->SetTracking(false);
    popup->SetParent(this);
    popup->SetFlags(eFlagPrint | eFlagNoZoom | eFlagNoRotate);
    popup->m_bOpen = open;
    popup->MarkChanged(false);
    double y = GetRect().top + kPopupAboveTop - kPopupHeight;
    if (y + kPopupHeight > crop.top - kPopupMargin) y = crop.top - kPopupMargin - kPopupHeight;
    if (y - kPopupMargin < crop.bottom) y = crop.bottom + kPopupMargin;
    popup->SetRect(
        CRect(crop.right - kPopupMargin - kPopupWidth, y, crop.right - kPopupMargin, y + kPopupHeight));
    MarkChanged(true);
    if (!page->AddAnnot(popup.Get())) {
        popup->SetParent(nullptr);
        return nullptr;
    }
    return popup.Get();
}

void CMarkupAnnotation::SetPopupAnnot(CPopupAnnotation* popup) {
    if (PopupChanges(popup)) MarkChanged(true);
    m_pPopup = popup;
    m_pPopupReference = nullptr;
    m_bPopupShared = false;
}

void CMarkupAnnotation::DeletePopupAnnot() {
    m_pPopupReference = nullptr;
    m_bPopupShared = false;
    // A pop-up shared with the primary annotation of the group stays its.
    if (m_pPopup != nullptr && m_pPopup->GetParent() == this) {
        // The page's list may hold the last reference to the pop-up, and the
        // pop-up the last one to this annotation.
        const ZAZ::CObjectPtr<CPopupAnnotation> popup(m_pPopup);
        const ZAZ::CObjectPtr<CAnnotation> self(this);
        CPage_new* page = popup->GetPage() != nullptr ? popup->GetPage() : GetPage();
        popup->SetParent(nullptr);
        if (page != nullptr) page->DeleteAnnot(popup.Get());
        m_pPopup = nullptr;
        MarkChanged(false);
        return;
    }
    m_pPopup = nullptr;
    MarkChanged(false);
}

// ---------------------------------------------------------------- the pop-up

// A page that goes, and the document's close, take the pop-up off its page
// first: then nothing is stored into a document that is going too.
CPopupAnnotation::~CPopupAnnotation() {
    CMarkupAnnotation* parent = m_pParent.Get();
    if (parent == nullptr) return;
    if (parent->m_pPopup == this) parent->m_pPopup = nullptr;
    if (CDocument* document = GetPage() != nullptr ? parent->GetDocument() : nullptr) {
        if (PDF::CObject* stored = Store(document)) parent->m_pPopupReference = CObjectPtr(stored);
    }
}

void CPopupAnnotation::SetParent(CMarkupAnnotation* parent) {
    if (CMarkupAnnotation* old = m_pParent.Get()) {
        if (old->m_pPopup != nullptr || old->m_pPopupReference != nullptr) old->MarkChanged(true);
        old->ForgetPopup();
    }
    // Taken before the old parent is let go of, which may be the same.
    const ZAZ::CObjectPtr<CMarkupAnnotation> held(parent);
    if (parent != nullptr) {
        if (parent->PopupChanges(this)) parent->MarkChanged(true);
        parent->m_pPopup = this;
        parent->m_pPopupReference = nullptr;
        parent->m_bPopupShared = false;
    }
    m_pParent = held;
    m_pParentReference = nullptr;
    MarkChanged(false);
}

void CPopupAnnotation::SetOpen(bool open) {
    m_bOpen = open;
    MarkChanged(false);
}

// The parent the document knows keeps its page; only an unknown one is
// made, on the pop-up's page.
CMarkupAnnotation* CPopupAnnotation::ResolveParent(const CObjectPtr& parent, CPage_new* page) {
    if (!IsDictionary(parent)) return nullptr;
    if (CAnnotation* known = Registered(GetDocument(), parent))
        return dynamic_cast<CMarkupAnnotation*>(known);
    CAnnotation* made = CAnnotation::Create(parent.Get(), page);
    auto* markup = dynamic_cast<CMarkupAnnotation*>(made);
    // Made here and held by nobody but a parent this pop-up keeps.
    if (markup == nullptr) delete made;
    return markup;
}

bool CPopupAnnotation::Load(PDF::CObject* dictionary, CPage_new* page) {
    if (!CAnnotation::Load(dictionary, page)) return false;
    const CTrackingOff off(*this);
    const CObjectPtr own(dictionary);
    const CObjectPtr parent = Entry(own, "Parent");
    SetParent(ResolveParent(parent, page));
    if (m_pParent == nullptr) m_pParentReference = parent;
    const CObjectPtr open = Entry(own, "Open");
    m_bOpen = open != nullptr && open->GetBooleanValue();
    SetModified(false);
    return true;
}

PDF::CObject* CPopupAnnotation::Store(CDocument* document) {
    if (GetObject() != nullptr && !IsModified()) return GetObject();
    PDF::CObject* stored = CAnnotation::Store(document);
    if (stored == nullptr) return nullptr;
    const CObjectPtr dictionary(stored);
    dictionary->DeleteEntry("Parent");
    dictionary->DeleteEntry("Open");
    if (m_pParent != nullptr) {
        if (PDF::CObject* parent = m_pParent->Store(GetDocument()))
            dictionary->AddEntry("Parent", CObjectPtr(parent));
    } else if (m_pParentReference != nullptr) {
        dictionary->AddEntry("Parent", m_pParentReference);
    }
    if (m_bOpen) dictionary->AddEntry("Open", CObjectPtr(new CBooleanObject(true)));
    SetModified(false);
    return stored;
}

}  // namespace PDF
