// Choice fields of the C interface: the items of list boxes and combo
// boxes, the chosen items of list boxes, the chosen item and free text of
// combo boxes, and their flags and font sizes.
#include "calvorin_gantrel_fieldkinds.h"

namespace {

using PDF::CChoiceField;
using PDF::CChoiceItem;
using PDF::CComboBoxField;
using PDF::CListBoxField;
using PDF::CWidgetAnnotation;

constexpr CWideLiteral kListOfComboBox("The choice item list belongs to a combo box.");
constexpr CWideLiteral kNotChosenList(
    "The choice item list holds the items of a list box, not its chosen items.");
constexpr CWideLiteral kItemOfOtherDocument("The choice item object belongs to a different document.");
constexpr CWideLiteral kItemOfOtherList("The choice item belongs to a different choice item list.");
constexpr CWideLiteral kAlreadyChosen("The choice item has already been added to this list.");
constexpr CWideLiteral kItemOfOtherComboBox("The chosen item does not belong to this combo box.");
constexpr CWideLiteral kNoEditableItem("The combo box field has no editable item.");

// What ChoiceField_GetType answers for each core type.
constexpr TQlxPdfForms_ChoiceFieldType kListBox = 1;
constexpr TQlxPdfForms_ChoiceFieldType kComboBox = 2;

TQlxPdfForms_ChoiceItem* HandedOutItem(TQlxPdf_Document* document, CChoiceItem* item) {
    return item != nullptr ? HandedOut(new TQlxPdfForms_ChoiceItem(document, item)) : nullptr;
}

// Runs change on a usable item once the document is writable and, with
// guards, the item's field (when it still has one) passes them.
template <class F>
bool ChangeItem(TQlxPdfForms_ChoiceItem* item, unsigned guards, F&& change) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(item)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
    if (!IsFormWritable(*item->m_pDocument, QLX_ERROR_NOT_SUPPORTED, lastError)) return false;
    const CChoiceField* field = item->m_pItem->GetChoiceField();
    if (field != nullptr && !PassesGuards(*field, guards, lastError)) return false;
    change(*item->m_pItem);
    return true;
}

// One of an item's names (getter) as a W or A result.
using TItemName = const unsigned short* (CChoiceItem::*)() const;

size_t ReadItemNameW(TQlxPdfForms_ChoiceItem* item, TItemName getter, unsigned short* buffer, size_t size) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(item)) return Refused<size_t>(lastError, QLX_ERROR_ILLEGAL_STATE);
    return WriteWholeTextW((*item->m_pItem.*getter)(), buffer, size, lastError);
}

size_t ReadItemNameA(TQlxPdfForms_ChoiceItem* item, TItemName getter, char* buffer, size_t size) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(item)) return Refused<size_t>(lastError, QLX_ERROR_ILLEGAL_STATE);
    return WriteTextA((*item->m_pItem.*getter)(), buffer, size);
}

// The list box of a chosen-item list that may be changed: the list's kind
// (code 3, no text), then the document, the read-only flag and widgets.
// Null with the failure stored otherwise.
CListBoxField* ChangeableChosenList(TQlxPdfForms_ChoiceItemList* list, ZAZ::CLastErrorSetter& lastError) {
    using R = CListBoxField*;
    if (!IsUsableHandle(list)) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_STATE);
    CListBoxField* box = list->m_pChosenOf.Get();
    if (box == nullptr) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    if (!IsFormWritable(*list->m_pDocument, QLX_ERROR_NOT_SUPPORTED, lastError) ||
        !PassesGuards(*box, eGuardBoth, lastError))
        return nullptr;
    return box;
}

// Sets the font size of a list box or combo box: negative or not finite
// sizes, and sizes without a default font to name, are refused with code 3.
template <class Core, class H>
bool SetChoiceFontSize(H* field, double size) {
    return ChangeKind<Core>(field, eGuardNone, [size](Core& f, ZAZ::CLastErrorSetter& lastError) {
        return f.SetFontSize(size) || Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    });
}

template <class Core, class H>
double GetChoiceFontSize(H* field) {
    return ReadKind<Core>(field, 0.0, [](const Core& f, ZAZ::CLastErrorSetter&) { return f.GetFontSize(); });
}

}  // namespace

// ---- Choice fields ---------------------------------------------------------------------

QLX_EXPORT TQlxPdfForms_ChoiceItem* QlxPdfForms_ChoiceField_AddNewItemW(TQlxPdfForms_ChoiceField* field,
                                                                        const unsigned short* displayName) {
    return Barrier([&]() -> TQlxPdfForms_ChoiceItem* {
        TQlxPdfForms_ChoiceItem* added = nullptr;
        ChangeKind<CChoiceField>(field, eGuardWidgets, [&](CChoiceField& f, ZAZ::CLastErrorSetter&) {
            added = HandedOutItem(field->m_pDocument, f.AddNewChoiceItem(displayName, nullptr));
            return true;
        });
        return added;
    });
}

