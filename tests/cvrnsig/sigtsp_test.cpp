// The time-stamp client against a time-stamp server on 127.0.0.1
// (tests/data/cvrnsig/tsa_server.py, openssl ts behind python's
// http.server, over HTTP and HTTPS): requests as openssl ts -query reads
// them, tokens that openssl ts -verify accepts and that date a signed file
// once set into its signature, every refusal with its code and text, and the
// cache of replies.
#include "cvrnsig/sigtsp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cvrnsig/sigcms.h"
#include "cvrnsig/sighash.h"
#include "cvrnsig/sigmessage.h"
#include "radeze/bsecache.h"
#include "radeze/bsememorystream.h"
#include "sigsupport.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/signature/pdfsignatures.h"

namespace SIG {
namespace {

using Testing::Quoted;
using Testing::ReadFile;
using Testing::RunCommand;
using ZAZ::CObjectPtr;
namespace fs = std::filesystem;

constexpr TPDFErrorCode kUnauthorized = 0x80300117;
constexpr TPDFErrorCode kFailed = 0x80301018;

class CTestSession : public CSession {};

CObjectPtr<CHash> Sha256Of(const std::string& data) {
    CTestSession session;
    CObjectPtr<CHash> hash = session.CreateHash(g_szOID_OIWSEC_sha256);
    hash->AddData(data.data(), static_cast<unsigned long>(data.size()));
    return hash;
}

std::vector<unsigned char> Der(const CObjectPtr<CDataValue>& value) {
    CMessage message(0);
    EXPECT_TRUE(message.Encode(value));
    return std::vector<unsigned char>(message.GetData(), message.GetData() + message.GetLength());
}

TEST(SigTspRequestTest, RequestsAreThoseOpenSslReads) {
    const CObjectPtr<CHash> hash = Sha256Of("content");
    const std::vector<unsigned char> first = Der(new CTSPRequest(hash));
    const std::vector<unsigned char> second = Der(new CTSPRequest(hash));
    ASSERT_EQ(first.size(), 69u);
    EXPECT_EQ(Testing::ToHex(first.data(), 24),
              "30430201013031300D"
              "0609608648016503040201"
              "0500"
              "0420");
    EXPECT_EQ(Testing::ToHex(first.data() + 56, 2), "0208");
    EXPECT_EQ(Testing::ToHex(first.data() + 66, 3), "0101FF");
    // The nonce: positive, minimal, and another one each time.
    EXPECT_LT(first[58], 0x80);
    EXPECT_FALSE(first[58] == 0 && first[59] < 0x80);
    EXPECT_NE(Testing::ToHex(first.data() + 58, 8), Testing::ToHex(second.data() + 58, 8));
    // A placeholder request: SHA-256 and 32 zero octets.
    const std::vector<unsigned char> placeholder = Der(new CTSPRequest(nullptr));
    ASSERT_EQ(placeholder.size(), 69u);
    EXPECT_EQ(Testing::ToHex(placeholder.data() + 24, 32), std::string(64, '0'));

    if (!Testing::HasTool("openssl")) GTEST_SKIP() << "needs openssl";
    const Testing::CTempFolder folder("tsp-request");
    Testing::WriteFile(folder.Path() / "request.der", first.data(), first.size());
    const std::string printed =
        RunCommand("openssl ts -query -in " + Quoted(folder.Path() / "request.der") + " -text");
    const CObjectPtr<CDataValue> digest = hash->GetValue();
    const std::string digits = Testing::ToHex(digest->OnGetData(), digest->OnGetSize());
    std::string shown;
    std::istringstream lines(printed.substr(printed.find("Message data:")));
    for (std::string line; std::getline(lines, line) && line.find("Policy OID") == std::string::npos;)
        shown += Testing::HexDumpOctets(line);
    EXPECT_NE(printed.find("Version: 1"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Hash Algorithm: sha256"), std::string::npos);
    EXPECT_NE(printed.find("Certificate required: yes"), std::string::npos);
    EXPECT_NE(printed.find("Nonce: 0x" + Testing::ToHex(first.data() + 58, 8)), std::string::npos);
    EXPECT_EQ(shown, digits);
}

// The server runs for the suite, with HOME at a folder of the suite's own
// so that the cache of replies is the suite's too.
class SigTspServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_home.emplace("tsp-home");
        if (const char* home = std::getenv("HOME")) s_savedHome = home;
        setenv("HOME", s_home->Path().c_str(), 1);
        s_server.emplace("tsp-server");
        const fs::path script = fs::path(CVRN_TEST_DATA_DIR) / "cvrnsig" / "tsa_server.py";
        s_pipe = popen(
            ("exec /usr/bin/python3 " + Quoted(script) + " " + Quoted(s_server->Path()) + " >/dev/null 2>&1")
                .c_str(),
            "w");
        // The server writes its ports into a file once ready.
        for (int tries = 0; tries < 600 && s_http == 0; ++tries) {
            const std::vector<unsigned char> ready = ReadFile(s_server->Path() / "ports");
            if (!ready.empty())
                std::sscanf(reinterpret_cast<const char*>(ready.data()), "%d %d", &s_http, &s_https);
            if (s_http == 0) usleep(50000);
        }
        // The test CA joins the trusted certificates through the folder
        // OpenSSL's environment names, which every new TLS context reads.
        const fs::path trusted = s_server->Path() / "trusted";
        fs::create_directories(trusted);
        Testing::Succeeds("cp " + Quoted(s_server->Path() / "ca.pem") + " " + Quoted(trusted) +
                          " && openssl rehash " + Quoted(trusted));
        setenv("SSL_CERT_DIR", trusted.c_str(), 1);
    }
    static void TearDownTestSuite() {
        if (s_pipe != nullptr) pclose(s_pipe);
        s_server.reset();
        if (s_savedHome) setenv("HOME", s_savedHome->c_str(), 1);
        s_home.reset();
    }
    void SetUp() override {
        if (s_http == 0)
            GTEST_SKIP() << "the time-stamp server did not start (needs python3-cryptography, openssl)";
    }

    static ZAZ::CUri Uri(const std::string& route, bool tls = false, const std::string& user = "") {
        const std::string text = std::string(tls ? "https" : "http") + "://" + user +
                                 "127.0.0.1:" + std::to_string(tls ? s_https : s_http) + route;
        return ZAZ::CUri(text.c_str());
    }
    static int Requests() {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(s_server->Path()))
            count +=
                entry.path().extension() == ".der" && entry.path().stem().string().rfind("request-", 0) == 0;
        return count;
    }
    static fs::path CacheFile(const ZAZ::CUri& uri) {
        return s_home->Path() / ".calvorin" / "Caches" / "Time Stamps" / CTSPCache::GetKey(uri);
    }

