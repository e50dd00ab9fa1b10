/*
 * Keeps a process-wide list of parsed CA certificates that can be added to any number of OpenSSL
 * stores. The list owns its certificates from AddSystemCertificates until FreeSystemCertificates.
 */
#include "radeze/bsesystemcerts.h"

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "radeze/bselog.h"

namespace ZAZ {

CBuffer<x509_st*, false, 1ul> g_systemCerts;

namespace detail {

namespace {

// Subject names in log lines are cut to this many bytes.
constexpr int kSubjectTextSize = 128;

void LogSkipped(X509* certificate) {
    char subject[kSubjectTextSize] = "";
    X509_NAME_oneline(X509_get_subject_name(certificate), subject, sizeof subject);
    CVRN_LOG_INFO(Logging::sz_Radeze, "Skipping system certificate that is no CA: {}",
                  static_cast<const char*>(subject));
}

}  // namespace

int AddSystemCertificates(std::span<const TDerCertificate> certificates) {
    int added = 0;
    for (const TDerCertificate& der : certificates) {
        // d2i_X509 moves the pointer it is given, so it gets a local copy. Data it cannot parse is
        // skipped without a log line.
        const unsigned char* bytes = der.data();
        X509* certificate = d2i_X509(nullptr, &bytes, static_cast<long>(der.size()));
        if (certificate == nullptr) continue;
        if (X509_check_ca(certificate) == 0) {
            LogSkipped(certificate);
            X509_free(certificate);
            continue;
        }
        // The list takes over the reference; rejected certificates were freed above.
        g_systemCerts.push_back(certificate);
        ++added;
    }
    return added;
}

void InstallSystemCertificates(x509_store_st* store) {
    if (store == nullptr) return;
    // A certificate the store holds already is refused; that changes nothing.
    for (X509* certificate : g_systemCerts) X509_STORE_add_cert(store, certificate);
}

void FreeSystemCertificates() {
    for (X509* certificate : g_systemCerts) X509_free(certificate);
    // The pointers are dangling after the loop, so the list must be emptied with them.
    g_systemCerts.SetSize(0, true);
}

}  // namespace detail
}  // namespace ZAZ
