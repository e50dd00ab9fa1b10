/*
 * Fetches resources over HTTP, or opens them as files, and hands both out as byte streams. A name
 * that starts with "http:" is split into host, port, path and user information, a GET request goes
 * out over a TCP connection, and the body is gathered in memory or in a temporary file before the
 * caller gets it. The exchange has an order: time limit, connection, request, then response, with
 * one deadline spanning the connecting and the reading. The limits are process-wide atomics that a
 * fetch copies into its own exchange object. Failed reads are told from ended data by the thread's
 * last error, and failed fetches are reported to the error context.
 */
#include "radeze/bseurl.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "radeze/bsecharset.h"
#include "radeze/bseerror.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsehttp.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsestring.h"
#include "radeze/bsestringutils.h"
#include "radeze/bsethread.h"

namespace ZAZ {

namespace {

constexpr TPDFErrorCode kConnectError = 0x8030001D;
constexpr TPDFErrorCode kNoStatusError = 0x8030001E;
constexpr TPDFErrorCode kRequestError = 0x8030001F;
constexpr TPDFErrorCode kStatusError = 0x80300020;
constexpr TPDFErrorCode kUnexpectedEnd = 0x80300040;
constexpr TPDFErrorCode kInvalidChunk = 0x80300044;
// A base-runtime code whose message is the error's own text.
constexpr TPDFErrorCode kOwnTextError = 0x80300101;

constexpr char kHttpPrefix[] = "http://";
// Leaves out the terminator that sizeof counts, which gives 7.
constexpr size_t kHttpPrefixLength = sizeof(kHttpPrefix) - 1;
constexpr size_t kLineSize = 4096;
constexpr unsigned long kPieceSize = 4096;
constexpr unsigned long kBlockSize = 8192;
// A header longer than this makes a request with in-memory data fail; it is not cut.
constexpr unsigned long kDataRequestHeaderSize = 1024;
constexpr unsigned long kStreamRequestBufferSize = 8192;

using Clock = std::chrono::steady_clock;

// Atomic, because one thread may change a limit while another is fetching. Each is read on its
// own, so a fetch may see one new value beside an old one.
std::atomic<int> g_readTimeout{60};
std::atomic<unsigned long long> g_maxBodySize{2ull << 30};
std::atomic<int> g_connectTimeout{CURLStream::kDefaultConnectTimeout};
std::atomic<int> g_fetchTimeout{CURLStream::kDefaultFetchTimeout};

const char* MethodName(CHTTP::TMethod method) {
    switch (method) {
        case CHTTP::eGet:
            return "GET";
        case CHTTP::ePost:
            return "POST";
        case CHTTP::ePut:
            return "PUT";
    }
    // A value outside the enumeration gives null, which GetRequestHeader turns into a failure.
    return nullptr;
}

// Takes an unsigned char so that bytes from 0x80 up do not turn negative and count as control
// characters. CR and LF fall in the range, and either could end a header line early.
bool IsBreaking(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}
bool IsBreakingOrBlank(unsigned char c) {
    return IsBreaking(c) || c == ' ';
}

// Text that can stand in a request line or a field name without changing
// what the message says.
bool IsCleanToken(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return IsBreakingOrBlank(c); });
}

// Unlike a token, a field value may hold blanks and tabs; the other control characters are
// refused.
bool IsCleanValue(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c != '\t' && IsBreaking(c); });
}

// The text with control characters and blanks percent-encoded, fit for a
// message or a log line.
std::string Showable(const char* text) {
    std::string shown;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (IsBreakingOrBlank(c)) {
            // Room for "%", two digits and the terminator. A "%" already in the text is not
            // escaped, so the result is for display and cannot be decoded back reliably.
            char escaped[4];
            std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
            shown += escaped;
        } else {
            shown += *p;
        }
    }
    return shown;
}

