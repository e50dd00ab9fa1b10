// Persistent connections and range streams against a python3 HTTP server
// (plain and TLS, with H2's test CA) and a scripted CONNECT proxy, all on
// 127.0.0.1 with ports chosen at run time (tests/data/http).
#include "radeze/bsehttpconnection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "peerprocess.h"
#include "radeze/bsememorystream.h"

namespace ZAZ {
namespace {

namespace fs = std::filesystem;
using Testing::CPeer;

const fs::path kData = fs::path(CVRN_TEST_DATA_DIR);

// Binary mode keeps the bytes unchanged, since the result is compared byte for byte with streamed
// data.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Reads the file afresh on every call, so a caller sees the lines written so far. A missing file
// gives an empty list.
std::vector<std::string> Lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

std::string LastMessage() {
    return IError::GetLastErrorMessage();
}

// A server or proxy script with its own log; its port.
struct CScript {
    CScript(const std::vector<std::string>& arguments, const fs::path& log) : log(log) {
        // Removed before the script starts, so that counts taken from the log cover this script
        // alone.
        fs::remove(log);
        peer = std::make_unique<CPeer>(arguments);
        // The script prints its port as its first line. Text that is not a number gives 0, which
        // the check below reports as a script that did not start.
        port = std::atoi(peer->ReadLine().c_str());
        EXPECT_GT(port, 0);
    }
    // The user part has to bring its own "@", as in "user:pass@", because it is put straight in
    // front of the address.
    std::string Url(const std::string& scheme, const std::string& path, const std::string& user = "") const {
        return scheme + "://" + user + "127.0.0.1:" + std::to_string(port) + path;
    }
    int Connections() const {
        int count = 0;
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test; its bool result adds 0 or 1.
        for (const std::string& line : Lines(log)) count += line.rfind("CONNECTION", 0) == 0;
        return count;
    }
    // The request lines (connection number stripped).
    std::vector<std::string> Requests() const {
        std::vector<std::string> requests;
        for (const std::string& line : Lines(log))
            if (line.rfind("CONNECTION", 0) != 0) requests.push_back(line.substr(line.find(' ') + 1));
        return requests;
    }

    std::unique_ptr<CPeer> peer;
    fs::path log;
    int port = 0;
};

// Builds the certificates and served files once for the whole suite, in a temporary directory
// shared through static members. Tests start their own servers and proxies, whose logs go into the
// same directory.
class HttpConnectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test programs that run at the same time out of each other's
        // directory.
        s_root = fs::temp_directory_path() / ("cvrn-http-" + std::to_string(getpid()));
        fs::create_directories(s_root / "files");
        const std::string certs =
            "sh " + (kData / "tls" / "make-certs.sh").string() + " " + (s_root / "certs").string();
        // A failed assertion returns from this function at once, so the steps after it do not run
        // and the files they would create are absent.
        ASSERT_EQ(std::system(certs.c_str()), 0);
        const std::string large =
            "python3 " + (kData / ".." / ".." / "bench" / "zidive" / "make_large_pdf.py").string() + " " +
            (kData / "producers" / "latex.pdf").string() + " " + s_root.string() + " 760 >/dev/null";
        ASSERT_EQ(std::system(large.c_str()), 0);
        // Moved into the directory that the servers are told to serve. The certificates and logs
        // stay outside it.
        fs::rename(s_root / "large.pdf", s_root / "files" / "large.pdf");
        std::string data(300000, '\0');
        // The pattern repeats every 251 bytes, which does not divide the block sizes used below.
        // Byte 60000, for instance, has the value 11 and not 0, so a block delivered for the wrong
        // offset is noticed.
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a server reads it.
        std::ofstream(s_root / "files" / "300k.bin", std::ios::binary) << data;
        s_small = data;
    }
    static void TearDownTestSuite() { fs::remove_all(s_root); }

    // The counter gives each script its own log, even when one test runs several servers.
    static fs::path NewLog() { return s_root / ("peer-" + std::to_string(++s_logs) + ".log"); }

