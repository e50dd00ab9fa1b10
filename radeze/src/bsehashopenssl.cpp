#include "radeze/bsehashopenssl.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <mutex>

#include "radeze/bsecommon.h"
#include "radeze/bsedynlib.h"
#include "radeze/bselog.h"

namespace ZAZ {

namespace {

// libcrypto is loaded by its soname on the first digest instead of linked:
// its loading and symbol lookups took every process about 1 ms of processor
// time at start, while many hosts never take a digest. Never unloaded: digest
// contexts may outlive any static object.

// The functions of libcrypto the digests call, by their own names.
#define CVRN_LIBCRYPTO_FUNCTIONS(F) \
    F(EVP_DigestFinal_ex)           \
    F(EVP_DigestInit_ex)            \
    F(EVP_DigestUpdate)             \
    F(EVP_MD_CTX_free)              \
    F(EVP_MD_CTX_new)               \
    F(EVP_MD_fetch)                 \
    F(EVP_MD_free)                  \
    F(EVP_MD_get_size)              \
    F(EVP_md5)                      \
    F(EVP_ripemd160)                \
    F(EVP_sha1)                     \
    F(EVP_sha224)                   \
    F(EVP_sha256)                   \
    F(EVP_sha384)                   \
    F(EVP_sha3_256)                 \
    F(EVP_sha3_384)                 \
    F(EVP_sha3_512)                 \
    F(EVP_sha512)                   \
    F(OSSL_PROVIDER_load)

CVRN_LOADED_FUNCTION_TABLE(TLibCrypto, CVRN_LIBCRYPTO_SONAME, Logging::sz_Radeze, CVRN_LIBCRYPTO_FUNCTIONS);

// libcrypto's functions, loaded on the first call; null when they cannot be,
// and every digest then fails.
const TLibCrypto* LibCrypto() {
    return LoadedFunctions<TLibCrypto>();
}

// libcrypto's functions where a context or an algorithm proves it loaded.
const TLibCrypto& LoadedLibCrypto() {
    return *LibCrypto();
}

using TOffer = decltype(&::EVP_md5);

// The algorithm that libcrypto's function offer returns, null without
// libcrypto.
const EVP_MD* Offered(TOffer TLibCrypto::*offer) {
    const TLibCrypto* crypto = LibCrypto();
    return crypto != nullptr ? (crypto->*offer)() : nullptr;
}

// OpenSSL 3 moved RIPEMD-160 to its "legacy" provider (later releases offer
// it in "default" again). Loading a provider explicitly turns off the
// automatic loading of "default", so both are loaded, once per process, and
// stay loaded for the process's life.
const EVP_MD* RipeMd160() {
    const TLibCrypto* crypto = LibCrypto();
    if (crypto == nullptr) return nullptr;
    static std::once_flag s_once;
    std::call_once(s_once, [crypto] {
        if (EVP_MD* offered = crypto->EVP_MD_fetch(nullptr, "RIPEMD160", nullptr)) {
            crypto->EVP_MD_free(offered);
            return;
        }
        crypto->OSSL_PROVIDER_load(nullptr, "default");
        crypto->OSSL_PROVIDER_load(nullptr, "legacy");
    });
    return crypto->EVP_ripemd160();
}

// A new digest context, null without libcrypto.
EVP_MD_CTX* NewContext() {
    const TLibCrypto* crypto = LibCrypto();
    return crypto != nullptr ? crypto->EVP_MD_CTX_new() : nullptr;
}

}  // namespace

CHashOpenSSL::CHashOpenSSL(const EVP_MD* algorithm) : m_context(NewContext()), m_algorithm(algorithm) {}

CHashOpenSSL::~CHashOpenSSL() {
    if (m_context != nullptr) LoadedLibCrypto().EVP_MD_CTX_free(m_context);
}

std::size_t CHashOpenSSL::GetHashSize() const {
    const int size = m_algorithm ? LoadedLibCrypto().EVP_MD_get_size(m_algorithm) : 0;
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

bool CHashOpenSSL::BeginHash() {
    m_started =
        m_context && m_algorithm && LoadedLibCrypto().EVP_DigestInit_ex(m_context, m_algorithm, nullptr) == 1;
    return m_started;
}

bool CHashOpenSSL::ContinueHash(const void* data, std::size_t length) {
    if (m_started && LoadedLibCrypto().EVP_DigestUpdate(m_context, data, length) != 1) m_started = false;
    return m_started;
}

bool CHashOpenSSL::EndHash(unsigned char* out) {
    const bool done = m_started && IsValidPointer(out) &&
                      LoadedLibCrypto().EVP_DigestFinal_ex(m_context, out, nullptr) == 1;
    m_started = false;
    return done;
}

CHashMD5::CHashMD5() : CHashOpenSSL(Offered(&TLibCrypto::EVP_md5)) {}
CHashSHA1::CHashSHA1() : CHashOpenSSL(Offered(&TLibCrypto::EVP_sha1)) {}
CHashSHA224::CHashSHA224() : CHashOpenSSL(Offered(&TLibCrypto::EVP_sha224)) {}
CHashSHA256::CHashSHA256() : CHashOpenSSL(Offered(&TLibCrypto::EVP_sha256)) {}
CHashSHA384::CHashSHA384() : CHashOpenSSL(Offered(&TLibCrypto::EVP_sha384)) {}
CHashSHA512::CHashSHA512() : CHashOpenSSL(Offered(&TLibCrypto::EVP_sha512)) {}
CHashRipeMd160::CHashRipeMd160() : CHashOpenSSL(RipeMd160()) {}
CHashSHA3_256::CHashSHA3_256() : CHashOpenSSL(Offered(&TLibCrypto::EVP_sha3_256)) {}
CHashSHA3_384::CHashSHA3_384() : CHashOpenSSL(Offered(&TLibCrypto::EVP_sha3_384)) {}
CHashSHA3_512::CHashSHA3_512() : CHashOpenSSL(Offered(&TLibCrypto::EVP_sha3_512)) {}

}  // namespace ZAZ
