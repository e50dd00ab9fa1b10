// The form fields of a merge: the fields whose widgets lie on a copied page
// range follow the pages into the output's field tree, merged by qualified
// name; the widgets are completed when the page's /Annots is copied, and the
// form's document-level entries are merged once per range.
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>

#include "object/pdfvalueaccess.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"

namespace PDF {

namespace {

// Output field dictionaries go into this object-stream category.
constexpr TObjStmCategory kFieldCategory = 9;
// A text field with this flag draws no default appearance of its own.
constexpr int kNoDefaultAppearanceFlag = 0x4000000;

bool KeyIs(const char* key, const char* name) {
    return key != nullptr && std::strcmp(key, name) == 0;
}

bool ListsKid(const CObjectPtr& parent, const CObjectPtr& node) {
    const CObjectPtr kids = parent->GetEntry("Kids");
    const std::uintptr_t key = FieldNodeKey(node.Get());
    for (int index = 0; IsArray(kids) && index < kids->GetSize(); ++index)
        if (const CObjectPtr kid = kids->GetAt(index); kid != nullptr && FieldNodeKey(kid.Get()) == key)
            return true;
    return false;
}

// Whether every Parent above the widget lists its child among its Kids, so
// that the walk of the field tree (or a later copy of the fields that
// attaches widgets) reaches it. One whose chain breaks (a Parent that names
// the page tree, an XObject, or a field that does not list it), or loops,
// belongs to no field.
bool IsReachedByItsFields(const CObjectPtr& widget, int maxDepth) {
    std::unordered_set<std::uintptr_t> chain{FieldNodeKey(widget.Get())};
    CObjectPtr node = widget;
    for (int depth = 0; depth <= maxDepth; ++depth) {
        const CObjectPtr parent = node->GetEntry("Parent");
        if (parent == nullptr) return true;
        if (!IsDictionary(parent) || !chain.insert(FieldNodeKey(parent.Get())).second ||
            !ListsKid(parent, node))
            return false;
        node = parent;
    }
    return false;
}

bool IsWidget(const CObjectPtr& node) {
    return NameIs(Entry(node, "Subtype"), "Widget");
}

CTextString PartialName(const CObjectPtr& node) {
    CTextString name;
    name = StringOf(Entry(node, "T"));
    return name;
}

CObjectPtr NewDictionary() {
    return CObjectPtr(new CDictionaryObject());
}

// Two values alike for a join: both missing, or equal.
bool SameValue(CObjectComparer& comparer, const CObjectPtr& input, const CObjectPtr& output) {
    if (input == nullptr || output == nullptr) return input == output;
    return comparer.AreEqual(input, output);
}

// ---- Font names of a default appearance

bool IsDelimiter(unsigned char byte) {
    return std::strchr("()<>[]{}/%", byte) != nullptr;
}

bool IsBlank(unsigned char byte) {
    return byte == 0 || std::strchr(" \t\r\n\f", byte) != nullptr;
}

// A name token's text with its #xx escapes resolved.
std::string DecodeName(const std::string& raw) {
    std::string text;
    for (std::size_t index = 0; index < raw.size(); ++index) {
        if (raw[index] == '#' && index + 2 < raw.size() &&
            std::isxdigit(static_cast<unsigned char>(raw[index + 1])) &&
            std::isxdigit(static_cast<unsigned char>(raw[index + 2]))) {
            text.push_back(static_cast<char>(std::stoi(raw.substr(index + 1, 2), nullptr, 16)));
            index += 2;
        } else {
            text.push_back(raw[index]);
        }
    }
    return text;
}

struct CToken {
    std::size_t begin, end;
    bool name;
};

std::vector<CToken> Tokens(const std::string& text) {
    std::vector<CToken> tokens;
    std::size_t index = 0;
    while (index < text.size()) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (IsBlank(byte)) {
            ++index;
            continue;
        }
        const std::size_t begin = index;
        const bool name = byte == '/';
        index += IsDelimiter(byte) ? 1 : 0;
        if (name || !IsDelimiter(byte))
            while (index < text.size() && !IsBlank(static_cast<unsigned char>(text[index])) &&
                   !IsDelimiter(static_cast<unsigned char>(text[index])))
                ++index;
        tokens.push_back({begin, index, name});
    }
    return tokens;
}

// The default appearance with the font operand of each Tf renamed; the
// same text when nothing is renamed.
std::string RenameDAFont(const std::string& da, const std::map<std::string, std::string>& renames) {
    const std::vector<CToken> tokens = Tokens(da);
    std::string result;
    std::size_t copied = 0;
    for (std::size_t index = 2; index < tokens.size(); ++index) {
        const CToken& op = tokens[index];
        const CToken& font = tokens[index - 2];
        if (!font.name || da.compare(op.begin, op.end - op.begin, "Tf") != 0) continue;
        const auto renamed = renames.find(DecodeName(da.substr(font.begin + 1, font.end - font.begin - 1)));
        if (renamed == renames.end()) continue;
        char written[256];
        CName::WritePSName(written, sizeof written, renamed->second.c_str());
        result.append(da, copied, font.begin - copied).append(written);
        copied = font.end;
    }
    return copied == 0 ? da : result.append(da, copied, std::string::npos);
}

// Rewrites dictionary's /DA (or sets fallback's, renamed, when it has none
// and fallback is given); true when it changed.
bool RenameFontsOf(const CObjectPtr& dictionary, const std::map<std::string, std::string>& renames,
                   const CObjectPtr& fallback) {
    const CObjectPtr own = Entry(dictionary, "DA");
    const CObjectPtr da = own != nullptr ? own : fallback;
    if (da == nullptr || !da->IsString()) return false;
    const std::string text(StringOf(da).ToStringView());
    const std::string renamed = RenameDAFont(text, renames);
    if (renamed == text) return false;
    dictionary->AddEntry("DA", CObjectPtr(new CStringObject(CString(renamed.c_str()))));
    return true;
}

}  // namespace

