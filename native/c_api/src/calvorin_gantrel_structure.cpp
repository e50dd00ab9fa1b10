// The logical structure tree of the C interface: the tree of a document,
// opened or created, its nodes with their tags, pages, texts, bounding boxes
// and attributes, and the lists of their children.
#include "calvorin_gantrel_structure.h"

#include <cmath>

#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_metadata.h"
#include "calvorin_gantrel_text.h"
#include "radeze/bsecharset.h"

namespace {

constexpr CWideLiteral kCopiedStructure(
    "Structure trees can only be created on documents where no logical structure has been copied across");
// The interface's own text (the helper layer's is not passed on), as hosts
// know it.
constexpr CWideLiteral kNoTree("Failied to read or create the document logical structure");
constexpr CWideLiteral kPageElsewhere("The page object belongs to a different document.");
constexpr CWideLiteral kHasParent("The structure node has already been added to a structure tree.");
constexpr CWideLiteral kBelowItself("The structure node cannot be added below itself.");

// The ancestors followed when a node is added below another: deeper chains
// are taken for a cycle, which a structure tree cannot hold.
constexpr int kMaxStructureDepth = 4096;

const char kDocumentTag[] = "Document";

}  // namespace

// ---- Identity and text --------------------------------------------------------------

const PDF::CObject* IdentityOf(const cvrn::RcRawDictionary& dictionary) {
    const cvrn::Option<cvrn::RcRawObject> value = cvrn::derefRecursive(dictionary);
    return value ? value->ptr().Get() : nullptr;
}

const PDF::CObject* IdentityOf(const TStructureOwner& owner) {
    if (const auto* element = std::get_if<cvrn::StructElem>(&owner)) return IdentityOf(element->dictionary());
    if (const auto* root = std::get_if<cvrn::StructTreeRoot>(&owner)) return IdentityOf(root->dictionary());
    return nullptr;
}

std::optional<std::string> Utf8Of(const unsigned short* text) {
    if (text == nullptr) return std::nullopt;
    if (text[0] == 0) return std::string();
    const unsigned long needed = UTF16_to_UTF8(text, ~0UL, nullptr, 0);
    if (needed == 0) return std::nullopt;
    std::string bytes(needed, '\0');
    UTF16_to_UTF8(text, ~0UL, bytes.data(), needed);
    bytes.pop_back();
    return bytes;
}

std::optional<std::string> Utf8OfLocale(const char* text) {
    if (text == nullptr) return std::nullopt;
    if (text[0] == 0) return std::string();
    const CWideArgument wide(text);
    const unsigned short* units = wide;
    // The adapter gives an empty text for one the locale cannot decode.
    if (units == nullptr || units[0] == 0) return std::nullopt;
    return Utf8Of(units);
}

std::optional<std::vector<unsigned short>> Utf16Of(const std::string& text) {
    std::vector<unsigned short> units(text.size() + 1, 0);
    if (!text.empty() && UTF8_to_UTF16(text.c_str(), ~0UL, units.data(), units.size()) == 0)
        return std::nullopt;
    // The decoder takes overlong forms and surrogates, which would come back
    // as other bytes (or none): such text is no UTF-8 a key could be found by.
    if (Utf8Of(units.data()) != text) return std::nullopt;
    return units;
}

// ---- Handles ----------------------------------------------------------------------

bool TQlxPdfStructure_NodeList::IsEqualTo(TQlxPdfStructure_NodeList* other) {
    if (other->m_children.size() != m_children.size()) return false;
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (IdentityOf(m_children[i].dictionary()) != IdentityOf(other->m_children[i].dictionary()))
            return false;
    return true;
}

void TQlxPdfStructure_NodeList::ReadChildren() {
    if (const auto* element = std::get_if<cvrn::StructElem>(&m_owner))
        m_children = element->getChildren();
    else if (const auto* root = std::get_if<cvrn::StructTreeRoot>(&m_owner))
        m_children = root->getChildren();
    else
        m_children.clear();
}