QLX_EXPORT TQlxPdfForms_ChoiceItem* QlxPdfForms_ChoiceField_AddNewItemA(TQlxPdfForms_ChoiceField* field,
                                                                        const char* displayName) {
    return Barrier([&]() -> TQlxPdfForms_ChoiceItem* {
        return QlxPdfForms_ChoiceField_AddNewItemW(field, CWideArgument(displayName));
    });
}

QLX_EXPORT TQlxPdfForms_ChoiceItemList* QlxPdfForms_ChoiceField_GetItems(TQlxPdfForms_ChoiceField* field) {
    return Barrier([&]() -> TQlxPdfForms_ChoiceItemList* {
        return ReadKind<CChoiceField>(
            field, static_cast<TQlxPdfForms_ChoiceItemList*>(nullptr),
            [field](CChoiceField& f, ZAZ::CLastErrorSetter&) {
                return HandedOut(new TQlxPdfForms_ChoiceItemList(field->m_pDocument, &f));
            });
    });
}

QLX_EXPORT TQlxPdfForms_ChoiceFieldType QlxPdfForms_ChoiceField_GetType(TQlxPdfForms_ChoiceField* field) {
    return Barrier([&]() -> TQlxPdfForms_ChoiceFieldType {
        return ReadKind<CChoiceField>(
            field, TQlxPdfForms_ChoiceFieldType{0},
            [](const CChoiceField& f, ZAZ::CLastErrorSetter&) -> TQlxPdfForms_ChoiceFieldType {
                switch (f.GetFieldType()) {
                    case PDF::eFormListBox:
                        return kListBox;
                    case PDF::eFormComboBox:
                        return kComboBox;
                    default:
                        return 0;
                }
            });
    });
}

// ---- Choice items ----------------------------------------------------------------------

QLX_EXPORT size_t QlxPdfForms_ChoiceItem_GetDisplayNameW(TQlxPdfForms_ChoiceItem* item,
                                                         unsigned short* buffer, size_t size) {
    return Barrier(
        [&]() -> size_t { return ReadItemNameW(item, &CChoiceItem::GetDisplayName, buffer, size); });
}

QLX_EXPORT size_t QlxPdfForms_ChoiceItem_GetDisplayNameA(TQlxPdfForms_ChoiceItem* item, char* buffer,
                                                         size_t size) {
    return Barrier(
        [&]() -> size_t { return ReadItemNameA(item, &CChoiceItem::GetDisplayName, buffer, size); });
}

QLX_EXPORT bool QlxPdfForms_ChoiceItem_SetDisplayNameW(TQlxPdfForms_ChoiceItem* item,
                                                       const unsigned short* name) {
    return Barrier([&]() -> bool {
        return ChangeItem(item, eGuardWidgets, [name](CChoiceItem& i) { i.SetDisplayName(name); });
    });
}

QLX_EXPORT bool QlxPdfForms_ChoiceItem_SetDisplayNameA(TQlxPdfForms_ChoiceItem* item, const char* name) {
    return Barrier(
        [&]() -> bool { return QlxPdfForms_ChoiceItem_SetDisplayNameW(item, CWideArgument(name)); });
}

QLX_EXPORT size_t QlxPdfForms_ChoiceItem_GetExportNameW(TQlxPdfForms_ChoiceItem* item, unsigned short* buffer,
                                                        size_t size) {
    return Barrier(
        [&]() -> size_t { return ReadItemNameW(item, &CChoiceItem::GetExportName, buffer, size); });
}

QLX_EXPORT size_t QlxPdfForms_ChoiceItem_GetExportNameA(TQlxPdfForms_ChoiceItem* item, char* buffer,
                                                        size_t size) {
    return Barrier(
        [&]() -> size_t { return ReadItemNameA(item, &CChoiceItem::GetExportName, buffer, size); });
}

QLX_EXPORT bool QlxPdfForms_ChoiceItem_SetExportNameW(TQlxPdfForms_ChoiceItem* item,
                                                      const unsigned short* name) {
    return Barrier([&]() -> bool {
        return ChangeItem(item, eGuardNone, [name](CChoiceItem& i) { i.SetExportName(name); });
    });
}

QLX_EXPORT bool QlxPdfForms_ChoiceItem_SetExportNameA(TQlxPdfForms_ChoiceItem* item, const char* name) {
    return Barrier(
        [&]() -> bool { return QlxPdfForms_ChoiceItem_SetExportNameW(item, CWideArgument(name)); });
}