// ----------------------------------------------------------- set-up

void CSplMrgCopier::ResetFormState() {
    m_widgetPages.clear();
    m_namedNodes.clear();
    m_formRoots = CFormRoots();
    m_rangeFields.clear();
    m_rangeWidgets.clear();
}

void CSplMrgCopier::IndexFormRoots() {
    if (m_formRoots.indexed) return;
    m_formRoots.indexed = true;
    const CObjectPtr fields = Entry(Entry(GetInputDocument()->GetCatalog(), "AcroForm"), "Fields");
    const int count = IsArray(fields) ? fields->GetSize() : 0;
    for (int index = 0; index < count; ++index)
        if (const CObjectPtr field = fields->GetAt(index); field != nullptr)
            m_formRoots.listed.insert(FieldNodeKey(field.Get()));
}

void CSplMrgCopier::OnSetupWidgetAnnot(const CObjectPtr& widget, int page) {
    if (widget == nullptr) return;
    if (const int number = widget->GetObjNumber(); number > 0) m_widgetPages[number] = page;
    IndexFormRoots();
    std::unordered_set<std::uintptr_t> chain{FieldNodeKey(widget.Get())};
    CObjectPtr node = widget;
    for (CObjectPtr parent = node->GetEntry("Parent"); IsDictionary(parent);
         parent = node->GetEntry("Parent")) {
        if (!chain.insert(FieldNodeKey(parent.Get())).second) {
            // The node whose /Parent closes the loop is no root to walk.
            m_formRoots.removed.insert(FieldNodeKey(node.Get()));
            return;
        }
        node = parent;
    }
    if (!m_formRoots.listed.insert(FieldNodeKey(node.Get())).second) return;
    CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Add missing root form field to AcroForm.");
    m_formRoots.added.push_back(node);
}

// A node with /Kids is an inner field, unless it is a widget on a page: a
// field dictionary that also says /Subtype /Widget but lies on no page holds
// its widgets in /Kids.
bool CSplMrgCopier::IsInnerField(const CObjectPtr& node) const {
    return Entry(node, "Kids") != nullptr && (!IsWidget(node) || PageOf(node) == 0);
}

int CSplMrgCopier::PageOf(const CObjectPtr& node) const {
    const int number = node != nullptr ? node->GetObjNumber() : 0;
    const auto found = number > 0 ? m_widgetPages.find(number) : m_widgetPages.end();
    return found != m_widgetPages.end() ? found->second : 0;
}

