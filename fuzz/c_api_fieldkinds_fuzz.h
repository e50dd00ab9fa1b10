// The values of the terminal field kinds on the form path of
// c_api_forms_fuzz.h: ReadValues reads every value a field of the input
// (and of its reopened copy) has through the kind's functions, SetValues
// sets values made from what the input field holds on its copy before the
// copy is written. The interface's promises are checked and abort when
// broken: a length asked for is the length written, a listed index gives a
// button or an item, a value set is the value read back.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "c_api_require.h"
#include "calvorin_gantrel_c.h"

namespace CApi::Fuzzing {

// Buttons and items read or set per field: a small input may list many,
// and each costs a few calls.
constexpr int kFieldEntries = 256;
// Levels of a copied sub form whose fields take values.
constexpr int kValueLevels = 16;

// A W text through getter, of the length it answers for a null buffer.
template <class H, class G>
std::vector<unsigned short> TextOf(H* handle, G getter) {
    const std::size_t length = getter(handle, nullptr, 0);
    std::vector<unsigned short> text(length > 0 ? length : 1, 0);
    if (length > 0) Require(getter(handle, text.data(), length) == length && text[length - 1] == 0);
    return text;
}

// The A form as well: it never writes beyond the buffer it is given.
template <class H, class G>
void ReadA(H* handle, G getter) {
    char text[16];
    Require(getter(handle, text, sizeof text) <= sizeof text);
}

inline void ReadTextField(TQlxPdfForms_TextField* field) {
    TextOf(field, QlxPdfForms_TextField_GetTextW);
    ReadA(field, QlxPdfForms_TextField_GetTextA);
    QlxPdfForms_TextField_GetAlignment(field);
    double size = 0;
    // Automatic (0) is told by false, never written.
    Require(!QlxPdfForms_TextField_GetFontSize(field, &size) || size != 0);
    if (QlxPdfForms_TextField_GetType(field) == 2) {
        QlxPdfForms_CombTextField_GetMaxLength(reinterpret_cast<TQlxPdfForms_CombTextField*>(field));
        return;
    }
    auto* general = reinterpret_cast<TQlxPdfForms_GeneralTextField*>(field);
    std::int32_t length = -1;
    Require(!QlxPdfForms_GeneralTextField_GetMaxLength(general, &length) || length >= 0);
    QlxPdfForms_GeneralTextField_GetMultiline(general);
    QlxPdfForms_GeneralTextField_GetPassword(general);
    QlxPdfForms_GeneralTextField_GetDoNotSpellCheck(general);
    QlxPdfForms_GeneralTextField_GetDoNotScroll(general);
}

inline void ReadRadioGroup(TQlxPdfForms_RadioButtonGroup* group) {
    TQlxPdfForms_RadioButtonList* buttons = QlxPdfForms_RadioButtonGroup_GetButtons(group);
    const int count = QlxPdfForms_RadioButtonList_GetCount(buttons);
    Require(count >= 0);
    for (int index = 0; index < count && index < kFieldEntries; ++index) {
        TQlxPdfForms_RadioButton* button = QlxPdfForms_RadioButtonList_Get(buttons, index);
        Require(button != nullptr);
        TextOf(button, QlxPdfForms_RadioButton_GetExportNameW);
        ReadA(button, QlxPdfForms_RadioButton_GetExportNameA);
        TQlxPdfForms_WidgetList* widgets = QlxPdfForms_RadioButton_GetWidgets(button);
        Require(QlxPdfForms_WidgetList_GetCount(widgets) >= 0);
        Qlx_Release(widgets);
        Qlx_Release(button);
    }
    Require(QlxPdfForms_RadioButtonList_Get(buttons, count) == nullptr);
    TQlxPdfForms_RadioButton* chosen = QlxPdfForms_RadioButtonGroup_GetChosenButton(group);
    Require(chosen != nullptr || Qlx_GetLastError() == QLX_ERROR_SUCCESS);
    if (chosen != nullptr) Qlx_Release(chosen);
    Qlx_Release(buttons);
}

inline void ReadItems(TQlxPdfForms_ChoiceItemList* items) {
    const int count = QlxPdfForms_ChoiceItemList_GetCount(items);
    Require(count >= 0);
    for (int index = 0; index < count && index < kFieldEntries; ++index) {
        TQlxPdfForms_ChoiceItem* item = QlxPdfForms_ChoiceItemList_Get(items, index);
        Require(item != nullptr);
        TextOf(item, QlxPdfForms_ChoiceItem_GetDisplayNameW);
        TextOf(item, QlxPdfForms_ChoiceItem_GetExportNameW);
        ReadA(item, QlxPdfForms_ChoiceItem_GetDisplayNameA);
        Qlx_Release(item);
    }
    Require(QlxPdfForms_ChoiceItemList_Get(items, count) == nullptr);
}

inline void ReadChoiceField(TQlxPdfForms_ChoiceField* field) {
    TQlxPdfForms_ChoiceItemList* items = QlxPdfForms_ChoiceField_GetItems(field);
    ReadItems(items);
    const int all = QlxPdfForms_ChoiceItemList_GetCount(items);
    Qlx_Release(items);
    if (QlxPdfForms_ChoiceField_GetType(field) == 1) {
        auto* box = reinterpret_cast<TQlxPdfForms_ListBox*>(field);
        TQlxPdfForms_ChoiceItemList* chosen = QlxPdfForms_ListBox_GetChosenItems(box);
        ReadItems(chosen);
        // Each item is chosen at most once.
        Require(QlxPdfForms_ChoiceItemList_GetCount(chosen) <= all);
        Qlx_Release(chosen);
        QlxPdfForms_ListBox_GetAllowMultiSelect(box);
        QlxPdfForms_ListBox_GetFontSize(box);
        return;
    }
    auto* box = reinterpret_cast<TQlxPdfForms_ComboBox*>(field);
    TQlxPdfForms_ChoiceItem* chosen = QlxPdfForms_ComboBox_GetChosenItem(box);
    // A chosen item and a free text exclude each other.
    Require(chosen == nullptr || QlxPdfForms_ComboBox_GetEditableItemNameW(box, nullptr, 0) == 0);
    if (chosen != nullptr) Qlx_Release(chosen);
    TextOf(box, QlxPdfForms_ComboBox_GetEditableItemNameW);
    ReadA(box, QlxPdfForms_ComboBox_GetEditableItemNameA);
    QlxPdfForms_ComboBox_GetCanEdit(box);
    QlxPdfForms_ComboBox_GetFontSize(box);
}

// Every value of a terminal field of any kind; push buttons have none.
inline void ReadValues(TQlxPdfForms_FieldNode* node) {
    switch (QlxPdfForms_FieldNode_GetType(node)) {
        case QLX_FIELD_NODE_GENERAL_TEXT_FIELD:
        case QLX_FIELD_NODE_COMB_TEXT_FIELD:
            ReadTextField(reinterpret_cast<TQlxPdfForms_TextField*>(node));
            break;
        case QLX_FIELD_NODE_CHECK_BOX: {
            auto* box = reinterpret_cast<TQlxPdfForms_CheckBox*>(node);
            QlxPdfForms_CheckBox_GetChecked(box);
            TextOf(box, QlxPdfForms_CheckBox_GetCheckedExportNameW);
            ReadA(box, QlxPdfForms_CheckBox_GetCheckedExportNameA);
            break;
        }
        case QLX_FIELD_NODE_RADIO_BUTTON_GROUP:
            ReadRadioGroup(reinterpret_cast<TQlxPdfForms_RadioButtonGroup*>(node));
            break;
        case QLX_FIELD_NODE_LIST_BOX:
        case QLX_FIELD_NODE_COMBO_BOX:
            ReadChoiceField(reinterpret_cast<TQlxPdfForms_ChoiceField*>(node));
            break;
        default:
            break;
    }
}

// ---- Setting values on copies -------------------------------------------------------

// A copy of an input field has no widgets, so every value may be set unless
// the field is read-only; a refusal must then be that one.
inline void RequireSetOrReadOnly(bool set) {
    Require(set || Qlx_GetLastError() == QLX_ERROR_ILLEGAL_STATE);
}

// The value reversed and doubled, cut to the maximum length the field then
// has: read back as set. The font size and alignment follow from its length.
inline void SetTextField(TQlxPdfForms_TextField* field) {
    std::vector<unsigned short> text = TextOf(field, QlxPdfForms_TextField_GetTextW);
    text.pop_back();
    std::vector<unsigned short> value(text.rbegin(), text.rend());
    value.insert(value.end(), text.begin(), text.end());
    const bool comb = QlxPdfForms_TextField_GetType(field) == 2;
    std::int32_t limit = -1;
    if (comb)
        limit = QlxPdfForms_CombTextField_GetMaxLength(reinterpret_cast<TQlxPdfForms_CombTextField*>(field));
    else
        QlxPdfForms_GeneralTextField_GetMaxLength(reinterpret_cast<TQlxPdfForms_GeneralTextField*>(field),
                                                  &limit);
    if (limit >= 0 && value.size() > static_cast<std::size_t>(limit)) value.resize(limit);
    value.push_back(0);
    if (!QlxPdfForms_TextField_SetTextW(field, value.data())) {
        // Read-only, or a cut that split a surrogate pair of the value.
        Require(Qlx_GetLastError() == QLX_ERROR_ILLEGAL_STATE ||
                Qlx_GetLastError() == QLX_ERROR_ILLEGAL_ARGUMENT);
        return;
    }
    Require(TextOf(field, QlxPdfForms_TextField_GetTextW) == value);
    const double size = static_cast<double>(value.size() % 24);
    Require(QlxPdfForms_TextField_SetFontSize(field, &size) ||
            Qlx_GetLastError() == QLX_ERROR_ILLEGAL_ARGUMENT);
    Require(QlxPdfForms_TextField_SetAlignment(field, static_cast<std::int32_t>(value.size() % 3)));
    const double notFinite = NAN;
    Require(!QlxPdfForms_TextField_SetFontSize(field, &notFinite));
    if (comb)
        Require(QlxPdfForms_CombTextField_SetMaxLength(reinterpret_cast<TQlxPdfForms_CombTextField*>(field),
                                                       static_cast<std::int32_t>(value.size() + 1)));
}

// Chooses the button the choice counts to (none past the last).
inline void SetRadioGroup(TQlxPdfForms_RadioButtonGroup* group, std::size_t choice) {
    TQlxPdfForms_RadioButtonList* buttons = QlxPdfForms_RadioButtonGroup_GetButtons(group);
    const int count = QlxPdfForms_RadioButtonList_GetCount(buttons);
    const int index = static_cast<int>(choice % (static_cast<std::size_t>(count) + 1));
    TQlxPdfForms_RadioButton* button =
        index < count ? QlxPdfForms_RadioButtonList_Get(buttons, index) : nullptr;
    if (QlxPdfForms_RadioButtonGroup_SetChosenButton(group, button)) {
        TQlxPdfForms_RadioButton* chosen = QlxPdfForms_RadioButtonGroup_GetChosenButton(group);
        Require(button == nullptr ? chosen == nullptr : Qlx_Equals(chosen, button));
        if (chosen != nullptr) Qlx_Release(chosen);
    } else {
        // Read-only, or none under the no-toggle-to-off flag.
        Require(Qlx_GetLastError() == QLX_ERROR_ILLEGAL_STATE);
    }
    if (button != nullptr) Qlx_Release(button);
    Qlx_Release(QlxPdfForms_RadioButtonGroup_AddNewButtonA(group, "Added"));
    Qlx_Release(buttons);
}

// Every other item chosen in a list box (allowing several), the item the
// choice counts to in a combo box, else a free text.
inline void SetChoiceField(TQlxPdfForms_ChoiceField* field, std::size_t choice) {
    TQlxPdfForms_ChoiceItemList* items = QlxPdfForms_ChoiceField_GetItems(field);
    const int count = QlxPdfForms_ChoiceItemList_GetCount(items);
    if (QlxPdfForms_ChoiceField_GetType(field) == 1) {
        auto* box = reinterpret_cast<TQlxPdfForms_ListBox*>(field);
        TQlxPdfForms_ChoiceItemList* chosen = QlxPdfForms_ListBox_GetChosenItems(box);
        Require(QlxPdfForms_ListBox_SetAllowMultiSelect(box, true));
        RequireSetOrReadOnly(QlxPdfForms_ChoiceItemList_Clear(chosen));
        for (int index = 0; index < count && index < kFieldEntries; index += 2) {
            TQlxPdfForms_ChoiceItem* item = QlxPdfForms_ChoiceItemList_Get(items, index);
            RequireSetOrReadOnly(QlxPdfForms_ChoiceItemList_Add(chosen, item));
            Qlx_Release(item);
        }
        Qlx_Release(chosen);
    } else {
        auto* box = reinterpret_cast<TQlxPdfForms_ComboBox*>(field);
        const int index = static_cast<int>(choice % (static_cast<std::size_t>(count) + 1));
        if (index < count) {
            TQlxPdfForms_ChoiceItem* item = QlxPdfForms_ChoiceItemList_Get(items, index);
            RequireSetOrReadOnly(QlxPdfForms_ComboBox_SetChosenItem(box, item));
            Qlx_Release(item);
        } else {
            Require(QlxPdfForms_ComboBox_SetCanEdit(box, true));
            RequireSetOrReadOnly(QlxPdfForms_ComboBox_SetEditableItemNameA(box, "free"));
        }
    }
    Qlx_Release(QlxPdfForms_ChoiceField_AddNewItemA(field, "added"));
    Qlx_Release(items);
}

// Values on the copy of a node and, for a sub form, on its fields below;
// choice picks buttons and items.
inline void SetValues(TQlxPdfForms_FieldNode* copy, std::size_t choice, int level = 0) {
    switch (QlxPdfForms_FieldNode_GetType(copy)) {
        case QLX_FIELD_NODE_SUB_FORM: {
            if (level >= kValueLevels) break;
            TQlxPdfForms_FieldNodeMap* children =
                QlxPdfForms_SubForm_GetChildren(reinterpret_cast<TQlxPdfForms_SubForm*>(copy));
            const int end = QlxPdfForms_FieldNodeMap_GetEnd(children);
            for (int position = 0; position < end && position < kFieldEntries; ++position) {
                TQlxPdfForms_FieldNode* child = QlxPdfForms_FieldNodeMap_GetValue(children, position);
                if (child == nullptr) continue;
                SetValues(child, choice + static_cast<std::size_t>(position), level + 1);
                Qlx_Release(child);
            }
            Qlx_Release(children);
            break;
        }
        case QLX_FIELD_NODE_GENERAL_TEXT_FIELD:
        case QLX_FIELD_NODE_COMB_TEXT_FIELD:
            SetTextField(reinterpret_cast<TQlxPdfForms_TextField*>(copy));
            break;
        case QLX_FIELD_NODE_CHECK_BOX: {
            auto* box = reinterpret_cast<TQlxPdfForms_CheckBox*>(copy);
            const bool checked = !QlxPdfForms_CheckBox_GetChecked(box);
            if (QlxPdfForms_CheckBox_SetChecked(box, checked))
                Require(QlxPdfForms_CheckBox_GetChecked(box) == checked);
            else
                RequireSetOrReadOnly(false);
            break;
        }
        case QLX_FIELD_NODE_RADIO_BUTTON_GROUP:
            SetRadioGroup(reinterpret_cast<TQlxPdfForms_RadioButtonGroup*>(copy), choice);
            break;
        case QLX_FIELD_NODE_LIST_BOX:
        case QLX_FIELD_NODE_COMBO_BOX:
            SetChoiceField(reinterpret_cast<TQlxPdfForms_ChoiceField*>(copy), choice);
            break;
        default:
            break;
    }
}

}  // namespace CApi::Fuzzing
