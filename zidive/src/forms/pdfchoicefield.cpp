// List boxes, combo boxes and their items.
#include "zidive/forms/pdfchoicefield.h"

#include <algorithm>
#include <climits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "forms/pdfformtext.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

constexpr const char* kValueNotFound = "Selected item in choice field not found in Opt array.";

std::u16string Key(const unsigned short* text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

std::u16string Key(const TFieldText& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(static_cast<const unsigned short*>(text)),
                          text.size());
}

// The elements of a V array by their text, taken one at a time by the items
// of I, so that each item matches an element of its own; an element is
// found by hashing, not by a scan of V per item.
class CUnmatchedValues {
public:
    explicit CUnmatchedValues(const CObjectPtr& values) : m_nLeft(values->GetSize()) {
        for (int index = 0; index < values->GetSize(); ++index)
            m_positions[Key(FieldText(values->GetAt(index)))].first.push_back(index);
    }

    // The first element left whose text is the item's export name or its
    // display name; false when there is none.
    bool Take(const CChoiceItem& item) {
        TList* best = nullptr;
        for (const unsigned short* name : {item.GetExportName(), item.GetDisplayName()}) {
            if (name == nullptr) continue;
            const auto found = m_positions.find(Key(name));
            if (found == m_positions.end() || found->second.second == found->second.first.size()) continue;
            if (best == nullptr || Front(found->second) < Front(*best)) best = &found->second;
        }
        if (best == nullptr) return false;
        ++best->second;
        --m_nLeft;
        return true;
    }
    bool AllTaken() const { return m_nLeft == 0; }

private:
    // The positions of one text in V order, and how many are taken.
    using TList = std::pair<std::vector<int>, std::size_t>;
    static int Front(const TList& list) { return list.first[list.second]; }

    std::unordered_map<std::u16string, TList> m_positions;
    int m_nLeft;
};

}  // namespace

// ------------------------------------------------------------------ item

CChoiceItem::CChoiceItem(CChoiceField* field, int index, const unsigned short* displayName,
                         const unsigned short* exportName)
    : m_pField(field), m_nIndex(index), m_displayName(displayName), m_exportName(exportName) {}

CChoiceItem::CChoiceItem(CChoiceField* field, const CChoiceItem& source)
    : m_pField(field),
      m_nIndex(source.m_nIndex),
      m_displayName(source.m_displayName),
      m_exportName(source.m_exportName) {}

const unsigned short* CChoiceItem::GetExportName() const {
    return m_exportName.empty() ? nullptr : static_cast<const unsigned short*>(m_exportName);
}

void CChoiceItem::SetName(TFieldText& name, const unsigned short* text) {
    if (ReplaceText(name, text) && m_pField != nullptr) m_pField->ChoiceItemIsModified();
}

bool CChoiceItem::operator==(const CChoiceItem& other) const {
    return m_pField != nullptr && m_pField == other.m_pField && m_nIndex == other.m_nIndex;
}

bool CChoiceItem::AddToChoiceField(CChoiceField* field, int index) {
    if (m_pField != nullptr) return false;
    m_pField = field;
    m_nIndex = index;
    return true;
}

void CChoiceItem::RemoveFromChoiceField() {
    m_pField = nullptr;
    m_nIndex = -1;
}

void CChoiceItem::ShiftIndex(int delta) {
    m_nIndex = static_cast<int>(
        std::clamp(static_cast<long long>(m_nIndex) + delta, 0LL, static_cast<long long>(INT_MAX)));
}

// ------------------------------------------------------------------ choice field

CChoiceField::CChoiceField(CDocument* document, const CChoiceField& source)
    : CTerminalFormField(document, source) {
    for (int index = 0; index < source.m_aItems.size(); ++index) {
        const ZAZ::CObjectPtr<CChoiceItem> copy(new CChoiceItem(this, *source.m_aItems[index]));
        m_aItems.Add(copy.Get());
    }
}

