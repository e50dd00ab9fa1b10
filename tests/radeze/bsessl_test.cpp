// TLS sessions against peers that nobody here wrote: a python3 ssl echo
// server and the openssl command-line server and client, all on 127.0.0.1
// with ports chosen at run time, with certificates made afresh by
// tests/data/tls/make-certs.sh.
#include "radeze/bsessl.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "peerprocess.h"

namespace ZAZ {
namespace {

namespace fs = std::filesystem;
using Testing::CPeer;

// Passes a UTF-16 literal on as the unsigned short units the tested functions take. Nothing is
// copied, so the result is good only as long as the text it points into.
const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// Narrows each 16-bit unit to a char, so comparing the result with a plain literal holds for ASCII
// texts only. A FormatMessage result of 0 gives an empty string, which is why an error without a
// text compares equal to "".
std::string Message(IError* error) {
    unsigned short text[512] = {};
    if (error->FormatMessage(text, 512) == 0) return "";
    std::string out;
    for (const unsigned short* unit = text; *unit; ++unit) out += static_cast<char>(*unit);
    return out;
}

// The last error is shared state that later calls replace, so the code has to be read straight
// after the call under test.
TPDFErrorCode LastCode() {
    return IError::s_lastError.GetErrorCode();
}

CObjectPtr<CTCPStream> Connect(int port) {
    CTcpAddressResolver resolver("127.0.0.1", port, CTcpAddress::eIPv4);
    CObjectPtr<CTCPStream> stream(new CTCPStream(resolver.GetAddress(), 20, 10));
    // A non-fatal check, because the fatal kind cannot be used in a function that returns a value.
    // The stream goes back to the caller even when the connection failed.
    EXPECT_TRUE(stream->IsValid());
    return stream;
}

// The certificates are made once for the whole suite and are only read by the tests. Tests that
// need no certificate files use plain TEST with other suite names and so do without the script.
class SslTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id in the directory name keeps two runs at the same time from overwriting or
        // deleting each other's files.
        s_certs = fs::temp_directory_path() / ("cvrn-tls-" + std::to_string(getpid()));
        const std::string command =
            "sh " + (kData / "make-certs.sh").string() + " " + s_certs.string() + " 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite() { fs::remove_all(s_certs); }

    static std::string Cert(const std::string& name) { return (s_certs / name).string(); }

    // The echo server with the named certificate; its port.
    static std::unique_ptr<CPeer> EchoServer(const std::string& name, int& port, bool clientCa = false) {
        std::vector<std::string> arguments = {"python3", (kData / "echo_server.py").string(),
                                              Cert(name + ".pem"), Cert(name + ".key")};
        // The fourth argument is added only on request; without it the script gets just the
        // certificate and its key.
        if (clientCa) arguments.push_back(Cert("ca.pem"));
        auto peer = std::make_unique<CPeer>(arguments);
        // The first line the server prints is its port. atoi turns anything that does not start
        // with a number into 0, so a server that failed to start is caught by the check below.
        port = std::atoi(peer->ReadLine().c_str());
        EXPECT_GT(port, 0);
        return peer;
    }

    // A client context trusting only the test CA.
    static CObjectPtr<CSslContext> TestClientContext() {
        CObjectPtr<CSslContext> context(new CSslContext(eSslModeClient));
        EXPECT_TRUE(context->IsValid());
        const std::string path = Cert("ca.pem");
        // Widens the path byte by byte, which is right for ASCII paths only. The string is a named
        // variable so that the pointer taken from it stays good during the call below.
        const std::u16string ca(path.begin(), path.end());
        EXPECT_TRUE(context->AddVerifyFile(Units(ca.c_str())));
        return context;
    }

    // The handshake has already run when the constructor returns, so callers can look at IsValid
    // and the last error at once. A filter whose handshake failed is returned too, not null. The
    // filter itself is given eSslModeAny; the client role comes from the context, which each
    // caller makes with eSslModeClient.
    static CObjectPtr<CSslFilter> ConnectTo(CSslContext* context, int port, const char* host) {
        CObjectPtr<CTCPStream> tcp = Connect(port);
        return new CSslFilter(context, tcp, eSslModeAny, host);
    }

