/*
 * Creates and keeps the resources of an RDF graph. A resource with a URI is made once and found
 * again through a URI index; one without is new at each request and stays marked lost until
 * CResource::AddProperty takes it as an object. Lost nodes are walked by an index into all blank
 * nodes that skips the others.
 */
#include "cvrnxmp/rdfgraph.h"

namespace RDF {

CGraph::CGraph(XML::CUriPool* pool, ZAZ::IErrorContext* context) : ZAZ::CBasicErrorContext(context) {
    Initialize(new CUriNamespacePool(pool));
}

CGraph::CGraph(CUriNamespacePool* pool, ZAZ::IErrorContext* context) : ZAZ::CBasicErrorContext(context) {
    Initialize(pool);
}

CGraph::~CGraph() {
    // Resources go first: they may hold the last references to URIs of the pool.
    m_named.clear();
    m_anonymous.clear();
}

void CGraph::Initialize(CUriNamespacePool* pool) {
    // Without a usable pool the graph makes its own, since the next line already needs one for the
    // RDF namespace.
    m_pNamespaces = ZAZ::IsValidPointer(pool) ? pool : new CUriNamespacePool(nullptr);
    m_pRdfNamespace = m_pNamespaces->UriRefFromString(reinterpret_cast<const unsigned short*>(kRdfNamespace));
}

CResource* CGraph::GetResource(XML::CUri* uri, bool create) {
    if (uri != nullptr) {
        if (CResource* found = m_byUri[uri]) return found;
        if (!create) return nullptr;
        m_named.emplace_back(new CResource(uri, this));
        m_byUri.AddEntry(uri, m_named.back());
        return m_named.back();
    }
    // Without a URI there is nothing to look up: each creating call adds another blank node.
    if (!create) return nullptr;
    m_anonymous.emplace_back(new CResource(nullptr, this));
    m_anonymous.back()->m_bLost = true;
    return m_anonymous.back();
}

CPlainLiteral* CGraph::CreatePlainLiteral(const unsigned short* text, const unsigned short* language) {
    return new CPlainLiteral(this, text, language);
}

CTypedLiteral* CGraph::CreateTypedLiteral(const unsigned short* text, XML::CUri* datatype) {
    return new CTypedLiteral(this, text, datatype);
}

int CGraph::GetLostResourceNext(int index) const {
    const int end = GetLostResourceEnd();
    // The search starts after index, so -1 finds the first: with nodes 1 and 3 lost, the answers
    // are 1, 3, end.
    for (++index; index < end; ++index)
        if (m_anonymous[static_cast<std::size_t>(index)]->m_bLost) return index;
    return end;
}

CResource* CGraph::GetLostResourceValue(int index) const {
    CResource* resource = At(m_anonymous, index);
    return resource != nullptr && resource->m_bLost ? resource : nullptr;
}

CResource* CGraph::At(const TResources& resources, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < resources.size()
               ? resources[static_cast<std::size_t>(index)].Get()
               : nullptr;
}

}  // namespace RDF
