// Form fields of the C interface: the handle factory, the creators of every
// kind, copies between documents, the names, types and common flags of
// field nodes, and the field-node maps over sub forms.
#include "calvorin_gantrel_forms.h"

#include <climits>

#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_text.h"
#include "zidive/gtl/gtldocument.h"
#include "zidive/pdfcopy/pdfsplmrgfields.h"

namespace {

constexpr CWideLiteral kNodeOfOtherDocument("The field node object belongs to a different document.");
constexpr unsigned short kEmptyText[] = {0};

using PDF::CFormField;

template <class H>
TQlxPdfForms_FieldNode* Make(TQlxPdf_Document* document, CFormField* node) {
    return new H(document, node);
}

// A partial name as a zero-terminated text; a loaded node may have none.
const unsigned short* TextOf(const PDF::TFieldText& text) {
    const unsigned short* units = text;
    return units != nullptr ? units : kEmptyText;
}

}  // namespace

TQlxPdfForms_FieldNode* TQlxPdfForms_FieldNode::Create(TQlxPdf_Document* document, CFormField* node) {
    if (node == nullptr) return nullptr;
    switch (node->GetFieldType()) {
        case PDF::eFormSubForm:
            return Make<TQlxPdfForms_SubForm>(document, node);
        case PDF::eFormGeneralText:
            return Make<TQlxPdfForms_GeneralTextField>(document, node);
        case PDF::eFormCombText:
            return Make<TQlxPdfForms_CombTextField>(document, node);
        case PDF::eFormPushButton:
            return Make<TQlxPdfForms_PushButton>(document, node);
        case PDF::eFormCheckBox:
            return Make<TQlxPdfForms_CheckBox>(document, node);
        case PDF::eFormRadioGroup:
            return Make<TQlxPdfForms_RadioButtonGroup>(document, node);
        case PDF::eFormListBox:
            return Make<TQlxPdfForms_ListBox>(document, node);
        case PDF::eFormComboBox:
            return Make<TQlxPdfForms_ComboBox>(document, node);
        default:
            return nullptr;
    }
}

bool IsFormWritable(const TQlxPdf_Document& document, TQlx_ErrorCode code, ZAZ::CLastErrorSetter& lastError) {
    if (document.GetOutputDocument() != nullptr) return true;
    return Refused(lastError, code, g_szErrorDocReadOnly);
}

TQlxPdfForms_FieldNodeMap* TopLevelFormFields(TQlxPdf_Document* document) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(document))
        return Refused<TQlxPdfForms_FieldNodeMap*>(lastError, QLX_ERROR_ILLEGAL_STATE);
    PDF::GTL::COutputDocument* output = document->GetOutputDocument();
    PDF::CSubForm* root = output != nullptr ? output->PDF::CDocument::GetFormFields(true)
                                            : document->GetDocument()->GetFormFields(false);
    // A document without a form (or whose form does not load) shows an
    // empty root that belongs to no document.
    const ZAZ::CObjectPtr<PDF::CSubForm> shown(root != nullptr ? root : new PDF::CFormFieldRoot(nullptr));
    return HandedOut(new TQlxPdfForms_FieldNodeMap(document, shown.Get()));
}

// ---- Creating and copying nodes --------------------------------------------------------

namespace {

// The output document of a creator's or copy's target: null with code 3
// stored for an unusable handle, a document that is not writable, and one
// whose form fields came with copied pages.
PDF::GTL::COutputDocument* FormOutput(TQlxPdf_Document* document, ZAZ::CLastErrorSetter& lastError) {
    if (!IsUsableHandle(document))
        return Refused<PDF::GTL::COutputDocument*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    if (!IsFormWritable(*document, QLX_ERROR_ILLEGAL_ARGUMENT, lastError)) return nullptr;
    PDF::GTL::COutputDocument* output = document->GetOutputDocument();
    if (!output->GetFormFields().IsEmpty())
        return Refused<PDF::GTL::COutputDocument*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT,
                                                   g_szErrorDocHasImplCopFF);
    return output;
}

// A handle of class H over a new core node (whose first reference the
// handle takes).
template <class H>
H* NewNode(TQlxPdf_Document* document, CFormField* node) {
    const ZAZ::CObjectPtr<CFormField> held(node);
    return HandedOut(new H(document, node));
}

