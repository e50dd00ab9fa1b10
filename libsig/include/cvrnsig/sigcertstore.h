// Certificate stores: which certificate has a fingerprint, a name or a
// serial number, which one issued a given certificate, and the chain from a
// certificate up to a self-issued one over a list of stores. The list in
// memory also finds the signer certificate of CMS signed data from its
// signer identifier and signing-certificate attribute.
//
// Nothing here verifies a signature: a chain is what the certificates'
// names and key identifiers say of each other. No operation reports an
// error but through its result; what fails to match is logged on "libsig"
// at level info, malformed attributes at level error. A store is used by
// one thread at a time: its lazily filled parts change unguarded.
#pragma once

#include <initializer_list>

#include "cvrnsig/sigcertificate.h"
#include "cvrnsig/sigdatavalue.h"
#include "radeze/bsecoll.h"
#include "radeze/bseobject.h"
#include "radeze/bsestring.h"

namespace SIG {

class CSession;

// Chains stop at this many certificates: real ones have three or four, and
// a store that keeps answering with new issuers must not extend a chain
// without end.
inline constexpr int kMaxChainLength = 32;
// Serial numbers are at most this many hexadecimal digits (128 octets);
// a longer text finds nothing.
inline constexpr int kMaxSerialDigits = 256;

class CCertificateStore : public ZAZ::CObject {
public:
    bool OnIsValid() const override { return true; }

    // By fingerprint (20 bytes of SHA-1; the other arguments are then not
    // looked at), else by issuer name and serial number (hexadecimal text,
    // characters other than hex digits skipped), else by subject name with
    // the issuer name when given. Names are simple names, compared exactly.
    virtual ZAZ::CObjectPtr<CCertificate> FindCertificate(const unsigned char* sha1,
                                                          const unsigned short* subjectName,
                                                          const unsigned short* issuerName,
                                                          const unsigned short* serialNumber) = 0;
    virtual ZAZ::CObjectPtr<CCertificate> GetIssuerCertificate(CCertificate* certificate) = 0;

    // The chain from certificate (first) up to a self-issued certificate
    // (last), its issuers asked of the stores in order (null entries
    // skipped). A certificate is self-issued when its issuer Name and
    // subject Name have the same DER. False when an issuer is not found,
    // when an issuer is already in the chain or when the chain would grow
    // past kMaxChainLength; the chain so far is then left in chain.
    static bool GetCertificateChain(ZAZ::CObjectArray<CCertificate*>& chain, CCertificate* certificate,
                                    std::initializer_list<ZAZ::CObjectPtr<CCertificateStore>> stores);
};

// A store over certificates in memory, in the order they were added.
class CCertificateList : public CCertificateStore {
public:
    explicit CCertificateList(const char* name);
    CCertificateList(const char* name, ZAZ::CObjectArray<CCertificate*>& certificates);

    ZAZ::CObjectPtr<CCertificate> FindCertificate(const unsigned char* sha1,
                                                  const unsigned short* subjectName,
                                                  const unsigned short* issuerName,
                                                  const unsigned short* serialNumber) override;
    // The first certificate whose simple subject name is the certificate's
    // simple issuer name and that the authority key identifier names: by
    // key identifier, by issuer and serial number, else by the DER of the
    // Name (or its RFC 4514 text, for Names that differ only in string
    // types).
    ZAZ::CObjectPtr<CCertificate> GetIssuerCertificate(CCertificate* certificate) override;
    virtual int GetSize() const { return m_certificates.size(); }
    // Null outside 0 to size - 1.
    virtual ZAZ::CObjectPtr<CCertificate> operator[](int index) const;

    // Always true.
    bool AddCertificate(CCertificate* certificate);
    // The certificate the signer identifier (IssuerAndSerialNumber or
    // [0] subjectKeyIdentifier of a SignerInfo) names and, when an attribute
    // is given, whose hash the signing-certificate attribute (ESSCertID, or
    // ESSCertIDv2 by its attrType, whose hash the session makes) holds; null
    // when none.
    ZAZ::CObjectPtr<CCertificate> FindSignerCertificate(
        CSession* session, const ZAZ::CObjectPtr<CDataValue>& signerIdentifier,
        const ZAZ::CObjectPtr<CDataValue>& signingCertificate);

    const char* GetName() const { return m_name; }

private:
    void IndexFingerprint(CCertificate* certificate);

    ZAZ::CBasicString<char> m_name;
    ZAZ::CObjectArray<CCertificate*> m_certificates;
    // SHA-1 fingerprint to certificate (not referenced): filled at the
    // first lookup by fingerprint, then kept in step with additions.
    ZAZ::CBasicMap m_fingerprints;
};

// A store that fills a list from a source of its own the first time it is
// used.
class CLazyLoadingStore : public CCertificateStore {
public:
    explicit CLazyLoadingStore(const char* name) : m_name(name) {}

    ZAZ::CObjectPtr<CCertificate> FindCertificate(const unsigned char* sha1,
                                                  const unsigned short* subjectName,
                                                  const unsigned short* issuerName,
                                                  const unsigned short* serialNumber) override;
    ZAZ::CObjectPtr<CCertificate> GetIssuerCertificate(CCertificate* certificate) override;
    int GetSize();
    ZAZ::CObjectPtr<CCertificate> operator[](int index);
    bool AddCertificate(CCertificate* certificate);

protected:
    // Called once, with a new empty list in place: adds the source's
    // certificates and leaves a list there.
    virtual void LoadCertificates(ZAZ::CObjectPtr<CCertificateList>& list) = 0;

private:
    CCertificateList& List();

    ZAZ::CBasicString<char> m_name;
    ZAZ::CObjectPtr<CCertificateList> m_list;
};

}  // namespace SIG