    static inline const fs::path kData = fs::path(CVRN_TEST_DATA_DIR) / "tls";
    static inline fs::path s_certs;
};

// ---- Errors ----

TEST(SslErrorTest, TextsAndSizesOfTheThreeKinds) {
    ASSERT_TRUE(CSslContext(eSslModeClient).IsValid());  // starts the module, which loads the engine's texts
    struct Case {
        int classification, result;
        const char* text;
        unsigned long size;
    };
    // The size counts the terminating null: "SSL Error" has 9 characters and gives 10. A
    // classification without a text gives 0, not 1. For classification 5 the result chooses the
    // text: 0 means the peer closed, -1 means the connection failed.
    for (const Case& c :
         {Case{1, -1, "SSL Error", 10}, Case{5, 0, "The connection was closed unexpectedly", 39},
          Case{5, -1, "Connection error", 17}, Case{6, 0, "The SSL connection has been closed.", 36},
          Case{2, -1, "", 0}}) {
        CSslProtocolError error(c.classification, c.result);
        unsigned short buffer[512];
        EXPECT_EQ(error.FormatMessage(buffer, 512), c.size) << c.text;
        EXPECT_EQ(Message(&error), c.text);
        EXPECT_EQ(error.GetLevel(), kLevelError);
    }
    CSslProtocolError unexpected(5, 0);
    unsigned short small[10];
    // This kind of error reports no more than the buffer holds, 10 here instead of 39, whereas the
    // certificate error below answers 0 when the buffer is too small.
    EXPECT_EQ(unexpected.FormatMessage(small, 10), 10u);

    CSslVerifyCertError passed(X509_V_OK);
    unsigned short shortBuffer[36];
    // A null buffer asks for the size needed. The text has 36 characters, so 37 with its
    // terminator, and the 36-unit buffer of the next line is one unit short.
    EXPECT_EQ(passed.FormatMessage(nullptr, 0), 37u);
    EXPECT_EQ(passed.FormatMessage(shortBuffer, 36), 0u);
    EXPECT_EQ(Message(&passed), "SSL certificate verification failed.");
    // The clone is made from a temporary that is gone by the next line, so it must carry the
    // verification result itself. The unique_ptr owns it.
    const std::unique_ptr<CSslVerifyCertError> mismatch(
        CSslVerifyCertError(X509_V_ERR_HOSTNAME_MISMATCH).Clone());
    EXPECT_EQ(Message(mismatch.get()), "SSL certificate problem: hostname mismatch");

    // Packs library and reason the way OpenSSL stores them in its error queue, so the text can be
    // looked up without a real failure. Code 0 is OpenSSL's value for "no error" and has no text,
    // hence the 0 at the end.
    const unsigned long code = ERR_PACK(ERR_LIB_SSL, 0, SSL_R_CERTIFICATE_VERIFY_FAILED);
    CSslCryptoError crypto(code);
    EXPECT_EQ(Message(&crypto), "certificate verify failed");
    EXPECT_EQ(CSslCryptoError(0).FormatMessage(shortBuffer, 36), 0u);
}

// ---- Transport ----

// A network stream whose reads fail with a chosen system error.
class CFailingStream : public CObject, public INetworkStream {
public:
    explicit CFailingStream(int error) : m_error(error) {}
    long OnRead2(unsigned char*, unsigned long) override {
        ++reads;
        // The return value is -1 whatever the errno, so the stored error is the only thing by
        // which the BIO can tell a passing failure from a final one.
        IError::s_lastError.Replace(new CErrnoError(static_cast<TPDFErrorCode>(m_error)));
        return -1;
    }
    bool OnIsValid() const override { return true; }
    long long OnGetLength() const override { return -1; }
    bool OnIsSeekable() const override { return false; }
    bool OnReset() override { return false; }
    long long OnTell() const override { return -1; }
    bool OnSeek(long long) override { return false; }
    unsigned long OnGetPreferredBufferSize() const override { return 1; }
    unsigned long OnRead(unsigned char*, unsigned long) override { return 0; }
    void SetReadTimeout(int) override {}
    int GetConnectionId() const override { return 7; }
    bool IsCleanForWriteWithFollowingRead() override { return true; }
    bool Close() override {
        // Counting the calls, rather than setting a flag, also shows a stream that is closed
        // twice.
        ++closes;
        return true;
    }
    bool IsEOS() const override { return false; }