    static inline std::optional<Testing::CTempFolder> s_home;
    static inline std::optional<Testing::CTempFolder> s_server;
    static inline std::optional<std::string> s_savedHome;
    static inline FILE* s_pipe = nullptr;
    static inline int s_http = 0;
    static inline int s_https = 0;
};

// A signed file opened from memory and its one signature, as the
// signature-field reader gives them.
class CSignedFile {
public:
    explicit CSignedFile(const std::vector<unsigned char>& bytes)
        : m_stream(new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size()))) {
        if (m_document.Open(m_stream.Get(), PDF::CTextString(), false))
            m_fields = PDF::PDFSIG::CSignatureField::LoadSignatures(&m_document);
    }

    PDF::PDFSIG::CSignature* Signature() {
        return m_fields.size() == 1 ? dynamic_cast<PDF::PDFSIG::CSignature*>(m_fields[0]) : nullptr;
    }

private:
    CObjectPtr<ZAZ::CMemoryStream> m_stream;
    PDF::CDocument m_document{static_cast<ZAZ::IErrorContext*>(nullptr)};
    ZAZ::CObjectArray<PDF::PDFSIG::CSignatureField*> m_fields;
};

// The file with another signature value written into the /Contents that
// lies between its byte ranges, padded with zeros to the same size.
std::vector<unsigned char> WithValue(std::vector<unsigned char> file, std::int64_t start, std::int64_t end,
                                     const std::vector<unsigned char>& value) {
    std::string digits = Testing::ToHex(value.data(), value.size());
    const auto width = static_cast<std::size_t>(end - start - 2);
    EXPECT_LE(digits.size(), width);
    digits.resize(width, '0');
    std::copy(digits.begin(), digits.end(), file.begin() + start + 1);
    return file;
}

