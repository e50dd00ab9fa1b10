// Radio-button groups and their buttons. The group's V is the appearance
// name of the chosen button, or Off; Opt is written only when buttons are
// created, a copy is made or the copier asks for it.
#include <cstring>
#include <string>

#include "forms/pdfbuttonshared.h"
#include "forms/pdfformtext.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/annotation/pdfannotborder.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/forms/pdfbuttonfield.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

// The export name a button takes from its on-state name is cut to this many
// units: a name of a file within PDF's limits holds at most 127 bytes, so
// only a hostile one is cut.
constexpr std::size_t kMaxButtonNameUnits = 264;

}  // namespace

// ------------------------------------------------------------------ button

CRadioButton::CRadioButton(CRadioButtonField* group, const char* appearanceName,
                           const unsigned short* exportName)
    : m_pGroup(group), m_appearanceName(appearanceName != nullptr ? appearanceName : "") {
    // A null export name leaves m_exportName empty, and GetExportName turns empty back into null,
    // so a caller cannot tell an empty name from a missing one.
    if (exportName != nullptr) m_exportName = exportName;
}

// The copy takes both names but no widgets. Without RadiosInUnison, AcceptingButton gives a copied
// widget only to a button that still has none, so the list has to start empty.
CRadioButton::CRadioButton(CRadioButtonField* group, const CRadioButton& source)
    : m_pGroup(group), m_appearanceName(source.m_appearanceName), m_exportName(source.m_exportName) {}

const unsigned short* CRadioButton::GetExportName() const {
    return m_exportName.empty() ? nullptr : static_cast<const unsigned short*>(m_exportName);
}

CWidgetAnnotation* CRadioButton::GetWidget(int index) const {
    return dynamic_cast<CWidgetAnnotation*>(m_aWidgets[index]);
}

// Equality goes by group and appearance name, so two buttons of one group that share an on-state
// name compare equal. IsChosen compares addresses instead and tells them apart.
bool CRadioButton::operator==(const CRadioButton& other) const {
    return m_pGroup == other.m_pGroup && m_appearanceName == other.m_appearanceName;
}

bool CRadioButton::IsChosen() const {
    return m_pGroup->GetChosenButton() == this;
}

// This only joins the button's own list. The page is ignored here because the field keeps the
// pages, and the widget's state is left as it is.
void CRadioButton::AddWidget(CWidgetAnnotation* widget, CPage_new*) {
    m_aWidgets.Add(widget);
}

void CRadioButton::SetAppearanceState() {
    // The state is settled once for the button, so all its widgets turn on or off together, and
    // each is stored at once.
    const char* state = IsChosen() ? m_appearanceName.c_str() : kOffState;
    for (int index = 0; index < GetWidgetCount(); ++index) {
        GetWidget(index)->SetAppearanceState(state);
        GetWidget(index)->Store(m_pGroup->GetDocument());
    }
}

// A new widget shows Off whatever is chosen, until the next Commit or
// RegisterPageForWidget. Below PDF 2.0 it has the inset border of width 1
// that radio buttons were drawn with.
CWidgetAnnotation* CRadioButton::CreateNewWidget(const CRect& rect) {
    CWidgetAnnotation* widget = m_pGroup->CreateNewWidget(rect);
    if (widget == nullptr) return nullptr;
    // The button keeps its own list besides the field's, since SetAppearanceState reaches widgets
    // only through the button. A null from the group returns earlier and leaves this list
    // unchanged.
    m_aWidgets.Add(widget);
    CDocument* document = m_pGroup->GetDocument();
    if (document != nullptr && document->GetCompliance().GetVersion().m_nMajor < 2) {
        CBaseAnnotBorder* border = widget->GetBorder();
        border->SetWidth(1);
        if (auto* style = dynamic_cast<CAnnotBorderStyle*>(border))
            style->SetBorderStyle(ePDFAnnotBorderInset);
    }
    if (!m_exportName.empty())
        widget->SetExportText(CTextString(static_cast<const unsigned short*>(m_exportName)));
    DressNewButtonWidget(*widget, m_appearanceName.c_str());
    widget->SetAppearanceState(kOffState);
    return widget;
}