    int reads = 0;
    int closes = 0;

private:
    int m_error;
};

TEST(SslTransportTest, PassingReadFailuresAreRetryableOthersAreNot) {
    ASSERT_TRUE(CSslContext(eSslModeClient).IsValid());  // starts the module
    for (const int error : {EINTR, EAGAIN, EPROTO, ENOTCONN, EALREADY, EINPROGRESS, ETIMEDOUT, ECONNRESET}) {
        CObjectPtr<CFailingStream> stream(new CFailingStream(error));
        BIO* bio = BIO_new_networkstream(stream);
        char data[16];
        EXPECT_EQ(BIO_read(bio, data, sizeof(data)), -1);
        // A timeout and a reset are final. If they set the retry flags, a session would go on
        // reading from a connection that no longer answers. The other six values must set both the
        // retry and the read flag.
        const bool passing = error != ETIMEDOUT && error != ECONNRESET;
        EXPECT_EQ(BIO_should_retry(bio) != 0, passing) << error;
        EXPECT_EQ(BIO_should_read(bio) != 0, passing) << error;
        BIO_free(bio);
        // Freeing the BIO closes the stream once by default. The test's own reference keeps the
        // stream alive, so the counter can still be read.
        EXPECT_EQ(stream->closes, 1);
    }
}

TEST(SslTransportTest, NullDataAndClearedCloseFlagTouchNothing) {
    ASSERT_TRUE(CSslContext(eSslModeClient).IsValid());
    CObjectPtr<CFailingStream> stream(new CFailingStream(EINTR));
    BIO* bio = BIO_new_networkstream(stream);
    // A null buffer is answered with 0 before the stream is asked, as the read counter shows.
    EXPECT_EQ(BIO_read(bio, nullptr, 4), 0);
    EXPECT_EQ(stream->reads, 0);
    // OpenSSL flushes its BIO during the handshake and does not go on unless the answer is
    // positive, so flush has to give 1 for this BIO.
    EXPECT_EQ(BIO_ctrl(bio, BIO_CTRL_FLUSH, 0, nullptr), 1);
    EXPECT_EQ(BIO_ctrl(bio, BIO_CTRL_EOF, 0, nullptr), 0);
    // With the close flag cleared, freeing the BIO leaves the stream open, so whoever owns the
    // stream must close it.
    BIO_set_close(bio, BIO_NOCLOSE);
    EXPECT_EQ(BIO_get_close(bio), BIO_NOCLOSE);
    BIO_free(bio);
    EXPECT_EQ(stream->closes, 0);
    EXPECT_EQ(BIO_new_networkstream(nullptr), nullptr);
}

TEST(SslModuleTest, ProbeTakesTheFirstLoadableLibraryAndItsEnvironment) {
    const char* const candidates[] = {"libcvrn-missing.so.9", "libssl.so.3"};
    // The variable wins over the library's built-in location, and the path is taken as it is,
    // without a check that the file exists.
    setenv("SSL_CERT_FILE", "/no/such/bundle.pem", 1);
    EXPECT_TRUE(detail::ProbeDefaultCertLocations(candidates, 2));
    EXPECT_EQ(g_X509_cert_file, "/no/such/bundle.pem");
    // A variable that is set but empty counts as not set, so the built-in file name comes back.
    // The comparison expects the loaded library and the one linked into the test to have the same
    // default.
    setenv("SSL_CERT_FILE", "", 1);
    EXPECT_TRUE(detail::ProbeDefaultCertLocations(candidates, 2));
    EXPECT_EQ(g_X509_cert_file, X509_get_default_cert_file());
    unsetenv("SSL_CERT_FILE");
    // A count of 1 leaves only the missing library. A failed probe must also empty both globals,
    // or the locations found by the calls above would seem to be still in force.
    EXPECT_FALSE(detail::ProbeDefaultCertLocations(candidates, 1));
    EXPECT_TRUE(g_X509_cert_file.empty() && g_X509_cert_dir.empty());
    const char* const system[] = {"libssl.so", "libssl.so.3", "libssl3.so"};
    EXPECT_TRUE(detail::ProbeDefaultCertLocations(system, 3));
}

TEST(SslModuleTest, StartsAgainAfterTheRegistryEnds) {
    ASSERT_TRUE(CSslContext(eSslModeClient).IsValid());
    // The context above is a temporary and already gone at this point. The new one has to start
    // the module again by itself, with no call from the test.
    CLibrary::Destroy();
    CObjectPtr<CSslContext> again(new CSslContext(eSslModeClient));
    EXPECT_TRUE(again->IsValid());
}

// ---- Context ----

TEST_F(SslTest, ContextSettingsAndRefusals) {
    // Both calls return the same object, so a setting changed on it would reach every other user
    // in the process. The changes below are therefore made on a context of the test's own.
    CSslContext* shared = CSslContext::GetDefaultContext();
    EXPECT_EQ(shared, CSslContext::GetDefaultContext());
    EXPECT_EQ(shared->GetMode(), eSslModeAny);

    // A mode outside the enumeration still gives a usable context, and verification is on unless
    // it is switched off.
    CObjectPtr<CSslContext> context(new CSslContext(static_cast<TSslMode>(7)));
    ASSERT_TRUE(context->IsValid());
    EXPECT_TRUE(context->GetSslVerifyServerCertificate());
    context->SetSslVerifyServerCertificate(false);
    EXPECT_FALSE(context->GetSslVerifyServerCertificate());

    // The three methods have the same signature, so one loop over member pointers checks that each
    // refuses null with the same code and text. Get() is there because ->* is applied to the raw
    // pointer.
    for (auto add : {&CSslContext::AddVerifyFile, &CSslContext::AddVerifyDir, &CSslContext::AddVerifyStore}) {
        EXPECT_FALSE((context.Get()->*add)(nullptr));
        EXPECT_EQ(LastCode(), 0x80300103u);
        EXPECT_EQ(std::string(IError::GetLastErrorMessage()), "Unable to add trusted certificate.");
    }
    EXPECT_FALSE(context->AddVerifyFile(Units(u"/no/such/ca.pem")));
    // Here the failure comes from OpenSSL, so the last error is the kind that holds an engine code
    // and not the fixed message checked in the loop above.
    EXPECT_NE(dynamic_cast<CSslCryptoError*>(static_cast<IError*>(IError::s_lastError)), nullptr);

    for (const char16_t* list : {u"", u"NO-SUCH-CIPHER"}) {
        EXPECT_FALSE(context->SetCipherList(Units(list)));
        EXPECT_EQ(std::string(IError::GetLastErrorMessage()), "Unable to set cipher list.");
    }
    // Set on the context that has just refused two lists, so a refusal must leave it able to take
    // a valid one.
    EXPECT_TRUE(context->SetCipherList(Units(u"ECDHE+AESGCM")));

    // A file may hold the certificate as PEM or as DER. The last call passes bytes in memory
    // instead, and these are neither.
    EXPECT_TRUE(context->AddTrustedCertificate(Cert("ca.pem").c_str()));
    EXPECT_TRUE(context->AddTrustedCertificate(Cert("client.der").c_str()));
    const unsigned char garbage[] = "not a certificate";
    EXPECT_FALSE(context->AddTrustedCertificate(CSlice<const unsigned char>(garbage, sizeof(garbage))));
    EXPECT_EQ(std::string(IError::GetLastErrorMessage()), "Unable to read certificate.");
}

TEST_F(SslTest, OwnCertificatesAndKeys) {
    struct Case {
        const char* name;
        std::function<bool(CSslContext&)> install;
        // 0 stands for success; the loop below derives the expected return value from it.
        TPDFErrorCode code;
    };
    const std::string pem = Cert("client.pem"), key = Cert("client.key"), der = Cert("client.der");
    const std::string derKey = Cert("client.key.der"), encrypted = Cert("client.enc.key"),
                      p12 = Cert("client.p12");
    // This key belongs to another certificate. Both files can be read, so only the comparison of
    // the pair can fail.
    const std::string other = Cert("localhost.key");
    const Case cases[] = {
        {"PEM pair", [&](CSslContext& c) { return c.SetOwnCertificate(pem.c_str(), key.c_str(), nullptr); },
         0},
        {"DER pair",
         [&](CSslContext& c) { return c.SetOwnCertificate(der.c_str(), derKey.c_str(), nullptr); }, 0},
        {"encrypted key",
         [&](CSslContext& c) {
             return c.SetOwnCertificate(pem.c_str(), encrypted.c_str(), Units(u"secret"));
         },
         0},
        {"encrypted key, wrong password",
         [&](CSslContext& c) { return c.SetOwnCertificate(pem.c_str(), encrypted.c_str(), Units(u"wrong")); },
         0x80300111},
        {"mismatched pair",
         [&](CSslContext& c) { return c.SetOwnCertificate(pem.c_str(), other.c_str(), nullptr); },
         0x80300103},
        {"PKCS#12", [&](CSslContext& c) { return c.SetOwnCertificatePKCS12(p12.c_str(), Units(u"secret")); },
         0},
        {"PKCS#12, wrong password",
         [&](CSslContext& c) { return c.SetOwnCertificatePKCS12(p12.c_str(), Units(u"wrong")); }, 0x80300111},
        {"PKCS#12 of a certificate",
         [&](CSslContext& c) { return c.SetOwnCertificatePKCS12(der.c_str(), Units(u"secret")); },
         0x80300110},
    };
    for (const Case& c : cases) {
        // A new context for each case, so that a certificate or key installed by one case cannot
        // make a later one pass.
        CSslContext context(eSslModeClient);
        EXPECT_EQ(c.install(context), c.code == 0) << c.name;
        // Success must also leave the code at 0 after an earlier failure: the "PKCS#12" case runs
        // right after the mismatched pair has left 0x80300103.
        EXPECT_EQ(LastCode(), c.code) << c.name << ": " << IError::GetLastErrorMessage();
    }
}

// ---- Sessions ----

// Writes and reads back the whole of `data` in pieces, so that neither side
// waits for the other.
bool EchoesBack(CSslFilter& filter, const std::string& data) {
    constexpr std::size_t kPiece = 16384;
    std::string back;
    for (std::size_t at = 0; at < data.size(); at += kPiece) {
        // The last piece may be shorter: 50000 bytes go out as three pieces of 16384 and one of
        // 848.
        const std::size_t count = std::min(kPiece, data.size() - at);
        if (!filter.WriteAll(reinterpret_cast<const unsigned char*>(data.data() + at), count)) return false;
        std::string piece(count, '\0');
        // ReadAll comes back short when the session ends or fails, so anything but the full count
        // means that part of the echo is missing.
        if (filter.ReadAll(reinterpret_cast<unsigned char*>(piece.data()), count) != count) return false;
        back += piece;
    }
    return back == data;
}

TEST_F(SslTest, TrustedServerEchoesAMegabyte) {
    int port = 0;
    auto server = EchoServer("localhost", port);
    CObjectPtr<CSslContext> context = TestClientContext();
    CObjectPtr<CSslFilter> filter = ConnectTo(context, port, "localhost");
    ASSERT_TRUE(filter->IsValid()) << IError::GetLastErrorMessage();
    std::string data(1 << 20, '\0');
    // Without the second term each piece that EchoesBack sends would be the same, as 16384 is a
    // multiple of the 256-byte period of i * 7. The term adds 4 per piece, and over the 64 pieces
    // no offset repeats, so a lost, doubled or swapped piece shows.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);
    EXPECT_TRUE(EchoesBack(*filter, data));
    EXPECT_TRUE(filter->IsCleanForWriteWithFollowingRead());
    EXPECT_TRUE(filter->Close());
    // Closing a closed filter succeeds again; only IsValid tells that the session is over.
    EXPECT_TRUE(filter->Close());
    EXPECT_FALSE(filter->IsValid());
}

// The verification result openssl's own client reports for the server.
long ClientVerifyResult(int port, const char* host, const std::string& ca) {
    // Standard input from /dev/null makes the client end after the handshake instead of waiting
    // for text, and standard error is merged so that the verification message is caught wherever
    // it is printed.
    const std::string command = "openssl s_client -connect 127.0.0.1:" + std::to_string(port) +
                                " -verify_return_error -verify_hostname " + host + " -CAfile " + ca +
                                " </dev/null 2>&1";
    FILE* output = popen(command.c_str(), "r");
    std::string text;
    char line[1024];
    while (fgets(line, sizeof(line), output)) text += line;
    pclose(output);
    std::smatch match;
    // Takes the first number reported: "verify error:num=10:certificate has expired" gives 10.
    // Without a match the result is -1, which the caller's check for a positive value catches.
    if (std::regex_search(text, match, std::regex("verify error:num=(\\d+)"))) return std::stol(match[1]);
    return -1;
}

TEST_F(SslTest, UntrustedServersFailAsTheEnginesClientSays) {
    for (const char* name : {"wrongname", "expired", "selfsigned"}) {
        int port = 0;
        auto server = EchoServer(name, port);
        // Asking the installed openssl saves the test from fixing result numbers itself. It also
        // means that the server has to serve two connections, this one and the filter's.
        const long expected = ClientVerifyResult(port, "localhost", Cert("ca.pem"));
        EXPECT_GT(expected, 0) << name;
        CObjectPtr<CSslContext> context = TestClientContext();
        CObjectPtr<CSslFilter> filter = ConnectTo(context, port, "localhost");
        EXPECT_FALSE(filter->IsValid()) << name;
        auto* error = dynamic_cast<CSslVerifyCertError*>(static_cast<IError*>(IError::s_lastError));
        ASSERT_NE(error, nullptr) << name << ": " << IError::GetLastErrorMessage();
        EXPECT_EQ(error->GetResult(), expected) << name;
        const std::string reason = Message(error);

        // Every later read gives the handshake's reason; a write leaves it.
        unsigned char byte;
        // Puts an unrelated error in place first, so the reason found after the read must have
        // been set by the read itself.
        IError::s_lastError.Replace(new CError(0));
        EXPECT_EQ(filter->Read(&byte, 1), 0u);
        EXPECT_EQ(Message(IError::s_lastError), reason);
        // EBADF serves as a marker here: the refused write returns 0 and must leave it untouched.
        IError::s_lastError.Replace(new CErrnoError(static_cast<TPDFErrorCode>(EBADF)));
        EXPECT_EQ(filter->Write(&byte, 1), 0u);
        EXPECT_EQ(LastCode(), static_cast<TPDFErrorCode>(EBADF));
    }
}

TEST_F(SslTest, AddressLiteralsAreCheckedAgainstCertificateAddresses) {
    struct Case {
        const char* certificate;
        bool passes;
    };
    for (const Case& c : {Case{"address", true}, Case{"localhost", false}}) {
        int port = 0;
        auto server = EchoServer(c.certificate, port);
        CObjectPtr<CSslContext> context = TestClientContext();
        // The host is an address literal, so it must match an address entry in the certificate.
        // The "localhost" certificate fails with the address mismatch, not the hostname mismatch,
        // which shows that the literal was not checked as a name.
        CObjectPtr<CSslFilter> filter = ConnectTo(context, port, "127.0.0.1");
        EXPECT_EQ(filter->IsValid(), c.passes) << c.certificate;
        if (!c.passes) {
            auto* error = dynamic_cast<CSslVerifyCertError*>(static_cast<IError*>(IError::s_lastError));
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->GetResult(), X509_V_ERR_IP_ADDRESS_MISMATCH);
        }
    }
}