    static std::unique_ptr<CScript> Server(bool tls = false) {
        const fs::path log = NewLog();
        std::vector<std::string> arguments = {"python3", (kData / "http" / "range_server.py").string(),
                                              (s_root / "files").string(), log.string()};
        // The certificate and key are extra arguments at the end; without them the same script
        // serves plain HTTP.
        if (tls) {
            arguments.push_back((s_root / "certs" / "address.pem").string());
            arguments.push_back((s_root / "certs" / "address.key").string());
        }
        return std::make_unique<CScript>(arguments, log);
    }
    static std::unique_ptr<CScript> Proxy(const std::string& credentials = "") {
        const fs::path log = NewLog();
        std::vector<std::string> arguments = {"python3", (kData / "http" / "connect_proxy.py").string(),
                                              log.string()};
        if (!credentials.empty()) arguments.push_back(credentials);
        return std::make_unique<CScript>(arguments, log);
    }
    // A connection whose TLS context trusts the test CA.
    static void TrustTestCa(CHttpPersistentConnection& connection) {
        CObjectPtr<CSslContext> context(new CSslContext(eSslModeClient));
        const std::string ca = (s_root / "certs" / "ca.pem").string();
        // Widens the path byte by byte into 16-bit units, so the temporary directory's path has to
        // be plain ASCII.
        const std::u16string path(ca.begin(), ca.end());
        // ASSERT_TRUE returns from the function without a value, which is why this helper returns
        // void. After a failure the connection keeps the context it had.
        ASSERT_TRUE(context->AddVerifyFile(reinterpret_cast<const unsigned short*>(path.c_str())));
        connection.SetSslContext(context);
    }
    static std::string ReadAllOf(IByteStream* stream) {
        std::string text;
        unsigned char piece[4096];
        // Stops at the end of the stream and also on a negative result, so a read error shows up
        // as a text that is too short. Callers notice it by comparing the whole content.
        for (long got; (got = stream->Read2(piece, sizeof(piece))) > 0;)
            text.append(reinterpret_cast<char*>(piece), got);
        return text;
    }

    static inline fs::path s_root;
    static inline std::string s_small;
    static inline int s_logs = 0;
};

TEST_F(HttpConnectionTest, RequestsToOneOriginShareOneConnection) {
    auto server = Server();
    CHttpPersistentConnection connection(nullptr, 20);
    for (int i = 0; i < 3; ++i) {
        CObjectPtr<IByteStream> body =
            connection.GET(CUri(server->Url("http", "/files/300k.bin").c_str()), nullptr, nullptr, -1);
        ASSERT_TRUE(body) << LastMessage();
        // The body is read to its end before the next request, which leaves the connection free to
        // be used again.
        EXPECT_EQ(ReadAllOf(body), s_small);
    }
    EXPECT_EQ(server->Connections(), 1);
    // A second server has another port and is therefore another origin, so the connection object
    // has to open a connection to it.
    auto other = Server();
    EXPECT_TRUE(connection.GET(CUri(other->Url("http", "/status/201").c_str()), nullptr, nullptr, -1));
    EXPECT_EQ(other->Connections(), 1);
}

TEST_F(HttpConnectionTest, RefusedTargetsSendNothing) {
    CHttpPersistentConnection connection(nullptr, 20);
    // One target without a scheme, one with a scheme that is not HTTP, and one with a single slash
    // and so no host.
    for (const char* target : {"/no/scheme", "ftp://127.0.0.1/x", "http:/no/authority"}) {
        CHttpRequest request;
        request.SetMethod(CHttpRequest::eGet);
        request.GetTarget() = CUri(target);
        CHttpResponse response;
        EXPECT_FALSE(connection.Request(request, response)) << target;
        // The refusal shows only in the return value: the last error stays at code 0.
        EXPECT_EQ(IError::s_lastError.GetErrorCode(), 0u) << target;
    }
    const CUri socks("socks5://127.0.0.1:1080");
    EXPECT_FALSE(connection.SetProxy(&socks));
    EXPECT_FALSE(connection.GET(CUri("http://127.0.0.1:1/"), nullptr, new CMemoryStream(), 0));
    EXPECT_EQ(IError::s_lastError.GetErrorCode(), 0x80300052u);
    // A user name of 2000 characters makes the credentials too long, which is reported as a format
    // error before anything else about the target matters.
    const std::string longUser = "http://" + std::string(2000, 'u') + ":p@127.0.0.1:1/";
    EXPECT_FALSE(connection.GET(CUri(longUser.c_str()), nullptr, nullptr, -1));
    EXPECT_EQ(IError::s_lastError.GetErrorCode(), 0x80300022u);
}