// ------------------------------------------------------------------ group

CRadioButtonField::CRadioButtonField(CDocument* document) : CButtonField(document) {
    SetFlag(CWidgetAnnotation::eRadio);
    // Commit returns without writing when the field is unmodified, so the mark has to come first.
    // With no buttons yet, V is written as Off.
    SetModified(true);
    Commit();
}

CRadioButtonField::CRadioButtonField(CDocument* document, const CRadioButtonField& source)
    : CButtonField(document, source) {
    for (int index = 0; index < source.GetButtonCount(); ++index) {
        const CRadioButton* original = source.GetButton(index);
        const ZAZ::CObjectPtr<CRadioButton> copy(new CRadioButton(this, *original));
        m_aButtons.Add(copy.Get());
        // The choice is carried over by identity, not by name: if the source has two buttons named
        // 1 and the second is chosen, the second copy becomes the chosen one.
        if (original == source.GetChosenButton()) m_pChosen = copy;
    }
    // This has to follow the loop, because a missing Opt is filled from the buttons present at
    // that moment. An Opt already in the dictionary stays.
    InitializeOptArray();
    SetModified(true);
    Commit();
}

CRadioButton* CRadioButtonField::GetButton(int index) const {
    return dynamic_cast<CRadioButton*>(m_aButtons[index]);
}

// Without RadiosInUnison every widget gets a button of its own, also when
// widgets share an on-state name; the first on-state name of a widget and
// the first widget shown on win.
void CRadioButtonField::LoadWidget(int position, CWidgetAnnotation* widget, const CObjectPtr& options) {
    CRadioButton* button = nullptr;
    VisitOnStates(*widget, "Radio button", [&](const char* name) {
        if (button == nullptr)
            button = GatherWidget(widget, name, ExportNameAt(options, position, name));
        else
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Radio button widget has multiple 'on' state names.");
    });
    const char* state = widget->GetAppearanceState();
    if (state == nullptr || IsOffState(state)) return;
    // If the widget has no on-state name, button is still null here, so the choice stays open for
    // a later widget. A later widget in another on state is only logged and does not replace the
    // choice.
    if (m_pChosen == nullptr)
        m_pChosen = button;
    else if (m_pChosen->m_appearanceName != state)
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Radio button field has multiple widgets in differing 'on' state.");
}

// Opt's entry at the widget's position, else the on-state name's text.
TFieldText CRadioButtonField::ExportNameAt(const CObjectPtr& options, int position, const char* name) {
    // With two entries in Opt, the widgets at positions 0 and 1 take theirs from it, and the one
    // at position 2 falls back to its on-state name.
    if (IsArray(options) && options->GetSize() > position) return FieldText(options->GetAt(position));
    return StateNameText(name, kMaxButtonNameUnits,
                         "Radio button field's button name has non-UTF8 characters.");
}

CRadioButton* CRadioButtonField::GatherWidget(CWidgetAnnotation* widget, const char* name,
                                              const TFieldText& exported) {
    // Two widgets with the on state Yes end up in one button under RadiosInUnison and in two
    // buttons without it.
    CRadioButton* button = FlagIsSet(CWidgetAnnotation::eRadiosInUnison) ? FirstButtonNamed(name) : nullptr;
    if (button == nullptr) {
        const ZAZ::CObjectPtr<CRadioButton> created(
            new CRadioButton(this, name, static_cast<const unsigned short*>(exported)));
        m_aButtons.Add(created.Get());
        button = created.Get();
    }
    // The widget keeps its own export text even where a shared button already has another one from
    // its first widget. RecreateOptArray later reads the widgets' texts, not the buttons'.
    widget->SetExportText(CTextString(static_cast<const unsigned short*>(exported)));
    if (button->m_exportName != exported)
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Radio button has multiple widgets with differing export names");
    button->AddWidget(widget, nullptr);
    return button;
}

CRadioButton* CRadioButtonField::FirstButtonNamed(const char* name) const {
    for (int index = 0; index < GetButtonCount(); ++index)
        if (GetButton(index)->m_appearanceName == name) return GetButton(index);
    return nullptr;
}

