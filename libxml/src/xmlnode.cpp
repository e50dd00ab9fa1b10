/*
 * Wraps libxml2 tree nodes in objects, with the node's _private field leading back to its wrapper,
 * so that navigation follows the raw links and meets the same object again. Edits check their
 * arguments, hold references across the libxml2 call, which may free nodes, and then report the
 * new state to CBinding. Getters without a size argument, and the typed content readers, share one
 * buffer of the owner document, so a returned text lasts only until the next such call on that
 * document. Findings climb the same parent links as error contexts.
 */
#include "cvrnxml/xmlnode.h"

#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/xinclude.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <utility>

#include "cvrnxml/xmlattr.h"
#include "cvrnxml/xmlcdata.h"
#include "cvrnxml/xmlcomment.h"
#include "cvrnxml/xmldocument.h"
#include "cvrnxml/xmldocumentfragment.h"
#include "cvrnxml/xmlparsedata.h"
#include "cvrnxml/xmlprocessinginstruction.h"
#include "cvrnxml/xmltext.h"
#include "cvrnxml/xmltraverser.h"
#include "libxml2common.h"
#include "radeze/bsecrtl.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"

namespace XML {

namespace {

// Call this only for a node whose _private is null; otherwise one node would get two wrappers.
// Attributes and documents can pass as xmlNodePtr because the libxml2 structures share their
// leading fields. Kinds without a class of their own, such as entity references, become a plain
// CNode.
CNode* MakeWrapper(xmlNodePtr node) {
    switch (node->type) {
        case XML_ELEMENT_NODE:
            return new CElement(node);
        case XML_ATTRIBUTE_NODE:
            return new CAttr(node);
        case XML_TEXT_NODE:
            return new CText(node);
        case XML_CDATA_SECTION_NODE:
            return new CCData(node);
        case XML_PI_NODE:
            return new CProcessingInstruction(node);
        case XML_COMMENT_NODE:
            return new CComment(node);
        case XML_DOCUMENT_NODE:
            return new CDocument(static_cast<void*>(node));
        case XML_DOCUMENT_FRAG_NODE:
            return new CDocumentFragment(node);
        default:
            return new CNode(node);
    }
}

// libxml2 frees the declarations of a document type through its tables,
// without telling the deregistration hook, so they get no wrapper and the
// navigation passes over them.
bool IsDeclaration(xmlNodePtr node) {
    return node->type == XML_ELEMENT_DECL || node->type == XML_ATTRIBUTE_DECL ||
           node->type == XML_ENTITY_DECL;
}

// Returns the node itself if it is no declaration, and null once the list runs out. In a document
// type holding an entity declaration and then a comment, going forward from the declaration yields
// the comment.
xmlNodePtr SkipDeclarations(xmlNodePtr node, bool forward) {
    while (node != nullptr && IsDeclaration(node)) node = forward ? node->next : node->prev;
    return node;
}

// Nodes whose text content is no content of theirs.
bool HasNoContent(xmlNodePtr node) {
    return node->type == XML_DOCUMENT_NODE || node->type == XML_DOCUMENT_TYPE_NODE ||
           node->type == XML_NOTATION_NODE || node->type == XML_HTML_DOCUMENT_NODE;
}

// The copy's private pointers still point at the source's wrappers.
void ClearPrivatePointers(xmlNodePtr node) {
    // Siblings are covered by the loop and descendants by recursion, so a call on a first child
    // clears the whole list below a parent.
    for (; node != nullptr; node = node->next) {
        node->_private = nullptr;
        if (node->type == XML_ELEMENT_NODE) {
            // Namespace declarations are not nodes and hang off elements alone, yet carry their
            // own _private, so the walk over children would miss them.
            for (xmlNsPtr ns = node->nsDef; ns != nullptr; ns = ns->next) ns->_private = nullptr;
            ClearPrivatePointers(reinterpret_cast<xmlNodePtr>(node->properties));
        }
        // The child of an entity reference is the entity's declaration, which belongs to the
        // document and not to the copy. Following it would clear pointers of live wrappers.
        if (node->type != XML_ENTITY_REF_NODE) ClearPrivatePointers(node->children);
    }
}

// A node that may be given as new child: valid, not a document, no parent.
bool IsFreeNode(const CNode* node) {
    // A node still in a tree is refused, not moved as the DOM would do; callers take it out with
    // RemoveChild first. A document fragment passes this test, so callers treat it separately.
    const xmlNodePtr handle = NodeOfArgument(node);
    return handle != nullptr && handle->parent == nullptr && handle->type != XML_DOCUMENT_NODE &&
           handle->type != XML_ATTRIBUTE_NODE;
}

// A removed subtree may use declarations of its former ancestors; it gets
// its own, so it stays sound when they go.
void DetachNamespaces(xmlNodePtr node) {
    // Taking b out of an element that declares prefix p, which b uses, gives b its own declaration
    // of p. The node must already be unlinked; before that the ancestor's declaration is still in
    // scope and nothing would be added.
    if (node->type == XML_ELEMENT_NODE && node->doc != nullptr) LibXml2().xmlReconciliateNs(node->doc, node);
}

}  // namespace

CNode::CNode(void* node) {
    CBinding::Bind(*this, node);
}

CNode::~CNode() {
    const auto node = static_cast<xmlNodePtr>(m_handle);
    if (node == nullptr) return;
    EnsureThreadHooks();
    // Both directions of the link are cut before the node is freed, so that nothing running during
    // the freeing can reach this half-destroyed object through the node.
    node->_private = nullptr;
    m_handle = nullptr;
    // A node with a parent belongs to its tree and is freed with it. Only the top of a detached
    // subtree frees itself, along with all below it.
    if (node->parent != nullptr) return;
    if (node->type == XML_ATTRIBUTE_NODE)
        LibXml2().xmlFreeProp(reinterpret_cast<xmlAttrPtr>(node));
    else
        LibXml2().xmlFreeNode(node);
}

bool CNode::SetHandle(void* node) {
    CBinding::Bind(*this, node);
    return true;
}

// Null means either no node or a declaration without a wrapper, so a null result does not prove
// that the handle was null.
CNode* CNode::NodeFromHandle(void* handle) {
    const auto node = static_cast<xmlNodePtr>(handle);
    if (node == nullptr) return nullptr;
    if (node->_private != nullptr) return static_cast<CNode*>(node->_private);
    return IsDeclaration(node) ? nullptr : MakeWrapper(node);
}

int CNode::Accept(IVisitor& visitor) {
    return visitor.Visit(*this);
}

// ------------------------------------------------------------ names, values

std::size_t CNode::_GetName(unsigned short* buffer, std::size_t size) const {
    // Indexed by libxml2's node type: 3 is text, 4 CDATA, 8 comment, 9 document and 11 fragment.
    // The order of the entries therefore must not change.
    static const char* const kFixedNames[] = {nullptr,          nullptr,     nullptr, "#text",
                                              "#cdata-section", nullptr,     nullptr, nullptr,
                                              "#comment",       "#document", nullptr, "#document-fragment"};
    const xmlNodePtr node = NodeOf(this);
    if (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) return 0;
    const int type = node->type;
    // Types past the table's end and those with an empty slot use the node's own name; a
    // processing instruction, type 7, gives its target.
    if (type < static_cast<int>(std::size(kFixedNames)) && kFixedNames[type] != nullptr)
        return CopyToBuffer(reinterpret_cast<const xmlChar*>(kFixedNames[type]), buffer, size);
    return CopyToBuffer(node->name, buffer, size);
}

// Elements, documents and fragments have no value and return 0; the text gathered from below an
// element comes from _GetTextContent.
std::size_t CNode::_GetValue(unsigned short* buffer, std::size_t size) const {
    const xmlNodePtr node = NodeOf(this);
    switch (node->type) {
        case XML_ATTRIBUTE_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
            return CopyToBuffer(ReadContent(node).get(), buffer, size);
        default:
            return node->type > XML_NOTATION_NODE ? CopyToBuffer(node->content, buffer, size) : 0;
    }
}

CDocument* CNode::BufferDocument() const {
    return _GetOwnerDocument();
}

const unsigned short* CNode::ToBuffer(std::size_t (CNode::*getter)(unsigned short*, std::size_t)
                                          const) const {
    CDocument* document = BufferDocument();
    if (document == nullptr) return nullptr;
    // The getter runs twice, first without a buffer to learn the length and then to fill it. A
    // length of 1 is just the terminator, so empty and absent text both come back as null.
    const std::size_t units = (this->*getter)(nullptr, 0);
    if (units <= 1) return nullptr;
    document->SetBufferSize(units);
    return (this->*getter)(document->GetBuffer(), units) != 0 ? document->GetBuffer() : nullptr;
}

const unsigned short* CNode::_GetName() const {
    return ToBuffer(&CNode::_GetName);
}

const unsigned short* CNode::_GetValue() const {
    return ToBuffer(&CNode::_GetValue);
}

bool CNode::SetValue(const unsigned short* text) {
    const xmlNodePtr node = NodeOf(this);
    const TUtf8 utf8 = ToUtf8(text);
    // Setting content can free old children. libxml2 keeps its node hooks per thread, so they must
    // be in place on this thread beforehand.
    EnsureThreadHooks();
    const TXmlText escaped(LibXml2().xmlEncodeSpecialChars(node->doc, XmlText(utf8)));
    LibXml2().xmlNodeSetContent(node, escaped.get());
    return true;
}

int CNode::_GetType() const {
    const int type = NodeOf(this)->type;
    // Kinds numbered above XML_NOTATION_NODE (12) are reported as 0, so callers see only 0 to 12.
    return type <= XML_NOTATION_NODE ? type : 0;
}

bool CNode::_HasName(const unsigned short* name) const {
    const unsigned short* own = _GetName();
    // A null argument matches a node without a name, whereas an empty string does not. The
    // argument must not lie in the document's buffer, because fetching the own name has just
    // rewritten it.
    if (own == nullptr || name == nullptr) return own == name;
    return zaz_wcscmp(own, name) == 0;
}

// ------------------------------------------------------------------ navigation

CNode* CNode::_GetParent() const {
    return Wrap(NodeOf(this)->parent);
}

CNode* CNode::_GetFirstChild() const {
    return Wrap(SkipDeclarations(NodeOf(this)->children, true));
}

CNode* CNode::_GetLastChild() const {
    return Wrap(SkipDeclarations(LibXml2().xmlGetLastChild(NodeOf(this)), false));
}

CNode* CNode::_GetPreviousSibling() const {
    return Wrap(SkipDeclarations(NodeOf(this)->prev, false));
}

CNode* CNode::_GetNextSibling() const {
    return Wrap(SkipDeclarations(NodeOf(this)->next, true));
}

CDocument* CNode::_GetOwnerDocument() const {
    return CDocument::DocumentFromHandle(NodeOf(this)->doc);
}

bool CNode::_HasChildNodes() const {
    // Declarations count here although navigation passes over them, so this can be true where
    // _GetFirstChild returns null.
    return NodeOf(this)->children != nullptr;
}

bool CNode::_HasAttributes() const {
    const xmlNodePtr node = NodeOf(this);
    // The type is tested first because the properties field exists only in element nodes.
    return node->type == XML_ELEMENT_NODE && node->properties != nullptr;
}

// ------------------------------------------------------------------ edits

template <class TLink>
CNode* CNode::LinkNew(CNode* child, TLink link) {
    // A fragment is emptied into the target child by child, in order, and stays behind itself. The
    // result is null even when all children were linked, so null alone does not tell failure for a
    // fragment. If one child fails, the loop stops and the later ones remain in the fragment.
    if (NodeOfArgument(child) != nullptr && NodeOf(child)->type == XML_DOCUMENT_FRAG_NODE) {
        const ZAZ::CObjectPtr<CNode> fragment(child);
        while (CNode* first = fragment->_GetFirstChild()) {
            ZAZ::CObjectPtr<CNode> moved = fragment->RemoveChild(first);
            if (LinkNew(moved.Get(), link) == nullptr) break;
        }
        return nullptr;
    }
    if (!IsFreeNode(child)) return nullptr;
    // The caller may hold no reference; libxml2 may free the node (merging
    // text); the document must outlive this call.
    const ZAZ::CObjectPtr<CNode> keep(child);
    // A detached node holds its document through this member. The reference moves to a local,
    // which keeps the document alive until return and is put back if linking fails.
    const ZAZ::CObjectPtr<CDocument> document(std::move(child->m_pOwnerDocument));
    EnsureThreadHooks();
    // Taken before linking, since the node may already be gone when libxml2 returns; the failure
    // path below gives it back.
    CBinding::AddTreeReference(*child);
    const xmlNodePtr linked = link(NodeOf(child));
    if (linked == nullptr) {
        child->m_pOwnerDocument = document;
        CBinding::ReleaseTreeReference(*child);
        return nullptr;
    }
    // The linked node may differ from the one passed in. Appending text "b" after a last child "a"
    // makes libxml2 extend the old node to "ab" and free the new one, so callers must go on with
    // the returned wrapper.
    CNode* result = Wrap(linked);
    CBinding::Linked(result);
    return result;
}

CNode* CNode::AppendChild(CNode* child) {
    const xmlNodePtr parent = NodeOf(this);
    return LinkNew(child, [parent](xmlNodePtr node) { return LibXml2().xmlAddChild(parent, node); });
}

CNode* CNode::InsertBefore(CNode* newChild, CNode* refChild) {
    const xmlNodePtr reference = NodeOfArgument(refChild);
    // A null reference does not mean append, as it would in the DOM, but fails. A reference
    // without a parent has no child list to insert into.
    if (reference == nullptr || reference->parent == nullptr) return nullptr;
    return LinkNew(newChild,
                   [reference](xmlNodePtr node) { return LibXml2().xmlAddPrevSibling(reference, node); });
}

CNode* CNode::PrependChild(CNode* child) {
    CNode* first = _GetFirstChild();
    // Without a child there is nothing to insert before, hence the append. Children of a fragment
    // all go before the same node, which keeps their order.
    return first != nullptr ? InsertBefore(child, first) : AppendChild(child);
}

ZAZ::CObjectPtr<CNode> CNode::ReplaceChild(CNode* newChild, CNode* oldChild) {
    const xmlNodePtr old = NodeOfArgument(oldChild);
    // xmlReplaceNode swaps exactly one node for one, so a fragment, which may bring several or
    // none, is refused. All checks come before the first change, leaving the tree untouched on a
    // null return.
    if (old == nullptr || old->parent != NodeOf(this) || !IsFreeNode(newChild) ||
        NodeOf(newChild)->type == XML_DOCUMENT_FRAG_NODE)
        return nullptr;
    ZAZ::CObjectPtr<CNode> replaced(oldChild);
    const ZAZ::CObjectPtr<CNode> keep(newChild);
    const ZAZ::CObjectPtr<CDocument> document(std::move(newChild->m_pOwnerDocument));
    EnsureThreadHooks();
    LibXml2().xmlReplaceNode(old, NodeOf(newChild));
    CBinding::Linked(newChild);
    DetachNamespaces(old);
    CBinding::Unlinked(oldChild);
    return replaced;
}

ZAZ::CObjectPtr<CNode> CNode::RemoveChild(CNode* child) {
    const xmlNodePtr node = NodeOfArgument(child);
    // An attribute also has its element as parent but is no child of it, so the parent test alone
    // would let it through.
    if (node == nullptr || node->parent != NodeOf(this) || node->type == XML_ATTRIBUTE_NODE) return nullptr;
    // This reference is taken before unlinking, so the wrapper survives the loss of its place in
    // the tree and passes to the caller.
    ZAZ::CObjectPtr<CNode> removed(child);
    LibXml2().xmlUnlinkNode(node);
    DetachNamespaces(node);
    CBinding::Unlinked(child);
    return removed;
}

ZAZ::CObjectPtr<CNode> CNode::Duplicate(CDocument* document) const {
    const xmlNodePtr node = NodeOf(this);
    // Without a valid target document the copy belongs to the source's own document. The copy is
    // deep and has no parent, ready for AppendChild or InsertBefore.
    const xmlDocPtr target = ZAZ::IsValidPointer(document) && document->IsValid()
                                 ? static_cast<xmlDocPtr>(document->GetHandle())
                                 : node->doc;
    if (node->type == XML_DOCUMENT_NODE) return nullptr;
    const xmlNodePtr copy = LibXml2().xmlDocCopyNode(node, target, 1);
    if (copy == nullptr) return nullptr;
    // The pointers must be cleared before Wrap below, which would otherwise find the source's
    // wrapper and return that instead of one for the copy.
    copy->_private = nullptr;
    if (copy->type == XML_ELEMENT_NODE) {
        for (xmlNsPtr ns = copy->nsDef; ns != nullptr; ns = ns->next) ns->_private = nullptr;
        ClearPrivatePointers(reinterpret_cast<xmlNodePtr>(copy->properties));
    }
    ClearPrivatePointers(copy->children);
    return ZAZ::CObjectPtr<CNode>(Wrap(copy));
}

// ------------------------------------------------- language, base, includes

std::size_t CNode::_GetLang(unsigned short* buffer, std::size_t size) const {
    // xmlNodeGetLang searches upwards, so an xml:lang set on an ancestor counts too. The returned
    // string is the caller's to free, which the temporary does after the copying.
    return CopyToBuffer(TXmlText(LibXml2().xmlNodeGetLang(NodeOf(this))).get(), buffer, size);
}

const unsigned short* CNode::_GetLang() const {
    return ToBuffer(&CNode::_GetLang);
}

bool CNode::_HasLang(const unsigned short* lang) const {
    return EqualsText(TXmlText(LibXml2().xmlNodeGetLang(NodeOf(this))).get(), lang);
}

bool CNode::_SetLang(const unsigned short* lang) {
    LibXml2().xmlNodeSetLang(NodeOf(this), XmlText(ToUtf8(lang)));
    return true;
}

CUri* CNode::_GetBaseUri() const {
    const xmlNodePtr node = NodeOf(this);
    // The base takes xml:base attributes of the ancestors and the document's address into account,
    // not just this node.
    const TXmlText base(LibXml2().xmlNodeGetBase(node->doc, node));
    CDocument* document = _GetOwnerDocument();
    if (base == nullptr || document == nullptr) return nullptr;
    return document->UriFromString(document->ReadToBuffer(reinterpret_cast<const char*>(base.get())));
}

bool CNode::ReconciliateNamespaces() {
    const xmlNodePtr node = NodeOf(this);
    return LibXml2().xmlReconciliateNs(node->doc, node) != -1;
}

namespace {

// Nodes a tree may grow to by inclusion. A pass copies what each include
// points at, at most every subtree of the document (fewer nodes than the
// document's times its depth); a pass that could grow the document past this
// is not run, so that includes that bring in each other again at every pass,
// or many includes of a large part, cannot exhaust memory.
constexpr std::size_t kMaxIncludedNodes = 1'000'000;

// Both XInclude namespaces count because libxml2 processes both; testing one alone would leave
// includes out of the estimate.
bool IsInclude(xmlNodePtr node) {
    return node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
           (LibXml2().xmlStrEqual(node->ns->href, XINCLUDE_NS) ||
            LibXml2().xmlStrEqual(node->ns->href, XINCLUDE_OLD_NS)) &&
           LibXml2().xmlStrEqual(node->name, XINCLUDE_NODE);
}

// Whether one more pass over the node's document stays within
// kMaxIncludedNodes whatever its includes point at.
bool IncludePassFits(xmlNodePtr node) {
    // The count starts at the root, not at the given node, because an include may point at any
    // part of the document.
    const xmlNodePtr root = LibXml2().xmlDocGetRootElement(node->doc);
    std::size_t nodes = 0, includes = 0, depth = 1, deepest = 1;
    // A loop in document order without recursion, so a deeply nested document cannot exhaust the
    // stack. Only elements are entered, which keeps the walk out of entity declarations behind
    // references.
    for (xmlNodePtr at = root; at != nullptr;) {
        ++nodes;
        if (IsInclude(at)) ++includes;
        if (at->type == XML_ELEMENT_NODE && at->children != nullptr) {
            at = at->children;
            deepest = std::max(deepest, ++depth);
            continue;
        }
        // Climbs until some ancestor has a next sibling; reaching the root ends the walk.
        while (at != root && at->next == nullptr) {
            at = at->parent;
            --depth;
        }
        at = at != root ? at->next : nullptr;
    }
    // The worst case after a pass is nodes * (1 + includes * deepest). With 10 includes at depth 5
    // the divisor is 51 and up to 19,607 nodes may be present; with 200 includes it is 1,001 and
    // 2,000 nodes are too many, as only 999 fit. Without includes any size passes.
    return includes == 0 || nodes <= kMaxIncludedNodes / (1 + includes * deepest);
}

}  // namespace

int CNode::ProcessIncludes() {
    EnsureThreadHooks();
    // A pass that is not run returns -1, the same as a failure in libxml2, so callers need one
    // check for both.
    if (!IncludePassFits(NodeOf(this))) return -1;
    const CRefusedLoads refused;
    // The flags forbid network access and keep libxml2 from leaving marker nodes around included
    // content. The result is the number of substitutions, 0 if there were none.
    return LibXml2().xmlXIncludeProcessTreeFlags(NodeOf(this), XML_PARSE_NONET | XML_PARSE_NOXINCNODE);
}

// Included content may bring further includes, so passes repeat until one substitutes nothing.
// Only such a pass gives true; a failed pass, or still substituting in the last one allowed, gives
// false, and the tree keeps what earlier passes included.
bool CNode::ProcessAllIncludes() {
    for (int pass = 0; pass < kMaxIncludePasses; ++pass) {
        const int substitutions = ProcessIncludes();
        if (substitutions <= 0) return substitutions == 0;
    }
    return false;
}

// ------------------------------------------------------------------ content

std::size_t CNode::_GetTextContent(unsigned short* buffer, std::size_t size) const {
    const xmlNodePtr node = NodeOf(this);
    if (HasNoContent(node)) return 0;
    return CopyToBuffer(ReadContent(node).get(), buffer, size);
}

const unsigned short* CNode::_GetTextContent() const {
    return ToBuffer(&CNode::_GetTextContent);
}

bool CNode::_HasTextContent(const unsigned short* text) const {
    const xmlNodePtr node = NodeOf(this);
    return EqualsText(HasNoContent(node) ? nullptr : ReadContent(node).get(), text);
}

namespace {

// The node's text content in its document's buffer, none without any.
const unsigned short* ContentForParsing(const CNode& node) {
    CDocument* document = node._GetOwnerDocument();
    if (document == nullptr || HasNoContent(NodeOf(&node))) return nullptr;
    const TXmlText content(ReadContent(NodeOf(&node)));
    // The text read from libxml2 is freed on return, so the result must be the document's copy. It
    // has to be parsed before anything else uses that buffer.
    return document->ReadToBuffer(reinterpret_cast<const char*>(content.get()));
}

}  // namespace

bool CNode::_GetIntContent(int* value) const {
    const unsigned short* text = ContentForParsing(*this);
    return text != nullptr && ParseInteger(text, value);
}

bool CNode::_GetDoubleContent(double* value) const {
    const unsigned short* text = ContentForParsing(*this);
    return text != nullptr && ParseDecimal(text, value);
}

bool CNode::_GetBoolContent(bool* value) const {
    const unsigned short* text = ContentForParsing(*this);
    return text != nullptr && ParseBoolean(text, value);
}

bool CNode::_GetBoolContent(bool defaultValue) const {
    bool value = defaultValue;
    // The local may have been written by a parse that then failed, so the default is returned
    // explicitly.
    return _GetBoolContent(&value) ? value : defaultValue;
}

bool CNode::_GetHexContent(unsigned int* value) const {
    const unsigned short* text = ContentForParsing(*this);
    return text != nullptr && ParseHex(text, value);
}

bool CNode::_GetDateContent(ZAZ::CDate* value) const {
    const unsigned short* text = ContentForParsing(*this);
    return text != nullptr && ParseDate(text, value);
}

std::size_t CNode::_GetIntArrayContent(int* values, std::size_t count) const {
    const unsigned short* text = ContentForParsing(*this);
    return text != nullptr ? ParseIntegerArray(text, values, count) : 0;
}

std::size_t CNode::_GetDoubleArrayContent(double* values, std::size_t count) const {
    const unsigned short* text = ContentForParsing(*this);
    return text != nullptr ? ParseDecimalArray(text, values, count) : 0;
}

CUri* CNode::_GetUriContent() const {
    const unsigned short* text = ContentForParsing(*this);
    // The document needs no null check: text is non-null only if ContentForParsing found one.
    return text != nullptr ? _GetOwnerDocument()->UriFromString(text) : nullptr;
}

// ------------------------------------------------------------ serialisation

bool CNode::Serialize(ZAZ::IBasicStream<unsigned char>* stream) const {
    if (!IsValid()) return true;
    const xmlNodePtr node = NodeOf(this);
    // With no close callback, closing the output leaves the stream open for its owner.
    xmlOutputBufferPtr output = LibXml2().xmlOutputBufferCreateIO(writeToZAZStream, nullptr, stream, nullptr);
    if (output == nullptr) return true;
    // Starts at indentation level 0 with formatting switched on, so libxml2 may add line breaks
    // and indentation between elements.
    LibXml2().xmlNodeDumpOutput(output, node->doc, node, 0, 1, "utf-8");
    // Closing also writes out what is still buffered; without it the end of the output would be
    // missing.
    LibXml2().xmlOutputBufferClose(output);
    return true;
}

// ------------------------------------------------------------ error context

ZAZ::IErrorContext* CNode::GetParentContext() {
    if (!IsValid()) return nullptr;
    // Makes the tree the chain of error contexts, each node reporting to its parent.
    return _GetParent();
}

ZAZ::CErrorHandler* CNode::OnGetErrorHandler() {
    return ZAZ::IErrorContext::GetErrorHandler(GetParentContext());
}

// Each level of the path counts the node's same-named siblings, and a
// suppressed finding is dropped anyway: under a suppressor the node the
// finding starts at hands it straight to the document's own context.
void CNode::OnReportError(ZAZ::CContextError* error) {
    // No recorded child means the finding starts at this node. Later levels skip the handler
    // lookup and only pass it on.
    if (ChildOf(*error) == nullptr && IsValid()) {
        ZAZ::CErrorHandler* handler = ZAZ::IErrorContext::GetErrorHandler(this);
        CDocument* document = _GetOwnerDocument();
        if (handler != nullptr && dynamic_cast<ZAZ::CErrorSuppressor*>(handler->GetObserver()) != nullptr &&
            document != nullptr && document != this) {
            // Goes to the context above the document, so no level in between adds its path
            // information.
            ZAZ::IErrorContext::ReportError(document->GetParentContext(), error);
            return;
        }
    }
    // The context has to be added before handing on, because the parent works out its path step
    // from the child recorded here.
    OnAddContextInfo(error);
    ZAZ::IErrorContext::ReportError(GetParentContext(), error);
}

// Passes the code and its arguments up unchanged, adding no path information of this node.
void CNode::OnReport(TPDFErrorCode code, va_list arguments) {
    ZAZ::IErrorContext::ReportV(GetParentContext(), code, arguments);
}

void CNode::OnAddContextInfo(ZAZ::CContextError* error) {
    error->GetProperties().Set("ChildPtr", new ZAZ::CPtrErrorProperty(this));
}

}  // namespace XML
