// Reads RDF/XML from an element of a parsed XML document into a new RDF
// graph, in the part of the syntax that XMP uses: rdf:RDF, node elements
// (rdf:Description and typed nodes), rdf:about, rdf:resource, property
// elements and attributes, rdf:parseType="Resource", rdf:li numbering,
// rdf:datatype, xml:lang and xml:base. rdf:nodeID, rdf:bagID, rdf:aboutEach,
// rdf:aboutEachPrefix, parseType "Literal" and "Collection" and reification
// by rdf:ID on property elements are refused with a report; rdf:ID on node
// elements is reported and honoured.
//
// Reports go to the error context of the XML node concerned, which adds the
// node's path. Reading never stops early; whatever it drops or changes is
// reported (in every mode) and marks the graph as not faithful. Names of any
// length are read whole.
#pragma once

#include <cstdint>
#include <string>

#include "cvrnxml/xmlelement.h"
#include "cvrnxml/xmltraverser.h"
#include "cvrnxmp/rdfgraph.h"

namespace ZAZ {
class CError;
}

namespace RDF {

class CText;
struct CSyntaxAttributes;

class CXmlParser : public XML::CTraverser {
public:
    // Option bits.
    // rdf:ID on a node element is an error rather than a warning, and an
    // rdf:about of a fragment alone is accepted silently.
    static constexpr unsigned int kStrictId = 0x1;
    // rdf:nodeID on a node element is an error rather than a warning.
    static constexpr unsigned int kStrictNodeId = 0x2;

    enum TParseType { eStart = 0, eNodeElements = 1, eLiteral = 2, eProperties = 3 };

    // A new graph on the URI pool of the element's document, with the
    // document as its error context, read from element: rdf:RDF with its
    // node elements, or else a single node element. rdfNamespace is the URI
    // taken as RDF's namespace (none: the graph's); the names read in it
    // become the graph's own RDF terms.
    ZAZ::CObjectPtr<CGraph> ParseXml(XML::CElement& element, unsigned int options, XML::CUri* rdfNamespace);
    // Reads element as ParseXml does, into the graph being read.
    void VisitGraph(XML::CElement& element);

    using XML::CTraverser::Visit;
    int Visit(XML::CElement& element) override;
    int Visit(XML::CAttr& attribute) override;

private:
    class CContextGuard;
    class CLangScope;

    // The node element step: the resource read, none when element is dropped.
    CResource* ReadNodeElement(XML::CElement& element);
    // The identifier of a node element; false when the element is dropped.
    bool ScanIdentifier(XML::CElement& element, XML::CUri*& identifier);
    XML::CUri* IdentifierOf(XML::CAttr& attribute, bool& drop);
    XML::CUri* IdentifierUri(XML::CAttr& attribute, const CText& name);
    void AddType(XML::CElement& element, CResource& resource);
    // The property step for a property element or attribute.
    void ReadProperty(XML::CNSNode& node, XML::CElement* element);
    XML::CUri* PredicateOf(XML::CNSNode& node, bool isAttribute, bool& ignore);
    // The object of a property element; none when it is dropped or when the
    // element's text is to be read.
    ZAZ::CObjectPtr<CNode> ReadPropertyElement(XML::CElement& element, const CSyntaxAttributes& syntax,
                                               bool& dropped);
    CResource* ReadAsNode(XML::CElement& node, bool propertyNode, bool& dropped);
    // A literal of the node's text, typed when datatype is given.
    ZAZ::CObjectPtr<CNode> ReadLiteral(XML::CNSNode& node, XML::CAttr* datatype);
    bool IsPropertyAttribute(XML::CAttr& attribute) const;
    bool IsRdfOrNone(const XML::CNSNode& node) const;

    // Reports at node; dropped marks the graph as no longer faithful.
    void Report(XML::CNode& node, ZAZ::CError* error, bool dropped);

    CGraph* m_pGraph = nullptr;
    unsigned int m_options = 0;
    XML::CUri* m_pRdfNamespace = nullptr;
    XML::CUri* m_pXmlNamespace = nullptr;
    XML::CUri* m_pRdfType = nullptr;
    bool m_bPropertyNode = false;
    TParseType m_state = eStart;
    CResource* m_pSubject = nullptr;
    std::int32_t m_itemCounter = 0;
    // The xml:lang in scope at the element being read; empty for none.
    std::u16string m_lang;
};

}  // namespace RDF
