/*
 * Moves a form field's widget between its dictionary and its members: loading copies the entries
 * in, and storing writes them back when something changed. Field values are looked up first in the
 * widget's own field dictionary, then up the Parent chain, then in the catalog's AcroForm. The
 * field type and flags found that way choose how an appearance state is repaired, so loading has
 * to fill the parent and the field dictionary before it repairs the state. Additional actions live
 * in an untyped map whose values this class allocates and frees itself.
 */
#include "zidive/annotation/pdfwidgetannotation.h"

#include <cstring>
#include <memory>
#include <unordered_set>

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

// The keys copied from the widget into m_pFieldDict on loading. Parent is not among them, as
// m_pParent holds it.
const char* const CWidgetAnnotation::s_aszFieldKeys[kFieldKeys] = {
    "FT", "Kids", "T",  "TU",  "TM",     "Ff", "V", "DV",   "AA", "DA",
    "Q",  "DS",   "RV", "Opt", "MaxLen", "TI", "I", "Lock", "SV"};

namespace {

constexpr const char* kOffState = "Off";

struct TFieldTypeName {
    const char* name;
    CWidgetAnnotation::TFieldType type;
};

// Names are compared exactly, case included; a name not listed here gives eFieldOther, for which
// CreateAppearance draws nothing.
constexpr TFieldTypeName kFieldTypes[] = {
    {"Btn", CWidgetAnnotation::eFieldButton},
    {"Tx", CWidgetAnnotation::eFieldText},
    {"Ch", CWidgetAnnotation::eFieldChoice},
    {"Sig", CWidgetAnnotation::eFieldSignature},
};

// The map stores bare pointers, here to CObjectPtr holders made with new. Whoever replaces or
// drops a row has to delete its holder.
CObjectPtr* HeldAction(const ZAZ::CBasicMap& map, int row) {
    return static_cast<CObjectPtr*>(map.GetValue(row));
}

}  // namespace

CWidgetAnnotation::CWidgetAnnotation(const CObjectPtr& parent)
    : CAnnotation("Widget"), m_pFieldDict(new CDictionaryObject()), m_pParent(parent) {
    ReplaceBorder(new CAnnotBorderStyle(this));
}

CWidgetAnnotation::~CWidgetAnnotation() {
    // The map knows nothing of the type behind its pointers, so the holders must be deleted before
    // it goes.
    ClearAdditionalActions();
}

// ------------------------------------------------------- actions and MK

void CWidgetAnnotation::AddAdditionalAction(const char* trigger, const CAction& action) {
    if (trigger == nullptr) return;
    // The key includes its closing zero, so that storing can read it back as a C string. "F"
    // therefore has length 2, and a lookup must pass the same length to find it.
    const std::size_t length = std::strlen(trigger) + 1;
    auto holder = std::make_unique<CObjectPtr>(action.GetObject());
    const int row = m_additionalActions.GetIndex(trigger, length);
    // Takes over the holder of an earlier action for the same trigger and frees it on return, when
    // the row already points to the new one.
    std::unique_ptr<CObjectPtr> replaced(row >= 0 ? HeldAction(m_additionalActions, row) : nullptr);
    m_additionalActions.AddEntry(trigger, length, holder.get());
    // The map owns the holder from here on; without the release it would be freed on return and
    // the row left dangling.
    holder.release();
    MarkChanged(true);
}

void CWidgetAnnotation::ClearAdditionalActions() {
    // Deleting a holder leaves its row in place, so the iteration stays valid; Clear then drops
    // the dangling pointers.
    for (int row = m_additionalActions.GetBegin(); row != m_additionalActions.GetEnd();
         row = m_additionalActions.GetNext(row))
        delete HeldAction(m_additionalActions, row);
    m_additionalActions.Clear();
}

// Adds to the actions already held, replacing those with the same trigger, which is why Load
// clears the map first.
void CWidgetAnnotation::LoadAdditionalActions(const CObjectPtr& actions) {
    if (!IsDictionary(actions)) return;
    for (int position = actions->GetBegin(); position != actions->GetEnd();
         position = actions->GetNext(position))
        AddAdditionalAction(actions->GetKey(position), CAction(actions->GetValue(position)));
}

void CWidgetAnnotation::SetAppearanceCharacts(const ZAZ::CObjectPtr<CAppearanceCharacts>& characteristics) {
    m_pAppearanceCharacts = characteristics;
    MarkChanged(true);
}

// ------------------------------------------------------------- the field

