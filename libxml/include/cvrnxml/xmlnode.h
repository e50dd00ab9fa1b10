// The XML document model: one wrapper object per libxml2 node that the program
// touches, found through the node's private pointer.
//
// Binding: a wrapper of a node in a tree holds one reference on itself for
// the tree; the wrapper of a parentless node owns that node (and the subtree
// under it) and keeps the node's document alive. When libxml2 frees a node,
// its wrapper becomes invalid (OnIsValid false) and gives the tree's reference
// back; wrappers still held by callers survive as invalid objects.
//
// Text crosses into libxml2 as UTF-8 and comes back as UTF-16. A getter with
// a caller buffer answers the units needed including the terminator (a null
// buffer asks for that number; a buffer that is too small gets nothing and 0).
// A getter without buffer answers text in the owning document's single text
// buffer, valid until the next such call on any node of that document.
//
// Operations whose names begin with an underscore expect a valid node; the
// forms without underscore answer none, 0 or false for a missing or invalid
// node. A document and its nodes are used by one thread at a time. Errors
// reported at a node travel up the tree and carry the node's path in the
// property "XPath".
#pragma once

#include <cstddef>

#include "radeze/bseerrorcontext.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"

namespace ZAZ {
class CDate;
}

namespace XML {

class CBinding;
class CDocument;
class CElement;
class CUri;
class IVisitor;

// Node types, libxml2's numbers.
enum TNodeType {
    eElementNode = 1,
    eAttributeNode = 2,
    eTextNode = 3,
    eCDataSectionNode = 4,
    eEntityReferenceNode = 5,
    eEntityNode = 6,
    eProcessingInstructionNode = 7,
    eCommentNode = 8,
    eDocumentNode = 9,
    eDocumentTypeNode = 10,
    eDocumentFragmentNode = 11,
    eNotationNode = 12,
};

// Passes of ProcessAllIncludes. Each pass substitutes the includes the one
// before brought in; includes nest a few levels in practice, while content
// that includes itself grows again at every pass.
inline constexpr int kMaxIncludePasses = 16;

class CNode : public ZAZ::CObject, public ZAZ::IErrorContext {
public:
    // Binds to node (none leaves the wrapper unbound).
    explicit CNode(void* node);
    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;
    ~CNode() override;

    bool OnIsValid() const override { return m_handle != nullptr; }
    // The libxml2 node, none once it was freed.
    void* GetHandle() const { return m_handle; }

    // The node's wrapper, made when missing (no reference for the caller).
    static CNode* NodeFromHandle(void* node);

    virtual int Accept(IVisitor& visitor);
    // The error context of the parent node; none without parent.
    virtual ZAZ::IErrorContext* GetParentContext();

    // ---- names and values
    virtual std::size_t _GetName(unsigned short* buffer, std::size_t size) const;
    virtual std::size_t _GetValue(unsigned short* buffer, std::size_t size) const;
    const unsigned short* _GetName() const;
    const unsigned short* _GetValue() const;
    // Replaces the node's content by the text, taken literally.
    bool SetValue(const unsigned short* text);
    // The node type, 0 for types above eNotationNode.
    int _GetType() const;
    bool _HasName(const unsigned short* name) const;

    // ---- navigation
    CNode* _GetParent() const;
    CNode* _GetFirstChild() const;
    CNode* _GetLastChild() const;
    CNode* _GetPreviousSibling() const;
    CNode* _GetNextSibling() const;
    CDocument* _GetOwnerDocument() const;
    bool _HasChildNodes() const;
    bool _HasAttributes() const;

    // ---- tree edits. A node given as new node must have no parent (remove
    // it first to move it); otherwise the edit is refused with none.
    // The result is the node linked in (a preceding text node when libxml2
    // merged the new text into it), none for a document fragment, whose
    // children are moved instead.
    CNode* AppendChild(CNode* child);
    CNode* PrependChild(CNode* child);
    CNode* InsertBefore(CNode* newChild, CNode* refChild);
    // The replaced (removed) node, which the result then owns.
    ZAZ::CObjectPtr<CNode> ReplaceChild(CNode* newChild, CNode* oldChild);
    ZAZ::CObjectPtr<CNode> RemoveChild(CNode* child);
    // A deep copy without parent, in document (none: this node's document).
    ZAZ::CObjectPtr<CNode> Duplicate(CDocument* document) const;

    // ---- language, base, namespaces, inclusion
    std::size_t _GetLang(unsigned short* buffer, std::size_t size) const;
    const unsigned short* _GetLang() const;
    bool _HasLang(const unsigned short* lang) const;
    bool _SetLang(const unsigned short* lang);
    CUri* _GetBaseUri() const;
    bool ReconciliateNamespaces();
    // XInclude substitution from the node's own document only: nothing
    // outside it is read (an include naming a file or any other resource
    // fails). One pass (the number of substitutions, -1 on error or when the
    // pass could grow the document past a million nodes), or passes until
    // nothing changes, at most kMaxIncludePasses (false when the last one
    // still substituted).
    int ProcessIncludes();
    bool ProcessAllIncludes();

