// X.509 certificates (RFC 5280) as the signature library reads them: the
// fields of the TBSCertificate, the simple names shown to users, six
// extensions, the URLs of revocation and issuer services, the validity period
// and the SHA-1 fingerprint.
//
// Nothing here checks a signature or a chain: what a certificate says of its
// subject and issuer is what it claims, and "verify" only tests that a time
// lies within the validity period. A malformed or incomplete certificate never
// fails: every missing or mistyped element answers null, false, a null text
// or (for the simple names) the empty text. The getters fill caches on first
// use, so one certificate object is used by one thread at a time.
#pragma once

#include "cvrnsig/sigdatavalue.h"
#include "radeze/bsedate.h"
#include "radeze/bseobject.h"
#include "radeze/bsestring.h"

namespace SIG {

class CCertificate : public ZAZ::CObject {
public:
    bool OnIsValid() const override { return true; }

    // The simple names of issuer and subject: the first commonName, else the
    // first organizationalUnitName, organizationName or emailAddress; never
    // null, the empty text when the name has none of them.
    virtual const unsigned short* GetIssuerName() const = 0;
    virtual const unsigned short* GetSubjectName() const = 0;
    // The subject's first emailAddress attribute; null when there is none.
    virtual const unsigned short* GetSubjectEmail() const = 0;
    // The first http or https URI of the CRL distribution points (else the
    // last URI of another scheme), the OCSP and the CA-issuers location of
    // the authority information access; null when there is none.
    virtual const unsigned short* GetCrlUrl() const = 0;
    virtual const unsigned short* GetOcspUrl() const = 0;
    virtual const unsigned short* GetCaIssuersUrl() const = 0;
    // The DER bytes of the whole certificate, as an encoded value.
    virtual ZAZ::CObjectPtr<CDataValue> GetDataValue() const = 0;
    // Elements of the TBSCertificate; null when missing.
    virtual ZAZ::CObjectPtr<CDataValue> GetSerialNumber() const = 0;
    virtual ZAZ::CObjectPtr<CDataValue> GetIssuer() const = 0;
    virtual ZAZ::CObjectPtr<CDataValue> GetSignatureAlgorithm() const = 0;
    virtual ZAZ::CObjectPtr<CDataValue> GetSubject() const = 0;
    virtual ZAZ::CObjectPtr<CDataValue> GetSubjectPublicKey() const = 0;
    // Decoded extension values: the KeyIdentifier OCTET STRING, the
    // AuthorityKeyIdentifier SEQUENCE, the KeyUsage BIT STRING and the
    // ExtKeyUsageSyntax SEQUENCE; null when absent. An extension present twice
    // gives its last occurrence.
    virtual ZAZ::CObjectPtr<CDataValue> GetSubjectKeyIdentifier() const = 0;
    virtual ZAZ::CObjectPtr<CDataValue> GetAuthorityKeyIdentifier() const = 0;
    virtual ZAZ::CObjectPtr<CDataValue> GetKeyUsage() const = 0;
    virtual ZAZ::CObjectPtr<CDataValue> GetExtKeyUsage() const = 0;
    // The undecoded extnValue OCTET STRING of the first extension of that
    // dotted identifier; null when none.
    virtual ZAZ::CObjectPtr<CDataValue> GetExtension(const char* oid) const = 0;
    // The 20-byte SHA-1 digest of the DER bytes, as an OCTET STRING value.
    virtual ZAZ::CObjectPtr<CDataValue> GetSha1FP() const = 0;
    virtual bool GetStartDate(ZAZ::CDate& date) const = 0;
    virtual bool GetEndDate(ZAZ::CDate& date) const = 0;
    // Whether the time given as a UTCTime or GeneralizedTime value (the
    // current time when null) lies within the validity period; false for a
    // value that gives no date.
    virtual bool Verify(CDataValue* time) const;
    // Whether notBefore <= time <= notAfter, to the second.
    virtual bool Verify(const ZAZ::CTime& time) const = 0;

    // Equal SHA-1 fingerprints; a null other is not equal.
    bool Equals(const CCertificate* other) const { return Equals(this, other); }
    // The same for two certificates of which either may be null: two nulls
    // are equal, a null and a certificate are not.
    static bool Equals(const CCertificate* a, const CCertificate* b);
};

// A certificate held as an ASN.1 value.
class CEmbeddedCertificate : public CCertificate {
public:
    // From an encoded value (its bytes are decoded as one DER value) or a
    // decoded Certificate SEQUENCE (encoded as DER for the bytes); a null
    // value gives a certificate of which every getter reports absence.
    explicit CEmbeddedCertificate(const ZAZ::CObjectPtr<CDataValue>& value);

