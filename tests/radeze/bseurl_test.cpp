/*
 * Tests the fetching of documents over HTTP, from splitting the address and building the request
 * header to the stream that CURLStream::Create returns. The fetch tests start a CLoopbackServer,
 * which answers one connection on its own thread with prepared bytes, and then read the stream or
 * the errors gathered by the fixture's handler. Time-outs and the body limit are static settings
 * of CURLStream, so the fixture puts them back after each test. A server's results may be read
 * only once its thread has ended, which its accessors ensure by joining first.
 */
#include "radeze/bseurl.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "bsefile_test_support.h"
#include "radeze/bsestring.h"

namespace ZAZ {
namespace {

using namespace filetest;

// The one wall-clock bound of these tests beyond the time-outs they set:
// only a hang crosses it, on a busy machine too.
constexpr auto kHangBound = std::chrono::seconds(60);

// Codes by the stage at which a fetch fails: no connection, no usable status line or a time-out
// while waiting for the answer, a request refused before it is sent, an answer whose status or
// missing body makes it useless, and a body above the limit.
constexpr TPDFErrorCode kConnectError = 0x8030001D;
constexpr TPDFErrorCode kNoStatusError = 0x8030001E;
constexpr TPDFErrorCode kRequestError = 0x8030001F;
constexpr TPDFErrorCode kStatusError = 0x80300020;
constexpr TPDFErrorCode kBodyLimitError = 0x80300101;

// Keeps the low byte of each unit, which is enough for the ASCII text compared here. Null gives an
// empty string.
std::string Narrow(const unsigned short* text) {
    std::string narrow;
    for (; text != nullptr && *text != 0; ++text) narrow += static_cast<char>(*text);
    return narrow;
}

std::string Message(CContextError& error) {
    unsigned short text[1024];
    error.FormatMessage(text, 1024);
    return Narrow(text);
}

// A count of 0 is taken as the end of the stream; shorter reads than asked for are simply
// appended.
std::string ReadAllText(IByteStream* stream) {
    std::string text;
    unsigned char piece[65536];
    for (unsigned long got; (got = stream->Read(piece, sizeof(piece))) != 0;)
        text.append(reinterpret_cast<const char*>(piece), got);
    return text;
}

// Frames the data for a chunked answer: "hello" in chunks of 2 becomes
// "2\r\nhe\r\n2\r\nll\r\n1\r\no\r\n0\r\n\r\n". Sizes are hexadecimal, the last chunk may be
// shorter, and empty data leaves just the terminator. The chunk size must be above 0, or the loop
// would not advance.
std::string ChunkedBody(const std::string& data, size_t chunkSize) {
    std::string body;
    char size[32];
    for (size_t at = 0; at < data.size(); at += chunkSize) {
        const std::string chunk = data.substr(at, chunkSize);
        std::snprintf(size, sizeof(size), "%zx\r\n", chunk.size());
        body += size + chunk + "\r\n";
    }
    return body + "0\r\n\r\n";
}

// A server on 127.0.0.1 that takes one connection, reads the request header
// and answers with fixed bytes. When `holdOpen`, it answers nothing and waits
// for the client to close. With a pause, it sends the answer a byte at a
// time, pausing between bytes, until the client leaves.
class CLoopbackServer {
public:
    explicit CLoopbackServer(std::string answer, bool holdOpen = false,
                             std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
        // Port 0 lets the system choose a free port, so tests do not collide; GetAddress then
        // tells which one it was, for use in Url.
        CTcpAddressResolver resolver("127.0.0.1", 0, CTcpAddress::eIPv4);
        m_listener = new CTcpListener(resolver.GetAddress(), 5);
        CTcpAddress address;
        EXPECT_TRUE(m_listener->IsValid() && m_listener->GetAddress(address));
        m_port = address.GetPort();
        // The thread starts last because Serve uses the listener. A client may connect before
        // Accept is reached, as the connection waits in the listener's queue.
        m_thread = std::thread(
            [this, answer = std::move(answer), holdOpen, pause] { Serve(answer, holdOpen, pause); });
    }
    // The thread works on the members, so it has to end before they are destroyed; destroying a
    // joinable std::thread would also terminate the process.
    ~CLoopbackServer() { Join(); }