// ------------------------------------------------------- the range copy

bool CSplMrgCopier::OnCopyFormFields(int first, int last) {
    if (!BindDocuments()) return true;
    IndexFormRoots();
    CObjectPtr form = Entry(GetInputDocument()->GetCatalog(), "AcroForm");
    if (!IsDictionary(form)) {
        if (m_formRoots.added.empty()) return true;
        // A form whose only fields hang outside it: walked under an empty
        // form.
        form = NewDictionary();
    }
    const CObjectPtr fields = Entry(form, "Fields");
    std::vector<CObjectPtr> roots;
    for (int index = 0; IsArray(fields) && index < fields->GetSize(); ++index)
        if (const CObjectPtr field = fields->GetAt(index);
            field != nullptr && m_formRoots.removed.count(FieldNodeKey(field.Get())) == 0)
            roots.push_back(field);
    roots.insert(roots.end(), m_formRoots.added.begin(), m_formRoots.added.end());
    std::unordered_set<std::uintptr_t> seen;
    bool copied = false;
    for (const CObjectPtr& root : roots)
        copied = WalkFormFieldTree(first, last, {form, root}, seen) || copied;
    if (copied) {
        MergeFormEntries(first, last, form, m_pSplMrgOutput->GetAcroForm());
        m_bFormFieldsCopied = true;
    }
    return true;
}

// Depth first with a stack of its own, each node once: a kid met again (one
// of its ancestors, or a node shared by two parents) is skipped.
bool CSplMrgCopier::WalkFormFieldTree(int first, int last, const CFieldPath& start,
                                      std::unordered_set<std::uintptr_t>& seen) {
    struct CFrame {
        CObjectPtr kids;
        int next;
    };
    CFieldPath path = start;
    const CObjectPtr root = path[1];
    if (root != nullptr && !seen.insert(FieldNodeKey(root.Get())).second) return false;
    if (!IsInnerField(root)) return CopyFormFieldLeaf(first, last, path, 1);
    std::vector<CFrame> frames{{Entry(root, "Kids"), 0}};
    bool copied = false, loggedDepth = false;
    while (!frames.empty()) {
        CFrame& frame = frames.back();
        const int depth = static_cast<int>(frames.size()) + 1;
        if (!IsArray(frame.kids) || frame.next >= frame.kids->GetSize()) {
            frames.pop_back();
            continue;
        }
        const CObjectPtr kid = frame.kids->GetAt(frame.next++);
        if (kid == nullptr) continue;  // a leaf on no page
        if (!seen.insert(FieldNodeKey(kid.Get())).second) {
            CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Cyclic reference detected in form field hierarchy.");
            continue;
        }
        if (depth > kMaxFieldDepth) {
            if (!std::exchange(loggedDepth, true))
                CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                               "Form fields nested deeper than {} levels are not copied.", kMaxFieldDepth);
            continue;
        }
        path.resize(depth);
        path.push_back(kid);
        if (IsInnerField(kid))
            frames.push_back({Entry(kid, "Kids"), 0});
        else
            copied = CopyFormFieldLeaf(first, last, path, depth) || copied;
    }
    return copied;
}

bool CSplMrgCopier::CopyFormFieldLeaf(int first, int last, const CFieldPath& path, int depth) {
    const int page = PageOf(path[depth]);
    if (page < first || page > last) return false;
    // The leaf stays loaded while it is copied: the copy of its dictionary
    // would otherwise unload it, and each later look at it read it again.
    struct CRestore {
        int& page;
        int saved;
        CObjectPtr leaf;
        ~CRestore() {
            page = saved;
            leaf->Unlock();
            leaf->Unload();
        }
    } restore{m_nCurrentPage, std::exchange(m_nCurrentPage, page), path[depth]};
    restore.leaf->Lock();
    return OnCopyFormFieldWidget(path, m_pSplMrgOutput->GetAcroForm(), depth);
}

// ------------------------------------------------------------ one leaf

