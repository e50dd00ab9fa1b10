// URI references split into their components, and the pool that interns them.
//
// A CUri never changes once made. Its components are the exact substrings of
// its text: nothing is decoded, case-folded or normalised, and an absent
// component (null) is kept apart from an empty one. Only the path is present
// in every valid URI.
//
// A CUriPool holds one CUri per distinct text (compared unit for unit), so
// within one pool equal URIs are the same object and the layers above compare
// namespaces and names by identity. Pointers handed out by a pool are
// borrowed: the pool keeps the URI alive; a caller that stores one takes its
// own reference. Pools meet only through Import. No operation reports errors;
// missing arguments give null results. One thread uses a pool at a time.
#pragma once

#include "radeze/bseobject.h"

namespace XML {

class CUri : public ZAZ::CObject {
public:
    // Parses text (null reads as the empty text) into its components.
    explicit CUri(const unsigned short* text);
    // Composes the text from the components; without a path nothing is set
    // and the URI is not valid.
    CUri(const unsigned short* scheme, const unsigned short* authority, const unsigned short* path,
         const unsigned short* query, const unsigned short* fragment);
    // Takes the text and the components as given, without parsing or
    // composing; without a path nothing is set.
    CUri(const unsigned short* text, const unsigned short* scheme, const unsigned short* authority,
         const unsigned short* path, const unsigned short* query, const unsigned short* fragment);
    CUri(const CUri&) = delete;
    CUri& operator=(const CUri&) = delete;
    ~CUri() override;

    // Valid while the path is present.
    bool OnIsValid() const override { return m_path != nullptr; }

    // scheme ":" , "//" authority, path, "?" query, "#" fragment, each part
    // only when present; a malloc block the caller frees, null without path.
    static unsigned short* Concatenate(const unsigned short* scheme, const unsigned short* authority,
                                       const unsigned short* path, const unsigned short* query,
                                       const unsigned short* fragment);

    // Null for a missing or invalid URI, else the stored text (null when
    // the component is absent).
    const unsigned short* GetString() const { return IsValid() ? _GetString() : nullptr; }
    const unsigned short* GetScheme() const { return IsValid() ? _GetScheme() : nullptr; }
    const unsigned short* GetAuthority() const { return IsValid() ? _GetAuthority() : nullptr; }
    const unsigned short* GetPath() const { return IsValid() ? _GetPath() : nullptr; }
    const unsigned short* GetQuery() const { return IsValid() ? _GetQuery() : nullptr; }
    const unsigned short* GetFragment() const { return IsValid() ? _GetFragment() : nullptr; }
    // Relative: without scheme. False for a missing or invalid URI.
    bool IsRelative() const { return IsValid() && _IsRelative(); }

    const unsigned short* _GetString() const { return m_text; }
    const unsigned short* _GetScheme() const { return m_scheme; }
    const unsigned short* _GetAuthority() const { return m_authority; }
    const unsigned short* _GetPath() const { return m_path; }
    const unsigned short* _GetQuery() const { return m_query; }
    const unsigned short* _GetFragment() const { return m_fragment; }
    bool _IsRelative() const { return m_scheme == nullptr; }

private:
    void Parse();
    void CopyComponents(const unsigned short* scheme, const unsigned short* authority,
                        const unsigned short* path, const unsigned short* query,
                        const unsigned short* fragment);

    unsigned short* m_text = nullptr;
    unsigned short* m_scheme = nullptr;
    unsigned short* m_authority = nullptr;
    unsigned short* m_path = nullptr;
    unsigned short* m_query = nullptr;
    unsigned short* m_fragment = nullptr;
};

class CUriPool : public ZAZ::CObject {
public:
    CUriPool() = default;
    CUriPool(const CUriPool&) = delete;
    CUriPool& operator=(const CUriPool&) = delete;

    bool OnIsValid() const override { return true; }

    // The URI of exactly this text, made and added when absent (even when
    // not valid); null for a null text.
    CUri* UriFromString(const unsigned short* text);
    // The URI of the composed text; null without path.
    CUri* UriFromComponents(const unsigned short* scheme, const unsigned short* authority,
                            const unsigned short* path, const unsigned short* query,
                            const unsigned short* fragment);
    // This pool's URI of the same text; when absent, uri itself joins the
    // pool. Null for a missing or invalid URI.
    CUri* Import(CUri* uri);
    // This pool's URI of the same text, or null; never adds.
    CUri* Get(CUri* uri) const;
    // reference resolved against base and interned. Without base, or for a
    // missing or invalid reference, the reference itself.
    CUri* Resolve(const CUri* base, CUri* reference);

private:
    CUri* Find(const unsigned short* text) const;

    ZAZ::CIObjectMap<unsigned short*> m_uris;
};

// Removes "." and ".." segments in place; null is ignored. Allocates nothing
// and keeps any number of segments.
void RemoveDotSegments(unsigned short* path);

// The first n units of text in a new zero-filled malloc block of n + 1
// units; null when allocation fails.
unsigned short* wcsndup(const unsigned short* text, unsigned long n);

}  // namespace XML
