// Writing an XMP tree as an RDF graph: the root becomes the resource of its
// URI, structures become blank resources, arrays blank resources typed
// rdf:Bag, rdf:Seq or rdf:Alt with one rdf:_N per item, and a qualified
// literal a blank resource with rdf:value beside its qualifiers. Qualifiers
// of structures and arrays are not written. The graph shares the tree's
// namespace pool, so it writes the tree's prefixes.
#pragma once

#include "cvrnxmp/rdfgraph.h"
#include "cvrnxmp/xmpmeta.h"

namespace XMP {

class CRdfGenerator : public IVisitor {
public:
    CRdfGenerator() = default;
    CRdfGenerator(const CRdfGenerator&) = delete;
    CRdfGenerator& operator=(const CRdfGenerator&) = delete;
    virtual ~CRdfGenerator() = default;

    // A new graph without error context; it reports nothing.
    ZAZ::CObjectPtr<RDF::CGraph> GenerateRdf(CMeta& meta);

private:
    void Visit(CMeta& meta) override;
    void Visit(CStructure& structure) override;
    void Visit(CSeq& seq) override;
    void Visit(CBag& bag) override;
    void Visit(CAlt& alt) override;
    void Visit(CLiteral& literal) override;

    // One property per field of structure on resource.
    void AddFields(RDF::CResource& resource, CStructure& structure);
    // A blank resource of the array's type with one rdf:_N per item.
    void AddArrayContent(CArray& array, const char16_t* type);
    // The result of visiting node, none for none.
    RDF::CNode* Generate(CNode* node);
    XML::CUri* RdfName(const char16_t* name);

    ZAZ::CObjectPtr<RDF::CGraph> m_pGraph;
    ZAZ::CObjectPtr<RDF::CNode> m_pResult;
};

}  // namespace XMP
