#include "zidive/forms/pdfformfield.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "forms/pdfformtext.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

// ------------------------------------------------------------------ node

CFormField::CFormField(CSubForm* parent, PDF::CObject* dictionary) : m_pParent(parent) {
    CSemanticObject::Load(dictionary);
    SetModified(false);
}

CFormField::CFormField(CDocument* document) : m_pDocument(document) {
    CFile* file = document != nullptr ? document->GetFile() : nullptr;
    if (file == nullptr) return;
    AdoptNewDictionary(file->CreateObject(0, 0, document->GetObjStmCategory(CDocument::eObjStmForm)));
}

// A source without numbered dictionary in a file has no output object to
// share, and gets a new dictionary.
CFormField::CFormField(CDocument* document, const CFormField& source)
    : m_displayName(source.m_displayName),
      m_exportName(source.m_exportName),
      m_nFlags(source.m_nFlags),
      m_bUnnamed(source.m_bUnnamed),
      m_pDocument(document) {
    CFile* file = document != nullptr ? document->GetFile() : nullptr;
    if (file == nullptr) return;
    const TObjStmCategory category = document->GetObjStmCategory(CDocument::eObjStmForm);
    CFile* input = source.m_pDocument != nullptr ? source.m_pDocument->GetFile() : nullptr;
    const int number = source.GetObject() != nullptr ? source.GetObject()->GetObjNumber() : 0;
    bool created = false;
    AdoptNewDictionary(input != nullptr && number != 0
                           ? file->CreateOutputObject(input, number, created, category)
                           : file->CreateObject(0, 0, category));
}

void CFormField::AdoptNewDictionary(const CObjectPtr& dictionary) {
    if (dictionary == nullptr) return;
    CSemanticObject::Load(dictionary);
    SetModified(false);
    if (CFormFieldRoot* root = GetRoot()) root->SetObjectMapping(dictionary->GetObjNumber(), this);
    // Kept in memory until Store writes it.
    dictionary->Lock();
}

const unsigned short* CFormField::GetDisplayName() const {
    return m_displayName.empty() ? nullptr : static_cast<const unsigned short*>(m_displayName);
}

const unsigned short* CFormField::GetExportName() const {
    return m_exportName.empty() ? nullptr : static_cast<const unsigned short*>(m_exportName);
}

void CFormField::SetName(TFieldText& name, const unsigned short* text) {
    if (ReplaceText(name, text)) SetModified(true);
}

void CFormField::SetFlag(CWidgetAnnotation::TFieldFlag flag) {
    if ((m_nFlags & flag) != 0) return;
    m_nFlags |= flag;
    SetModified(true);
}

void CFormField::ClearFlag(CWidgetAnnotation::TFieldFlag flag) {
    if ((m_nFlags & flag) == 0) return;
    m_nFlags &= ~flag;
    SetModified(true);
}

void CFormField::SetFlags(int flags) {
    if (flags == m_nFlags) return;
    m_nFlags = flags;
    SetModified(true);
}

CFormFieldRoot* CFormField::GetRoot() const {
    return m_pDocument != nullptr ? static_cast<CFormFieldRoot*>(m_pDocument->GetFormFields(true)) : nullptr;
}

bool CFormField::SetIdentifierAndParent(const unsigned short* identifier, CSubForm* parent) {
    if (m_pParent != nullptr && m_pParent != parent) return false;
    if (!IsFieldIdentifier(identifier)) return false;
    m_identifier = identifier;
    m_pParent = parent;
    SetModified(true);
    return true;
}

void CFormField::Unload() {
    if (m_pParent != nullptr) m_pParent->RemoveChild(this);
    m_pParent = nullptr;
}

void CFormField::GetFullyQualifiedFieldIdentifier(TFieldText& name) const {
    // The chain is walked from the node up, then written from the top down.
    std::vector<const CFormField*> chain;
    for (const CFormField* node = this; node != nullptr; node = node->m_pParent) chain.push_back(node);
    bool first = true;
    for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
        if ((*node)->m_identifier.empty()) continue;
        if (!first) name += static_cast<unsigned short>('.');
        name += (*node)->m_identifier;
        first = false;
    }
}

CObjectPtr CFormField::GetInheritedAttr(const char* key) const {
    for (const CFormField* node = this; node != nullptr; node = node->m_pParent) {
        CObjectPtr value = Entry(node->GetObject(), key);
        if (value != nullptr) return value;
    }
    return CObjectPtr();
}

