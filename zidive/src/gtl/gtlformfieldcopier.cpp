// The form-field copier of the assembly layer: single fields with their
// subtrees copied into the output, the widgets of copied pages attached to
// them, and default-appearance strings with a scaled font size.
#include "gtl/gtlformfieldcopier.h"

#include <charconv>
#include <string>
#include <unordered_set>
#include <vector>

#include "file/pdftokenizer.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/file/pdffile.h"
#include "zidive/forms/pdfbuttonfield.h"
#include "zidive/forms/pdfchoicefield.h"
#include "zidive/forms/pdftextfield.h"

namespace PDF::GTL {

namespace {

int NumberOf(const CSemanticObject& node) {
    return node.GetObject() != nullptr ? node.GetObject()->GetObjNumber() : 0;
}

// A copy that joins no tree is released by its caller: the root must not
// keep finding it.
void Forget(CFormFieldRoot& root, CFormField& copy) {
    const int number = NumberOf(copy);
    if (root.GetSemanticObject(number) == &copy) root.RemoveObjectMapping(number);
}

template <class TField>
ZAZ::CObjectPtr<CFormField> TypedCopy(CDocument* output, CFormField& field) {
    auto* source = dynamic_cast<TField*>(&field);
    return source != nullptr ? ZAZ::CObjectPtr<CFormField>(new TField(output, *source))
                             : ZAZ::CObjectPtr<CFormField>();
}

// Sub forms commit their kids before themselves: a copy writes its own
// entries at once, so that a kid committed later writes the flags it holds
// against what it then inherits, not against a parent that has none yet.
void CommitNow(CSubForm& copy) {
    copy.SetModified(true);
    copy.Commit();
}

}  // namespace

ZAZ::CObjectPtr<CFormField> CFormFieldCopier::CopyFormField(const ZAZ::CObjectPtr<CFormField>& field,
                                                            CSubForm* parent) {
    if (field == nullptr || m_pGtlInput == nullptr || field->GetDocument() == m_pGtlOutput) return nullptr;
    auto* root = static_cast<CFormFieldRoot*>(m_pGtlOutput->PDF::CDocument::GetFormFields(true));
    if (root == nullptr) return nullptr;
    if (CFormField* copied = field->GetOutputFormField(*root)) return ZAZ::CObjectPtr<CFormField>(copied);
    Init(m_pGtlInput, m_pGtlOutput);
    if (field->GetFieldType() == eFormSubForm)
        return CopySubForm(static_cast<CSubForm&>(*field), parent, *root);
    return CopyTerminalField(*field);
}

// Depth first with a stack of its own. A sub form already entered by this
// walk is below itself (a tree changed after loading can be made so); its
// copy would make the output tree a cycle that no store ends.
ZAZ::CObjectPtr<CFormField> CFormFieldCopier::CopySubForm(CSubForm& field, CSubForm* parent,
                                                          CFormFieldRoot& root) {
    const ZAZ::CObjectPtr<CSubForm> top(new CSubForm(m_pGtlOutput, field));
    if (parent != nullptr && parent->AddChild(field.GetIdentifier(), top.Get()) != 0) {
        Forget(root, *top);
        return nullptr;
    }
    CommitNow(*top);
    struct TFrame {
        CSubForm* input;
        CSubForm* copy;
        int next;
    };
    std::vector<TFrame> stack{{&field, top.Get(), 0}};
    std::unordered_set<int> entered{NumberOf(field)};
    while (!stack.empty()) {
        TFrame& frame = stack.back();
        if (frame.next >= frame.input->GetChildCount()) {
            stack.pop_back();
            continue;
        }
        // A push below may move frame.
        CSubForm* into = frame.copy;
        const ZAZ::CObjectPtr<CFormField> child(frame.input->GetChild(frame.next++));
        if (child == nullptr) continue;
        if (child->GetFieldType() != eFormSubForm) {
            const bool fresh = child->GetOutputFormField(root) == nullptr;
            const ZAZ::CObjectPtr<CFormField> copy = CopyFormField(child, nullptr);
            if (copy != nullptr && into->AddChild(child->GetIdentifier(), copy.Get()) != 0 && fresh)
                Forget(root, *copy);
            continue;
        }
        const int number = NumberOf(*child);
        if (number != 0 && !entered.insert(number).second) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Loop in form field hierarchy detected.");
            continue;
        }
        if (CFormField* copied = child->GetOutputFormField(root)) {
            into->AddChild(child->GetIdentifier(), copied);
            continue;
        }
        if (stack.size() >= static_cast<std::size_t>(kMaxCopiedFieldDepth)) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Form field hierarchy is too deep.");
            continue;
        }
        auto& input = static_cast<CSubForm&>(*child);
        const ZAZ::CObjectPtr<CSubForm> copy(new CSubForm(m_pGtlOutput, input));
        if (into->AddChild(child->GetIdentifier(), copy.Get()) != 0) {
            Forget(root, *copy);
            continue;
        }
        CommitNow(*copy);
        stack.push_back({&input, copy.Get(), 0});
    }
    return ZAZ::CObjectPtr<CFormField>(top.Get());
}