// ---- Choice-item lists -----------------------------------------------------------------

QLX_EXPORT int32_t QlxPdfForms_ChoiceItemList_GetCount(TQlxPdfForms_ChoiceItemList* list) {
    return Barrier([&]() -> int32_t {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return -1;
        }
        return list->GetItems().size();
    });
}

QLX_EXPORT TQlxPdfForms_ChoiceItem* QlxPdfForms_ChoiceItemList_Get(TQlxPdfForms_ChoiceItemList* list,
                                                                   int32_t index) {
    return Barrier([&]() -> TQlxPdfForms_ChoiceItem* {
        using R = TQlxPdfForms_ChoiceItem*;
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_STATE);
        const PDF::TChoiceItems& items = list->GetItems();
        if (index < 0 || index >= items.size())
            return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorIndex);
        return HandedOutItem(list->m_pDocument, items[index]);
    });
}

QLX_EXPORT bool QlxPdfForms_ChoiceItemList_Add(TQlxPdfForms_ChoiceItemList* list,
                                               TQlxPdfForms_ChoiceItem* item) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (!IsFormWritable(*list->m_pDocument, QLX_ERROR_NOT_SUPPORTED, lastError)) return false;
        CListBoxField* box = list->m_pChosenOf.Get();
        if (box == nullptr) {
            const bool ofComboBox = list->m_pField->GetFieldType() == PDF::eFormComboBox;
            return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT,
                           ofComboBox ? kListOfComboBox.units : kNotChosenList.units);
        }
        if (!IsUsableHandle(item)) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        if (item->m_pDocument != list->m_pDocument)
            return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kItemOfOtherDocument.units);
        if (!PassesGuards(*box, eGuardBoth, lastError)) return false;
        CChoiceItem* chosen = item->m_pItem.Get();
        if (chosen->GetChoiceField() != box)
            return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kItemOfOtherList.units);
        const PDF::TChoiceItems& held = box->GetChosenItems();
        if (box->FlagIsClear(CWidgetAnnotation::eMultiSelect) && held.size() > 0 && held[0] != chosen)
            return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        return box->AppendChosenItem(chosen) || Refused(lastError, QLX_ERROR_EXISTS, kAlreadyChosen.units);
    });
}

QLX_EXPORT bool QlxPdfForms_ChoiceItemList_Clear(TQlxPdfForms_ChoiceItemList* list) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        CListBoxField* box = ChangeableChosenList(list, lastError);
        if (box == nullptr) return false;
        box->ClearChosenItems();
        return true;
    });
}

QLX_EXPORT bool QlxPdfForms_ChoiceItemList_Remove(TQlxPdfForms_ChoiceItemList* list, int32_t index) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        CListBoxField* box = ChangeableChosenList(list, lastError);
        if (box == nullptr) return false;
        return box->RemoveChosenItem(index) || Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorIndex);
    });
}

// ---- List boxes ------------------------------------------------------------------------

QLX_EXPORT bool QlxPdfForms_ListBox_GetAllowMultiSelect(TQlxPdfForms_ListBox* field) {
    return Barrier([&]() -> bool { return GetFlag<CListBoxField>(field, CWidgetAnnotation::eMultiSelect); });
}

// Clearing the flag leaves several chosen items chosen: a host decides which
// one to keep.
QLX_EXPORT bool QlxPdfForms_ListBox_SetAllowMultiSelect(TQlxPdfForms_ListBox* field, bool allow) {
    return Barrier([&]() -> bool {
        return ChangeFlag<CListBoxField>(field, eGuardNone, CWidgetAnnotation::eMultiSelect, allow);
    });
}

QLX_EXPORT TQlxPdfForms_ChoiceItemList* QlxPdfForms_ListBox_GetChosenItems(TQlxPdfForms_ListBox* field) {
    return Barrier([&]() -> TQlxPdfForms_ChoiceItemList* {
        return ReadKind<CListBoxField>(
            field, static_cast<TQlxPdfForms_ChoiceItemList*>(nullptr),
            [field](CListBoxField& f, ZAZ::CLastErrorSetter&) {
                return HandedOut(new TQlxPdfForms_ChoiceItemList(field->m_pDocument, &f, &f));
            });
    });
}

QLX_EXPORT double QlxPdfForms_ListBox_GetFontSize(TQlxPdfForms_ListBox* field) {
    return Barrier([&]() -> double { return GetChoiceFontSize<CListBoxField>(field); });
}