TEST_F(HttpConnectionTest, StatusesRedirectsAndTheirLimits) {
    auto server = Server();
    auto tls = Server(true);
    CHttpPersistentConnection connection(nullptr, 20);
    TrustTestCa(connection);
    const std::string file = server->Url("http", "/files/300k.bin");
    for (const int code : {301, 302, 303, 307, 308}) {
        // The server script takes the text after "?" as the place to redirect to, so redirects can
        // be nested inside one URL.
        const std::string hop = server->Url("http", "/redirect/" + std::to_string(code) + "?" + file);
        CObjectPtr<IByteStream> body = connection.GET(CUri(hop.c_str()), nullptr, nullptr, -1);
        ASSERT_TRUE(body) << code << ": " << LastMessage();
        EXPECT_EQ(ReadAllOf(body), s_small);
    }
    // Across schemes: to the TLS server (its certificate names 127.0.0.1)
    // by a relative reference resolved there.
    const std::string toTls =
        server->Url("http", "/redirect/302?" + tls->Url("https", "/redirect/302?/auth"));
    EXPECT_FALSE(connection.GET(CUri(toTls.c_str()), nullptr, nullptr, -1));
    EXPECT_EQ(LastMessage(),
              "Server returned HTTP status code 401 for URL " + tls->Url("https", "/auth") + ".");

    // This 302 is not followed but reported like a failing status, with its code and URL.
    EXPECT_FALSE(connection.GET(CUri(server->Url("http", "/status/302").c_str()), nullptr, nullptr, -1));
    EXPECT_EQ(LastMessage(),
              "Server returned HTTP status code 302 for URL " + server->Url("http", "/status/302") + ".");
    EXPECT_TRUE(connection.GET(CUri(server->Url("http", "/status/201").c_str()), nullptr, nullptr, -1));

    std::string chain = file;
    // Each pass wraps the URL in one more redirect, so the file lies behind eleven of them. That
    // is more than the default limit allows.
    for (int i = 0; i < 11; ++i) chain = server->Url("http", "/redirect/307?" + chain);
    EXPECT_FALSE(connection.GET(CUri(chain.c_str()), nullptr, nullptr, -1));
    EXPECT_EQ(IError::s_lastError.GetErrorCode(), 0x80300023u);
    // With a limit of 0 the first redirect is already one too many and gives the same error code.
    connection.SetMaxRedirects(0);
    EXPECT_FALSE(
        connection.GET(CUri(server->Url("http", "/redirect/302?" + file).c_str()), nullptr, nullptr, -1));
    EXPECT_EQ(IError::s_lastError.GetErrorCode(), 0x80300023u);
    // Taken before the next call, to show that a negative limit refuses the request without
    // sending anything to the server.
    const std::size_t sent = server->Requests().size();
    connection.SetMaxRedirects(-1);
    EXPECT_FALSE(connection.GET(CUri(file.c_str()), nullptr, nullptr, -1));
    EXPECT_EQ(server->Requests().size(), sent);
}

