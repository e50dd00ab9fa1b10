// Button fields of the C interface: the state of check boxes, and the
// buttons of radio-button groups with their export names, widgets and the
// chosen one. Push buttons have no functions of their own.
#include <string>

#include "calvorin_gantrel_fieldkinds.h"

namespace {

using PDF::CCheckBoxField;
using PDF::CRadioButton;
using PDF::CRadioButtonField;

constexpr CWideLiteral kButtonOfOtherGroup(
    "The chosen button object does not belong to this radio button group.");

// The value of a button's on state: its export name when it has one, else
// the on state's name (8-bit, read in the locale's encoding for the W form).
// Without either: 0, code 0; a W buffer too small: 0, code 3.
std::size_t WriteValueW(const unsigned short* exportName, const std::string& state, unsigned short* buffer,
                        std::size_t size, ZAZ::CLastErrorSetter& lastError) {
    if (exportName != nullptr) return WriteWholeTextW(exportName, buffer, size, lastError);
    if (state.empty()) return 0;
    return WriteWholeTextW(CWideArgument(state.c_str()), buffer, size, lastError);
}

// As WriteValueW, the on state's name copied byte for byte: a buffer too
// small for it gives 0, code 3.
std::size_t WriteValueA(const unsigned short* exportName, const std::string& state, char* buffer,
                        std::size_t size, ZAZ::CLastErrorSetter& lastError) {
    if (exportName != nullptr) return WriteTextA(exportName, buffer, size);
    if (state.empty()) return 0;
    const std::size_t length = CopyText(state.c_str(), buffer, size);
    if (length == 0) lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
    return length;
}

const unsigned short* CheckedExportName(const CCheckBoxField& box) {
    const PDF::TFieldText& name = box.GetCheckedExportName();
    return name.empty() ? nullptr : static_cast<const unsigned short*>(name);
}

// The button of a usable radio-button handle that still holds one; null
// with code 2 stored otherwise.
CRadioButton* ButtonOf(TQlxPdfForms_RadioButton* button, ZAZ::CLastErrorSetter& lastError) {
    if (!IsUsableHandle(button) || button->m_pButton == nullptr)
        return Refused<CRadioButton*>(lastError, QLX_ERROR_ILLEGAL_STATE);
    return button->m_pButton.Get();
}

TQlxPdfForms_RadioButton* HandedOutButton(TQlxPdf_Document* document, CRadioButtonField& group,
                                          CRadioButton* button) {
    return button != nullptr ? HandedOut(new TQlxPdfForms_RadioButton(document, &group, button)) : nullptr;
}

}  // namespace

// ---- Check boxes -----------------------------------------------------------------------

QLX_EXPORT bool QlxPdfForms_CheckBox_GetChecked(TQlxPdfForms_CheckBox* field) {
    return Barrier([&]() -> bool {
        return ReadKind<CCheckBoxField>(
            field, false, [](const CCheckBoxField& box, ZAZ::CLastErrorSetter&) { return box.IsChecked(); });
    });
}

QLX_EXPORT bool QlxPdfForms_CheckBox_SetChecked(TQlxPdfForms_CheckBox* field, bool checked) {
    return Barrier([&]() -> bool {
        return ChangeKind<CCheckBoxField>(field, eGuardReadOnly,
                                          [checked](CCheckBoxField& box, ZAZ::CLastErrorSetter&) {
                                              box.SetChecked(checked);
                                              return true;
                                          });
    });
}

QLX_EXPORT size_t QlxPdfForms_CheckBox_GetCheckedExportNameW(TQlxPdfForms_CheckBox* field,
                                                             unsigned short* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        return ReadKind<CCheckBoxField>(
            field, size_t{0}, [&](const CCheckBoxField& box, ZAZ::CLastErrorSetter& lastError) {
                return WriteValueW(CheckedExportName(box), box.GetOnStateName(), buffer, size, lastError);
            });
    });
}

QLX_EXPORT size_t QlxPdfForms_CheckBox_GetCheckedExportNameA(TQlxPdfForms_CheckBox* field, char* buffer,
                                                             size_t size) {
    return Barrier([&]() -> size_t {
        return ReadKind<CCheckBoxField>(
            field, size_t{0}, [&](const CCheckBoxField& box, ZAZ::CLastErrorSetter& lastError) {
                return WriteValueA(CheckedExportName(box), box.GetOnStateName(), buffer, size, lastError);
            });
    });
}

// ---- Radio-button groups ---------------------------------------------------------------

QLX_EXPORT TQlxPdfForms_RadioButton* QlxPdfForms_RadioButtonGroup_AddNewButtonW(
    TQlxPdfForms_RadioButtonGroup* group, const unsigned short* exportName) {
    return Barrier([&]() -> TQlxPdfForms_RadioButton* {
        TQlxPdfForms_RadioButton* added = nullptr;
        ChangeKind<CRadioButtonField>(group, eGuardNone, [&](CRadioButtonField& g, ZAZ::CLastErrorSetter&) {
            added = HandedOutButton(group->m_pDocument, g, g.CreateRadioButton(exportName));
            return true;
        });
        return added;
    });
}

QLX_EXPORT TQlxPdfForms_RadioButton* QlxPdfForms_RadioButtonGroup_AddNewButtonA(
    TQlxPdfForms_RadioButtonGroup* group, const char* exportName) {
    return Barrier([&]() -> TQlxPdfForms_RadioButton* {
        return QlxPdfForms_RadioButtonGroup_AddNewButtonW(group, CWideArgument(exportName));
    });
}

