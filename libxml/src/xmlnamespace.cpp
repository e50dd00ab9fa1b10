/*
 * Ties each libxml2 namespace declaration to one wrapper through the declaration's _private field,
 * which NsDeclFromHandle checks before creating a new one. A wrapper that still holds a
 * declaration when it is destroyed frees it.
 */
#include "cvrnxml/xmlnamespace.h"

#include "cvrnxml/xmldocument.h"
#include "cvrnxml/xmluri.h"
#include "libxml2common.h"

namespace XML {

bool IsNCName(const unsigned short* text) {
    const TUtf8 name = ToUtf8(text);
    // The library has to be loaded before its functions are called. The 0 allows no surrounding
    // blanks, so " a" fails while "a" passes.
    return name != nullptr && LoadLibXml2() && LibXml2().xmlValidateNCName(XmlText(name), 0) == 0;
}

CNamespaceDecl* CNamespaceDecl::NsDeclFromHandle(void* handle, void* doc) {
    const auto ns = static_cast<xmlNsPtr>(handle);
    if (ns == nullptr || doc == nullptr) return nullptr;
    if (ns->_private != nullptr) return static_cast<CNamespaceDecl*>(ns->_private);
    return new CNamespaceDecl(ns, doc);
}

CNamespaceDecl::CNamespaceDecl(void* ns, CUri* uri) : m_uri(uri) {
    CBinding::BindDeclaration(*this, ns);
}

CNamespaceDecl::CNamespaceDecl(void* handle, void* doc) {
    const auto ns = static_cast<xmlNsPtr>(handle);
    CDocument* document = CDocument::DocumentFromHandle(doc);
    // An absent or empty href, as in xmlns="", creates no URI object here.
    if (document != nullptr && ns->href != nullptr && ns->href[0] != 0)
        m_uri = document->UriFromString(document->ReadToBuffer(reinterpret_cast<const char*>(ns->href)));
    CBinding::BindDeclaration(*this, ns);
}

CNamespaceDecl::~CNamespaceDecl() {
    const auto ns = static_cast<xmlNsPtr>(m_ns);
    if (ns == nullptr) return;
    // Cleared first, so the declaration never points at a wrapper being destroyed.
    ns->_private = nullptr;
    LibXml2().xmlFreeNs(ns);
}

std::size_t CNamespaceDecl::_GetURI(unsigned short* buffer, std::size_t size) const {
    return m_ns != nullptr ? CopyToBuffer(static_cast<xmlNsPtr>(m_ns)->href, buffer, size) : 0;
}

std::size_t CNamespaceDecl::_GetPrefix(unsigned short* buffer, std::size_t size) const {
    return m_ns != nullptr ? CopyToBuffer(static_cast<xmlNsPtr>(m_ns)->prefix, buffer, size) : 0;
}

CUri* CNamespaceDecl::_GetNamespace() const {
    return m_uri;
}

}  // namespace XML
