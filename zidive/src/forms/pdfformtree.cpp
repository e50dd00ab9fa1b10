// Loading a field tree: sub forms and the root read their kids with one walk
// that keeps its own stack and a set of the dictionaries it met, so that a
// kid naming an ancestor, a dictionary shared by two parents or a very deep
// chain from a file costs bounded time and stack, and makes each node once.
#include <unordered_set>
#include <vector>

#include "forms/pdfformtext.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/forms/pdfbuttonfield.h"
#include "zidive/forms/pdfchoicefield.h"
#include "zidive/forms/pdfformfield.h"
#include "zidive/forms/pdftextfield.h"

namespace PDF {

class CFormTreeLoader {
public:
    explicit CFormTreeLoader(CSubForm* top) {
        if (top->GetObject() != nullptr) m_visited.insert(top->GetObject()->GetObjNumber());
        Push(top, Entry(top->GetObject(), IsRootNode(top) ? "Fields" : "Kids"));
    }

    // A sub form made during the walk reads its kids as part of it.
    void Push(CSubForm* node, const CObjectPtr& kids) {
        node->m_pLoader = this;
        m_stack.push_back({node, IsArray(kids) ? kids : CObjectPtr(), 0});
    }

    // Depth first, in Kids order; a node is clean once its kids are read.
    void Run() {
        while (!m_stack.empty()) {
            TFrame& frame = m_stack.back();
            if (frame.kids == nullptr || frame.next >= frame.kids->GetSize()) {
                frame.node->m_pLoader = nullptr;
                frame.node->SetModified(false);
                m_stack.pop_back();
                continue;
            }
            // Loading the kid may push a frame, which frame does not survive.
            CSubForm* node = frame.node;
            const int index = frame.next++;
            const CObjectPtr kid = frame.kids->GetAt(index);
            if (LoadKid(node, kid)) continue;
            node->KeepEntry(kid);
            if (IsRootNode(node))
                CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Skipping top-level form field {:d}.", index);
            else
                CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Skipping kid {:d} of sub form.", index);
        }
    }

private:
    struct TFrame {
        CSubForm* node;
        CObjectPtr kids;
        int next;
    };

    bool LoadKid(CSubForm* parent, const CObjectPtr& kid) {
        const int number = kid != nullptr ? kid->GetObjNumber() : 0;
        if (number != 0 && !m_visited.insert(number).second) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Loop in form field hierarchy detected.");
            return false;
        }
        if (m_stack.size() > static_cast<std::size_t>(kMaxFormDepth)) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Form field hierarchy is too deep.");
            return false;
        }
        return CFormField::Create(parent, kid) != nullptr;
    }

    std::vector<TFrame> m_stack;
    // Numbers of the dictionaries met; direct dictionaries cannot be met twice.
    std::unordered_set<int> m_visited;
};

bool CSubForm::Load() {
    if (!CFormField::Load()) return false;
    if (CSubForm* parent = GetParent(); parent != nullptr && parent->m_pLoader != nullptr) {
        parent->m_pLoader->Push(this, Entry(GetObject(), "Kids"));
        return true;
    }
    CFormTreeLoader loader(this);
    loader.Run();
    return true;
}

bool CFormFieldRoot::Load() {
    if (GetDocument() == nullptr) return false;
    if (GetObject() == nullptr) {
        const CObjectPtr form = Entry(GetDocument()->GetCatalog(), "AcroForm");
        if (form == nullptr) return true;
        CSemanticObject::Load(form);
        form->Lock();
    }
    const CObjectPtr fields = Entry(GetObject(), "Fields");
    if (IsArray(fields) && fields->GetSize() > 0) {
        CFormTreeLoader loader(this);
        loader.Run();
        return true;
    }
    CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Document has AcroForm but no Fields.");
    SetModified(true);
    return true;
}

// ------------------------------------------------------------------ creation

ZAZ::CObjectPtr<CFormField> CFormField::Create(CSubForm* parent, PDF::CObject* dictionary) {
    const CObjectPtr identifier = dictionary != nullptr ? dictionary->GetEntry("T") : CObjectPtr();
    // A node without a name of its own that holds named fields groups them:
    // their names skip it, and what it holds inherits what it carries.
    if (IsNamelessNode(dictionary) && HasFieldBelow(dictionary)) {
        ZAZ::CObjectPtr<CFormField> group(new CSubForm(parent, dictionary));
        group->m_bUnnamed = true;
        return LoadNew(group, dictionary);
    }
    if (identifier == nullptr || !identifier->IsString()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Skipping corrupt form field that lacks \"T\".");
        return ZAZ::CObjectPtr<CFormField>();
    }
    const int type = CFormFieldAnalyzer(dictionary).GetType();
    ZAZ::CObjectPtr<CFormField> node;
    switch (type) {
        case eFormNotAField:
            return node;
        case eFormSubForm:
            node = new CSubForm(parent, dictionary);
            break;
        case eFormPushButton:
            node = new CPushButtonField(parent, dictionary);
            break;
        case eFormCheckBox:
            node = new CCheckBoxField(parent, dictionary);
            break;
        case eFormRadioGroup:
            node = new CRadioButtonField(parent, dictionary);
            break;
        case eFormGeneralText:
            node = new CGeneralTextField(parent, dictionary);
            break;
        case eFormCombText:
            node = new CCombTextField(parent, dictionary);
            break;
        case eFormListBox:
            node = new CListBoxField(parent, dictionary);
            break;
        case eFormComboBox:
            node = new CComboBoxField(parent, dictionary);
            break;
        default:
            CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Skipping form field of unknown type or signature field");
            return node;
    }
    return LoadNew(node, dictionary);
}

