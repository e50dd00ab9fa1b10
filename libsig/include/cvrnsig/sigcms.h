// CMS signed data (RFC 5652) as PDF signatures use it: the parts of a
// SignedData are found (signer, attributes, certificates, signature,
// time-stamp token, the signer's certificate), the SignedData of a new
// detached signature is built for a list of certificates, and a time-stamp
// token is put into an existing signature.
//
// A decoded tree holds plain CStructValue objects, never these classes, so
// every reader is a static function over any value of the right shape, built
// or decoded alike, reading it only through the operations of CDataValue. A
// null or mistyped element gives the empty answer (null, 0, false) and
// reports nothing, unless a function says it sets the last error. Results are
// new references to values that stay children of the tree. Nothing here
// checks a digest or a signature: the signer named is the one the data claim.
#pragma once

#include <cstddef>

#include "cvrnsig/sigcertificate.h"
#include "cvrnsig/sigdatavalue.h"
#include "radeze/bseobject.h"
#include "radeze/bsestring.h"

namespace SIG {

// Hash algorithms known by number.
enum THashAlgorithm : int {
    eHashNone = 0,
    eHashMD5 = 1,
    eHashRIPEMD160 = 2,
    eHashSHA1 = 3,
    eHashSHA256 = 4,
    eHashSHA384 = 5,
    eHashSHA512 = 6,
    eHashSHA3_256 = 7,
    eHashSHA3_384 = 8,
    eHashSHA3_512 = 9,
};

// The two formats of PDF signatures, by their sub-filter names.
enum TSignatureFormat : int {
    eFormatPkcs7Detached = 1,  // "adbe.pkcs7.detached"
    eFormatCadesDetached = 2,  // "ETSI.CAdES.detached"
};

// The dotted identifier of an algorithm; null for eHashNone and unknown values.
const char* GetHashOID(THashAlgorithm algorithm);
// The algorithm of exactly that dotted identifier; eHashNone for null and
// any other text.
THashAlgorithm GetHashAlgo(const char* oid);
// The sub-filter name of a format; null for unknown values.
const char* GetSubFilter(TSignatureFormat format);

// AlgorithmIdentifier: algorithm OID, parameters.
class CAlgorithmIdentifier : public CSequence {
public:
    // The parameters are a NULL value when params is null, never left out.
    CAlgorithmIdentifier(const char* oid, const ZAZ::CObjectPtr<CDataValue>& params);

    // The dotted algorithm text into buffer (size bytes, in the locale's
    // multibyte encoding, zero-terminated): true when it fits. Sets the last
    // error: 0x80300110 when the value or its algorithm is missing or gives no
    // text of fewer than 128 units, else success (also when it does not fit).
    static bool GetOID(const CDataValue* algorithm, char* buffer, unsigned long size);
    static bool EqualsOID(const CDataValue* algorithm, const char* oid);
    static ZAZ::CObjectPtr<CDataValue> GetParams(const CDataValue* algorithm);
};

// Attribute: attrType OID, attrValues SET OF.
class CAttribute : public CSequence {
public:
    // The values SET holds value as its one element (an empty slot for null,
    // which then fails to encode).
    CAttribute(const char* oid, CDataValue* value);

    // The type's dotted text: true when it gives any.
    static bool GetOID(const CDataValue* attribute, unsigned short* buffer, int capacity);
    static bool GetOID(const CDataValue* attribute, ZAZ::CBasicString<unsigned short>& text);
    static bool EqualsOID(const CDataValue* attribute, const char* oid);
};

// ContentInfo: contentType OID, content [0] EXPLICIT.
class CContentInfo : public CSequence {
public:
    // Without content (null) only the identifier.
    CContentInfo(const char* oid, CDataValue* content);

    // Borrowed: valid while the tree lives.
    static CDataValue* GetContent(const CDataValue* contentInfo);
};

// SignedData.
class CSignedData : public CSequence {
public:
    // A new SignedData of a detached signature; certificates[0] is the
    // signer's. Holds NULL values where the signer's digest algorithm, the
    // message digest and the signature go, and an empty digestAlgorithms SET,
    // for the signing step to fill with OnSetAt. The signed attributes are
    // content type, message digest and SigningCertificateV2, with the signing
    // time and (given crls or ocsp) the revocation values for every format but
    // eFormatCadesDetached. Null, with the last error 0x80300103, for an empty
    // array or one whose first element is no certificate; success otherwise.
    static ZAZ::CObjectPtr<CSignedData> Create(const ZAZ::CObjectArray<CCertificate*>& certificates,
                                               TSignatureFormat format, CDataValue* crls, CDataValue* ocsp);

