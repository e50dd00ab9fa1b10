/*
 * Feeds HTTP messages from memory to the request and response classes and checks what they parse,
 * what they refuse and what they generate. Connection() wraps literal text as the input stream
 * that Parse reads, and Generated() collects the output of Generate as a string. Parse handles the
 * start line and header fields and sets up the body as a stream, whose bytes are read afterwards
 * through GetBody(). Failures are checked through the shared last error, which has to be read
 * before another call replaces it, and in places through captured log records.
 */
#include "radeze/bsehttp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "radeze/bsefilterchunked.h"
#include "radeze/bsefilterflate.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsethread.h"
#include "teststreams.h"

namespace ZAZ {
namespace {

// Expected for malformed input, such as a bad start line, a header line without a colon or an
// unusable length.
constexpr TPDFErrorCode kFormatError = 0x80300022;
// Expected when the input ends before the message or the promised body is complete.
constexpr TPDFErrorCode kEndError = 0x80300040;

// Returns 0xFFFFFFFF when the last error is null or of another type, since dynamic_cast then
// yields null. This keeps a missing error object apart from code 0, which tests expect after
// success.
TPDFErrorCode LastErrorCode() {
    const auto* error = dynamic_cast<CContextError*>(static_cast<IError*>(IError::s_lastError));
    return error != nullptr ? error->GetErrorCode() : 0xFFFFFFFFu;
}

// An input stream over the bytes of text, as a connection would deliver them.
CObjectPtr<CTCPInputStream> Connection(const std::string& text) {
    CObjectPtr<IByteStream> bytes(new CBufferStream(text.data(), text.size()));
    return CObjectPtr<CTCPInputStream>(new CTCPInputStream(bytes));
}

// A failed Generate is recorded without ending the test, and whatever was written up to then is
// still returned for comparison.
std::string Generated(CHttpMessage& message, bool writeBody = true) {
    CObjectPtr<CBufferStream> output(new CBufferStream());
    EXPECT_TRUE(message.Generate(output, writeBody));
    return std::string(reinterpret_cast<const char*>(output->GetBuffer().data()), output->GetBuffer().size());
}

TEST(HttpMessage, ResponseConnectionFlags) {
    // HTTP/1.0 closes by default and HTTP/1.1 stays open; a Connection field overrides either.
    // Where both options are listed, close wins, and neither the field name nor the option depends
    // on letter case.
    const struct {
        const char* text;
        bool close;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\n\r\n", true},
        {"HTTP/1.1 200 OK\r\n\r\n", false},
        {"HTTP/1.0 200 OK\r\nConnection: Keep-Alive, Close\r\n\r\n", true},
        {"HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\n\r\n", false},
        {"HTTP/1.1 200 OK\r\nconnection: close\r\n\r\n", true},
    };
    for (const auto& c : cases) {
        CHttpResponse response;
        ASSERT_TRUE(response.Parse(Connection(c.text), false)) << c.text;
        EXPECT_EQ(response.GetCloseConnection(), c.close) << c.text;
        // A successful parse must leave code 0 behind, not just return true.
        EXPECT_EQ(LastErrorCode(), 0u);
    }
}

TEST(HttpMessage, StatusLineVersionReasonAndMalformedLines) {
    CHttpResponse response;
    ASSERT_TRUE(response.Parse(Connection("HTTP/1.0 404 Not  Found\r\nTE: x, Deflate\r\n\r\n"), false));
    // Version 1.0 is reported as the number 1000.
    EXPECT_EQ(response.GetVersion(), 1000u);
    EXPECT_EQ(response.GetStatus(), 404);
    // The reason is the rest of the line as it stands, so the double space survives.
    EXPECT_EQ(response.GetReason(), "Not  Found");
    EXPECT_TRUE(response.GetAcceptsDeflate());
    // The space after the status is required even when the reason is empty: the first failing row
    // below differs from this line only in lacking it. Parsing again with the same object also
    // replaces the earlier reason.
    ASSERT_TRUE(response.Parse(Connection("HTTP/1.1 204 \r\n\r\n"), true));
    EXPECT_EQ(response.GetReason(), "");

    // Has to exist before the failing parses, because their records are looked up by position
    // afterwards.
    Testing::CLogCapture log;
    const struct {
        const char* text;
        TPDFErrorCode code;
    } failures[] = {
        {"HTTP/1.1 204\r\n\r\n", kFormatError},
        {"HTTP/1.1 OK\r\n\r\n", kFormatError},
        {"\r\n", kFormatError},
        {"", kEndError},
        {"HTTP/1.1 200 OK\r\nNo colon here\r\n\r\n", kFormatError},
        {"HTTP/1.1 200 OK\r\nX: a", kEndError},
    };
    for (const auto& c : failures) {
        EXPECT_FALSE(response.Parse(Connection(c.text), true)) << c.text;
        EXPECT_EQ(LastErrorCode(), c.code) << c.text;
    }
    EXPECT_EQ(log.Records().at(0), "Invalid start line in response.");
    EXPECT_EQ(log.Records().at(2), "Empty line or EOF instead of message start line.");
    // Records do not match the rows one to one. This message belongs to the fifth row but has
    // index 3, so at least one of the four rows before it logs nothing.
    EXPECT_EQ(log.Records().at(3), "HTTP header line missing ':'.");
}

TEST(HttpMessage, HeaderFieldsFoldRepeatAndKeepLastKey) {
    CHttpResponse response;
    ASSERT_TRUE(response.Parse(Connection("HTTP/1.1 200 OK\r\n"
                                          "Accept: a\r\n"
                                          "X-Long : one\r\n"
                                          "\t two\r\n"
                                          "accept: b\r\n"
                                          "\r\n"),
                               false));
    // Repeated fields are joined with ", " in order of arrival, whatever the case of their names.
    EXPECT_STREQ(response.GetHeaderField("ACCEPT"), "a, b");
    // The space before the colon is not part of the name, and the line starting with a tab
    // continues the value, joined by a single space.
    EXPECT_STREQ(response.GetHeaderField("x-long"), "one two");
    const CCIPtrMap<char*, char*>& fields = response.GetHeaderFields();
    const int first = fields.GetBegin();
    EXPECT_STREQ(fields.GetKey(first), "X-Long");
    // The repeated field is listed after X-Long and under its later spelling, although it appeared
    // first in the message.
    EXPECT_STREQ(fields.GetKey(fields.GetNext(first)), "accept");

    response.SetHeaderField("x-long", "1");
    // The new value goes in front with the same ", " separator, giving "z, a, b".
    response.PrependToHeaderField("Accept", "z");
    EXPECT_STREQ(response.GetHeaderField("accept"), "z, a, b");
    // A null value still creates the field, with an empty string, so a lookup finds "" and not
    // null.
    response.AppendToHeaderField("New", nullptr);
    EXPECT_STREQ(response.GetHeaderField("new"), "");
}

TEST(HttpMessage, TransferCodings) {
    Testing::CLogCapture log;
    // A coding list is accepted here when chunked comes last or is absent. In "chunked, deflate"
    // the deflate flag is set although the parse fails, so the flag alone does not mean success. A
    // trailing comma leaves an empty coding, which is refused.
    const struct {
        const char* codings;
        bool ok;
        bool deflate;
    } cases[] = {
        {"deflate, chunked", true, true}, {"chunked, deflate", false, true}, {"gzip", false, false},
        {"chunked,", false, false},       {"identity", true, false},         {"chunked", true, false},
    };
    for (const auto& c : cases) {
        CHttpResponse response;
        // The text ends right after the headers, so a successful parse shows that setting up the
        // body filters needs no body bytes yet.
        CObjectPtr<CTCPInputStream> input = Connection(std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: ") +
                                                       c.codings + "\r\nContent-Length: 3\r\n\r\n");
        EXPECT_EQ(response.Parse(input, true), c.ok) << c.codings;
        EXPECT_EQ(response.GetDeflateTransferCoding(), c.deflate) << c.codings;
        if (c.ok)
            EXPECT_NE(response.GetBody(), nullptr);
        else
            EXPECT_EQ(LastErrorCode(), kFormatError) << c.codings;
    }
    CHttpResponse identity;
    CObjectPtr<CTCPInputStream> input = Connection("HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\n\r\n");
    ASSERT_TRUE(identity.Parse(input, true));
    // With identity and no length there is nothing to decode or limit, so the body is the
    // connection stream itself. Both sides are compared as IByteStream pointers.
    EXPECT_EQ(identity.GetBody(), static_cast<IByteStream*>(input.Get()));
    CHttpResponse deflated;
    ASSERT_TRUE(
        deflated.Parse(Connection("HTTP/1.1 200 OK\r\nTransfer-Encoding: deflate, chunked\r\n\r\n"), true));
    // Codings are undone in reverse: chunked is removed first, so the inflating filter is the
    // outer one that the caller reads.
    EXPECT_NE(dynamic_cast<CFlateDecodeFilter*>(deflated.GetBody()), nullptr);
    // Searches the whole log, because the position of a record depends on how many the other rows
    // write.
    const auto logged = [&log](const char* record) {
        return std::find(log.Records().begin(), log.Records().end(), record) != log.Records().end();
    };
    EXPECT_TRUE(logged("Transfer-Encoding 'chunked' must be the last one in the filter chain."));
    EXPECT_TRUE(logged("Unsupported Transfer-Encoding 'gzip'."));
}

TEST(HttpMessage, ChunkedAndLengthBodiesReadFromConnection) {
    CHttpResponse chunked;
    ASSERT_TRUE(chunked.Parse(
        Connection("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"), true));
    EXPECT_EQ(Testing::ReadRest(chunked.GetBody()), Testing::TBytes({'h', 'e', 'l', 'l', 'o'}));

    CHttpResponse sized;
    ASSERT_TRUE(sized.Parse(Connection("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef"), true));
    // The length limits the body to three of the six bytes; "def" belongs to whatever follows on
    // the connection.
    EXPECT_EQ(Testing::ReadRest(sized.GetBody()), Testing::TBytes({'a', 'b', 'c'}));

    Testing::CLogCapture log;
    EXPECT_FALSE(sized.Parse(Connection("HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\n"), true));
    EXPECT_EQ(LastErrorCode(), kFormatError);
    EXPECT_EQ(log.Records().at(0), "Invalid content length value 'x'.");
    // A negative length would read to the end of the connection.
    EXPECT_FALSE(sized.Parse(Connection("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nabc"), true));
    EXPECT_EQ(LastErrorCode(), kFormatError);
}

TEST(HttpMessage, EndlessHeadersAndTrailersAreRefused) {
    std::string lines;
    // 1001 lines of 6 bytes are only about 6 KB, so this case hits a limit on the number of lines
    // and not on their size.
    for (int i = 0; i < 1001; ++i) lines += "X: 1\r\n";
    CHttpResponse response;
    EXPECT_FALSE(response.Parse(Connection("HTTP/1.1 200 OK\r\n" + lines + "\r\n"), true));
    EXPECT_EQ(LastErrorCode(), kFormatError);
    // The opposite case: lines of 4010 bytes pass 300 KB after 77 of them, far fewer than the 1001
    // above, so the total size is what gets refused.
    std::string large = "HTTP/1.1 200 OK\r\n";
    while (large.size() < 300 * 1024) large += "X-Long: " + std::string(4000, 'v') + "\r\n";
    EXPECT_FALSE(response.Parse(Connection(large + "\r\n"), true));
    EXPECT_EQ(LastErrorCode(), kFormatError);

    // Parse succeeds because trailers come after the body and are not read yet. The failure
    // appears on the second read, which gets past the one data byte to the final chunk and its
    // trailers.
    CHttpResponse chunked;
    ASSERT_TRUE(chunked.Parse(
        Connection("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n0\r\n" + lines), true));
    unsigned char piece[8];
    EXPECT_EQ(chunked.GetBody()->Read2(piece, sizeof piece), 1);
    EXPECT_EQ(chunked.GetBody()->Read2(piece, sizeof piece), -1);
    EXPECT_EQ(LastErrorCode(), 0x80300044u);
}

TEST(HttpMessage, WhenABodyIsRead) {
    // Statuses 204 and 304 have no body even when a length is given. A response without a length
    // has one, running to the end of the connection, whereas a request without a length has none.
    const struct {
        const char* text;
        bool isRequest;
        bool readBody;
        bool hasBody;
    } cases[] = {
        {"HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n", false, true, false},
        {"HTTP/1.1 304 Not Modified\r\nContent-Length: 10\r\n\r\n", false, true, false},
        {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", false, false, false},
        {"HTTP/1.1 200 OK\r\n\r\n", false, true, true},
        {"GET / HTTP/1.1\r\n\r\n", true, true, false},
        {"POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nab", true, true, true},
    };
    for (const auto& c : cases) {
        CHttpRequest request;
        CHttpResponse response;
        // The cast gives both branches the common base type; the conditional operator cannot
        // combine the two message classes directly.
        CHttpMessage& message = c.isRequest ? static_cast<CHttpMessage&>(request) : response;
        ASSERT_TRUE(message.Parse(Connection(c.text), c.readBody)) << c.text;
        EXPECT_EQ(message.GetBody() != nullptr, c.hasBody) << c.text;
    }
}

TEST(HttpMessage, RequestLines) {
    // Targets come back normalized: scheme and host in lower case, the default port 80 dropped, an
    // empty path turned into "/" and dot segments resolved. Method names are case-sensitive, so
    // "get" parses but counts as eNone, like the unknown BREW. Extra spaces in the line are
    // refused.
    const struct {
        const char* line;
        bool ok;
        CHttpRequest::TMethod method;
        const char* target;
    } cases[] = {
        {"GET S://Host:80 HTTP/1.0", true, CHttpRequest::eGet, "s://host/"},
        {"BREW /pot HTTP/1.1", true, CHttpRequest::eNone, "/pot"},
        {"get /a/../b?q HTTP/1.1", true, CHttpRequest::eNone, "/b?q"},
        {"CONNECT Host:443 HTTP/1.1", true, CHttpRequest::eConnect, "//Host:443"},
        {"GET  / HTTP/1.1", false, CHttpRequest::eGet, nullptr},
        {"GET / HTTP/1.1 ", false, CHttpRequest::eGet, nullptr},
        {"GET / HTTX/1.1", false, CHttpRequest::eGet, nullptr},
        {"GET", false, CHttpRequest::eGet, nullptr},
    };
    Testing::CLogCapture log;
    for (const auto& c : cases) {
        CHttpRequest request;
        EXPECT_EQ(request.Parse(Connection(std::string(c.line) + "\r\n\r\n"), true), c.ok) << c.line;
        EXPECT_EQ(request.GetMethod(), c.method) << c.line;
        // Failing rows carry a null target, so the target is compared only after a successful
        // parse.
        if (c.ok)
            EXPECT_EQ(request.GetTarget().GetText(), c.target) << c.line;
        else
            EXPECT_EQ(LastErrorCode(), kFormatError) << c.line;
    }
    EXPECT_EQ(log.Records().at(0), "Invalid start line in request.");
}

TEST(HttpMessage, GenerateRequestAndResponse) {
    CHttpRequest request;
    request.SetMethod(CHttpRequest::eGet);
    request.GetTarget() = "S://Host:80";
    request.SetHeaderField("X-Key", "v");
    EXPECT_EQ(Generated(request), "GET s://host/ HTTP/1.1\r\nX-Key: v\r\nConnection: keep-alive\r\n\r\n");

    CHttpRequest none;
    CObjectPtr<CBufferStream> output(new CBufferStream());
    // A request with neither method nor target set cannot be generated.
    EXPECT_FALSE(none.Generate(output, true));

    CHttpResponse response;
    // A null reason picks the standard text for the status, here "Not Found".
    ASSERT_TRUE(response.SetStatus(404, nullptr));
    response.SetCloseConnection(true);
    response.SetAcceptsDeflate(true);
    // A response without a body still states a length of 0, so the receiver need not wait for the
    // connection to close. The GET above gets no such field.
    EXPECT_EQ(Generated(response),
              "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\nTE: deflate\r\n\r\n");
}

TEST(HttpMessage, GenerateBodyFraming) {
    const Testing::TBytes small = Testing::Pattern(10);
    CHttpRequest request(new CBufferStream(small.data(), small.size()), "application/octet-stream");
    request.SetMethod(CHttpRequest::ePost);
    request.GetTarget() = "/x";
    request.SetDeflateTransferCoding(true);
    const std::string text = Generated(request);
    // Deflate was asked for, yet a body of 10 bytes goes out unchanged with its length, while the
    // 100 bytes below are compressed. The switch lies somewhere between the two sizes.
    EXPECT_NE(text.find("Content-Length: 10\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 10), std::string(small.begin(), small.end()));

    const Testing::TBytes large = Testing::Pattern(100);
    request.SetBody(new CBufferStream(large.data(), large.size()));
    const std::string chunked = Generated(request);
    EXPECT_NE(chunked.find("Transfer-Encoding: deflate, chunked\r\n"), std::string::npos);
    // The same request object was generated before with a length, and that field must not linger
    // beside the chunked coding.
    EXPECT_EQ(chunked.find("Content-Length"), std::string::npos);
    // The zero-size chunk and the empty line after it mark the end of the body.
    EXPECT_EQ(chunked.substr(chunked.size() - 5), "0\r\n\r\n");

    // What was generated parses back into the same body.
    CHttpRequest parsed;
    ASSERT_TRUE(parsed.Parse(Connection(chunked), true));
    EXPECT_EQ(Testing::ReadRest(parsed.GetBody()), large);
}

TEST(HttpMessage, BodyWindowEndingEarly) {
    CObjectPtr<CTCPInputStream> input = Connection("abc");
    // Promises 5 bytes over a stream that holds 3. The first read returns the 3 that exist, and
    // the shortage shows on the next one as -1 with an error, not as an ordinary end.
    CObjectPtr<CHttpBodyFilter> window(new CHttpBodyFilter(input, 0, 5));
    unsigned char buffer[8];
    EXPECT_EQ(window->Read2(buffer, sizeof buffer), 3);
    EXPECT_EQ(window->Read2(buffer, sizeof buffer), -1);
    EXPECT_EQ(LastErrorCode(), kEndError);
}

TEST(HttpMessage, BodyWindowBounds) {
    const Testing::TBytes bytes = Testing::Pattern(10);
    CObjectPtr<IByteStream> inner(new CBufferStream(bytes.data(), bytes.size()));
    // A negative start counts back from just past the end: over 10 bytes, -4 gives position 7, so
    // 3 bytes remain. The length -1 means up to the end.
    CObjectPtr<CHttpBodyFilter> tail(new CHttpBodyFilter(inner, -4, -1));
    EXPECT_EQ(Testing::ReadRest(tail), Testing::TBytes(bytes.end() - 3, bytes.end()));
    // Position 11 lies past the end of 10 bytes. The filter is still constructed, but it is
    // invalid and its reads return -1.
    CObjectPtr<CHttpBodyFilter> beyond(new CHttpBodyFilter(inner, 11, 2));
    EXPECT_FALSE(beyond->IsValid());
    unsigned char byte;
    EXPECT_EQ(beyond->Read2(&byte, 1), -1);
    // By the same count, -12 over 10 bytes gives position -1, which lies before the start.
    CObjectPtr<CHttpBodyFilter> before(new CHttpBodyFilter(inner, -12, 2));
    EXPECT_FALSE(before->IsValid());
}

TEST(HttpMessage, StatusReasonsAndBase64) {
    CHttpResponse response;
    ASSERT_TRUE(response.SetStatus(200, nullptr));
    // There is no standard reason for 306, so the call fails and leaves status and reason at 200
    // and "OK". An unlisted status is accepted when the caller supplies a reason, as with 299.
    EXPECT_FALSE(response.SetStatus(306, nullptr));
    EXPECT_EQ(response.GetStatus(), 200);
    EXPECT_EQ(response.GetReason(), "OK");
    EXPECT_TRUE(response.SetStatus(299, "Fine"));
    EXPECT_EQ(response.GetReason(), "Fine");
    EXPECT_STREQ(CHttpResponse::GetDefaultReason(505), "HTTP Version not supported");

    const struct {
        const char* text;
        const char* base64;
    } cases[] = {{"abc", "YWJj"}, {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"u:p\xff", "dTpw/w=="}};
    for (const auto& c : cases) {
        char out[16];
        base64encode(c.text, out);
        EXPECT_STREQ(out, c.base64);
    }
}

}  // namespace
}  // namespace ZAZ
