/*
 * Keeps form fields as a tree of records, each tied to a field dictionary, with tables per level
 * that find a record by name, by object number or by the base of a suffixed name. Adding a record
 * to a level fills those tables, and the choice of a new field name reads them, so a record needs
 * its name and dictionary before it is added. The tree reaches the dictionaries through Store,
 * which also unlocks and stores them, or through Link, which just sets their entries. Both walk
 * down from a record to its kids and rebuild /Kids with the widgets first and the kid fields after
 * them.
 */
#include "zidive/pdfcopy/pdfsplmrgfields.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_set>

#include "object/pdfvalueaccess.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"

namespace PDF {

namespace {

// Output field dictionaries go into this object-stream category.
constexpr TObjStmCategory kFieldCategory = 9;

// Compares the text: without it the binary search would order the keys by address.
bool KeyLess(const char* a, const char* b) {
    return std::strcmp(a, b) < 0;
}

// Stops at the terminating zero; a null pointer gives an empty string.
std::u16string Units(const unsigned short* text) {
    std::u16string units;
    for (; text != nullptr && *text != 0; ++text) units.push_back(static_cast<char16_t>(*text));
    return units;
}

// A name as the field tables compare it: its text, or for bytes that decode
// to no text (a damaged or hostile /T) the bytes themselves behind a unit no
// text holds. Such names then stay apart from each other and from every
// text, and a suffix added to one changes its key: with one key for all of
// them, every candidate of a rename was taken and each rename tried them all.
std::u16string Key(const CTextString& name) {
    // An empty name keeps an empty key, and the marker unit is for names that have bytes but no
    // text.
    std::u16string key = Units(name);
    if (!key.empty() || name.IsEmpty()) return key;
    key.push_back(u'\uFFFF');
    // The cast keeps bytes above 0x7F from being sign-extended: 0x80 becomes unit 0x0080, not
    // 0xFF80.
    for (const char byte : name.ToStringView()) key.push_back(static_cast<unsigned char>(byte));
    return key;
}

// A name of the form base[n]: its base and n. Suffixes of more digits than
// a rename makes are no candidates.
bool SplitSuffix(const std::u16string& name, std::u16string& base, long long& number) {
    // Nine digits also keep the sum below far inside the range of long long.
    constexpr std::size_t kMaxDigits = 9;
    if (name.size() < 3 || name.back() != u']') return false;
    const std::size_t open = name.rfind(u'[');
    // For "Name[12]" the size is 8 and open is 4, so digits is 2, number becomes 12 and base
    // "Name". The closing bracket is already checked, so the subtraction cannot go below zero;
    // "a[]" gives 0 and is refused.
    const std::size_t digits = open == std::u16string::npos ? 0 : name.size() - open - 2;
    if (digits == 0 || digits > kMaxDigits) return false;
    number = 0;
    for (std::size_t index = open + 1; index + 1 < name.size(); ++index) {
        if (name[index] < u'0' || name[index] > u'9') return false;
        number = number * 10 + (name[index] - u'0');
    }
    base = name.substr(0, open);
    return true;
}

// True just for part 1 of PDF/A with an output intent that is not RGB. Store then drops /C from
// widgets.
bool IsPDFA1WithoutRGB(CDocument* document) {
    if (document == nullptr) return false;
    const CCompliance& compliance = document->GetCompliance();
    if (!compliance.IsPDFA() || compliance.GetPart() != 1) return false;
    // The colour space is read on the next line, so the intent has to be determined first.
    if (!document->IsOutputIntentDetermined()) document->DetermineOutputIntent();
    return document->GetOutputIntentColorSpace() != CDocument::eOutputIntentRGB;
}

}  // namespace

// Must stay in strcmp order, capitals before small letters ("FT" before "Ff"), because
// IsNecessarilyFieldKey searches it by halves. Split moves exactly these entries, so a key added
// here also leaves the widget there.
const char* const g_szNecessarilyFieldKeys[13] = {"AA",     "DV", "FT", "Ff", "I",  "Kids", "Opt",
                                                  "Parent", "RV", "T",  "TI", "TU", "V"};

// Addresses are even; numbers are made odd.
std::uintptr_t FieldNodeKey(PDF::CObject* node) {
    // Object 5 gives key 11, whichever CObject stands for it. An object without a number is known
    // by its address, so it must stay alive as long as its key is in use.
    const int number = node->GetObjNumber();
    return number > 0 ? (static_cast<std::uintptr_t>(number) << 1) | 1
                      : reinterpret_cast<std::uintptr_t>(node);
}

bool IsNecessarilyFieldKey(const char* key) {
    return key != nullptr && std::binary_search(std::begin(g_szNecessarilyFieldKeys),
                                                std::end(g_szNecessarilyFieldKeys), key, KeyLess);
}

// ------------------------------------------------------------ records

CFormFieldSplMrg::CFormFieldSplMrg(PDF::CObject* dictionary, const CString* name) {
    if (dictionary != nullptr) Load(dictionary, name);
}

CFormFieldSplMrg::~CFormFieldSplMrg() = default;

// A given name takes precedence over the dictionary's /T. The lock taken here is released in
// Store.
bool CFormFieldSplMrg::Load(PDF::CObject* dictionary, const CString* name) {
    CSemanticObject::Load(dictionary);
    if (name != nullptr) {
        m_name = *name;
    } else {
        m_name = StringOf(Entry(CObjectPtr(dictionary), "T"));
        SetModified(false);
    }
    m_kids = new CFormFieldArray();
    m_widgets = nullptr;
    if (dictionary != nullptr) dictionary->Lock();
    return true;
}

// Judged by kid records, not by /Kids: a field whose kids are all widgets is still terminal.
bool CFormFieldSplMrg::IsTerminal() const {
    return m_kids == nullptr || m_kids->IsEmpty();
}

bool CFormFieldSplMrg::IsWidget() const {
    return NameIs(Entry(CObjectPtr(GetObject()), "Subtype"), "Widget");
}

const char* CFormFieldSplMrg::GetFieldType() const {
    return NameOf(Entry(CObjectPtr(GetObject()), "FT"));
}

CObjectPtr CFormFieldSplMrg::GetValue() const {
    return Entry(CObjectPtr(GetObject()), "V");
}

CObjectPtr CFormFieldSplMrg::GetDefaultValue() const {
    return Entry(CObjectPtr(GetObject()), "DV");
}

// The merged dictionary old stays the widget; a new dictionary takes its
// field keys and becomes the record's, with old as its first kid.
void CFormFieldSplMrg::Split(const CObjectPtr& old, const CObjectPtr& kids) {
    // With T, FT, V and Rect in old, the new field ends up with T, FT, V and Kids [old], and old
    // keeps Rect and gains Parent. If no object can be created, nothing has been moved yet.
    CFile* file = old->GetFile();
    CObjectPtr field = file != nullptr ? file->CreateObject(0, 0, kFieldCategory) : CObjectPtr();
    if (field == nullptr) return;
    field->SetValueObject(CObjectPtr(new CDictionaryObject()));
    field->Lock();
    for (const char* key : g_szNecessarilyFieldKeys) {
        const CObjectPtr value = old->GetEntry(key);
        if (value == nullptr) continue;
        field->AddEntry(key, value);
        old->DeleteEntry(key);
    }
    kids->Add(old);
    // Has to follow the loop: old's former Parent must first move to the new field, and a Parent
    // set earlier would be moved along with it.
    old->AddEntry("Parent", field);
    field->AddEntry("Kids", kids);
    // The base class's Load is called on purpose: this class's own would discard the kid records
    // and read the name again.
    CSemanticObject::Load(field.Get());
}

bool CFormFieldSplMrg::AddWidget(PDF::CObject* widget) {
    const CObjectPtr dictionary(GetObject());
    if (dictionary == nullptr) return false;
    CObjectPtr kids = dictionary->GetEntry("Kids");
    if (!IsArray(kids)) {
        kids = new CArrayObject();
        dictionary->AddEntry("Kids", kids);
    }
    // A merged field and widget must be separated before a second widget can join it. Otherwise,
    // widget entries still held by a field without kids pass to its first widget.
    if (IsWidget()) {
        Split(dictionary, kids);
    } else if (kids->GetSize() == 0) {
        // The widget's own entries stay: the field's only fill its gaps.
        for (const char* key : g_szNecessarilyWidgetKeys) {
            const CObjectPtr value = dictionary->GetEntry(key);
            if (value == nullptr) continue;
            // Filled before the entry is deleted below.
            if (widget != nullptr && widget->GetEntry(key) == nullptr) widget->AddEntry(key, value);
            dictionary->DeleteEntry(key);
        }
    }
    if (widget != nullptr) {
        kids->Add(CObjectPtr(widget));
        // Asks for the object again, since after Split the record's dictionary is the new field
        // and no longer the one read at the top.
        widget->AddEntry("Parent", CObjectPtr(GetObject()));
        widget->Lock();
    }
    return true;
}

// Returns null just when the record has no dictionary and none can be created. A null parent
// leaves an existing /Parent alone.
PDF::CObject* CFormFieldSplMrg::Store(CDocument* document, PDF::CObject* parent) {
    CObjectPtr dictionary(GetObject());
    if (dictionary == nullptr) {
        CFile* file = document != nullptr ? document->GetFile() : nullptr;
        dictionary = file != nullptr ? file->CreateObject(0, 0, kFieldCategory) : CObjectPtr();
        if (dictionary == nullptr) return nullptr;
        dictionary->SetValueObject(CObjectPtr(new CDictionaryObject()));
        dictionary->Lock();
        CSemanticObject::Load(dictionary.Get());
    }
    if (parent != nullptr) dictionary->AddEntry("Parent", CObjectPtr(parent));
    // An unnamed field keeps what its copy holds.
    if (!m_name.IsEmpty()) dictionary->AddEntry("T", CObjectPtr(new CStringObject(m_name)));
    // The widgets, then the kid fields: a field may hold both, as a radio
    // group whose kids are widgets and a named field does.
    const bool dropColour = IsPDFA1WithoutRGB(document);
    // Read before SetKids puts the kid fields into /Kids as well.
    const CObjectPtr widgets = GetWidgets();
    const int count = IsArray(widgets) ? widgets->GetSize() : 0;
    for (int index = 0; index < count; ++index) {
        const CObjectPtr widget = widgets->GetAt(index);
        if (widget == nullptr) continue;
        // Removed before the widget is stored, so that the stored form lacks it.
        if (dropColour) widget->DeleteEntry("C");
        widget->Unlock();
        widget->Store(true);
    }
    // A terminal field keeps its /Kids untouched. If it has no widgets either, it may be its own
    // widget, so /C is dropped from the field itself.
    if (!IsTerminal())
        SetKids(widgets, m_kids->Store(document, dictionary.Get()));
    else if (count == 0 && dropColour)
        dictionary->DeleteEntry("C");
    dictionary->Unlock();
    SetModified(false);
    return dictionary.Get();
}

// Neither stores nor unlocks anything, and may be repeated with the same result.
void CFormFieldSplMrg::Link(PDF::CObject* parent) {
    const CObjectPtr dictionary(GetObject());
    if (dictionary == nullptr) return;
    if (parent != nullptr) dictionary->AddEntry("Parent", CObjectPtr(parent));
    if (!m_name.IsEmpty()) dictionary->AddEntry("T", CObjectPtr(new CStringObject(m_name)));
    if (IsTerminal()) return;
    // A record takes no widgets once it has kid records: what its /Kids
    // holds now are all it will have.
    if (m_widgets == nullptr) {
        m_widgets = dictionary->GetEntry("Kids");
        // An empty array rather than null, so that a later call does not take the kid fields in
        // /Kids for widgets.
        if (m_widgets == nullptr) m_widgets = new CArrayObject();
    }
    SetKids(m_widgets, m_kids->Link(dictionary.Get()));
}

// The kept array goes first because /Kids may already hold fields. With widgets w1, w2 and kid
// field f1, reading /Kids after Link would give w1, w2, f1, and f1 would be added twice.
CObjectPtr CFormFieldSplMrg::GetWidgets() const {
    return m_widgets != nullptr ? m_widgets : Entry(CObjectPtr(GetObject()), "Kids");
}

void CFormFieldSplMrg::SetKids(const CObjectPtr& widgets, const CObjectPtr& fields) {
    // Built anew, as widgets may be the array kept in m_widgets, which must not grow.
    const CObjectPtr kids(new CArrayObject());
    for (int index = 0; IsArray(widgets) && index < widgets->GetSize(); ++index)
        kids->Add(widgets->GetAt(index));
    for (int index = 0; index < fields->GetSize(); ++index) kids->Add(fields->GetAt(index));
    GetObject()->AddEntry("Kids", kids);
}

// ------------------------------------------------------------- levels

CFormFieldArray::~CFormFieldArray() {
    Clear();
}

CObjectPtr CFormFieldArray::Store(CDocument* document, PDF::CObject* parent) {
    SetModified(false);
    const CObjectPtr array(new CArrayObject());
    CSemanticObject::Load(array.Get());
    SetModified(false);
    for (const auto& record : m_records) {
        const CObjectPtr dictionary(record->Store(document, nullptr));
        if (dictionary == nullptr) continue;
        // Set before the dictionary is stored below, so the stored form includes it.
        if (parent != nullptr) dictionary->AddEntry("Parent", CObjectPtr(parent));
        array->Add(dictionary);
        dictionary->Store(true);
    }
    return array;
}

CObjectPtr CFormFieldArray::Link(PDF::CObject* parent) {
    const CObjectPtr array(new CArrayObject());
    for (const auto& record : m_records) {
        record->Link(parent);
        if (PDF::CObject* dictionary = record->GetObject()) array->Add(CObjectPtr(dictionary));
    }
    return array;
}

CFormFieldSplMrg* CFormFieldArray::FindFormField(const CTextString& name) const {
    if (name.IsEmpty()) return nullptr;
    const auto found = m_byName.find(Key(name));
    return found != m_byName.end() ? found->second : nullptr;
}

CFormFieldSplMrg* CFormFieldArray::FindFormField(const CObjectPtr& object) const {
    const int number = object != nullptr ? object->GetObjNumber() : 0;
    // Records whose dictionary has no number are entered under 0, so 0 identifies none of them.
    if (number == 0) return nullptr;
    const auto found = m_byNumber.find(number);
    return found != m_byNumber.end() ? found->second : nullptr;
}

// The tables take the name, number and type as they are now; a later change to the record does not
// move its entries.
void CFormFieldArray::Add(CFormFieldSplMrg* record) {
    if (record == nullptr) return;
    SetModified(true);
    m_records.emplace_back(record);
    const std::u16string name = Key(record->GetName());
    m_byName.emplace(name, record);
    const PDF::CObject* dictionary = record->GetObject();
    m_byNumber.emplace(dictionary != nullptr ? dictionary->GetObjNumber() : 0, record);
    std::u16string base;
    long long number = 0;
    if (!SplitSuffix(name, base, number)) return;
    CSuffixed& suffixed = m_suffixed[base];
    // After "Name[3]" and "Name[7]" the highest for "Name" is 7, and a new name starts at 8.
    suffixed.highest = std::max(suffixed.highest, number);
    if (const char* type = record->GetFieldType(); type != nullptr && record->IsTerminal())
        suffixed.byType[type].push_back(record);
}

const CFormFieldArray::CSuffixed* CFormFieldArray::FindSuffixed(const std::u16string& base) const {
    const auto found = m_suffixed.find(base);
    return found != m_suffixed.end() ? &found->second : nullptr;
}

void CFormFieldArray::Clear() {
    CSemanticObject::Load(nullptr);
    SetModified(false);
    // The tables point to the records, so they are emptied before the records go.
    m_byName.clear();
    m_byNumber.clear();
    m_suffixed.clear();
    m_records.clear();
}

// ------------------------------------------------------------ names

namespace {

// Two fields can share a name if both have the same type and the existing one has no kid records.
bool Joinable(const CFormFieldSplMrg* record, const char* type) {
    const char* own = record != nullptr ? record->GetFieldType() : nullptr;
    return type != nullptr && own != nullptr && record->IsTerminal() && std::strcmp(own, type) == 0;
}

CTextString Suffixed(const CTextString& name, long long number) {
    CTextString candidate(name);
    candidate += ("[" + std::to_string(number) + "]").c_str();
    return candidate;
}

}  // namespace

// Replaces name with one the field can use, first by joining a suffixed field of the same type.
// With "Name[0]" of type Tx and "Name[1]" of type Btn on the level, "Name" becomes "Name[1]" for
// Btn and "Name[2]" for Ch.
bool GetNewFieldName(CTextString& name, CFormFieldArray* level, PDF::CObject* fieldType) {
    const char* type = fieldType != nullptr && fieldType->IsName() ? fieldType->GetName() : nullptr;
    const CFormFieldArray::CSuffixed* suffixed = level != nullptr ? level->FindSuffixed(Key(name)) : nullptr;
    if (suffixed != nullptr && type != nullptr) {
        const auto candidates = suffixed->byType.find(type);
        // Joinable is asked again because a record may have gained kid records since it was added.
        if (candidates != suffixed->byType.end())
            for (CFormFieldSplMrg* record : candidates->second)
                if (Joinable(record, type)) {
                    name = record->GetName();
                    return true;
                }
    }
    // Starting above the highest suffix avoids trying the taken numbers one by one.
    const long long first = suffixed != nullptr ? suffixed->highest + 1 : 0;
    CTextString candidate;
    for (long long number = first; number < kMaxFieldNameCandidates; ++number) {
        candidate = Suffixed(name, number);
        const CFormFieldSplMrg* found = level != nullptr ? level->FindFormField(candidate) : nullptr;
        if (found == nullptr || Joinable(found, type)) {
            name = candidate;
            return true;
        }
    }
    // Reached when no candidate fits or the highest suffix is already at the limit; name is
    // changed even though the result is false.
    name = Suffixed(name, kMaxFieldNameCandidates - 1);
    return false;
}

// Climbs from node to the root, then joins the names from the root down. The set of seen keys ends
// the climb if a Parent chain loops, and chain keeps the objects behind those keys alive.
bool GetQualifiedFieldName(ZAZ::CBasicString<unsigned short>& result, PDF::CObject* node) {
    std::vector<CObjectPtr> chain;
    std::unordered_set<std::uintptr_t> seen;
    for (CObjectPtr current(node); current != nullptr && seen.insert(FieldNodeKey(current.Get())).second;
         current = current->GetEntry("Parent"))
        chain.push_back(current);
    result.Clear();
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
        const CObjectPtr partial = (*step)->GetEntry("T");
        if (partial == nullptr || !partial->IsString()) continue;
        // Nodes without /T add no dot: "a", an unnamed node and "b" give "a.b".
        if (!result.empty()) result += static_cast<unsigned short>('.');
        CTextString text;
        text = partial->GetStringValue();
        result += static_cast<const unsigned short*>(text);
    }
    return !result.empty();
}

}  // namespace PDF