void CSplMrgCopier::ReportFieldName(TPDFErrorCode code, const CObjectPtr& node, const CTextString* newName) {
    ZAZ::CBasicString<unsigned short> field;
    GetQualifiedFieldName(field, node.Get());
    const unsigned short* name = field;
    ZAZ::IErrorContext::ReportError(this, newName != nullptr
                                              ? new ZAZ::CError(code, "field", name, "newname",
                                                                static_cast<const unsigned short*>(*newName))
                                              : new ZAZ::CError(code, "field", name));
}

bool CSplMrgCopier::OnCopyFormFieldWidget(const CFieldPath& path, const CObjectPtr& outputForm, int depth) {
    const CObjectPtr& leaf = path[depth];
    if (!IsWidget(leaf)) {
        const char* type = NameOf(Entry(leaf, "Subtype"));
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid element of type {} in AcroForm.",
                       type != nullptr ? type : "");
        return false;
    }
    const int fieldDepth = FieldDepth(path, depth);
    const CObjectPtr type = GetInheritedAttr("FT", leaf);
    if (NameIs(type, "Sig")) {
        if (IsDictionary(GetInheritedAttr("V", leaf))) {
            ZAZ::IErrorContext::ReportError(this, new ZAZ::CError(kSignatureNotCopied));
            return false;
        }
        // The widget of an unsigned signature travels only with its own bit,
        // and its field with it: a field whose widget stays behind would be
        // listed with nothing on the pages to show for it.
        if ((m_nFlags & kFlattenFormFields) != 0 || (m_nFlags & kCopyUnsignedSignatures) == 0) return false;
    } else if ((m_nFlags & (kCopyFormFields | kFlattenFormFields)) == 0) {
        return false;  // other fields are removed with their widgets
    }
    CFormFieldArray* level = FieldLevel(path, fieldDepth);
    if (level == nullptr) return false;
    // A field without a name is placed as it stands, unnamed: no other field
    // shares its name, and one made up would be a field the input never had.
    CTextString name = PartialName(path[fieldDepth]);
    if (OnDoCopyFormFieldWidget(path, depth, fieldDepth, name, level, outputForm)) return true;
    if (!name.IsEmpty()) {
        GetNewFieldName(name, level, (m_nFlags & kRenameConflictingFields) == 0 ? type.Get() : nullptr);
        ReportFieldName(kFieldRenamed, leaf, &name);
        if (OnDoCopyFormFieldWidget(path, depth, fieldDepth, name, level, outputForm)) return true;
    }
    ZAZ::CBasicString<unsigned short> qualified;
    GetQualifiedFieldName(qualified, leaf.Get());
    const CTextString text(static_cast<const unsigned short*>(qualified));
    const char* multibyte = text;
    CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Failed to copy form field {}.",
                  multibyte != nullptr ? multibyte : "");
    return false;
}

// A widget with /T, or one listed in /Fields itself, is its own field.
// Otherwise its field is the nearest named node above it: nodes without a
// name between them only group widgets (a radio group's kids may hold one),
// and readers name the widgets after that field. Without a named node above
// it, its parent.
int CSplMrgCopier::FieldDepth(const CFieldPath& path, int depth) {
    if (Entry(path[depth], "T") != nullptr || depth == 1) return depth;
    for (int field = depth - 1; field >= 1; --field)
        if (!PartialName(path[field]).IsEmpty()) return field;
    return depth - 1;
}

// The level the field goes into: its named ancestors, made on first use as
// output fields with nothing but their names.
CFormFieldArray* CSplMrgCopier::FieldLevel(const CFieldPath& path, int fieldDepth) {
    CFormFieldArray* level = &m_pSplMrgOutput->GetFormFields();
    for (int depth = 1; depth < fieldDepth; ++depth) {
        const CTextString name = PartialName(path[depth]);
        if (name.IsEmpty()) continue;
        CFormFieldSplMrg* record = level->FindFormField(name);
        if (record == nullptr) {
            const CObjectPtr dictionary = m_pOutput->CreateObject(0, 0, kFieldCategory);
            if (dictionary == nullptr) return nullptr;
            dictionary->SetValueObject(NewDictionary());
            record = new CFormFieldSplMrg(dictionary.Get(), &name);
            level->Add(record);
            if (const int number = path[depth]->GetObjNumber(); number > 0) m_namedNodes[number] = record;
        }
        level = record->GetKids();
    }
    return level;
}