CFormField* CFormField::GetOutputFormField(const CFormFieldRoot& root) const {
    CFile* output = root.GetDocument() != nullptr ? root.GetDocument()->GetFile() : nullptr;
    CFile* input = m_pDocument != nullptr ? m_pDocument->GetFile() : nullptr;
    const int number = GetObject() != nullptr ? GetObject()->GetObjNumber() : 0;
    if (output == nullptr || input == nullptr || number == 0) return nullptr;
    const CObjectPtr copy = output->GetOutputObject(input, number);
    return copy != nullptr ? dynamic_cast<CFormField*>(root.GetSemanticObject(copy->GetObjNumber()))
                           : nullptr;
}

// Within a tree's load a parent below the root holds its inherited Ff
// unchanged, so a deep tree reads each level once instead of walking up from
// every node.
CObjectPtr CFormField::LoadedInheritedFlags() const {
    const CObjectPtr own = Entry(GetObject(), "Ff");
    if (own != nullptr || m_pParent == nullptr || m_pParent->m_pLoader == nullptr || IsRootNode(m_pParent))
        return own != nullptr ? own : GetInheritedAttr("Ff");
    return new CIntegerObject(m_pParent->m_nFlags);
}

bool CFormField::Load() {
    const CObjectPtr dictionary = GetObject();
    if (dictionary == nullptr) return false;
    const TFieldText identifier = FieldText(dictionary->GetEntry("T"));
    if (m_pParent != nullptr) {
        if (m_pParent->AddChild(identifier, this) != 0) return false;
        m_pDocument = m_pParent->GetDocument();
        if (CFormFieldRoot* root = GetRoot()) root->SetObjectMapping(dictionary->GetObjNumber(), this);
        // A kid's Parent is repaired in the input, as viewers read it.
        const PDF::CObject* parentDictionary = m_pParent->GetObject();
        if (!IsRootNode(m_pParent) && !SameObject(dictionary->GetEntry("Parent"), parentDictionary))
            dictionary->AddEntry("Parent", m_pParent->GetObject());
    } else {
        if (!IsFieldIdentifier(identifier)) return false;
        m_identifier = identifier;
        SetModified(true);
    }
    const CObjectPtr display = dictionary->GetEntry("TU");
    if (display != nullptr) m_displayName = FieldText(display);
    const CObjectPtr exported = dictionary->GetEntry("TM");
    if (exported != nullptr) m_exportName = FieldText(exported);
    m_nFlags = IntegerOf(LoadedInheritedFlags());
    if (const CObjectPtr da = dictionary->GetEntry("DA"); da != nullptr && da->IsString())
        NewOwnDA(da->GetStringValue());
    return true;
}

PDF::CObject* CFormField::Commit() {
    return CommitOwnEntries(GetInheritedAttr("Ff"));
}

PDF::CObject* CFormField::CommitOwnEntries(const CObjectPtr& inherited) {
    PDF::CObject* dictionary = GetObject();
    if (dictionary == nullptr || !IsModified()) return dictionary;
    if (!IsUnnamed()) dictionary->AddEntry("T", FieldTextObject(m_identifier));
    if (!m_displayName.empty()) dictionary->AddEntry("TU", FieldTextObject(m_displayName));
    if (!m_exportName.empty()) dictionary->AddEntry("TM", FieldTextObject(m_exportName));
    if (inherited != nullptr ? inherited->GetIntegerValue() != m_nFlags : m_nFlags != 0)
        dictionary->AddEntry("Ff", new CIntegerObject(m_nFlags));
    if (m_pDA != nullptr) dictionary->AddEntry("DA", new CStringObject(m_pDA->GetDA()));
    if (m_pParent != nullptr && !IsRootNode(m_pParent))
        dictionary->AddEntry("Parent", m_pParent->GetObject());
    SetModified(false);
    return dictionary;
}

PDF::CObject* CFormField::Store() {
    PDF::CObject* dictionary = GetObject();
    if (dictionary == nullptr) return nullptr;
    Commit();
    return StoreDictionary(dictionary);
}

// ------------------------------------------------------------------ sub form

