// The glue between the wrappers and libxml2: text conversion, stream
// callbacks, the binding rules, recognition of the library's own documents
// and the per-thread deregistration hook.
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstddef>
#include <cstdlib>
#include <memory>

#include "cvrnxml/xmlnode.h"
#include "libxml2api.h"
#include "radeze/bseobject.h"

namespace ZAZ {
class CContextError;
}

namespace XML {

class CNamespaceDecl;

// ---- text

struct CFreeDeleter {
    void operator()(void* block) const { std::free(block); }
};
// UTF-8 made for libxml2 from UTF-16; none for none.
using TUtf8 = std::unique_ptr<char, CFreeDeleter>;
// Text that libxml2 allocated (xmlNodeGetContent and the like).
struct CXmlFreeDeleter {
    void operator()(xmlChar* text) const { LibXml2().free.Get()(text); }
};
using TXmlText = std::unique_ptr<xmlChar, CXmlFreeDeleter>;

// UTF-16 to UTF-8 in a block reallocated from buffer (which may be none);
// none, after freeing buffer, for none or a failed conversion.
char* UTF16_to_UTF8_alloc(const unsigned short* text, char* buffer);
unsigned short* UTF8_to_UTF16_alloc(const char* text, unsigned short* buffer);
inline TUtf8 ToUtf8(const unsigned short* text) {
    return TUtf8(UTF16_to_UTF8_alloc(text, nullptr));
}
inline const xmlChar* XmlText(const TUtf8& text) {
    return reinterpret_cast<const xmlChar*>(text.get());
}
// The part behind the first colon, the whole name without colon, none for none.
const unsigned char* getLocalName(const unsigned char* qname);
// UTF-8 text into a caller buffer: the units needed including the terminator,
// 0 for no text or a buffer too small (which then gets nothing).
std::size_t CopyToBuffer(const xmlChar* text, unsigned short* buffer, std::size_t size);
// Exact comparison of UTF-8 text with UTF-16 text; none equals only none.
bool EqualsText(const xmlChar* text, const unsigned short* other);

// Calls visit(node) for the nodes from first on and their descendants, in
// document order and without entering entity references, until visit
// answers true; the node it stopped at, or none.
template <class TVisit>
xmlNodePtr FindInContent(xmlNodePtr first, TVisit visit) {
    int depth = 0;
    for (xmlNodePtr node = first; node != nullptr;) {
        if (visit(node)) return node;
        if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            node = node->children;
            ++depth;
            continue;
        }
        while (node->next == nullptr && depth > 0) {
            node = node->parent;
            --depth;
        }
        node = node->next;
    }
    return nullptr;
}

// The node's text content as xmlNodeGetContent reads it, entity references
// expanded, made in one block of the size measured first: libxml2 grows its
// buffer by each piece it appends, which costs the square of the pieces of a
// content of many. None for no content.
TXmlText ReadContent(xmlNodePtr node);
// The value of an attribute found with xmlHasProp or xmlHasNsProp (which
// answer a DTD's default as well); none for none.
TXmlText ReadAttributeValue(xmlAttrPtr attribute);

// The node an error passed through last ("ChildPtr"), or none.
const CNode* ChildOf(const ZAZ::CContextError& error);

// ---- streams

int readFromZAZStream(void* context, char* buffer, int length);
int writeToZAZStream(void* context, const char* buffer, int length);

// ---- the library's documents

// Documents made or parsed by the library; only their nodes' private pointers
// are wrappers. Other users of libxml2 in the process keep theirs.
void RegisterDocument(const xmlDoc* document);
void UnregisterDocument(const xmlDoc* document);
bool IsOwnDocument(const xmlDoc* document);

// Installs the deregistration hook on the calling thread when another (or
// none) is installed there, keeping the one found to chain to. Called before
// every operation that may free nodes.
void EnsureThreadHooks();
void deregisterNode(xmlNodePtr node);

// ---- loads

// While it lives, libxml2's external entity loader (through which XInclude
// reads documents and texts) loads nothing on this thread; other threads
// and every other time, the loader installed before it answers.
class CRefusedLoads {
public:
    CRefusedLoads();
    CRefusedLoads(const CRefusedLoads&) = delete;
    CRefusedLoads& operator=(const CRefusedLoads&) = delete;
    ~CRefusedLoads();

private:
    bool m_bOuter;
};

// ---- binding

// The binding rules of the wrappers, in one place.
class CBinding {
public:
    // Points the node at the wrapper; a node with a parent gives it the tree's
    // reference, a parentless one makes it keep the document alive.
    static void Bind(CNode& wrapper, void* node);
    // The node got a parent: the tree holds the wrapper.
    static void Linked(CNode* wrapper);
    // The node lost its parent: the wrapper owns it from now on.
    static void Unlinked(CNode* wrapper);
    // libxml2 frees the node: the wrapper becomes invalid and the tree lets
    // it go.
    static void Freed(CNode& wrapper);
    static void Freed(CNamespaceDecl& decl);
    static void BindDeclaration(CNamespaceDecl& decl, void* ns);
    // The declaration left its element: the wrapper owns it from now on.
    static void UnlinkedDeclaration(CNamespaceDecl& decl);

    static void AddTreeReference(CNode& wrapper);
    static void ReleaseTreeReference(CNode& wrapper);
};

// The wrapper of a node (made when missing), none for none.
inline CNode* Wrap(const void* node) {
    return CNode::NodeFromHandle(const_cast<void*>(node));
}
inline xmlNodePtr NodeOf(const CNode* wrapper) {
    return static_cast<xmlNodePtr>(wrapper->GetHandle());
}
// A node argument that may be missing or invalid: its node, or none.
inline xmlNodePtr NodeOfArgument(const CNode* wrapper) {
    return ZAZ::IsValidPointer(wrapper) && wrapper->IsValid() ? NodeOf(wrapper) : nullptr;
}

}  // namespace XML