QLX_EXPORT TQlxPdfForms_RadioButtonList* QlxPdfForms_RadioButtonGroup_GetButtons(
    TQlxPdfForms_RadioButtonGroup* group) {
    return Barrier([&]() -> TQlxPdfForms_RadioButtonList* {
        return ReadKind<CRadioButtonField>(
            group, static_cast<TQlxPdfForms_RadioButtonList*>(nullptr),
            [group](CRadioButtonField& g, ZAZ::CLastErrorSetter&) {
                return HandedOut(new TQlxPdfForms_RadioButtonList(group->m_pDocument, &g));
            });
    });
}

QLX_EXPORT TQlxPdfForms_RadioButton* QlxPdfForms_RadioButtonGroup_GetChosenButton(
    TQlxPdfForms_RadioButtonGroup* group) {
    return Barrier([&]() -> TQlxPdfForms_RadioButton* {
        return ReadKind<CRadioButtonField>(group, static_cast<TQlxPdfForms_RadioButton*>(nullptr),
                                           [group](CRadioButtonField& g, ZAZ::CLastErrorSetter&) {
                                               return HandedOutButton(group->m_pDocument, g,
                                                                      g.GetChosenButton());
                                           });
    });
}

// Refusals in the order a host meets them: the button handle before the
// group's read-only flag, the group's rule on none after it.
QLX_EXPORT bool QlxPdfForms_RadioButtonGroup_SetChosenButton(TQlxPdfForms_RadioButtonGroup* group,
                                                             TQlxPdfForms_RadioButton* button) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        CRadioButtonField* g = KindOf<CRadioButtonField>(group);
        if (g == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (!IsFormWritable(*group->m_pDocument, QLX_ERROR_NOT_SUPPORTED, lastError)) return false;
        const bool given = button != nullptr;
        if (given && (!IsUsableHandle(button) || button->m_pButton == nullptr))
            return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        if (!PassesGuards(*g, eGuardReadOnly, lastError)) return false;
        CRadioButton* chosen = given ? button->m_pButton.Get() : nullptr;
        if (given && button->m_pGroup != g)
            return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kButtonOfOtherGroup.units);
        if (!given && g->FlagIsSet(PDF::CWidgetAnnotation::eNoToggleToOff))
            return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        return g->SetChosenButton(chosen) ||
               Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kButtonOfOtherGroup.units);
    });
}

// ---- Radio-button lists ----------------------------------------------------------------

QLX_EXPORT int32_t QlxPdfForms_RadioButtonList_GetCount(TQlxPdfForms_RadioButtonList* list) {
    return Barrier([&]() -> int32_t {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return -1;
        }
        return list->m_pGroup->GetButtonCount();
    });
}

// Out of range without text, unlike the other lists of the interface.
QLX_EXPORT TQlxPdfForms_RadioButton* QlxPdfForms_RadioButtonList_Get(TQlxPdfForms_RadioButtonList* list,
                                                                     int32_t index) {
    return Barrier([&]() -> TQlxPdfForms_RadioButton* {
        using R = TQlxPdfForms_RadioButton*;
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_STATE);
        CRadioButton* button = list->m_pGroup->GetButton(index);
        if (button == nullptr) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        return HandedOutButton(list->m_pDocument, *list->m_pGroup, button);
    });
}

// ---- Radio buttons ---------------------------------------------------------------------

QLX_EXPORT size_t QlxPdfForms_RadioButton_GetExportNameW(TQlxPdfForms_RadioButton* button,
                                                         unsigned short* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::CLastErrorSetter lastError;
        const CRadioButton* b = ButtonOf(button, lastError);
        if (b == nullptr) return 0;
        return WriteValueW(b->GetExportName(), b->GetAppearanceName(), buffer, size, lastError);
    });
}

QLX_EXPORT size_t QlxPdfForms_RadioButton_GetExportNameA(TQlxPdfForms_RadioButton* button, char* buffer,
                                                         size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::CLastErrorSetter lastError;
        const CRadioButton* b = ButtonOf(button, lastError);
        if (b == nullptr) return 0;
        return WriteValueA(b->GetExportName(), b->GetAppearanceName(), buffer, size, lastError);
    });
}

// A button that cannot make a widget answers null with code 0, as a field
// does.
QLX_EXPORT TQlxPdfForms_Widget* QlxPdfForms_RadioButton_AddNewWidget(
    TQlxPdfForms_RadioButton* button, const TQlxGeomReal_Rectangle* rectangle) {
    return Barrier([&]() -> TQlxPdfForms_Widget* {
        using R = TQlxPdfForms_Widget*;
        ZAZ::CLastErrorSetter lastError;
        CRadioButton* b = ButtonOf(button, lastError);
        if (b == nullptr || !IsFormWritable(*button->m_pDocument, QLX_ERROR_NOT_SUPPORTED, lastError) ||
            !IsUsableWidgetRectangle(rectangle, lastError))
            return R();
        const PDF::CRect rect(rectangle->left, rectangle->bottom, rectangle->right, rectangle->top);
        return HandedOutWidget(button->m_pDocument, b->CreateNewWidget(rect));
    });
}

QLX_EXPORT TQlxPdfForms_WidgetList* QlxPdfForms_RadioButton_GetWidgets(TQlxPdfForms_RadioButton* button) {
    return Barrier([&]() -> TQlxPdfForms_WidgetList* {
        ZAZ::CLastErrorSetter lastError;
        CRadioButton* b = ButtonOf(button, lastError);
        if (b == nullptr) return nullptr;
        return HandedOut(new TQlxPdfForms_WidgetList(button->m_pDocument, b));
    });
}