void CWidgetAnnotation::UpdateFieldDictFromObject() {
    // Keys the widget lacks leave m_pFieldDict as it was.
    const CObjectPtr widget(GetObject());
    if (widget == nullptr) return;
    for (const char* key : s_aszFieldKeys)
        if (const CObjectPtr value = widget->GetEntry(key); value != nullptr)
            m_pFieldDict->AddEntry(key, value);
}

// Looks one level up at most, and only at a parent that has Kids. GetInheritedAttr is the lookup
// that climbs the whole chain.
CObjectPtr CWidgetAnnotation::GetFieldAttr(const char* key) const {
    if (key == nullptr) return CObjectPtr();
    if (CObjectPtr value = Entry(m_pFieldDict, key); value != nullptr) return value;
    if (Entry(m_pParent, "Kids") != nullptr) return Entry(m_pParent, key);
    return CObjectPtr();
}

// Climbs from start through Parent, and the nearest node with the key wins. The fallback is asked
// last, also when the climb was broken off.
CObjectPtr CWidgetAnnotation::GetInheritedAttr(PDF::CObject* start, const char* key, PDF::CObject* fallback) {
    if (key == nullptr) return CObjectPtr();
    std::unordered_set<const PDF::CObject*> visited;
    CObjectPtr node(start);
    while (node != nullptr) {
        if (CObjectPtr value = node->GetEntry(key); value != nullptr) return value;
        visited.insert(node.Get());
        node = node->GetEntry("Parent");
        if (node == nullptr) break;
        // With A's parent B and B's parent A, the second step meets A again and stops. The depth
        // limit ends an overlong chain the same way, even one without a loop.
        if (visited.count(node.Get()) != 0 || static_cast<int>(visited.size()) >= kMaxFieldDepth) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Loop in form field hierarchy detected.");
            break;
        }
    }
    return fallback != nullptr ? fallback->GetEntry(key) : CObjectPtr();
}

CObjectPtr CWidgetAnnotation::GetInheritedAttr(const char* key, PDF::CObject* fallback) const {
    return GetInheritedAttr(GetObject(), key, fallback);
}

// A widget without an object has no chain to climb, so after m_pFieldDict only the AcroForm is
// asked.
CObjectPtr CWidgetAnnotation::FieldValue(const char* key) const {
    if (CObjectPtr value = Entry(m_pFieldDict, key); value != nullptr) return value;
    const CObjectPtr form =
        GetDocument() != nullptr ? Entry(GetDocument()->GetCatalog(), "AcroForm") : CObjectPtr();
    return GetInheritedAttr(key, form.Get());
}

CWidgetAnnotation::TFieldType CWidgetAnnotation::GetFieldType() const {
    const CObjectPtr type = FieldValue("FT");
    if (const char* name = NameOf(type)) {
        for (const TFieldTypeName& known : kFieldTypes)
            if (std::strcmp(name, known.name) == 0) return known.type;
    }
    return eFieldOther;
}

int CWidgetAnnotation::GetFieldFlags() const {
    return IntegerOf(FieldValue("Ff"));
}

bool CWidgetAnnotation::IsVariableText() const {
    const TFieldType type = GetFieldType();
    return type == eFieldText || type == eFieldChoice;
}

bool CWidgetAnnotation::CreateAppearanceForNewWidget(TAnnotAPKey key, const char* state) {
    // Leaves only check boxes and radio buttons, whose appearances are told apart by state name.
    if (state == nullptr || GetFieldType() != eFieldButton || (GetFieldFlags() & ePushbutton) != 0)
        return false;
    return CreateAppearance(key, state, true);
}

// ---------------------------------------------------------------- loading

bool CWidgetAnnotation::Load(PDF::CObject* dictionary, CPage_new* page) {
    if (!CAnnotation::Load(dictionary, page)) return false;
    const CTrackingOff off(*this);
    const CObjectPtr widget(dictionary);
    SetHighlightMode(NameOf(Entry(widget, "H")));
    SetAction(CAction(Entry(widget, "A")));
    ClearAdditionalActions();
    LoadAdditionalActions(Entry(widget, "AA"));
    m_pParent = Entry(widget, "Parent");
    UpdateFieldDictFromObject();
    RepairAppearanceState(widget);
    if (const CObjectPtr mk = Entry(widget, "MK"); IsDictionary(mk)) {
        const ZAZ::CObjectPtr<CAppearanceCharacts> characteristics(new CAppearanceCharacts());
        // As read, the characteristics are written back untouched.
        if (characteristics->Load(mk.Get())) {
            characteristics->SetModified(false);
            SetAppearanceCharacts(characteristics);
        }
    }
    // The setters above and the repaired state must not count as changes, or the next Store would
    // rewrite a widget that was only read.
    SetModified(false);
    return true;
}