    static int GetVersion(const CDataValue* signedData);
    // The encapContentInfo, read with CContentInfo.
    static ZAZ::CObjectPtr<CDataValue> GetContentInfo(const CDataValue* signedData);
    static ZAZ::CObjectPtr<CDataValue> GetCertificates(const CDataValue* signedData);
    static ZAZ::CObjectPtr<CDataValue> GetCRLs(const CDataValue* signedData);
    static ZAZ::CObjectPtr<CDataValue> GetSignerInfos(const CDataValue* signedData);
    // The last SignerInfo: with several signers, every signer reader below
    // reads the last one.
    static ZAZ::CObjectPtr<CDataValue> GetSignerInfo(const CDataValue* signedData);
    static ZAZ::CObjectPtr<CDataValue> GetSignerIdentifier(const CDataValue* signedData);
    static ZAZ::CObjectPtr<CDataValue> GetDigestAlgorithm(const CDataValue* signedData);
    static ZAZ::CObjectPtr<CDataValue> GetSignedAttributes(const CDataValue* signedData);
    // The first value of the first signed attribute of that type.
    static ZAZ::CObjectPtr<CDataValue> GetSignedAttribute(const CDataValue* signedData, const char* oid);
    static ZAZ::CObjectPtr<CDataValue> GetSignatureAlgorithm(const CDataValue* signedData);
    static ZAZ::CObjectPtr<CDataValue> GetSignature(const CDataValue* signedData);
    static ZAZ::CObjectPtr<CDataValue> GetUnsignedAttributes(const CDataValue* signedData);
    // The values SET of the first unsigned attribute of that type.
    static ZAZ::CObjectPtr<CDataValue> GetUnsignedAttribute(const CDataValue* signedData, const char* oid);
    // The time-stamp token (a ContentInfo) of the unsigned attributes.
    static ZAZ::CObjectPtr<CDataValue> GetTimeStamp(const CDataValue* signedData);
    // A new certificate object for the certificate the signer identifier
    // names, by issuer and serial number or by subject key identifier,
    // compared as encoded; null when none matches.
    static ZAZ::CObjectPtr<CCertificate> GetSignerCertificate(const CDataValue* signedData);

private:
    CSignedData(const ZAZ::CObjectArray<CCertificate*>& certificates, TSignatureFormat format,
                CDataValue* crls, CDataValue* ocsp);
};

// ContentInfo of signedData.
class CCMS : public CContentInfo {
public:
    // The SignedData of CSignedData::Create wrapped as a ContentInfo; null
    // with the last error of Create.
    static ZAZ::CObjectPtr<CCMS> Create(const ZAZ::CObjectArray<CCertificate*>& certificates,
                                        TSignatureFormat format, CDataValue* crls, CDataValue* ocsp);

    // The content, whatever the content type says.
    static ZAZ::CObjectPtr<CDataValue> GetSignedData(const CDataValue* cms);
    // Puts the token into the signer's unsigned attributes as the
    // time-stamp-token attribute: an existing one is replaced, the other
    // attributes are kept; an empty token removes that attribute alone
    // (leaving an empty SET when it was the only one). The attributes are
    // written anew in DER order.
    // False with the last error 0x80300110 when there is no SignedData, else
    // true with success (also when there is no signer to change).
    static bool SetTimeStamp(CDataValue* cms, const ZAZ::CObjectPtr<CDataValue>& token);

private:
    explicit CCMS(CDataValue* signedData);
};

// SubjectPublicKeyInfo: algorithm, subjectPublicKey BIT STRING.
class CPublicKeyInfo {
public:
    CPublicKeyInfo() = delete;

    static ZAZ::CObjectPtr<CDataValue> GetAlgorithm(const CDataValue* keyInfo);
    static ZAZ::CObjectPtr<CDataValue> GetPublicKey(const CDataValue* keyInfo);
    // The key's bits decoded as one value (an RSAPublicKey SEQUENCE for RSA).
    static ZAZ::CObjectPtr<CDataValue> DecodePublicKey(const CDataValue* keyInfo);
};

}  // namespace SIG