// Only the own Opt counts. A pair gives the export name and the display
// name; anything else is a display name, and a value that is no string an
// empty one.
bool CChoiceField::Load() {
    if (!CTerminalFormField::Load()) return false;
    const CObjectPtr options = GetObject()->GetEntry("Opt");
    const int count = IsArray(options) ? options->GetSize() : 0;
    for (int index = 0; index < count; ++index) {
        const CObjectPtr option = options->GetAt(index);
        const bool pair = IsArray(option) && option->GetSize() == 2;
        const TFieldText display = FieldText(pair ? option->GetAt(1) : option);
        const TFieldText exported = pair ? FieldText(option->GetAt(0)) : TFieldText();
        const ZAZ::CObjectPtr<CChoiceItem> item(new CChoiceItem(this, index, display, exported));
        m_aItems.Add(item.Get());
    }
    return true;
}

PDF::CObject* CChoiceField::Commit() {
    PDF::CObject* dictionary = GetObject();
    if (dictionary == nullptr || !IsModified()) return dictionary;
    dictionary->AddEntry("FT", new CNameObject("Ch"));
    if (m_aItems.size() == 0) {
        dictionary->DeleteEntry("Opt");
    } else {
        const CObjectPtr options = new CArrayObject();
        for (int index = 0; index < m_aItems.size(); ++index) {
            const CChoiceItem* item = m_aItems[index];
            const CObjectPtr display = FieldTextObject(TFieldText(item->GetDisplayName()));
            if (item->GetExportName() == nullptr) {
                options->Add(display);
                continue;
            }
            const CObjectPtr pair = new CArrayObject();
            pair->Add(FieldTextObject(TFieldText(item->GetExportName())));
            pair->Add(display);
            options->Add(pair);
        }
        dictionary->AddEntry("Opt", options);
    }
    return CTerminalFormField::Commit();
}

CChoiceItem* CChoiceField::AddNewChoiceItem(const unsigned short* displayName,
                                            const unsigned short* exportName) {
    const ZAZ::CObjectPtr<CChoiceItem> item(new CChoiceItem(this, m_aItems.size(), displayName, exportName));
    m_aItems.Add(item.Get());
    MarkChanged();
    return item.Get();
}

// An item's index is its position unless a caller moved it.
int CChoiceField::PositionOf(const CChoiceItem* item) const {
    if (item == nullptr) return -1;
    if (m_aItems[item->GetIndex()] == item) return item->GetIndex();
    return m_aItems.Find(const_cast<CChoiceItem*>(item));
}

CChoiceItem* CChoiceField::FirstItemOfValue(const TFieldText& text) const {
    for (int index = 0; index < m_aItems.size(); ++index)
        if (m_aItems[index]->GetValue() == text) return m_aItems[index];
    return nullptr;
}

// ------------------------------------------------------------------ list box

CListBoxField::CListBoxField(CDocument* document) : CChoiceField(document) {
    SetModified(true);
    Commit();
}

// The copy starts at the first item: the source's top index is not taken.
CListBoxField::CListBoxField(CDocument* document, const CListBoxField& source)
    : CChoiceField(document, source) {
    for (int index = 0; index < source.m_aChosen.size(); ++index) {
        const int position = source.PositionOf(source.m_aChosen[index]);
        if (position >= 0) Choose(GetChoiceItems()[position]);
    }
    SetModified(true);
    Commit();
}

bool CListBoxField::Load() {
    if (!CChoiceField::Load()) return false;
    LoadChosenItems();
    if (const CObjectPtr top = GetObject()->GetEntry("TI"); top != nullptr) m_nTopIndex = IntegerOf(top);
    if (m_aChosen.size() > 1 && FlagIsClear(CWidgetAnnotation::eMultiSelect)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "More than one selected item in choice field but MultiSelect field flag is not set.");
        SetFlag(CWidgetAnnotation::eMultiSelect);
    } else {
        SetModified(false);
    }
    return true;
}

