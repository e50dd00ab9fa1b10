// URI references (RFC 3986) split into scheme, authority, path, query and
// fragment, and authorities split into user information, host and port.
//
// Plain value classes. Parsing splits at the delimiters only: it never fails,
// checks no character and leaves percent-escapes as written. Normalising
// changes only the case of scheme and host, a default port and the dot
// segments of the path. No operation reports an error.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "radeze/bsefilefinder.h"

namespace ZAZ {

class CUriAuthority {
public:
    enum THostType : int { eIPLiteral = 0, eIPv4Address = 1, eRegisteredName = 2 };

    // A null text counts as empty.
    CUriAuthority(const char* text = nullptr);
    // Null components count as empty; the text is generated.
    CUriAuthority(const char* host, int port, const char* userInfo);

    CUriAuthority& operator=(const char* text);
    // Takes the first length bytes of data as the text and parses it.
    void Set(const char* data, size_t length);

    // Splits the text into user information, host and port; the text stays.
    void Parse();
    // Rebuilds the text: [userinfo "@"] host [":" port]; an empty user
    // information and port 0 are left out.
    void Generate();
    // Drops a port equal to defaultPort, lower-cases the host, generates.
    void Normalize(int defaultPort);
    // Empties the components; the text stays until the next Generate.
    void Clear();

    THostType GetHostType() const;

    const std::string& GetText() const { return m_text; }
    const std::string& GetHost() const { return m_host; }
    int GetPort() const { return m_port; }
    const std::string& GetUserInfo() const { return m_userInfo; }

private:
    std::string m_text;
    std::string m_host;
    int m_port = 0;
    std::string m_userInfo;
};

class CUri {
public:
    using TPath = CSingleRootPath<char, '/'>;

    // Parses the text (null counts as empty) and keeps it unchanged.
    CUri(const char* text = nullptr);
    // Each optional component is present when its pointer is not null; a null
    // path is the empty path. The text is generated.
    CUri(const char* scheme, const char* authority, const char* path, const char* query,
         const char* fragment);

    CUri& operator=(const char* text);

    void Parse();
    // Rebuilds the text from the components (the authority's stored text).
    void Generate();
    // Resolves this reference against base in place (RFC 3986 5.2.2). True.
    bool ResolveAgainstBase(const CUri& base);
    // Lower-cases scheme and host, drops a port equal to defaultPort, makes an
    // empty path "/" when rootPathForEmpty, removes dot segments, generates.
    void Normalize(int defaultPort, bool rootPathForEmpty);

    const std::string& GetText() const { return m_text; }
    const std::optional<std::string>& GetScheme() const { return m_scheme; }
    const std::optional<CUriAuthority>& GetAuthority() const { return m_authority; }
    const TPath& GetPath() const { return m_path; }
    const std::optional<std::string>& GetQuery() const { return m_query; }
    const std::optional<std::string>& GetFragment() const { return m_fragment; }

    bool HasScheme() const { return m_scheme.has_value(); }
    bool HasAuthority() const { return m_authority.has_value(); }
    bool HasQuery() const { return m_query.has_value(); }
    bool HasFragment() const { return m_fragment.has_value(); }

private:
    std::string m_text;
    std::optional<std::string> m_scheme;
    std::optional<CUriAuthority> m_authority;
    TPath m_path;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

// The authority with its host and port alone, its text rebuilt.
CUriAuthority WithoutUserInfo(const CUriAuthority& authority);
// The URI's text as messages, logs and cache names show it: without user
// information.
std::string GetTextWithoutUserInfo(const CUri& uri);

}  // namespace ZAZ