// Credentials go with a redirect only to the same scheme, host and port.
TEST_F(HttpConnectionTest, CredentialsStayWithTheirOrigin) {
    auto server = Server();
    auto other = Server();
    auto tls = Server(true);
    CHttpPersistentConnection connection(nullptr, 20);
    TrustTestCa(connection);
    // The cookie counts as a credential like the user part of the URL, so it too has to be dropped
    // when the origin changes.
    CStringMap<char*> fields;
    fields.AddEntry("Cookie", "session=1");
    fields.AddEntry("X-Trace", "on");

    const std::string sameOrigin = server->Url("http", "/redirect/302?/auth", "user:pass@");
    CObjectPtr<IByteStream> body = connection.GET(CUri(sameOrigin.c_str()), &fields, nullptr, -1);
    ASSERT_TRUE(body) << LastMessage();
    EXPECT_EQ(ReadAllOf(body), "welcome");
    // A logged request holds the method, path, range, authorization and cookie, with "-" for a
    // field that was absent. Here the redirect stays on the same origin, so both credentials
    // arrive.
    EXPECT_EQ(server->Requests().back(), "GET /auth - Basic_dXNlcjpwYXNz session=1");

    struct Case {
        const char* name;
        std::string target;
        // The server that gets the redirected request, whose log is therefore the one to check.
        CScript* receiver;
    };
    // The second row reaches the same server on the same port under the name localhost. Origins
    // are compared by host name, so this still counts as another host.
    const Case elsewhere[] = {
        {"another port", other->Url("http", "/auth"), other.get()},
        {"another host", "http://localhost:" + std::to_string(server->port) + "/auth", server.get()},
    };
    for (const Case& c : elsewhere) {
        const std::string hop = server->Url("http", "/redirect/302?" + c.target, "user:pass@");
        EXPECT_FALSE(connection.GET(CUri(hop.c_str()), &fields, nullptr, -1)) << c.name;
        EXPECT_NE(LastMessage().find("401 for URL"), std::string::npos) << c.name;
        // The message quotes a URL, and the user part must not show up in it.
        EXPECT_EQ(LastMessage().find("user"), std::string::npos) << c.name;
        EXPECT_EQ(c.receiver->Requests().back(), "GET /auth - - -") << c.name;
    }

    // From TLS to plain http on the same host and port of another scheme.
    const std::string downgrade =
        tls->Url("https", "/redirect/302?" + other->Url("http", "/auth"), "user:pass@");
    EXPECT_FALSE(connection.GET(CUri(downgrade.c_str()), &fields, nullptr, -1));
    EXPECT_EQ(other->Requests().back(), "GET /auth - - -");
}

TEST_F(HttpConnectionTest, ProxiesPlainAndTunnelled) {
    auto server = Server();
    auto tls = Server(true);
    auto proxy = Proxy("pu:pp");
    // The user part of the proxy's own URL supplies the credentials for the proxy.
    const CUri proxyUri(proxy->Url("http", "", "pu:pp@").c_str());
    CHttpPersistentConnection connection(&proxyUri, 20);
    TrustTestCa(connection);

    // The https request goes first, so the plain request after it has to leave the tunnel and
    // address the proxy directly.
    CObjectPtr<IByteStream> body =
        connection.GET(CUri(tls->Url("https", "/files/300k.bin").c_str()), nullptr, nullptr, -1);
    ASSERT_TRUE(body) << LastMessage();
    EXPECT_EQ(ReadAllOf(body), s_small);
    body = connection.GET(CUri(server->Url("http", "/files/300k.bin").c_str()), nullptr, nullptr, -1);
    ASSERT_TRUE(body) << LastMessage();
    EXPECT_EQ(ReadAllOf(body), s_small);

    const std::vector<std::string> seen = Lines(proxy->log);
    // One line per request: the proxy sees a CONNECT for the tunnel but not the GET inside it.
    ASSERT_EQ(seen.size(), 2u);
    // Through the tunnel the proxy learns only the host and port. For plain http it gets the full
    // URL in the request line, as checked next.
    EXPECT_EQ(seen[0], "CONNECT 127.0.0.1:" + std::to_string(tls->port) + " Basic_cHU6cHA=");
    // After the TLS request, the plain one still carries the proxy's field.
    EXPECT_EQ(seen[1], "GET " + server->Url("http", "/files/300k.bin") + " Basic_cHU6cHA=");

    const CUri anonymous(proxy->Url("http", "").c_str());
    // Replaces the proxy on a connection already in use. The new URL has no user part, so the
    // earlier credentials must not be sent again, and the proxy logs "-".
    EXPECT_TRUE(connection.SetProxy(&anonymous));
    EXPECT_FALSE(connection.GET(CUri(server->Url("http", "/files/300k.bin").c_str()), nullptr, nullptr, -1));
    EXPECT_EQ(Lines(proxy->log).back(), "GET " + server->Url("http", "/files/300k.bin") + " -");
}