// The V repair is made in the input.
void CRadioButtonField::RepairValue() {
    PDF::CObject* dictionary = GetObject();
    const CObjectPtr value = dictionary->GetEntry("V");
    const char* name = NameOf(value);
    // With nothing chosen, V may be missing or Off; with a choice, it must be that button's name.
    // So a chosen button 1 with no V gives V 1, and V 2 with nothing chosen becomes Off. Only the
    // field's own V is compared, not an inherited one.
    const bool repair = m_pChosen == nullptr ? name != nullptr && !IsOffState(name)
                                             : name == nullptr || m_pChosen->m_appearanceName != name;
    if (!repair) return;
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Radio button field has inconsistent appearance state.");
    dictionary->AddEntry("V", NameObject(m_pChosen != nullptr ? m_pChosen->m_appearanceName : kOffState));
}

// A group none of whose widgets carries AS shows the button V names, as
// viewers draw it: the choice is taken from V and V is kept, since a repair
// to the widgets' states would lose the group's value.
bool CRadioButtonField::Load() {
    if (!CButtonField::Load()) return false;
    const CObjectPtr options = GetInheritedAttr("Opt");
    bool carriesState = false;
    for (int index = 0; index < GetWidgetCount(); ++index) {
        CWidgetAnnotation* widget = GetWidget(index);
        LoadWidget(index, widget, options);
        // One widget with AS is enough, even if it says Off. A group with V 1 whose widgets all
        // say Off therefore counts as having no choice, and RepairValue sets V to Off.
        carriesState |= Entry(widget->GetObject(), "AS") != nullptr;
    }
    if (carriesState) {
        RepairValue();
    } else {
        const CObjectPtr value = GetInheritedAttr("V");
        const char* name = NameOf(value);
        // V may be inherited here. If it names no button, nothing is chosen, yet V itself stays as
        // it was read.
        m_pChosen = name != nullptr && !IsOffState(name) ? FirstButtonNamed(name) : nullptr;
    }
    // Loading leaves the field unmodified, so a Commit without a later change writes nothing.
    SetModified(false);
    return true;
}

PDF::CObject* CRadioButtonField::Commit() {
    PDF::CObject* dictionary = GetObject();
    if (dictionary == nullptr || !IsModified()) return dictionary;
    dictionary->AddEntry("V", NameObject(m_pChosen != nullptr ? m_pChosen->m_appearanceName : kOffState));
    // V and the widgets' states are written in the same pass from m_pChosen, which keeps them in
    // agreement. The terminal field's Commit tests the modified flag again, so it must not be
    // cleared before the call below.
    for (int index = 0; index < GetButtonCount(); ++index) GetButton(index)->SetAppearanceState();
    return CButtonField::Commit();
}

bool CRadioButtonField::SetChosenButton(CRadioButton* button) {
    // Find gives the button count when the button is not in the list, so a button of another group
    // is refused. Null passes this test and means no choice.
    if (button != nullptr && m_aButtons.Find(static_cast<ZAZ::IObject*>(button)) == GetButtonCount())
        return false;
    // This comes before the NoToggleToOff test, so clearing a group that has no choice succeeds
    // even with that flag, and setting the same button again does not mark the field modified.
    if (button == m_pChosen.Get()) return true;
    if (button == nullptr && FlagIsSet(CWidgetAnnotation::eNoToggleToOff)) return false;
    m_pChosen = button;
    SetModified(true);
    return true;
}

CRadioButton* CRadioButtonField::CreateRadioButton(const unsigned short* exportName) {
    // The name is the number of buttons before this one joins: the first is 0, the third is 2,
    // equal to its index in m_aButtons.
    const std::string name = std::to_string(GetButtonCount());
    const ZAZ::CObjectPtr<CRadioButton> button(new CRadioButton(this, name.c_str(), exportName));
    // Opt is filled before the new button joins the list. With two buttons and no Opt, it gets two
    // entries here and the third below; joining first would list the new export name twice.
    InitializeOptArray();
    const CObjectPtr options = Entry(GetObject(), "Opt");
    if (IsArray(options)) options->Add(FieldTextObject(button->m_exportName));
    m_aButtons.Add(button.Get());
    SetModified(true);
    return button.Get();
}