// A new node of the handle class H over a new core node Core(output,
// arguments...).
template <class H, class Core, class... A>
H* CreateNode(TQlxPdf_Document* document, A... arguments) {
    ZAZ::CLastErrorSetter lastError;
    PDF::GTL::COutputDocument* output = FormOutput(document, lastError);
    return output != nullptr ? NewNode<H>(document, new Core(output, arguments...)) : nullptr;
}

}  // namespace

QLX_EXPORT TQlxPdfForms_SubForm* QlxPdfForms_SubForm_Create(TQlxPdf_Document* document) {
    return Barrier(
        [&]() -> TQlxPdfForms_SubForm* { return CreateNode<TQlxPdfForms_SubForm, PDF::CSubForm>(document); });
}

QLX_EXPORT TQlxPdfForms_GeneralTextField* QlxPdfForms_GeneralTextField_Create(TQlxPdf_Document* document) {
    return Barrier([&]() -> TQlxPdfForms_GeneralTextField* {
        return CreateNode<TQlxPdfForms_GeneralTextField, PDF::CGeneralTextField>(document);
    });
}

// A comb field's cells divide its width by the number of combs, so a field
// needs at least one.
QLX_EXPORT TQlxPdfForms_CombTextField* QlxPdfForms_CombTextField_Create(TQlxPdf_Document* document,
                                                                        int combs) {
    return Barrier([&]() -> TQlxPdfForms_CombTextField* {
        ZAZ::CLastErrorSetter lastError;
        PDF::GTL::COutputDocument* output = FormOutput(document, lastError);
        if (output == nullptr) return nullptr;
        if (combs < 1) return Refused<TQlxPdfForms_CombTextField*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        return NewNode<TQlxPdfForms_CombTextField>(document, new PDF::CCombTextField(output, combs));
    });
}

QLX_EXPORT TQlxPdfForms_CheckBox* QlxPdfForms_CheckBox_Create(TQlxPdf_Document* document) {
    return Barrier([&]() -> TQlxPdfForms_CheckBox* {
        return CreateNode<TQlxPdfForms_CheckBox, PDF::CCheckBoxField>(document);
    });
}

QLX_EXPORT TQlxPdfForms_RadioButtonGroup* QlxPdfForms_RadioButtonGroup_Create(TQlxPdf_Document* document) {
    return Barrier([&]() -> TQlxPdfForms_RadioButtonGroup* {
        return CreateNode<TQlxPdfForms_RadioButtonGroup, PDF::CRadioButtonField>(document);
    });
}

QLX_EXPORT TQlxPdfForms_ListBox* QlxPdfForms_ListBox_Create(TQlxPdf_Document* document) {
    return Barrier([&]() -> TQlxPdfForms_ListBox* {
        return CreateNode<TQlxPdfForms_ListBox, PDF::CListBoxField>(document);
    });
}

QLX_EXPORT TQlxPdfForms_ComboBox* QlxPdfForms_ComboBox_Create(TQlxPdf_Document* document) {
    return Barrier([&]() -> TQlxPdfForms_ComboBox* {
        return CreateNode<TQlxPdfForms_ComboBox, PDF::CComboBoxField>(document);
    });
}

QLX_EXPORT TQlxPdfForms_FieldNode* QlxPdfForms_FieldNode_Copy(TQlxPdf_Document* document,
                                                              TQlxPdfForms_FieldNode* node) {
    return Barrier([&]() -> TQlxPdfForms_FieldNode* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document) || !IsUsableHandle(node))
            return Refused<TQlxPdfForms_FieldNode*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        PDF::GTL::CInputDocument* input = node->m_pDocument->GetInputDocument();
        if (input == nullptr) return Refused<TQlxPdfForms_FieldNode*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        PDF::GTL::COutputDocument* output = FormOutput(document, lastError);
        if (output == nullptr) return nullptr;
        if (!output->MergeCompliance(input))
            return Refused<TQlxPdfForms_FieldNode*>(lastError, QLX_ERROR_CONFORMANCE);
        const ZAZ::CObjectPtr<CFormField> copy = output->CopyFormField(input, node->m_pNode);
        if (copy == nullptr) return Refused<TQlxPdfForms_FieldNode*>(lastError, QLX_ERROR_IO);
        return HandedOut(TQlxPdfForms_FieldNode::Create(document, copy.Get()));
    });
}