// After a short read or a failed line: true when a read failed (a time-out, a
// socket error, a malformed answer) rather than the data ending or turning
// into something that is no chunk.
bool ReadFailed() {
    // The code belongs to the thread's latest operation, so this has to be asked before another
    // call replaces it. Code 0 is success.
    const TPDFErrorCode code = IError::s_lastError.GetErrorCode();
    return code != 0 && code != kUnexpectedEnd && code != kInvalidChunk;
}

// Seconds a wait may last: the limit (negative: none) cut to the time left
// before the deadline, rounded up; nothing once the deadline has passed.
std::optional<int> WaitWithin(int limit, const std::optional<Clock::time_point>& deadline) {
    if (!deadline) return limit;
    const Clock::duration left = *deadline - Clock::now();
    if (left <= Clock::duration::zero()) return std::nullopt;
    // With 2.3 seconds left this is 3, so a limit of 60 and a limit of -1 both give 3. Rounding up
    // keeps a remainder below one second from becoming a wait of 0.
    const long long seconds = std::chrono::ceil<std::chrono::seconds>(left).count();
    const int capped = static_cast<int>(std::min<long long>(seconds, INT_MAX));
    return limit < 0 ? capped : std::min(limit, capped);
}

void SetTimedOut() {
    IError::s_lastError.Replace(new CErrnoError(ETIMEDOUT));
}

// The connection as the reader of the answer sees it: every read waits at
// most the read time-out and never past the deadline of the exchange.
class CDeadlineReader : public CFilter {
public:
    // Keeps a typed pointer to the connection beside the base's reference, since the read time-out
    // is set through the TCP stream.
    CDeadlineReader(CTCPStream* connection, int readTimeout, std::optional<Clock::time_point> deadline)
        : CFilter(connection, nullptr),
          m_connection(connection),
          m_readTimeout(readTimeout),
          m_deadline(deadline) {}

    bool OnIsSeekable() const override { return false; }
    long OnRead2(unsigned char* buffer, unsigned long count) override {
        // Worked out anew for each read, so that an answer trickling in piece by piece cannot
        // restart the clock and outlast the deadline by more than the rounding.
        const std::optional<int> wait = WaitWithin(m_readTimeout, m_deadline);
        if (!wait) {
            CVRN_LOG_ERROR(Logging::sz_Radeze, "The answer did not arrive within the time limit.");
            SetTimedOut();
            return -1;
        }
        m_connection->SetReadTimeout(*wait);
        return m_connection->Read2(buffer, count);
    }
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override {
        const long got = OnRead2(buffer, count);
        // The unsigned result has no room for -1, so a failure looks like the end of the data
        // here; the last error tells them apart.
        return got < 0 ? 0 : static_cast<unsigned long>(got);
    }
    // The request is written to the connection directly, so this filter takes no data.
    unsigned long OnWrite(const unsigned char*, unsigned long) override { return 0; }

private:
    CTCPStream* m_connection;  // referenced by the base
    int m_readTimeout;
    std::optional<Clock::time_point> m_deadline;
};

// Collects a body in memory and moves it into a temporary file once it grows
// to the file threshold (at once when the announced length reaches it).
class CBodySink {
public:
    // A body of unknown length is announced as 0 and therefore starts in memory.
    explicit CBodySink(unsigned long long announced) : m_inFile(announced >= CHTTP::kFileBodyThreshold) {
        if (m_inFile)
            m_stream = new CTempFileStream();
        else
            m_stream = new CMemoryStream(0ul, kBlockSize);
    }

    unsigned long long GetSize() const { return m_size; }

    bool Append(const unsigned char* data, unsigned long count) {
        // Checked before writing, so the memory stream never reaches the threshold: the piece that
        // would take it there already goes to the file.
        if (!m_inFile && m_size + count >= CHTTP::kFileBodyThreshold && !MoveToFile()) return false;
        if (!m_stream->WriteAll(data, count)) return false;
        m_size += count;
        return true;
    }

