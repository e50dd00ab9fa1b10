// The registry, over one URI pool, of how property URIs were made: the
// namespace and local name each URI was joined from, and the prefix each
// namespace is written with. One namespace pool serves an XMP tree and the
// RDF graphs made from it, so a property keeps its namespace, local name and
// prefix through all of them. URIs are keys by identity, which is sound
// because they all come from the one URI pool. No operation reports errors.
#pragma once

#include "cvrnxml/xmluri.h"
#include "radeze/bsecoll.h"
#include "radeze/bseobject.h"

namespace RDF {

class CUriNamespacePool : public ZAZ::CObject {
public:
    // Over pool, or over a new pool of its own for none.
    explicit CUriNamespacePool(XML::CUriPool* pool);
    CUriNamespacePool(const CUriNamespacePool&) = delete;
    CUriNamespacePool& operator=(const CUriNamespacePool&) = delete;
    ~CUriNamespacePool() override;

    bool OnIsValid() const override { return true; }

    XML::CUriPool* GetUriPool() const { return m_pUriPool; }

    XML::CUri* UriRefFromString(const unsigned short* text) { return m_pUriPool->UriFromString(text); }
    // The URI of the namespace's text followed by localName, with the split
    // recorded. None without local name, and when the same text was made
    // from another namespace before.
    XML::CUri* UriRefFromNsLocalName(XML::CUri* ns, const unsigned short* localName);
    XML::CUri* Import(XML::CUri* uri) { return m_pUriPool->Import(uri); }
    XML::CUri* UriFromComponents(const unsigned short* scheme, const unsigned short* authority,
                                 const unsigned short* path, const unsigned short* query,
                                 const unsigned short* fragment) {
        return m_pUriPool->UriFromComponents(scheme, authority, path, query, fragment);
    }
    XML::CUri* Resolve(const XML::CUri* base, XML::CUri* reference) {
        return m_pUriPool->Resolve(base, reference);
    }

    // The recorded split; none for a URI not made by UriRefFromNsLocalName.
    const unsigned short* GetLocalName(XML::CUri* uri) const;
    XML::CUri* GetNamespace(const XML::CUri* uri) const;

    const unsigned short* GetPrefix(XML::CUri* ns) const;
    // Replaces the namespace's prefix (the empty text is a prefix); nothing
    // when either is none. A namespace keeps its place in the iteration.
    void SetPrefix(XML::CUri* ns, const unsigned short* prefix);

    // The namespaces that have a prefix, in the order they first got one.
    int GetNamespaceBegin() const { return m_prefixes.GetBegin(); }
    int GetNamespaceEnd() const { return m_prefixes.GetEnd(); }
    int GetNamespaceNext(int index) const { return m_prefixes.GetNext(index); }
    // None outside the entries.
    XML::CUri* GetNamespaceValue(int index) const;

private:
    ZAZ::CObjectPtr<XML::CUriPool> m_pUriPool;
    ZAZ::CValueKeyPtrMap<const XML::CUri*, unsigned short*> m_localNames;  // copies, owned
    ZAZ::CValueKeyPtrMap<const XML::CUri*, XML::CUri*> m_namespaces;
    ZAZ::CValueKeyPtrMap<const XML::CUri*, unsigned short*> m_prefixes;  // copies, owned
};

}  // namespace RDF
