/*
 * Joins libxml2 trees to the C++ wrappers: text conversion, stream callbacks, refused external
 * loads, and the lifetime link between a node and its wrapper. A node's _private points to its
 * wrapper and the wrapper's m_handle points back; CBinding sets and clears both. When libxml2
 * frees a node, the hook deregisterNode cuts that link, but only for registered documents, so
 * RegisterDocument and, on each freeing thread, EnsureThreadHooks have to come first. Calls go
 * through the LibXml2 table, so LoadLibXml2 must have answered true before.
 */
#include "libxml2common.h"

#include <libxml/entities.h>
#include <libxml/globals.h>
#include <libxml/parserInternals.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>
#include <utility>

#include "cvrnxml/xmldocument.h"
#include "cvrnxml/xmlnamespace.h"
#include "radeze/bsecharset.h"
#include "radeze/bseerror.h"
#include "radeze/bsestream.h"

namespace XML {

// ------------------------------------------------------------------ text

char* UTF16_to_UTF8_alloc(const unsigned short* text, char* buffer) {
    const unsigned long size = text != nullptr ? UTF16_to_UTF8(text, ~0ul, nullptr, 0) : 0;
    char* block = size != 0 ? static_cast<char*>(std::realloc(buffer, size)) : nullptr;
    if (block == nullptr || UTF16_to_UTF8(text, ~0ul, block, size) == 0) {
        std::free(block != nullptr ? block : buffer);
        return nullptr;
    }
    return block;
}

unsigned short* UTF8_to_UTF16_alloc(const char* text, unsigned short* buffer) {
    const unsigned long units = text != nullptr ? UTF8_to_UTF16(text, ~0ul, nullptr, 0) : 0;
    auto* block = units != 0
                      ? static_cast<unsigned short*>(std::realloc(buffer, units * sizeof(unsigned short)))
                      : nullptr;
    if (block == nullptr || UTF8_to_UTF16(text, ~0ul, block, units) == 0) {
        std::free(block != nullptr ? block : buffer);
        return nullptr;
    }
    return block;
}

// Returns a pointer into qname, not a copy, so it lives only as long as qname. The split is at the
// first colon: "a:b" gives "b", "a:b:c" gives "b:c", and a name without colon comes back whole.
const unsigned char* getLocalName(const unsigned char* qname) {
    if (qname == nullptr) return nullptr;
    const auto* colon =
        reinterpret_cast<const unsigned char*>(std::strchr(reinterpret_cast<const char*>(qname), ':'));
    return colon != nullptr ? colon + 1 : qname;
}

// Without a buffer this answers the number of units needed, so callers can measure first. A buffer
// that is too small is left untouched: if 6 units are needed and size is 5, the result is 0.
std::size_t CopyToBuffer(const xmlChar* text, unsigned short* buffer, std::size_t size) {
    if (text == nullptr) return 0;
    const char* utf8 = reinterpret_cast<const char*>(text);
    const unsigned long needed = UTF8_to_UTF16(utf8, ~0ul, nullptr, 0);
    if (buffer == nullptr || needed == 0) return needed;
    if (size < needed) return 0;
    return UTF8_to_UTF16(utf8, ~0ul, buffer, static_cast<unsigned long>(size));
}

bool EqualsText(const xmlChar* text, const unsigned short* other) {
    // Two nulls are equal, but null differs from an empty string.
    if (text == nullptr || other == nullptr) return text == nullptr && other == nullptr;
    const TUtf8 converted = ToUtf8(other);
    return converted != nullptr && std::strcmp(reinterpret_cast<const char*>(text), converted.get()) == 0;
}

namespace {

// Entities nest no deeper at parse; a reference met deeper is a loop.
constexpr int kMaxEntityNesting = 64;

// Calls put(text) for every piece of the content of the nodes from first on
// and of their descendants, in document order, entering the entities their
// references name.
template <class TPut>
void ForEachPiece(xmlNodePtr first, int nesting, TPut& put) {
    FindInContent(first, [&](xmlNodePtr node) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content != nullptr) put(node->content);
        } else if (node->type == XML_ENTITY_REF_NODE && nesting < kMaxEntityNesting) {
            // An entity the document does not declare contributes nothing. The nesting count grows
            // only when an entity is entered, not with element depth, so deep trees are still read
            // in full.
            if (const xmlEntityPtr entity = LibXml2().xmlGetDocEntity(node->doc, node->name))
                ForEachPiece(entity->children, nesting + 1, put);
        }
        return false;
    });
}

}  // namespace

