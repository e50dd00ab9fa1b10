// Terminal fields and their widgets. A widget that cannot be placed (no page
// of the document, no widget model for it) is dropped from the field but
// kept in its place in Kids, so that writing the form loses nothing. A field
// loads whatever widgets it has: forms whose widgets are in no page's Annots
// exist, fields made or copied without widgets are written so, and dropping
// them would lose their values once the form is written again.
#include <algorithm>
#include <cmath>
#include <memory>

#include "forms/pdfformtext.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/forms/pdfformfield.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

CWidgetAnnotation* CTerminalFormField::GetWidget(int index) const {
    return dynamic_cast<CWidgetAnnotation*>(m_aWidgets[index]);
}

void CTerminalFormField::AddWidget(CWidgetAnnotation* widget, CPage_new* page) {
    m_aWidgets.Add(widget);
    m_aPages.Add(page);
}

void CTerminalFormField::RegisterPageForWidget(CWidgetAnnotation*, CPage_new* page) {
    m_aPages.Add(page);
}

bool CTerminalFormField::Load() {
    if (!CFormField::Load()) return false;
    const CObjectPtr dictionary = GetObject();
    const CObjectPtr kids = dictionary->GetEntry("Kids");
    if (IsArray(kids)) {
        for (int index = 0; index < kids->GetSize(); ++index) LoadKidWidget(kids->GetAt(index));
    } else if (NameIs(dictionary->GetEntry("Subtype"), "Widget")) {
        m_bMergedWithWidget = true;
        if (!LoadMergedWidget()) return false;
    }
    if (GetWidgetCount() == 0 && !m_bMergedWithWidget && m_aKept.empty())
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Terminal form field has no widgets.");
    const CFormFieldRoot* root = GetRoot();
    m_bNeedsAppearanceCreation = root != nullptr && root->GetNeedAppearances();
    return true;
}

// The page dictionary of the widget's P, after repairing P of every
// annotation once when it is missing.
CObjectPtr CTerminalFormField::PageOf(const CObjectPtr& widget, const char* noPage) {
    CObjectPtr page = widget->GetEntry("P");
    if (page == nullptr) {
        if (CFormFieldRoot* root = GetRoot()) root->RepairPEntryInAnnotations();
        page = widget->GetEntry("P");
    }
    if (page == nullptr) CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "{}", noPage);
    return page;
}

// Loaded widgets join the lists as they are, through this class's AddWidget:
// the kinds' own attach copied widgets and change them. A merged widget on
// no page leaves the field without a widget object; its dictionary, the
// field's own, is written back as it is.
bool CTerminalFormField::LoadMergedWidget() {
    const CObjectPtr dictionary = GetObject();
    const CObjectPtr page =
        PageOf(dictionary, "Form field is merged with widget that does not belong to any page.");
    if (page == nullptr) return true;
    CPage_new* companion = GetDocument()->GetPageNew(page);
    if (companion == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Dropping form field widget that belongs to non-existing page.");
        return true;
    }
    const ZAZ::CObjectPtr<CAnnotation> annotation(CAnnotation::Create(dictionary, companion));
    auto* widget = dynamic_cast<CWidgetAnnotation*>(annotation.Get());
    if (widget == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to load widget from dict merged with form field.");
        return false;
    }
    CTerminalFormField::AddWidget(widget, companion);
    return true;
}

// Kids that make no widget of this field keep their place in Kids.
void CTerminalFormField::LoadKidWidget(const CObjectPtr& kid) {
    if (IsNamedKid(kid, GetObject()) || IsNamelessNode(kid)) {
        m_aKept.emplace_back(GetWidgetCount(), kid);
        if (IsNamelessNode(kid)) {
            std::unordered_set<int> seen;
            LoadNamelessNode(kid, 1, seen);
        }
        return;
    }
    CPage_new* page = nullptr;
    if (const ZAZ::CObjectPtr<CWidgetAnnotation> widget = PlaceWidget(kid, GetObject(), page))
        CTerminalFormField::AddWidget(widget.Get(), page);
    else
        m_aKept.emplace_back(GetWidgetCount(), kid);
}

// Nested widgets that cannot be placed, and named kids below the node, stay
// in the node's own Kids.
void CTerminalFormField::LoadNamelessNode(const CObjectPtr& node, int depth, std::unordered_set<int>& seen) {
    const int number = node->GetObjNumber();
    if (depth > kMaxFormDepth || (number != 0 && !seen.insert(number).second)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Loop in form field hierarchy detected.");
        return;
    }
    const CObjectPtr kids = node->GetEntry("Kids");
    for (int index = 0; index < kids->GetSize(); ++index) {
        const CObjectPtr kid = kids->GetAt(index);
        if (IsNamelessNode(kid)) {
            LoadNamelessNode(kid, depth + 1, seen);
        } else if (!IsNamedKid(kid, node)) {
            CPage_new* page = nullptr;
            if (const ZAZ::CObjectPtr<CWidgetAnnotation> widget = PlaceWidget(kid, node, page)) {
                m_aNested.push_back(GetWidgetCount());
                CTerminalFormField::AddWidget(widget.Get(), page);
            }
        }
    }
}