namespace {

TQlxPdfStructure_Node* NewNode(TQlxPdf_Document* document, TStructureOwner owner) {
    return HandedOut(new TQlxPdfStructure_Node(document, std::move(owner)));
}

TQlxPdfStructure_NodeList* NewList(TQlxPdf_Document* document, TStructureOwner owner) {
    return HandedOut(new TQlxPdfStructure_NodeList(document, std::move(owner)));
}

// The element of a usable node: code 2 for an unusable node, 3 for one over
// the root (or, with writable, 2 for a document that takes no changes).
cvrn::StructElem* ElementOf(ZAZ::CLastErrorSetter& lastError, TQlxPdfStructure_Node* node,
                            bool writable = false) {
    if (!IsUsableHandle(node)) return Refused<cvrn::StructElem*>(lastError, QLX_ERROR_ILLEGAL_STATE);
    if (writable && !IsWritable(node->m_pDocument))
        return Refused<cvrn::StructElem*>(lastError, QLX_ERROR_ILLEGAL_STATE);
    cvrn::StructElem* element = node->Element();
    return element != nullptr ? element : Refused<cvrn::StructElem*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
}

// Binds a page handle of the node's document; false, storing the refusal,
// for an unusable page or one of another document.
bool BindPage(ZAZ::CLastErrorSetter& lastError, TQlxPdfStructure_Node& node, cvrn::StructElem& element,
              TQlxPdf_Page* page) {
    if (!IsUsableHandle(page)) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    if (page->m_pDocument != node.m_pDocument)
        return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kPageElsewhere.units);
    element.setPage(page->m_pPage->GetCorePage());
    node.m_pPage = page->m_pPage;
    return true;
}

// A new element tagged with tag (UTF-8) on a created document.
TQlxPdfStructure_Node* NewElement(ZAZ::CLastErrorSetter& lastError, const std::optional<std::string>& tag,
                                  TQlxPdf_Document* document, TQlxPdf_Page* page) {
    if (!IsUsableHandle(document) || !IsWritable(document) || !tag || tag->empty())
        return Refused<TQlxPdfStructure_Node*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    // A handle that is no page (of another kind, or closed) is refused like
    // every other invalid handle; only a page of another document is left out.
    if (page != nullptr && !IsUsableHandle(page))
        return Refused<TQlxPdfStructure_Node*>(lastError, QLX_ERROR_ILLEGAL_STATE);
    cvrn::Result<cvrn::StructElem> created = cvrn::StructElem::create(*document->GetOutputDocument());
    if (!created.ok())
        return Refused<TQlxPdfStructure_Node*>(lastError, QLX_ERROR_GENERIC,
                                               CWideArgument(created.error().message.c_str()));
    created.value().setTag(*tag);
    TQlxPdfStructure_Node* node = NewNode(document, created.value());
    // A page that cannot be bound leaves the node without one.
    if (page != nullptr) {
        ZAZ::CLastErrorSetter ignored;
        BindPage(ignored, *node, *node->Element(), page);
    }
    return node;
}

}  // namespace

// ---- Tree -------------------------------------------------------------------------

QLX_EXPORT TQlxPdfStructure_Tree* QlxPdfStructure_Tree_New(TQlxPdf_Document* document) {
    return Barrier([&]() -> TQlxPdfStructure_Tree* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document))
            return Refused<TQlxPdfStructure_Tree*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        PDF::GTL::COutputDocument* output = document->GetOutputDocument();
        if (output != nullptr && output->GetStructureTreeType() == PDF::eStructElemTreeCopied)
            return Refused<TQlxPdfStructure_Tree*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT,
                                                   kCopiedStructure.units);
        cvrn::Result<cvrn::StructTreeRoot> root = output != nullptr
                                                      ? cvrn::StructTreeRoot::create(*output)
                                                      : cvrn::StructTreeRoot::read(*document->GetDocument());
        if (!root.ok())
            return Refused<TQlxPdfStructure_Tree*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kNoTree.units);
        return HandedOut(new TQlxPdfStructure_Tree(document, root.value()));
    });
}