// Walks the pieces twice, first to add up their lengths and then to copy them into one block.
// Pieces "ab" and "cde" give size 5, a block of 6 bytes, copies at offsets 0 and 2 and the
// terminator at 5. Both walks must see the same nodes, so the tree may not change in between.
TXmlText ReadContent(xmlNodePtr node) {
    xmlNodePtr first = nullptr;
    if (node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_FRAG_NODE ||
        node->type == XML_ATTRIBUTE_NODE) {
        first = node->children;
    } else if (node->type == XML_ENTITY_REF_NODE) {
        const xmlEntityPtr entity = LibXml2().xmlGetDocEntity(node->doc, node->name);
        first = entity != nullptr ? entity->children : nullptr;
    } else {
        return TXmlText(LibXml2().xmlNodeGetContent(node));
    }
    std::size_t size = 0;
    auto measure = [&size](const xmlChar* text) { size += std::strlen(reinterpret_cast<const char*>(text)); };
    ForEachPiece(first, 0, measure);
    // The block comes from libxml2's allocator because TXmlText also owns strings that libxml2
    // itself returned, and both must be released alike. Without any piece the result is an empty
    // string; null means that allocation failed.
    TXmlText content(static_cast<xmlChar*>(LibXml2().mallocAtomic.Get()(size + 1)));
    if (content == nullptr) return content;
    xmlChar* end = content.get();
    auto fill = [&end](const xmlChar* text) {
        const std::size_t length = std::strlen(reinterpret_cast<const char*>(text));
        std::memcpy(end, text, length);
        end += length;
    };
    ForEachPiece(first, 0, fill);
    *end = 0;
    return content;
}

// Attribute lookups in libxml2 can answer a DTD declaration cast to xmlAttrPtr when the value is
// only a default. Its layout differs from xmlAttr, so the type is checked before any other field
// is read and the default value is copied instead.
TXmlText ReadAttributeValue(xmlAttrPtr attribute) {
    if (attribute == nullptr) return nullptr;
    if (attribute->type == XML_ATTRIBUTE_NODE) return ReadContent(reinterpret_cast<xmlNodePtr>(attribute));
    return TXmlText(LibXml2().xmlStrdup(reinterpret_cast<xmlAttributePtr>(attribute)->defaultValue));
}

// Null when the error has no ChildPtr property or it is of another kind. The cast relies on that
// property having been filled with a CNode pointer.
const CNode* ChildOf(const ZAZ::CContextError& error) {
    const auto* child = dynamic_cast<const ZAZ::CPtrErrorProperty*>(error.GetProperties().Find("ChildPtr"));
    return child != nullptr ? static_cast<const CNode*>(child->GetPointer()) : nullptr;
}

// ------------------------------------------------------------------ streams

int readFromZAZStream(void* context, char* buffer, int length) {
    auto* stream = static_cast<ZAZ::IBasicStream<unsigned char>*>(context);
    // libxml2 takes 0 as the end of input, so a missing stream reads as an empty one.
    if (stream == nullptr || length <= 0) return 0;
    return static_cast<int>(
        stream->Read(reinterpret_cast<unsigned char*>(buffer), static_cast<unsigned long>(length)));
}

int writeToZAZStream(void* context, const char* buffer, int length) {
    auto* stream = static_cast<ZAZ::IBasicStream<unsigned char>*>(context);
    if (stream == nullptr || length < 0) return 0;
    const unsigned long written =
        stream->Write(reinterpret_cast<const unsigned char*>(buffer), static_cast<unsigned long>(length));
    // A short write is an error for libxml2, which then stops writing.
    return written == static_cast<unsigned long>(length) ? length : -1;
}

// ------------------------------------------------------------ own documents