// A token over the signature value of a signed file
// (tests/data/signatures/make_signed.py), fetched over HTTP and HTTPS,
// verifies with openssl ts -verify; set into the signature's CMS and written
// into the file, it is the token the signature reader finds, the file's
// signing date is its genTime as openssl shows it, and pdfsig still finds the
// signature valid.
TEST_F(SigTspServerTest, TokensForASignatureVerifyAndDateTheSignedFile) {
    const Testing::CTempFolder fixtures("tsp-signed");
    const fs::path script = fs::path(CVRN_TEST_DATA_DIR) / "signatures" / "make_signed.py";
    if (!Testing::Succeeds("/usr/bin/python3 " + Quoted(script) + " " + Quoted(fixtures.Path())))
        GTEST_SKIP() << "the signed files were not made (needs openssl and qpdf)";
    const std::vector<unsigned char> original = ReadFile(fixtures.Path() / "plain.pdf");
    CSignedFile unstamped(original);
    ASSERT_NE(unstamped.Signature(), nullptr);
    const std::int64_t* range = unstamped.Signature()->GetByteRange();
    ASSERT_NE(range, nullptr);
    const std::int64_t contentsStart = range[1];
    const std::int64_t contentsEnd = range[2];
    const CObjectPtr<CDataValue> cms = unstamped.Signature()->GetCMS();
    const CObjectPtr<CDataValue> signature = CSignedData::GetSignature(CCMS::GetSignedData(cms));
    ASSERT_NE(signature, nullptr);
    const std::string value(static_cast<const char*>(signature->OnGetData()), signature->OnGetSize());
    Testing::WriteFile(fixtures.Path() / "value.bin", value.data(), value.size());
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "https" : "http");
        const CObjectPtr<CDataValue> response = CTSPCache::GetResponse(Sha256Of(value), Uri("/ok", tls));
        ASSERT_NE(response, nullptr) << ZAZ::IError::s_lastError.GetErrorCode() << " "
                                     << Testing::LastErrorText();
        const CObjectPtr<CDataValue> token = response->OnGetAt(1);
        const std::vector<unsigned char> der = Der(token);
        Testing::WriteFile(fixtures.Path() / "token.der", der.data(), der.size());
        const std::string verified =
            RunCommand("openssl ts -verify -data " + Quoted(fixtures.Path() / "value.bin") + " -in " +
                       Quoted(fixtures.Path() / "token.der") + " -token_in -CAfile " +
                       Quoted(s_server->Path() / "ca.pem") + " 2>&1");
        EXPECT_NE(verified.find("Verification: OK"), std::string::npos) << verified;

        ASSERT_TRUE(CCMS::SetTimeStamp(cms, token));
        const std::vector<unsigned char> bytes = WithValue(original, contentsStart, contentsEnd, Der(cms));
        CSignedFile stamped(bytes);
        ASSERT_NE(stamped.Signature(), nullptr);
        EXPECT_EQ(Der(stamped.Signature()->GetTimestampCms()), der);
        ZAZ::CDate date;
        bool fromTimeStamp = false;
        ASSERT_TRUE(stamped.Signature()->GetDate(date, &fromTimeStamp));
        EXPECT_TRUE(fromTimeStamp);
        const std::string shown =
            RunCommand("openssl ts -reply -in " + Quoted(fixtures.Path() / "token.der") + " -token_in -text");
        EXPECT_NE(shown.find("Time stamp: " + Testing::OpenSslDate(date) + "\n"), std::string::npos) << shown;

        // pdfsig shows the signing-time attribute, never a token's time.
        if (!Testing::HasTool("pdfsig")) continue;
        Testing::WriteFile(fixtures.Path() / "stamped.pdf", bytes.data(), bytes.size());
        const std::string checked = RunCommand("pdfsig -nocert " + Quoted(fixtures.Path() / "stamped.pdf"));
        EXPECT_NE(checked.find("Signature Validation: Signature is Valid."), std::string::npos) << checked;
    }
}