QLX_EXPORT TQlxPdfStructure_NodeList* QlxPdfStructure_Tree_GetChildren(TQlxPdfStructure_Tree* tree) {
    return Barrier([&]() -> TQlxPdfStructure_NodeList* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(tree))
            return Refused<TQlxPdfStructure_NodeList*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return NewList(tree->m_pDocument, *tree->m_root);
    });
}

QLX_EXPORT TQlxPdfStructure_Node* QlxPdfStructure_Tree_GetDocumentNode(TQlxPdfStructure_Tree* tree) {
    return Barrier([&]() -> TQlxPdfStructure_Node* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(tree)) return Refused<TQlxPdfStructure_Node*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        cvrn::StructTreeRoot& root = *tree->m_root;
        const std::vector<cvrn::StructElem> children = root.getChildren();
        if (children.empty()) {
            // An input document's empty tree has no document node to give.
            if (!IsWritable(tree->m_pDocument)) return nullptr;
            TQlxPdfStructure_Node* node =
                NewElement(lastError, std::string(kDocumentTag), tree->m_pDocument, nullptr);
            if (node != nullptr) root.addChild(*node->Element());
            return node;
        }
        // As stored: the role map is not consulted.
        for (const cvrn::StructElem& child : children)
            if (child.getTag() == kDocumentTag) return NewNode(tree->m_pDocument, child);
        return Refused<TQlxPdfStructure_Node*>(lastError, QLX_ERROR_NOT_FOUND);
    });
}

// ---- Nodes ------------------------------------------------------------------------

QLX_EXPORT TQlxPdfStructure_Node* QlxPdfStructure_Node_NewA(const char* tag, TQlxPdf_Document* document,
                                                            TQlxPdf_Page* page) {
    return Barrier([&]() -> TQlxPdfStructure_Node* {
        ZAZ::CLastErrorSetter lastError;
        return NewElement(lastError, Utf8OfLocale(tag), document, page);
    });
}

QLX_EXPORT TQlxPdfStructure_Node* QlxPdfStructure_Node_NewW(const unsigned short* tag,
                                                            TQlxPdf_Document* document, TQlxPdf_Page* page) {
    return Barrier([&]() -> TQlxPdfStructure_Node* {
        ZAZ::CLastErrorSetter lastError;
        return NewElement(lastError, Utf8Of(tag), document, page);
    });
}

namespace {

// The element's tag as UTF-16; none for a tag that is not UTF-8.
template <class C, class Write>
std::size_t GetTag(TQlxPdfStructure_Node* node, C* buffer, std::size_t size, Write write) {
    ZAZ::CLastErrorSetter lastError;
    cvrn::StructElem* element = ElementOf(lastError, node);
    if (element == nullptr) return 0;
    const cvrn::Option<std::string> tag =
        cvrn::StructElem::tryFrom(element->dictionary(), element->document()) ? element->getTag()
                                                                              : cvrn::Option<std::string>();
    const std::optional<std::vector<unsigned short>> text = tag ? Utf16Of(*tag) : std::nullopt;
    return text ? write(text->data(), buffer, size) : 0;
}

bool SetTag(TQlxPdfStructure_Node* node, const std::optional<std::string>& tag, bool given) {
    ZAZ::CLastErrorSetter lastError;
    cvrn::StructElem* element = ElementOf(lastError, node, true);
    if (element == nullptr) return false;
    if (!given || !tag) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    element->setTag(*tag);
    return true;
}

}  // namespace

QLX_EXPORT size_t QlxPdfStructure_Node_GetTagW(TQlxPdfStructure_Node* node, unsigned short* buffer,
                                               size_t size) {
    return Barrier([&]() -> size_t { return GetTag(node, buffer, size, WriteTextW); });
}

QLX_EXPORT size_t QlxPdfStructure_Node_GetTagA(TQlxPdfStructure_Node* node, char* buffer, size_t size) {
    return Barrier([&]() -> size_t { return GetTag(node, buffer, size, WriteTextA); });
}

QLX_EXPORT bool QlxPdfStructure_Node_SetTagA(TQlxPdfStructure_Node* node, const char* tag) {
    return Barrier([&]() -> bool { return SetTag(node, Utf8OfLocale(tag), tag != nullptr); });
}