TEST_F(HttpConnectionTest, RouteChoiceByLengthAndRanges) {
    auto server = Server();
    CHttpPersistentConnection connection(nullptr, 20);
    const CUri small(server->Url("http", "/files/300k.bin").c_str());
    struct Case {
        long long blockSize;
        bool ranged;
    };
    // The file of 300000 bytes is exactly five blocks of 60000, which is enough for range
    // requests. Five blocks of 60001 would need 300005 bytes, so that file is fetched whole.
    for (const Case& c : {Case{60000, true}, Case{60001, false}}) {
        CObjectPtr<CMemoryStream> cache(new CMemoryStream());
        CObjectPtr<IByteStream> stream = connection.GET(small, nullptr, cache, c.blockSize);
        ASSERT_TRUE(stream) << LastMessage();
        // A whole download returns the cache itself as the stream, while a ranged one returns a
        // different object that fills the cache on demand.
        EXPECT_EQ(stream.Get() == static_cast<IByteStream*>(cache.Get()), !c.ranged) << c.blockSize;
        EXPECT_EQ(stream->GetLength(), 300000);
    }
    CObjectPtr<CMemoryStream> cache(new CMemoryStream());
    // Without a stated length the number of blocks cannot be worked out, but the content must
    // still arrive complete, although blocks of 1000 bytes would be small enough for ranges.
    CObjectPtr<IByteStream> unknown =
        connection.GET(CUri(server->Url("http", "/nolength/300k.bin").c_str()), nullptr, cache, 1000);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(ReadAllOf(unknown), s_small);
}

TEST_F(HttpConnectionTest, RangeStreamFetchesOnlyTheBlocksItReads) {
    auto server = Server();
    CHttpPersistentConnection connection(nullptr, 20);
    CObjectPtr<IByteStream> stream = connection.GET(CUri(server->Url("http", "/files/300k.bin").c_str()),
                                                    nullptr, new CMemoryStream(), 60000);
    ASSERT_TRUE(stream);
    // Offset 299990 lies in the fifth block, so reading 10 bytes there fetches bytes 240000 to
    // 299999 and nothing before them.
    ASSERT_TRUE(stream->Seek(299990));
    unsigned char tail[10];
    EXPECT_EQ(stream->Read(tail, 10), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tail), 10), s_small.substr(299990));
    // Reads the same place again. The block is in the cache by now, so the GET count checked below
    // stays at 1.
    ASSERT_TRUE(stream->Seek(299990));
    EXPECT_EQ(stream->Read(tail, 10), 10u);
    std::vector<std::string> requests = server->Requests();
    EXPECT_EQ(requests.back(), "GET /files/300k.bin bytes=240000-299999 - -");
    EXPECT_EQ(
        std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.rfind("GET", 0) == 0; }),
        1);

    // Reading 150000 bytes from the start touches the blocks at 0, 60000 and 120000, which makes
    // three further requests. The last of them is fetched whole although only half of it is
    // needed.
    ASSERT_TRUE(stream->Seek(0));
    std::string head(150000, '\0');
    EXPECT_EQ(stream->Read(reinterpret_cast<unsigned char*>(head.data()), 150000), 150000u);
    EXPECT_EQ(head, s_small.substr(0, 150000));
    EXPECT_EQ(server->Requests().size(), requests.size() + 3);
    // Seeking to the very end is allowed; reading there gives 0 bytes. Writing also gives 0, since
    // the stream is for reading only.
    ASSERT_TRUE(stream->Seek(300000));
    EXPECT_EQ(stream->Read(tail, 10), 0u);
    EXPECT_EQ(stream->Write(tail, 1), 0u);
    EXPECT_EQ(server->Connections(), 1);
}

