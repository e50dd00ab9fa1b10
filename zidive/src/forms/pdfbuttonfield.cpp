// Push buttons and check boxes, and what they share with radio-button
// groups.
#include "zidive/forms/pdfbuttonfield.h"

#include <cstring>

#include "forms/pdfbuttonshared.h"
#include "forms/pdfformtext.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bsecharset.h"
#include "radeze/bselog.h"
#include "zidive/annotation/pdfannotborder.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfencoding.h"

namespace PDF {

// ------------------------------------------------------------------ shared

TFieldText StateNameText(const std::string& name, std::size_t maxUnits, const char* nonUtf8) {
    std::u16string units;
    const unsigned long length = static_cast<unsigned long>(name.size()) + 1;
    const unsigned long needed = UTF8_to_UTF16(name.c_str(), length, nullptr, 0);
    if (needed != 0) {
        units.resize(needed);
        UTF8_to_UTF16(name.c_str(), length, reinterpret_cast<unsigned short*>(units.data()), needed);
        units.pop_back();
    } else {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "{}", nonUtf8);
        for (const char byte : name) {
            unsigned short unicode[4];
            const unsigned long got =
                CEncoding::m_winansi.GetUnicodes(static_cast<unsigned char>(byte), unicode, 4);
            units.append(reinterpret_cast<const char16_t*>(unicode), got);
        }
    }
    if (units.size() > maxUnits) units.resize(maxUnits);
    return TFieldText(reinterpret_cast<const unsigned short*>(units.c_str()));
}

std::string Utf8Of(const TFieldText& text) {
    if (text.empty()) return std::string();
    const unsigned long length = static_cast<unsigned long>(text.size()) + 1;
    const unsigned long needed = UTF16_to_UTF8(text, length, nullptr, 0);
    if (needed == 0) return std::string();
    std::string bytes(needed, '\0');
    UTF16_to_UTF8(text, length, bytes.data(), needed);
    bytes.pop_back();
    return bytes;
}

namespace {

CColor Gray(double gray) {
    CColor color;
    color.m_count = 1;
    color.m_components[0] = gray;
    return color;
}

}  // namespace

void DressNewButtonWidget(CWidgetAnnotation& widget, const char* onState) {
    const ZAZ::CObjectPtr<CAppearanceCharacts> characteristics(new CAppearanceCharacts());
    characteristics->SetBackgroundColor(Gray(1.0));
    characteristics->SetBorderColor(Gray(0.0));
    widget.SetAppearanceCharacts(characteristics);
    for (const TAnnotAPKey key : {eAnnotAPNormal, eAnnotAPDown})
        for (const char* state : {kOffState, onState}) widget.CreateAppearanceForNewWidget(key, state);
}

// ------------------------------------------------------------------ button

PDF::CObject* CButtonField::Commit() {
    PDF::CObject* dictionary = GetObject();
    if (dictionary == nullptr || !IsModified()) return dictionary;
    dictionary->AddEntry("FT", NameObject("Btn"));
    return CTerminalFormField::Commit();
}

CPushButtonField::CPushButtonField(CDocument* document, const CPushButtonField& source)
    : CButtonField(document, source) {
    SetModified(true);
    Commit();
}

bool CPushButtonField::Load() {
    if (!CButtonField::Load()) return false;
    SetModified(false);
    return true;
}

// ------------------------------------------------------------------ check box

CCheckBoxField::CCheckBoxField(CDocument* document) : CButtonField(document) {
    SetModified(true);
    Commit();
}

CCheckBoxField::CCheckBoxField(CDocument* document, const CCheckBoxField& source)
    : CButtonField(document, source),
      m_bChecked(source.m_bChecked),
      m_bRegular(source.m_bRegular),
      m_onStateName(source.m_onStateName),
      m_checkedExportName(source.m_checkedExportName) {
    SetModified(true);
    Commit();
}

namespace {

// The first state name but Off that a widget's normal or down appearances
// declare, whatever its value: a box whose appearance streams are null still
// names its on state there. Empty when none does.
std::string DeclaredOnState(const CObjectPtr& widget) {
    const CObjectPtr appearances = Entry(widget, "AP");
    for (const char* key : {"N", "D"}) {
        const CObjectPtr states = Entry(appearances, key);
        if (!IsDictionary(states) || states->IsStream()) continue;
        for (int position = states->GetBegin(); position != states->GetEnd();
             position = states->GetNext(position)) {
            const char* name = states->GetKey(position);
            if (name != nullptr && *name != '\0' && !IsOffState(name)) return name;
        }
    }
    return std::string();
}

// The on state of a box whose appearances name none: the first that a
// widget declares, else "Yes", as for a new box; the empty name would read
// as unchecked once the box is checked.
std::string DeclaredOnState(const CCheckBoxField& field) {
    for (int index = 0; index < field.GetWidgetCount(); ++index)
        if (std::string name = DeclaredOnState(CObjectPtr(field.GetWidget(index)->GetObject()));
            !name.empty())
            return name;
    return "Yes";
}

}  // namespace