TEST_F(SslTest, WithoutVerificationASelfSignedServerConnects) {
    int port = 0;
    auto server = EchoServer("selfsigned", port);
    CObjectPtr<CSslContext> context(new CSslContext(eSslModeClient));
    // The context has no trusted certificate and the filter gets no host name, so the session can
    // succeed only because this switch is off.
    context->SetSslVerifyServerCertificate(false);
    CObjectPtr<CSslFilter> filter = ConnectTo(context, port, nullptr);
    EXPECT_TRUE(filter->IsValid());
}

TEST_F(SslTest, EndsOfTheConnection) {
    int port = 0;
    auto server = EchoServer("localhost", port);
    CObjectPtr<CSslContext> context = TestClientContext();
    unsigned char buffer[64];

    CObjectPtr<CSslFilter> notified = ConnectTo(context, port, "localhost");
    ASSERT_TRUE(notified->WriteAll(reinterpret_cast<const unsigned char*>("BYE\n"), 4));
    // Read returns 0 for an orderly end, a dropped connection and a timeout alike. The last error
    // is what tells the three sessions of this test apart.
    EXPECT_EQ(notified->Read(buffer, sizeof(buffer)), 0u);
    auto* closed = dynamic_cast<CSslProtocolError*>(static_cast<IError*>(IError::s_lastError));
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->GetClassification(), CSslProtocolError::kZeroReturn);
    EXPECT_TRUE(notified->IsEOS());

    CObjectPtr<CSslFilter> dropped = ConnectTo(context, port, "localhost");
    ASSERT_TRUE(dropped->WriteAll(reinterpret_cast<const unsigned char*>("DROP\n"), 5));
    EXPECT_EQ(dropped->Read(buffer, sizeof(buffer)), 0u);
    // The server closed TCP without the TLS closing message. OpenSSL reports that as an error of
    // its own, so the text is the engine's and not one of the fixed protocol texts.
    EXPECT_EQ(Message(IError::s_lastError), "unexpected eof while reading");

    CObjectPtr<CSslFilter> silent = ConnectTo(context, port, "localhost");
    // Nothing is sent in this session, so the server has nothing to echo and the read can end only
    // by its timeout.
    silent->SetReadTimeout(1);
    EXPECT_EQ(silent->Read(buffer, sizeof(buffer)), 0u);
    auto* timeout = dynamic_cast<CSslProtocolError*>(static_cast<IError*>(IError::s_lastError));
    ASSERT_NE(timeout, nullptr) << IError::GetLastErrorMessage();
    EXPECT_EQ(timeout->GetClassification(), CSslProtocolError::kSyscall);
    EXPECT_EQ(timeout->GetResult(), -1);
}