namespace {

// The documents whose _private fields belong to these wrappers; in any other document the host may
// keep its own data there. Lookups share the lock, so threads freeing nodes at the same time do
// not wait for each other.
struct COwnDocuments {
    std::shared_mutex mutex;
    std::unordered_set<const xmlDoc*> documents;
};

COwnDocuments& OwnDocuments() {
    static COwnDocuments* registry = new COwnDocuments;  // outlives every static document
    return *registry;
}

// Kept per thread because a threaded libxml2 keeps its hook per thread as well.
thread_local xmlDeregisterNodeFunc t_previousDeregister = nullptr;
thread_local bool t_inDeregister = false;

void ForgetDeclarations(xmlNsPtr declarations) {
    for (xmlNsPtr ns = declarations; ns != nullptr; ns = ns->next)
        if (ns->_private != nullptr) CBinding::Freed(*static_cast<CNamespaceDecl*>(ns->_private));
}

bool HasDeclarationWrappers(xmlNsPtr declarations) {
    for (xmlNsPtr ns = declarations; ns != nullptr; ns = ns->next)
        if (ns->_private != nullptr) return true;
    return false;
}

// Only elements and documents carry declarations. Other node kinds, such as attributes, are
// shorter structures that match xmlNode only in their leading fields, so reading nsDef from them
// would run past their end.
xmlNsPtr DeclarationsOf(xmlNodePtr node) {
    switch (node->type) {
        case XML_ELEMENT_NODE:
            return node->nsDef;
        case XML_DOCUMENT_NODE:
            return reinterpret_cast<xmlDocPtr>(node)->oldNs;
        default:
            return nullptr;
    }
}

void ForgetWrappers(xmlNodePtr node) {
    const xmlNsPtr declarations = DeclarationsOf(node);
    // Nodes without wrappers leave here, before the registry lock is taken.
    if (node->_private == nullptr && !HasDeclarationWrappers(declarations)) return;
    if (!IsOwnDocument(node->doc)) return;
    ForgetDeclarations(declarations);
    if (node->_private != nullptr) CBinding::Freed(*static_cast<CNode*>(node->_private));
}

}  // namespace

// Must precede the first freeing of a wrapped node in the document, or its wrapper would keep a
// handle to freed memory.
void RegisterDocument(const xmlDoc* document) {
    COwnDocuments& registry = OwnDocuments();
    std::unique_lock lock(registry.mutex);
    registry.documents.insert(document);
}

void UnregisterDocument(const xmlDoc* document) {
    COwnDocuments& registry = OwnDocuments();
    std::unique_lock lock(registry.mutex);
    registry.documents.erase(document);
}

bool IsOwnDocument(const xmlDoc* document) {
    if (document == nullptr) return false;
    COwnDocuments& registry = OwnDocuments();
    std::shared_lock lock(registry.mutex);
    return registry.documents.count(document) != 0;
}

void EnsureThreadHooks() {
    // Keeps the hook from being saved as its own predecessor. If the host has replaced it since,
    // the host's hook is saved and then called after ours.
    if (LibXml2().deregisterNodeDefaultValue.Get() == deregisterNode) return;
    t_previousDeregister = LibXml2().xmlDeregisterNodeDefault(deregisterNode);
}

// Runs while the node's fields can still be read, since libxml2 calls the hook before it releases
// them.
void deregisterNode(xmlNodePtr node) {
    // A host hook that chains back to this one must not loop.
    if (t_inDeregister || node == nullptr) return;
    t_inDeregister = true;
    ForgetWrappers(node);
    if (t_previousDeregister != nullptr && t_previousDeregister != deregisterNode) t_previousDeregister(node);
    t_inDeregister = false;
}

// ------------------------------------------------------------------ loads