// ---- Names, types and flags -----------------------------------------------------------

namespace {

// The value read from a usable node handle of class H, else R() with code 2.
template <class R, class H, class Read>
R ReadNode(H* node, Read&& read) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(node)) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_STATE);
    return read(*node, lastError);
}

// A change of a usable node of a writable document: false with code 2 or 1
// otherwise; true once change ran.
template <class H, class Change>
bool ChangeNode(H* node, Change&& change) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(node)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
    if (!IsFormWritable(*node->m_pDocument, QLX_ERROR_NOT_SUPPORTED, lastError)) return false;
    change(*node->m_pNode);
    return true;
}

// A name of the node (null when absent) into a W buffer: 0 with code 0 for
// an absent name, with code 3 for too small a buffer.
std::size_t WriteNameW(const unsigned short* name, unsigned short* buffer, std::size_t size,
                       ZAZ::CLastErrorSetter& lastError) {
    const std::size_t length = WriteTextW(name, nullptr, 0);
    if (name != nullptr && buffer != nullptr && size < length)
        return Refused<std::size_t>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    return WriteTextW(name, buffer, size);
}

template <class Name>
std::size_t GetNameW(TQlxPdfForms_FieldNode* node, unsigned short* buffer, std::size_t size, Name&& name) {
    return ReadNode<std::size_t>(node, [&](TQlxPdfForms_FieldNode& n, ZAZ::CLastErrorSetter& lastError) {
        return WriteNameW(name(*n.m_pNode), buffer, size, lastError);
    });
}

template <class Name>
std::size_t GetNameA(TQlxPdfForms_FieldNode* node, char* buffer, std::size_t size, Name&& name) {
    return ReadNode<std::size_t>(node, [&](TQlxPdfForms_FieldNode& n, ZAZ::CLastErrorSetter&) {
        return WriteTextA(name(*n.m_pNode), buffer, size);
    });
}

const unsigned short* DisplayName(const CFormField& node) {
    return node.GetDisplayName();
}
const unsigned short* ExportName(const CFormField& node) {
    return node.GetExportName();
}

}  // namespace

QLX_EXPORT size_t QlxPdfForms_FieldNode_GetDisplayNameW(TQlxPdfForms_FieldNode* node, unsigned short* buffer,
                                                        size_t size) {
    return Barrier([&]() -> size_t { return GetNameW(node, buffer, size, DisplayName); });
}

QLX_EXPORT size_t QlxPdfForms_FieldNode_GetDisplayNameA(TQlxPdfForms_FieldNode* node, char* buffer,
                                                        size_t size) {
    return Barrier([&]() -> size_t { return GetNameA(node, buffer, size, DisplayName); });
}

QLX_EXPORT bool QlxPdfForms_FieldNode_SetDisplayNameW(TQlxPdfForms_FieldNode* node,
                                                      const unsigned short* name) {
    return Barrier(
        [&]() -> bool { return ChangeNode(node, [name](CFormField& n) { n.SetDisplayName(name); }); });
}

QLX_EXPORT bool QlxPdfForms_FieldNode_SetDisplayNameA(TQlxPdfForms_FieldNode* node, const char* name) {
    return Barrier(
        [&]() -> bool { return QlxPdfForms_FieldNode_SetDisplayNameW(node, CWideArgument(name)); });
}

QLX_EXPORT size_t QlxPdfForms_FieldNode_GetExportNameW(TQlxPdfForms_FieldNode* node, unsigned short* buffer,
                                                       size_t size) {
    return Barrier([&]() -> size_t { return GetNameW(node, buffer, size, ExportName); });
}

QLX_EXPORT size_t QlxPdfForms_FieldNode_GetExportNameA(TQlxPdfForms_FieldNode* node, char* buffer,
                                                       size_t size) {
    return Barrier([&]() -> size_t { return GetNameA(node, buffer, size, ExportName); });
}

QLX_EXPORT bool QlxPdfForms_FieldNode_SetExportNameW(TQlxPdfForms_FieldNode* node,
                                                     const unsigned short* name) {
    return Barrier(
        [&]() -> bool { return ChangeNode(node, [name](CFormField& n) { n.SetExportName(name); }); });
}

QLX_EXPORT bool QlxPdfForms_FieldNode_SetExportNameA(TQlxPdfForms_FieldNode* node, const char* name) {
    return Barrier([&]() -> bool { return QlxPdfForms_FieldNode_SetExportNameW(node, CWideArgument(name)); });
}