TEST_F(SigTspServerTest, RefusedRepliesGiveTheirCodeAndText) {
    const struct {
        const char* route;
        TPDFErrorCode code;
        std::string text;
    } cases[] = {
        {"/status2", kFailed, "Invalid response returned by time-stamp server. Error 'bad request'."},
        {"/status2-bare", kFailed, "Invalid response returned by time-stamp server. Error status 2."},
        {"/status1", kFailed, "Invalid response returned by time-stamp server. Error status 1."},
        {"/expired", kFailed,
         "Invalid response returned by time-stamp server. The time-stamp signing certificate is not time "
         "valid."},
        // A granted reply that does not answer the request.
        {"/other-imprint", kFailed, "Invalid response returned by time-stamp server."},
        {"/other-nonce", kFailed, "Invalid response returned by time-stamp server."},
        {"/no-eku", kFailed, "Invalid response returned by time-stamp server."},
        {"/garbage", kFailed, "Invalid response returned by time-stamp server. Unable to read time-stamp."},
        {"/empty", kFailed, "Failed to decode response of time-stamp server."},
        {"/401", kUnauthorized,
         "Failed to get response from time-stamp server. Server returned HTTP status code 401"},
        {"/402", kUnauthorized,
         "Failed to get response from time-stamp server. Server returned HTTP status code 402"},
        {"/500", kFailed,
         "Failed to get response from time-stamp server. Server returned HTTP status code 500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        EXPECT_EQ(CTSPCache::GetResponse(Sha256Of("data"), Uri(c.route)), nullptr);
        EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), c.code);
        EXPECT_EQ(Testing::LastErrorText().substr(0, c.text.size()), c.text);
    }
    // User information reaches the server, never an error text.
    EXPECT_EQ(CTSPCache::GetResponse(Sha256Of("data"), Uri("/401", false, "user:secret@")), nullptr);
    EXPECT_EQ(Testing::LastErrorText().find("secret"), std::string::npos) << Testing::LastErrorText();
    EXPECT_NE(Testing::LastErrorText().find("http://127.0.0.1:"), std::string::npos);
    EXPECT_EQ(CTSPCache::GetKey(Uri("/", false, "user:secret@")), CTSPCache::GetKey(Uri("/")));
}

// A reply that does not end where its length says is refused, with a hash
// and without, and never kept: the next call asks the server again.
TEST_F(SigTspServerTest, RepliesOfAnotherLengthThanTheirsAreRefusedAndNotKept) {
    ASSERT_TRUE(CTSPCache::Clear());
    const std::string refused = "Invalid response returned by time-stamp server.";
    for (const char* route : {"/truncated", "/padded"}) {
        SCOPED_TRACE(route);
        const ZAZ::CUri uri = Uri(route);
        const int before = Requests();
        EXPECT_EQ(CTSPCache::GetResponse(Sha256Of("data"), uri), nullptr);
        EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), kFailed);
        EXPECT_EQ(Testing::LastErrorText().substr(0, refused.size()), refused);
        EXPECT_EQ(CTSPCache::GetResponse(nullptr, uri), nullptr);
        EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), kFailed);
        EXPECT_FALSE(fs::exists(CacheFile(uri)));
        EXPECT_EQ(CTSPCache::GetResponse(nullptr, uri), nullptr);
        EXPECT_EQ(Requests(), before + 3);
    }
    // A kept reply cut short since is not used either.
    const ZAZ::CUri uri = Uri("/ok?cut");
    ASSERT_NE(CTSPCache::GetResponse(nullptr, uri), nullptr);
    std::vector<unsigned char> entry = ReadFile(CacheFile(uri));
    entry.resize(entry.size() - 40);
    Testing::WriteFile(CacheFile(uri), entry.data(), entry.size());
    const int before = Requests();
    EXPECT_NE(CTSPCache::GetResponse(nullptr, uri), nullptr);
    EXPECT_EQ(Requests(), before + 1);
}

