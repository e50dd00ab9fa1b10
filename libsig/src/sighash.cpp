/*
 * Creates hash objects by their dotted identifier. CSession::CreateHash compares the identifier
 * with the rows of kHashes and calls the factory of the row that matches; a null or unknown
 * identifier gives null and sets the last error. CHash::GetValue obtains the hash value on first
 * request and keeps it in m_value.
 */
#include "cvrnsig/sighash.h"

#include <cstring>

#include "radeze/bseerror.h"
#include "radeze/bsethread.h"

namespace SIG {

namespace {

constexpr TPDFErrorCode kMissingArgument = 0x80300103;
constexpr TPDFErrorCode kUnsupportedAlgorithm = 0x80300113;

// One instance per row, so that the different hash classes fit the one function type that
// THashRow::make stores. N is the digest length in octets, 20 for SHA-1.
template <class H, std::size_t N, const char* OID>
CHash* MakeHash() {
    return new CBSEHashImpl<H, N, OID>;
}

struct THashRow {
    const char* oid;
    CHash* (*make)();
};

// In the order the identifiers are compared.
constexpr THashRow kHashes[] = {
    {g_szOID_OIWSEC_sha1, MakeHash<ZAZ::CHashSHA1, 20, g_szOID_OIWSEC_sha1>},
    {g_szOID_OIWSEC_sha256, MakeHash<ZAZ::CHashSHA256, 32, g_szOID_OIWSEC_sha256>},
    {g_szOID_OIWSEC_sha384, MakeHash<ZAZ::CHashSHA384, 48, g_szOID_OIWSEC_sha384>},
    {g_szOID_OIWSEC_sha512, MakeHash<ZAZ::CHashSHA512, 64, g_szOID_OIWSEC_sha512>},
    {g_szOID_TELETRUST_ripemd160, MakeHash<ZAZ::CHashRipeMd160, 20, g_szOID_TELETRUST_ripemd160>},
    {g_szOID_RSA_MD5, MakeHash<ZAZ::CHashMD5, 16, g_szOID_RSA_MD5>},
    {g_szOID_OIWSEC_sha3_256, MakeHash<ZAZ::CHashSHA3_256, 32, g_szOID_OIWSEC_sha3_256>},
    {g_szOID_OIWSEC_sha3_384, MakeHash<ZAZ::CHashSHA3_384, 48, g_szOID_OIWSEC_sha3_384>},
    {g_szOID_OIWSEC_sha3_512, MakeHash<ZAZ::CHashSHA3_512, 64, g_szOID_OIWSEC_sha3_512>},
};

}  // namespace

ZAZ::CObjectPtr<CDataValue> CHash::GetValue() {
    // A null result is not remembered: the next call asks OnGetValue again.
    if (m_value == nullptr) m_value = OnGetValue();
    return m_value;
}

ZAZ::CObjectPtr<CHash> CSession::CreateHash(const char* oid) {
    ZAZ::CLastErrorSetter lastError;
    if (oid == nullptr) {
        lastError = new ZAZ::CError(kMissingArgument, "error", "Illegal hash algorithm OID.");
        return nullptr;
    }
    for (const THashRow& row : kHashes)
        if (std::strcmp(row.oid, oid) == 0) return row.make();
    lastError =
        new ZAZ::CError(kUnsupportedAlgorithm, "error", {"The hash algorithm ", oid, " is not supported."});
    return nullptr;
}

}  // namespace SIG
