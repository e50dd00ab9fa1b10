/*
 * Builds an RDF graph from an XMP tree by visiting the tree's nodes. GenerateRdf creates the graph
 * and visits the root, whose fields go onto the resource for its URI. For a child value, Generate
 * runs the matching Visit and hands back the node that visit left in m_pResult. Structures, arrays
 * and qualified literals become resources without a URI, while an unqualified literal becomes a
 * text literal or the resource its URI names.
 */
#include "cvrnxmp/xmprdfgenerator.h"

#include <string>

#include "rdftext.h"

namespace XMP {

namespace {
// "_" and the decimal position, 1-based.
std::u16string MemberName(int position) {
    // Position 12 gives "_12". The digits are ASCII, so each char widens to exactly one UTF-16
    // unit.
    std::u16string name = u"_";
    for (const char digit : std::to_string(position)) name += static_cast<char16_t>(digit);
    return name;
}
}  // namespace

ZAZ::CObjectPtr<RDF::CGraph> CRdfGenerator::GenerateRdf(CMeta& meta) {
    m_pGraph = new RDF::CGraph(meta.GetNamespacePool(), nullptr);
    meta.Accept(*this);
    m_pResult = nullptr;
    return std::move(m_pGraph);
}

XML::CUri* CRdfGenerator::RdfName(const char16_t* name) {
    return m_pGraph->UriRefFromNsLocalName(m_pGraph->GetRdfNamespace(), RDF::Units(name));
}

RDF::CNode* CRdfGenerator::Generate(CNode* node) {
    // Cleared first, so that a null node yields null and not the result of the previous visit.
    m_pResult = nullptr;
    if (node != nullptr) node->Accept(*this);
    return m_pResult;
}

void CRdfGenerator::AddFields(RDF::CResource& resource, CStructure& structure) {
    for (int i = structure.GetPropertyBegin(); i != structure.GetPropertyEnd();
         i = structure.GetPropertyNext(i)) {
        // Held until the property takes it: literals come with no reference.
        const ZAZ::CObjectPtr<RDF::CNode> object = Generate(structure.GetPropertyValue(i));
        resource.AddProperty(structure.GetPropertyKey(i), object);
    }
}

void CRdfGenerator::Visit(CMeta& meta) {
    RDF::CResource* root = m_pGraph->GetResource(meta.GetUri(), true);
    if (root != nullptr) AddFields(*root, meta);
}

void CRdfGenerator::Visit(CStructure& structure) {
    RDF::CResource* resource = m_pGraph->GetResource(nullptr, true);
    AddFields(*resource, structure);
    m_pResult = resource;
}

void CRdfGenerator::AddArrayContent(CArray& array, const char16_t* type) {
    RDF::CResource* resource = m_pGraph->GetResource(nullptr, true);
    resource->AddProperty(RdfName(u"type"), m_pGraph->GetResource(RdfName(type), true));
    for (int i = 0; i < array.size(); ++i) {
        const ZAZ::CObjectPtr<RDF::CNode> item = Generate(array[i]);
        // A null entry leaves a gap in the numbering: of three entries with the second null, only
        // _1 and _3 are written.
        if (item == nullptr) continue;
        resource->AddProperty(RdfName(MemberName(i + 1).c_str()), item);
    }
    m_pResult = resource;
}

void CRdfGenerator::Visit(CSeq& seq) {
    AddArrayContent(seq, u"Seq");
}

void CRdfGenerator::Visit(CBag& bag) {
    AddArrayContent(bag, u"Bag");
}

void CRdfGenerator::Visit(CAlt& alt) {
    AddArrayContent(alt, u"Alt");
}

void CRdfGenerator::Visit(CLiteral& literal) {
    const unsigned short* language = literal.GetLanguage();
    // An empty language counts as none, so such a literal can still become a URI reference.
    const bool hasLanguage = language != nullptr && *language != 0;
    // A URI value refers to its resource; one given a language stays text.
    const ZAZ::CObjectPtr<RDF::CNode> value =
        literal.IsUri() && !hasLanguage
            ? ZAZ::CObjectPtr<RDF::CNode>(
                  m_pGraph->GetResource(m_pGraph->UriRefFromString(literal._GetTextContent()), true))
            : m_pGraph->CreatePlainLiteral(literal._GetTextContent(), hasLanguage ? language : nullptr);
    if (!literal.IsQualified()) {
        m_pResult = value;
        return;
    }
    RDF::CResource* resource = m_pGraph->GetResource(nullptr, true);
    // The value moves under rdf:value of a new resource and the qualifiers become properties
    // beside it. CRdfParser::VisitObject recognises a qualified value by that same property.
    resource->AddProperty(RdfName(u"value"), value);
    for (int i = literal.GetQualifierBegin(); i != literal.GetQualifierEnd();
         i = literal.GetQualifierNext(i)) {
        const ZAZ::CObjectPtr<RDF::CNode> qualifier = Generate(literal.GetQualifierValue(i));
        resource->AddProperty(literal.GetQualifierKey(i), qualifier);
    }
    m_pResult = resource;
}

}  // namespace XMP
