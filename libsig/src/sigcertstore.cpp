/*
 * Finds certificates in a list by fingerprint, by name or serial number, as the issuer of another
 * certificate, or as the one a CMS signer used, and follows issuers upwards to form a chain. The
 * list is scanned in order, except that fingerprint searches use an index built at the first of
 * them. The lazy store owns such a list, fills it at its first use and forwards its calls to it.
 * Matching compares octets, DER or name texts; no signature is checked, so a chain says that names
 * and identifiers fit, not that one key signed the next.
 */
#include "cvrnsig/sigcertstore.h"

#include <cstring>
#include <vector>

#include "cvrnsig/sigcms.h"
#include "cvrnsig/sigdistinguished.h"
#include "cvrnsig/sighash.h"
#include "cvrnsig/sigmessage.h"
#include "radeze/bselog.h"
#include "sigkepterror.h"
#include "sigsigner.h"

namespace SIG {

namespace {

using ZAZ::CObjectPtr;
using ZAZ::Logging::sz_Libsig;
using TText = ZAZ::CBasicString<unsigned short>;
using TOctets = std::vector<unsigned char>;

constexpr char kSigningCertificateV2[] = "1.2.840.113549.1.9.16.2.47";
// An ESSCertIDv2 without a hashAlgorithm means this one.
constexpr char kDefaultEssHash[] = "2.16.840.1.101.3.4.2.1";  // SHA-256
// FindCertificate gets its fingerprint as a bare pointer, so callers must supply this many bytes.
constexpr int kSha1Size = 20;
// The hashAlgorithm of an ESSCertIDv2 is read into this many characters.
constexpr unsigned long kMaxOidCharacters = 80;

// Tag numbers of an AuthorityKeyIdentifier's elements and of a GeneralName.
constexpr int kTagKeyIdentifier = 0;
constexpr int kTagAuthorityCertIssuer = 1;
constexpr int kTagAuthorityCertSerial = 2;
constexpr int kTagDirectoryName = 4;

// The separator of the RFC 4514 texts that name mode compares.
constexpr unsigned short kNameSeparator[] = {',', ' ', 0};

// The pointer comparison is reached when at least one side is null, so it is true just when both
// are.
bool SameText(const unsigned short* a, const unsigned short* b) {
    if (a == nullptr || b == nullptr) return a == b;
    return TText(a) == TText(b);
}

// Returns a copy that stays valid after the value is gone. A null value and one without data both
// give an empty result, so a caller that must tell them apart tests the pointer first.
TOctets OctetsOf(const CDataValue* value) {
    if (value == nullptr || value->OnGetData() == nullptr) return {};
    const auto* data = static_cast<const unsigned char*>(value->OnGetData());
    return TOctets(data, data + value->OnGetSize());
}

// The DER of a value; empty when it cannot be encoded.
TOctets DerOf(const CObjectPtr<CDataValue>& value) {
    if (value == nullptr) return {};
    const CKeptLastError kept;
    CMessage message(0);
    if (!message.Encode(value)) return {};
    return TOctets(message.GetData(), message.GetData() + message.GetLength());
}

// Makes text for log messages: characters beyond ASCII become '?', and null gives an empty text.
std::string Narrow(const unsigned short* text) {
    std::string narrow;
    for (; text != nullptr && *text != 0; ++text) narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
    return narrow;
}

// A serial number's bytes: its content octets, else the big-endian bytes of
// its 32-bit value without leading zero bytes.
TOctets SerialOctets(const CDataValue* serial) {
    if (serial == nullptr) return {};
    if (serial->OnGetData() != nullptr) return OctetsOf(serial);
    const auto value = static_cast<std::uint32_t>(serial->OnGetIntegerValue());
    TOctets bytes;
    // Goes from the high byte down and skips zeros until the first byte is stored. 123456 is
    // 0x0001E240: the top byte is skipped, then 01, E2 and 40 are stored. The shift == 0 case
    // makes the value 0 a single 00 byte.
    for (int shift = 24; shift >= 0; shift -= 8)
        if (!bytes.empty() || (value >> shift) != 0 || shift == 0) bytes.push_back((value >> shift) & 0xFF);
    return bytes;
}

// Hexadecimal text as bytes, other characters skipped and an odd count of
// digits taken with a leading 0; false past kMaxSerialDigits.
bool ParseSerial(const unsigned short* text, TOctets& bytes) {
    std::string digits;
    for (; *text != 0; ++text) {
        const unsigned short c = *text;
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
            digits += static_cast<char>(c);
    }
    // The limit counts digits after filtering, so separators in the text do not use it up.
    if (digits.size() > static_cast<std::size_t>(kMaxSerialDigits)) return false;
    if (digits.size() % 2 != 0) digits.insert(digits.begin(), '0');
    // For example "1:2f" is filtered to "12f", padded to "012f" and read as the bytes 01 2F. A
    // text without any digit gives no bytes and still succeeds.
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return true;
}

// Compares the two names as DER. This marks the end of a chain; it does not show that the
// certificate's own key signed it.
bool IsSelfIssued(const CCertificate& certificate) {
    return DerOf(certificate.GetIssuer()) == DerOf(certificate.GetSubject());
}

// How GetIssuerCertificate recognises the issuer, from the authority key
// identifier of the certificate it is asked about.
struct TIssuerQuery {
    // Name mode is the default and holds unless the authority key identifier supplies enough for
    // one of the others.
    enum TMode { eKeyIdentifier, eIssuerAndSerial, eName } mode = eName;
    TOctets keyIdentifier;
    CObjectPtr<CDataValue> issuerNames;  // GeneralNames of the issuer's issuer
    TOctets serial;
    TOctets nameDer;  // the certificate's issuer Name
    // False when the authority key identifier gave an issuer or a serial number without the other.
    // IsIssuer then compares names as text alone.
    bool derKnown = false;
    TText nameText;
};

TIssuerQuery MakeIssuerQuery(const CCertificate& certificate) {
    TIssuerQuery query;
    const CObjectPtr<CDataValue> authority = certificate.GetAuthorityKeyIdentifier();
    const CDataValue* first = authority != nullptr ? authority->OnGetAt(0) : nullptr;
    const int tag = first != nullptr ? first->GetId() : -1;
    // The key identifier is the lowest tag and so comes first when present. It then decides alone,
    // and any issuer and serial number after it are not read.
    if (tag == kTagKeyIdentifier) {
        query.mode = TIssuerQuery::eKeyIdentifier;
        query.keyIdentifier = OctetsOf(first);
        return query;
    }
    const CObjectPtr<CDataValue> issuer = certificate.GetIssuer();
    query.nameText = GetRfc4514DN(issuer, TText(kNameSeparator));
    if (tag == kTagAuthorityCertIssuer || tag == kTagAuthorityCertSerial) {
        query.issuerNames = authority->OnGetAt(authority->OnFind(kTagAuthorityCertIssuer));
        const CDataValue* serial = authority->OnGetAt(authority->OnFind(kTagAuthorityCertSerial));
        // The pair identifies a certificate only together. With one half missing the mode stays
        // eName and the text made above is used.
        if (query.issuerNames != nullptr && serial != nullptr) {
            query.mode = TIssuerQuery::eIssuerAndSerial;
            query.serial = OctetsOf(serial);
        }
        return query;
    }
    query.nameDer = DerOf(issuer);
    query.derKnown = true;
    return query;
}

// Whether one of the GeneralNames is a directoryName of that DER.
bool NamesDirectory(const CDataValue* names, const TOctets& nameDer) {
    for (int i = 0; i < names->OnGetCount(); ++i) {
        const CDataValue* name = names->OnGetAt(i);
        // A Name is a CHOICE, which cannot be tagged implicitly, so the [4] is a wrapper and the
        // Name itself is its child 0.
        if (name != nullptr && name->GetId() == kTagDirectoryName && DerOf(name->OnGetAt(0)) == nameDer)
            return true;
    }
    return false;
}

bool IsIssuer(const TIssuerQuery& query, const CCertificate& candidate) {
    switch (query.mode) {
        case TIssuerQuery::eKeyIdentifier:
            return OctetsOf(candidate.GetSubjectKeyIdentifier()) == query.keyIdentifier;
        case TIssuerQuery::eIssuerAndSerial:
            // The authority's issuer and serial number describe the issuing certificate itself, so
            // they are held against the candidate's own serial number and the candidate's issuer,
            // not its subject.
            return SerialOctets(candidate.GetSerialNumber()) == query.serial &&
                   NamesDirectory(query.issuerNames, DerOf(candidate.GetIssuer()));
        case TIssuerQuery::eName:
            break;
    }
    const CObjectPtr<CDataValue> subject = candidate.GetSubject();
    // Equal DER settles it. Otherwise the texts are compared, which lets two names match that are
    // encoded differently but read the same.
    if (query.derKnown && DerOf(subject) == query.nameDer) return true;
    return GetRfc4514DN(subject, TText(kNameSeparator)) == query.nameText;
}

// The first ESSCertID(v2) of a signing-certificate attribute:
// attrValues → SigningCertificate(V2) → certs → first.
const CDataValue* FirstCertId(const CDataValue& attribute) {
    // The first entry is the one that identifies the signer's own certificate; any further ones
    // are not looked at.
    const CDataValue* values = attribute.OnGetAt(1);
    const CDataValue* signing = values != nullptr ? values->OnGetAt(0) : nullptr;
    const CDataValue* certs = signing != nullptr ? signing->OnGetAt(0) : nullptr;
    return certs != nullptr ? certs->OnGetAt(0) : nullptr;
}

// ePassedOver lets the caller go on to its next candidate. eStop ends the whole search.
enum class TAttributeMatch { eMatches, ePassedOver, eStop };

TAttributeMatch MatchesCertIdV2(CSession* session, const CDataValue* certId, const CCertificate& candidate) {
    const CDataValue* head = certId != nullptr ? certId->OnGetAt(0) : nullptr;
    char oid[kMaxOidCharacters] = {};
    const CDataValue* hash = head;
    // The optional hashAlgorithm is a SEQUENCE while certHash is an octet string, so the tag of
    // element 0 tells which layout this is. With an algorithm the hash is element 1; without one
    // element 0 is already the hash.
    if (head != nullptr && head->GetId() == kTagSequence) {
        if (!CAlgorithmIdentifier::GetOID(head, oid, sizeof oid)) {
            CVRN_LOG_ERROR(sz_Libsig, "Unable to get hashAlgorithm of ESSCertIDv2.");
            return TAttributeMatch::ePassedOver;
        }
        hash = certId->OnGetAt(1);
    } else {
        // The default has 22 characters, well inside the 80 of the buffer.
        std::strcpy(oid, kDefaultEssHash);
    }
    if (hash == nullptr) {
        CVRN_LOG_ERROR(sz_Libsig, "Unable to get certHash of ESSCertIDv2.");
        return TAttributeMatch::ePassedOver;
    }
    // Without a session, or for an algorithm the session cannot make, no candidate could be
    // checked, so the search stops instead of passing over this one.
    const CObjectPtr<CHash> digest = session != nullptr ? session->CreateHash(oid) : nullptr;
    if (digest == nullptr) {
        CVRN_LOG_ERROR(sz_Libsig, "Unable to create hash algorithm {}.", oid);
        return TAttributeMatch::eStop;
    }
    const CObjectPtr<CDataValue> der = candidate.GetDataValue();
    if (der != nullptr) digest->AddData(der->OnGetData(), static_cast<unsigned long>(der->OnGetSize()));
    if (OctetsOf(digest->GetValue()) == OctetsOf(hash)) return TAttributeMatch::eMatches;
    CVRN_LOG_INFO(sz_Libsig, "Signing certificate hash mismatch of ESSCertIDv2.");
    return TAttributeMatch::ePassedOver;
}

TAttributeMatch MatchesCertId(const CDataValue* certId, const CCertificate& candidate) {
    const CDataValue* hash = certId != nullptr ? certId->OnGetAt(0) : nullptr;
    if (hash == nullptr) {
        CVRN_LOG_ERROR(sz_Libsig, "Unable to get certHash of ESSCertID.");
        return TAttributeMatch::ePassedOver;
    }
    // The first version of the attribute has no algorithm field and is fixed to SHA-1, so the
    // cached fingerprint can be compared directly.
    if (OctetsOf(candidate.GetSha1FP()) == OctetsOf(hash)) return TAttributeMatch::eMatches;
    CVRN_LOG_INFO(sz_Libsig, "Signing certificate hash mismatch of ESSCertID.");
    return TAttributeMatch::ePassedOver;
}

}  // namespace

// ------------------------------------------------------------ chains

bool CCertificateStore::GetCertificateChain(ZAZ::CObjectArray<CCertificate*>& chain,
                                            CCertificate* certificate,
                                            std::initializer_list<CObjectPtr<CCertificateStore>> stores) {
    // The chain is emptied first and then grows in place, so after a failure it holds the part
    // that was found, starting with the given certificate.
    chain.Clear();
    CObjectPtr<CCertificate> current(certificate);
    while (current != nullptr) {
        chain.Add(current.Get());
        // Tested before any store is asked: a self-issued certificate completes the chain, also
        // when it is the one given.
        if (IsSelfIssued(*current)) return true;
        CObjectPtr<CCertificate> issuer;
        // Stores are asked in the order given and the first issuer found is taken. There is no
        // return to another store if that path later comes to a dead end.
        for (const CObjectPtr<CCertificateStore>& store : stores)
            if (store != nullptr && (issuer = store->GetIssuerCertificate(current)) != nullptr) break;
        // Two authorities that certified each other would otherwise be followed in a circle: from
        // A to B, then back to A, which is already in the chain.
        const bool repeats = issuer != nullptr && [&] {
            for (int i = 0; i < chain.size(); ++i)
                if (CCertificate::Equals(chain[i], issuer.Get())) return true;
            return false;
        }();
        // Checked after the current certificate was added and tested, so the chain holds at most
        // kMaxChainLength certificates and the last of them may still complete it.
        if (repeats || chain.size() >= kMaxChainLength) break;
        current = issuer;
    }
    // Reached for a null certificate, a missing issuer, a repeated one or a chain at its limit.
    CVRN_LOG_INFO(sz_Libsig, "Trust chain for \"{}\" not complete.",
                  Narrow(certificate != nullptr ? certificate->GetSubjectName() : nullptr));
    return false;
}

// ------------------------------------------------------------ the list

CCertificateList::CCertificateList(const char* name) : m_name(name) {}

CCertificateList::CCertificateList(const char* name, ZAZ::CObjectArray<CCertificate*>& certificates)
    : m_name(name), m_certificates(certificates) {}

CObjectPtr<CCertificate> CCertificateList::operator[](int index) const {
    return m_certificates[index];
}

bool CCertificateList::AddCertificate(CCertificate* certificate) {
    m_certificates.Add(certificate);
    // An empty index has not been built yet and will take in this certificate when it is. Once it
    // has entries, the new certificate must be entered here or fingerprint searches would miss it.
    if (m_fingerprints.GetCount() != 0) IndexFingerprint(certificate);
    return true;
}

void CCertificateList::IndexFingerprint(CCertificate* certificate) {
    // A null certificate, or one without a fingerprint, stays in the list but gets no entry in the
    // index.
    const TOctets fingerprint = certificate != nullptr ? OctetsOf(certificate->GetSha1FP()) : TOctets();
    if (!fingerprint.empty()) m_fingerprints.AddEntry(fingerprint.data(), fingerprint.size(), certificate);
}

CObjectPtr<CCertificate> CCertificateList::FindCertificate(const unsigned char* sha1,
                                                           const unsigned short* subjectName,
                                                           const unsigned short* issuerName,
                                                           const unsigned short* serialNumber) {
    if (sha1 != nullptr) {
        // Built at the first search by fingerprint, so lists that are searched in other ways do
        // not hash their certificates for it.
        if (m_fingerprints.GetCount() == 0)
            for (int i = 0; i < m_certificates.size(); ++i) IndexFingerprint(m_certificates[i]);
        const int row = m_fingerprints.GetIndex(sha1, kSha1Size);
        // A fingerprint decides alone: the names and the serial number are ignored, also when it
        // is not found.
        return row >= 0 ? static_cast<CCertificate*>(m_fingerprints.GetValue(row)) : nullptr;
    }
    TOctets serial;
    // A serial number with too many digits finds nothing; it is not dropped from the search.
    if (serialNumber != nullptr && !ParseSerial(serialNumber, serial)) return nullptr;
    for (int i = 0; i < m_certificates.size(); ++i) {
        CCertificate* candidate = m_certificates[i];
        if (candidate == nullptr) continue;
        // Issuer and serial number together take precedence, and the subject is then ignored. A
        // serial number without an issuer takes no part in the comparison, and with neither this
        // pair nor a subject nothing is found.
        if (issuerName != nullptr && serialNumber != nullptr) {
            // Serial numbers are compared byte for byte, so 00 8F and 8F are different ones.
            if (SameText(candidate->GetIssuerName(), issuerName) &&
                SerialOctets(candidate->GetSerialNumber()) == serial)
                return candidate;
        } else if (subjectName != nullptr) {
            if (SameText(candidate->GetSubjectName(), subjectName) &&
                (issuerName == nullptr || SameText(candidate->GetIssuerName(), issuerName)))
                return candidate;
        }
    }
    return nullptr;
}

CObjectPtr<CCertificate> CCertificateList::GetIssuerCertificate(CCertificate* certificate) {
    const unsigned short* issuerName = certificate != nullptr ? certificate->GetIssuerName() : nullptr;
    if (issuerName == nullptr) return nullptr;
    // Made once before the loop, since it depends on the certificate asked about and not on the
    // candidates.
    const TIssuerQuery query = MakeIssuerQuery(*certificate);
    for (int i = 0; i < m_certificates.size(); ++i) {
        CCertificate* candidate = m_certificates[i];
        // The display name must agree in every mode, also when a key identifier is at hand. It
        // comes first because IsIssuer may have to encode names for each candidate.
        if (candidate != nullptr && SameText(candidate->GetSubjectName(), issuerName) &&
            IsIssuer(query, *candidate))
            return candidate;
    }
    CVRN_LOG_INFO(sz_Libsig, "Issuer certificate \"{}\" not found.", Narrow(issuerName));
    return nullptr;
}

CObjectPtr<CCertificate> CCertificateList::FindSignerCertificate(
    CSession* session, const CObjectPtr<CDataValue>& signerIdentifier,
    const CObjectPtr<CDataValue>& signingCertificate) {
    TSignerOctets wanted;
    if (!SignerIdentifierOctets(signerIdentifier, wanted)) return nullptr;
    const CDataValue* type = signingCertificate != nullptr ? signingCertificate->OnGetAt(0) : nullptr;
    // The attribute's type selects the layout: anything other than the second version is read as
    // the first.
    const bool v2 = type != nullptr && type->OnEqualsOID(kSigningCertificateV2);
    for (int i = 0; i < m_certificates.size(); ++i) {
        CCertificate* candidate = m_certificates[i];
        // The signer identifier must fit in any case; the signing-certificate attribute can narrow
        // the choice further but not replace it.
        if (candidate == nullptr || !NamesCertificate(wanted, *candidate)) continue;
        if (signingCertificate == nullptr) return candidate;
        const CDataValue* certId = FirstCertId(*signingCertificate);
        const TAttributeMatch match =
            v2 ? MatchesCertIdV2(session, certId, *candidate) : MatchesCertId(certId, *candidate);
        if (match == TAttributeMatch::eMatches) return candidate;
        if (match == TAttributeMatch::eStop) return nullptr;
    }
    return nullptr;
}

// ------------------------------------------------------------ the lazy store

CCertificateList& CLazyLoadingStore::List() {
    // The list is stored before it is loaded, so loading runs once even if it adds nothing. Every
    // forwarding method below comes through here, and the first call to any of them, GetSize
    // included, triggers the load.
    if (m_list == nullptr) {
        m_list = new CCertificateList(m_name);
        LoadCertificates(m_list);
    }
    return *m_list;
}

CObjectPtr<CCertificate> CLazyLoadingStore::FindCertificate(const unsigned char* sha1,
                                                            const unsigned short* subjectName,
                                                            const unsigned short* issuerName,
                                                            const unsigned short* serialNumber) {
    return List().FindCertificate(sha1, subjectName, issuerName, serialNumber);
}

CObjectPtr<CCertificate> CLazyLoadingStore::GetIssuerCertificate(CCertificate* certificate) {
    return List().GetIssuerCertificate(certificate);
}

int CLazyLoadingStore::GetSize() {
    return List().GetSize();
}

CObjectPtr<CCertificate> CLazyLoadingStore::operator[](int index) {
    return List()[index];
}

bool CLazyLoadingStore::AddCertificate(CCertificate* certificate) {
    // Loading comes first, so an added certificate stands after the loaded ones and a search that
    // fits both returns the loaded one.
    return List().AddCertificate(certificate);
}

}  // namespace SIG
