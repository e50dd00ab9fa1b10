#include "cvrnxml/xmluri.h"

#include <cstdlib>
#include <cstring>

#include "radeze/bsecrtl.h"
#include "radeze/bseerror.h"
#include "radeze/bsestring.h"

namespace XML {

namespace {

using TText = ZAZ::CBasicString<unsigned short>;

unsigned long Length(const unsigned short* text) {
    return zaz_wcslen(text);
}

unsigned short* Duplicate(const unsigned short* text) {
    return text != nullptr ? wcsndup(text, Length(text)) : nullptr;
}

bool IsOneOf(unsigned short unit, const char* set) {
    return unit != 0 && unit < 0x80 && std::strchr(set, static_cast<char>(unit)) != nullptr;
}

// Position of the first unit of text at or after start that is in set, or of
// the terminator.
unsigned long FindFirst(const unsigned short* text, unsigned long start, const char* set) {
    while (text[start] != 0 && !IsOneOf(text[start], set)) ++start;
    return start;
}

bool IsUsable(const CUri* uri) {
    return ZAZ::IsValidPointer(uri) && uri->IsValid();
}

bool IsDot(unsigned short unit) {
    return unit == '.';
}

// "." or ".." at p, followed by "/" or the end: the length of the dot segment,
// else 0.
unsigned long DotSegmentAt(const unsigned short* p) {
    const unsigned long dots = IsDot(p[0]) ? (IsDot(p[1]) ? 2 : 1) : 0;
    return dots != 0 && (p[dots] == '/' || p[dots] == 0) ? dots : 0;
}

}  // namespace

unsigned short* wcsndup(const unsigned short* text, unsigned long n) {
    auto* copy = static_cast<unsigned short*>(std::calloc(n + 1, sizeof(unsigned short)));
    if (copy != nullptr && n != 0) std::memcpy(copy, text, n * sizeof(unsigned short));
    return copy;
}

// ------------------------------------------------------------------ CUri

CUri::CUri(const unsigned short* text) {
    static const unsigned short kEmpty[1] = {0};
    m_text = Duplicate(text != nullptr ? text : kEmpty);
    if (m_text != nullptr) Parse();
}

CUri::CUri(const unsigned short* scheme, const unsigned short* authority, const unsigned short* path,
           const unsigned short* query, const unsigned short* fragment) {
    if (path == nullptr) return;
    m_text = Concatenate(scheme, authority, path, query, fragment);
    CopyComponents(scheme, authority, path, query, fragment);
}

CUri::CUri(const unsigned short* text, const unsigned short* scheme, const unsigned short* authority,
           const unsigned short* path, const unsigned short* query, const unsigned short* fragment) {
    if (path == nullptr) return;
    m_text = Duplicate(text);
    CopyComponents(scheme, authority, path, query, fragment);
}

CUri::~CUri() {
    for (unsigned short* text : {m_text, m_scheme, m_authority, m_path, m_query, m_fragment}) std::free(text);
}

void CUri::CopyComponents(const unsigned short* scheme, const unsigned short* authority,
                          const unsigned short* path, const unsigned short* query,
                          const unsigned short* fragment) {
    m_scheme = Duplicate(scheme);
    m_authority = Duplicate(authority);
    m_path = Duplicate(path);
    m_query = Duplicate(query);
    m_fragment = Duplicate(fragment);
}

void CUri::Parse() {
    const unsigned short* text = m_text;
    unsigned long position = 0;
    const unsigned long schemeEnd = FindFirst(text, 0, ":/?#");
    if (text[schemeEnd] == ':') {
        m_scheme = wcsndup(text, schemeEnd);
        position = schemeEnd + 1;
    }
    if (text[position] == '/' && text[position + 1] == '/') {
        const unsigned long end = FindFirst(text, position + 2, "/?#");
        m_authority = wcsndup(text + position + 2, end - position - 2);
        position = end;
    }
    const unsigned long pathEnd = FindFirst(text, position, "?#");
    m_path = wcsndup(text + position, pathEnd - position);
    position = pathEnd;
    if (text[position] == '?') {
        const unsigned long end = FindFirst(text, position + 1, "#");
        m_query = wcsndup(text + position + 1, end - position - 1);
        position = end;
    }
    if (text[position] == '#') m_fragment = Duplicate(text + position + 1);
}

unsigned short* CUri::Concatenate(const unsigned short* scheme, const unsigned short* authority,
                                  const unsigned short* path, const unsigned short* query,
                                  const unsigned short* fragment) {
    if (path == nullptr) return nullptr;
    TText text;
    if (scheme != nullptr) (text += scheme) += static_cast<unsigned short>(':');
    if (authority != nullptr)
        ((text += static_cast<unsigned short>('/')) += static_cast<unsigned short>('/')) += authority;
    text += path;
    if (query != nullptr) (text += static_cast<unsigned short>('?')) += query;
    if (fragment != nullptr) (text += static_cast<unsigned short>('#')) += fragment;
    return wcsndup(text, text.size());
}

// ------------------------------------------------------------------ CUriPool

CUri* CUriPool::Find(const unsigned short* text) const {
    return dynamic_cast<CUri*>(m_uris[text]);
}

CUri* CUriPool::UriFromString(const unsigned short* text) {
    if (text == nullptr) return nullptr;
    if (CUri* found = Find(text)) return found;
    ZAZ::CObjectPtr<CUri> uri(new CUri(text));
    m_uris.AddEntry(text, uri);
    return uri;
}

CUri* CUriPool::UriFromComponents(const unsigned short* scheme, const unsigned short* authority,
                                  const unsigned short* path, const unsigned short* query,
                                  const unsigned short* fragment) {
    if (path == nullptr) return nullptr;
    ZAZ::CObjectPtr<CUri> uri(new CUri(scheme, authority, path, query, fragment));
    if (uri->_GetString() == nullptr) return nullptr;
    if (CUri* found = Find(uri->_GetString())) return found;
    m_uris.AddEntry(uri->_GetString(), uri);
    return uri;
}

CUri* CUriPool::Import(CUri* uri) {
    if (!IsUsable(uri) || uri->_GetString() == nullptr) return nullptr;
    if (CUri* found = Find(uri->_GetString()); found != nullptr && found->IsValid()) return found;
    m_uris.AddEntry(uri->_GetString(), uri);
    return uri;
}

CUri* CUriPool::Get(CUri* uri) const {
    return IsUsable(uri) && uri->_GetString() != nullptr ? Find(uri->_GetString()) : nullptr;
}

CUri* CUriPool::Resolve(const CUri* base, CUri* reference) {
    if (!IsUsable(base) || !IsUsable(reference) || !reference->_IsRelative()) return reference;
    const unsigned short* authority = base->_GetAuthority();
    const unsigned short* query = reference->_GetQuery();
    TText path;
    if (reference->_GetAuthority() != nullptr) {
        authority = reference->_GetAuthority();
        path = reference->_GetPath();
    } else if (reference->_GetPath()[0] == 0) {
        path = base->_GetPath();
        if (query == nullptr) query = base->_GetQuery();
    } else {
        if (reference->_GetPath()[0] != '/') {
            const unsigned short* basePath = base->_GetPath();
            if (authority != nullptr && basePath[0] == 0) {
                path += static_cast<unsigned short>('/');
            } else if (const unsigned short* slash = zaz_wcsrchr(basePath, '/')) {
                path.Set(basePath, static_cast<unsigned long>(slash - basePath) + 1);
            }
        }
        path += reference->_GetPath();
        RemoveDotSegments(path);
        path.AdjustLength(TText::npos);
    }
    unsigned short* text =
        CUri::Concatenate(base->_GetScheme(), authority, path, query, reference->_GetFragment());
    if (text == nullptr) throw ZAZ::CError::GetMemoryAllocateError();
    CUri* resolved;
    try {
        resolved = UriFromString(text);
    } catch (...) {
        std::free(text);
        throw;
    }
    std::free(text);
    return resolved;
}

// ------------------------------------------------------------ dot segments

// The output is written over the input and never overtakes it. A popped
// segment is found again by looking back for its "/" in the output, so no
// stack of positions is needed and any number of segments is kept.
void RemoveDotSegments(unsigned short* path) {
    if (path == nullptr) return;
    const unsigned short* in = path;
    unsigned short* out = path;
    bool endsWithDot = false;
    if (const unsigned long dots = DotSegmentAt(in)) {
        in += dots;
        endsWithDot = true;
    }
    while (*in != 0) {
        if (*in == '/') {
            if (const unsigned long dots = DotSegmentAt(in + 1)) {
                in += dots + 1;
                if (dots == 2)
                    while (out > path && *--out != '/') {
                    }
                endsWithDot = true;
                continue;
            }
            *out++ = *in++;
        }
        while (*in != 0 && *in != '/') *out++ = *in++;
        endsWithDot = false;
    }
    if (endsWithDot) *out++ = '/';
    *out = 0;
}

}  // namespace XML
