// An RDF graph in the shape RDF/XML and XMP use: named and anonymous
// resources, each with its ordered properties, whose objects are resources or
// literals. The graph owns every resource; anonymous resources that are not
// (yet) the object of a property are its lost resources, which RDF/XML
// writers leave out.
//
// The graph is the error context of those who work on it: it adds nothing
// and forwards to the context it was made with. A reader that had to drop or
// change content marks the graph as not faithful to its source.
#pragma once

#include <vector>

#include "cvrnxmp/rdfliteral.h"
#include "cvrnxmp/rdfnamespace.h"
#include "cvrnxmp/rdfresource.h"
#include "radeze/bseerrorcontext.h"

namespace RDF {

// The namespace of RDF/XML's own names.
inline constexpr char16_t kRdfNamespace[] = u"http://www.w3.org/1999/02/22-rdf-syntax-ns#";

class CGraph : public ZAZ::CObject, public ZAZ::CBasicErrorContext {
public:
    // Over a new namespace pool on pool (or on a new URI pool for none).
    CGraph(XML::CUriPool* pool, ZAZ::IErrorContext* context);
    // On pool, or on a new namespace pool for none.
    CGraph(CUriNamespacePool* pool, ZAZ::IErrorContext* context);
    CGraph(const CGraph&) = delete;
    CGraph& operator=(const CGraph&) = delete;
    ~CGraph() override;

    bool OnIsValid() const override { return m_pNamespaces != nullptr; }
    void Accept(IVisitor& visitor) { visitor.Visit(*this); }

    XML::CUri* GetRdfNamespace() const { return m_pRdfNamespace; }
    CUriNamespacePool* GetUriNamespacePool() const { return m_pNamespaces; }

    // ---- the namespace pool's operations
    XML::CUri* UriRefFromString(const unsigned short* text) { return m_pNamespaces->UriRefFromString(text); }
    XML::CUri* UriRefFromNsLocalName(XML::CUri* ns, const unsigned short* localName) {
        return m_pNamespaces->UriRefFromNsLocalName(ns, localName);
    }
    const unsigned short* GetLocalName(XML::CUri* uri) const { return m_pNamespaces->GetLocalName(uri); }
    XML::CUri* GetNamespace(const XML::CUri* uri) const { return m_pNamespaces->GetNamespace(uri); }
    const unsigned short* GetPrefix(XML::CUri* ns) const { return m_pNamespaces->GetPrefix(ns); }
    void SetPrefix(XML::CUri* ns, const unsigned short* prefix) { m_pNamespaces->SetPrefix(ns, prefix); }

    // The resource named by this URI object, made when create is set. With
    // no URI and create set, a new anonymous (and lost) resource each time.
    CResource* GetResource(XML::CUri* uri, bool create);
    // New literals of this graph (count 0), copying the texts.
    CPlainLiteral* CreatePlainLiteral(const unsigned short* text, const unsigned short* language);
    CTypedLiteral* CreateTypedLiteral(const unsigned short* text, XML::CUri* datatype);

    // ---- iterations; the Value forms answer none outside the entries.
    // Named resources, in order of creation.
    int GetResourceBegin() const { return 0; }
    int GetResourceEnd() const { return static_cast<int>(m_named.size()); }
    int GetResourceNext(int index) const { return index + 1; }
    CResource* GetResourceValue(int index) const { return At(m_named, index); }
    // Anonymous resources, in order of creation.
    int GetAnonResourceBegin() const { return 0; }
    int GetAnonResourceEnd() const { return static_cast<int>(m_anonymous.size()); }
    int GetAnonResourceNext(int index) const { return index + 1; }
    CResource* GetAnonResourceValue(int index) const { return At(m_anonymous, index); }
    // The anonymous resources still lost, in order of creation.
    int GetLostResourceBegin() const { return GetLostResourceNext(-1); }
    int GetLostResourceEnd() const { return GetAnonResourceEnd(); }
    int GetLostResourceNext(int index) const;
    CResource* GetLostResourceValue(int index) const;
    // The namespaces that have a prefix in the namespace pool.
    int GetNamespaceBegin() const { return m_pNamespaces->GetNamespaceBegin(); }
    int GetNamespaceEnd() const { return m_pNamespaces->GetNamespaceEnd(); }
    int GetNamespaceNext(int index) const { return m_pNamespaces->GetNamespaceNext(index); }
    XML::CUri* GetNamespaceValue(int index) const { return m_pNamespaces->GetNamespaceValue(index); }

    // False once a reader dropped or changed content of its source.
    bool IsFaithful() const { return m_bFaithful; }
    void SetNotFaithful() { m_bFaithful = false; }

protected:
    void OnAddContextInfo(ZAZ::CContextError*) override {}

private:
    using TResources = std::vector<ZAZ::CObjectPtr<CResource>>;

    void Initialize(CUriNamespacePool* pool);
    static CResource* At(const TResources& resources, int index);

    TResources m_named;
    ZAZ::CValueKeyPtrMap<const XML::CUri*, CResource*> m_byUri;
    TResources m_anonymous;
    ZAZ::CObjectPtr<CUriNamespacePool> m_pNamespaces;
    ZAZ::CObjectPtr<XML::CUri> m_pRdfNamespace;
    bool m_bFaithful = true;
};

}  // namespace RDF
