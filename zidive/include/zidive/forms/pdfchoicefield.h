// Choice fields (FT Ch): list boxes and combo boxes, which offer the items
// of Opt, each with a display name and an optional export name. The value
// of an item, what V holds and what a load matches V against, is its export
// name when it has one, else its display name.
//
// Items are made by the load, by AddNewChoiceItem and by copies, and are
// never removed from a field: their index is their position, and what a
// field has chosen refers to them by pointer. A list box may choose several
// items and remembers its first visible one (TI); a combo box chooses at
// most one, or holds a free text when it is editable. Setters change
// members only; Commit writes Opt, V and, for list boxes, I and TI.
#pragma once

#include <unordered_set>

#include "radeze/bseobject.h"
#include "zidive/forms/pdfformfield.h"

namespace PDF {

class CChoiceField;

class CChoiceItem : public ZAZ::CObject {
public:
    // Null names give empty ones.
    CChoiceItem(CChoiceField* field, int index, const unsigned short* displayName,
                const unsigned short* exportName);
    // source's index and names under field.
    CChoiceItem(CChoiceField* field, const CChoiceItem& source);

    // Null when detached.
    CChoiceField* GetChoiceField() const { return m_pField; }
    // -1 when detached.
    int GetIndex() const { return m_nIndex; }
    // Never null.
    const unsigned short* GetDisplayName() const { return m_displayName; }
    // Null when empty.
    const unsigned short* GetExportName() const;
    // The export name when it has one, else the display name.
    const TFieldText& GetValue() const { return m_exportName.empty() ? m_displayName : m_exportName; }
    // Null clears the name. A change marks the owning field modified and in
    // need of new appearances.
    void SetDisplayName(const unsigned short* name) { SetName(m_displayName, name); }
    void SetExportName(const unsigned short* name) { SetName(m_exportName, name); }

    // The same field (not null) and the same index.
    bool operator==(const CChoiceItem& other) const;

    // These three keep the item's own field and index only; the field's
    // list of items is the caller's. False when the item has a field.
    bool AddToChoiceField(CChoiceField* field, int index);
    void RemoveFromChoiceField();
    // The index moves by delta, and not below 0.
    void ShiftIndex(int delta);

private:
    void SetName(TFieldText& name, const unsigned short* text);

    CChoiceField* m_pField;  // the owner, not referenced
    int m_nIndex;
    TFieldText m_displayName;
    TFieldText m_exportName;
};

using TChoiceItems = ZAZ::CObjectArray<CChoiceItem*>;

// What list boxes and combo boxes share: the items and the font size.
class CChoiceField : public CTerminalFormField {
public:
    CChoiceField(CSubForm* parent, PDF::CObject* dictionary) : CTerminalFormField(parent, dictionary) {}
    explicit CChoiceField(CDocument* document) : CTerminalFormField(document) {}
    // A copy into document with a copy of every item of source, in order.
    CChoiceField(CDocument* document, const CChoiceField& source);

    // The widgets, then the items of the own Opt. The kinds clear the
    // modified flag.
    bool Load() override;
    // FT Ch and Opt (removed without items), then the terminal field's
    // entries.
    PDF::CObject* Commit() override;

    // The items in Opt order (borrowed).
    const TChoiceItems& GetChoiceItems() const { return m_aItems; }
    // A new item at the end, held by the field.
    CChoiceItem* AddNewChoiceItem(const unsigned short* displayName, const unsigned short* exportName);
    // What an item calls when its names change.
    void ChoiceItemIsModified() { MarkChanged(); }
    // The size of the own DA; 0 for a field that only inherits one.
    double GetFontSize() const { return GetOwnFontSize(); }
    // As for text fields: false, with nothing changed, for a negative or
    // non-finite size and when no default font can be had.
    bool SetFontSize(double size) { return SetOwnFontSize(size); }

protected:
    // The position of item among the items, or -1 when it is none of them.
    int PositionOf(const CChoiceItem* item) const;
    // The first item whose value is text, or null.
    CChoiceItem* FirstItemOfValue(const TFieldText& text) const;

private:
    TChoiceItems m_aItems;
};

class CListBoxField : public CChoiceField {
public:
    CListBoxField(CSubForm* parent, PDF::CObject* dictionary) : CChoiceField(parent, dictionary) {}
    // A new list box of document, committed at once.
    explicit CListBoxField(CDocument* document);
    // A copy into document that chooses the copies of source's chosen
    // items; it starts at top index 0 whatever source shows, and is
    // committed at once.
    CListBoxField(CDocument* document, const CListBoxField& source);

    int GetFieldType() const override { return eFormListBox; }
    // The items, then the chosen ones from V and I, and TI. A list box found
    // with several chosen items gets the MultiSelect flag and stays modified,
    // so that the next Commit writes it.
    bool Load() override;
    // TI (when not 0), V and I as arrays, also for one chosen item; without
    // items TI and I are removed and V is left as it is.
    PDF::CObject* Commit() override;

    int GetTopIndex() const { return m_nTopIndex; }
    // In the order chosen (borrowed).
    const TChoiceItems& GetChosenItems() const { return m_aChosen; }
    // False for null and for an item chosen already. Whether the item is
    // one of this field's is the caller's check: Commit leaves out, logged,
    // a chosen item that is not.
    bool AppendChosenItem(CChoiceItem* item);
    // Removes the entry at index of the chosen items; false outside them.
    // Items and the top index stay as they are.
    bool RemoveChosenItem(int index);
    void ClearChosenItems();

private:
    void LoadChosenItems();
    bool ChooseByPositions(const CObjectPtr& values, const CObjectPtr& positions);
    void ChooseByName(const CObjectPtr& values);
    // Appends item unless it is null or chosen already; marks nothing.
    bool Choose(CChoiceItem* item);
    void WriteChosenItems(PDF::CObject& dictionary) const;

    int m_nTopIndex = 0;
    TChoiceItems m_aChosen;
    // The members of m_aChosen, so that a duplicate is found at once.
    std::unordered_set<const CChoiceItem*> m_chosen;
};

class CComboBoxField : public CChoiceField {
public:
    CComboBoxField(CSubForm* parent, PDF::CObject* dictionary) : CChoiceField(parent, dictionary) {}
    // A new combo box of document with the Combo flag, committed at once.
    explicit CComboBoxField(CDocument* document);
    // A copy into document with source's text and the copy of its chosen
    // item, committed at once.
    CComboBoxField(CDocument* document, const CComboBoxField& source);

    int GetFieldType() const override { return eFormComboBox; }
    // The items, then V (a text string, or an array of one): the first item
    // of that value, else V as the free text. Any other V fails the load.
    bool Load() override;
    // V: the chosen item's value, else a non-empty free text, else null.
    PDF::CObject* Commit() override;

    // Null when none is chosen.
    CChoiceItem* GetChosenItem() const { return m_pChosen; }
    // Null chooses none; false for an item that is not one of this field's.
    // Empties the free text.
    bool SetChosenItem(CChoiceItem* item);
    // Null while an item is chosen, else the free text (perhaps empty).
    const unsigned short* GetEditableItemName() const;
    // Nothing without the Edit flag; else no item is chosen and the free
    // text becomes text (null: empty).
    void SetEditableItemName(const unsigned short* text);
    // Sets or clears the Edit flag; clearing it empties the free text.
    void SetEditableItem(bool editable);

private:
    CChoiceItem* m_pChosen = nullptr;  // one of the items, which hold it
    TFieldText m_editable;
};

}  // namespace PDF