QLX_EXPORT bool QlxPdfForms_ListBox_SetFontSize(TQlxPdfForms_ListBox* field, double size) {
    return Barrier([&]() -> bool { return SetChoiceFontSize<CListBoxField>(field, size); });
}

// ---- Combo boxes -----------------------------------------------------------------------

QLX_EXPORT double QlxPdfForms_ComboBox_GetFontSize(TQlxPdfForms_ComboBox* field) {
    return Barrier([&]() -> double { return GetChoiceFontSize<CComboBoxField>(field); });
}

QLX_EXPORT bool QlxPdfForms_ComboBox_SetFontSize(TQlxPdfForms_ComboBox* field, double size) {
    return Barrier([&]() -> bool { return SetChoiceFontSize<CComboBoxField>(field, size); });
}

QLX_EXPORT bool QlxPdfForms_ComboBox_GetCanEdit(TQlxPdfForms_ComboBox* field) {
    return Barrier([&]() -> bool { return GetFlag<CComboBoxField>(field, CWidgetAnnotation::eEdit); });
}

QLX_EXPORT bool QlxPdfForms_ComboBox_SetCanEdit(TQlxPdfForms_ComboBox* field, bool canEdit) {
    return Barrier([&]() -> bool {
        return ChangeKind<CComboBoxField>(field, eGuardNone,
                                          [canEdit](CComboBoxField& f, ZAZ::CLastErrorSetter&) {
                                              f.SetEditableItem(canEdit);
                                              return true;
                                          });
    });
}

QLX_EXPORT TQlxPdfForms_ChoiceItem* QlxPdfForms_ComboBox_GetChosenItem(TQlxPdfForms_ComboBox* field) {
    return Barrier([&]() -> TQlxPdfForms_ChoiceItem* {
        return ReadKind<CComboBoxField>(field, static_cast<TQlxPdfForms_ChoiceItem*>(nullptr),
                                        [field](const CComboBoxField& f, ZAZ::CLastErrorSetter&) {
                                            return HandedOutItem(field->m_pDocument, f.GetChosenItem());
                                        });
    });
}

// The item handle is tested before the document, as no item means no
// choice to make.
QLX_EXPORT bool QlxPdfForms_ComboBox_SetChosenItem(TQlxPdfForms_ComboBox* field,
                                                   TQlxPdfForms_ChoiceItem* item) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        CComboBoxField* box = KindOf<CComboBoxField>(field);
        if (box == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (!IsUsableHandle(item)) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        if (!IsFormWritable(*field->m_pDocument, QLX_ERROR_NOT_SUPPORTED, lastError) ||
            !PassesGuards(*box, eGuardBoth, lastError))
            return false;
        CChoiceItem* chosen = item->m_pItem.Get();
        if (chosen->GetChoiceField() != box || !box->SetChosenItem(chosen))
            return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kItemOfOtherComboBox.units);
        return true;
    });
}

QLX_EXPORT size_t QlxPdfForms_ComboBox_GetEditableItemNameW(TQlxPdfForms_ComboBox* field,
                                                            unsigned short* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        return ReadKind<CComboBoxField>(
            field, size_t{0}, [&](const CComboBoxField& f, ZAZ::CLastErrorSetter& lastError) {
                return WriteWholeTextW(f.GetEditableItemName(), buffer, size, lastError);
            });
    });
}

QLX_EXPORT size_t QlxPdfForms_ComboBox_GetEditableItemNameA(TQlxPdfForms_ComboBox* field, char* buffer,
                                                            size_t size) {
    return Barrier([&]() -> size_t {
        return ReadKind<CComboBoxField>(field, size_t{0},
                                        [&](const CComboBoxField& f, ZAZ::CLastErrorSetter&) {
                                            return WriteTextA(f.GetEditableItemName(), buffer, size);
                                        });
    });
}

QLX_EXPORT bool QlxPdfForms_ComboBox_SetEditableItemNameW(TQlxPdfForms_ComboBox* field,
                                                          const unsigned short* text) {
    return Barrier([&]() -> bool {
        return ChangeKind<CComboBoxField>(
            field, eGuardBoth, [text](CComboBoxField& f, ZAZ::CLastErrorSetter& lastError) {
                if (f.FlagIsClear(CWidgetAnnotation::eEdit))
                    return Refused(lastError, QLX_ERROR_ILLEGAL_STATE, kNoEditableItem.units);
                f.SetEditableItemName(text);
                return true;
            });
    });
}

QLX_EXPORT bool QlxPdfForms_ComboBox_SetEditableItemNameA(TQlxPdfForms_ComboBox* field, const char* text) {
    return Barrier(
        [&]() -> bool { return QlxPdfForms_ComboBox_SetEditableItemNameW(field, CWideArgument(text)); });
}
