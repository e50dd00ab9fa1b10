// Writes an RDF graph as RDF/XML: an rdf:RDF element, built in a given XML
// document and handed back unattached for the caller to place.
//
// The options word chooses among the abbreviations RDF/XML allows; the XMP
// packet writer passes kRdfXmlXmpLayout. Prefixes come from the graph's
// namespace pool; a prefix that is taken in scope by another namespace gets
// the suffix "_0", "_1", … instead. A graph that RDF/XML cannot express is
// not written at all: predicates without namespace or local name, blank
// nodes that nest deeper than the XML layer reads back (a cycle of blank
// nodes among them), a literal or language longer than it reads back in one
// node (10 MB of UTF-8), or a namespace for which no free prefix is found.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cvrnxml/xmldocument.h"
#include "cvrnxml/xmlelement.h"
#include "cvrnxml/xmlnamespace.h"
#include "cvrnxmp/rdfgraph.h"

namespace RDF {

// Options of CXmlGenerator::GenerateXml.
enum : unsigned int {
    // A named resource that is a property's object becomes rdf:resource.
    kRdfXmlResourceReferences = 0x01,
    // Plain literals become property attributes where they can.
    kRdfXmlPropertyAttributes = 0x02,
    // A blank object resource becomes rdf:parseType "Resource".
    kRdfXmlParseTypeResource = 0x04,
    // Resources with an rdf:type become typed node elements ...
    kRdfXmlTypedNodes = 0x08,
    // ... unless this is set together with kRdfXmlParseTypeResource.
    kRdfXmlNoTypedNodes = 0x10,
    // Namespaces of properties are declared on rdf:RDF ...
    kRdfXmlNamespacesOnRoot = 0x20,
    // ... or, inside a top-level resource element, on that element.
    kRdfXmlNamespacesOnResource = 0x40,
    // One element per namespace of a named top-level resource's properties.
    kRdfXmlDescriptionPerNamespace = 0x80,
    // The customary layout of XMP packets.
    kRdfXmlXmpLayout = 0xCC,
};

class CXmlGenerator : public IVisitor {
public:
    // Keeps the generator's table of declarations in scope in step with the
    // element being written: what it declared leaves the table when it ends.
    class CNSDeclGuard {
    public:
        CNSDeclGuard(CXmlGenerator* generator, XML::CElement* element);
        CNSDeclGuard(const CNSDeclGuard&) = delete;
        CNSDeclGuard& operator=(const CNSDeclGuard&) = delete;
        ~CNSDeclGuard();

        // The declaration in scope for ns, made on this guard's element when
        // there is none. With force, a prefix that is taken gets a suffix.
        // None when no declaration could be made.
        XML::CNamespaceDecl* DeclareNamespace(XML::CUri* ns, bool force);

    private:
        struct TDeclared {
            const XML::CUri* ns;
            std::u16string prefix;  // empty for the default namespace
            ZAZ::CObjectPtr<XML::CNamespaceDecl> declaration;
        };

        XML::CNamespaceDecl* TryDeclare(XML::CUri* ns, const std::u16string& prefix, bool isDefault);

        CXmlGenerator* m_pGenerator;
        ZAZ::CObjectPtr<XML::CElement> m_pElement;
        std::vector<TDeclared> m_declared;
    };

    CXmlGenerator() = default;
    CXmlGenerator(const CXmlGenerator&) = delete;
    CXmlGenerator& operator=(const CXmlGenerator&) = delete;
    ~CXmlGenerator() override;

    // The rdf:RDF element holding the graph, created in document and not
    // attached; none for a missing or invalid graph or document, and for a
    // graph RDF/XML cannot express.
    ZAZ::CObjectPtr<XML::CElement> GenerateXml(CGraph& graph, XML::CDocument* document, unsigned int options);

    void Visit(CGraph& graph) override;
    void Visit(CPlainLiteral& literal) override;
    void Visit(CTypedLiteral& literal) override;
    void Visit(CProperty& property) override;
    void Visit(CResource& resource) override;
    // Writes the literal's text as the content of the current parent.
    virtual void Visit(CLiteral& literal);

    // The element of a resource under the current parent; with a namespace
    // filter only the properties of that namespace.
    void GenerateResourceElement(CResource& resource, XML::CUri* namespaceFilter);
    // The properties of the resource (of namespaceFilter's namespace, when
    // given) as attributes and child elements of element; the rdf:type
    // property whose object is skippedType is left out.
    void FillResourceElement(XML::CElement* element, CResource& resource, XML::CUri* namespaceFilter,
                             CNode* skippedType);

private:
    // The element's place in the tree while it is written.
    struct TFrame {
        XML::CElement* parent;
        bool topLevel;
        int depth;  // of parent; rdf:RDF is 1
    };

    bool HasOption(unsigned int option) const { return (m_options & option) != 0; }
    void Fail() { m_bFailed = true; }
    // The declaration of ns for a node of element: through the declaration
    // target, else through guard.
    XML::CNamespaceDecl* Declare(CNSDeclGuard& guard, XML::CUri* ns);
    // A new element one level below the current parent; none (and the
    // generation failed) past the nesting the XML layer reads back.
    ZAZ::CObjectPtr<XML::CElement> NewElement(const XML::CNamespaceDecl* declaration,
                                              const unsigned short* name);
    // The first rdf:type property's object, when it is a resource.
    CResource* FindType(CResource& resource) const;
    bool IsRdfName(XML::CUri* uri, const char16_t* localName) const;
    // The properties of resource that are written as attributes of its
    // element, by position.
    std::vector<bool> ChooseAttributes(CResource& resource, XML::CUri* namespaceFilter) const;
    bool SetRdfAttribute(XML::CElement* element, const char16_t* name, const unsigned short* value);

    unsigned int m_options = 0;
    ZAZ::CObjectPtr<CGraph> m_pGraph;
    ZAZ::CObjectPtr<XML::CDocument> m_pDocument;
    ZAZ::CObjectPtr<XML::CElement> m_pResult;
    TFrame m_frame{nullptr, false, 0};
    int m_nItem = 0;
    ZAZ::CObjectPtr<XML::CNamespaceDecl> m_pRdfDecl;
    // Declarations visible at the element being written, by the graph's
    // namespace URI and by prefix ("" for the default namespace).
    ZAZ::CValueKeyPtrMap<const XML::CUri*, XML::CNamespaceDecl*> m_inScope;
    std::unordered_set<std::u16string> m_prefixesInScope;
    // The suffix each prefix tries next.
    std::unordered_map<std::u16string, int> m_nextSuffix;
    CNSDeclGuard* m_pDeclTarget = nullptr;
    bool m_bFailed = false;
};

}  // namespace RDF