bool CSplMrgCopier::OnDoCopyFormFieldWidget(const CFieldPath& path, int widgetDepth, int fieldDepth,
                                            CTextString& name, CFormFieldArray* level,
                                            const CObjectPtr& outputForm) {
    if (CopyOutputAssociation(path[widgetDepth]) != nullptr) return true;
    const CObjectPtr copied = CopyOutputAssociation(path[fieldDepth]);
    CFormFieldSplMrg* record =
        copied != nullptr ? level->FindFormField(copied) : NamedNodeOf(path[fieldDepth]);
    const bool sameField = record != nullptr;
    if (record == nullptr) record = level->FindFormField(name);
    if (record == nullptr) return PlaceNewField(path, widgetDepth, fieldDepth, name, level, outputForm);
    return JoinField(path, widgetDepth, fieldDepth, record, sameField, outputForm);
}

// The record made in this range for node as a named node above other fields.
CFormFieldSplMrg* CSplMrgCopier::NamedNodeOf(const CObjectPtr& node) const {
    const int number = node->GetObjNumber();
    const auto found = number > 0 ? m_namedNodes.find(number) : m_namedNodes.end();
    return found != m_namedNodes.end() ? found->second : nullptr;
}

// A copy of a field or widget dictionary without /Parent, /Kids and its
// widget entries, kept in memory as an indirect object.
CObjectPtr CSplMrgCopier::CopyFieldDictionary(const CObjectPtr& node, bool perRange) {
    CObjectPtr copy = Traverse(node, g_aSingleFormField, true);
    if (copy == nullptr || copy->GetObjNumber() > 0) {
        if (copy != nullptr && perRange) m_perRangeAssociations.push_back(node->GetObjNumber());
        return copy;
    }
    const CObjectPtr indirect = m_pOutput->CreateObject(0, 0, kFieldCategory);
    if (indirect != nullptr) indirect->SetValueObject(copy);
    return indirect;
}

// The inheritable attributes of the field's ancestors that output lacks;
// for a widget, only those that are no field keys.
void CSplMrgCopier::CopyInheritedAttributes(const CFieldPath& path, int fieldDepth, const CObjectPtr& output,
                                            bool widget) {
    ZAZ::CObjectArray<CObject*> chain;
    for (int depth = 0; depth < fieldDepth; ++depth) chain.Add(path[depth].Get());
    const CObjectPtr inherited = GetInheritableAttributes(chain, fieldDepth);
    for (int position = inherited->GetBegin(); position != inherited->GetEnd();
         position = inherited->GetNext(position)) {
        const char* key = inherited->GetKey(position);
        if (output->GetEntry(key) != nullptr || (widget && IsNecessarilyFieldKey(key))) continue;
        if (CObjectPtr copy = Traverse(inherited->GetValue(position), nullptr, m_bStore); copy != nullptr)
            output->AddEntry(key, copy);
    }
}

bool CSplMrgCopier::PlaceNewField(const CFieldPath& path, int widgetDepth, int fieldDepth,
                                  const CTextString& name, CFormFieldArray* level,
                                  const CObjectPtr& outputForm) {
    const CObjectPtr copy = CopyFieldDictionary(path[fieldDepth], true);
    if (copy == nullptr) return false;
    CopyInheritedAttributes(path, fieldDepth, copy, false);
    const ZAZ::CObjectPtr<CFormFieldSplMrg> record(new CFormFieldSplMrg(copy.Get(), &name));
    const bool flatten = (m_nFlags & kFlattenFormFields) != 0;
    CObjectPtr widget = copy;
    if (widgetDepth != fieldDepth) {
        // A field dictionary that says /Subtype /Widget but holds its widgets
        // is no widget itself, and is not split into one.
        if (IsWidget(copy)) copy->DeleteEntry("Subtype");
        widget = flatten ? CObjectPtr() : CopyFieldDictionary(path[widgetDepth], true);
        if (widget != nullptr) record->AddWidget(widget.Get());
    }
    level->Add(record.Get());
    m_rangeFields.push_back(copy);
    if (flatten || widget == nullptr) return true;
    SetDefaultAppearance(path, widgetDepth, widget, outputForm);
    if (widget != copy) m_rangeWidgets.push_back(widget);
    return true;
}

