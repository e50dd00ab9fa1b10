#include "radeze/bsehttpconnection.h"

#include <strings.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "radeze/bsebufferedstream.h"
#include "radeze/bselog.h"
#include "radeze/bsethread.h"

namespace ZAZ {

namespace {

constexpr TPDFErrorCode kStatusError = 0x80300020;
constexpr TPDFErrorCode kFormatError = 0x80300022;
constexpr TPDFErrorCode kRedirectError = 0x80300023;
constexpr TPDFErrorCode kArgumentError = 0x80300052;

constexpr int kPlainPort = 80;
constexpr int kTlsPort = 443;
// Bytes moved from a response body into the cache per read.
constexpr unsigned long kCopyPiece = 65536;
// A request is gathered into writes of this size: written line by line, a
// request would wait for the peer's delayed acknowledgement of each line.
constexpr unsigned long kRequestBuffer = 16384;

// What checkStatus makes of a response.
enum TVerdict : int { eUse = 0, eRedirected = 1, eFailed = 2 };

void SetSuccess() {
    IError::s_lastError.Replace(new CError(0));
}

void SetError(TPDFErrorCode code) {
    IError::s_lastError.Replace(new CError(code));
}

int EffectivePort(const CUriAuthority& authority, bool tls) {
    if (authority.GetPort() != 0) return authority.GetPort();
    return tls ? kTlsPort : kPlainPort;
}

std::string BasicCredentials(const std::string& userInfo) {
    if (userInfo.empty()) return "";
    std::string encoded((userInfo.size() + 2) / 3 * 4 + 1, '\0');
    base64encode(userInfo.c_str(), encoded.data());
    encoded.resize(std::strlen(encoded.c_str()));
    return "Basic " + encoded;
}

void SetStatusError(const CUri& uri, int status) {
    IError::s_lastError.Replace(
        new CError(kStatusError, "url", GetTextWithoutUserInfo(uri).c_str(), "code", status));
}

// The host as the TLS layer checks it: an IPv6 literal without brackets.
std::string PeerName(const CUriAuthority& hop) {
    const std::string& host = hop.GetHost();
    if (hop.GetHostType() == CUriAuthority::eIPLiteral && host.size() >= 2 && host.front() == '[')
        return host.substr(1, host.size() - 2);
    return host;
}

bool IsTlsScheme(const CUri& uri) {
    return uri.HasScheme() && strcasecmp(uri.GetScheme()->c_str(), "https") == 0;
}

// Scheme, host and port: what credentials are bound to.
bool SameOrigin(const CUri& a, const CUri& b) {
    if (!a.HasScheme() || !b.HasScheme() || !a.HasAuthority() || !b.HasAuthority()) return false;
    if (strcasecmp(a.GetScheme()->c_str(), b.GetScheme()->c_str()) != 0) return false;
    const bool tls = IsTlsScheme(a);
    return strcasecmp(a.GetAuthority()->GetHost().c_str(), b.GetAuthority()->GetHost().c_str()) == 0 &&
           EffectivePort(*a.GetAuthority(), tls) == EffectivePort(*b.GetAuthority(), tls);
}

bool IsCredentialField(const char* name) {
    for (const char* credential : {"Authorization", "Proxy-Authorization", "Cookie"})
        if (strcasecmp(name, credential) == 0) return true;
    return false;
}

// The caller's fields for a request to `current`: credentials only while the
// request stays at the origin the caller addressed.
CStringMap<char*> FieldsFor(const CStringMap<char*>* fields, const CUri& requested, const CUri& current) {
    CStringMap<char*> chosen;
    if (fields == nullptr) return chosen;
    const bool sameOrigin = SameOrigin(requested, current);
    for (int i = fields->GetBegin(); i != fields->GetEnd(); i = fields->GetNext(i))
        if (sameOrigin || !IsCredentialField(fields->GetKey(i)))
            chosen.AddEntry(fields->GetKey(i), fields->GetValue(i));
    return chosen;
}

void CopyFields(const CStringMap<char*>& fields, CHttpMessage& message) {
    for (int i = fields.GetBegin(); i != fields.GetEnd(); i = fields.GetNext(i))
        message.SetHeaderField(fields.GetKey(i), fields.GetValue(i));
}

// Carries the user information of `from` into `target` when both name the
// same scheme, host and port, so that credentials never reach another
// server or leave TLS.
void CarryUserInfo(const CUri& from, CUri& target) {
    if (!from.HasAuthority() || from.GetAuthority()->GetUserInfo().empty()) return;
    if (!target.HasAuthority() || !target.GetAuthority()->GetUserInfo().empty() || !SameOrigin(from, target))
        return;
    const CUriAuthority& host = *target.GetAuthority();
    const CUriAuthority carried(host.GetHost().c_str(), host.GetPort(),
                                from.GetAuthority()->GetUserInfo().c_str());
    target = CUri(target.GetScheme()->c_str(), carried.GetText().c_str(), target.GetPath().GetText(),
                  target.HasQuery() ? target.GetQuery()->c_str() : nullptr,
                  target.HasFragment() ? target.GetFragment()->c_str() : nullptr);
}

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

int checkStatus(const CHttpResponse& response, CUri& uri) {
    const int status = response.GetStatus();
    if (status == 200) return eUse;
    if (status >= 201 && status <= 299) {
        CVRN_LOG_INFO(Logging::sz_Radeze, "Unexpected response status {:d}, interpreting as 200.", status);
        return eUse;
    }
    if (IsRedirect(status)) {
        if (const char* location = response.GetHeaderField("Location")) {
            CUri target(location);
            CVRN_LOG_INFO(Logging::sz_Radeze, "Redirected to: {}", location);
            target.ResolveAgainstBase(uri);
            CarryUserInfo(uri, target);
            uri = target;
            return eRedirected;
        }
        CVRN_LOG_ERROR(Logging::sz_Radeze, "Redirection without 'Location' header field.");
    }
    SetStatusError(uri, status);
    return eFailed;
}

bool WriteMessage(CHttpMessage& message, IByteStream* connection) {
    const CObjectPtr<CBufferedOutputStream> gathered(
        new CBufferedOutputStream(connection, true, kRequestBuffer));
    return message.Generate(gathered, true) && gathered->Flush();
}

bool UserInfoFits(const CUriAuthority& authority) {
    if (authority.GetUserInfo().size() <= CHttpPersistentConnection::kMaxUserInfo) return true;
    SetError(kFormatError);
    return false;
}

}  // namespace

// ---- Settings ---------------------------------------------------------------

CHttpPersistentConnection::CHttpPersistentConnection(const CUri* proxy, int readTimeout)
    : m_readTimeout(readTimeout) {
    SetProxy(proxy);
}

bool CHttpPersistentConnection::SetProxy(const CUri* proxy) {
    if (proxy == nullptr) {
        if (m_hasProxy) DropConnection(true);
        m_hasProxy = false;
        m_proxyUsesTls = false;
        m_proxy = CUriAuthority();
        m_proxyAuthorization.clear();
        return true;
    }
    const std::optional<CUriAuthority>& authority = proxy->GetAuthority();
    // The stored authority has no user information: the same proxy named
    // without credentials must drop the old ones.
    if (m_hasProxy && authority && authority->GetText() == m_proxy.GetText() &&
        BasicCredentials(authority->GetUserInfo()) == m_proxyAuthorization)
        return true;
    DropConnection(true);
    const std::string scheme = proxy->HasScheme() ? *proxy->GetScheme() : "";
    if (scheme != "https" && scheme != "http") {
        CVRN_LOG_ERROR(Logging::sz_Radeze, "Invalid Proxy URL scheme '{}:'", scheme);
        return false;
    }
    const CUriAuthority given = authority ? *authority : CUriAuthority();
    if (given.GetUserInfo().size() > kMaxUserInfo) {
        CVRN_LOG_ERROR(Logging::sz_Radeze, "Proxy user information longer than {:d} bytes.", kMaxUserInfo);
        return false;
    }
    m_hasProxy = true;
    m_proxyUsesTls = scheme == "https";
    m_proxyAuthorization = BasicCredentials(given.GetUserInfo());
    m_proxy = WithoutUserInfo(given);
    return true;
}

void CHttpPersistentConnection::SetOrigin(const CUriAuthority& origin) {
    if (origin.GetText() == m_origin.GetText()) return;
    if (origin.GetHost() != m_origin.GetHost() || origin.GetPort() != m_origin.GetPort())
        DropConnection(true);
    m_origin = origin;
    m_hostAuthority = WithoutUserInfo(origin);
    m_authorization = BasicCredentials(origin.GetUserInfo());
}

void CHttpPersistentConnection::SetSsl(bool useTls) {
    if (useTls == m_useTls) return;
    DropConnection(true);
    m_useTls = useTls;
}

void CHttpPersistentConnection::SetSslContext(CSslContext* context) {
    DropConnection(true);
    m_sslContext = context;
}

void CHttpPersistentConnection::SetReadTimeout(int seconds) {
    m_readTimeout = seconds;
    if (m_connection) m_connection->SetReadTimeout(seconds);
}

bool CHttpPersistentConnection::CloseConnection() {
    return DropConnection(true);
}

bool CHttpPersistentConnection::DropConnection(bool close) {
    m_reader = nullptr;
    bool closed = true;
    if (m_connection) {
        if (close) closed = m_connection->Close();
        m_connection = nullptr;
    }
    return closed;
}

// ---- Connecting ------------------------------------------------------------

bool CHttpPersistentConnection::Init() {
    if ((m_useTls || (m_hasProxy && m_proxyUsesTls)) && !m_sslContext)
        m_sslContext = new CSslContext(eSslModeClient);
    if (m_connection) {
        if (m_connection->IsValid() && m_connection->IsCleanForWriteWithFollowingRead()) {
            SetSuccess();
            return true;
        }
        CVRN_LOG_INFO(Logging::sz_Radeze, "Dropping invalid, closed or dirty connection.");
        DropConnection(false);
    }
    if (!Connect()) return false;
    SetSuccess();
    return true;
}

bool CHttpPersistentConnection::Connect() {
    const CUriAuthority& hop = m_hasProxy ? m_proxy : m_hostAuthority;
    const bool hopTls = m_hasProxy ? m_proxyUsesTls : m_useTls;
    if (!ConnectTcp(hop, hopTls)) return false;
    if (m_hasProxy && m_proxyUsesTls && !StartTls(m_proxy)) return false;
    if (m_hasProxy && m_useTls) {
        m_reader = new CTCPInputStream(m_connection);
        if (!OpenTunnel()) return false;
    }
    if (m_useTls && !StartTls(m_hostAuthority)) return false;
    m_reader = new CTCPInputStream(m_connection);
    return true;
}

bool CHttpPersistentConnection::ConnectTcp(const CUriAuthority& hop, bool tls) {
    CTcpAddressResolver resolver(hop.GetHost().c_str(), EffectivePort(hop, tls), CTcpAddress::eUnspecified);
    if (!resolver.IsResolved()) return false;
    IError* failure = nullptr;
    for (; resolver.HasCurrent(); resolver.FindNext()) {
        CObjectPtr<CTCPStream> stream(new CTCPStream(resolver.GetAddress(), m_readTimeout));
        if (stream->IsValid()) {
            delete failure;
            m_connection = stream;
            return true;
        }
        delete failure;
        failure = IError::s_lastError.Detach();
    }
    if (failure) IError::s_lastError.Replace(failure);
    return false;
}

// Replaces the connection by a TLS session over it. An address literal is
// handed over too, so that the certificate is checked against it.
bool CHttpPersistentConnection::StartTls(const CUriAuthority& hop) {
    const std::string name = PeerName(hop);
    CObjectPtr<CSslFilter> session(
        new CSslFilter(m_sslContext, m_connection, eSslModeClient, name.empty() ? nullptr : name.c_str()));
    if (!session->IsValid()) {
        DropConnection(false);
        return false;
    }
    m_connection = session;
    return true;
}

bool CHttpPersistentConnection::OpenTunnel() {
    CHttpRequest connect;
    connect.SetMethod(CHttpRequest::eConnect);
    connect.SetVersion(1100);
    const CUriAuthority target(m_hostAuthority.GetHost().c_str(), EffectivePort(m_hostAuthority, true),
                               nullptr);
    connect.GetTarget() = CUri(nullptr, target.GetText().c_str(), nullptr, nullptr, nullptr);
    connect.SetHeaderField("Host", m_hostAuthority.GetText().c_str());
    if (!m_proxyAuthorization.empty())
        connect.SetHeaderField("Proxy-Authorization", m_proxyAuthorization.c_str());
    CHttpResponse answer;
    if (!WriteMessage(connect, m_connection) || !answer.Parse(m_reader, false)) {
        DropConnection(false);
        return false;
    }
    if (answer.GetStatus() < 200 || answer.GetStatus() > 299) {
        DropConnection(false);
        SetStatusError(connect.GetTarget(), answer.GetStatus());
        return false;
    }
    return true;
}

bool CHttpPersistentConnection::TestConnection(const CUriAuthority& origin, bool useTls) {
    if (!UserInfoFits(origin)) return false;
    SetOrigin(origin);
    if (useTls != m_useTls) {
        DropConnection(true);
        m_useTls = useTls;
    }
    return Init();
}

// ---- Requests --------------------------------------------------------------

bool CHttpPersistentConnection::SelectScheme(const CUri& uri) {
    if (!uri.HasScheme()) {
        CVRN_LOG_ERROR(Logging::sz_Radeze, "URL does not include scheme, connection cannot be established.");
        return false;
    }
    const std::string& scheme = *uri.GetScheme();
    if (strcasecmp(scheme.c_str(), "http") == 0)
        SetSsl(false);
    else if (strcasecmp(scheme.c_str(), "https") == 0)
        SetSsl(true);
    else {
        CVRN_LOG_ERROR(Logging::sz_Radeze, "URL scheme {} is not supported.", scheme);
        return false;
    }
    if (!uri.HasAuthority()) {
        CVRN_LOG_ERROR(Logging::sz_Radeze,
                       "URL does not include authority, connection cannot be established.");
        return false;
    }
    return true;
}

bool CHttpPersistentConnection::Request(CHttpRequest& request, CHttpResponse& response) {
    const CUri target = request.GetTarget();
    if (!SelectScheme(target)) {
        SetSuccess();
        return false;
    }
    if (!UserInfoFits(*target.GetAuthority())) return false;
    SetOrigin(*target.GetAuthority());
    // A plain origin behind a proxy is asked in absolute form; otherwise the
    // request line carries only path and query.
    const bool absoluteForm = m_hasProxy && !m_useTls;
    const CUri sent = absoluteForm ? CUri(target.GetScheme()->c_str(), m_hostAuthority.GetText().c_str(),
                                          target.GetPath().GetText(),
                                          target.HasQuery() ? target.GetQuery()->c_str() : nullptr, nullptr)
                                   : CUri(nullptr, nullptr, target.GetPath().GetText(),
                                          target.HasQuery() ? target.GetQuery()->c_str() : nullptr, nullptr);
    if (!Init()) return false;
    request.GetTarget() = CUri(sent.GetText().c_str());
    request.SetHeaderField("Host", m_hostAuthority.GetText().c_str());
    if (!m_authorization.empty()) request.SetHeaderField("Authorization", m_authorization.c_str());
    // Only the proxy reads this field; a tunnelled request goes past it to
    // the origin, which must never see the proxy's credentials.
    if (absoluteForm && !m_proxyAuthorization.empty())
        request.SetHeaderField("Proxy-Authorization", m_proxyAuthorization.c_str());
    if (m_acceptCompression) request.SetAcceptsDeflate(true);
    if (!SendAndParse(request, response)) return false;
    SetSuccess();
    return true;
}

bool CHttpPersistentConnection::SendAndParse(CHttpRequest& request, CHttpResponse& response) {
    const bool withBody = request.GetMethod() != CHttpRequest::eHead;
    if (!WriteMessage(request, m_connection) || !response.Parse(m_reader, withBody)) {
        DropConnection(false);
        return false;
    }
    if (response.GetCloseConnection()) DropConnection(false);
    return true;
}

// ---- GET ---------------------------------------------------------------------

CObjectPtr<IByteStream> CHttpPersistentConnection::GET(const CUri& uri, const CStringMap<char*>* headerFields,
                                                       const CObjectPtr<IByteStream>& cache,
                                                       long long blockSize) {
    if (blockSize <= 0 && blockSize != -1) {
        IError::s_lastError.Replace(new CError(kArgumentError, "argument", "blockSize"));
        return nullptr;
    }
    CUri current = uri;
    for (int redirects = 0;; ++redirects) {
        if (redirects > m_maxRedirects) {
            CVRN_LOG_ERROR(Logging::sz_Radeze, "Too many redirections");
            SetError(kRedirectError);
            return nullptr;
        }
        const CStringMap<char*> fields = FieldsFor(headerFields, uri, current);
        int verdict = eUse;
        CObjectPtr<IByteStream> result;
        const bool ranged = cache && blockSize != -1 && current.GetText().rfind("blob:", 0) != 0;
        if (ranged) result = RangeRoute(current, fields, cache, blockSize, verdict);
        if (verdict == eFailed) return nullptr;
        if (verdict == eRedirected) continue;
        if (result) return result;
        CHttpRequest request;
        CopyFields(fields, request);
        result = PlainRoute(request, current, cache, verdict);
        if (verdict != eRedirected) return result;
    }
}

// The HEAD request that decides between a range stream (returned) and the
// plain route (null with verdict eUse).
CObjectPtr<IByteStream> CHttpPersistentConnection::RangeRoute(CUri& uri, const CStringMap<char*>& fields,
                                                              const CObjectPtr<IByteStream>& cache,
                                                              long long blockSize, int& verdict) {
    CHttpRequest head;
    CopyFields(fields, head);
    head.SetMethod(CHttpRequest::eHead);
    head.GetTarget() = uri;
    CHttpResponse response;
    if (!Request(head, response)) {
        verdict = eFailed;
        return nullptr;
    }
    verdict = checkStatus(response, uri);
    if (verdict != eUse) return nullptr;
    const char* lengthText = response.GetHeaderField("Content-Length");
    long long length = -1;
    if (lengthText != nullptr && std::sscanf(lengthText, "%lld", &length) != 1) {
        CVRN_LOG_ERROR(Logging::sz_Radeze, "Invalid content length value '{}'.", lengthText);
        SetError(kFormatError);
        verdict = eFailed;
        return nullptr;
    }
    if (lengthText == nullptr || length == -1) {
        CVRN_LOG_INFO(
            Logging::sz_Radeze,
            "Not using range requests if content length is unknown (No 'Content-Length' header field "
            "received).");
        return nullptr;
    }
    // length < kMinRangeBlocks * blockSize, without the product.
    if (length / blockSize < kMinRangeBlocks) {
        CVRN_LOG_INFO(Logging::sz_Radeze, "Not using range requests for small files.");
        return nullptr;
    }
    if (length / blockSize >= kMaxRangeBlocks) {
        CVRN_LOG_INFO(Logging::sz_Radeze, "Not using range requests for more than {:d} blocks.",
                      kMaxRangeBlocks);
        return nullptr;
    }
    const char* ranges = response.GetHeaderField("Accept-Ranges");
    if (ranges == nullptr) {
        CVRN_LOG_INFO(Logging::sz_Radeze,
                      "Server presumably does not support range requests (No 'Accept-Ranges' header field "
                      "received).");
        return nullptr;
    }
    if (std::strstr(ranges, "bytes") == nullptr) {
        CVRN_LOG_INFO(
            Logging::sz_Radeze,
            "Server presumably does not support byte-range requests ('Accept-Ranges' header field does "
            "not contain the value 'bytes').");
        return nullptr;
    }
    CObjectPtr<IByteStream> stream(new CHttpRangeRequestStream(CHttpPersistentConnection(*this), uri, length,
                                                               cache, blockSize, &fields));
    DropConnection(false);
    SetSuccess();
    return stream;
}

CObjectPtr<IByteStream> CHttpPersistentConnection::PlainRoute(CHttpRequest& request, CUri& uri,
                                                              const CObjectPtr<IByteStream>& cache,
                                                              int& verdict) {
    request.SetMethod(CHttpRequest::eGet);
    request.GetTarget() = uri;
    CHttpResponse response;
    if (!Request(request, response)) {
        verdict = eFailed;
        return nullptr;
    }
    verdict = checkStatus(response, uri);
    if (verdict != eUse) return nullptr;
    CObjectPtr<IByteStream> body(response.GetBody());
    if (!cache) {
        SetSuccess();
        return body;
    }
    // A body with a length is copied no further than that length, whatever
    // else the connection delivers.
    long long count = kCopyAll;
    if (const char* length = response.GetHeaderField("Content-Length"); length != nullptr)
        if (std::sscanf(length, "%lld", &count) != 1 || count < 0) count = kCopyAll;
    if (!cache->Reset() || (body && !cache->Copy(body, count)) || !cache->Reset()) return nullptr;
    SetSuccess();
    return cache;
}

// ---- Range stream ------------------------------------------------------------

CHttpRangeRequestStream::CHttpRangeRequestStream(CHttpPersistentConnection&& connection, const CUri& uri,
                                                 long long length, const CObjectPtr<IByteStream>& cache,
                                                 long long blockSize, const CStringMap<char*>* headerFields)
    : CFilter(cache, nullptr),
      m_connection(std::move(connection)),
      m_uri(uri),
      m_blockSize(blockSize),
      m_loaded(static_cast<std::uint64_t>(length > 0 ? (length - 1) / blockSize + 1 : 0)) {
    if (headerFields) m_headerFields = *headerFields;
    m_length = length;
}

long CHttpRangeRequestStream::OnRead2(unsigned char* buffer, unsigned long size) {
    if (m_position >= m_length) {
        SetSuccess();
        return 0;
    }
    const long long block = m_position / m_blockSize;
    if (!m_loaded.Get(static_cast<std::uint64_t>(block)) && !LoadBlock(block)) return -1;
    const long long inBlock = m_blockSize - m_position % m_blockSize;
    const long long wanted = std::min({static_cast<long long>(size), inBlock, m_length - m_position});
    if (!m_stream->Seek(m_position)) return -1;
    const long got = m_stream->Read2(buffer, static_cast<unsigned long>(wanted));
    if (got < 0) return -1;
    m_position += got;
    SetSuccess();
    return got;
}

unsigned long CHttpRangeRequestStream::OnRead(unsigned char* buffer, unsigned long size) {
    return OnReadAll(buffer, size);
}

unsigned long CHttpRangeRequestStream::OnWrite(const unsigned char*, unsigned long) {
    CVRN_LOG_ERROR(Logging::sz_Radeze, "Writing to input stream.");
    return 0;
}

bool CHttpRangeRequestStream::LoadBlock(long long block) {
    CHttpRequest request;
    request.SetMethod(CHttpRequest::eGet);
    request.GetTarget() = m_uri;
    CopyFields(m_headerFields, request);
    const long long start = block * m_blockSize;
    char range[64];
    std::snprintf(range, sizeof(range), "bytes=%lld-%lld", start, start + m_blockSize - 1);
    request.SetHeaderField("Range", range);
    CHttpResponse response;
    if (!m_connection.Request(request, response)) return false;
    if (!TakeAnswer(response)) {
        // What is left of a refused answer must not be read as the next one.
        IError* reason = IError::s_lastError.Detach();
        m_connection.DropConnection(true);
        IError::s_lastError.Replace(reason);
        return false;
    }
    if (!m_loaded.Get(static_cast<std::uint64_t>(block))) {
        CVRN_LOG_ERROR(Logging::sz_Radeze, "Requested range {:d} was not loaded.", block);
        SetSuccess();
        return false;
    }
    if (m_loadedCount == BlockCount()) m_connection.DropConnection(true);
    return true;
}

// Checks a range answer, copies it into the cache and marks what it covers.
bool CHttpRangeRequestStream::TakeAnswer(const CHttpResponse& response) {
    const int status = response.GetStatus();
    if (status != 206) {
        CVRN_LOG_ERROR(Logging::sz_Radeze, "Unexpected HTTP status {:d} as response to range request.",
                       status);
        SetStatusError(m_uri, status);
        return false;
    }
    const char* contentRange = response.GetHeaderField("Content-Range");
    if (contentRange == nullptr) {
        CVRN_LOG_ERROR(Logging::sz_Radeze,
                       "Missing Content-Range header field in response to range request.");
        SetError(kFormatError);
        return false;
    }
    long long first = 0, last = 0, total = 0;
    if (std::sscanf(contentRange, "bytes %lld-%lld/%lld", &first, &last, &total) != 3) {
        CVRN_LOG_ERROR(Logging::sz_Radeze,
                       "Content-Range header value has invalid format in response to range request.");
        SetError(kFormatError);
        return false;
    }
    // A total other than the announced length would place the answer in
    // another resource's blocks.
    if (first < 0 || !(first < total && first <= last && last < total) || total != m_length) {
        CVRN_LOG_ERROR(Logging::sz_Radeze,
                       "Content-Range header value contains an invalid range. (Status={:d})", status);
        SetError(kFormatError);
        return false;
    }
    if (!CopyAnswer(response.GetBody(), first, last - first + 1)) return false;
    MarkCovered(first, last, total);
    return true;
}

// Copies `count` body bytes to their place in the cache; a shorter body
// fails, and nothing is marked. Bytes beyond them are not the range's: they
// are left unread, and the connection that holds them is given up.
bool CHttpRangeRequestStream::CopyAnswer(IByteStream* body, long long first, long long count) {
    if (!m_stream->Seek(first)) return false;
    unsigned char piece[kCopyPiece];
    long long copied = 0;
    while (body && copied < count) {
        const long got =
            body->Read2(piece, static_cast<unsigned long>(std::min<long long>(kCopyPiece, count - copied)));
        if (got <= 0) break;
        if (!m_stream->WriteAll(piece, static_cast<unsigned long>(got))) return false;
        copied += got;
    }
    if (copied == count) {
        if (body->Read2(piece, 1) != 0) m_connection.DropConnection(true);
        return true;
    }
    CVRN_LOG_ERROR(Logging::sz_Radeze, "Range response body does not hold the {:d} bytes of its range.",
                   count);
    SetError(kFormatError);
    return false;
}

void CHttpRangeRequestStream::MarkCovered(long long first, long long last, long long total) {
    const long long from = first == 0 ? 0 : (first - 1) / m_blockSize + 1;
    const long long to = last + 1 == total ? BlockCount() : (last + 1) / m_blockSize;
    for (long long i = from; i < to && i < BlockCount(); ++i) {
        if (m_loaded.Get(static_cast<std::uint64_t>(i))) continue;
        m_loaded.Set(static_cast<std::uint64_t>(i), true);
        ++m_loadedCount;
    }
}

}  // namespace ZAZ
