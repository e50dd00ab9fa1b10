// XML documents: parsed from a byte stream or created empty, the factory of
// new nodes, the URI pool the document interns its namespaces in, and the
// text buffer the buffer-less getters of its nodes answer in.
//
// Parsing treats its input as untrusted: no network access, no external DTD
// or entity is read (a reference to an external entity is reported and reads
// as nothing), entities are not substituted, libxml2's limits against entity
// expansion stay on, a document whose entity references expand to more than
// a million bytes in all is refused, and elements nest at most kMaxElementDepth deep.
// Parse errors go to the document's error context with line and column
// (0x8A080000 fatal, 0x0A088000 error, 0x0A080000 other); a document that
// failed to parse exists but is invalid. Nothing of the host's libxml2
// settings (error handler, keep-blanks default) is changed by a parse.
#pragma once

#include <cstddef>

#include "cvrnxml/xmlnode.h"
#include "cvrnxml/xmluri.h"
#include "radeze/bsebuffer.h"

namespace XML {

class CCData;
class CComment;
class CDocumentFragment;
class CNamespaceDecl;
class CProcessingInstruction;
class CText;

// Deepest element nesting a parse accepts. XMP and the other XML the library
// reads nest a few dozen levels at most; the walkers over the tree recurse
// once per level, so this bounds their stack.
inline constexpr int kMaxElementDepth = 256;

class CDocument : public CNode {
public:
    // Parses the stream from its position (not closing it). keepBlanks false
    // drops whitespace-only text between elements. utf8 reads the bytes as
    // UTF-8 whatever the XML declaration names (for text transcoded before).
    CDocument(ZAZ::IBasicStream<unsigned char>* stream, CUri* baseUri, bool keepBlanks, CUriPool* pool,
              ZAZ::IErrorContext* errorContext, bool utf8 = false);
    // An empty document (version 1.0, no document element).
    CDocument(CUriPool* pool, ZAZ::IErrorContext* errorContext);
    // Wraps a libxml2 document that has no wrapper, with a private pool.
    explicit CDocument(void* handle);
    ~CDocument() override;

    static CDocument* DocumentFromHandle(void* document);

    int Accept(IVisitor& visitor) override;
    ZAZ::IErrorContext* GetParentContext() override;

    CElement* _GetDocumentElement() const;
    CElement* GetDocumentElement() const { return IsValid() ? _GetDocumentElement() : nullptr; }

    // ---- node factory: parentless nodes of this document (count 0), owned
    // by the caller's reference until linked into a tree.
    CElement* CreateElement(const unsigned short* name);
    CElement* CreateElement(const CNamespaceDecl* decl, const unsigned short* name);
    CElement* CreateElementDeclareNS(CUri* uri, const unsigned short* prefix,
                                     const unsigned short* localName);
    // The declaration of the prefix xml, which every document has without
    // writing it; none for an invalid document.
    CNamespaceDecl* GetXmlNamespaceDecl();
    CDocumentFragment* CreateDocumentFragment();
    CCData* CreateCDataNode(const unsigned short* text);
    CCData* CreateCDataNodeUTF8(const char* text);
    CText* CreateTextNode(const unsigned short* text);
    CProcessingInstruction* CreateProcessingInstruction(const unsigned short* target,
                                                        const unsigned short* data);
    CComment* CreateComment(const unsigned short* text);

    CUri* UriFromString(const unsigned short* text);
    CUriPool* GetUriPool() const { return m_pUriPool; }

    // The encoding the XML declaration names; 0 / none when it names none.
    std::size_t _GetEncoding(unsigned short* buffer, std::size_t size) const;
    const unsigned short* _GetEncoding() const;
    bool _HasEncoding(const unsigned short* name) const;
    // Whether the document's own DTD declares entities (general or
    // parameter ones).
    bool _DeclaresEntities() const;
    bool DeclaresEntities() const { return IsValid() && _DeclaresEntities(); }

    // ---- the text buffer
    bool SetBufferSize(std::size_t units) const;
    unsigned short* GetBuffer() const { return m_textBuffer.data(); }
    // The node's text content (none for an invalid node), terminated.
    bool ReadContentToBuffer(const CNode* node) const;
    // UTF-8 text into the buffer; none for none.
    const unsigned short* ReadToBuffer(const char* text) const;

protected:
    // Starts the XML module and takes the pool (a private one for none).
    bool Initialize(CUriPool* pool);
    // Puts the document element's name in front of "XPath".
    void OnAddContextInfo(ZAZ::CContextError* error) override;

private:
    void Parse(ZAZ::IBasicStream<unsigned char>* stream, CUri* baseUri, bool keepBlanks, bool utf8);

    ZAZ::CObjectPtr<CUriPool> m_pUriPool;
    mutable ZAZ::CBuffer<unsigned short, false, 4> m_textBuffer;
    ZAZ::IErrorContext* m_pParentContext = nullptr;
};

}  // namespace XML