QLX_EXPORT TQlxPdfForms_FieldNodeType QlxPdfForms_FieldNode_GetType(TQlxPdfForms_FieldNode* node) {
    return Barrier([&]() -> TQlxPdfForms_FieldNodeType {
        return ReadNode<TQlxPdfForms_FieldNodeType>(
            node, [](TQlxPdfForms_FieldNode& n, ZAZ::CLastErrorSetter&) { return n.GetFieldNodeType(); });
    });
}

QLX_EXPORT TQlxPdfForms_FieldNodeMap* QlxPdfForms_SubForm_GetChildren(TQlxPdfForms_SubForm* subForm) {
    return Barrier([&]() -> TQlxPdfForms_FieldNodeMap* {
        return ReadNode<TQlxPdfForms_FieldNodeMap*>(
            subForm, [](TQlxPdfForms_SubForm& s, ZAZ::CLastErrorSetter&) {
                return HandedOut(new TQlxPdfForms_FieldNodeMap(s.m_pDocument, &s.GetSubForm()));
            });
    });
}

namespace {

bool GetFlag(TQlxPdfForms_Field* field, PDF::CWidgetAnnotation::TFieldFlag flag) {
    return ReadNode<bool>(
        field, [flag](TQlxPdfForms_Field& f, ZAZ::CLastErrorSetter&) { return f.m_pNode->FlagIsSet(flag); });
}

// Through the node's own set and clear, which a kind may extend.
bool SetFlag(TQlxPdfForms_Field* field, PDF::CWidgetAnnotation::TFieldFlag flag, bool value) {
    return ChangeNode(field, [flag, value](CFormField& f) {
        if (value)
            f.SetFlag(flag);
        else
            f.ClearFlag(flag);
    });
}

}  // namespace

QLX_EXPORT bool QlxPdfForms_Field_GetReadOnly(TQlxPdfForms_Field* field) {
    return Barrier([&]() -> bool { return GetFlag(field, PDF::CWidgetAnnotation::eReadOnly); });
}

QLX_EXPORT bool QlxPdfForms_Field_SetReadOnly(TQlxPdfForms_Field* field, bool value) {
    return Barrier([&]() -> bool { return SetFlag(field, PDF::CWidgetAnnotation::eReadOnly, value); });
}

QLX_EXPORT bool QlxPdfForms_Field_GetRequired(TQlxPdfForms_Field* field) {
    return Barrier([&]() -> bool { return GetFlag(field, PDF::CWidgetAnnotation::eRequired); });
}

QLX_EXPORT bool QlxPdfForms_Field_SetRequired(TQlxPdfForms_Field* field, bool value) {
    return Barrier([&]() -> bool { return SetFlag(field, PDF::CWidgetAnnotation::eRequired, value); });
}

QLX_EXPORT bool QlxPdfForms_Field_GetDoNotExport(TQlxPdfForms_Field* field) {
    return Barrier([&]() -> bool { return GetFlag(field, PDF::CWidgetAnnotation::eNoExport); });
}

QLX_EXPORT bool QlxPdfForms_Field_SetDoNotExport(TQlxPdfForms_Field* field, bool value) {
    return Barrier([&]() -> bool { return SetFlag(field, PDF::CWidgetAnnotation::eNoExport, value); });
}

QLX_EXPORT TQlxPdfForms_FieldType QlxPdfForms_Field_GetType(TQlxPdfForms_Field* field) {
    return Barrier([&]() -> TQlxPdfForms_FieldType {
        return ReadNode<TQlxPdfForms_FieldType>(
            field, [](TQlxPdfForms_Field& f, ZAZ::CLastErrorSetter&) { return f.GetFieldType(); });
    });
}

// ---- Field-node maps -----------------------------------------------------------------

namespace {

// The value read from a usable map, else fail (-1, null, false) with code 2.
template <class R, class Read>
R ReadMap(TQlxPdfForms_FieldNodeMap* map, R fail, Read&& read) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(map)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return fail;
    }
    return read(*map->m_pSubForm, lastError);
}

// The child at position, or null with code 3 outside the map.
CFormField* ChildAt(const PDF::CSubForm& subForm, int position, ZAZ::CLastErrorSetter& lastError) {
    if (position < 0 || position >= subForm.GetChildCount())
        return Refused<CFormField*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    return subForm.GetChild(position);
}