void CRadioButtonField::InitializeOptArray() {
    PDF::CObject* dictionary = GetObject();
    // Any Opt already present is kept, whatever its type.
    if (dictionary == nullptr || dictionary->GetEntry("Opt") != nullptr) return;
    const CObjectPtr options = new CArrayObject();
    for (int index = 0; index < GetButtonCount(); ++index)
        options->Add(FieldTextObject(GetButton(index)->m_exportName));
    dictionary->AddEntry("Opt", options);
}

void CRadioButtonField::RecreateOptArray() {
    PDF::CObject* dictionary = GetObject();
    if (!IsArray(Entry(dictionary, "Opt"))) return;
    const CObjectPtr options = new CArrayObject();
    // The new array has one entry per widget, in the order ExportNameAt looks them up when
    // loading. A button with two widgets thus gets two entries. A field without an Opt array is
    // not given one.
    for (int index = 0; index < GetWidgetCount(); ++index)
        options->Add(CObjectPtr(new CStringObject(GetWidget(index)->GetExportText())));
    dictionary->AddEntry("Opt", options);
}

// With RadiosInUnison a button takes every widget of its name; without, only
// its first one, and only when the widget's export text names it.
CRadioButton* CRadioButtonField::AcceptingButton(const std::string& name,
                                                 const CWidgetAnnotation& widget) const {
    const bool unison = FlagIsSet(CWidgetAnnotation::eRadiosInUnison);
    const TFieldText exported(static_cast<const unsigned short*>(widget.GetExportText()));
    for (int index = 0; index < GetButtonCount(); ++index) {
        CRadioButton* button = GetButton(index);
        // Say two buttons are named 1, with export names A and B, and RadiosInUnison is clear. A
        // widget with text B passes over the first and goes to the second; another one with B then
        // finds no button, as the second now has a widget.
        if (button->m_appearanceName != name) continue;
        if (unison || (button->GetWidgetCount() == 0 && !button->m_exportName.empty() &&
                       button->m_exportName == exported))
            return button;
    }
    return nullptr;
}

void CRadioButtonField::AddWidget(CWidgetAnnotation* widget, CPage_new* page) {
    if (widget->GetAppearanceNamesCount() != 2) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid radio button widget.");
        return;
    }
    const char* first = widget->GetAppearanceNamesValue(widget->GetAppearanceNamesBegin());
    const char* second =
        widget->GetAppearanceNamesValue(widget->GetAppearanceNamesNext(widget->GetAppearanceNamesBegin()));
    // The two names may come in either order: Off and 1, or 1 and Off, both give 1. If neither is
    // Off, the first is taken.
    const std::string name =
        IsOffState(first) ? (second != nullptr ? second : "") : (first != nullptr ? first : "");
    CRadioButton* button = AcceptingButton(name, *widget);
    if (button == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to assign copied widget to radio button.");
        // Returning here keeps the widget out of the field's lists as well, since the base
        // AddWidget runs only at the end.
        return;
    }
    button->AddWidget(widget, page);
    const char* state = widget->GetAppearanceState();
    // A copied widget may still show the state it had in its source, so it is brought into line
    // with this group's choice: Off under any other button, the on-state name under the chosen
    // one.
    if (button != m_pChosen.Get()) {
        if (!IsOffState(state)) widget->SetAppearanceState(kOffState);
    } else if (IsOffState(state)) {
        widget->SetAppearanceState(name.c_str());
    }
    CButtonField::AddWidget(widget, page);
}

void CRadioButtonField::RegisterPageForWidget(CWidgetAnnotation* widget, CPage_new* page) {
    CButtonField::RegisterPageForWidget(widget, page);
    // This is where a widget from CreateNewWidget, which starts as Off, takes on the on state if
    // its button is chosen, without waiting for a Commit.
    for (int index = 0; index < GetButtonCount(); ++index) GetButton(index)->SetAppearanceState();
    widget->Store(GetDocument());
}

}  // namespace PDF
