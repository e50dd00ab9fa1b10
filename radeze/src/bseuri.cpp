/*
 * Splits a URI reference into scheme, authority, path, query and fragment, and writes it back from
 * them. Both classes keep the whole text beside its parts: Parse goes from text to parts and
 * Generate from parts to text, so resolving and normalizing change the parts first and finish with
 * Generate. Scheme, authority, query and fragment are optional, which keeps an absent part
 * distinct from an empty one.
 */
#include "radeze/bseuri.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "radeze/bsestringutils.h"

namespace ZAZ {

namespace {

// Where the host ends in rest: an IP literal in brackets runs to its "]" (it
// holds ":" itself), any other host to the first ":".
size_t HostEnd(const std::string& rest) {
    // For "[::1]:80" the "]" is at 4 and the result is 5, the index of the ":" before the port. A
    // bracket that is never closed makes all of rest the host.
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        return close == std::string::npos ? rest.size() : close + 1;
    }
    const size_t colon = rest.find(':');
    return colon == std::string::npos ? rest.size() : colon;
}

// One dotted group of 1 to 3 decimal digits of value at most 255; advances p.
bool ReadIPv4Group(const char*& p) {
    int value = 0;
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        // Stopping at the fourth digit also keeps value far from overflow. "001" passes, "0001"
        // does not.
        if (++digits > 3) return false;
        value = value * 10 + (*p++ - '0');
    }
    return digits > 0 && value <= 255;
}

bool IsIPv4Address(const char* p) {
    for (int group = 0; group < 4; ++group) {
        if (group > 0 && *p++ != '.') return false;
        if (!ReadIPv4Group(p)) return false;
    }
    // Text after the fourth group, as in "1.2.3.4.5", makes it no address.
    return *p == '\0';
}

}  // namespace

CUriAuthority::CUriAuthority(const char* text) : m_text(text != nullptr ? text : "") {
    Parse();
}

CUriAuthority::CUriAuthority(const char* host, int port, const char* userInfo)
    : m_host(host != nullptr ? host : ""), m_port(port), m_userInfo(userInfo != nullptr ? userInfo : "") {
    Generate();
}

CUriAuthority& CUriAuthority::operator=(const char* text) {
    m_text = text != nullptr ? text : "";
    Parse();
    return *this;
}

void CUriAuthority::Set(const char* data, size_t length) {
    // The length bounds the copy, so data needs no terminator; null data counts as empty whatever
    // the length.
    m_text.assign(data != nullptr ? data : "", data != nullptr ? length : 0);
    Parse();
}

void CUriAuthority::Parse() {
    std::string rest = m_text;
    // The first "@" ends the user information: "a@b@c" gives "a" and leaves "b@c" for the host.
    const size_t at = rest.find('@');
    m_userInfo.clear();
    if (at != std::string::npos) {
        m_userInfo = rest.substr(0, at);
        rest.erase(0, at + 1);
    }
    const size_t hostEnd = HostEnd(rest);
    m_host = rest.substr(0, hostEnd);
    m_port = 0;
    // Port 0 stands for no port. It also results from "host:" with nothing behind the colon, and
    // from a bracketed host followed by something other than ":".
    if (hostEnd < rest.size() && rest[hostEnd] == ':')
        m_port = static_cast<int>(std::strtol(rest.c_str() + hostEnd + 1, nullptr, 10));
}

void CUriAuthority::Generate() {
    m_text.clear();
    // Empty user information and port 0 leave no trace, so "@h:0" is written back as "h".
    if (!m_userInfo.empty()) m_text = m_userInfo + "@";
    m_text += m_host;
    if (m_port != 0) m_text += ":" + std::to_string(m_port);
}

void CUriAuthority::Normalize(int defaultPort) {
    // Dropping the default port makes "H:80" and "h" the same text when defaultPort is 80. The
    // user information keeps its case.
    if (m_port == defaultPort) m_port = 0;
    StringUtils::ToLowercase(m_host);
    Generate();
}

void CUriAuthority::Clear() {
    m_host.clear();
    m_userInfo.clear();
    m_port = 0;
}

CUriAuthority::THostType CUriAuthority::GetHostType() const {
    // What is neither bracketed nor four dotted groups counts as a registered name, an empty host
    // included.
    if (!m_host.empty() && m_host[0] == '[') return eIPLiteral;
    return IsIPv4Address(m_host.c_str()) ? eIPv4Address : eRegisteredName;
}

CUri::CUri(const char* text) : m_text(text != nullptr ? text : "") {
    Parse();
}