    // The user information must bring its own "@", as in "u:pw@".
    std::string Url(const std::string& path, const std::string& userInfo = "") const {
        return "http://" + userInfo + "127.0.0.1:" + std::to_string(m_port) + path;
    }
    int Port() const { return m_port; }
    // The request received; waits for the server to finish.
    const std::string& Request() {
        // The server thread appends to m_request without a lock; joining first is what makes the
        // read well defined.
        Join();
        return m_request;
    }
    // The bytes of the answer written before the client left; waits for the
    // server to finish.
    std::size_t Sent() {
        Join();
        return m_sent;
    }

private:
    void Join() {
        // Request, Sent and the destructor may each come here, and a second join on the same
        // thread would throw.
        if (m_thread.joinable()) m_thread.join();
    }
    void Serve(const std::string& answer, bool holdOpen, std::chrono::milliseconds pause) {
        CTcpAddress peer;
        CObjectPtr<CTCPStream> connection(m_listener->Accept(peer));
        if (!connection) return;
        connection->SetReadTimeout(20);
        unsigned char byte;
        // Reading single bytes stops exactly at the blank line that ends the header. A time-out or
        // a client that leaves also ends the loop, with whatever had arrived kept in m_request.
        while (m_request.find("\r\n\r\n") == std::string::npos && connection->Read(&byte, 1) == 1)
            m_request += static_cast<char>(byte);
        if (holdOpen) {
            while (connection->Read(&byte, 1) == 1) {
            }
            return;
        }
        if (pause.count() == 0) {
            // The answer goes out in one call that does not touch m_sent, so Sent tells something
            // only for a server with a pause.
            connection->WriteAll(reinterpret_cast<const unsigned char*>(answer.data()), answer.size());
            return;
        }
        for (const char c : answer) {
            // A failed write is how the server notices that the client has left. The count covers
            // bytes handed to the connection, which may exceed what the client read.
            if (connection->Write(reinterpret_cast<const unsigned char*>(&c), 1) != 1) return;
            ++m_sent;
            std::this_thread::sleep_for(pause);
        }
    }

    CObjectPtr<CTcpListener> m_listener;
    int m_port = 0;
    std::string m_request;
    std::size_t m_sent = 0;
    std::thread m_thread;
};

class UrlStreamTest : public ::testing::Test {
protected:
    // The settings are static and would otherwise carry over into the next test, where a limit of
    // 10 bytes or a time-out of 1 would make unrelated fetches fail.
    void TearDown() override {
        CURLStream::SetReadTimeout(60);
        // The ull suffix matters: 2 << 30 is 2147483648, one more than a 32-bit int can hold.
        CURLStream::SetMaxBodySize(2ull << 30);
        CURLStream::SetConnectTimeout(CURLStream::kDefaultConnectTimeout);
        CURLStream::SetFetchTimeout(CURLStream::kDefaultFetchTimeout);
    }
    // Fetches the name; the stream, valid or not.
    CObjectPtr<IByteStream> Fetch(const std::string& name) {
        return CObjectPtr<IByteStream>(CURLStream::Create(name.c_str(), &handler));
    }
    // Needs at least one collected error: EXPECT_EQ does not stop the function, and back() on an
    // empty collection is undefined. FailedFetch tests for that case first.
    CContextError& OnlyError() {
        EXPECT_EQ(handler.errors.size(), 1u);
        return *handler.errors.back();
    }
    // Fetches and expects one reported error of that code; its message.
    std::string FailedFetch(const std::string& name, TPDFErrorCode code) {
        CObjectPtr<IByteStream> stream = Fetch(name);
        EXPECT_FALSE(stream->IsValid()) << name;
        if (handler.errors.empty()) return "<no error>";
        CContextError& error = OnlyError();
        EXPECT_EQ(error.GetErrorCode(), code) << name;
        // The text is copied out before the errors are cleared, since the reference points into
        // the handler. Clearing lets a test call this several times and still find exactly one
        // error each time.
        std::string message = Message(error);
        handler.errors.clear();
        return message;
    }

