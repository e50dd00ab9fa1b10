#include "radeze/bsehashopenssl.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <mutex>

#include "radeze/bsecommon.h"

namespace ZAZ {

namespace {

// OpenSSL 3 moved RIPEMD-160 to its "legacy" provider (later releases offer
// it in "default" again). Loading a provider explicitly turns off the
// automatic loading of "default", so both are loaded, once per process, and
// stay loaded for the process's life.
const EVP_MD* RipeMd160() {
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        if (EVP_MD* offered = EVP_MD_fetch(nullptr, "RIPEMD160", nullptr)) {
            EVP_MD_free(offered);
            return;
        }
        OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER_load(nullptr, "legacy");
    });
    return EVP_ripemd160();
}

}  // namespace

CHashOpenSSL::CHashOpenSSL(const EVP_MD* algorithm) : m_context(EVP_MD_CTX_new()), m_algorithm(algorithm) {}

CHashOpenSSL::~CHashOpenSSL() {
    EVP_MD_CTX_free(m_context);
}

std::size_t CHashOpenSSL::GetHashSize() const {
    const int size = m_algorithm ? EVP_MD_get_size(m_algorithm) : 0;
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

bool CHashOpenSSL::BeginHash() {
    m_started = m_context && m_algorithm && EVP_DigestInit_ex(m_context, m_algorithm, nullptr) == 1;
    return m_started;
}

bool CHashOpenSSL::ContinueHash(const void* data, std::size_t length) {
    if (m_started && EVP_DigestUpdate(m_context, data, length) != 1) m_started = false;
    return m_started;
}

bool CHashOpenSSL::EndHash(unsigned char* out) {
    const bool done = m_started && IsValidPointer(out) && EVP_DigestFinal_ex(m_context, out, nullptr) == 1;
    m_started = false;
    return done;
}

CHashMD5::CHashMD5() : CHashOpenSSL(EVP_md5()) {}
CHashSHA1::CHashSHA1() : CHashOpenSSL(EVP_sha1()) {}
CHashSHA224::CHashSHA224() : CHashOpenSSL(EVP_sha224()) {}
CHashSHA256::CHashSHA256() : CHashOpenSSL(EVP_sha256()) {}
CHashSHA384::CHashSHA384() : CHashOpenSSL(EVP_sha384()) {}
CHashSHA512::CHashSHA512() : CHashOpenSSL(EVP_sha512()) {}
CHashRipeMd160::CHashRipeMd160() : CHashOpenSSL(RipeMd160()) {}
CHashSHA3_256::CHashSHA3_256() : CHashOpenSSL(EVP_sha3_256()) {}
CHashSHA3_384::CHashSHA3_384() : CHashOpenSSL(EVP_sha3_384()) {}
CHashSHA3_512::CHashSHA3_512() : CHashOpenSSL(EVP_sha3_512()) {}

}  // namespace ZAZ