QLX_EXPORT bool QlxPdfStructure_Node_SetTagW(TQlxPdfStructure_Node* node, const unsigned short* tag) {
    return Barrier([&]() -> bool { return SetTag(node, Utf8Of(tag), tag != nullptr); });
}

QLX_EXPORT bool QlxPdfStructure_Node_SetPage(TQlxPdfStructure_Node* node, TQlxPdf_Page* page) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        // Writability is not checked: a page binds on any document.
        cvrn::StructElem* element = ElementOf(lastError, node);
        if (element == nullptr) return false;
        if (page == nullptr) return true;
        return BindPage(lastError, *node, *element, page);
    });
}

QLX_EXPORT TQlxPdf_Page* QlxPdfStructure_Node_GetPage(TQlxPdfStructure_Node* node) {
    return Barrier([&]() -> TQlxPdf_Page* {
        ZAZ::CLastErrorSetter lastError;
        cvrn::StructElem* element = ElementOf(lastError, node);
        if (element == nullptr) return nullptr;
        const cvrn::Option<PDF::CPage> page = element->getPage();
        if (!page) return nullptr;
        PDFDOC::CDocument& document = *node->m_pDocument->GetDocument();
        // By object: the page tree's own lookup, hidden by the document model's.
        const int position = document.PDF::CDocument::GetPage(*page);
        if (position < 1) return nullptr;
        ZAZ::CObjectPtr<PDFDOC::CPage> found = document.GetPage(position);
        if (found == nullptr || found->Get() == nullptr) return nullptr;
        auto* handle = new TQlxPdf_Page(node->m_pDocument);
        handle->m_pPage = new PDF::GTL::CPage(found, &document, PDF::GTL::eContentClosed);
        return HandedOut(handle);
    });
}

// ---- Texts ------------------------------------------------------------------------

namespace {

using TextSetter = void (cvrn::StructElem::*)(std::string_view);
using TextGetter = cvrn::Option<std::string> (cvrn::StructElem::*)() const;

bool SetText(TQlxPdfStructure_Node* node, const std::optional<std::string>& text, bool given,
             TextSetter set) {
    ZAZ::CLastErrorSetter lastError;
    cvrn::StructElem* element = ElementOf(lastError, node, true);
    if (element == nullptr) return false;
    if (!given || !text) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    (element->*set)(*text);
    return true;
}

// An absent or empty entry gives 0.
template <class C, class Write>
std::size_t GetText(TQlxPdfStructure_Node* node, C* buffer, std::size_t size, TextGetter get, Write write) {
    ZAZ::CLastErrorSetter lastError;
    cvrn::StructElem* element = ElementOf(lastError, node);
    if (element == nullptr) return 0;
    const cvrn::Option<std::string> text = (element->*get)();
    if (!text || text->empty()) return 0;
    const std::optional<std::vector<unsigned short>> units = Utf16Of(*text);
    return units ? write(units->data(), buffer, size) : 0;
}

}  // namespace

#define CVRN_STRUCTURE_TEXT(Name, setter, getter)                                                            \
    QLX_EXPORT bool QlxPdfStructure_Node_Set##Name##A(TQlxPdfStructure_Node* node, const char* text) {       \
        return Barrier(                                                                                      \
            [&] { return SetText(node, Utf8OfLocale(text), text != nullptr, &cvrn::StructElem::setter); });  \
    }                                                                                                        \
    QLX_EXPORT bool QlxPdfStructure_Node_Set##Name##W(TQlxPdfStructure_Node* node,                           \
                                                      const unsigned short* text) {                          \
        return Barrier(                                                                                      \
            [&] { return SetText(node, Utf8Of(text), text != nullptr, &cvrn::StructElem::setter); });        \
    }                                                                                                        \
    QLX_EXPORT size_t QlxPdfStructure_Node_Get##Name##A(TQlxPdfStructure_Node* node, char* buffer,           \
                                                        size_t size) {                                       \
        return Barrier([&] { return GetText(node, buffer, size, &cvrn::StructElem::getter, WriteTextA); });  \
    }                                                                                                        \
    QLX_EXPORT size_t QlxPdfStructure_Node_Get##Name##W(TQlxPdfStructure_Node* node, unsigned short* buffer, \
                                                        size_t size) {                                       \
        return Barrier([&] { return GetText(node, buffer, size, &cvrn::StructElem::getter, WriteTextW); });  \
    }

