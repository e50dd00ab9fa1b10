// Message digests of the OpenSSL crypto library behind CHashFunction. The
// first digest loads libcrypto; when it cannot be loaded, every digest fails
// as one that no provider offers.
//
// Every operation checks what OpenSSL answers: a digest that no loaded
// provider offers (or that a restricted provider refuses) makes BeginHash and
// the operations after it return false instead of leaving an unwritten digest;
// ContinueHash and EndHash also fail when no digest was begun.
// RIPEMD-160 loads OpenSSL's "legacy" provider, next to "default", when no
// provider offers it yet.
#pragma once

#include "radeze/bsehash.h"

struct evp_md_st;
struct evp_md_ctx_st;

namespace ZAZ {

class CHashOpenSSL : public CHashFunction {
public:
    // algorithm is not owned and must outlive the object (OpenSSL's EVP_md5()
    // and kin are static).
    explicit CHashOpenSSL(const evp_md_st* algorithm);
    ~CHashOpenSSL() override;
    CHashOpenSSL(const CHashOpenSSL&) = delete;
    CHashOpenSSL& operator=(const CHashOpenSSL&) = delete;

    using CHashFunction::ContinueHash;

    // 0 for a missing algorithm.
    std::size_t GetHashSize() const override;
    bool BeginHash() override;
    bool ContinueHash(const void* data, std::size_t length) override;
    bool EndHash(unsigned char* out) override;

private:
    // Null when OpenSSL could not create it; every operation then fails.
    evp_md_ctx_st* m_context;
    const evp_md_st* m_algorithm;
    // Whether a digest was begun and nothing has failed since. OpenSSL must
    // not be fed after a failed start: the context may still point at the
    // state of an earlier digest.
    bool m_started = false;
};

class CHashMD5 : public CHashOpenSSL {
public:
    CHashMD5();
};

class CHashSHA1 : public CHashOpenSSL {
public:
    CHashSHA1();
};

class CHashSHA224 : public CHashOpenSSL {
public:
    CHashSHA224();
};

class CHashSHA256 : public CHashOpenSSL {
public:
    CHashSHA256();
};

class CHashSHA384 : public CHashOpenSSL {
public:
    CHashSHA384();
};

class CHashSHA512 : public CHashOpenSSL {
public:
    CHashSHA512();
};

class CHashRipeMd160 : public CHashOpenSSL {
public:
    CHashRipeMd160();
};

class CHashSHA3_256 : public CHashOpenSSL {
public:
    CHashSHA3_256();
};

class CHashSHA3_384 : public CHashOpenSSL {
public:
    CHashSHA3_384();
};

class CHashSHA3_512 : public CHashOpenSSL {
public:
    CHashSHA3_512();
};

}  // namespace ZAZ
