// Reading an RDF graph as an XMP tree. The resource a packet describes
// becomes the metadata root, blank resources become structures, resources
// typed rdf:Bag, rdf:Seq or rdf:Alt become arrays of their rdf:_N members,
// a resource with rdf:value becomes that value qualified by the resource's
// other properties, and a reference to a named resource without properties
// becomes a literal holding its URI.
//
// What XMP cannot hold (typed literals, other node types, cycles, a resource
// reached by more than one reference, several described resources,
// differing repeated properties, array members that are no rdf:_N) is
// reported to the graph's error context and marks the result as not faithful
// to the graph; the mapping goes on and keeps what it can place. The
// findings of one parse are capped (CFindingCap).
#pragma once

#include <cstdint>
#include <unordered_set>

#include "cvrnxmp/rdfgraph.h"
#include "cvrnxmp/xmpmeta.h"

namespace XMP {

class CFindingCap;

// Conformance level of XMP reading. In strict mode, namespaces that do not
// end with '/' or '#' are warnings up to level 3 and errors from level 4.
using TConformance = int;

class CRdfParser : public RDF::IVisitor {
public:
    // Resources nest at most this deep below the root. A packet nests at
    // least one XML element per level, so nothing deeper can be written and
    // read back; the limit bounds the recursion on hostile graphs.
    static constexpr int kMaxNesting = 256;

    CRdfParser() = default;
    CRdfParser(const CRdfParser&) = delete;
    CRdfParser& operator=(const CRdfParser&) = delete;
    ~CRdfParser() override = default;

    // A new tree with the empty root URI on the URI pool of the graph's
    // namespace pool, reporting to metaContext; empty when the graph is not
    // valid. Findings about form only in strict mode.
    ZAZ::CObjectPtr<CMeta> ParseRdf(RDF::CGraph& graph, TConformance conformance,
                                    ZAZ::IErrorContext* metaContext, bool strict);
    // False when the last ParseRdf dropped or changed something of its graph.
    bool IsFaithful() const { return !m_bNotFaithful; }

private:
    void Visit(RDF::CGraph& graph) override;
    void Visit(RDF::CPlainLiteral& literal) override;
    void Visit(RDF::CTypedLiteral& literal) override;
    void Visit(RDF::CProperty& property) override;
    void Visit(RDF::CResource& resource) override;

    void VisitTopLevel(RDF::CResource& resource);
    void VisitObject(RDF::CResource& resource);
    // The container a resource without rdf:value maps to, from its rdf:type.
    CNode* ContainerOf(RDF::CResource& resource);
    // Visits every property of resource into container.
    void VisitProperties(RDF::CResource& resource, CNode* container, bool qualifierMode);
    void AddField(CStructure& structure, XML::CUri* predicate, CNode* node);
    void AddMember(CArray& array, XML::CUri* predicate, CNode* node);
    void CheckNamespaces();
    // The URI of an RDF name, as the graph's namespace pool makes it.
    XML::CUri* RdfName(const char16_t* name) const;

    void Report(TPDFErrorCode code);
    void Report(ZAZ::CContextError* error);
    // Reports and marks the result as not faithful.
    void Drop(ZAZ::CContextError* error);
    // A finding with the prefix (as the graph knows it) and local name of uri.
    ZAZ::CContextError* NameFinding(TPDFErrorCode code, XML::CUri* uri) const;

    RDF::CGraph* m_pGraph = nullptr;
    TConformance m_conformance = 0;
    bool m_bStrict = false;
    ZAZ::CObjectPtr<CMeta> m_pMeta;
    ZAZ::CObjectPtr<CNode> m_pResult;
    bool m_bQualifierMode = false;
    ZAZ::CObjectPtr<CNode> m_pContainer;
    bool m_bTopLevel = false;
    bool m_bNotFaithful = false;

    CFindingCap* m_pCap = nullptr;
    // Resources mapped as a property's object: each is mapped once only.
    std::unordered_set<const RDF::CResource*> m_mapped;
    int m_depth = 0;
    // Properties of the resource being read into the container: the
    // highest rdf:_N position an array can take.
    int m_nMembers = 0;
    XML::CUri* m_pRdfType = nullptr;
    XML::CUri* m_pRdfValue = nullptr;
};

}  // namespace XMP