TEST_F(HttpConnectionTest, RandomReadsOfALargePdfOverTls) {
    auto server = Server(true);
    CHttpPersistentConnection connection(nullptr, 20);
    TrustTestCa(connection);
    const std::string original = ReadFile(s_root / "files" / "large.pdf");
    constexpr long long kBlock = 65536;
    CObjectPtr<IByteStream> stream = connection.GET(CUri(server->Url("https", "/files/large.pdf").c_str()),
                                                    nullptr, new CMemoryStream(), kBlock);
    ASSERT_TRUE(stream) << LastMessage();
    ASSERT_EQ(stream->GetLength(), static_cast<long long>(original.size()));

    // The fixed seed gives the same sequence of reads on every run, so a failure can be repeated.
    std::mt19937_64 random(20261219);
    std::set<long long> touched;
    std::string piece;
    for (int i = 0; i < 10000; ++i) {
        const long long at = static_cast<long long>(random() % original.size());
        // Between 1 and 3000 bytes, cut off at the end of the file. The start is always below the
        // file size, so the count is never 0.
        const long long count = std::min<long long>(1 + random() % 3000, original.size() - at);
        // Clears the text left from the previous pass, so that stale bytes cannot pass for a
        // successful read.
        piece.assign(count, '\0');
        ASSERT_TRUE(stream->Seek(at));
        ASSERT_EQ(stream->Read(reinterpret_cast<unsigned char*>(piece.data()), count),
                  static_cast<unsigned long>(count));
        ASSERT_EQ(piece, original.substr(at, count)) << at;
        // Notes the blocks from the first to the last byte read. With blocks of 65536, reading 10
        // bytes at 65530 touches blocks 0 and 1. The set holds a block once however often it is
        // read.
        for (long long block = at / kBlock; block <= (at + count - 1) / kBlock; ++block)
            touched.insert(block);
    }
    EXPECT_EQ(server->Connections(), 1);
    const std::vector<std::string> requests = server->Requests();
    // Equality proves both that no block was fetched twice and that no block was fetched without
    // being read.
    EXPECT_EQ(requests.size(), touched.size() + 1);  // the HEAD, then one GET per block

    // The whole file, assembled from the stream, passes the oracle.
    const fs::path copy = s_root / "assembled.pdf";
    ASSERT_TRUE(stream->Seek(0));
    // The temporary file stream closes here, before the copy is read back and handed to qpdf.
    std::ofstream(copy, std::ios::binary) << ReadAllOf(stream);
    EXPECT_EQ(ReadFile(copy), original);
    EXPECT_EQ(std::system(("qpdf --check " + copy.string() + " >/dev/null").c_str()), 0);
}

TEST_F(HttpConnectionTest, LyingRangeAnswersNeverBecomeBytes) {
    auto server = Server();
    struct Case {
        const char* kind;
        TPDFErrorCode code;
        // Tells a lie that does no harm from one that must be refused: surplus bytes can be cut
        // off, but a wrong total or a short answer leaves the content in doubt.
        bool reads;  // true bytes come back despite the lie
    };
    const Case cases[] = {
        {"total", 0x80300022, false}, {"long", 0, true},           {"short", 0x80300022, false},
        {"whole", 0x80300020, false}, {"past", 0x80300022, false},
    };
    for (const Case& c : cases) {
        // A fresh connection and cache for each kind, so that blocks and errors from one kind
        // cannot affect the next.
        CHttpPersistentConnection connection(nullptr, 20);
        const std::string url = server->Url("http", std::string("/lie/") + c.kind + "/300k.bin");
        CObjectPtr<IByteStream> stream =
            connection.GET(CUri(url.c_str()), nullptr, new CMemoryStream(), 60000);
        // Opening the stream succeeds for every kind; the false answers come into play when a
        // block is read.
        ASSERT_TRUE(stream) << c.kind;
        // Two different blocks, so the second read also shows how the stream behaves after the
        // first was refused.
        for (const long long at : {60000ll, 120000ll}) {
            ASSERT_TRUE(stream->Seek(at));
            std::string piece(1000, '\0');
            const unsigned long got = stream->Read(reinterpret_cast<unsigned char*>(piece.data()), 1000);
            if (c.reads) {
                EXPECT_EQ(got, 1000u) << c.kind;
                EXPECT_EQ(piece, s_small.substr(at, 1000)) << c.kind;
            } else {
                // A refused answer yields 0 bytes, just as the end of the stream does, so the
                // error code is needed to tell the two apart.
                EXPECT_EQ(got, 0u) << c.kind;
                EXPECT_EQ(IError::s_lastError.GetErrorCode(), c.code) << c.kind << ": " << LastMessage();
            }
        }
    }
}

}  // namespace
}  // namespace ZAZ