CVRN_STRUCTURE_TEXT(AlternateText, setAlternativeText, getAlternativeText)
CVRN_STRUCTURE_TEXT(ActualText, setActualText, getActualText)
CVRN_STRUCTURE_TEXT(Language, setLang, getLang)
CVRN_STRUCTURE_TEXT(Abbreviation, setAbbreviation, getAbbreviation)

#undef CVRN_STRUCTURE_TEXT

// ---- Bounding box and attributes ----------------------------------------------------

QLX_EXPORT bool QlxPdfStructure_Node_GetBoundingBox(TQlxPdfStructure_Node* node,
                                                    TQlxGeomReal_Rectangle* box) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        cvrn::StructElem* element = ElementOf(lastError, node);
        if (element == nullptr) return false;
        if (box == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        const cvrn::Option<cvrn::Rectangle<double>> found = element->getBoundingBox();
        if (!found) return false;
        *box = {found->left, found->bottom, found->right, found->top};
        return true;
    });
}

QLX_EXPORT bool QlxPdfStructure_Node_SetBoundingBox(TQlxPdfStructure_Node* node,
                                                    const TQlxGeomReal_Rectangle* box) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        cvrn::StructElem* element = ElementOf(lastError, node, true);
        if (element == nullptr) return false;
        if (box == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        // A NaN or an infinity would be written as a number no reader takes.
        for (const double side : {box->left, box->bottom, box->right, box->top})
            if (!std::isfinite(side)) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        element->setBoundingBox(
            {.left = box->left, .bottom = box->bottom, .right = box->right, .top = box->top});
        return true;
    });
}

namespace {

bool SetAttribute(TQlxPdfStructure_Node* node, const std::optional<std::string>& name,
                  const std::optional<std::string>& value) {
    ZAZ::CLastErrorSetter lastError;
    cvrn::StructElem* element = ElementOf(lastError, node, true);
    if (element == nullptr) return false;
    if (!name || !value) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    element->setAttribute(*name, cvrn::RcRawName(*value));
    return true;
}

// The attribute's text as UTF-8: a name's bytes, a string's text; none,
// with 0 or code 3 in lastError, when the node, name or entry gives none.
std::optional<std::string> AttributeText(ZAZ::CLastErrorSetter& lastError, TQlxPdfStructure_Node* node,
                                         const std::optional<std::string>& name) {
    cvrn::StructElem* element = ElementOf(lastError, node);
    if (element == nullptr) return std::nullopt;
    if (!name) return Refused<std::optional<std::string>>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    const cvrn::Option<cvrn::RcRawObject> stored = element->getAttribute(*name);
    const cvrn::Option<cvrn::RcRawObject> value = stored ? cvrn::derefRecursive(*stored) : std::nullopt;
    if (!value || value->kind() == 0) return std::nullopt;
    if (const cvrn::Option<cvrn::RcRawName> text = value->asName()) return text->value();
    if (const cvrn::Option<cvrn::RcRawString> text = value->asString()) return text->value();
    return Refused<std::optional<std::string>>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
}

}  // namespace

QLX_EXPORT bool QlxPdfStructure_Node_SetStringAttributeA(TQlxPdfStructure_Node* node, const char* name,
                                                         const char* value) {
    return Barrier([&]() -> bool {
        const auto bytes = [](const char* text) {
            return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
        };
        return SetAttribute(node, bytes(name), bytes(value));
    });
}

QLX_EXPORT bool QlxPdfStructure_Node_SetStringAttributeW(TQlxPdfStructure_Node* node,
                                                         const unsigned short* name,
                                                         const unsigned short* value) {
    return Barrier([&]() -> bool { return SetAttribute(node, Utf8Of(name), Utf8Of(value)); });
}

