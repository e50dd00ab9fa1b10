// Button fields (FT Btn): push buttons, which have no value; check boxes,
// which are on or off; and radio-button groups, whose widgets are gathered
// into buttons of which at most one is chosen.
//
// A check box and a group keep their state in members: Load derives it from
// the widgets' appearance states, Opt and V, and repairs V in the input when
// it disagrees with the widgets; Commit writes V and every widget's AS (a
// check box also Opt). "Off" is the name of the off state throughout.
//
// Inconsistent appearance data never fails a load: each inconsistency is
// logged on the "zidive" logger and the first on-state name found wins.
#pragma once

#include <string>

#include "radeze/bsecoll.h"
#include "radeze/bseobject.h"
#include "zidive/forms/pdfformfield.h"

namespace PDF {

class CRadioButtonField;

// The common base: its Commit writes FT Btn before the terminal commit.
class CButtonField : public CTerminalFormField {
public:
    using CTerminalFormField::CTerminalFormField;

    PDF::CObject* Commit() override;
};

class CPushButtonField : public CButtonField {
public:
    CPushButtonField(CSubForm* parent, PDF::CObject* dictionary) : CButtonField(parent, dictionary) {}
    // A copy into document, committed at once.
    CPushButtonField(CDocument* document, const CPushButtonField& source);

    int GetFieldType() const override { return eFormPushButton; }
    bool Load() override;
};

class CCheckBoxField : public CButtonField {
public:
    CCheckBoxField(CSubForm* parent, PDF::CObject* dictionary) : CButtonField(parent, dictionary) {}
    // A new check box of document, committed at once: FT Btn, V Off, no Opt.
    explicit CCheckBoxField(CDocument* document);
    // A copy of source's state into document, committed at once; the copied
    // widgets come later through AddWidget.
    CCheckBoxField(CDocument* document, const CCheckBoxField& source);

    int GetFieldType() const override { return eFormCheckBox; }
    bool Load() override;
    PDF::CObject* Commit() override;
    // A new widget with MK colours and generated on and off appearances, in
    // the state of the check box; it has no page until one is registered.
    // The first names the on state "Yes". Null when none can be made.
    CWidgetAnnotation* CreateNewWidget(const CRect& rect) override;
    // A copied widget: takes the check box's state and is stored, then
    // joins the widgets.
    void AddWidget(CWidgetAnnotation* widget, CPage_new* page) override;

    bool IsChecked() const { return m_bChecked; }
    bool IsRegular() const { return m_bRegular; }
    // Also marks the field modified when the state does not change; the
    // widgets show it after the next Commit.
    void SetChecked(bool checked);
    // The value of the check box when on; may be empty.
    const TFieldText& GetCheckedExportName() const { return m_checkedExportName; }
    // The name of the widgets' on state; empty until known.
    const std::string& GetOnStateName() const { return m_onStateName; }

private:
    void LoadWidgetStates(std::string& state);
    void LoadOnStateName(const char* name);

    bool m_bChecked = false;
    bool m_bRegular = false;
    std::string m_onStateName;
    TFieldText m_checkedExportName;
};

// One on state of a group: its appearance name, its value and the widgets
// that show it.
class CRadioButton : public ZAZ::CObject {
public:
    // Null names give empty ones.
    CRadioButton(CRadioButtonField* group, const char* appearanceName, const unsigned short* exportName);
    // source's names under group, without widgets.
    CRadioButton(CRadioButtonField* group, const CRadioButton& source);

    const std::string& GetAppearanceName() const { return m_appearanceName; }
    // Null when empty.
    const unsigned short* GetExportName() const;
    const ZAZ::CIObjectArray& GetWidgets() const { return m_aWidgets; }
    int GetWidgetCount() const { return m_aWidgets.size(); }
    CWidgetAnnotation* GetWidget(int index) const;

    // The same group and appearance name.
    bool operator==(const CRadioButton& other) const;
    bool IsChosen() const;
    // The page is not used.
    void AddWidget(CWidgetAnnotation* widget, CPage_new* page);
    // Each widget shows the appearance name when the button is chosen, else
    // Off, and is stored.
    void SetAppearanceState();
    void RegisterPageForWidget(CWidgetAnnotation*, CPage_new*) { SetAppearanceState(); }
    // A new widget of the group for this button, with MK colours and
    // generated appearances; it shows Off until the next Commit or
    // RegisterPageForWidget. Null when none can be made.
    CWidgetAnnotation* CreateNewWidget(const CRect& rect);

private:
    friend class CRadioButtonField;

    CRadioButtonField* m_pGroup;  // the owner, not referenced
    std::string m_appearanceName;
    TFieldText m_exportName;
    ZAZ::CIObjectArray m_aWidgets;
};

class CRadioButtonField : public CButtonField {
public:
    CRadioButtonField(CSubForm* parent, PDF::CObject* dictionary) : CButtonField(parent, dictionary) {}
    // A new group of document with the Radio flag, committed at once: no
    // buttons, V Off.
    explicit CRadioButtonField(CDocument* document);
    // A copy of source's buttons (names only) and choice into document, with
    // Opt when it has none, committed at once.
    CRadioButtonField(CDocument* document, const CRadioButtonField& source);

    int GetFieldType() const override { return eFormRadioGroup; }
    bool Load() override;
    PDF::CObject* Commit() override;
    // A copied widget joins the first button of its on-state name that
    // takes it; logged and left out when it has not two states or no button
    // takes it.
    void AddWidget(CWidgetAnnotation* widget, CPage_new* page) override;
    // widget must not be null.
    void RegisterPageForWidget(CWidgetAnnotation* widget, CPage_new* page) override;
    // An Opt array is written anew with each widget's export text.
    void RecreateOptArray() override;

    const ZAZ::CIObjectArray& GetButtons() const { return m_aButtons; }
    int GetButtonCount() const { return m_aButtons.size(); }
    // Null outside the list.
    CRadioButton* GetButton(int index) const;
    CRadioButton* GetChosenButton() const { return m_pChosen.Get(); }
    // False for a button of another group, and for null under
    // NoToggleToOff; the widgets show the choice after the next Commit.
    bool SetChosenButton(CRadioButton* button);
    // A new button named by its position ("0", "1", …) whose export name is
    // appended to Opt; held by the group.
    CRadioButton* CreateRadioButton(const unsigned short* exportName);
    // Opt of every button's export name, when there is no Opt.
    void InitializeOptArray();

private:
    // Gathers the widget at position into a button.
    void LoadWidget(int position, CWidgetAnnotation* widget, const CObjectPtr& options);
    static TFieldText ExportNameAt(const CObjectPtr& options, int position, const char* name);
    // The button widget joins for its on-state name, new unless
    // RadiosInUnison finds one.
    CRadioButton* GatherWidget(CWidgetAnnotation* widget, const char* name, const TFieldText& exported);
    CRadioButton* FirstButtonNamed(const char* name) const;
    CRadioButton* AcceptingButton(const std::string& name, const CWidgetAnnotation& widget) const;
    void RepairValue();

    ZAZ::CIObjectArray m_aButtons;
    ZAZ::CObjectPtr<CRadioButton> m_pChosen;
};

}  // namespace PDF