    using CCertificate::Verify;

    const unsigned short* GetIssuerName() const override;
    const unsigned short* GetSubjectName() const override;
    const unsigned short* GetSubjectEmail() const override;
    const unsigned short* GetCrlUrl() const override;
    const unsigned short* GetOcspUrl() const override;
    const unsigned short* GetCaIssuersUrl() const override;
    ZAZ::CObjectPtr<CDataValue> GetDataValue() const override { return m_encoded; }
    ZAZ::CObjectPtr<CDataValue> GetSerialNumber() const override { return TbsElement(0); }
    ZAZ::CObjectPtr<CDataValue> GetSignatureAlgorithm() const override { return TbsElement(1); }
    ZAZ::CObjectPtr<CDataValue> GetIssuer() const override { return TbsElement(2); }
    ZAZ::CObjectPtr<CDataValue> GetSubject() const override { return TbsElement(4); }
    ZAZ::CObjectPtr<CDataValue> GetSubjectPublicKey() const override { return TbsElement(5); }
    ZAZ::CObjectPtr<CDataValue> GetSubjectKeyIdentifier() const override;
    ZAZ::CObjectPtr<CDataValue> GetAuthorityKeyIdentifier() const override;
    ZAZ::CObjectPtr<CDataValue> GetKeyUsage() const override;
    ZAZ::CObjectPtr<CDataValue> GetExtKeyUsage() const override;
    ZAZ::CObjectPtr<CDataValue> GetExtension(const char* oid) const override;
    ZAZ::CObjectPtr<CDataValue> GetSha1FP() const override;
    bool GetStartDate(ZAZ::CDate& date) const override { return ValidityDate(0, date); }
    bool GetEndDate(ZAZ::CDate& date) const override { return ValidityDate(1, date); }
    bool Verify(const ZAZ::CTime& time) const override;

    // The decoded Certificate SEQUENCE.
    ZAZ::CObjectPtr<CDataValue> GetDecodedValue() const { return m_decoded; }

    // The text of the first attribute of the Name of type `oid` (dotted),
    // later ones of that type never looked at; false when there is none or
    // it has no value.
    static bool GetName(ZAZ::CBasicString<unsigned short>& text, const ZAZ::CObjectPtr<CDataValue>& name,
                        const char* oid);
    // GetName of commonName, organizationalUnitName, organizationName and
    // emailAddress in this order, up to the first that succeeds.
    static bool GetCommonName(ZAZ::CBasicString<unsigned short>& text,
                              const ZAZ::CObjectPtr<CDataValue>& name);

private:
    using TText = ZAZ::CBasicString<unsigned short>;

    // The decoded values of the extensions this class reads.
    enum TExtension {
        eSubjectKeyId,
        eAuthorityKeyId,
        eKeyUsage,
        eExtKeyUsage,
        eCrlPoints,
        eInfoAccess,
        eCount
    };

    CDataValue* Tbs() const;
    // The TBSCertificate element at this position after the serial number,
    // which is found by its tag whether or not a version precedes it.
    ZAZ::CObjectPtr<CDataValue> TbsElement(int afterSerial) const;
    bool ValidityDate(int index, ZAZ::CDate& date) const;
    const unsigned short* SimpleName(TText& cache, const ZAZ::CObjectPtr<CDataValue>& name) const;
    ZAZ::CObjectPtr<CDataValue> Extension(TExtension which) const;
    void LoadExtensions() const;
    const unsigned short* AccessLocation(TText& cache, const char* method) const;

    ZAZ::CObjectPtr<CDataValue> m_encoded;
    ZAZ::CObjectPtr<CDataValue> m_decoded;
    mutable TText m_issuerName;
    mutable TText m_subjectName;
    mutable TText m_subjectEmail;
    mutable TText m_crlUrl;
    mutable TText m_ocspUrl;
    mutable TText m_caIssuersUrl;
    mutable bool m_bExtensionsLoaded = false;
    mutable ZAZ::CObjectPtr<CDataValue> m_extensions[eCount];
    mutable ZAZ::CObjectPtr<CDataValue> m_sha1;
};

}  // namespace SIG
