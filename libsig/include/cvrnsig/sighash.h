// Hash objects of the signature library, chosen by algorithm identifier: data
// goes in, the digest comes out once as an OCTET STRING value.
#pragma once

#include <cstddef>

#include "cvrnsig/sigdatavalue.h"
#include "radeze/bsehashopenssl.h"
#include "radeze/bseobject.h"

namespace SIG {

// Dotted identifiers of the digest algorithms. The SHA-2 and SHA-3 names
// carry "OIWSEC" for history; their values are the NIST arcs.
inline constexpr char g_szOID_OIWSEC_sha1[] = "1.3.14.3.2.26";
inline constexpr char g_szOID_OIWSEC_sha256[] = "2.16.840.1.101.3.4.2.1";
inline constexpr char g_szOID_OIWSEC_sha384[] = "2.16.840.1.101.3.4.2.2";
inline constexpr char g_szOID_OIWSEC_sha512[] = "2.16.840.1.101.3.4.2.3";
inline constexpr char g_szOID_TELETRUST_ripemd160[] = "1.3.36.3.2.1";
inline constexpr char g_szOID_RSA_MD5[] = "1.2.840.113549.2.5";
inline constexpr char g_szOID_OIWSEC_sha3_256[] = "2.16.840.1.101.3.4.2.8";
inline constexpr char g_szOID_OIWSEC_sha3_384[] = "2.16.840.1.101.3.4.2.9";
inline constexpr char g_szOID_OIWSEC_sha3_512[] = "2.16.840.1.101.3.4.2.10";

class CHash : public ZAZ::CObject {
public:
    bool OnIsValid() const override { return true; }

    virtual bool AddData(const void* data, unsigned long size) = 0;
    virtual const char* GetOID() const = 0;

    // The digest, computed by the first call and kept: data added later does
    // not change it. Null when the digest failed.
    ZAZ::CObjectPtr<CDataValue> GetValue();

protected:
    // Ends the digest and makes its value.
    virtual ZAZ::CObjectPtr<CDataValue> OnGetValue() = 0;

private:
    ZAZ::CObjectPtr<CDataValue> m_value;
};

// One of the base library's hash functions H, with an N-byte digest, behind
// CHash; started when made.
template <class H, std::size_t N, const char* OID>
class CBSEHashImpl : public CHash {
public:
    CBSEHashImpl() { m_hash.BeginHash(); }

    bool AddData(const void* data, unsigned long size) override { return m_hash.ContinueHash(data, size); }
    const char* GetOID() const override { return OID; }

protected:
    ZAZ::CObjectPtr<CDataValue> OnGetValue() override {
        unsigned char digest[N];
        if (m_hash.GetHashSize() != N || !m_hash.EndHash(digest)) return nullptr;
        return new COctetStringValue(digest, N);
    }

private:
    H m_hash;
};

// A signing session. The signing operations belong to a back end derived
// from it; this library supplies the making of hash objects.
class CSession : public ZAZ::CObject {
public:
    bool OnIsValid() const override { return true; }

    // A new, started hash object for the dotted algorithm identifier, compared
    // exactly. Null with the last error 0x80300103 for a null identifier and
    // 0x80300113 for one not supported; success otherwise.
    virtual ZAZ::CObjectPtr<CHash> CreateHash(const char* oid);

protected:
    CSession() = default;
};

}  // namespace SIG