// Only the own V and I count. A V array is matched through I when I has as
// many entries, else by name: I is optional in the files of many
// producers, and viewers show the V values of such a field as chosen, so
// that choosing nothing would lose them at the next commit.
void CListBoxField::LoadChosenItems() {
    const CObjectPtr values = GetObject()->GetEntry("V");
    if (values == nullptr) return;
    if (values->IsString()) {
        CChoiceItem* item = FirstItemOfValue(FieldText(values));
        if (item != nullptr)
            Choose(item);
        else
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "{}", kValueNotFound);
        return;
    }
    if (!values->IsArray()) return;
    const CObjectPtr positions = GetObject()->GetEntry("I");
    if (IsArray(positions) && positions->GetSize() == values->GetSize() &&
        ChooseByPositions(values, positions))
        return;
    ChooseByName(values);
}

// The items at the valid positions of I, in ascending order, when each of
// them matches an element of V of its own and no element is left over. An
// element left over once every item matched (as some entries of I were out
// of range) sends the field to the match by name, which takes every V
// value an item has.
bool CListBoxField::ChooseByPositions(const CObjectPtr& values, const CObjectPtr& positions) {
    const TChoiceItems& items = GetChoiceItems();
    std::vector<int> chosen;
    for (int index = 0; index < positions->GetSize(); ++index) {
        const CObjectPtr position = positions->GetAt(index);
        const int at = IsInteger(position) ? position->GetIntegerValue() : -1;
        if (at < 0 || at >= items.size()) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Index in I exceeds length of Opt array.");
            continue;
        }
        chosen.push_back(at);
    }
    std::sort(chosen.begin(), chosen.end());
    CUnmatchedValues unmatched(values);
    for (const int at : chosen)
        if (!unmatched.Take(*items[at])) return false;
    if (!unmatched.AllTaken()) return false;
    for (const int at : chosen) Choose(items[at]);
    return true;
}

// For every element of V in order, the first item of its value.
void CListBoxField::ChooseByName(const CObjectPtr& values) {
    const TChoiceItems& items = GetChoiceItems();
    std::unordered_map<std::u16string, CChoiceItem*> firstOfValue;
    for (int index = 0; index < items.size(); ++index)
        firstOfValue.try_emplace(Key(items[index]->GetValue()), items[index]);
    for (int index = 0; index < values->GetSize(); ++index) {
        const auto found = firstOfValue.find(Key(FieldText(values->GetAt(index))));
        if (found != firstOfValue.end())
            Choose(found->second);
        else
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "{}", kValueNotFound);
    }
}

bool CListBoxField::Choose(CChoiceItem* item) {
    if (item == nullptr || !m_chosen.insert(item).second) return false;
    m_aChosen.Add(item);
    return true;
}

bool CListBoxField::AppendChosenItem(CChoiceItem* item) {
    if (!Choose(item)) return false;
    MarkChanged();
    return true;
}

bool CListBoxField::RemoveChosenItem(int index) {
    if (index < 0 || index >= m_aChosen.size()) return false;
    m_chosen.erase(m_aChosen[index]);
    m_aChosen.Delete(index);
    MarkChanged();
    return true;
}

void CListBoxField::ClearChosenItems() {
    if (m_aChosen.size() == 0) return;
    m_aChosen.Clear();
    m_chosen.clear();
    MarkChanged();
}

PDF::CObject* CListBoxField::Commit() {
    PDF::CObject* dictionary = GetObject();
    if (dictionary == nullptr || !IsModified()) return dictionary;
    if (GetChoiceItems().size() == 0) {
        dictionary->DeleteEntry("TI");
        dictionary->DeleteEntry("I");
    } else {
        if (m_nTopIndex != 0) dictionary->AddEntry("TI", new CIntegerObject(m_nTopIndex));
        WriteChosenItems(*dictionary);
    }
    return CChoiceField::Commit();
}

