// Helpers of the form-field tree: partial names and dictionary writes.
#pragma once

#include <utility>
#include <vector>

#include "zidive/forms/pdfformfield.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

// The text of a text string (PDFDocEncoding or UTF-16); empty for anything
// else.
TFieldText FieldText(const CObjectPtr& value);
// A text string of the text: PDFDocEncoding when it can hold it, else
// UTF-16BE with a byte-order mark.
CObjectPtr FieldTextObject(const TFieldText& text);
// Sets name to text (null: empty); false when that changes nothing.
bool ReplaceText(TFieldText& name, const unsigned short* text);
// A partial name a node may carry below a parent: not null, not empty,
// without ".".
bool IsFieldIdentifier(const unsigned short* text);
// Whether value is object, or the same numbered object.
bool SameObject(const CObjectPtr& value, const PDF::CObject* object);
// Whether node is a document's root, whose dictionary is AcroForm: its
// kids are the top-level fields, which carry no Parent.
inline bool IsRootNode(const CSubForm* node) {
    return dynamic_cast<const CFormFieldRoot*>(node) != nullptr;
}
// A kid of field that carries field's own name and is a widget without kids
// or value of its own: the buttons of a radio group are written so by some
// producers, and readers take them for the group's widgets.
bool IsSelfNamedWidget(const CObjectPtr& kid, const CObjectPtr& field);
// A kid with a text T that is a field of its own, not a widget of field.
bool IsNamedKid(const CObjectPtr& kid, const CObjectPtr& field);
// A kid without T that is no widget but holds kids: it names nothing, and
// groups what it holds.
bool IsNamelessNode(const CObjectPtr& kid);
// Whether a named field lies below a nameless node, through nameless nodes
// only, each looked at once and no deeper than kMaxFormDepth.
bool HasFieldBelow(const CObjectPtr& node);
// Writes the dictionary to its file with its lock set aside; the dictionary,
// or null when the write failed. A direct dictionary is written with the
// container that holds it and is returned as it is.
PDF::CObject* StoreDictionary(PDF::CObject* dictionary);

// Entries of Kids or Fields that made no node, each with the number of
// nodes before it.
using TKeptEntries = std::vector<std::pair<int, CObjectPtr>>;

// A new Kids array built item by item, with the kept entries in their
// places.
class CKidsArray {
public:
    explicit CKidsArray(const TKeptEntries& kept) : m_kept(&kept), m_kids(new CArrayObject()) {}
    // Adds the kept entries that stand before item index, then stored
    // unless it is null (nothing stored).
    void Add(int index, PDF::CObject* stored) {
        for (; m_next < m_kept->size() && (*m_kept)[m_next].first <= index; ++m_next)
            m_kids->Add((*m_kept)[m_next].second);
        if (stored != nullptr) m_kids->Add(stored);
    }
    // The array with the kept entries that stand after every item.
    CObjectPtr Finish() {
        for (; m_next < m_kept->size(); ++m_next) m_kids->Add((*m_kept)[m_next].second);
        return m_kids;
    }

private:
    const TKeptEntries* m_kept;
    CObjectPtr m_kids;
    std::size_t m_next = 0;
};

}  // namespace PDF
