// One namespace declaration of an XML tree, bound to its interned URI.
//
// While the declaration is linked into a tree the tree holds one reference on
// the wrapper; when libxml2 frees the declaring node the wrapper loses its
// declaration (and that reference) but keeps its URI. A wrapper destroyed
// while it still has a declaration frees it: that happens only to a
// declaration unlinked from its element.
#pragma once

#include <cstddef>

#include "radeze/bseobject.h"

namespace XML {

class CBinding;
class CUri;

// Whether text is an XML name without colon, usable as a namespace prefix or
// a local name; false for none and for text that is no valid UTF-16.
bool IsNCName(const unsigned short* text);

class CNamespaceDecl : public ZAZ::CObject {
public:
    // The declaration's wrapper, made when missing; none when either is none.
    static CNamespaceDecl* NsDeclFromHandle(void* ns, void* doc);

    // A declaration declaring uri (referenced).
    CNamespaceDecl(void* ns, CUri* uri);
    // A declaration whose URI is interned in the document's pool.
    CNamespaceDecl(void* ns, void* doc);
    CNamespaceDecl(const CNamespaceDecl&) = delete;
    CNamespaceDecl& operator=(const CNamespaceDecl&) = delete;
    ~CNamespaceDecl() override;

    bool OnIsValid() const override { return m_ns != nullptr; }
    void* GetHandle() const { return m_ns; }

    std::size_t _GetURI(unsigned short* buffer, std::size_t size) const;
    std::size_t _GetPrefix(unsigned short* buffer, std::size_t size) const;
    // None when the declared URI is empty.
    CUri* _GetNamespace() const;
    CUri* GetNamespace() const { return ZAZ::IsValidPointer(this) ? _GetNamespace() : nullptr; }

private:
    friend class CBinding;

    void Bind(void* ns);

    void* m_ns = nullptr;
    ZAZ::CObjectPtr<CUri> m_uri;
    bool m_bTreeReference = false;
};

}  // namespace XML