bool CWidgetAnnotation::HasAppearanceState(const char* name) const {
    for (int position = GetAppearanceNamesBegin(); position != GetAppearanceNamesEnd();
         position = GetAppearanceNamesNext(position))
        if (std::strcmp(GetAppearanceNamesValue(position), name) == 0) return true;
    return false;
}

// Only the states of check boxes and radio buttons follow the field's value.
void CWidgetAnnotation::RepairAppearanceState(const CObjectPtr& dictionary) {
    if (GetFieldType() != eFieldButton) return;
    const int flags = GetFieldFlags();
    // The radio flag is tested first, so a button with both flags counts as a radio button, as it
    // does when its appearance is drawn.
    if ((flags & eRadio) != 0)
        RepairRadioState(dictionary);
    else if ((flags & ePushbutton) == 0)
        RepairCheckBoxState();
}

// A radio button without state shows the group's value when it has an
// appearance of that name, else it is off.
void CWidgetAnnotation::RepairRadioState(const CObjectPtr& dictionary) {
    if (GetAppearanceState() != nullptr) return;
    const CObjectPtr normal = Entry(Entry(dictionary, "AP"), "N");
    // A stream under N is one single appearance without named states, so there is nothing to
    // choose from.
    if (!IsDictionary(normal) || normal->IsStream()) return;
    // The search starts at the parent because the group's value belongs to the field above the
    // single buttons.
    const CObjectPtr value = GetInheritedAttr(m_pParent.Get(), "V", nullptr);
    const char* candidate = NameOf(value) != nullptr ? NameOf(value) : kOffState;
    // With the value 2, a button whose N has 2 and Off gets 2, while one with 1 and Off gets Off.
    SetAppearanceState(normal->GetEntry(candidate) != nullptr ? candidate : kOffState);
}

// A check box without state takes the field's value; one whose state names
// no appearance takes it only when the value names one.
void CWidgetAnnotation::RepairCheckBoxState() {
    const char* state = GetAppearanceState();
    if (state != nullptr && HasAppearanceState(state)) return;
    const CObjectPtr value = GetInheritedAttr("V", nullptr);
    const char* name = NameOf(value);
    if (name == nullptr) return;
    // With appearances On and Off, the state Yes and the value On give On; if the value is Yes
    // too, the state stays.
    if (state == nullptr || HasAppearanceState(name)) SetAppearanceState(name);
}

// ---------------------------------------------------------------- storing

PDF::CObject* CWidgetAnnotation::Store(CDocument* document) {
    // An unchanged widget keeps its dictionary untouched; one that has no object yet is stored in
    // any case.
    if (GetObject() != nullptr && !IsModified()) return GetObject();
    PDF::CObject* stored = CAnnotation::Store(document);
    if (stored == nullptr) return nullptr;
    StoreWidgetEntries(CObjectPtr(stored));
    SetModified(false);
    return stored;
}

void CWidgetAnnotation::StoreWidgetEntries(const CObjectPtr& widget) {
    if (m_pParent != nullptr) widget->AddEntry("Parent", m_pParent);
    // Both are removed first, so that a mode set back to the default Invert or an emptied action
    // leaves no old entry behind.
    widget->DeleteEntry("H");
    widget->DeleteEntry("A");
    if (GetHighlightMode() != ePDFAnnotHighlightInvert)
        widget->AddEntry("H", CObjectPtr(new CNameObject(g_aszPDFAnnotHighlightMode[GetHighlightMode()])));
    if (!GetAction().IsEmpty()) widget->AddEntry("A", GetAction().GetObject());
    if (m_additionalActions.GetCount() > 0) {
        const CObjectPtr actions(new CDictionaryObject());
        for (int row = m_additionalActions.GetBegin(); row != m_additionalActions.GetEnd();
             row = m_additionalActions.GetNext(row))
            actions->AddEntry(static_cast<const char*>(m_additionalActions.GetKey(row)),
                              *HeldAction(m_additionalActions, row));
        widget->AddEntry("AA", actions);
    }
    for (int position = m_pFieldDict->GetBegin(); position != m_pFieldDict->GetEnd();
         position = m_pFieldDict->GetNext(position))
        widget->AddEntry(m_pFieldDict->GetKey(position), m_pFieldDict->GetValue(position));
    // An MK already in the dictionary stays as it is when no characteristics are held or their
    // Store returns null.
    if (m_pAppearanceCharacts != nullptr) {
        if (PDF::CObject* mk = m_pAppearanceCharacts->Store(GetDocument()))
            widget->AddEntry("MK", CObjectPtr(mk));
    }
}

}  // namespace PDF