    CCollectingHandler handler;
};

// User information ends at the first "@" and is percent-decoded, so "u%3Ab:p" reads "u:b:p". Both
// "@" and ":" lose their meaning after the first slash of the path. A missing port gives 80, one
// that is not a number gives 0, and a missing path gives "/".
TEST(UrlTest, SplitsAddresses) {
    const struct {
        const char* name;
        const char* userInfo;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {"http://u%3Ab:p@host:8080/a/b?q#f", "u:b:p", "host", 8080, "/a/b?q#f"},
        {"http://host", nullptr, "host", 80, "/"},
        {"http://host/x:1", nullptr, "host", 80, "/x:1"},
        {"http://host:abc/", nullptr, "host", 0, "/"},
        {"host/a@b", nullptr, "host", 80, "/a@b"},
        {"http://a@b@host/", "a", "b@host", 80, "/"},
    };
    for (const auto& c : cases) {
        CURL url(c.name);
        if (c.userInfo != nullptr) {
            ASSERT_NE(url.GetUserInfo(), nullptr) << c.name;
            EXPECT_EQ(*url.GetUserInfo(), c.userInfo) << c.name;
        } else {
            EXPECT_EQ(url.GetUserInfo(), nullptr) << c.name;
        }
        EXPECT_STREQ(url.GetHost(), c.host) << c.name;
        EXPECT_EQ(url.GetPort(), c.port) << c.name;
        EXPECT_STREQ(url.GetPath(), c.path) << c.name;
    }
    // A null name leaves the host null but the URL an empty string, so the latter can be used
    // without a check.
    CURL none(nullptr);
    EXPECT_EQ(none.GetHost(), nullptr);
    EXPECT_EQ(none.GetPort(), 0);
    EXPECT_STREQ(none.GetUrl(), "");

    // GetUrl leaves out the port as well as the user information.
    CURL url("http://me:pw@example.org:81/doc.pdf");
    EXPECT_STREQ(url.GetUrl(), "http://example.org/doc.pdf");
    // The name has 9 + 400 = 409 characters, and GetUrl cuts it to 255.
    const std::string longPath = "http://h/" + std::string(400, 'x');
    EXPECT_EQ(std::strlen(CURL(longPath.c_str()).GetUrl()), 255u);
}

TEST(UrlTest, DecodesRecognisesAndHidesUserInformation) {
    char out[16];
    // Escapes that are not two hexadecimal digits are copied unchanged, be they wrong ("%zz") or
    // cut short ("%4"). In the second call the length 5 ends the input inside the second escape,
    // so the digit after it must not be read.
    EXPECT_EQ(std::string(out, CURL::URLDecode(out, "%41%zz%4", 8)), "A%zz%4");
    EXPECT_EQ(std::string(out, CURL::URLDecode(out, "%4a%4A", 5)), "J%4");

    // The comparison is case-sensitive and needs both slashes.
    const struct {
        const char* name;
        bool url;
    } names[] = {{"http://x", true}, {"https://x", true}, {"HTTP://x", false},
                 {"ftp://x", false}, {"http:x", false},   {"http:/x", false}};
    for (const auto& n : names)
        EXPECT_EQ(CURL::IsURL(CStringAdapter<char, unsigned short>(n.name)), n.url) << n.name;
    EXPECT_FALSE(CURL::IsURL(nullptr));

    // Unlike GetUrl, this keeps the port, and an "@" in the path is left alone.
    EXPECT_EQ(CURL::WithoutUserInfo("http://u:secret@h:1/p@q"), "http://h:1/p@q");
    EXPECT_EQ(CURL::WithoutUserInfo("http://h/p@q"), "http://h/p@q");
}

TEST(HttpClientTest, BuildsRequestHeaders) {
    CHTTP http;
    char buffer[512];
    // A null path is sent as "/", and the body size 99 is ignored for GET, so no Content-Length
    // appears.
    ASSERT_TRUE(http.GetRequestHeader(nullptr, CHTTP::eGet, 99, buffer, sizeof(buffer)));
    EXPECT_EQ(std::string(buffer),
              std::string("GET / HTTP/1.1\r\nUser-Agent: ") + CHTTP::kUserAgent + "\r\n\r\n");

    // Fields are written in the order they were first set. Setting X-A again replaces its value
    // without moving it behind Authorization.
    EXPECT_TRUE(http.SetField("X-A", "1"));
    EXPECT_TRUE(http.SetBasicAuthorization("user:pass"));
    EXPECT_TRUE(http.SetField("X-A", "2"));  // keeps its place
    ASSERT_TRUE(http.GetRequestHeader("/up", CHTTP::ePost, 12, buffer, sizeof(buffer)));
    EXPECT_EQ(std::string(buffer),
              std::string("POST /up HTTP/1.1\r\nUser-Agent: ") + CHTTP::kUserAgent +
                  "\r\nX-A: 2\r\nAuthorization: Basic dXNlcjpwYXNz\r\nContent-Length: 12\r\n\r\n");
    // strlen leaves out the final zero, so a buffer of exactly this size is one byte short and
    // must be refused.
    const size_t size = std::strlen(buffer);
    EXPECT_FALSE(http.GetRequestHeader("/up", CHTTP::ePost, 12, buffer, size));
    EXPECT_TRUE(http.GetRequestHeader("/up", CHTTP::ePost, 12, buffer, size + 1));

    EXPECT_FALSE(http.GetRequestHeader("/", static_cast<CHTTP::TMethod>(3), 0, buffer, sizeof(buffer)));
    // The limit is 192 bytes of credentials, which Base64 turns into 192 / 3 * 4 = 256 characters.
    EXPECT_FALSE(http.SetBasicAuthorization(std::string(193, 'a').c_str()));
    EXPECT_TRUE(http.SetBasicAuthorization(std::string(192, 'a').c_str()));
    EXPECT_FALSE(http.SetField(nullptr, "x"));
    EXPECT_FALSE(http.SendRequest("/", CHTTP::ePut, nullptr, 0));

    // Nothing that could end a line or the request line early goes out.
    for (const char* path : {"/a b", "/a\r\nX: y", "/a\tb"})
        EXPECT_FALSE(http.GetRequestHeader(path, CHTTP::eGet, 0, buffer, sizeof(buffer))) << path;
    // The line break is judged when the header is built. One bad field blocks the whole header
    // until it is removed, after which the same client works again.
    http.SetField("X-B", "v\r\nInjected: 1");
    EXPECT_FALSE(http.GetRequestHeader("/", CHTTP::eGet, 0, buffer, sizeof(buffer)));
    http.RemoveField("X-B");
    EXPECT_TRUE(http.GetRequestHeader("/", CHTTP::eGet, 0, buffer, sizeof(buffer)));
}

TEST_F(UrlStreamTest, BodyWithLengthAndTheExactRequest) {
    CLoopbackServer server(
        "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nContent-Type: application/pdf\r\n\r\n%PDF-1.7\nxy");
    // The escaped colon is decoded before Base64 encoding, so the server must receive the encoding
    // of "u:x:p". The Host field carries the port, while the stream's file name omits it.
    CObjectPtr<IByteStream> stream = Fetch(server.Url("/doc.pdf?a=1", "u%3Ax:p@"));
    ASSERT_TRUE(stream->IsValid());
    EXPECT_TRUE(handler.errors.empty());
    EXPECT_STREQ(stream->GetFileName(), "http://127.0.0.1/doc.pdf?a=1");
    EXPECT_EQ(ReadAllText(stream), "%PDF-1.7\nxy");
    EXPECT_EQ(server.Request(), std::string("GET /doc.pdf?a=1 HTTP/1.1\r\nUser-Agent: ") + CHTTP::kUserAgent +
                                    "\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                                    "\r\nAuthorization: Basic dTp4OnA=\r\n\r\n");
}

TEST_F(UrlStreamTest, ChunkedBody) {
    CLoopbackServer server(
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\nX-Trailer: 1\r\n\r\n");
    CObjectPtr<IByteStream> stream = Fetch(server.Url("/"));
    ASSERT_TRUE(stream->IsValid());
    // The length is that of the decoded body; neither the chunk framing nor the trailer field
    // after the last chunk counts.
    EXPECT_EQ(stream->GetLength(), 5);
    EXPECT_EQ(ReadAllText(stream), "hello");
}

TEST_F(UrlStreamTest, LargeBodiesAreKeptInATemporaryFile) {
    CScratchFolder temp;
    // Pointing the temporary folder at an empty scratch folder makes each file found there one
    // that the fetch created.
    CEnvironmentValue folder("PDFTMPDIR", temp.Path().c_str());
    const auto fileCount = [&temp] {
        return std::distance(std::filesystem::directory_iterator(temp.Path()), {});
    };
    // The rows below spell out 10485760 and 10485759 as text, so they have to change together with
    // kFileBodyThreshold. A body of exactly the threshold goes to a file, one byte less stays in
    // memory. The second row still sends the full data, which shows that reading stops at the
    // declared length.
    const std::string large(CHTTP::kFileBodyThreshold, 'L');
    const struct {
        std::string answer;
        size_t size;
        long files;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 10485760\r\n\r\n" + large, large.size(), 1},
        {"HTTP/1.1 200 OK\r\nContent-Length: 10485759\r\n\r\n" + large, large.size() - 1, 0},
        // A chunked body moves into a file when it grows to the threshold.
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + ChunkedBody(large + "tail", 65536),
         large.size() + 4, 1},
    };
    for (const auto& c : cases) {
        CLoopbackServer server(c.answer);
        CObjectPtr<IByteStream> stream = Fetch(server.Url("/big"));
        ASSERT_TRUE(stream->IsValid());
        EXPECT_EQ(fileCount(), c.files) << c.size;
        const std::string body = ReadAllText(stream);
        EXPECT_EQ(body.size(), c.size);
        // For the chunked row the last five bytes are "Ltail", which span the threshold and so
        // show that the bytes after the move follow on without a gap.
        EXPECT_EQ(body.substr(c.size - 5), c.files == 1 && c.size > large.size() ? "Ltail" : "LLLLL");
        // Releasing the stream is what deletes its temporary file, so this must come before the
        // second count.
        stream = nullptr;
        EXPECT_EQ(fileCount(), 0);
    }
}

// A redirect is reported like any other status and not followed. Status 200 is an error too when
// no body can be read: with length 0, with neither a length nor chunks, or with the header cut
// off. An answer without a single byte is reported as 503.
TEST_F(UrlStreamTest, StatusesAndMalformedAnswersAreReported) {
    const struct {
        const char* answer;
        TPDFErrorCode code;
        const char* message;
    } cases[] = {
        {"HTTP/1.1 301 Moved\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 2\r\n\r\nno", kStatusError,
         "Server returned HTTP status code 301 for URL "},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", kStatusError,
         "Server returned HTTP status code 404 for URL "},
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", kStatusError,
         "Server returned HTTP status code 200 for URL "},
        {"HTTP/1.1 200 OK\r\n\r\nbody until the end", kStatusError,
         "Server returned HTTP status code 200 for URL "},
        {"", kStatusError, "Server returned HTTP status code 503 for URL "},
        {"HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", kNoStatusError, "TCP failed to send "},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n", kStatusError,
         "Server returned HTTP status code 200 for URL "},
    };
    for (const auto& c : cases) {
        CLoopbackServer server(c.answer);
        const std::string url = server.Url("/x");
        const std::string message = FailedFetch(url, c.code);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.answer << " -> " << message;
        EXPECT_NE(message.find(url), std::string::npos) << message;
    }
}