TEST_F(SslTest, ServerSideDrivenByTheEnginesClient) {
    // Port 0 lets the system choose a free port, which is then read back from the listener for the
    // client's command line.
    CTcpAddressResolver resolver("127.0.0.1", 0, CTcpAddress::eIPv4);
    CObjectPtr<CTcpListener> listener(new CTcpListener(resolver.GetAddress(), 1));
    CTcpAddress address;
    ASSERT_TRUE(listener->GetAddress(address));
    // The client has to be started before Accept, which would otherwise wait for a connection that
    // this same thread has yet to bring about. The line sent below waits in the client's input
    // until its handshake is done.
    CPeer client({"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(address.GetPort()),
                  "-quiet", "-CAfile", Cert("ca.pem")});
    ASSERT_TRUE(client.Send("hello server\n"));

    CObjectPtr<CSslContext> context(new CSslContext(eSslModeAny));
    ASSERT_TRUE(
        context->SetOwnCertificate(Cert("localhost.pem").c_str(), Cert("localhost.key").c_str(), nullptr));
    CTcpAddress peer;
    CObjectPtr<CTCPStream> tcp(listener->Accept(peer));
    ASSERT_TRUE(tcp);
    // The accepted stream gets a timeout of its own, so a client that stalls fails the test
    // instead of hanging it.
    tcp->SetReadTimeout(20);
    CObjectPtr<CSslFilter> filter(new CSslFilter(context, tcp, eSslModeAny, nullptr));
    ASSERT_TRUE(filter->IsValid()) << IError::GetLastErrorMessage();
    // One char more than is read, so the text stays terminated. The newline the client sent after
    // the 12 characters is left unread.
    char text[13] = {};
    EXPECT_EQ(filter->ReadAll(reinterpret_cast<unsigned char*>(text), 12), 12u);
    EXPECT_EQ(std::string(text), "hello server");
    EXPECT_TRUE(filter->WriteAll(reinterpret_cast<const unsigned char*>("hello client\n"), 13));
    EXPECT_EQ(client.ReadLine(), "hello client");
}