namespace {

thread_local bool t_refuseLoads = false;
// The loader found installed, which answers every load not refused.
std::atomic<xmlExternalEntityLoader> g_previousLoader{nullptr};

xmlParserInputPtr LoadUnlessRefused(const char* url, const char* id, xmlParserCtxtPtr context) {
    if (t_refuseLoads) return nullptr;  // the caller reports the failed load
    const xmlExternalEntityLoader previous = g_previousLoader.load();
    return previous != nullptr ? previous(url, id, context) : nullptr;
}

// The loader is libxml2's one for the whole process: installed at the first
// use, and again should the host have installed its own since.
void EnsureLoader() {
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const xmlExternalEntityLoader current = LibXml2().xmlGetExternalEntityLoader();
    // Saving LoadUnlessRefused as its own predecessor would make every permitted load call itself
    // without end.
    if (current == LoadUnlessRefused) return;
    // Stored before the installation, so that a load arriving at once on another thread already
    // finds the loader to pass on to.
    g_previousLoader = current;
    LibXml2().xmlSetExternalEntityLoader(LoadUnlessRefused);
}

}  // namespace

// Only the outermost guard on a thread finds the flag clear and gets m_bOuter true. A nested guard
// gets false and leaves the flag set when it ends, so loads stay refused until the outer one goes.
CRefusedLoads::CRefusedLoads() : m_bOuter(!std::exchange(t_refuseLoads, true)) {
    EnsureLoader();
}

CRefusedLoads::~CRefusedLoads() {
    if (m_bOuter) t_refuseLoads = false;
}

// ------------------------------------------------------------------ binding

void CBinding::AddTreeReference(CNode& wrapper) {
    if (wrapper.m_bTreeReference) return;
    wrapper.m_bTreeReference = true;
    wrapper.OnAddRef();
}

void CBinding::ReleaseTreeReference(CNode& wrapper) {
    if (!wrapper.m_bTreeReference) return;
    // Cleared before the release, which may drop the last reference; the wrapper must not be
    // touched afterwards.
    wrapper.m_bTreeReference = false;
    wrapper.OnRelease();
}

// A node with a parent has its wrapper held by the tree; a parentless one records its owner
// document instead. A document node gets neither, as it would otherwise name itself as owner.
void CBinding::Bind(CNode& wrapper, void* handle) {
    wrapper.m_handle = handle;
    if (handle == nullptr) return;
    const auto node = static_cast<xmlNodePtr>(handle);
    node->_private = &wrapper;
    if (node->parent != nullptr)
        AddTreeReference(wrapper);
    else if (node->type != XML_DOCUMENT_NODE && node->doc != nullptr)
        wrapper.m_pOwnerDocument = CDocument::DocumentFromHandle(node->doc);
}

void CBinding::Linked(CNode* wrapper) {
    AddTreeReference(*wrapper);
    wrapper->m_pOwnerDocument = nullptr;
}

// The reverse of Linked. An unlinked node still knows its document, which is recorded first
// because the release may end the wrapper.
void CBinding::Unlinked(CNode* wrapper) {
    const xmlNodePtr node = NodeOf(wrapper);
    if (node != nullptr && node->doc != nullptr)
        wrapper->m_pOwnerDocument = CDocument::DocumentFromHandle(node->doc);
    ReleaseTreeReference(*wrapper);
}

// Wrappers that callers still hold live on with a null handle. Both pointers are cleared before
// the release, so nothing leads back to the dying node.
void CBinding::Freed(CNode& wrapper) {
    static_cast<xmlNodePtr>(wrapper.m_handle)->_private = nullptr;
    wrapper.m_handle = nullptr;
    ReleaseTreeReference(wrapper);
}

// Takes the reference without looking at the flag, so it may run only for a declaration that holds
// none; a second one could not be recorded or given back.
void CBinding::BindDeclaration(CNamespaceDecl& decl, void* handle) {
    decl.m_ns = handle;
    static_cast<xmlNsPtr>(handle)->_private = &decl;
    decl.m_bTreeReference = true;
    decl.OnAddRef();
}

// Gives up only the tree's reference; the declaration and its wrapper stay bound to each other.
void CBinding::UnlinkedDeclaration(CNamespaceDecl& decl) {
    if (std::exchange(decl.m_bTreeReference, false)) decl.OnRelease();
}

void CBinding::Freed(CNamespaceDecl& decl) {
    static_cast<xmlNsPtr>(decl.m_ns)->_private = nullptr;
    decl.m_ns = nullptr;
    if (std::exchange(decl.m_bTreeReference, false)) decl.OnRelease();
}

}  // namespace XML
