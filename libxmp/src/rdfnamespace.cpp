/*
 * Records how URIs split into namespace and local name, and which prefix a namespace has.
 * UriRefFromNsLocalName stores the split that GetLocalName and GetNamespace read back; SetPrefix
 * stores the prefixes, whose keys GetNamespaceValue lists, so a namespace without prefix does not
 * appear there. The pool owns the texts as malloc copies: a returned local name or prefix lasts
 * until it is replaced or the pool is destroyed.
 */
#include "cvrnxmp/rdfnamespace.h"

#include <cstdlib>

#include "radeze/bsecrtl.h"
#include "radeze/bseerror.h"
#include "radeze/bsestring.h"
#include "rdftext.h"

namespace RDF {

namespace {

template <class TMap>
void FreeValues(TMap& map) {
    for (int i = map.GetBegin(); i != map.GetEnd(); i = map.GetNext(i)) std::free(map.GetValue(i));
    map.Clear();
}

}  // namespace

CUriNamespacePool::CUriNamespacePool(XML::CUriPool* pool)
    : m_pUriPool(ZAZ::IsValidPointer(pool) ? pool : new XML::CUriPool) {}

CUriNamespacePool::~CUriNamespacePool() {
    FreeValues(m_localNames);
    FreeValues(m_prefixes);
    m_namespaces.Clear();
}

// The joined name is built in a growable string: names of any length keep
// their split (a fixed buffer would refuse long ones).
XML::CUri* CUriNamespacePool::UriRefFromNsLocalName(XML::CUri* ns, const unsigned short* localName) {
    if (localName == nullptr) return nullptr;
    if (!ZAZ::IsValidPointer(ns) || !ns->IsValid()) ns = nullptr;
    ZAZ::CBasicString<unsigned short> joined(ns != nullptr ? ns->_GetString() : nullptr);
    joined += localName;
    XML::CUri* uri = m_pUriPool->UriFromString(joined);
    const int row = m_namespaces.GetIndex(uri);
    if (row >= 0) {
        XML::CUri* recorded = m_namespaces.GetValue(row);
        if (recorded == ns) return uri;
        // A URI keeps its first namespace: once "n/" + "bc" is recorded, "n/b" + "c" joins to the
        // same URI and is refused. A record without namespace is replaced by the new split below.
        if (recorded != nullptr) return nullptr;
    }
    unsigned short* copy = CopyText(localName);
    std::free(m_localNames[uri]);
    m_localNames.AddEntry(uri, copy);
    m_namespaces.AddEntry(uri, ns);
    return uri;
}

const unsigned short* CUriNamespacePool::GetLocalName(XML::CUri* uri) const {
    return ZAZ::IsValidPointer(uri) ? m_localNames[uri] : nullptr;
}

XML::CUri* CUriNamespacePool::GetNamespace(const XML::CUri* uri) const {
    return ZAZ::IsValidPointer(uri) ? m_namespaces[uri] : nullptr;
}

const unsigned short* CUriNamespacePool::GetPrefix(XML::CUri* ns) const {
    return ZAZ::IsValidPointer(ns) ? m_prefixes[ns] : nullptr;
}

void CUriNamespacePool::SetPrefix(XML::CUri* ns, const unsigned short* prefix) {
    if (!ZAZ::IsValidPointer(ns) || prefix == nullptr) return;
    // The copy comes before the free because prefix may be the held text itself, as GetPrefix
    // returns it.
    unsigned short* copy = CopyText(prefix);
    std::free(m_prefixes[ns]);
    m_prefixes.AddEntry(ns, copy);
}

XML::CUri* CUriNamespacePool::GetNamespaceValue(int index) const {
    return const_cast<XML::CUri*>(m_prefixes.GetKey(index));  // none for holes and other indices
}

}  // namespace RDF