int CSubForm::AddChild(const unsigned short* identifier, CFormField* child) {
    if (identifier == nullptr || child == nullptr) return 3;
    // An unnamed node has no name to clash with its siblings'.
    const bool unnamed = child->m_bUnnamed && *identifier == 0;
    for (int index = 0; !unnamed && index < GetChildCount(); ++index) {
        if (GetChild(index)->m_identifier == identifier) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Duplicate form field identifier.");
            return 1;
        }
    }
    if ((child->m_pParent != nullptr && child->m_pParent != this) ||
        (!unnamed && !IsFieldIdentifier(identifier))) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Form field already has a parent.");
        return 2;
    }
    child->m_identifier = identifier;
    child->SetModified(true);
    child->m_pParent = this;
    m_aChildren.Add(child);
    SetModified(true);
    return 0;
}

void CSubForm::RemoveChild(CFormField* child) {
    for (int index = 0; index < GetChildCount(); ++index) {
        if (GetChild(index) != child) continue;
        m_aChildren.Delete(index);
        SetModified(true);
        return;
    }
}

namespace {

// Whether a partial name is the `length` units at `text`.
bool IsPartialName(const TFieldText& identifier, const unsigned short* text, std::size_t length) {
    return identifier.size() == length &&
           std::equal(text, text + length, static_cast<const unsigned short*>(identifier));
}

// Unnamed sub forms are searched where they stand, with a stack of our own.
CFormField* FindChild(CSubForm& form, const unsigned short* name, std::size_t length) {
    std::vector<std::pair<CSubForm*, int>> pending{{&form, 0}};
    while (!pending.empty()) {
        auto& [node, next] = pending.back();
        if (next == node->GetChildCount()) {
            pending.pop_back();
            continue;
        }
        CFormField* child = node->GetChild(next++);
        if (child == nullptr) continue;
        if (child->IsUnnamed() && child->GetFieldType() == eFormSubForm)
            pending.emplace_back(static_cast<CSubForm*>(child), 0);
        else if (IsPartialName(child->GetIdentifier(), name, length))
            return child;
    }
    return nullptr;
}

}  // namespace

// The name is walked where it lies, a part a level and without recursion:
// copying the rest of the name at each level made looking up every field of
// a deep tree cubic.
CFormField* CSubForm::Lookup(const unsigned short* name) {
    static const unsigned short kEmpty[] = {0};
    const unsigned short* rest = name != nullptr ? name : kEmpty;
    CSubForm* form = this;
    for (;;) {
        const unsigned short* end = rest;
        while (*end != 0 && *end != '.') ++end;
        const auto length = static_cast<std::size_t>(end - rest);
        const bool dotted = *end == '.';
        if (dotted && length == 0) return nullptr;
        if (!dotted && IsPartialName(form->GetIdentifier(), rest, length)) return form;
        CFormField* child = FindChild(*form, rest, length);
        // A terminal field ends the walk whatever follows its name.
        if (child == nullptr || !dotted || child->GetFieldType() != eFormSubForm) return child;
        form = static_cast<CSubForm*>(child);
        rest = end + 1;
    }
}

// A deep tree is let go without a destructor running inside another: the
// children of every sub form held only here are taken out of it, level by
// level, and the levels are released deepest first, so that a dictionary
// naming its parent's goes before that one too.
CSubForm::~CSubForm() {
    std::vector<ZAZ::CIObjectArray> levels;
    levels.push_back(std::move(m_aChildren));
    for (std::size_t taken = 0; taken < levels.size(); ++taken) {
        for (int index = 0; index < levels[taken].size(); ++index) {
            auto* form = dynamic_cast<CSubForm*>(levels[taken][index]);
            if (form != nullptr && form->OnGetRefCount() == 1) levels.push_back(std::move(form->m_aChildren));
        }
    }
    while (!levels.empty()) levels.pop_back();
}

bool CSubForm::IsUncommitted(const CFormField* field) {
    return field->GetObject() != nullptr && field->IsModified();
}

PDF::CObject* CSubForm::Commit() {
    if (!IsUncommitted(this)) return GetObject();
    CommitDescendants();
    return CFormField::Commit();
}