bool CSplMrgCopier::JoinField(const CFieldPath& path, int widgetDepth, int fieldDepth,
                              CFormFieldSplMrg* record, bool sameField, const CObjectPtr& outputForm) {
    const CObjectPtr& field = path[fieldDepth];
    if ((m_nFlags & kRenameConflictingFields) != 0 && !sameField) return false;
    const char* type = NameOf(GetInheritedAttr("FT", field));
    // A field with kid fields takes widgets of its own beside them; made as
    // a node with nothing but its name, it first takes the field's entries.
    // A node without a field type of its own stays a node of other fields.
    if (!record->IsTerminal()) {
        if (sameField && type != nullptr && record->GetFieldType() == nullptr)
            FillNamedNode(path, fieldDepth, record);
        if (record->GetFieldType() == nullptr) return false;
    }
    const char* own = record->GetFieldType();
    if (type == nullptr || own == nullptr || std::strcmp(type, own) != 0) return false;
    if (!SameValue(m_comparer, GetInheritedAttr("V", field), record->GetValue()) ||
        !SameValue(m_comparer, GetInheritedAttr("DV", field), record->GetDefaultValue()))
        ReportFieldName(kFieldValueDiscarded, field, nullptr);
    if ((m_nFlags & kFlattenFormFields) != 0) return true;
    const CObjectPtr widget = widgetDepth == fieldDepth ? SplitOffWidget(path, fieldDepth)
                                                        : CopyFieldDictionary(path[widgetDepth], false);
    if (widget == nullptr) return false;
    // The widget keeps the appearance of its own field where the field it
    // joins has another.
    if (const CObjectPtr da = GetInheritedAttr("DA", field);
        da != nullptr && widget->GetEntry("DA") == nullptr &&
        !SameValue(m_comparer, da, Entry(CObjectPtr(record->GetObject()), "DA")))
        widget->AddEntry("DA", Traverse(da, nullptr, m_bStore));
    record->AddWidget(widget.Get());
    SetDefaultAppearance(path, widgetDepth, widget, outputForm);
    m_rangeWidgets.push_back(widget);
    return true;
}

// The entries of the field that a node made with only its name lacks, as a
// new field's copy has them, its inherited attributes included.
void CSplMrgCopier::FillNamedNode(const CFieldPath& path, int fieldDepth, CFormFieldSplMrg* record) {
    const CObjectPtr output(record->GetObject());
    const CObjectPtr entries = path[fieldDepth]->GetValueObject();
    for (int position = entries->GetBegin(); IsDictionary(entries) && position != entries->GetEnd();
         position = entries->GetNext(position)) {
        const char* key = entries->GetKey(position);
        if (KeyIs(key, "T") || KeyIs(key, "Kids") || KeyIs(key, "Parent") || output->GetEntry(key) != nullptr)
            continue;
        if (CObjectPtr copy =
                Traverse(entries->GetValue(position), GetNextContext(g_aSingleFormField, key), true);
            copy != nullptr)
            output->AddEntry(key, copy);
    }
    if (IsWidget(output)) output->DeleteEntry("Subtype");
    CopyInheritedAttributes(path, fieldDepth, output, false);
    m_rangeFields.push_back(output);
}

// The widget part of a merged field and widget that joins another field:
// its entries that are neither field nor widget keys (the widget keys come
// with finalisation) and the inherited ones that are no field keys.
CObjectPtr CSplMrgCopier::SplitOffWidget(const CFieldPath& path, int fieldDepth) {
    const CObjectPtr& widget = path[fieldDepth];
    bool created = false;
    const int number = widget->GetObjNumber();
    const CObjectPtr output =
        number > 0 ? m_pOutput->CreateOutputObject(m_pInput, number, created, widget->GetObjStmCategory())
                   : m_pOutput->CreateObject(0, 0, kFieldCategory);
    if (output == nullptr) return output;
    output->SetValueObject(NewDictionary());
    const CObjectPtr entries = widget->GetValueObject();
    for (int position = entries->GetBegin(); IsDictionary(entries) && position != entries->GetEnd();
         position = entries->GetNext(position)) {
        const char* key = entries->GetKey(position);
        if (KeyIs(key, "T") || KeyIs(key, "Kids") || KeyIs(key, "Parent") ||
            output->GetEntry(key) != nullptr || IsNecessarilyFieldKey(key) || IsNecessarilyWidgetKey(key))
            continue;
        if (CObjectPtr copy =
                Traverse(entries->GetValue(position), GetNextContext(g_aWidgetAnnot, key), m_bStore);
            copy != nullptr)
            output->AddEntry(key, copy);
    }
    CopyInheritedAttributes(path, fieldDepth, output, true);
    return output;
}