ZAZ::CObjectPtr<CFormField> CFormFieldCopier::CopyTerminalField(CFormField& field) {
    ZAZ::CObjectPtr<CFormField> copy;
    switch (field.GetFieldType()) {
        case eFormGeneralText:
            copy = TypedCopy<CGeneralTextField>(m_pGtlOutput, field);
            break;
        case eFormCombText:
            copy = TypedCopy<CCombTextField>(m_pGtlOutput, field);
            break;
        case eFormPushButton:
            copy = TypedCopy<CPushButtonField>(m_pGtlOutput, field);
            break;
        case eFormCheckBox:
            copy = TypedCopy<CCheckBoxField>(m_pGtlOutput, field);
            break;
        case eFormRadioGroup:
            copy = TypedCopy<CRadioButtonField>(m_pGtlOutput, field);
            break;
        case eFormListBox:
            copy = TypedCopy<CListBoxField>(m_pGtlOutput, field);
            break;
        case eFormComboBox:
            copy = TypedCopy<CComboBoxField>(m_pGtlOutput, field);
            break;
        default:
            break;
    }
    if (copy == nullptr) return copy;
    CopyDefaultResources();
    copy->SetDA(field.GetDA());
    // The value a reset restores is no part of the field model: the copy
    // takes the field's effective one.
    if (const CObjectPtr reset = field.GetInheritedAttr("DV"); reset != nullptr)
        if (const CObjectPtr value = Traverse(reset, nullptr, true); value != nullptr)
            copy->GetObject()->AddEntry("DV", value);
    return copy;
}

// The fonts a default appearance names live in the form's DR: the input's
// joins the output's, or becomes it.
void CFormFieldCopier::CopyDefaultResources() {
    const CObjectPtr resources = Entry(Entry(m_pGtlInput->GetCatalog(), "AcroForm"), "DR");
    if (!IsDictionary(resources)) return;
    const CObjectPtr form = Entry(m_pGtlOutput->GetCatalog(), "AcroForm");
    if (const CObjectPtr output = Entry(form, "DR"); IsDictionary(output)) {
        MergeResources(resources, output);
        return;
    }
    const CObjectPtr copy = Traverse(resources, GetResourcesContext(), true);
    if (copy != nullptr && IsDictionary(form)) form->AddEntry("DR", copy);
}

// ---- Widgets of copied pages

namespace {

// Reading a widget of the input stores what its model holds into its
// dictionary, which marks the input's file changed: a file that had no
// changes before is left so, as nothing of it is written, and closing the
// input would otherwise fail to write it.
class CInputKeptUnchanged {
public:
    explicit CInputKeptUnchanged(CFile* file)
        : m_pFile(file != nullptr && !file->IsModified() ? file : nullptr) {}
    ~CInputKeptUnchanged() {
        if (m_pFile != nullptr) m_pFile->SetModified(false);
    }
    CInputKeptUnchanged(const CInputKeptUnchanged&) = delete;
    CInputKeptUnchanged& operator=(const CInputKeptUnchanged&) = delete;

private:
    CFile* m_pFile;
};

}  // namespace

