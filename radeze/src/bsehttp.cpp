/*
 * Reads and writes HTTP messages over byte streams. Parse takes the start line, then the header,
 * then sets m_body to a filter chain over the input, so the body's bytes are not consumed until
 * someone reads m_body. Generate goes the other way: it settles how the body is framed, prints the
 * header and copies the body through encoders. Requests and responses supply their start lines
 * through hooks and share the header table, the version and the connection flags. CHttpBodyFilter
 * limits a body of stated length to its own part of the connection.
 */
#include "radeze/bsehttp.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "radeze/bseerror.h"
#include "radeze/bsefilterchunked.h"
#include "radeze/bsefilterflate.h"
#include "radeze/bselog.h"
#include "radeze/bsestringutils.h"
#include "radeze/bsetextstream.h"
#include "radeze/bsethread.h"

namespace ZAZ {

namespace {

constexpr TPDFErrorCode kHttpFormatError = 0x80300022;
constexpr TPDFErrorCode kUnexpectedEndError = 0x80300040;
constexpr int kLineSize = 4096;
// A header beyond these bounds is refused, so a peer cannot make the reader
// store or copy without end; both lie far above what servers send (and accept).
constexpr int kMaxHeaderLines = 1000;
constexpr std::size_t kMaxHeaderBytes = 256 * 1024;
// A body of unknown length above this size is sent deflated.
constexpr long long kDeflateThreshold = 64;
constexpr unsigned long kChunkSize = 8192;

void SetLastError(TPDFErrorCode code) {
    IError::s_lastError.Replace(new CError(code));
}

bool FailFormat(const char* record) {
    CVRN_LOG_ERROR(Logging::sz_Radeze, "{}", record);
    SetLastError(kHttpFormatError);
    return false;
}

// Values are allocated with strdup because the header table's entries are released with free; a
// null text is stored as an empty string.
char* CopyText(const char* text) {
    return strdup(text != nullptr ? text : "");
}

std::string Lowered(const char* text) {
    std::string lowered = text != nullptr ? text : "";
    StringUtils::ToLowercase(lowered);
    return lowered;
}

bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

// Indexed by method value minus one, so the order must match the enum from eOptions to eConnect.
const char* const kMethodNames[] = {"OPTIONS", "GET", "HEAD", "POST", "PUT", "DELETE", "TRACE", "CONNECT"};

}  // namespace

CHttpMessage::CHttpMessage(IByteStream* body, const char* contentType) : m_body(body) {
    if (contentType != nullptr) SetHeaderField("Content-Type", contentType);
}

CHttpMessage::~CHttpMessage() {
    ClearHeader();
}

// The table holds bare pointers; Delete hands back the stored value, which must be freed here.
void CHttpMessage::RemoveHeaderField(const char* name) {
    std::free(m_fields.Delete(name));
}

// The old value is freed before the new one is copied, so value must not point into the field's
// current text. The two methods that extend a field build a separate string first for that reason.
void CHttpMessage::SetHeaderField(const char* name, const char* value) {
    RemoveHeaderField(name);
    m_fields.AddEntry(name, CopyText(value));
}

const char* CHttpMessage::GetHeaderField(const char* name) const {
    return m_fields[name];
}

// Joins repeated fields into one list: "a" followed by "b" becomes "a, b". An absent field is
// simply set.
void CHttpMessage::AppendToHeaderField(const char* name, const char* value) {
    const char* old = GetHeaderField(name);
    if (old == nullptr) return SetHeaderField(name, value);
    SetHeaderField(name, (std::string(old) + ", " + (value != nullptr ? value : "")).c_str());
}

void CHttpMessage::PrependToHeaderField(const char* name, const char* value) {
    const char* old = GetHeaderField(name);
    if (old == nullptr) return SetHeaderField(name, value);
    SetHeaderField(name, (std::string(value != nullptr ? value : "") + ", " + old).c_str());
}

// The copies are freed while the table can still be walked; clearing it first would lose the
// pointers.
void CHttpMessage::ClearHeader() {
    for (int i = m_fields.GetBegin(); i != m_fields.GetEnd(); i = m_fields.GetNext(i))
        std::free(m_fields.GetValue(i));
    m_fields.Clear();
}

void CHttpMessage::Clear() {
    ClearHeader();
    m_body = nullptr;
}

// The version is held as 1000 * major + 100 * minor, so 1100 gives "HTTP/1.1".
std::string CHttpMessage::VersionText() const {
    return "HTTP/" + std::to_string(m_version / 1000) + "." + std::to_string((m_version % 1000) / 100);
}

// The order matters: the start line sets the version that the connection flags depend on, and the
// header fields decide how the body is delimited. After a failure the message may be partly
// filled.
bool CHttpMessage::Parse(CTCPInputStream* input, bool readBody) {
    Clear();
    if (!ParseStartLine(input) || !ParseHeader(input) || !CreateBody(input, readBody)) return false;
    SetLastError(0);
    return true;
}

bool CHttpMessage::ParseStartLine(CTCPInputStream* input) {
    char line[kLineSize];
    if (!input->ReadLine(line, sizeof line)) return false;
    if (line[0] == '\0') return FailFormat("Empty line or EOF instead of message start line.");
    return OnParseStartLine(line);
}

bool CHttpMessage::ParseHeader(CTCPInputStream* input) {
    char line[kLineSize];
    int lines = 0;
    std::size_t bytes = 0;
    // Every line read counts towards both limits, including continuation lines and the empty line
    // that closes the header.
    const auto readLine = [&] {
        if (!input->ReadLine(line, sizeof line)) return false;
        bytes += std::strlen(line);
        if (++lines <= kMaxHeaderLines && bytes <= kMaxHeaderBytes) return true;
        return FailFormat("HTTP header too large.");
    };
    // The loop works one line ahead: line holds the next unhandled line on each pass, because a
    // field is known to be complete only once the line after it has been read.
    if (!readLine()) return false;
    while (line[0] != '\0') {
        const char* colon = std::strchr(line, ':');
        if (colon == nullptr) return FailFormat("HTTP header line missing ':'.");
        std::string name(line, static_cast<size_t>(colon - line));
        StringUtils::Trim(name);
        std::string value(colon + 1);
        // A line that starts with a blank or tab continues the field before it: "A: x" followed by
        // "  y" gives the value "x y".
        for (;;) {
            if (!readLine()) return false;
            if (!IsBlankOrTab(line[0])) break;
            const char* continuation = line;
            while (IsBlankOrTab(*continuation)) ++continuation;
            value += ' ';
            value += continuation;
        }
        StringUtils::Trim(value);
        // Appending instead of setting keeps the earlier values when a name occurs more than once.
        AppendToHeaderField(name.c_str(), value.c_str());
    }
    SetConnectionFlags();
    return true;
}

// From version 1.1 on, the connection stays open unless "close" is named. An older version closes
// unless "keep-alive" is named, and even then "close" wins. Thus 1000 without a Connection field
// closes, while 1100 without one stays open.
void CHttpMessage::SetConnectionFlags() {
    const std::string connection = Lowered(GetHeaderField("Connection"));
    const bool contains = connection.find("keep-alive") != std::string::npos;
    if (m_version > 1099 || contains)
        m_closeConnection = connection.find("close") != std::string::npos;
    else
        m_closeConnection = true;
    m_acceptsDeflate = Lowered(GetHeaderField("TE")).find("deflate") != std::string::npos;
}

// IsBodySpecified gives 0 for no body, 1 for a body and 2 when the header fields decide.
// Transfer-Encoding takes precedence over Content-Length. With neither, a message of kind 1 has a
// body that runs to the end of the input.
bool CHttpMessage::CreateBody(CTCPInputStream* input, bool readBody) {
    const int specified = IsBodySpecified();
    const char* codings = GetHeaderField("Transfer-Encoding");
    const char* length = GetHeaderField("Content-Length");
    const bool announced = codings != nullptr || length != nullptr;
    if (!readBody || specified == 0 || (specified == 2 && !announced)) return true;
    if (codings != nullptr) return ParseTransferCodings(input, codings);
    if (length != nullptr) return ParseContentLength(input, length);
    CVRN_LOG_WARN(Logging::sz_Radeze, "Deprecated: Message length defined by EOS.");
    m_body = input;
    return true;
}

// Builds the decoders from the input outwards, each new filter reading from the one before. When
// chunked is visited first and deflate second, the inflater reads from the chunk decoder, which
// reads the connection.
bool CHttpMessage::ParseTransferCodings(CTCPInputStream* input, const char* codings) {
    CObjectPtr<IByteStream> body(input);
    bool first = true;
    for (CTokenizer<char> tokenizer(codings, ',', '\0', true, false); tokenizer.WasFound();
         tokenizer.FindNextToken()) {
        const CBasicString<char>& coding = tokenizer.GetToken();
        if (coding.Contains("chunked")) {
            // The chunk decoder reads input directly and would drop filters already built, so it
            // is accepted only for the first token visited.
            if (!first) {
                CVRN_LOG_ERROR(Logging::sz_Radeze,
                               "Transfer-Encoding 'chunked' must be the last one in the filter chain.");
                SetLastError(kHttpFormatError);
                return false;
            }
            body = new CChunkedDecodeFilter(input, nullptr);
        } else if (coding.Contains("deflate")) {
            body = new CFlateDecodeFilter(body, nullptr);
            // Remembered beyond parsing: SetFramingFields uses the same flag to decide whether a
            // generated body may be deflated.
            m_deflateTransferCoding = true;
        } else if (!coding.Contains("identity")) {
            CVRN_LOG_ERROR(Logging::sz_Radeze, "Unsupported Transfer-Encoding '{}'.",
                           static_cast<const char*>(coding));
            SetLastError(kHttpFormatError);
            return false;
        }
        // An "identity" token adds no filter but still counts, so "chunked" is refused after it
        // too.
        first = false;
    }
    m_body = body;
    return true;
}

bool CHttpMessage::ParseContentLength(CTCPInputStream* input, const char* value) {
    long long length = 0;
    // A negative length would leave the body open to the end of the connection.
    if (std::sscanf(value, "%lld", &length) != 1 || length < 0) {
        CVRN_LOG_ERROR(Logging::sz_Radeze, "Invalid content length value '{}'.", value);
        SetLastError(kHttpFormatError);
        return false;
    }
    // The header has been consumed, so the current position is where the body starts. A negative
    // position is replaced by 0, because CHttpBodyFilter would take it as counted from the end.
    const long long offset = input->Tell();
    m_body = new CHttpBodyFilter(input, offset < 0 ? 0 : offset, length);
    return true;
}

// Chooses how the receiver finds the end of the body and makes the header fields agree with it.
// bodyOutput is replaced only when encoders are needed; otherwise the body goes to the stream the
// caller put there.
bool CHttpMessage::SetFramingFields(int& bodySpecified, CObjectPtr<IByteStream>& bodyOutput,
                                    IByteStream* output) {
    if (m_body != nullptr && !m_body->IsValid()) return false;
    if (bodySpecified == 2) bodySpecified = m_body != nullptr ? 1 : 0;
    if (bodySpecified == 0) {
        // Values left from parsing or an earlier Generate would announce a body that does not
        // follow.
        RemoveHeaderField("Transfer-Encoding");
        RemoveHeaderField("Content-Length");
        return true;
    }
    const long long length = m_body != nullptr ? m_body->GetLength() : 0;
    // A negative length means unknown and forces chunks. With the deflate flag set, 64 bytes still
    // go out with a Content-Length, while 65 are deflated and chunked, as the compressed size is
    // not known in advance.
    const bool chunked = length < 0 || (m_deflateTransferCoding && length > kDeflateThreshold);
    if (!chunked) {
        SetHeaderField("Content-Length", std::to_string(length).c_str());
        RemoveHeaderField("Transfer-Encoding");
        return true;
    }
    SetHeaderField("Transfer-Encoding", "chunked");
    RemoveHeaderField("Content-Length");
    // The chunk encoder sits next to the output and the deflater writes into it, so data is
    // compressed first and then cut into chunks. The field lists the codings in the order applied:
    // "deflate, chunked".
    bodyOutput = new CChunkedEncodeFilter(output, kChunkSize);
    if (m_deflateTransferCoding) {
        PrependToHeaderField("Transfer-Encoding", "deflate");
        bodyOutput = new CFlateEncodeFilter(bodyOutput, nullptr, false, true);
    }
    return true;
}

// Changes the message's own header fields as well as writing them. A false result can come after
// part of the message has been written.
bool CHttpMessage::Generate(IByteStream* output, bool writeBody) {
    CObjectPtr<CTextOutputStream> text(
        new CTextOutputStream(output, CTextStream::eUTF8, false, CTextStream::eCRLF));
    std::string startLine;
    if (!OnGenerateStartLine(startLine)) return false;
    if (!text->Print("%s\n", startLine.c_str())) {
        CVRN_LOG_ERROR(Logging::sz_Radeze, "Error writing start line.");
        return false;
    }
    int bodySpecified = IsBodySpecified();
    CObjectPtr<IByteStream> bodyOutput(text.Get());
    // Must run before the fields are printed, since it adds and removes some of them.
    if (!SetFramingFields(bodySpecified, bodyOutput, text)) return false;
    SetHeaderField("Connection", m_closeConnection ? "close" : "keep-alive");
    if (m_acceptsDeflate) SetHeaderField("TE", "deflate");
    bool printed = true;
    for (int i = m_fields.GetBegin(); printed && i != m_fields.GetEnd(); i = m_fields.GetNext(i))
        printed = text->Print("%s: %s\n", m_fields.GetKey(i), m_fields.GetValue(i));
    if (!printed || !text->Print("\n")) {
        CVRN_LOG_ERROR(Logging::sz_Radeze, "Error writing message header.");
        return false;
    }
    // With writeBody false the header still describes the body but no body bytes follow, as the
    // answer to a HEAD request needs.
    if (bodySpecified == 1 && writeBody && m_body != nullptr &&
        !bodyOutput->Copy(m_body, 0x7FFFFFFFFFFFFFFFll, false)) {
        CVRN_LOG_ERROR(Logging::sz_Radeze, "Error writing message body");
        return false;
    }
    return true;
}

// Null for a value outside the enum's named range, which makes OnGenerateStartLine fail.
const char* CHttpRequest::GetMethodName() const {
    return m_method >= eOptions && m_method <= eConnect ? kMethodNames[m_method - 1] : nullptr;
}

bool CHttpRequest::OnParseStartLine(const char* line) {
    constexpr const char* kInvalid = "Invalid start line in request.";
    CTokenizer<char> tokenizer(line, ' ', '\0', false, false);  // the first token is current
    if (!tokenizer.WasFound()) return FailFormat(kInvalid);
    m_method = eNone;
    // An unknown method is not a format error: m_method stays eNone and the rest of the line is
    // still parsed.
    for (int i = eOptions; i <= eConnect; ++i) {
        if (tokenizer.GetToken() == kMethodNames[i - 1]) m_method = static_cast<TMethod>(i);
    }
    if (!tokenizer.FindNextToken()) return FailFormat(kInvalid);
    // CONNECT names an authority such as "host:443" instead of a URI, so the token goes straight
    // into that part and OnGenerateStartLine reads it back from there.
    if (m_method == eConnect) {
        m_target = CUri(nullptr, tokenizer.GetToken(), nullptr, nullptr, nullptr);
    } else {
        m_target = static_cast<const char*>(tokenizer.GetToken());
        m_target.Normalize(80, true);
    }
    // The version may be missing, in which case m_version keeps its value; a fourth token is an
    // error.
    if (tokenizer.FindNextToken()) {
        // Unsigned as in the status line: absurd numbers wrap instead of overflowing.
        unsigned int major = 0;
        unsigned int minor = 0;
        if (std::sscanf(tokenizer.GetToken(), "HTTP/%u.%u", &major, &minor) != 2) return FailFormat(kInvalid);
        m_version = 1000 * major + 100 * minor;
    }
    if (tokenizer.FindNextToken()) return FailFormat(kInvalid);
    return true;
}

bool CHttpRequest::OnGenerateStartLine(std::string& line) {
    const char* method = GetMethodName();
    if (method == nullptr) return false;
    std::string target;
    if (m_method == eConnect) {
        target = m_target.HasAuthority() ? m_target.GetAuthority()->GetText() : "";
    } else {
        m_target.Normalize(80, true);
        target = m_target.GetText();
    }
    line = std::string(method) + " " + target + " " + VersionText();
    return true;
}

// Never gives 2, so a response outside these statuses that states no length is read to the end of
// the connection.
int CHttpResponse::IsBodySpecified() const {
    return (m_status >= 100 && m_status <= 199) || m_status == 204 || m_status == 304 ? 0 : 1;
}

const char* CHttpResponse::GetDefaultReason(TStatus status) {
    static const struct {
        TStatus status;
        const char* reason;
    } kReasons[] = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non-Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {305, "Use Proxy"},
        {307, "Temporary Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Time-out"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Request Entity Too Large"},
        {414, "Request-URI Too Large"},
        {415, "Unsupported Media Type"},
        {416, "Requested Range not Satisfiable"},
        {417, "Expectation Failed"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Time-out"},
        {505, "HTTP Version not supported"},
    };
    for (const auto& entry : kReasons) {
        if (entry.status == status) return entry.reason;
    }
    return nullptr;
}

// A status without a default reason needs one from the caller; otherwise the call fails and leaves
// the old status and reason in place.
bool CHttpResponse::SetStatus(TStatus status, const char* reason) {
    if (reason == nullptr) reason = GetDefaultReason(status);
    if (reason == nullptr) return false;
    m_status = status;
    m_reason = reason;
    return true;
}

bool CHttpResponse::OnParseStartLine(const char* line) {
    unsigned int major = 0;
    unsigned int minor = 0;
    unsigned int status = 0;
    // The reason is everything after the second space, so "Not Found" stays whole. It may be
    // empty, but the space before it is required.
    const char* firstSpace = std::strchr(line, ' ');
    const char* secondSpace = firstSpace != nullptr ? std::strchr(firstSpace + 1, ' ') : nullptr;
    if (std::sscanf(line, "HTTP/%u.%u %u ", &major, &minor, &status) != 3 || secondSpace == nullptr)
        return FailFormat("Invalid start line in response.");
    m_version = 1000 * major + 100 * minor;
    m_status = static_cast<TStatus>(status);
    m_reason = secondSpace + 1;
    return true;
}

bool CHttpResponse::OnGenerateStartLine(std::string& line) {
    line = VersionText() + " " + std::to_string(static_cast<unsigned int>(m_status)) + " " + m_reason;
    return true;
}

// Negative values count from the end, with -1 as the end itself. For an inner length of 100,
// offset -11 becomes 90, and length -1 then becomes 10, the whole rest. When the inner length is
// unknown, a negative length leaves the body open-ended, held as -1.
CHttpBodyFilter::CHttpBodyFilter(IByteStream* inner, long long offset, long long length)
    : CFilter(inner, nullptr) {
    const long long innerLength = HasStream() && m_stream->IsValid() ? m_stream->GetLength() : -1;
    bool valid = innerLength >= 0 || (offset >= -1 && length >= -1);
    if (offset < 0) {
        const long long fromEnd = innerLength + offset + 1;
        valid = valid && (fromEnd >= 0 || offset == -1);
        offset = fromEnd;
    }
    if (innerLength < 0) {
        m_length = length >= 0 ? length : -1;
    } else {
        valid = valid && innerLength >= offset;
        m_length = length >= 0 ? length : length + (innerLength - offset) + 1;
    }
    m_offset = offset;
    // Dropping the stream is how a bad range is reported; reads then fail and writes take nothing.
    if (!valid) m_stream = nullptr;
}

bool CHttpBodyFilter::OnIsSeekable() const {
    return HasStream() && m_stream->IsSeekable();
}

// Gives the number of bytes read, 0 at the end of the body and -1 on failure.
long CHttpBodyFilter::OnRead2(unsigned char* buffer, unsigned long count) {
    if (buffer == nullptr || count == 0) {
        SetLastError(0);
        return -1;
    }
    if (m_length >= 0) {
        const long long left = m_length - m_position;
        if (left <= 0) {
            SetLastError(0);
            return 0;
        }
        // With a length of 10 and position 8, a request for 4096 bytes is cut to 2, so bytes of a
        // following message on the same connection are left alone.
        if (static_cast<unsigned long long>(left) < count) count = static_cast<unsigned long>(left);
    }
    if (!HasStream()) return -1;
    m_stream->Seek(m_offset + m_position);
    const long read = m_stream->Read2(buffer, count);
    if (read < 0) return -1;
    if (read == 0) {
        // The inner stream's end is the normal end of an open-ended body, but a body of stated
        // length has been cut short.
        if (m_length < 0) return 0;
        SetLastError(kUnexpectedEndError);
        return -1;
    }
    m_position += read;
    SetLastError(0);
    return read;
}

// Failure and end of body both come out as 0 here; callers that must tell them apart need OnRead2.
unsigned long CHttpBodyFilter::OnRead(unsigned char* buffer, unsigned long count) {
    const long read = OnRead2(buffer, count);
    return read < 0 ? 0 : static_cast<unsigned long>(read);
}

// Writing is not limited by the length but extends it: 5 bytes written at position 8 of 10 make it
// 13.
unsigned long CHttpBodyFilter::OnWrite(const unsigned char* data, unsigned long count) {
    if (data == nullptr || count == 0 || !HasStream()) return 0;
    if (m_stream->IsSeekable() && !m_stream->Seek(m_offset + m_position)) return 0;
    const unsigned long written = m_stream->Write(data, count);
    m_position += static_cast<long long>(written);
    if (m_position > m_length) m_length = m_position;
    return written;
}

// out must hold 4 characters for every started group of 3 input bytes, plus the terminator. The
// input ends at its first zero byte, and null counts as empty.
void base64encode(const char* text, char* out) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
    size_t left = std::strlen(reinterpret_cast<const char*>(in));
    // left is unsigned, so it is set to 0 on the last group instead of wrapping. "Ma" forms the
    // group 0x4D6100 and gives "TWE=", with one '=' for the missing byte.
    for (; left > 0; in += 3, left = left > 3 ? left - 3 : 0) {
        const unsigned long group = (in[0] << 16) | (left > 1 ? in[1] << 8 : 0) | (left > 2 ? in[2] : 0);
        *out++ = kAlphabet[(group >> 18) & 63];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        *out++ = left > 2 ? kAlphabet[group & 63] : '=';
    }
    *out = '\0';
}

}  // namespace ZAZ