    // The body at its start; null when it could not be stored.
    CObjectPtr<IByteStream> Finish() {
        if (!m_stream->IsValid() || !m_stream->Reset()) return {};
        // Gives the stream away, so nothing may be appended afterwards.
        return std::move(m_stream);
    }

private:
    // The memory stream is rewound first, because the copy has to begin at the first byte. It is
    // replaced only after the whole copy has succeeded; on failure the sink still holds it.
    bool MoveToFile() {
        CObjectPtr<IByteStream> file(new CTempFileStream());
        if (!file->IsValid() || !m_stream->Reset() || !file->Copy(m_stream)) return false;
        m_stream = file;
        m_inFile = true;
        return true;
    }

    CObjectPtr<IByteStream> m_stream;
    unsigned long long m_size = 0;
    bool m_inFile = false;
};

// The address after its optional "http://".
const char* SkipScheme(const char* name) {
    return std::strncmp(name, kHttpPrefix, kHttpPrefixLength) == 0 ? name + kHttpPrefixLength : name;
}

// The "@" that ends the user information at the start of rest, or null: an
// "@" counts only when no "/" comes before it.
const char* FindUserInfoEnd(const char* rest) {
    const char* at = std::strchr(rest, '@');
    const char* slash = std::strchr(rest, '/');
    return at != nullptr && (slash == nullptr || slash > at) ? at : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// CURL

CURL::CURL(const char* name) {
    // A null name leaves host and path unset; GetUrl then gives an empty text.
    if (name == nullptr) return;
    const char* rest = SkipScheme(name);
    const char* slash = std::strchr(rest, '/');
    if (const char* at = FindUserInfoEnd(rest)) {
        std::string decoded(static_cast<size_t>(at - rest), '\0');
        // Decoding never makes the text longer, so a buffer of the encoded length is enough, and
        // the resize cuts off the unused tail.
        decoded.resize(URLDecode(decoded.data(), rest, decoded.size()));
        m_userInfo = std::move(decoded);
        rest = at + 1;
    }
    const char* colon = std::strchr(rest, ':');
    // A ":" behind the first "/" belongs to the path and starts no port.
    if (colon != nullptr && (slash == nullptr || slash > colon)) {
        m_host.emplace(rest, colon);
        const long port = std::strtol(colon + 1, nullptr, 10);
        // A long can be wider than an int, and a plain cast could turn a huge number into a
        // valid-looking port. Clamped, it stays outside the range that Connect accepts.
        m_port = static_cast<int>(std::clamp<long>(port, INT_MIN, INT_MAX));
    } else {
        m_host.emplace(rest, slash != nullptr ? slash : rest + std::strlen(rest));
        m_port = 80;
    }
    // The path keeps its leading "/" and any query; an address without one asks for the root.
    m_path.emplace(slash != nullptr ? slash : "/");
}

// Writes at most count bytes, adds no terminator and returns the number written. "%41b" gives "Ab"
// and 2.
size_t CURL::URLDecode(char* out, const char* in, size_t count) {
    size_t written = 0;
    for (size_t i = 0; i < count; ++i) {
        // An escape that is cut off or has a digit that is not hexadecimal is copied as it stands:
        // "%4" and "%zz" come out unchanged.
        if (in[i] == '%' && i + 2 < count && HexDigitValue(in[i + 1]) >= 0 && HexDigitValue(in[i + 2]) >= 0) {
            out[written++] = static_cast<char>(HexDigitValue(in[i + 1]) * 16 + HexDigitValue(in[i + 2]));
            i += 2;
        } else {
            out[written++] = in[i];
        }
    }
    return written;
}

bool CURL::IsURL(const unsigned short* name) {
    if (name == nullptr) return false;
    const auto startsWith = [name](const char* prefix) {
        size_t i = 0;
        for (; prefix[i] != '\0'; ++i)
            if (name[i] != static_cast<unsigned char>(prefix[i])) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

std::string CURL::WithoutUserInfo(const char* name) {
    if (name == nullptr) return {};
    const char* rest = SkipScheme(name);
    const char* at = FindUserInfoEnd(rest);
    return at == nullptr ? std::string(name) : std::string(name, rest) + (at + 1);
}

const char* CURL::GetUrl() {
    // The constructor sets host and path together, so testing the host covers both. The result
    // lies in the object's own buffer: a longer address is cut to fit, and the pointer must not
    // outlive the object.
    if (!m_host || m_host->empty())
        m_url[0] = '\0';
    else
        std::snprintf(m_url, sizeof(m_url), "%s://%s%s", "http", m_host->c_str(), m_path->c_str());
    return m_url;
}

// ---------------------------------------------------------------------------
// CHTTP

CHTTP::CHTTP() {
    SetField("User-Agent", CHTTP::kUserAgent);
}

bool CHTTP::SetField(const char* name, const char* value) {
    if (name == nullptr || value == nullptr) return false;
    // An existing field is overwritten in place, so a name appears once and keeps its position.
    // Names are compared with their case, so "host" and "Host" would be two fields.
    const auto field =
        std::find_if(m_fields.begin(), m_fields.end(), [name](const auto& f) { return f.first == name; });
    if (field != m_fields.end())
        field->second = value;
    else
        m_fields.emplace_back(name, value);
    return true;
}

bool CHTTP::RemoveField(const char* name) {
    // Succeeds as well when there is no such field.
    if (name != nullptr) std::erase_if(m_fields, [name](const auto& f) { return f.first == name; });
    return true;
}

bool CHTTP::SetAuthorization(const char* field, const char* credentials) {
    if (credentials == nullptr || std::strlen(credentials) > kMaxCredentials) return false;
    // Base64 makes four characters of every three bytes or part of them, plus the terminator: a
    // limit of 5 would need 9. The length check above must come first, as the encoder is not told
    // the buffer's size.
    char encoded[(kMaxCredentials + 2) / 3 * 4 + 1];
    base64encode(credentials, encoded);
    return SetField(field, (std::string("Basic ") + encoded).c_str());
}

bool CHTTP::SetBasicAuthorization(const char* credentials) {
    return SetAuthorization("Authorization", credentials);
}

bool CHTTP::SetProxyAuthorization(const char* credentials) {
    return SetAuthorization("Proxy-Authorization", credentials);
}

void CHTTP::SetTimeLimit(int seconds) {
    // A negative number removes the limit. The clock starts at this call and not at the
    // connection, and 0 leaves no time at all.
    if (seconds < 0)
        m_deadline.reset();
    else
        m_deadline = Clock::now() + std::chrono::seconds(seconds);
}

bool CHTTP::Connect(const char* host, int port, const char* proxyHost, int proxyPort, int readTimeout) {
    if (host == nullptr) return false;
    // Names the server itself even when the connection goes to a proxy. Port 80 is left out.
    SetField("Host", port == 80 ? host : fmt::format("{}:{}", host, port).c_str());
    m_readTimeout = readTimeout;
    const char* target = proxyHost != nullptr ? proxyHost : host;
    const int targetPort = proxyHost != nullptr ? proxyPort : port;
    // A port outside the 16-bit range would be cut to another one.
    if (targetPort < 0 || targetPort > 65535) return false;
    CTcpAddressResolver resolver(target, targetPort, CTcpAddress::eUnspecified);
    if (!resolver.IsResolved()) return false;
    // Tries the addresses in turn until one answers. Each attempt may use the full connect
    // time-out, cut to what the deadline leaves, so many silent addresses cannot add up beyond it.
    for (; resolver.HasCurrent() && !IsConnected(); resolver.FindNext()) {
        const std::optional<int> wait = WaitWithin(m_connectTimeout, m_deadline);
        if (!wait) {
            SetTimedOut();
            return false;
        }
        m_connection = new CTCPStream(resolver.GetAddress(), readTimeout, *wait);
    }
    return IsConnected();
}

bool CHTTP::GetRequestHeader(const char* path, TMethod method, unsigned long contentLength, char* buffer,
                             unsigned long bufferSize) {
    const char* methodName = MethodName(method);
    if (methodName == nullptr) return false;
    // The fields stay in the object between requests, so a length set by an earlier POST or PUT
    // has to go before a GET.
    if (method == eGet)
        RemoveField("Content-Length");
    else
        SetField("Content-Length", std::to_string(contentLength).c_str());
    const std::string target = path != nullptr ? path : "/";
    // A null path has become "/", but an empty one is refused. A blank or a line break would end
    // the target early and turn the rest into other parts of the message.
    if (target.empty() || !IsCleanToken(target)) return false;
    std::string header = fmt::format("{} {} HTTP/1.1\r\n", methodName, target);
    for (const auto& [name, value] : m_fields) {
        // One unfit field fails the whole request instead of being left out silently. A ":" in a
        // name would move the rest of the name into the value.
        if (name.empty() || !IsCleanToken(name) || name.find(':') != std::string::npos ||
            !IsCleanValue(value))
            return false;
        header += fmt::format("{}: {}\r\n", name, value);
    }
    header += "\r\n";
    // Equal sizes fail too, because the terminator needs a byte: a header of 1024 characters just
    // fits a buffer of 1025.
    if (buffer == nullptr || header.size() >= bufferSize) return false;
    std::memcpy(buffer, header.c_str(), header.size() + 1);
    return true;
}

bool CHTTP::SendRequest(const char* path, TMethod method, const void* data, unsigned long size) {
    // Only a GET may come without data; for it the size is then ignored.
    if (method != eGet && data == nullptr) return false;
    const unsigned long dataSize = data != nullptr ? size : 0;
    std::vector<char> buffer(kDataRequestHeaderSize + 1 + dataSize);
    if (!GetRequestHeader(path, method, dataSize, buffer.data(), kDataRequestHeaderSize + 1)) return false;
    const size_t headerSize = std::strlen(buffer.data());
    // The data goes right behind the header, over its terminator, so that both leave in a single
    // write.
    if (dataSize != 0) std::memcpy(buffer.data() + headerSize, data, dataSize);
    return IsConnected() && m_connection->WriteAll(reinterpret_cast<const unsigned char*>(buffer.data()),
                                                   static_cast<unsigned long>(headerSize + dataSize));
}

bool CHTTP::SendRequest(const char* path, TMethod method, IByteStream* body) {
    // The length has to be known beforehand, as it is announced in the header; a stream that
    // reports a negative one is refused.
    if (!IsConnected() || !IsValidPointer(body) || !body->IsValid() || body->GetLength() < 0) return false;
    const long long length = body->GetLength();
    char header[kStreamRequestBufferSize];
    // The body is rewound so that it is sent from its start wherever the caller left it. By then
    // the header is already out, so a failure here leaves a request without its body on the
    // connection.
    if (!GetRequestHeader(path, method, static_cast<unsigned long>(length), header, sizeof(header)) ||
        !m_connection->WriteAll(reinterpret_cast<const unsigned char*>(header),
                                static_cast<unsigned long>(std::strlen(header))) ||
        !body->Reset())
        return false;
    unsigned char piece[kStreamRequestBufferSize];
    // Sent piece by piece, so a large body is never held in memory whole.
    for (unsigned long got; (got = body->Read(piece, sizeof(piece))) != 0;)
        if (!m_connection->WriteAll(piece, got)) return false;
    return true;
}

CObjectPtr<IByteStream> CHTTP::ReceiveResponse(int* status) {
    *status = 0;
    // Cleared at each call, so that BodyRefused speaks of this response only.
    m_bodyRefused = false;
    if (!IsConnected()) return {};
    CObjectPtr<CTCPInputStream> input(
        new CTCPInputStream(new CDeadlineReader(m_connection, m_readTimeout, m_deadline)));
    char line[kLineSize];
    // Only a failed read gives up here with status 0. A connection that ended goes on to the next
    // test, where an empty line is reported as status 503.
    if (!input->ReadLine(line, sizeof(line)) && ReadFailed()) return {};
    if (line[0] == '\0') {
        *status = 503;
        return {};
    }
    CHttpResponse response;
    // A start line that cannot be parsed also leaves the status at 0.
    if (!response.OnParseStartLine(line)) return {};
    *status = response.GetStatus();
    CObjectPtr<IByteStream> body;
    // The steps depend on one another: the header fields decide how the body is delimited. If one
    // fails, the body stays null but the status is kept unless a read failed.
    if (response.ParseHeader(input) && response.CreateBody(input, true)) body = ReadBody(response, input);
    // A read that failed part-way (a time-out) is no answer at all.
    if (!body && ReadFailed()) *status = 0;
    return body;
}

CObjectPtr<IByteStream> CHTTP::ReadBody(const CHttpResponse& response, const IByteStream* connection) {
    IByteStream* body = response.GetBody();
    // Without a length or chunks only the end of the connection would end it.
    if (body == nullptr || body == connection) return {};
    const bool coded = response.GetHeaderField("Transfer-Encoding") != nullptr;
    // With a transfer coding the length is not known in advance, so 0 stands for unknown, and the
    // limit is applied while reading.
    const long long announced = coded ? 0 : body->GetLength();
    if (announced == 0 && !coded) return {};
    // Refuses an announced length above the limit before any of the body is read.
    if (static_cast<unsigned long long>(announced) > m_maxBodySize) {
        m_bodyRefused = true;
        return {};
    }
    CBodySink sink(static_cast<unsigned long long>(announced));
    unsigned char piece[kPieceSize];
    for (long got; (got = body->Read2(piece, sizeof(piece))) != 0;) {
        if (got < 0) {
            // A time-out or socket error discards what has arrived, unlike data that merely ends
            // early.
            if (ReadFailed()) return {};
            // Cut short or malformed: what arrived is kept.
            if (coded) CVRN_LOG_ERROR(Logging::sz_Radeze, "Error while reading chunked transfer coding.");
            break;
        }
        // Compares with the room left instead of adding, which could overflow. With a limit of 100
        // and 90 bytes stored, a piece of 11 is refused and one of 10 still fits. The sink never
        // exceeds the limit, so the subtraction cannot wrap.
        if (static_cast<unsigned long long>(got) > m_maxBodySize - sink.GetSize()) {
            m_bodyRefused = true;
            return {};
        }
        if (!sink.Append(piece, static_cast<unsigned long>(got))) return {};
    }
    return sink.Finish();
}

// ---------------------------------------------------------------------------
// CURLStream

namespace {

void ReportFailure(IErrorContext* context, TPDFErrorCode code, const char* name, long long number) {
    // The user information is taken out first, so that a password in the address does not end up
    // in an error message.
    const CStringAdapter<char, unsigned short> url(CURL::WithoutUserInfo(name).c_str());
    IErrorContext::ReportError(
        context, new CError(code, "url", static_cast<const unsigned short*>(url), "code", number));
}

void ReportRequestFailure(IErrorContext* context, const std::string& host, const std::string& path) {
    auto* error = new CError(kRequestError, "verb", "GET", "host", host.c_str());
    error->GetProperties().Add("resource", path.c_str());
    IErrorContext::ReportError(context, error);
}

// Fetches the body of an "http:" address; null after reporting the failure.
CObjectPtr<IByteStream> Fetch(const char* name, CURL& url, IErrorContext* context) {
    const std::string host = url.GetHost();
    const std::string path = url.GetPath();
    // Checked before connecting, so an unfit address causes no network traffic. The report gets
    // the escaped form, which keeps control characters out of the message.
    if (host.empty() || !IsCleanToken(host) || !IsCleanToken(path)) {
        ReportRequestFailure(context, Showable(host.c_str()), Showable(path.c_str()));
        return {};
    }
    CHTTP http;
    // Set before Connect, which already counts against the deadline.
    http.SetTimeLimit(CURLStream::GetFetchTimeout());
    http.SetConnectTimeout(CURLStream::GetConnectTimeout());
    if (!http.Connect(host.c_str(), url.GetPort(), nullptr, 80, CURLStream::GetReadTimeout())) {
        IErrorContext::ReportError(context,
                                   new CError(kConnectError, "host", host.c_str(), "port", url.GetPort()));
        return {};
    }
    const std::string* userInfo = url.GetUserInfo();
    // Credentials that are too long stop the fetch here; the request is not sent without them.
    if ((userInfo != nullptr && !http.SetBasicAuthorization(userInfo->c_str())) ||
        !http.SendRequest(path.c_str(), CHTTP::eGet, nullptr, 0)) {
        ReportRequestFailure(context, host, path);
        return {};
    }
    // Has to be set before the response is received, since the limit is applied while the body is
    // read.
    http.SetMaxBodySize(CURLStream::GetMaxBodySize());
    int status = 0;
    CObjectPtr<IByteStream> body = http.ReceiveResponse(&status);
    // Success needs both a 2xx status and a usable body; a 2xx answer without one goes on to the
    // reports below.
    if (status >= 200 && status <= 299 && body && body->IsValid()) return body;
    // Tested before the status, because a refused body can come with a 200, which would make a
    // misleading report.
    if (http.BodyRefused()) {
        const std::string text =
            fmt::format("The response to {} is larger than the limit of {} bytes.",
                        Showable(CURL::WithoutUserInfo(name).c_str()), CURLStream::GetMaxBodySize());
        IErrorContext::ReportError(context, new CError(kOwnTextError, "error", text.c_str()));
    } else if (status == 0) {
        // No status means no usable answer; the number reported is then the thread's last error,
        // such as the time-out code.
        ReportFailure(context, kNoStatusError, name, IError::s_lastError.GetErrorCode());
    } else {
        ReportFailure(context, kStatusError, name, status);
    }
    return {};
}

}  // namespace

// A resource name comes from a document or its host: one that is missing or
// empty names nothing, and must not make the library read its process's
// standard input, which a file stream without a path would.
IByteStream* CURLStream::Create(const char* name, IErrorContext* context) {
    if (name == nullptr || *name == '\0') return new CFileStream(-1, CFileStream::eRead, false);
    // The prefix is compared with its case, and whatever does not match is opened as a file name.
    if (std::strncmp(name, "http:", 5) != 0) return new CFileStream(name, CFileStream::eRead, context);
    CURL url(name);
    CObjectPtr<IByteStream> body = Fetch(name, url, context);
    // A failed fetch still returns a stream object, wrapped around a null body, so the caller
    // cannot recognize failure by a null pointer.
    return new CDelegateFilter(body, url.GetUrl());
}

// A negative number means no limit per read, which leaves only the deadline of the fetch. Fetches
// that are already connected keep the value they started with.
void CURLStream::SetReadTimeout(int seconds) {
    g_readTimeout = seconds;
}
int CURLStream::GetReadTimeout() {
    return g_readTimeout;
}
void CURLStream::SetMaxBodySize(unsigned long long bytes) {
    // Read once the request has been sent, so a change can still reach a fetch that is connecting.
    g_maxBodySize = bytes;
}
unsigned long long CURLStream::GetMaxBodySize() {
    return g_maxBodySize;
}
void CURLStream::SetConnectTimeout(int seconds) {
    // Applies to each address tried and not to the connection as a whole.
    g_connectTimeout = seconds;
}
int CURLStream::GetConnectTimeout() {
    return g_connectTimeout;
}
void CURLStream::SetFetchTimeout(int seconds) {
    // Covers the fetch from before the connection to the last read of the body. A negative number
    // removes the deadline, and 0 makes a fetch time out at its first connection attempt.
    g_fetchTimeout = seconds;
}
int CURLStream::GetFetchTimeout() {
    return g_fetchTimeout;
}

}  // namespace ZAZ
