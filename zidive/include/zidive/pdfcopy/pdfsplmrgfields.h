// The output field tree of a merge: the form fields of every input gathered
// by fully qualified name, so that two inputs' fields of one name can become
// one output field with the widgets of both. A level holds the records of one
// node's kids by partial name and by the object number of their output
// dictionary; a record holds its output dictionary, its partial name and the
// level of its kids. The output dictionaries and their widgets stay locked
// from the moment they enter the tree until the tree is stored, which is how
// widget finalisation knows a prepared widget.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "radeze/bseobject.h"
#include "radeze/bsestring.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfsemantic.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

class CFormFieldArray;

// The keys that go with the field when a merged field-and-widget
// dictionary is split in two, sorted.
extern const char* const g_szNecessarilyFieldKeys[13];
bool IsNecessarilyFieldKey(const char* key);

// One output field.
class CFormFieldSplMrg : public CSemanticObject {
public:
    // With a dictionary, Load(dictionary, name).
    explicit CFormFieldSplMrg(PDF::CObject* dictionary = nullptr, const CString* name = nullptr);
    ~CFormFieldSplMrg() override;

    using CSemanticObject::Load;
    using CSemanticObject::Store;
    // Takes dictionary (locked from now on) and name, or its /T without one;
    // the kids level starts empty again. True.
    bool Load(PDF::CObject* dictionary, const CString* name);
    // Writes the record: /Parent (when given), /T, /Kids with its widgets,
    // each unlocked and written, and then its kid fields; the dictionary is
    // unlocked and returned (no reference added). A PDF/A-1 document whose
    // output intent is not RGB loses the widgets' /C.
    PDF::CObject* Store(CDocument* document, PDF::CObject* parent);
    // Gives the dictionary what Store gives it, /Parent (when given), /T
    // and, with kid records, /Kids of its widgets and then its kid fields,
    // down the tree, without unlocking or writing anything: the tree then
    // reads as it will be written, and later copies still merge into it.
    void Link(PDF::CObject* parent);

    bool IsTerminal() const;
    // The dictionary is itself the widget (its own /Subtype /Widget).
    bool IsWidget() const;
    const CTextString& GetName() const { return m_name; }
    CFormFieldArray* GetKids() const { return m_kids.Get(); }
    // The dictionary's own /FT text, /V and /DV (not inherited); null when
    // missing.
    const char* GetFieldType() const;
    CObjectPtr GetValue() const;
    CObjectPtr GetDefaultValue() const;
    // Adds widget (locked from now on) to the record, beside its kid records
    // when it has some; a merged field and widget is split first, so that
    // both widgets become its kids. Without a widget only the split (or the
    // move of the widget keys off a field without kids, into the gaps of
    // the widget) is done. False without a dictionary.
    bool AddWidget(PDF::CObject* widget);

private:
    void Split(const CObjectPtr& old, const CObjectPtr& kids);
    // The widgets: the dictionary's /Kids, or what it held before Link put
    // the kid fields there too.
    CObjectPtr GetWidgets() const;
    // /Kids of a record with kid records: widgets, then fields.
    void SetKids(const CObjectPtr& widgets, const CObjectPtr& fields);

    CTextString m_name;
    ZAZ::CObjectPtr<CFormFieldArray> m_kids;
    // Set by the first Link of the record with kid records.
    CObjectPtr m_widgets;
};

// One level of the output field tree.
class CFormFieldArray : public CSemanticObject {
public:
    CFormFieldArray() = default;
    ~CFormFieldArray() override;

    using CSemanticObject::Store;
    // Levels are built, never loaded: false.
    bool Load(PDF::CObject*) override { return false; }
    // A new array of the records' stored dictionaries, in the order their
    // names were first added, each given parent as /Parent when there is one
    // and written.
    CObjectPtr Store(CDocument* document, PDF::CObject* parent);
    // A new array of the records' dictionaries, each linked (see
    // CFormFieldSplMrg::Link) below parent.
    CObjectPtr Link(PDF::CObject* parent);

    // The record under name, or null (also for the empty name).
    CFormFieldSplMrg* FindFormField(const CTextString& name) const;
    // The record whose dictionary has object's number, or null.
    CFormFieldSplMrg* FindFormField(const CObjectPtr& object) const;
    // Enters record (one reference) under its name and its dictionary's
    // number; a record of that name already there stays found by name.
    void Add(CFormFieldSplMrg* record);
    void Clear();
    bool IsEmpty() const { return m_records.empty(); }

    // Renaming within the level. The names base[n] in use are indexed by
    // base, so that a new one costs no search from [0]: the highest n in
    // use, and the terminal records by their own field type.
    struct CSuffixed {
        long long highest = -1;
        std::unordered_map<std::string, std::vector<CFormFieldSplMrg*>> byType;
    };
    const CSuffixed* FindSuffixed(const std::u16string& base) const;

private:
    std::vector<ZAZ::CObjectPtr<CFormFieldSplMrg>> m_records;
    std::unordered_map<std::u16string, CFormFieldSplMrg*> m_byName;
    std::unordered_map<int, CFormFieldSplMrg*> m_byNumber;
    std::unordered_map<std::u16string, CSuffixed> m_suffixed;
};

// The most candidates a rename tries.
inline constexpr long long kMaxFieldNameCandidates = 1048576;

// Gives name the suffix [n] (in the name's own encoding) of the first
// candidate not in level; with fieldType (a name), a terminal record of that
// own type under a candidate is taken as well, for the caller to join. The
// search goes on from the highest n the level uses. False when no candidate
// is left.
bool GetNewFieldName(CTextString& name, CFormFieldArray* level, PDF::CObject* fieldType);
// The identity of a node of a field tree, for the sets that walks keep: its
// object number, or its address for a direct one.
std::uintptr_t FieldNodeKey(PDF::CObject* node);
// The fully qualified name of node: the /T values along its /Parent chain,
// from the top, joined by "."; nodes without /T add nothing. A looping chain
// counts each node once. False for the empty name.
bool GetQualifiedFieldName(ZAZ::CBasicString<unsigned short>& result, PDF::CObject* node);

}  // namespace PDF