// V is an array also for a single item, with I beside it.
void CListBoxField::WriteChosenItems(PDF::CObject& dictionary) const {
    if (m_aChosen.size() == 0) {
        dictionary.DeleteEntry("V");
        dictionary.DeleteEntry("I");
        return;
    }
    const CObjectPtr values = new CArrayObject(), positions = new CArrayObject();
    for (int index = 0; index < m_aChosen.size(); ++index) {
        const CChoiceItem* item = m_aChosen[index];
        const int position = PositionOf(item);
        if (position < 0) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Choice item not found while storing list box field.");
            continue;
        }
        values->Add(FieldTextObject(item->GetValue()));
        positions->Add(new CIntegerObject(position));
    }
    dictionary.AddEntry("V", values);
    dictionary.AddEntry("I", positions);
}

// ------------------------------------------------------------------ combo box

CComboBoxField::CComboBoxField(CDocument* document) : CChoiceField(document) {
    if (FlagIsClear(CWidgetAnnotation::eCombo)) SetFlag(CWidgetAnnotation::eCombo);
    SetModified(true);
    Commit();
}

CComboBoxField::CComboBoxField(CDocument* document, const CComboBoxField& source)
    : CChoiceField(document, source), m_editable(source.m_editable) {
    const int position = source.PositionOf(source.m_pChosen);
    if (position >= 0) m_pChosen = GetChoiceItems()[position];
    SetModified(true);
    Commit();
}

// A V that is no text string (a name, say) fails the load: the tree then
// keeps the field's dictionary in its place in the file, unread.
bool CComboBoxField::Load() {
    if (!CChoiceField::Load()) return false;
    CObjectPtr value = GetObject()->GetEntry("V");
    if (IsArray(value) && value->GetSize() == 1) value = value->GetAt(0);
    if (value != nullptr && !value->IsString()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Choice field's ComboBox flag is set but V does not contain a text string");
        return false;
    }
    if (value != nullptr) {
        const TFieldText text = FieldText(value);
        m_pChosen = FirstItemOfValue(text);
        if (m_pChosen == nullptr) m_editable = text;
    }
    SetModified(false);
    return true;
}

PDF::CObject* CComboBoxField::Commit() {
    PDF::CObject* dictionary = GetObject();
    if (dictionary == nullptr || !IsModified()) return dictionary;
    if (m_pChosen != nullptr)
        dictionary->AddEntry("V", FieldTextObject(m_pChosen->GetValue()));
    else if (!m_editable.empty())
        dictionary->AddEntry("V", FieldTextObject(m_editable));
    else
        dictionary->AddEntry("V", CObjectPtr());
    return CChoiceField::Commit();
}

bool CComboBoxField::SetChosenItem(CChoiceItem* item) {
    if (item != nullptr && PositionOf(item) < 0) return false;
    m_editable = TFieldText();
    m_pChosen = item;
    MarkChanged();
    return true;
}

const unsigned short* CComboBoxField::GetEditableItemName() const {
    return m_pChosen != nullptr ? nullptr : static_cast<const unsigned short*>(m_editable);
}

void CComboBoxField::SetEditableItemName(const unsigned short* text) {
    if (FlagIsClear(CWidgetAnnotation::eEdit)) return;
    const bool unchosen = std::exchange(m_pChosen, nullptr) != nullptr;
    const bool changed = ReplaceText(m_editable, text);
    if (unchosen || changed) MarkChanged();
}

void CComboBoxField::SetEditableItem(bool editable) {
    if (FlagIsSet(CWidgetAnnotation::eEdit) == editable) return;
    if (editable) {
        SetFlag(CWidgetAnnotation::eEdit);
    } else {
        ClearFlag(CWidgetAnnotation::eEdit);
        m_editable = TFieldText();
    }
    SetModified(true);
}

}  // namespace PDF