TEST_F(SigTspServerTest, RepliesAreKeptADay) {
    ASSERT_TRUE(CTSPCache::Clear());
    const ZAZ::CUri uri = Uri("/ok?kept");
    // Without a hash: asked once, then answered from the cache.
    const int before = Requests();
    ASSERT_NE(CTSPCache::GetResponse(nullptr, uri), nullptr) << Testing::LastErrorText();
    ASSERT_TRUE(fs::exists(CacheFile(uri)));
    EXPECT_NE(CTSPCache::GetResponse(nullptr, uri), nullptr);
    EXPECT_EQ(Requests(), before + 1);
    // A call with a hash always asks.
    EXPECT_NE(CTSPCache::GetResponse(Sha256Of("data"), uri), nullptr);
    EXPECT_EQ(Requests(), before + 2);
    // An entry stored more than a day ago, or damaged, is not used.
    std::vector<unsigned char> entry = ReadFile(CacheFile(uri));
    const std::string old = "20000101000000Z";
    std::copy(old.begin(), old.end(), entry.begin());
    Testing::WriteFile(CacheFile(uri), entry.data(), entry.size());
    EXPECT_NE(CTSPCache::GetResponse(nullptr, uri), nullptr);
    EXPECT_EQ(Requests(), before + 3);
    entry = ReadFile(CacheFile(uri));
    entry.back() ^= 0xFF;
    Testing::WriteFile(CacheFile(uri), entry.data(), entry.size());
    EXPECT_NE(CTSPCache::GetResponse(nullptr, uri), nullptr);
    EXPECT_EQ(Requests(), before + 4);
}

TEST_F(SigTspServerTest, AnEntryIsReplacedOnlyByAReplyOfAnotherSize) {
    const ZAZ::CUri uri = Uri("/ok?sizes");
    ASSERT_NE(CTSPCache::GetResponse(nullptr, uri), nullptr);
    ZAZ::CFileCache<true> cache("Time Stamps");
    const ZAZ::CTimeDiff day(CTSPCache::kMaxAgeSeconds);
    auto kept = [&] {
        const CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream =
            cache.Get(CTSPCache::GetKey(uri).c_str(), &day);
        return stream != nullptr ? stream->GetLength() : -1;
    };
    const long long size = kept();
    ASSERT_GT(size, 0);
    // The reply padded (its decoding stops at its end): a new reply within a
    // fortieth of the padded size keeps the entry, one further off replaces it.
    for (const long long padding : {size / 80, size / 20}) {
        SCOPED_TRACE(padding);
        std::vector<unsigned char> entry = ReadFile(CacheFile(uri));
        entry.erase(entry.begin(),
                    entry.begin() + static_cast<long>(entry.size() - static_cast<std::size_t>(size)));
        entry.resize(entry.size() + static_cast<std::size_t>(padding));
        ASSERT_TRUE(cache.Add(CTSPCache::GetKey(uri).c_str(), entry.data(), entry.size()));
        ASSERT_NE(CTSPCache::GetResponse(Sha256Of("data"), uri), nullptr);
        if (padding < size / 40)
            EXPECT_EQ(kept(), size + padding);
        else
            EXPECT_NEAR(kept(), size, 2);  // the new reply's nonce and serial may differ in length
    }
}

TEST(SigTspCacheTest, KeysNameOneServerEach) {
    EXPECT_EQ(CTSPCache::GetKey(ZAZ::CUri("a:b/c.d")).substr(0, 8), "a_b_c.d_");
    EXPECT_EQ(CTSPCache::GetKey(ZAZ::CUri("a:b/c.d")).size(), 8u + 8u + 4u);
    EXPECT_NE(CTSPCache::GetKey(ZAZ::CUri("https://tsa/x-y")),
              CTSPCache::GetKey(ZAZ::CUri("https://tsa/x_y")));
    EXPECT_NE(CTSPCache::GetKey(ZAZ::CUri("http://tsa/")), CTSPCache::GetKey(ZAZ::CUri("https://tsa/")));
    EXPECT_EQ(CTSPCache::GetKey(ZAZ::CUri("https://tsa/\xC3\xA9")).substr(0, 14), "https___tsa___");
    EXPECT_EQ(CTSPCache::GetKey(ZAZ::CUri(("https://tsa/" + std::string(1008, 'a')).c_str())), "");
    EXPECT_NE(CTSPCache::GetKey(ZAZ::CUri(("https://tsa/" + std::string(1007, 'a')).c_str())), "");
}

}  // namespace
}  // namespace SIG