// The children before their parent, as a commit of each sub form in turn
// would, with a stack of our own, so that the depth of a tree built by a
// host costs no call stack. Ancestors are committed after their
// descendants, so the Ff a node inherits is read once on the way down.
void CSubForm::CommitDescendants() {
    struct CLevel {
        CSubForm* form;
        CObjectPtr inheritedFlags;
        int next;
    };
    std::vector<CLevel> levels{{this, GetInheritedAttr("Ff"), 0}};
    while (!levels.empty()) {
        CLevel& level = levels.back();
        if (level.next == level.form->GetChildCount()) {
            CSubForm* done = level.form;
            const CObjectPtr flags = std::move(level.inheritedFlags);
            levels.pop_back();
            if (!levels.empty()) done->CommitOwnEntries(flags);
            continue;
        }
        CFormField* child = level.form->GetChild(level.next++);
        if (child == nullptr) continue;
        if (child->GetFieldType() != eFormSubForm) {
            child->Commit();
        } else if (IsUncommitted(child)) {
            const CObjectPtr own = Entry(child->GetObject(), "Ff");
            levels.push_back({static_cast<CSubForm*>(child), own != nullptr ? own : level.inheritedFlags, 0});
        }
    }
}

PDF::CObject* CSubForm::Store() {
    PDF::CObject* dictionary = GetObject();
    if (dictionary == nullptr) return nullptr;
    Commit();
    dictionary->AddEntry("Kids", StoreKids(false));
    return StoreDictionary(dictionary);
}

// Each sub form below this one is stored as its own Store would, committed,
// then its kids, then its dictionary with the new Kids, but with a stack of
// our own, so that the depth of a tree built by a host costs no call stack.
// Only this node's own kids stop at a failure.
CObjectPtr CSubForm::StoreKids(bool stopAtFailure) {
    struct CLevel {
        CSubForm* form;
        CKidsArray kids;
        int next;
    };
    std::vector<CLevel> levels;
    levels.push_back({this, CKidsArray(m_aKept), 0});
    for (;;) {
        CLevel& level = levels.back();
        PDF::CObject* stored = nullptr;
        if (level.next == level.form->GetChildCount()) {
            const CObjectPtr kids = level.kids.Finish();
            if (levels.size() == 1) return kids;
            PDF::CObject* dictionary = level.form->GetObject();
            levels.pop_back();
            dictionary->AddEntry("Kids", kids);
            stored = StoreDictionary(dictionary);
        } else {
            CFormField* child = level.form->GetChild(level.next++);
            if (child != nullptr && child->GetFieldType() == eFormSubForm && child->GetObject() != nullptr) {
                auto* form = static_cast<CSubForm*>(child);
                form->Commit();
                levels.push_back({form, CKidsArray(form->m_aKept), 0});
                continue;
            }
            stored = child != nullptr ? child->Store() : nullptr;
        }
        CLevel& parent = levels.back();
        if (stored == nullptr && stopAtFailure && levels.size() == 1) return CObjectPtr();
        parent.kids.Add(parent.next - 1, stored);
    }
}

// ------------------------------------------------------------------ root

CFormFieldRoot::CFormFieldRoot(CDocument* document) : CSubForm(nullptr, nullptr) {
    SetDocument(document);
    const CObjectPtr form = document != nullptr ? Entry(document->GetCatalog(), "AcroForm") : CObjectPtr();
    if (form == nullptr) return;
    CSemanticObject::Load(form);
    SetModified(false);
    form->Lock();
}

CFormFieldRoot::~CFormFieldRoot() {
    if (GetObject() != nullptr) GetObject()->Unlock();
}

PDF::CObject* CFormFieldRoot::Commit() {
    if (!IsUncommitted(this)) return GetObject();
    CommitDescendants();
    SetModified(false);
    return GetObject();
}

// Parents before their kids, as Store takes them, with a stack of our own.
void CFormFieldRoot::CommitTree() {
    Commit();
    std::vector<CSubForm*> pending{this};
    while (!pending.empty()) {
        const CSubForm* form = pending.back();
        pending.pop_back();
        for (int index = 0; index < form->GetChildCount(); ++index) {
            CFormField* child = form->GetChild(index);
            if (child == nullptr) continue;
            child->Commit();
            if (child->GetFieldType() == eFormSubForm) pending.push_back(static_cast<CSubForm*>(child));
        }
    }
}

PDF::CObject* CFormFieldRoot::Store() {
    PDF::CObject* form = GetObject();
    if (form == nullptr || GetChildCount() == 0) return nullptr;
    Commit();
    const CObjectPtr fields = StoreKids(true);
    if (fields == nullptr) return nullptr;
    form->AddEntry("Fields", fields);
    return StoreDictionary(form);
}

