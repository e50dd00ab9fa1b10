// The RDF/XML reading path that rdf_fuzzer feeds and the regression test
// replays: the first byte chooses the reader's options and whether the
// document has a base; the rest is parsed as XML, and the first rdf:RDF
// element (else the document element) is read into a graph, which is then
// walked whole and written with the XMP layout and with the options the last
// byte gives, and read as an XMP tree, which is written as a graph and read
// again. Every property of a graph must have a predicate and an
// object, and a written graph must read back without a drop; anything else
// the sanitizers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cvrnxml/xmldocument.h"
#include "cvrnxmp/rdfxmlgenerator.h"
#include "cvrnxmp/rdfxmlparser.h"
#include "cvrnxmp/xmprdfgenerator.h"
#include "cvrnxmp/xmprdfparser.h"
#include "xml_fuzz.h"

namespace ZAZ::Fuzzing {

// The first rdf:RDF element in document order (at most a few levels down,
// as packets have it), else the document element.
inline XML::CElement* FindRdfElement(XML::CDocument& document, XML::CUri* rdf) {
    XML::CElement* root = document.GetDocumentElement();
    for (XML::CElement* element = root; element != nullptr; element = element->GetFirstChildElement()) {
        for (XML::CElement* sibling = element; sibling != nullptr; sibling = sibling->GetNextSiblingElement())
            if (sibling->HasNamespace(rdf) &&
                sibling->HasLocalName(reinterpret_cast<const unsigned short*>(u"RDF")))
                return sibling;
    }
    return root;
}

inline void CheckResource(RDF::CResource& resource) {
    resource.GetNamespaceBegin();
    for (int i = resource.GetPropertyBegin(); i != resource.GetPropertyEnd();
         i = resource.GetPropertyNext(i)) {
        RDF::CProperty* property = resource.GetPropertyValue(i);
        if (property == nullptr || !property->IsValid() || property->GetObject() == nullptr) std::abort();
        if (auto* literal = dynamic_cast<RDF::CLiteral*>(property->GetObject())) {
            if (literal->GetContent() == nullptr) std::abort();
            if (auto* plain = dynamic_cast<RDF::CPlainLiteral*>(literal)) plain->GetLang();
        }
    }
}

// Whatever the reader kept, the writer writes as well-formed RDF/XML that
// reads back without a drop; or it gives nothing (a graph nested deeper
// than documents may be).
inline void CheckWritten(RDF::CGraph& graph, unsigned int options) {
    const CObjectPtr<XML::CDocument> written(
        new XML::CDocument(static_cast<XML::CUriPool*>(nullptr), nullptr));
    RDF::CXmlGenerator generator;
    const CObjectPtr<XML::CElement> rdf = generator.GenerateXml(graph, written, options);
    if (rdf == nullptr) return;
    written->AppendChild(rdf);
    const CObjectPtr<CMemoryStream> bytes(new CMemoryStream);
    written->Serialize(bytes);
    bytes->Reset();
    CDiscardingHandler handler;
    const CObjectPtr<XML::CDocument> again(new XML::CDocument(bytes, nullptr, true, nullptr, &handler));
    if (!again->IsValid() || again->GetDocumentElement() == nullptr) std::abort();
    RDF::CXmlParser parser;
    if (!parser.ParseXml(*again->GetDocumentElement(), 0, nullptr)->IsFaithful()) std::abort();
}

// The graph read as an XMP tree, which is written as a graph and read again.
inline void CheckMapping(RDF::CGraph& graph, bool strict) {
    CDiscardingHandler handler;
    handler.SetReportThreshold(CErrorHandler::kReportAll);
    XMP::CRdfParser parser;
    const CObjectPtr<XMP::CMeta> meta = parser.ParseRdf(graph, 1, &handler, strict);
    if (meta == nullptr) std::abort();
    XMP::CRdfGenerator generator;
    const CObjectPtr<RDF::CGraph> written = generator.GenerateRdf(*meta);
    XMP::CRdfParser again;
    if (written == nullptr || again.ParseRdf(*written, 1, &handler, strict) == nullptr) std::abort();
}

inline int FuzzRdfXml(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    CDiscardingHandler handler;
    handler.SetReportThreshold(CErrorHandler::kReportAll);
    const CObjectPtr<XML::CUriPool> pool(new XML::CUriPool);
    XML::CUri* base = (data[0] & 4) != 0 ? pool->UriFromString(reinterpret_cast<const unsigned short*>(
                                               u"http://example.invalid/dir/doc?q#f"))
                                         : nullptr;
    const CObjectPtr<CMemoryStream> stream(new CMemoryStream(data + 1, static_cast<unsigned long>(size - 1)));
    const CObjectPtr<XML::CDocument> document(new XML::CDocument(stream, base, true, pool, &handler));
    if (!document->IsValid() || document->GetDocumentElement() == nullptr) return 0;
    XML::CUri* rdf = pool->UriFromString(reinterpret_cast<const unsigned short*>(RDF::kRdfNamespace));
    RDF::CXmlParser parser;
    const CObjectPtr<RDF::CGraph> graph(
        parser.ParseXml(*FindRdfElement(*document, rdf), data[0] & 3, nullptr));
    if (graph == nullptr) std::abort();
    for (int i = graph->GetResourceBegin(); i != graph->GetResourceEnd(); i = graph->GetResourceNext(i))
        CheckResource(*graph->GetResourceValue(i));
    for (int i = graph->GetAnonResourceBegin(); i != graph->GetAnonResourceEnd();
         i = graph->GetAnonResourceNext(i))
        CheckResource(*graph->GetAnonResourceValue(i));
    for (int i = graph->GetLostResourceBegin(); i != graph->GetLostResourceEnd();
         i = graph->GetLostResourceNext(i))
        if (graph->GetLostResourceValue(i) == nullptr) std::abort();
    for (int i = graph->GetNamespaceBegin(); i != graph->GetNamespaceEnd(); i = graph->GetNamespaceNext(i))
        graph->GetPrefix(graph->GetNamespaceValue(i));
    CheckWritten(*graph, RDF::kRdfXmlXmpLayout);
    CheckWritten(*graph, data[size - 1]);
    CheckMapping(*graph, (data[0] & 8) != 0);
    return 0;
}

}  // namespace ZAZ::Fuzzing
