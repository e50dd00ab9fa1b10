#include "cvrnxml/xmltraverser.h"

#include "cvrnxml/xmlattr.h"
#include "cvrnxml/xmlcdata.h"
#include "cvrnxml/xmlcomment.h"
#include "cvrnxml/xmldocument.h"
#include "cvrnxml/xmldocumentfragment.h"
#include "cvrnxml/xmlnamespace.h"
#include "cvrnxml/xmlprocessinginstruction.h"
#include "cvrnxml/xmltext.h"
#include "libxml2common.h"
#include "radeze/bsebuffer.h"

namespace XML {

int CTraverser::Traverse(CNode& node) {
    return node.Accept(*this);
}

// Each loop holds the node it visits, so a visit that frees or drops it ends
// the loop instead of reading a destroyed wrapper.
int CTraverser::VisitNode(CNode& node) {
    ZAZ::CObjectPtr<CNode> child(node.IsValid() ? node._GetFirstChild() : nullptr);
    while (child != nullptr && child->IsValid()) {
        const int result = child->Accept(*this);
        if (result != 0) return result - 1;
        if (!child->IsValid()) return 0;
        child = child->_GetNextSibling();
    }
    return 0;
}

int CTraverser::Visit(CElement& element) {
    ZAZ::CObjectPtr<CAttr> attribute(element.IsValid() ? element._GetFirstAttribute() : nullptr);
    while (attribute != nullptr && attribute->IsValid()) {
        const int result = attribute->Accept(*this);
        if (result != 0) return result - 1;
        if (!attribute->IsValid()) break;
        attribute = attribute->_GetNextAttribute();
    }
    return VisitNode(element);
}

int CTraverser::Visit(CAttr& attribute) {
    return VisitNode(attribute);
}
int CTraverser::Visit(CDocument& document) {
    return VisitNode(document);
}
int CTraverser::Visit(CDocumentFragment& fragment) {
    return VisitNode(fragment);
}
int CTraverser::Visit(CProcessingInstruction& instruction) {
    return VisitNode(instruction);
}
int CTraverser::Visit(CText& text) {
    return VisitNode(text);
}
int CTraverser::Visit(CCData& cdata) {
    return VisitNode(cdata);
}
int CTraverser::Visit(CComment& comment) {
    return VisitNode(comment);
}

// ------------------------------------------------------- namespace normaliser

namespace {

// The URI text of a declaration, 16-bit with terminator; empty for none.
ZAZ::CBuffer<unsigned short, false, 4> UriTextOf(const CNamespaceDecl& decl) {
    const std::size_t units = decl._GetURI(nullptr, 0);
    ZAZ::CBuffer<unsigned short, false, 4> text(units > 0 ? units : 1);
    text[0] = 0;
    if (units > 0) decl._GetURI(text.data(), units);
    return text;
}

// Takes decl out of the element's own declarations; the wrapper then owns it.
void UnlinkDeclaration(xmlNodePtr element, CNamespaceDecl& decl) {
    const auto ns = static_cast<xmlNsPtr>(decl.GetHandle());
    for (xmlNsPtr* link = &element->nsDef; *link != nullptr;) {
        if (*link == ns)
            *link = ns->next;
        else
            link = &(*link)->next;
    }
    ns->next = nullptr;
    CBinding::UnlinkedDeclaration(decl);
}

}  // namespace

int CNamespaceNormalizer::Visit(CElement& element) {
    const xmlNodePtr node = NodeOf(&element);
    CNamespaceDecl* decl = element._GetNamespaceDecl();
    if (decl == nullptr || decl->_GetNamespace() == nullptr) return CTraverser::Visit(element);
    const ZAZ::CBuffer<unsigned short, false, 4> uri = UriTextOf(*decl);
    auto* outer = dynamic_cast<CNamespaceDecl*>(m_scope[uri.data()]);
    if (outer == nullptr) {
        m_scope.AddEntry(uri.data(), decl);
        CTraverser::Visit(element);
        m_scope.Delete(uri.data());
        return 0;
    }
    if (outer == decl) return CTraverser::Visit(element);
    const ZAZ::CObjectPtr<CNamespaceDecl> redundant(decl);
    element._SetNamespaceDecl(outer);
    CTraverser::Visit(element);
    // Only a declaration of this very element goes; one of an ancestor stays.
    bool declaredHere = false;
    for (xmlNsPtr ns = node->nsDef; ns != nullptr; ns = ns->next)
        declaredHere |= ns == redundant->GetHandle();
    if (declaredHere && !m_used.Contains(redundant.Get())) UnlinkDeclaration(node, *redundant);
    return 0;
}

int CNamespaceNormalizer::Visit(CAttr& attribute) {
    CNamespaceDecl* decl = attribute._GetNamespaceDecl();
    if (decl == nullptr) return CTraverser::Visit(attribute);
    const ZAZ::CBuffer<unsigned short, false, 4> uri = UriTextOf(*decl);
    auto* outer = dynamic_cast<CNamespaceDecl*>(m_scope[uri.data()]);
    // A default namespace cannot apply to attributes.
    if (outer != nullptr && outer->_GetPrefix(nullptr, 0) > 1)
        attribute._SetNamespaceDecl(outer);
    else
        m_used.AddEntry(decl);
    return CTraverser::Visit(attribute);
}

}  // namespace XML
