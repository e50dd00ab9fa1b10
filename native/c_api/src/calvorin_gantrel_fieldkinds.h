// What the exports of the terminal field kinds share: the checks every
// reader and setter of a field makes, and the handles of radio buttons,
// radio-button lists, choice items and choice-item lists.
#pragma once

#include <cstdint>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_forms.h"
#include "calvorin_gantrel_handles.h"
#include "calvorin_gantrel_text.h"
#include "zidive/forms/pdfbuttonfield.h"
#include "zidive/forms/pdfchoicefield.h"
#include "zidive/forms/pdftextfield.h"

// What a setter tests of the field before it changes it, beyond the handle
// and the document's writability.
enum TFieldGuard : unsigned {
    eGuardNone = 0,
    eGuardReadOnly = 1,  // refuses a field with the read-only flag
    eGuardWidgets = 2,   // refuses a field with a widget
    eGuardBoth = eGuardReadOnly | eGuardWidgets,
};

// The core field of kind Core that a field-node handle holds; null for an
// unusable handle and for a node of another kind, which is never misread.
template <class Core, class H>
Core* KindOf(H* handle) {
    if (!IsUsableHandle(handle)) return nullptr;
    return dynamic_cast<Core*>(handle->m_pNode.Get());
}

// Whether field passes the guards; refused with code 2 and the guard's
// text otherwise.
bool PassesGuards(const PDF::CTerminalFormField& field, unsigned guards, ZAZ::CLastErrorSetter& lastError);

// Runs read on the field of kind Core (given as Core&) and answers what it
// answers; failure with code 2 for an unusable handle.
template <class Core, class R, class H, class F>
R ReadKind(H* handle, R failure, F&& read) {
    ZAZ::CLastErrorSetter lastError;
    Core* field = KindOf<Core>(handle);
    if (field == nullptr) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return failure;
    }
    return read(*field, lastError);
}

// Runs change on the field of kind Core once the handle, the document's
// writability and the guards pass; false with the failure stored otherwise.
template <class Core, class H, class F>
bool ChangeKind(H* handle, unsigned guards, F&& change) {
    ZAZ::CLastErrorSetter lastError;
    Core* field = KindOf<Core>(handle);
    if (field == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
    if (!IsFormWritable(*handle->m_pDocument, QLX_ERROR_NOT_SUPPORTED, lastError) ||
        !PassesGuards(*field, guards, lastError))
        return false;
    return change(*field, lastError);
}

// A flag of a field of kind Core, false with code 2 for an unusable handle.
template <class Core, class H>
bool GetFlag(H* handle, PDF::CWidgetAnnotation::TFieldFlag flag) {
    return ReadKind<Core>(
        handle, false, [flag](const Core& field, ZAZ::CLastErrorSetter&) { return field.FlagIsSet(flag); });
}

// Sets or clears a flag through the field's own operations.
template <class Core, class H>
bool ChangeFlag(H* handle, unsigned guards, PDF::CWidgetAnnotation::TFieldFlag flag, bool set) {
    return ChangeKind<Core>(handle, guards, [flag, set](Core& field, ZAZ::CLastErrorSetter&) {
        if (set)
            field.SetFlag(flag);
        else
            field.ClearFlag(flag);
        return true;
    });
}

// A W result whose buffer must hold the whole text: too small a buffer is
// refused with code 3; an absent text (null) gives 0 with code 0.
std::size_t WriteWholeTextW(const unsigned short* text, unsigned short* buffer, std::size_t size,
                            ZAZ::CLastErrorSetter& lastError);

// A button of a radio-button group. The handle holds the group too, as the
// button refers to it without holding it. Its validity is its document's,
// whether it holds a button or not: the functions on buttons refuse one
// without (code 2).
struct TQlxPdfForms_RadioButton : CDocumentChild {
    TQlxPdfForms_RadioButton(TQlxPdf_Document* document, PDF::CRadioButtonField* group,
                             PDF::CRadioButton* button)
        : CDocumentChild(document), m_pGroup(group), m_pButton(button) {}

    bool OnIsValid() const override { return IsDocumentOpen(); }
    bool DoClose() override;
    // Of the button's address.
    std::uint32_t GetHashCode() const override;
    bool Equals(CApiObject* other) override { return EqualsAs(this, other); }
    bool IsEqualTo(TQlxPdfForms_RadioButton* other) { return other->m_pButton == m_pButton; }

    ZAZ::CObjectPtr<PDF::CRadioButtonField> m_pGroup;
    ZAZ::CObjectPtr<PDF::CRadioButton> m_pButton;
};

// The buttons of a group, as the group holds them at each call.
struct TQlxPdfForms_RadioButtonList : TModelChild<TQlxPdfForms_RadioButtonList> {
    TQlxPdfForms_RadioButtonList(TQlxPdf_Document* document, PDF::CRadioButtonField* group)
        : TModelChild(document), m_pGroup(group) {}

    ZAZ::CObjectPtr<PDF::CRadioButtonField> m_pGroup;
    static constexpr std::tuple kHeld{&TQlxPdfForms_RadioButtonList::m_pGroup};
};

// An item of a choice field. The handle holds the field too, as the item
// refers to it without holding it.
struct TQlxPdfForms_ChoiceItem : TComparedModelChild<TQlxPdfForms_ChoiceItem> {
    TQlxPdfForms_ChoiceItem(TQlxPdf_Document* document, PDF::CChoiceItem* item)
        : TComparedModelChild(document), m_pField(item->GetChoiceField()), m_pItem(item) {}

    ZAZ::CObjectPtr<PDF::CChoiceField> m_pField;
    ZAZ::CObjectPtr<PDF::CChoiceItem> m_pItem;
    static constexpr std::tuple kHeld{&TQlxPdfForms_ChoiceItem::m_pItem, &TQlxPdfForms_ChoiceItem::m_pField};
};

// Either every item of a choice field (read only through the list) or the
// chosen items of a list box (changeable through it), as the field holds
// them at each call.
struct TQlxPdfForms_ChoiceItemList : TModelChild<TQlxPdfForms_ChoiceItemList> {
    // The items of field, or the chosen items of chosenOf when given (field
    // is then that list box).
    TQlxPdfForms_ChoiceItemList(TQlxPdf_Document* document, PDF::CChoiceField* field,
                                PDF::CListBoxField* chosenOf = nullptr)
        : TModelChild(document), m_pField(field), m_pChosenOf(chosenOf) {}

    // The items the list shows.
    const PDF::TChoiceItems& GetItems() const {
        return m_pChosenOf != nullptr ? m_pChosenOf->GetChosenItems() : m_pField->GetChoiceItems();
    }

    ZAZ::CObjectPtr<PDF::CChoiceField> m_pField;
    // The list box whose chosen items the list shows; null for an item list.
    ZAZ::CObjectPtr<PDF::CListBoxField> m_pChosenOf;
    static constexpr std::tuple kHeld{&TQlxPdfForms_ChoiceItemList::m_pField,
                                      &TQlxPdfForms_ChoiceItemList::m_pChosenOf};
};
