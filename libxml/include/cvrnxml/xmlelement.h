// Namespace-aware nodes (elements and attributes) and elements.
//
// Namespace URIs are interned in the document's URI pool, so a filter on a
// namespace compares objects; a filter with no URI matches nodes without
// namespace. Local names are compared exactly.
#pragma once

#include "cvrnxml/xmlnode.h"
#include "radeze/bseobject.h"

namespace XML {

class CAttr;
class CNamespaceDecl;

class CNSNode : public CNode {
public:
    using CNode::_GetName;
    // The qualified name: prefix, colon and local name, or the local name.
    std::size_t _GetName(unsigned short* buffer, std::size_t size) const override;

    std::size_t _GetPrefix(unsigned short* buffer, std::size_t size) const;
    const unsigned short* _GetPrefix() const;
    std::size_t _GetLocalName(unsigned short* buffer, std::size_t size) const;
    const unsigned short* _GetLocalName() const;
    CUri* _GetNamespace() const;
    CNamespaceDecl* _GetNamespaceDecl() const;
    bool _HasNamespace(const CUri* uri) const;
    bool _HasPrefix(const unsigned short* prefix) const;
    bool _HasLocalName(const unsigned short* localName) const;
    // Binds the node to the declaration, which must be given; returns it.
    CNamespaceDecl* _SetNamespaceDecl(CNamespaceDecl* decl);
    bool _SetLocalName(const unsigned short* localName);

    const unsigned short* GetPrefix() const { return IsValid() ? _GetPrefix() : nullptr; }
    const unsigned short* GetLocalName() const { return IsValid() ? _GetLocalName() : nullptr; }
    CUri* GetNamespace() const { return IsValid() ? _GetNamespace() : nullptr; }
    CNamespaceDecl* GetNamespaceDecl() const { return IsValid() ? _GetNamespaceDecl() : nullptr; }
    bool HasNamespace(const CUri* uri) const { return IsValid() ? _HasNamespace(uri) : uri == nullptr; }
    bool HasLocalName(const unsigned short* localName) const { return IsValid() && _HasLocalName(localName); }

protected:
    using CNode::CNode;
};

class CElement : public CNSNode {
public:
    explicit CElement(void* node) : CNSNode(node) {}

    static CElement* ElementFromHandle(void* node);

    int Accept(IVisitor& visitor) override;

    // ---- attributes. By name alone: the first attribute of that name in
    // any namespace; with a URI: of that namespace, none: without namespace.
    std::size_t _GetAttributeText(unsigned short* buffer, std::size_t size, const unsigned short* name) const;
    std::size_t _GetAttributeText(unsigned short* buffer, std::size_t size, const CUri* uri,
                                  const unsigned short* name) const;
    bool SetAttributeText(const unsigned short* name, const unsigned short* value);
    bool SetAttributeText(const CNamespaceDecl* decl, const unsigned short* name,
                          const unsigned short* value);
    bool SetAttributeTextUTF8(const CNamespaceDecl* decl, const char* name, const char* value);
    // The attribute of that name without namespace.
    bool RemoveAttribute(const unsigned short* name);
    bool RemoveAttribute(const CUri* uri, const unsigned short* name);
    CAttr* _GetAttribute(const unsigned short* name) const;
    CAttr* _GetAttribute(const CUri* uri, const unsigned short* name) const;
    bool _HasAttribute(const unsigned short* name) const { return _GetAttribute(name) != nullptr; }
    bool _HasAttributeNS(const CUri* uri, const unsigned short* name) const {
        return _GetAttribute(uri, name) != nullptr;
    }
    CAttr* _GetFirstAttribute() const;
    CAttr* _GetFirstAttributeNS(const CUri* uri) const;
    CAttr* _GetLastAttribute() const;
    CAttr* _GetLastAttributeNS(const CUri* uri) const;
    // Some attribute has a namespace outside the list (attributes without
    // namespace do not count).
    bool _HasAttributesExceptAllNS(const ZAZ::CPtrArray<const CUri*>& uris) const;

    // A new declaration of uri under prefix (none: the default namespace) on
    // this element; none when the prefix is declared here already.
    CNamespaceDecl* _DeclareNamespace(CUri* uri, const unsigned short* prefix);

    // ---- child and sibling elements, optionally of a namespace (none: no
    // namespace) and local name.
    CElement* _GetFirstChildElement() const;
    CElement* _GetLastChildElement() const;
    CElement* _GetNextSiblingElement() const;
    CElement* _GetPreviousSiblingElement() const;
    // None when the parent is the document.
    CElement* _GetParentElement() const;
    CElement* _GetFirstChildElement(const CUri* uri) const;
    CElement* _GetLastChildElement(const CUri* uri) const;
    CElement* _GetNextSiblingElement(const CUri* uri) const;
    CElement* _GetPreviousSiblingElement(const CUri* uri) const;
    CElement* _GetFirstChildElement(const CUri* uri, const unsigned short* localName) const;
    CElement* _GetLastChildElement(const CUri* uri, const unsigned short* localName) const;
    CElement* _GetNextSiblingElement(const CUri* uri, const unsigned short* localName) const;
    CElement* _GetPreviousSiblingElement(const CUri* uri, const unsigned short* localName) const;

    // A new last child element in the declaration's namespace (none: without
    // namespace), or in this element's namespace.
    CElement* _AppendNewChildElementNS(const CNamespaceDecl* decl, const unsigned short* name);
    CElement* _AppendNewChildElementSameNS(const unsigned short* name);
    bool _ContainsNonWhitespaceText() const;

    const unsigned short* GetAttributeText(const unsigned short* name) const;
    const unsigned short* GetAttributeText(const CUri* uri, const unsigned short* name) const;
    CAttr* GetAttribute(const unsigned short* name) const {
        return IsValid() ? _GetAttribute(name) : nullptr;
    }
    CAttr* GetAttribute(const CUri* uri, const unsigned short* name) const {
        return IsValid() ? _GetAttribute(uri, name) : nullptr;
    }
    CAttr* GetFirstAttribute() const { return IsValid() ? _GetFirstAttribute() : nullptr; }
    CElement* GetFirstChildElement() const { return IsValid() ? _GetFirstChildElement() : nullptr; }
    CElement* GetNextSiblingElement() const { return IsValid() ? _GetNextSiblingElement() : nullptr; }
    CElement* GetParentElement() const { return IsValid() ? _GetParentElement() : nullptr; }
    CElement* GetFirstChildElement(const CUri* uri, const unsigned short* localName) const {
        return IsValid() ? _GetFirstChildElement(uri, localName) : nullptr;
    }
    CElement* GetNextSiblingElement(const CUri* uri, const unsigned short* localName) const {
        return IsValid() ? _GetNextSiblingElement(uri, localName) : nullptr;
    }

protected:
    // Adds the segment of the child the error came through to "XPath".
    void OnAddContextInfo(ZAZ::CContextError* error) override;
};

}  // namespace XML
