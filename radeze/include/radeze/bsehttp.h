// HTTP/1.x messages: start line, header fields and body, parsed from a
// connection's input stream and generated onto a stream.
//
// Header field names are looked up without regard to case and written as last
// stored; values are heap copies owned by the message. Parse and the body
// window report through their result and the calling thread's last error
// (code 0 on success; 0x80300022 for a malformed message, 0x80300040 when the
// data end early). Generate reports only through its result and log records.
// A parsed body reads straight from the connection and holds a reference to
// its input stream.
#pragma once

#include <string>

#include "radeze/bsecoll.h"
#include "radeze/bsefilter.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"
#include "radeze/bsetcp.h"
#include "radeze/bseuri.h"

namespace ZAZ {

class CHttpMessage {
public:
    // References body (may be null); sets "Content-Type" when contentType is given.
    CHttpMessage(IByteStream* body, const char* contentType);
    virtual ~CHttpMessage();
    CHttpMessage(const CHttpMessage&) = delete;
    CHttpMessage& operator=(const CHttpMessage&) = delete;

    // Each of these moves the field to the end of the field order. value must
    // not be null for SetHeaderField; elsewhere null counts as empty.
    void SetHeaderField(const char* name, const char* value);
    void AppendToHeaderField(const char* name, const char* value);
    void PrependToHeaderField(const char* name, const char* value);
    void RemoveHeaderField(const char* name);
    // The value of the field in any letter case, or null.
    const char* GetHeaderField(const char* name) const;
    const CCIPtrMap<char*, char*>& GetHeaderFields() const { return m_fields; }
    void ClearHeader();
    void Clear();

    bool Parse(CTCPInputStream* input, bool readBody);
    bool ParseStartLine(CTCPInputStream* input);
    bool ParseHeader(CTCPInputStream* input);
    bool CreateBody(CTCPInputStream* input, bool readBody);
    bool Generate(IByteStream* output, bool writeBody);

    // 1000 * major + 100 * minor.
    unsigned int GetVersion() const { return m_version; }
    void SetVersion(unsigned int version) { m_version = version; }
    bool GetCloseConnection() const { return m_closeConnection; }
    void SetCloseConnection(bool close) { m_closeConnection = close; }
    bool GetDeflateTransferCoding() const { return m_deflateTransferCoding; }
    void SetDeflateTransferCoding(bool deflate) { m_deflateTransferCoding = deflate; }
    bool GetAcceptsDeflate() const { return m_acceptsDeflate; }
    void SetAcceptsDeflate(bool accepts) { m_acceptsDeflate = accepts; }
    IByteStream* GetBody() const { return m_body; }
    void SetBody(IByteStream* body) { m_body = body; }

    // 0: no body; 1: a body; 2: a body exactly when the header announces one.
    virtual int IsBodySpecified() const = 0;

protected:
    virtual bool OnParseStartLine(const char* line) = 0;
    // False when no start line can be built.
    virtual bool OnGenerateStartLine(std::string& line) = 0;

    // "HTTP/major.minor" of the version.
    std::string VersionText() const;

    unsigned int m_version = 1100;

private:
    bool ParseTransferCodings(CTCPInputStream* input, const char* codings);
    bool ParseContentLength(CTCPInputStream* input, const char* value);
    void SetConnectionFlags();
    bool SetFramingFields(int& bodySpecified, CObjectPtr<IByteStream>& bodyOutput, IByteStream* output);

    CCIPtrMap<char*, char*> m_fields;
    bool m_closeConnection = false;
    bool m_deflateTransferCoding = false;
    bool m_acceptsDeflate = false;
    CObjectPtr<IByteStream> m_body;
};

class CHttpRequest : public CHttpMessage {
public:
    enum TMethod : int {
        eNone = 0,
        eOptions = 1,
        eGet = 2,
        eHead = 3,
        ePost = 4,
        ePut = 5,
        eDelete = 6,
        eTrace = 7,
        eConnect = 8,
    };

    explicit CHttpRequest(IByteStream* body = nullptr, const char* contentType = nullptr)
        : CHttpMessage(body, contentType) {}

    int IsBodySpecified() const override { return 2; }
    // The method's name, null for none.
    const char* GetMethodName() const;

    TMethod GetMethod() const { return m_method; }
    void SetMethod(TMethod method) { m_method = method; }
    const CUri& GetTarget() const { return m_target; }
    CUri& GetTarget() { return m_target; }

protected:
    bool OnParseStartLine(const char* line) override;
    bool OnGenerateStartLine(std::string& line) override;

private:
    TMethod m_method = eNone;
    CUri m_target;
};

class CHttpResponse : public CHttpMessage {
public:
    using TStatus = int;

    explicit CHttpResponse(IByteStream* body = nullptr, const char* contentType = nullptr)
        : CHttpMessage(body, contentType) {}

    int IsBodySpecified() const override;
    // The standard reason phrase, or null.
    static const char* GetDefaultReason(TStatus status);
    // A null reason takes the default one; false (nothing changed) without either.
    bool SetStatus(TStatus status, const char* reason);

    TStatus GetStatus() const { return m_status; }
    const std::string& GetReason() const { return m_reason; }

protected:
    bool OnParseStartLine(const char* line) override;
    bool OnGenerateStartLine(std::string& line) override;

private:
    // The client reads the status line itself: an answer of nothing at all
    // means something else to it than a malformed line.
    friend class CHTTP;

    TStatus m_status = 0;
    std::string m_reason;
};

// A window of offset and length on an inner stream (length -1: unbounded).
// A negative offset or length counts from the inner stream's end, -1 meaning
// the end itself. An impossible window releases the inner stream; the filter
// is then invalid and reads give -1.
class CHttpBodyFilter : public CFilter {
public:
    CHttpBodyFilter(IByteStream* inner, long long offset, long long length);

    bool OnIsSeekable() const override;
    // 0 at the end of the window; -1 on failure, also when a bounded window
    // ends early (0x80300040).
    long OnRead2(unsigned char* buffer, unsigned long count) override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;

private:
    long long m_offset = 0;
};

// Writes the Base64 text (RFC 4648, padded, no line breaks) of text into out,
// terminated; out holds 4 * ceil(n / 3) + 1 bytes for n bytes of text.
void base64encode(const char* text, char* out);

}  // namespace ZAZ