TEST_F(UrlStreamTest, NoPasswordInMessagesOrLog) {
    // The capture spans both fetches, one refused by status and one by a broken status line, since
    // the two build their messages differently.
    CLogCapture log;
    {
        CLoopbackServer server("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
        const std::string message = FailedFetch(server.Url("/x", "alice:s3cret@"), kStatusError);
        EXPECT_EQ(message, "Server returned HTTP status code 403 for URL " + server.Url("/x") + ".");
    }
    {
        CLoopbackServer server("HTTP/1.1 200\r\n\r\n");
        const std::string message = FailedFetch(server.Url("/x", "alice:s3cret@"), kNoStatusError);
        EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
    }
    for (const std::string& record : log.records)
        EXPECT_EQ(record.find("s3cret"), std::string::npos) << record;
    // The last error is global state apart from the handler and the log, so it needs a check of
    // its own.
    EXPECT_EQ(std::string(IError::GetLastErrorMessage()).find("s3cret"), std::string::npos);
}

TEST_F(UrlStreamTest, AddressesThatCouldInjectAreRefusedBeforeConnecting) {
    CTcpAddressResolver resolver("127.0.0.1", 0, CTcpAddress::eIPv4);
    CObjectPtr<CTcpListener> listener(new CTcpListener(resolver.GetAddress(), 5));
    CTcpAddress address;
    // Without blocking turned off, the Accept at the end would wait for a connection that is not
    // expected to come.
    ASSERT_TRUE(listener->GetAddress(address) && listener->SetBlocking(false));
    const std::string prefix = "http://127.0.0.1:" + std::to_string(address.GetPort());
    // The rows put a line break in the path, a blank in the path and a line break in the host. The
    // message shows them percent-encoded, CR LF as "%0D%0A", so it stays on one line itself.
    const struct {
        std::string name;
        const char* shown;
    } cases[] = {
        {prefix + "/a\r\nX-Injected: 1", "/a%0D%0AX-Injected:%201"},
        {prefix + "/a b", "/a%20b"},
        {"http://127.0.0.1\r\nX-Injected/", "127.0.0.1%0D%0AX-Injected/"},
    };
    for (const auto& c : cases) {
        const std::string message = FailedFetch(c.name, kRequestError);
        EXPECT_EQ(message.rfind("Failed to send HTTP GET request to http://", 0), 0u) << message;
        EXPECT_NE(message.find(c.shown), std::string::npos) << message;
    }
    CTcpAddress peer;
    // A connection made during the loop would still be waiting in the listener's queue, so looking
    // once at the end is enough.
    EXPECT_EQ(listener->Accept(peer), nullptr);  // nothing ever connected
}

TEST_F(UrlStreamTest, ConnectionFailureAndSilentServer) {
    int unusedPort = 0;
    {
        CLoopbackServer closed("");
        unusedPort = closed.Port();
        // This fetch gives the server the one connection its thread waits for. Leaving the block
        // then closes the listener, and its port has nobody listening for the next fetch.
        FailedFetch(closed.Url("/"), kStatusError);
    }
    EXPECT_EQ(FailedFetch("http://127.0.0.1:" + std::to_string(unusedPort) + "/", kConnectError),
              "Failed to establish TCP connection to 127.0.0.1:" + std::to_string(unusedPort) + ".");
    // 70000 is above 65535, the highest TCP port, and is reported as a failed connection.
    FailedFetch("http://127.0.0.1:70000/", kConnectError);

    // The server holds the connection open without a word, so the read time-out is what ends the
    // fetch, and its ETIMEDOUT shows up in the message.
    CURLStream::SetReadTimeout(1);
    CLoopbackServer silent("", true);
    EXPECT_EQ(FailedFetch(silent.Url("/"), kNoStatusError),
              "TCP failed to send " + silent.Url("/") + " (error code " + std::to_string(ETIMEDOUT) + ").");
}

// The blank after the code makes the difference: "HTTP/1.1 200 " is accepted, while "HTTP/1.1 200"
// without it is reported as having no status.
TEST_F(UrlStreamTest, AnEmptyReasonPhraseIsAStatusLine) {
    CLoopbackServer server("HTTP/1.1 200 \r\nContent-Length: 2\r\n\r\nok");
    CObjectPtr<IByteStream> stream = Fetch(server.Url("/"));
    ASSERT_TRUE(stream->IsValid());
    EXPECT_EQ(ReadAllText(stream), "ok");
}

// Runs the fetch on a thread of its own and waits for it at most a while,
// so that a fetch that ignores its limits fails the test instead of
// stalling it; unblock ends such a fetch.
bool FinishesWithin(std::chrono::seconds bound, const std::function<void()>& fetch,
                    const std::function<void()>& unblock) {
    std::packaged_task<void()> task(fetch);
    // The future has to be taken before the task is moved into the thread.
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    const bool inTime = done.wait_for(bound) == std::future_status::ready;
    if (!inTime) unblock();
    // The join is needed in either case, so unblock must really end the fetch or the test would
    // hang here after all. It also means that whatever the fetch wrote can be read by the caller
    // without a race.
    thread.join();
    return inTime;
}

TEST_F(UrlStreamTest, ConnectingWaitsOnlyAsLongAsAllowed) {
    // A listener whose queue is full drops further connection requests, as a
    // host that never answers would.
    CTcpAddressResolver resolver("127.0.0.1", 0, CTcpAddress::eIPv4);
    CObjectPtr<CTcpListener> listener(new CTcpListener(resolver.GetAddress(), 0));
    CTcpAddress address;
    ASSERT_TRUE(listener->GetAddress(address));
    std::vector<CObjectPtr<CTCPStream>> queued;
    // Nobody accepts, so the connections fill the queue until one attempt fails. They stay in the
    // vector because closing them could free places again.
    for (int i = 0; i < 8; ++i) {
        queued.emplace_back(new CTCPStream(address, -1, 1));
        if (!queued.back()->IsValid()) break;
    }
    // Confirms that the last attempt timed out and was not refused; otherwise the fetch below
    // would fail at once and say nothing about the connect time-out.
    ASSERT_EQ(IError::s_lastError.GetErrorCode(), static_cast<TPDFErrorCode>(ETIMEDOUT));

    CURLStream::SetConnectTimeout(1);
    const std::string url = "http://127.0.0.1:" + std::to_string(address.GetPort()) + "/";
    std::string message;
    // Should the fetch hang, dropping the listener closes the port, so that further connection
    // attempts are refused and not ignored.
    EXPECT_TRUE(FinishesWithin(
        kHangBound, [&] { message = FailedFetch(url, kConnectError); }, [&] { listener = nullptr; }));
    EXPECT_EQ(message,
              "Failed to establish TCP connection to 127.0.0.1:" + std::to_string(address.GetPort()) + ".");
}

// Answers sent a byte at a time (each read waits far less than its own
// time-out) would take about ten seconds; the fetch must end after one.
// Counts asserted: the time-out's own refusal, and the bytes of the answer
// the server wrote before the client left, fewer than the whole; the time is
// a hang bound only.
TEST_F(UrlStreamTest, AFetchEndsAtItsTimeLimit) {
    CURLStream::SetFetchTimeout(1);
    const std::string answers[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n" + std::string(200, 'x'),
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + ChunkedBody(std::string(30, 'x'), 1),
    };
    for (const std::string& answer : answers) {
        // At 50 ms a byte, about 20 bytes are out after one second, while the first header alone
        // has 40. The limit therefore strikes while the header is still being read, which gives
        // the error for a missing status.
        CLoopbackServer server(answer, false, std::chrono::milliseconds(50));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(
            FailedFetch(server.Url("/"), kNoStatusError),
            "TCP failed to send " + server.Url("/") + " (error code " + std::to_string(ETIMEDOUT) + ").");
        EXPECT_LT(std::chrono::steady_clock::now() - start, kHangBound);
        // Sent waits until the server has noticed the closed connection, so the count is final.
        EXPECT_LT(server.Sent(), answer.size());
    }
}

TEST_F(UrlStreamTest, BodiesAboveTheLimitAreRefused) {
    CURLStream::SetMaxBodySize(10);
    // Each body has 11 bytes against a limit of 10, found in three ways: by the declared length,
    // by the sum of two chunks (6 + 5) and by a single chunk of size b, which is 11.
    const char* answers[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\nhello \r\n5\r\nworld\r\n0\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nb\r\nhello world\r\n0\r\n\r\n",
    };
    for (const char* answer : answers) {
        CLoopbackServer server(answer);
        const std::string message = FailedFetch(server.Url("/x", "u:pw@"), kBodyLimitError);
        EXPECT_EQ(message, "The response to " + server.Url("/x") + " is larger than the limit of 10 bytes.");
    }
    // The limit is inclusive: a body of exactly 10 bytes is accepted.
    CLoopbackServer exact("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789");
    EXPECT_TRUE(Fetch(exact.Url("/"))->IsValid());
}

// A body that breaks off still gives a valid stream with the bytes received. In the first row "zz"
// is no hexadecimal size, in the second 3 of 9 bytes arrive, and both leave log records in this
// order. A body shorter than its Content-Length leaves none.
TEST_F(UrlStreamTest, CutAndInvalidChunksKeepWhatArrived) {
    CLogCapture log;
    const struct {
        const char* answer;
        const char* body;
        std::vector<std::string> records;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\nzz\r\n",
         "abc",
         {"Invalid chunk.", "Error while reading chunked transfer coding.", "Data left on stream close."}},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc",
         "abc",
         {"Error while reading chunked transfer coding.", "Data left on stream close."}},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nabc", "abc", {}},
    };
    for (const auto& c : cases) {
        // One capture serves all rows, so records of the row before must go before the next fetch.
        log.records.clear();
        CLoopbackServer server(c.answer);
        CObjectPtr<IByteStream> stream = Fetch(server.Url("/"));
        ASSERT_TRUE(stream->IsValid()) << c.answer;
        EXPECT_EQ(ReadAllText(stream), c.body);
        EXPECT_EQ(log.records, c.records) << c.answer;
    }
}

TEST_F(UrlStreamTest, OtherNamesOpenLocalFiles) {
    CScratchFolder folder;
    WriteText(folder / "local.pdf", "local");
    CObjectPtr<IByteStream> local = Fetch(folder / "local.pdf");
    ASSERT_TRUE(local->IsValid());
    EXPECT_EQ(ReadAllText(local), "local");
    EXPECT_TRUE(handler.errors.empty());

    // Only "http:" is fetched; "https:" names a (missing) local file.
    CLogCapture log;
    EXPECT_FALSE(Fetch("https://127.0.0.1/x")->IsValid());
    EXPECT_EQ(OnlyError().GetErrorCode(), static_cast<TPDFErrorCode>(ENOENT));
    // The missing file has left its error in the handler.
    handler.errors.clear();

    // No name is no file, never the standard input of the process.
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        // Calls Create directly because Fetch takes a std::string, which cannot be made from null.
        CObjectPtr<IByteStream> none(CURLStream::Create(name, &handler));
        EXPECT_FALSE(none->IsValid());
        EXPECT_EQ(none->GetFileName(), nullptr);
    }
}

}  // namespace
}  // namespace ZAZ
