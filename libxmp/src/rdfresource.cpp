/*
 * Keeps a resource's properties in the order added, notes their predicates' namespaces, and
 * searches them by predicate or namespace. Properties reach a resource through its CResourceRef,
 * whose GetNode leads back to it. A search without a match returns the end index.
 */
#include "cvrnxmp/rdfresource.h"

#include "cvrnxmp/rdfgraph.h"

namespace RDF {

CNode* CResourceRef::GetNode() {
    return m_pResource;
}

IObjectNode* CResource::GetObjectNode() {
    // Made at first use, then shared by later callers.
    if (m_pObjectNode == nullptr) m_pObjectNode = new CResourceRef(this);
    return m_pObjectNode;
}

CProperty* CResource::AddProperty(XML::CUri* predicate, CNode* object) {
    ZAZ::CObjectPtr<CProperty> property(new CProperty(predicate, object));
    if (!property->IsValid()) return nullptr;
    // A flag rather than a search of the graph's list: documents with tens
    // of thousands of descriptions would make that quadratic.
    if (auto* resource = dynamic_cast<CResource*>(object)) resource->m_bLost = false;
    // The list's reference keeps the returned property alive once the local pointer is gone.
    m_properties.push_back(property);
    m_namespaces.AddEntry(GetOwnerGraph()->GetNamespace(predicate));
    return property;
}

ZAZ::CObjectPtr<CProperty> CResource::RemoveProperty(int index) {
    if (index < 0 || index >= GetPropertyNumber()) return nullptr;
    // Taken out before the erase, so the caller receives the reference; later properties move down
    // one index.
    ZAZ::CObjectPtr<CProperty> removed = std::move(m_properties[static_cast<std::size_t>(index)]);
    m_properties.erase(m_properties.begin() + index);
    return removed;
}

CProperty* CResource::GetPropertyValue(int index) const {
    return index >= 0 && index < GetPropertyNumber() ? m_properties[static_cast<std::size_t>(index)].Get()
                                                     : nullptr;
}

int CResource::GetPropertyBeginByPredicate(const XML::CUri* predicate) const {
    if (predicate == nullptr) return GetPropertyEnd();
    int index = GetPropertyBegin();
    while (index != GetPropertyEnd() && GetPropertyValue(index)->_GetPredicate() != predicate) ++index;
    return index;
}

int CResource::GetPropertyNextByNamespace(int index, const XML::CUri* ns) const {
    const CGraph* graph = GetOwnerGraph();
    // Passing -1 searches from the start: for namespaces A, B, A and ns A, the answers are 0, 2,
    // end.
    for (++index; index < GetPropertyEnd(); ++index)
        if (graph->GetNamespace(GetPropertyValue(index)->_GetPredicate()) == ns) return index;
    return GetPropertyEnd();
}

}  // namespace RDF
