// The list of trusted roots a system hands over as DER (the macOS keychain),
// tested on Linux over the roots of ca-certificates, certificates made by
// tests/data/tls/make-certs.sh and an openssl s_server on 127.0.0.1.
#include "radeze/bsesystemcerts.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "peerprocess.h"
#include "radeze/bsessl.h"

namespace ZAZ {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBundle = "/etc/ssl/certs/ca-certificates.crt";

// The DER form of every certificate of a PEM file.
std::vector<TDerCertificate> DerCertificates(const std::string& pem) {
    std::vector<TDerCertificate> certificates;
    FILE* file = std::fopen(pem.c_str(), "r");
    if (file == nullptr) return certificates;
    while (X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr)) {
        unsigned char* der = nullptr;
        const int length = i2d_X509(certificate, &der);
        if (length > 0) certificates.emplace_back(der, der + length);
        OPENSSL_free(der);
        X509_free(certificate);
    }
    std::fclose(file);
    return certificates;
}

// How many certificates openssl's store utility finds in the bundle.
int CountedByOpenssl() {
    FILE* output =
        popen((std::string("openssl storeutl -noout -certs ") + kBundle + " 2>/dev/null").c_str(), "r");
    int count = -1;
    char line[256];
    while (std::fgets(line, sizeof line, output) != nullptr) std::sscanf(line, "Total found: %d", &count);
    pclose(output);
    return count;
}

class SystemCertificatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_certs = fs::temp_directory_path() / ("cvrn-systemcerts-" + std::to_string(getpid()));
        const std::string command = "sh " +
                                    (fs::path(CVRN_TEST_DATA_DIR) / "tls" / "make-certs.sh").string() + " " +
                                    m_certs.string() + " 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    void TearDown() override {
        detail::FreeSystemCertificates();
        fs::remove_all(m_certs);
    }

    std::string Cert(const char* name) const { return (m_certs / name).string(); }

    fs::path m_certs;
};

// Every root of the system's bundle is kept, in order; a leaf and bytes that
// are no certificate are not.
TEST_F(SystemCertificatesTest, KeepsTheCertificateAuthoritiesInOrder) {
    if (!fs::exists(kBundle)) GTEST_SKIP() << "needs ca-certificates";
    std::vector<TDerCertificate> certificates = DerCertificates(kBundle);
    const std::size_t roots = certificates.size();
    ASSERT_GT(roots, 0u);
    EXPECT_EQ(static_cast<int>(roots), CountedByOpenssl());
    certificates.insert(certificates.begin() + 1, DerCertificates(Cert("localhost.pem")).front());
    certificates.push_back(TDerCertificate{0x30, 0x03, 0x02, 0x01});
    certificates.push_back({});

    EXPECT_EQ(detail::AddSystemCertificates(certificates), static_cast<int>(roots));
    ASSERT_EQ(g_systemCerts.size(), roots);
    const std::vector<TDerCertificate> bundle = DerCertificates(kBundle);
    for (std::size_t i = 0; i < roots; ++i) {
        unsigned char* der = nullptr;
        const int length = i2d_X509(g_systemCerts[i], &der);
        EXPECT_EQ(TDerCertificate(der, der + length), bundle[i]) << i;
        OPENSSL_free(der);
    }
    detail::FreeSystemCertificates();
    EXPECT_EQ(g_systemCerts.size(), 0u);
}

// A context whose store received the list trusts a server that a CA of the
// list signed, and only then.
TEST_F(SystemCertificatesTest, ContextsTrustTheListedAuthorities) {
    auto server = std::make_unique<Testing::CPeer>(
        std::vector<std::string>{"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert",
                                 Cert("localhost.pem"), "-key", Cert("localhost.key"), "-naccept", "2"});
    const int port = std::atoi(server->WaitFor(std::regex("ACCEPT 127\\.0\\.0\\.1:(\\d+)")).c_str());
    ASSERT_GT(port, 0);
    const auto connects = [port] {
        CObjectPtr<CSslContext> context(new CSslContext(eSslModeClient));
        detail::InstallSystemCertificates(SSL_CTX_get_cert_store(context->GetHandle()));
        CTcpAddressResolver resolver("127.0.0.1", port, CTcpAddress::eIPv4);
        CObjectPtr<CTCPStream> tcp(new CTCPStream(resolver.GetAddress(), 20, 10));
        CObjectPtr<CSslFilter> session(new CSslFilter(context, tcp, eSslModeAny, "localhost"));
        return session->IsValid();
    };
    EXPECT_FALSE(connects());
    ASSERT_EQ(detail::AddSystemCertificates(DerCertificates(Cert("ca.pem"))), 1);
    EXPECT_TRUE(connects()) << IError::GetLastErrorMessage();
}

}  // namespace
}  // namespace ZAZ
