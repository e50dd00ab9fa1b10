// Reading a resource by name: a local file, or the body of one HTTP/1.1 GET
// request for an "http:" address (no TLS, no redirects, no proxy on this road).
//
// Addresses come from documents, so they are untrusted: a host or path holding
// control characters or blanks is refused before anything is sent, connecting,
// each read of the answer and the whole fetch wait a bounded time, bodies are
// capped, and the user information of an address (which may hold a password)
// never appears in an error, a log record or the last error.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "radeze/bseerrorhandling.h"
#include "radeze/bsefilter.h"
#include "radeze/bsehttp.h"
#include "radeze/bseobject.h"
#include "radeze/bsetcp.h"

namespace ZAZ {

// An address "http://userinfo@host:port/path" split into its parts. The scheme
// prefix is optional; nothing but the user information is decoded.
class CURL {
public:
    // A null name leaves every part unset (port 0).
    explicit CURL(const char* name);
    virtual ~CURL() = default;

    // Percent-decodes the first count bytes of in into out and returns the
    // bytes written (no terminator). A "%" without two hexadecimal digits
    // inside the count is copied as it is.
    static size_t URLDecode(char* out, const char* in, size_t count);
    // Whether the name begins with "http://" or "https://" (letter case counts).
    static bool IsURL(const unsigned short* name);
    // The name with the user information of an address left out, for messages.
    static std::string WithoutUserInfo(const char* name);

    // "http://" + host + path, cut at 255 characters; empty without a host.
    const char* GetUrl();
    int GetPort() const { return m_port; }
    // Null when no name was parsed.
    const char* GetHost() const { return m_host ? m_host->c_str() : nullptr; }
    const char* GetPath() const { return m_path ? m_path->c_str() : nullptr; }
    // The decoded user information; null when the address has none.
    const std::string* GetUserInfo() const { return m_userInfo ? &*m_userInfo : nullptr; }

private:
    int m_port = 0;
    std::optional<std::string> m_host;
    std::optional<std::string> m_path;
    std::optional<std::string> m_userInfo;
    char m_url[256] = {};
};

// A minimal client: one request over one TCP connection, one response.
class CHTTP {
public:
    enum TMethod : int { eGet = 2, ePost = 4, ePut = 5 };

    // The "User-Agent" of every request: the library's name, no version.
    static constexpr const char* kUserAgent = "Calvorin Gantrel PDF Library";
    // Longest user name ":" password that the authorization fields take.
    static constexpr size_t kMaxCredentials = 192;
    // Announced bodies from this size on are kept in a temporary file; chunked
    // bodies move there when they grow to it.
    static constexpr unsigned long long kFileBodyThreshold = 10485760;

    CHTTP();
    virtual ~CHTTP() = default;
    CHTTP(const CHTTP&) = delete;
    CHTTP& operator=(const CHTTP&) = delete;

    // Request header fields, kept in the order of first insertion; names
    // compare with case. SetField is false when name or value is null.
    bool SetField(const char* name, const char* value);
    bool RemoveField(const char* name);
    // "Basic" + Base64 of "user:password"; false (nothing set) for null or for
    // credentials longer than kMaxCredentials.
    bool SetBasicAuthorization(const char* credentials);
    bool SetProxyAuthorization(const char* credentials);

    // Seconds each connection attempt may wait for the peer; negative (the
    // default) leaves it to the system.
    void SetConnectTimeout(int seconds) { m_connectTimeout = seconds; }
    // From now on, connecting and receiving must end within seconds (negative,
    // the default: no limit); a wait still going on then fails as a time-out
    // (ETIMEDOUT).
    void SetTimeLimit(int seconds);

    // Sets "Host" and connects to the proxy when one is given, else to the
    // host; tries every resolved address. readTimeout in seconds, -1 for none.
    // A connection already open stays in use.
    bool Connect(const char* host, int port, const char* proxyHost, int proxyPort, int readTimeout);
    // The request line and fields for GET, POST or PUT, terminated, within
    // bufferSize bytes. False for other methods, for a header that does not
    // fit, and for a path, field name or value that could break the message
    // (control characters, blanks in the path or a name).
    bool GetRequestHeader(const char* path, TMethod method, unsigned long contentLength, char* buffer,
                          unsigned long bufferSize);
    // Header (at most 1024 bytes) and data in one write. POST and PUT need data.
    bool SendRequest(const char* path, TMethod method, const void* data, unsigned long size);
    // Header, then the whole body stream from its start; the body must tell its length.
    bool SendRequest(const char* path, TMethod method, IByteStream* body);

    // Reads the answer. status: the status code, 503 when the peer sent
    // nothing, 0 when no status line could be read, the header was malformed
    // or a read failed part-way (the thread's last error says why). Returns
    // the body (Content-Length or chunked, decoded) positioned at its start,
    // or null. A body cut short by the end of the connection, or by a
    // malformed chunk, is returned as far as it came.
    CObjectPtr<IByteStream> ReceiveResponse(int* status);

    // Bodies above this many bytes are refused: ReceiveResponse gives null
    // and BodyRefused() is true.
    void SetMaxBodySize(unsigned long long size) { m_maxBodySize = size; }
    bool BodyRefused() const { return m_bodyRefused; }

private:
    bool IsConnected() const { return m_connection && m_connection->IsValid(); }
    bool SetAuthorization(const char* field, const char* credentials);
    bool SendHeaderAndData(const char* path, TMethod method, const void* data, unsigned long size);
    CObjectPtr<IByteStream> ReadBody(const CHttpResponse& response, const IByteStream* connection);

    CObjectPtr<CTCPStream> m_connection;
    int m_readTimeout = -1;
    int m_connectTimeout = -1;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    std::vector<std::pair<std::string, std::string>> m_fields;
    unsigned long long m_maxBodySize = ~0ull;
    bool m_bodyRefused = false;
};

// Opens named resources for reading.
class CURLStream {
public:
    // A name beginning with "http:" is fetched at once; any other name (or
    // null) is opened as a local file for reading, with the context. The result
    // is a new stream the caller takes a reference to; after a failed fetch it
    // is invalid and the error went to the context. Null only when out of memory.
    static IByteStream* Create(const char* name, IErrorContext* context);

    // Seconds a connection attempt may wait for the peer (the system's own
    // limit is about two minutes) and seconds within which the whole fetch
    // must be done, so that a peer that never answers, or sends its answer a
    // byte at a time, cannot hold the caller for long. Both settable;
    // negative means no limit.
    static constexpr int kDefaultConnectTimeout = 20;
    static constexpr int kDefaultFetchTimeout = 300;

    // Limits of every fetch: seconds a read of the answer may wait (default
    // 60), the largest body accepted (default 2 GiB), and the two above.
    static void SetReadTimeout(int seconds);
    static int GetReadTimeout();
    static void SetMaxBodySize(unsigned long long bytes);
    static unsigned long long GetMaxBodySize();
    static void SetConnectTimeout(int seconds);
    static int GetConnectTimeout();
    static void SetFetchTimeout(int seconds);
    static int GetFetchTimeout();
};

}  // namespace ZAZ