// A placed widget is a widget; it takes the input form's /DA and /Q where
// it has none of its own or its field's and the output form's differ.
void CSplMrgCopier::SetDefaultAppearance(const CFieldPath& path, int widgetDepth, const CObjectPtr& widget,
                                         const CObjectPtr& outputForm) {
    widget->AddEntry("Subtype", CObjectPtr(new CNameObject("Widget")));
    const CObjectPtr& leaf = path[widgetDepth];
    if (NameIs(GetInheritedAttr("FT", leaf), "Tx") &&
        (IntegerOf(GetInheritedAttr("Ff", leaf)) & kNoDefaultAppearanceFlag) != 0)
        return;
    for (const char* key : {"DA", "Q"}) {
        if (GetInheritedAttr(key, widget) != nullptr) continue;
        const CObjectPtr input = Entry(path[0], key);
        const CObjectPtr output = Entry(outputForm, key);
        if (input != nullptr && output != nullptr && !m_comparer.AreEqual(input, output))
            widget->AddEntry(key, Traverse(input, nullptr, m_bStore));
    }
}

// -------------------------------------------------- the form's own entries

void CSplMrgCopier::MergeFormEntries(int first, int last, const CObjectPtr& form,
                                     const CObjectPtr& outputForm) {
    if (outputForm == nullptr) return;
    if (const CObjectPtr need = form->GetEntry("NeedAppearances"); need != nullptr && need->GetBooleanValue())
        outputForm->AddEntry("NeedAppearances", CObjectPtr(new CBooleanObject(true)));
    CopyCalculationOrder(first, last, form, outputForm);
    const bool formDACopied = form->GetEntry("DA") != nullptr && outputForm->GetEntry("DA") == nullptr;
    for (const char* key : {"DA", "Q"})
        if (const CObjectPtr value = form->GetEntry(key);
            value != nullptr && outputForm->GetEntry(key) == nullptr)
            outputForm->AddEntry(key, Traverse(value, nullptr, m_bStore));
    MergeFormResources(form, outputForm, formDACopied);
    if (form->GetEntry("XFA") != nullptr)
        ZAZ::IErrorContext::ReportError(this, new ZAZ::CError(kXFANotCopied));
}

// The copied fields of /CO whose page (their own, else their first kid's
// that has one) is in the range, in the input's order.
void CSplMrgCopier::CopyCalculationOrder(int first, int last, const CObjectPtr& form,
                                         const CObjectPtr& outputForm) {
    const CObjectPtr order = form->GetEntry("CO");
    const int count = IsArray(order) ? order->GetSize() : 0;
    for (int index = 0; index < count; ++index) {
        const CObjectPtr field = order->GetAt(index);
        const CObjectPtr copy = CopyOutputAssociation(field);
        if (copy == nullptr) continue;
        int page = PageOf(field);
        const CObjectPtr kids = field->GetEntry("Kids");
        for (int kid = 0; page == 0 && IsArray(kids) && kid < kids->GetSize(); ++kid)
            page = PageOf(kids->GetAt(kid));
        if (page < first || page > last) continue;
        CObjectPtr output = outputForm->GetEntry("CO");
        if (!IsArray(output)) {
            output = new CArrayObject();
            outputForm->AddEntry("CO", output);
        }
        output->Add(copy);
    }
}