ZAZ::CObjectPtr<CWidgetAnnotation> CFormFieldCopier::CopyWidget(CWidgetAnnotation* widget,
                                                                const ZAZ::CObjectPtr<CPage_new>& page) {
    if (widget == nullptr || page == nullptr || m_pGtlInput == nullptr) return nullptr;
    const CInputKeptUnchanged unchanged(m_pGtlInput->GetFile());
    const CObjectPtr dictionary(widget->Store(nullptr));
    if (dictionary == nullptr) return nullptr;
    auto* inputRoot = dynamic_cast<CFormFieldRoot*>(m_pGtlInput->PDF::CDocument::GetFormFields(false));
    auto* outputRoot = dynamic_cast<CFormFieldRoot*>(m_pGtlOutput->PDF::CDocument::GetFormFields(false));
    if (inputRoot == nullptr || outputRoot == nullptr) return nullptr;
    auto* field = dynamic_cast<CTerminalFormField*>(inputRoot->GetFormFieldFromWidget(widget));
    if (field == nullptr || field->GetObject() == nullptr) return nullptr;
    const CObjectPtr fieldObject(field->GetObject());
    const CObjectPtr outputObject =
        GetOutputFile()->GetOutputObject(GetInputFile(), fieldObject->GetObjNumber());
    if (outputObject == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Output field object not found for input object {:d}.",
                       fieldObject->GetObjNumber());
        return nullptr;
    }
    auto* target =
        dynamic_cast<CTerminalFormField*>(outputRoot->GetSemanticObject(outputObject->GetObjNumber()));
    if (target == nullptr) return nullptr;
    Init(m_pGtlInput, m_pGtlOutput);
    const CObjectPtr copied = field->IsMergedWithWidget()
                                  ? OnFinalizeWidget(dictionary)
                                  : Traverse(dictionary, GetAnnotationContext(), true);
    if (copied == nullptr) return nullptr;
    const ZAZ::CObjectPtr<CWidgetAnnotation> copy(new CWidgetAnnotation(outputObject));
    if (!copy->Load(copied.Get(), page.Get())) return nullptr;
    // A radio-button group finds the button of the widget by it.
    copy->SetExportText(widget->GetExportText());
    if (target->NeedsAppearanceCreation()) copy->CreateAppearance(eAnnotAPNormal, nullptr, false);
    target->AddWidget(copy.Get(), page.Get());
    target->RecreateOptArray();
    return copy;
}

// ---- Default appearances

CObjectPtr CDACopier::Copy(const CString& da) const {
    const CByteStreamPtr data(
        new ZAZ::CMemoryStream(da.GetData(), static_cast<unsigned long>(da.GetLength())));
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input(new ZAZ::CBufferedInputStream(data, false));
    CScanner scanner(input.Get(), nullptr, 0);
    // Where the token before the last one ends, where the last one ends,
    // and its value: at Tf, the font name and the size.
    long long lastEnd = -1, end = 0;
    double size = 0;
    int tokens = 0;
    const CScanner::TToken tf = CScanner::OperatorToken("Tf");
    while (scanner.GetToken() && scanner.m_token != tf) {
        lastEnd = end;
        end = input->Tell();
        size = scanner.m_fValue;
        ++tokens;
    }
    if (scanner.m_token != tf || tokens < 2) return CObjectPtr(new CStringObject(da));
    // Six decimals as "%f" writes them, but with a point whatever the
    // process locale, which a reader of the string expects. Room for the
    // widest double: 309 integer digits, sign, point and six decimals.
    char scaled[330];
    const std::to_chars_result written =
        std::to_chars(scaled, scaled + sizeof scaled, size * m_dFactor, std::chars_format::fixed, 6);
    std::string text(da.ToStringView().substr(0, static_cast<std::size_t>(lastEnd + 1)));
    text.append(scaled, written.ptr);
    text += da.ToStringView().substr(static_cast<std::size_t>(end));
    CString bytes;
    bytes.Copy(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return CObjectPtr(new CStringObject(bytes));
}

}  // namespace PDF::GTL