QLX_EXPORT size_t QlxPdfStructure_Node_GetStringAttributeA(TQlxPdfStructure_Node* node, const char* name,
                                                           char* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::CLastErrorSetter lastError;
        const std::optional<std::string> text =
            AttributeText(lastError, node, name != nullptr ? std::optional<std::string>(name) : std::nullopt);
        return text ? CopyText(text->c_str(), buffer, size) : 0;
    });
}

QLX_EXPORT size_t QlxPdfStructure_Node_GetStringAttributeW(TQlxPdfStructure_Node* node,
                                                           const unsigned short* name, unsigned short* buffer,
                                                           size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::CLastErrorSetter lastError;
        const std::optional<std::string> text = AttributeText(lastError, node, Utf8Of(name));
        const std::optional<std::vector<unsigned short>> units = text ? Utf16Of(*text) : std::nullopt;
        return units ? WriteTextW(units->data(), buffer, size) : 0;
    });
}

// ---- Children and parents -------------------------------------------------------------

QLX_EXPORT TQlxPdfStructure_NodeList* QlxPdfStructure_Node_GetChildren(TQlxPdfStructure_Node* node) {
    return Barrier([&]() -> TQlxPdfStructure_NodeList* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(node))
            return Refused<TQlxPdfStructure_NodeList*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return NewList(node->m_pDocument, node->m_owner);
    });
}

QLX_EXPORT TQlxPdfStructure_Node* QlxPdfStructure_Node_GetParent(TQlxPdfStructure_Node* node) {
    return Barrier([&]() -> TQlxPdfStructure_Node* {
        ZAZ::CLastErrorSetter lastError;
        cvrn::StructElem* element = ElementOf(lastError, node);
        if (element == nullptr) return nullptr;
        TStructureOwner parent = element->getParent();
        return parent.index() != 0 ? NewNode(node->m_pDocument, std::move(parent)) : nullptr;
    });
}

QLX_EXPORT int QlxPdfStructure_NodeList_GetCount(TQlxPdfStructure_NodeList* list) {
    return Barrier([&]() -> int {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return -1;
        }
        return static_cast<int>(list->m_children.size());
    });
}

QLX_EXPORT TQlxPdfStructure_Node* QlxPdfStructure_NodeList_Get(TQlxPdfStructure_NodeList* list, int index) {
    return Barrier([&]() -> TQlxPdfStructure_Node* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) return Refused<TQlxPdfStructure_Node*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (index < 0 || static_cast<std::size_t>(index) >= list->m_children.size())
            return Refused<TQlxPdfStructure_Node*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorIndex);
        return NewNode(list->m_pDocument, list->m_children[static_cast<std::size_t>(index)]);
    });
}

namespace {

// Whether element is owner or one of its ancestors.
bool IsAncestorOrSelf(const cvrn::StructElem& element, const TStructureOwner& owner) {
    const PDF::CObject* wanted = IdentityOf(element.dictionary());
    TStructureOwner at = owner;
    for (int depth = 0; depth < kMaxStructureDepth; ++depth) {
        const auto* current = std::get_if<cvrn::StructElem>(&at);
        if (current == nullptr) return false;
        if (IdentityOf(current->dictionary()) == wanted) return true;
        at = current->getParent();
    }
    return true;
}

}  // namespace

QLX_EXPORT bool QlxPdfStructure_NodeList_Add(TQlxPdfStructure_NodeList* list, TQlxPdfStructure_Node* node) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list) || !IsWritable(list->m_pDocument))
            return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        cvrn::StructElem* element = IsUsableHandle(node) ? node->Element() : nullptr;
        if (element == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        // A tree holds elements of its own document, one parent each, and no
        // cycle.
        if (node->m_pDocument != list->m_pDocument)
            return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kNodeElsewhere.units);
        if (element->getParent().index() != 0)
            return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kHasParent.units);
        if (IsAncestorOrSelf(*element, list->m_owner))
            return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kBelowItself.units);
        if (auto* owner = std::get_if<cvrn::StructElem>(&list->m_owner))
            owner->addChild(*element);
        else
            std::get<cvrn::StructTreeRoot>(list->m_owner).addChild(*element);
        list->ReadChildren();
        return true;
    });
}
