// OpenSSL's ciphers and digest as the independent reference for the PDF
// ciphers, and the byte helpers their tests share.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "radeze/bselibrary.h"
#include "zidive/file/pdfcrypt.h"

namespace PDF::Testing {

using TBytes = std::vector<unsigned char>;

inline TBytes Random(std::mt19937& random, std::size_t size) {
    TBytes bytes(size);
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    return bytes;
}

inline TBytes Hex(const std::string& text) {
    TBytes bytes;
    for (std::size_t k = 0; k + 1 < text.size(); k += 2)
        bytes.push_back(std::stoi(text.substr(k, 2), nullptr, 16) & 0xff);
    return bytes;
}

// RC4 is only in OpenSSL's legacy provider; loading it ends the implicit
// loading of the default one, so both are loaded, and unloaded at exit.
inline bool LoadLegacyCiphers() {
    struct TProviders {
        OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
        ~TProviders() {
            if (legacy) OSSL_PROVIDER_unload(legacy);
            if (standard) OSSL_PROVIDER_unload(standard);
        }
    };
    static const TProviders providers;
    return providers.legacy && providers.standard;
}

inline const EVP_CIPHER* AESCBC(std::size_t keySize) {
    return keySize == 16 ? EVP_aes_128_cbc() : keySize == 24 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
}

// One run of an EVP cipher over in; empty (and a failure recorded) when
// OpenSSL refuses.
inline TBytes OpenSSLCipher(const EVP_CIPHER* cipher, const TBytes& key, const TBytes& iv, const TBytes& in,
                            bool encrypt, bool padding = true) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    TBytes out(in.size() + 2 * 16);
    int n = 0, last = 0;
    const bool ok = context && EVP_CipherInit_ex(context, cipher, nullptr, nullptr, nullptr, encrypt) == 1 &&
                    EVP_CIPHER_CTX_set_key_length(context, static_cast<int>(key.size())) == 1 &&
                    EVP_CIPHER_CTX_set_padding(context, padding) == 1 &&
                    EVP_CipherInit_ex(context, nullptr, nullptr, key.data(), iv.empty() ? nullptr : iv.data(),
                                      encrypt) == 1 &&
                    EVP_CipherUpdate(context, out.data(), &n, in.data(), static_cast<int>(in.size())) == 1 &&
                    EVP_CipherFinal_ex(context, out.data() + n, &last) == 1;
    EVP_CIPHER_CTX_free(context);
    if (!ok) {
        ADD_FAILURE() << "OpenSSL refused the cipher";
        return {};
    }
    out.resize(static_cast<std::size_t>(n + last));
    return out;
}

inline TBytes OpenSSLRC4(const TBytes& key, const TBytes& in) {
    return OpenSSLCipher(EVP_rc4(), key, {}, in, true);
}

inline TBytes MD5(const TBytes& data) {
    TBytes digest(16);
    EVP_Digest(data.data(), data.size(), digest.data(), nullptr, EVP_md5(), nullptr);
    return digest;
}

// The key of one object as ISO 32000 computes it, from OpenSSL's digest.
inline TBytes ReferenceObjectKey(const TBytes& fileKey, int keyLength, int object, int generation, bool aes) {
    TBytes data(fileKey.begin(), fileKey.begin() + keyLength);
    for (int shift : {0, 8, 16}) data.push_back(static_cast<unsigned char>(object >> shift));
    for (int shift : {0, 8}) data.push_back(static_cast<unsigned char>(generation >> shift));
    if (aes) data.insert(data.end(), {'s', 'A', 'l', 'T'});
    TBytes key = MD5(data);
    key.resize(aes ? 16 : static_cast<std::size_t>(std::min(keyLength + 5, 16)));
    return key;
}

// fileKey must hold 32 bytes.
inline TObjectKeySource KeySource(const TBytes& fileKey, int keyLength, int object = 7, int generation = 0) {
    return {fileKey.data(), keyLength, object, generation};
}

// The library's cryptographic generator replaced by one that always fails,
// for one scope.
class CFailingRandom {
public:
    CFailingRandom() : m_previous(ZAZ::CLibrary::SetSecureRandomSource(Fail)) {}
    ~CFailingRandom() { ZAZ::CLibrary::SetSecureRandomSource(m_previous); }
    CFailingRandom(const CFailingRandom&) = delete;
    CFailingRandom& operator=(const CFailingRandom&) = delete;

private:
    static bool Fail(void*, std::size_t) { return false; }
    const ZAZ::CLibrary::TSecureRandomSource m_previous;
};

}  // namespace PDF::Testing