bool CFormFieldRoot::GetNeedAppearances() const {
    const CObjectPtr need = Entry(GetObject(), "NeedAppearances");
    return need != nullptr && need->IsBoolean() && need->GetBooleanValue();
}

void CFormFieldRoot::RepairPEntryInAnnotations() {
    if (m_bRepairedPEntries || GetDocument() == nullptr) return;
    m_bRepairedPEntries = true;
    CDocument* document = GetDocument();
    const int pages = document->GetPageCount();
    for (int position = 1; position <= pages; ++position) {
        const CObjectPtr page = document->GetPage(position);
        const CObjectPtr annots = Entry(page, "Annots");
        const int count = IsArray(annots) ? annots->GetSize() : 0;
        for (int index = 0; index < count; ++index) {
            const CObjectPtr annotation = annots->GetAt(index);
            if (IsDictionary(annotation)) annotation->AddEntry("P", page);
        }
    }
}

void CFormFieldRoot::SetObjectMapping(int number, CSemanticObject* object) {
    if (number != 0) m_objectMap[number] = object;
}

void CFormFieldRoot::RemoveObjectMapping(int number) {
    m_objectMap.erase(number);
}

CSemanticObject* CFormFieldRoot::GetSemanticObject(int number) const {
    const auto found = m_objectMap.find(number);
    return found != m_objectMap.end() ? found->second : nullptr;
}

CFormField* CFormFieldRoot::GetFormFieldFromWidget(CWidgetAnnotation* widget) const {
    if (widget == nullptr) return nullptr;
    const CObjectPtr dictionary = widget->Store(nullptr);
    if (dictionary == nullptr) return nullptr;
    // A widget loaded before its field repaired its Parent has it only in
    // its dictionary.
    CObjectPtr field = dictionary->GetEntry("T") != nullptr ? dictionary : widget->GetParent();
    if (field == nullptr) field = dictionary->GetEntry("Parent");
    // Parents without T between the widget and its field only group widgets,
    // as does a widget that carries its field's name.
    for (int depth = 0; IsDictionary(field) && depth <= kMaxFormDepth; ++depth) {
        if (auto* node = dynamic_cast<CTerminalFormField*>(GetSemanticObject(field->GetObjNumber())))
            return node;
        const CObjectPtr parent = field->GetEntry("Parent");
        if (field->GetEntry("T") != nullptr && !IsSelfNamedWidget(field, parent)) return nullptr;
        field = parent;
    }
    return nullptr;
}

// ------------------------------------------------------------------ document

// The root is registered before it loads, so that the nodes it loads find
// it; a root that does not load is not kept, and the next request tries
// again.
CSubForm* CDocument::GetFormFields(bool create) {
    if (m_pCatalog == nullptr) return nullptr;
    OnGetFormFields();
    if (m_pFormFields != nullptr) return static_cast<CFormFieldRoot*>(m_pFormFields.Get());
    if (m_pCatalog->GetEntry("AcroForm") == nullptr) {
        if (!create) return nullptr;
        const CObjectPtr form = m_pFile->CreateObject(0, 0, m_aObjStmCategory[eObjStmForm]);
        if (form == nullptr) return nullptr;
        form->AddEntry("Fields", new CArrayObject());
        m_pCatalog->AddEntry("AcroForm", form);
        m_bModified = true;
    }
    const ZAZ::CObjectPtr<CFormFieldRoot> root(new CFormFieldRoot(this));
    m_pFormFields = root.Get();
    if (!root->Load()) {
        m_pFormFields = nullptr;
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to load form fields.");
        return nullptr;
    }
    return root.Get();
}

bool CDocument::HasFormFields() {
    const CSubForm* fields = GetFormFields(false);
    return fields != nullptr && fields->GetChildCount() > 0;
}

// A root with fields writes the form; the catalog then holds what it wrote.
bool CDocument::StoreFormFields() {
    auto* root = static_cast<CFormFieldRoot*>(m_pFormFields.Get());
    if (root == nullptr || root->GetChildCount() == 0) return false;
    const CObjectPtr form = root->Store();
    if (form != nullptr && m_pCatalog != nullptr) m_pCatalog->AddEntry("AcroForm", form);
    return true;
}

}  // namespace PDF