ZAZ::CObjectPtr<CFormField> CFormField::LoadNew(const ZAZ::CObjectPtr<CFormField>& node,
                                                PDF::CObject* dictionary) {
    if (!node->Load()) {
        node->Unload();
        if (CFormFieldRoot* root = node->GetDocument() != nullptr ? node->GetRoot() : nullptr)
            if (root->GetSemanticObject(dictionary->GetObjNumber()) == node.Get())
                root->RemoveObjectMapping(dictionary->GetObjNumber());
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to load form field");
        return ZAZ::CObjectPtr<CFormField>();
    }
    return node;
}

// ------------------------------------------------------------------ analysis

CObjectPtr CFormFieldAnalyzer::GetInheritedAttr(const char* key) const {
    std::unordered_set<int> visited;
    CObjectPtr dictionary = m_pDictionary;
    for (int depth = 0; IsDictionary(dictionary); ++depth) {
        CObjectPtr value = dictionary->GetEntry(key);
        if (value != nullptr) return value;
        const int number = dictionary->GetObjNumber();
        if (depth >= kMaxFormDepth || (number != 0 && !visited.insert(number).second)) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Loop in form field hierarchy detected.");
            return CObjectPtr();
        }
        dictionary = dictionary->GetEntry("Parent");
    }
    return CObjectPtr();
}

bool CFormFieldAnalyzer::FlagIsSet(CWidgetAnnotation::TFieldFlag flag) const {
    const CObjectPtr flags = GetInheritedAttr("Ff");
    return flags != nullptr && (flags->GetIntegerValue() & flag) != 0;
}

bool CFormFieldAnalyzer::FlagIsClear(CWidgetAnnotation::TFieldFlag flag) const {
    const CObjectPtr flags = GetInheritedAttr("Ff");
    return flags == nullptr || (flags->GetIntegerValue() & flag) == 0;
}

namespace {

// A node whose kids are named fields, or nameless nodes that hold some, is
// a sub form, even when it is a widget itself: form readers take its kids
// for fields, and a widget of a node with fields below it is on no page.
// One whose kids all lack T holds its widgets.
bool HasNamedKids(const CObjectPtr& dictionary) {
    const CObjectPtr kids = dictionary->GetEntry("Kids");
    const int count = IsArray(kids) ? kids->GetSize() : 0;
    for (int index = 0; index < count; ++index) {
        const CObjectPtr kid = kids->GetAt(index);
        if (IsNamedKid(kid, dictionary) || (IsNamelessNode(kid) && HasFieldBelow(kid))) return true;
    }
    return false;
}

// A kid without T that is a widget, or one that carries the node's own name.
bool HasWidgetKids(const CObjectPtr& dictionary) {
    const CObjectPtr kids = dictionary->GetEntry("Kids");
    const int count = IsArray(kids) ? kids->GetSize() : 0;
    for (int index = 0; index < count; ++index) {
        const CObjectPtr kid = kids->GetAt(index);
        if (!IsDictionary(kid)) continue;
        if (kid->GetEntry("T") == nullptr ? NameIs(kid->GetEntry("Subtype"), "Widget")
                                          : IsSelfNamedWidget(kid, dictionary))
            return true;
    }
    return false;
}

// The first key of the kid's normal appearances, or null.
const char* FirstStateName(const CObjectPtr& kid, CObjectPtr& normal) {
    normal = Entry(Entry(kid, "AP"), "N");
    if (!IsDictionary(normal) || normal->GetBegin() == normal->GetEnd()) return nullptr;
    return normal->GetKey(normal->GetBegin());
}

}  // namespace

// A check box whose widgets carry differing on-state names is taken for a
// radio group whose Radio flag was lost.
int CFormFieldAnalyzer::GetButtonType() const {
    if (FlagIsSet(CWidgetAnnotation::ePushbutton)) return eFormPushButton;
    if (FlagIsSet(CWidgetAnnotation::eRadio)) return eFormRadioGroup;
    const CObjectPtr kids = m_pDictionary->GetEntry("Kids");
    const int count = IsArray(kids) ? kids->GetSize() : 0;
    if (count <= 1) return eFormCheckBox;
    CObjectPtr firstNormal;
    const char* first = FirstStateName(kids->GetAt(0), firstNormal);
    for (int index = 1; first != nullptr && index < count; ++index) {
        CObjectPtr normal;
        const char* state = FirstStateName(kids->GetAt(index), normal);
        if (state == nullptr) break;
        if (std::string_view(state) != first) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Radio button field has missing Radio flag.");
            return eFormRadioGroup;
        }
    }
    return eFormCheckBox;
}

int CFormFieldAnalyzer::GetType() const {
    if (!IsDictionary(m_pDictionary)) return eFormUnknown;
    if (m_pDictionary->GetEntry("Fields") != nullptr) return eFormNotAField;
    if (!HasNamedKids(m_pDictionary)) return GetTerminalType();
    // Widgets beside named kids make the node a field of its type, whose
    // named kids are fields of their own, as form readers take such nodes.
    const int type = HasWidgetKids(m_pDictionary) ? GetTerminalType() : eFormUnknown;
    return type != eFormUnknown ? type : eFormSubForm;
}

int CFormFieldAnalyzer::GetTerminalType() const {
    const CObjectPtr type = GetInheritedAttr("FT");
    if (NameIs(type, "Tx")) return FlagIsSet(CWidgetAnnotation::eComb) ? eFormCombText : eFormGeneralText;
    if (NameIs(type, "Btn")) return GetButtonType();
    if (NameIs(type, "Ch")) return FlagIsSet(CWidgetAnnotation::eCombo) ? eFormComboBox : eFormListBox;
    return eFormUnknown;
}

}  // namespace PDF