// Whether node is subForm or holds it; the tree must stay one.
bool HoldsOrIs(const CFormField& node, const PDF::CSubForm& subForm) {
    for (const CFormField* level = &subForm; level != nullptr; level = level->GetParent())
        if (level == &node) return true;
    return false;
}

// The refusal of inserting node into map before the sub form is asked, or
// code 0 when there is none.
TQlx_ErrorCode InsertionRefusal(const TQlxPdfForms_FieldNodeMap& map, const TQlxPdfForms_FieldNode& node,
                                const unsigned short*& text) {
    const CFormField& core = *node.m_pNode;
    // A root stands for a document's whole form: it is no child of anything.
    if (core.GetIdentifier().size() != 0 || dynamic_cast<const PDF::CFormFieldRoot*>(&core) != nullptr ||
        HoldsOrIs(core, *map.m_pSubForm))
        return QLX_ERROR_ILLEGAL_ARGUMENT;
    if (node.m_pDocument != map.m_pDocument) {
        text = kNodeOfOtherDocument.units;
        return QLX_ERROR_ILLEGAL_ARGUMENT;
    }
    if (map.m_pSubForm->FlagIsSet(PDF::CWidgetAnnotation::eReadOnly)) {
        text = g_szErrorFFReadOnly;
        return QLX_ERROR_ILLEGAL_STATE;
    }
    return 0;
}

}  // namespace

QLX_EXPORT int QlxPdfForms_FieldNodeMap_GetCount(TQlxPdfForms_FieldNodeMap* map) {
    return Barrier([&]() -> int {
        return ReadMap(map, -1,
                       [](const PDF::CSubForm& s, ZAZ::CLastErrorSetter&) { return s.GetChildCount(); });
    });
}

QLX_EXPORT int QlxPdfForms_FieldNodeMap_GetSize(TQlxPdfForms_FieldNodeMap* map) {
    return Barrier([&]() -> int { return QlxPdfForms_FieldNodeMap_GetCount(map); });
}

QLX_EXPORT int QlxPdfForms_FieldNodeMap_GetBegin(TQlxPdfForms_FieldNodeMap* map) {
    return Barrier([&]() -> int {
        return ReadMap(map, -1, [](const PDF::CSubForm&, ZAZ::CLastErrorSetter&) { return 0; });
    });
}

QLX_EXPORT int QlxPdfForms_FieldNodeMap_GetEnd(TQlxPdfForms_FieldNodeMap* map) {
    return Barrier([&]() -> int { return QlxPdfForms_FieldNodeMap_GetCount(map); });
}

// The last position stays where it is rather than overflow.
QLX_EXPORT int QlxPdfForms_FieldNodeMap_GetNext(TQlxPdfForms_FieldNodeMap* map, int position) {
    return Barrier([&]() -> int {
        return ReadMap(map, -1, [position](const PDF::CSubForm&, ZAZ::CLastErrorSetter&) {
            return position < INT_MAX ? position + 1 : INT_MAX;
        });
    });
}

QLX_EXPORT int QlxPdfForms_FieldNodeMap_GetW(TQlxPdfForms_FieldNodeMap* map, const unsigned short* name) {
    return Barrier([&]() -> int {
        return ReadMap(map, -1, [name](const PDF::CSubForm& s, ZAZ::CLastErrorSetter& lastError) {
            if (name != nullptr)
                for (int position = 0; position < s.GetChildCount(); ++position)
                    if (s.GetChild(position)->GetIdentifier() == name) return position;
            lastError = Failure(name != nullptr ? QLX_ERROR_NOT_FOUND : QLX_ERROR_ILLEGAL_ARGUMENT);
            return -1;
        });
    });
}

QLX_EXPORT int QlxPdfForms_FieldNodeMap_GetA(TQlxPdfForms_FieldNodeMap* map, const char* name) {
    return Barrier([&]() -> int { return QlxPdfForms_FieldNodeMap_GetW(map, CWideArgument(name)); });
}

QLX_EXPORT size_t QlxPdfForms_FieldNodeMap_GetKeyW(TQlxPdfForms_FieldNodeMap* map, int position,
                                                   unsigned short* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        return ReadMap(map, std::size_t{0}, [&](const PDF::CSubForm& s, ZAZ::CLastErrorSetter& lastError) {
            const CFormField* child = ChildAt(s, position, lastError);
            return child != nullptr ? WriteTextW(TextOf(child->GetIdentifier()), buffer, size) : 0;
        });
    });
}