    // ---- text content
    std::size_t _GetTextContent(unsigned short* buffer, std::size_t size) const;
    const unsigned short* _GetTextContent() const;
    bool _HasTextContent(const unsigned short* text) const;
    bool _GetIntContent(int* value) const;
    bool _GetDoubleContent(double* value) const;
    bool _GetBoolContent(bool* value) const;
    bool _GetBoolContent(bool defaultValue) const;
    bool _GetHexContent(unsigned int* value) const;
    bool _GetDateContent(ZAZ::CDate* value) const;
    std::size_t _GetIntArrayContent(int* values, std::size_t count) const;
    std::size_t _GetDoubleArrayContent(double* values, std::size_t count) const;
    CUri* _GetUriContent() const;

    // Writes the node and its subtree as UTF-8 (a document with its XML
    // declaration), indented; at the stream's position, not closing it.
    bool Serialize(ZAZ::IBasicStream<unsigned char>* stream) const;

    // ---- checked forms
    const unsigned short* GetName() const { return IsValid() ? _GetName() : nullptr; }
    const unsigned short* GetValue() const { return IsValid() ? _GetValue() : nullptr; }
    int GetType() const { return IsValid() ? _GetType() : 0; }
    bool HasName(const unsigned short* name) const { return IsValid() && _HasName(name); }
    CNode* GetParent() const { return IsValid() ? _GetParent() : nullptr; }
    CNode* GetFirstChild() const { return IsValid() ? _GetFirstChild() : nullptr; }
    CNode* GetLastChild() const { return IsValid() ? _GetLastChild() : nullptr; }
    CNode* GetPreviousSibling() const { return IsValid() ? _GetPreviousSibling() : nullptr; }
    CNode* GetNextSibling() const { return IsValid() ? _GetNextSibling() : nullptr; }
    CDocument* GetOwnerDocument() const { return IsValid() ? _GetOwnerDocument() : nullptr; }
    bool HasChildNodes() const { return IsValid() && _HasChildNodes(); }
    bool HasAttributes() const { return IsValid() && _HasAttributes(); }
    const unsigned short* GetLang() const { return IsValid() ? _GetLang() : nullptr; }
    CUri* GetBaseUri() const { return IsValid() ? _GetBaseUri() : nullptr; }
    const unsigned short* GetTextContent() const { return IsValid() ? _GetTextContent() : nullptr; }
    bool HasTextContent(const unsigned short* text) const { return IsValid() && _HasTextContent(text); }
    bool GetIntContent(int* value) const { return IsValid() && _GetIntContent(value); }
    bool GetDoubleContent(double* value) const { return IsValid() && _GetDoubleContent(value); }
    bool GetBoolContent(bool* value) const { return IsValid() && _GetBoolContent(value); }
    bool GetBoolContent(bool defaultValue) const {
        return IsValid() ? _GetBoolContent(defaultValue) : defaultValue;
    }
    bool GetHexContent(unsigned int* value) const { return IsValid() && _GetHexContent(value); }
    bool GetDateContent(ZAZ::CDate* value) const { return IsValid() && _GetDateContent(value); }
    CUri* GetUriContent() const { return IsValid() ? _GetUriContent() : nullptr; }

protected:
    CNode() = default;

    // Binds the wrapper to node; always true.
    bool SetHandle(void* node);

    ZAZ::CErrorHandler* OnGetErrorHandler() override;
    void OnReportError(ZAZ::CContextError* error) override;
    void OnReport(TPDFErrorCode code, va_list arguments) override;
    // Makes this node the error's "ChildPtr".
    void OnAddContextInfo(ZAZ::CContextError* error) override;

    // The document whose text buffer the buffer-less getters fill.
    CDocument* BufferDocument() const;
    // The text of a caller-buffer getter, placed in the document's buffer.
    const unsigned short* ToBuffer(std::size_t (CNode::*getter)(unsigned short*, std::size_t) const) const;

private:
    friend class CBinding;

    // Links fresh content (a fragment's children one by one) through link.
    template <class TLink>
    CNode* LinkNew(CNode* child, TLink link);

    void* m_handle = nullptr;
    // The reference the tree holds on this wrapper, taken at most once.
    bool m_bTreeReference = false;
    // Keeps the document alive while the node has no parent.
    ZAZ::CObjectPtr<CDocument> m_pOwnerDocument;
};

}  // namespace XML