// A widget's Parent is repaired in the input, as viewers read it: the
// copier finds the field of a page's widget through it.
ZAZ::CObjectPtr<CWidgetAnnotation> CTerminalFormField::PlaceWidget(const CObjectPtr& kid,
                                                                   const CObjectPtr& holder,
                                                                   CPage_new*& companion) {
    if (IsDictionary(kid) && !SameObject(kid->GetEntry("Parent"), holder.Get()))
        kid->AddEntry("Parent", holder);
    const CObjectPtr page = IsDictionary(kid)
                                ? PageOf(kid, "Dropping form field widget that does not belong to any page.")
                                : CObjectPtr();
    companion = page != nullptr ? GetDocument()->GetPageNew(page) : nullptr;
    if (page != nullptr && companion == nullptr)
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Dropping form field widget that belongs to non-existing page.");
    const ZAZ::CObjectPtr<CAnnotation> annotation(companion != nullptr ? CAnnotation::Create(kid, companion)
                                                                       : nullptr);
    auto* widget = dynamic_cast<CWidgetAnnotation*>(annotation.Get());
    if (companion != nullptr && widget == nullptr)
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Dropping form field widget because it cannot be loaded.");
    return ZAZ::CObjectPtr<CWidgetAnnotation>(widget);
}

PDF::CObject* CTerminalFormField::Commit() {
    PDF::CObject* dictionary = GetObject();
    if (dictionary == nullptr || !IsModified()) return dictionary;
    if (m_bMergedWithWidget) {
        for (int index = 0; index < GetWidgetCount(); ++index) GetWidget(index)->UpdateFieldDictFromObject();
    } else {
        const CObjectPtr kids = StoreWidgets(true);
        if (kids == nullptr) return nullptr;
        dictionary->AddEntry("Kids", kids);
    }
    return CFormField::Commit();
}

PDF::CObject* CTerminalFormField::Store() {
    PDF::CObject* dictionary = GetObject();
    if (dictionary == nullptr) return nullptr;
    if (!m_bMergedWithWidget) {
        Commit();
        dictionary->AddEntry("Kids", StoreWidgets(false));
    }
    return CFormField::Store();
}

CObjectPtr CTerminalFormField::StoreWidgets(bool stopAtFailure) {
    CKidsArray kids(m_aKept);
    for (int index = 0; index < GetWidgetCount(); ++index) {
        PDF::CObject* stored = GetWidget(index)->Store(GetDocument());
        if (stored == nullptr && stopAtFailure) return CObjectPtr();
        const bool nested = std::binary_search(m_aNested.begin(), m_aNested.end(), index);
        kids.Add(index, nested ? nullptr : stored);
    }
    return kids.Finish();
}

// The field commits first, so that the widget reads the field as it is.
CWidgetAnnotation* CTerminalFormField::CreateNewWidget(const CRect& rect) {
    PDF::CObject* dictionary = GetObject();
    if (dictionary == nullptr) return nullptr;
    Commit();
    const ZAZ::CObjectPtr<CWidgetAnnotation> widget(new CWidgetAnnotation(CObjectPtr(dictionary)));
    widget->SetRect(rect);
    if (widget->Store(GetDocument()) == nullptr) return nullptr;
    m_aWidgets.Add(widget.Get());
    return widget.Get();
}

// An inherited DA is not consulted.
double CTerminalFormField::GetOwnFontSize() const {
    const CDefaultAppearance* own = GetOwnDA();
    return own != nullptr ? own->GetFontSize() : 0;
}

// Negative and non-finite sizes are refused: they would write a Tf no reader
// takes.
bool CTerminalFormField::SetOwnFontSize(double size) {
    if (!std::isfinite(size) || size < 0) return false;
    CDefaultAppearance* own = GetOwnDA();
    if (own == nullptr) {
        if (size == 0) return true;
        auto fresh = std::make_unique<CDefaultAppearance>(CString(), GetDocument());
        if (!fresh->SetFontSize(size)) return false;
        NewOwnDA(std::move(fresh));
    } else if (!own->SetFontSize(size)) {
        return false;
    }
    MarkChanged();
    return true;
}

}  // namespace PDF