void CCheckBoxField::SetChecked(bool checked) {
    if (checked && m_onStateName.empty()) m_onStateName = DeclaredOnState(*this);
    m_bChecked = checked;
    m_bRegular = true;
    SetModified(true);
}

// The first on-state name wins; the export name follows from Opt or, without
// one, from the name itself.
void CCheckBoxField::LoadOnStateName(const char* name) {
    if (!m_onStateName.empty()) {
        if (m_onStateName != name)
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                           "Check box field has multiple widgets with differing 'on' state names.");
        return;
    }
    m_onStateName = name;
    const CObjectPtr options = GetInheritedAttr("Opt");
    if (options == nullptr)
        m_checkedExportName = StateNameText(m_onStateName, std::string::npos,
                                            "Check box field 'on' state name has non-UTF8 characters.");
    else if (IsArray(options) && options->GetSize() > 0)
        m_checkedExportName = FieldText(options->GetAt(0));
}

// state becomes the first state that a widget shows, empty when none shows
// one.
void CCheckBoxField::LoadWidgetStates(std::string& state) {
    for (int index = 0; index < GetWidgetCount(); ++index) {
        CWidgetAnnotation* widget = GetWidget(index);
        const char* shown = widget->GetAppearanceState();
        if (state.empty())
            state = shown != nullptr ? shown : "";
        else if (shown == nullptr || state != shown)
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                           "Check box field has multiple widgets with differing appearance states.");
        VisitOnStates(*widget, "Check box", [this](const char* name) { LoadOnStateName(name); });
    }
}

// A check box whose widgets show no state takes its state from V, and is off
// without one: viewers show such a box off, and a load that turned it on
// would flip it at the next save. The V repair is made in the input.
bool CCheckBoxField::Load() {
    if (!CButtonField::Load()) return false;
    std::string state;
    LoadWidgetStates(state);
    if (state.empty()) {
        const CObjectPtr inherited = GetInheritedAttr("V");
        if (const char* name = NameOf(inherited)) state = name;
    }
    if (state.empty() || state == kOffState) {
        m_bChecked = false;
        m_bRegular = true;
        state = kOffState;
    } else {
        m_bChecked = true;
        if (m_onStateName.empty()) m_onStateName = state;
        state = m_onStateName;
        if (GetWidgetCount() > 0) GetWidget(0)->SetAppearanceState(state.c_str());
    }
    PDF::CObject* dictionary = GetObject();
    const CObjectPtr value = dictionary->GetEntry("V");
    const char* name = NameOf(value);
    if (name != nullptr ? state != name : value == nullptr && m_bChecked) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Check box field has inconsistent appearance state.");
        dictionary->AddEntry("V", NameObject(state));
    }
    SetModified(false);
    return true;
}

// A check box without export name (a new one) leaves Opt out, so that its
// value reads back as the on-state name.
PDF::CObject* CCheckBoxField::Commit() {
    PDF::CObject* dictionary = GetObject();
    if (dictionary == nullptr || !IsModified()) return dictionary;
    if (!m_checkedExportName.empty() && Utf8Of(m_checkedExportName) != m_onStateName) {
        const CObjectPtr options = new CArrayObject();
        for (int index = 0; index < GetWidgetCount(); ++index)
            options->Add(FieldTextObject(m_checkedExportName));
        dictionary->AddEntry("Opt", options);
    } else {
        dictionary->DeleteEntry("Opt");
    }
    const std::string state = m_bChecked ? m_onStateName : kOffState;
    dictionary->AddEntry("V", NameObject(state));
    for (int index = 0; index < GetWidgetCount(); ++index) {
        GetWidget(index)->SetAppearanceState(state.c_str());
        GetWidget(index)->Store(GetDocument());
    }
    return CButtonField::Commit();
}

void CCheckBoxField::AddWidget(CWidgetAnnotation* widget, CPage_new* page) {
    widget->SetAppearanceState(m_bChecked ? m_onStateName.c_str() : kOffState);
    widget->Store(GetDocument());
    CButtonField::AddWidget(widget, page);
}

CWidgetAnnotation* CCheckBoxField::CreateNewWidget(const CRect& rect) {
    if (m_onStateName.empty()) m_onStateName = "Yes";
    m_bRegular = true;
    CWidgetAnnotation* widget = CButtonField::CreateNewWidget(rect);
    if (widget == nullptr) return nullptr;
    DressNewButtonWidget(*widget, m_onStateName.c_str());
    widget->SetAppearanceState(m_bChecked ? m_onStateName.c_str() : kOffState);
    return widget;
}

}  // namespace PDF