CUri::CUri(const char* scheme, const char* authority, const char* path, const char* query,
           const char* fragment)
    : m_path(path != nullptr ? path : "") {
    // Null leaves a part absent, while "" makes it present but empty, so that Generate still
    // writes its "?" or "#".
    if (scheme != nullptr) m_scheme = scheme;
    if (authority != nullptr) m_authority.emplace(authority);
    if (query != nullptr) m_query = query;
    if (fragment != nullptr) m_fragment = fragment;
    Generate();
}

CUri& CUri::operator=(const char* text) {
    m_text = text != nullptr ? text : "";
    Parse();
    return *this;
}

void CUri::Parse() {
    const std::string& text = m_text;
    size_t pos = 0;
    // A ":" ends a scheme only when it comes before any "/", "?" or "#"; "a/b:c" therefore has
    // none and is all path.
    const size_t schemeEnd = text.find_first_of(":/?#");
    m_scheme.reset();
    if (schemeEnd != std::string::npos && text[schemeEnd] == ':') {
        m_scheme = text.substr(0, schemeEnd);
        pos = schemeEnd + 1;
    }
    m_authority.reset();
    if (text.compare(pos, 2, "//") == 0) {
        const size_t start = pos + 2;
        // The minimum turns "not found" into the end of the text.
        const size_t end = std::min(text.find_first_of("/?#", start), text.size());
        m_authority.emplace();
        m_authority->Set(text.data() + start, end - start);
        pos = end;
    }
    const size_t pathEnd = std::min(text.find_first_of("?#", pos), text.size());
    m_path = text.substr(pos, pathEnd - pos).c_str();
    pos = pathEnd;
    m_query.reset();
    if (pos < text.size() && text[pos] == '?') {
        const size_t queryEnd = std::min(text.find('#', pos + 1), text.size());
        m_query = text.substr(pos + 1, queryEnd - pos - 1);
        pos = queryEnd;
    }
    m_fragment.reset();
    if (pos < text.size())  // only "#" can stop the scan here
        m_fragment = text.substr(pos + 1);
}

void CUri::Generate() {
    std::string text;
    if (m_scheme) text += *m_scheme + ":";
    if (m_authority) text += "//" + m_authority->GetText();
    text += static_cast<const char*>(m_path);
    if (m_query) text += "?" + *m_query;
    if (m_fragment) text += "#" + *m_fragment;
    m_text = std::move(text);
}

bool CUri::ResolveAgainstBase(const CUri& base) {
    // A reference with its own scheme is already absolute and takes nothing from the base.
    // Otherwise parts are inherited from the left until the reference supplies one itself; the
    // fragment is never inherited.
    if (m_scheme) {
        Generate();
        return true;
    }
    m_scheme = base.m_scheme;
    if (m_authority) {
        Generate();
        return true;
    }
    m_authority = base.m_authority;
    if (!m_path.GetText().empty()) {
        const bool underRoot =
            m_authority && !m_authority->GetText().empty() && base.m_path.GetText().empty();
        m_path.ResolveAgainst(underRoot ? TPath("/") : base.m_path);
    } else {
        // With an empty path the reference means the base's own resource: "?q" replaces its query,
        // while "" or "#f" keeps it.
        m_path = base.m_path;
        if (!m_query) m_query = base.m_query;
    }
    Generate();
    return true;
}

void CUri::Normalize(int defaultPort, bool rootPathForEmpty) {
    if (m_scheme) StringUtils::ToLowercase(*m_scheme);
    if (m_authority) m_authority->Normalize(defaultPort);
    if (rootPathForEmpty && m_path.GetText().empty()) m_path = "/";
    m_path.Normalize();
    Generate();
}

CUriAuthority WithoutUserInfo(const CUriAuthority& authority) {
    return CUriAuthority(authority.GetHost().c_str(), authority.GetPort(), nullptr);
}

std::string GetTextWithoutUserInfo(const CUri& uri) {
    // Without user information the stored text is returned as it is; otherwise the URI is rebuilt
    // from its parts, and absent ones are passed as null to stay absent.
    if (!uri.HasAuthority() || uri.GetAuthority()->GetUserInfo().empty()) return uri.GetText();
    const CUri shown(uri.HasScheme() ? uri.GetScheme()->c_str() : nullptr,
                     WithoutUserInfo(*uri.GetAuthority()).GetText().c_str(), uri.GetPath().GetText(),
                     uri.HasQuery() ? uri.GetQuery()->c_str() : nullptr,
                     uri.HasFragment() ? uri.GetFragment()->c_str() : nullptr);
    return shown.GetText();
}

}  // namespace ZAZ