QLX_EXPORT size_t QlxPdfForms_FieldNodeMap_GetKeyA(TQlxPdfForms_FieldNodeMap* map, int position, char* buffer,
                                                   size_t size) {
    return Barrier([&]() -> size_t {
        return ReadMap(map, std::size_t{0}, [&](const PDF::CSubForm& s, ZAZ::CLastErrorSetter& lastError) {
            const CFormField* child = ChildAt(s, position, lastError);
            return child != nullptr ? WriteTextA(TextOf(child->GetIdentifier()), buffer, size) : 0;
        });
    });
}

QLX_EXPORT TQlxPdfForms_FieldNode* QlxPdfForms_FieldNodeMap_GetValue(TQlxPdfForms_FieldNodeMap* map,
                                                                     int position) {
    return Barrier([&]() -> TQlxPdfForms_FieldNode* {
        TQlxPdfForms_FieldNode* none = nullptr;
        return ReadMap(map, none, [&](const PDF::CSubForm& s, ZAZ::CLastErrorSetter& lastError) {
            CFormField* child = ChildAt(s, position, lastError);
            return HandedOut(TQlxPdfForms_FieldNode::Create(map->m_pDocument, child));
        });
    });
}

QLX_EXPORT TQlxPdfForms_FieldNode* QlxPdfForms_FieldNodeMap_LookupW(TQlxPdfForms_FieldNodeMap* map,
                                                                    const unsigned short* name) {
    return Barrier([&]() -> TQlxPdfForms_FieldNode* {
        TQlxPdfForms_FieldNode* none = nullptr;
        return ReadMap(map, none, [&](PDF::CSubForm& s, ZAZ::CLastErrorSetter& lastError) {
            CFormField* found = s.Lookup(name != nullptr ? name : kEmptyText);
            if (found == nullptr) return Refused<TQlxPdfForms_FieldNode*>(lastError, QLX_ERROR_NOT_FOUND);
            return HandedOut(TQlxPdfForms_FieldNode::Create(map->m_pDocument, found));
        });
    });
}

QLX_EXPORT TQlxPdfForms_FieldNode* QlxPdfForms_FieldNodeMap_LookupA(TQlxPdfForms_FieldNodeMap* map,
                                                                    const char* name) {
    return Barrier([&]() -> TQlxPdfForms_FieldNode* {
        return QlxPdfForms_FieldNodeMap_LookupW(map, CWideArgument(name));
    });
}

QLX_EXPORT bool QlxPdfForms_FieldNodeMap_SetW(TQlxPdfForms_FieldNodeMap* map, const unsigned short* name,
                                              TQlxPdfForms_FieldNode* node) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(map)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (!IsFormWritable(*map->m_pDocument, QLX_ERROR_NOT_SUPPORTED, lastError)) return false;
        if (name == nullptr || !IsUsableHandle(node)) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        const unsigned short* text = nullptr;
        if (const TQlx_ErrorCode refusal = InsertionRefusal(*map, *node, text); refusal != 0)
            return Refused(lastError, refusal, text);
        switch (map->m_pSubForm->AddChild(name, node->m_pNode.Get())) {
            case 0:
                return true;
            case 1:
                return Refused(lastError, QLX_ERROR_EXISTS);
            default:
                return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        }
    });
}

QLX_EXPORT bool QlxPdfForms_FieldNodeMap_SetA(TQlxPdfForms_FieldNodeMap* map, const char* name,
                                              TQlxPdfForms_FieldNode* node) {
    return Barrier([&]() -> bool { return QlxPdfForms_FieldNodeMap_SetW(map, CWideArgument(name), node); });
}

QLX_EXPORT bool QlxPdfForms_FieldNodeMap_SetValue(TQlxPdfForms_FieldNodeMap* map, int,
                                                  TQlxPdfForms_FieldNode*) {
    return Barrier([&]() -> bool {
        return ReadMap(map, false, [](const PDF::CSubForm&, ZAZ::CLastErrorSetter& lastError) {
            return Refused(lastError, QLX_ERROR_NOT_SUPPORTED);
        });
    });
}
