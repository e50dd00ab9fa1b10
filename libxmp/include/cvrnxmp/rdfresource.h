// Resources of an RDF graph, named by a URI or anonymous, each with its
// properties in the order they were added.
#pragma once

#include <cstdint>
#include <vector>

#include "cvrnxml/xmluri.h"
#include "cvrnxmp/rdfnode.h"
#include "cvrnxmp/rdfproperty.h"
#include "radeze/bsecoll.h"

namespace RDF {

// How a property reaches a resource it has as object: a plain pointer back,
// so that the graph alone keeps resources alive.
class CResourceRef : public ZAZ::CObject, public IObjectNode {
public:
    explicit CResourceRef(CResource* resource) : m_pResource(resource) {}

    bool OnIsValid() const override { return m_pResource != nullptr; }
    CNode* GetNode() override;

private:
    CResource* m_pResource;
};

class CResource : public CNode {
public:
    // Made by the graph's GetResource; uri none for an anonymous resource.
    CResource(XML::CUri* uri, CGraph* graph) : CNode(graph), m_pUri(uri) {}

    // Valid with a URI: an anonymous resource reports itself as not valid.
    bool OnIsValid() const override { return m_pUri != nullptr && CNode::OnIsValid(); }
    void Accept(IVisitor& visitor) override { visitor.Visit(*this); }
    // The resource's reference, made on first request.
    IObjectNode* GetObjectNode() override;

    XML::CUri* _GetUriRef() const { return m_pUri; }

    // A new last property of predicate and object; none without either. An
    // anonymous object stops being lost, for good.
    CProperty* AddProperty(XML::CUri* predicate, CNode* object);
    // Takes the property at index out and hands it over; none outside the
    // list. The namespaces and the graph's lost resources stay as they are.
    ZAZ::CObjectPtr<CProperty> RemoveProperty(int index);

    int GetPropertyBegin() const { return 0; }
    int GetPropertyNext(int index) const { return index + 1; }
    int GetPropertyEnd() const { return GetPropertyNumber(); }
    int GetPropertyNumber() const { return static_cast<int>(m_properties.size()); }
    // None outside the list.
    CProperty* GetPropertyValue(int index) const;
    // The first property of exactly this predicate, else the end.
    int GetPropertyBeginByPredicate(const XML::CUri* predicate) const;
    // The first (next) property whose predicate's recorded namespace is ns
    // (none: predicates without one), else the end.
    int GetPropertyBeginByNamespace(const XML::CUri* ns) const { return GetPropertyNextByNamespace(-1, ns); }
    int GetPropertyNextByNamespace(int index, const XML::CUri* ns) const;

    // The recorded namespaces of the predicates, in order of first use; a
    // null value stands for predicates without namespace.
    int GetNamespaceBegin() const { return m_namespaces.GetBegin(); }
    int GetNamespaceEnd() const { return m_namespaces.GetEnd(); }
    int GetNamespaceNext(int index) const { return m_namespaces.GetNext(index); }
    XML::CUri* GetNamespaceValue(int index) const {
        return static_cast<XML::CUri*>(m_namespaces.GetValue(index));
    }

    // Walkers count their way in and out here to notice cycles; the graph
    // does not use it.
    std::int32_t m_visitCount = 0;

private:
    friend class CGraph;

    ZAZ::CObjectPtr<XML::CUri> m_pUri;
    std::vector<ZAZ::CObjectPtr<CProperty>> m_properties;
    ZAZ::CBasicPtrSet m_namespaces;
    ZAZ::CObjectPtr<CResourceRef> m_pObjectNode;
    // Anonymous and not yet the object of any property.
    bool m_bLost = false;
};

}  // namespace RDF