// The first form's /DR becomes the output's; later ones merge into it, and
// the fields and widgets of the range name the fonts the merge renamed.
void CSplMrgCopier::MergeFormResources(const CObjectPtr& form, const CObjectPtr& outputForm,
                                       bool formDACopied) {
    const CObjectPtr resources = form->GetEntry("DR");
    if (!IsDictionary(resources)) return;
    const CObjectPtr chosen = m_pSplMrgOutput->GetFormResources();
    if (chosen == nullptr) {
        const CObjectPtr copy = Traverse(resources, g_aResources, true);
        if (copy == nullptr) return;
        if (copy->GetType() == eIndirect) copy->Lock();
        m_pSplMrgOutput->SetFormResources(copy);
        outputForm->AddEntry("DR", copy);
        return;
    }
    std::map<std::string, std::string> fonts;
    for (const CResourceRename& rename : MergeResources(resources, chosen))
        if (rename.category == "Font") fonts.emplace(rename.name, rename.newName);
    if (fonts.empty()) return;
    const CObjectPtr formDA = form->GetEntry("DA");
    for (const CObjectPtr& field : m_rangeFields) RenameFontsOf(field, fonts, formDA);
    for (const CObjectPtr& widget : m_rangeWidgets) RenameFontsOf(widget, fonts, CObjectPtr());
    if (formDACopied) RenameFontsOf(outputForm, fonts, CObjectPtr());
}

// ------------------------------------------------------ finalisation

// A widget that no field's Kids reach (a Parent that names the page tree, an
// XObject or a field that does not list it) is copied as an annotation of
// its page, its drawing and value with it, and without its Parent; a
// signature's widget only with its field.
CObjectPtr CSplMrgCopier::OnFinalizeWidget(const CObjectPtr& widget) {
    const CObjectPtr output = CopyOutputAssociation(widget);
    if (output == nullptr && !NameIs(GetInheritedAttr("FT", widget), "Sig") &&
        !IsReachedByItsFields(widget, kMaxFieldDepth)) {
        m_fieldlessWidgets.insert(FieldNodeKey(widget.Get()));
        return OnTraverse(widget);
    }
    if (output == nullptr || !output->IsLocked()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Skip invalid form field widget.");
        return CObjectPtr();
    }
    const CObjectPtr entries = widget->GetValueObject();
    if (!IsDictionary(entries)) return output;
    for (int position = entries->GetBegin(); position != entries->GetEnd();
         position = entries->GetNext(position)) {
        const char* key = entries->GetKey(position);
        if (!IsNecessarilyWidgetKey(key) || output->GetEntry(key) != nullptr) continue;
        const CObjectPtr value = entries->GetValue(position);
        CObjectPtr copy;
        if (KeyIs(key, "StructParent")) {
            if (IsInteger(value) && (m_nFlags & kCopyLogicalStructure) != 0)
                copy = OnCopyStructParent(value->GetIntegerValue(), widget);
        } else if (KeyIs(key, "P")) {
            // The widget belongs to the page whose /Annots holds it.
            copy = m_pAnnotationPage;
        } else {
            copy = Traverse(value, GetNextContext(g_aWidgetAnnot, key), true);
        }
        if (copy != nullptr) output->AddEntry(key, copy);
    }
    return output;
}

// -------------------------------------------------- fields in actions

CObjectPtr CSplMrgCopier::CopyFieldNames(const CObjectPtr& value) {
    const auto qualified = [](const CObjectPtr& field) {
        ZAZ::CBasicString<unsigned short> name;
        if (!GetQualifiedFieldName(name, field.Get())) return CObjectPtr();
        return CObjectPtr(new CStringObject(CTextString(static_cast<const unsigned short*>(name))));
    };
    if (IsDictionary(value)) return qualified(value);
    if (value != nullptr && value->IsString()) return Traverse(value, nullptr, true);
    if (!IsArray(value)) return CObjectPtr();
    const CObjectPtr names(new CArrayObject());
    for (int index = 0; index < value->GetSize(); ++index) {
        const CObjectPtr element = value->GetAt(index);
        const CObjectPtr name = IsDictionary(element)                       ? qualified(element)
                                : element != nullptr && element->IsString() ? Traverse(element, nullptr, true)
                                                                            : CObjectPtr();
        if (name != nullptr) names->Add(name);
    }
    return names;
}

}  // namespace PDF