TEST_F(SslTest, ClientCertificateAcceptedByAVerifyingServer) {
    // -Verify makes a client certificate compulsory. -naccept 2 ends the server after two
    // connections, the refused one and the accepted one, so a further session in this test needs a
    // higher count.
    auto server = std::make_unique<CPeer>(std::vector<std::string>{
        "openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", Cert("localhost.pem"), "-key",
        Cert("localhost.key"), "-Verify", "1", "-CAfile", Cert("ca.pem"), "-naccept", "2"});
    const int port = std::atoi(server->WaitFor(std::regex("ACCEPT 127\\.0\\.0\\.1:(\\d+)")).c_str());
    ASSERT_GT(port, 0);

    CObjectPtr<CSslContext> anonymous = TestClientContext();
    CObjectPtr<CSslFilter> refused = ConnectTo(anonymous, port, "localhost");
    unsigned char byte;
    // TLS 1.3 reports the refusal at the first read after the handshake.
    EXPECT_TRUE(!refused->IsValid() || refused->Read(&byte, 1) == 0);

    CObjectPtr<CSslContext> context = TestClientContext();
    ASSERT_TRUE(context->SetOwnCertificatePKCS12(Cert("client.p12").c_str(), Units(u"secret")));
    CObjectPtr<CSslFilter> accepted = ConnectTo(context, port, "localhost");
    ASSERT_TRUE(accepted->IsValid()) << IError::GetLastErrorMessage();
    EXPECT_TRUE(accepted->WriteAll(reinterpret_cast<const unsigned char*>("accepted\n"), 9));
    // s_server prints what it receives, so this line appears only if the session was accepted and
    // its data decrypted.
    EXPECT_EQ(server->WaitFor(std::regex("^(accepted)$")), "accepted");
}

TEST_F(SslTest, EightSessionsOnEightThreadsShareOneContext) {
    int port = 0;
    auto server = EchoServer("localhost", port);
    CObjectPtr<CSslContext> context = TestClientContext();
    std::vector<std::thread> threads;
    std::atomic<int> echoed{0};
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop changes it while the threads run. The
        // rest is captured by reference and lives until the joins below.
        threads.emplace_back([&, i] {
            CObjectPtr<CSslFilter> filter = ConnectTo(context, port, "localhost");
            // Each thread sends its own letter, so bytes that strayed from one session into
            // another would fail the comparison.
            if (filter->IsValid() && EchoesBack(*filter, std::string(50000, static_cast<char>('a' + i))))
                ++echoed;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(echoed.load(), 8);
}

}  // namespace
}  // namespace ZAZ
