/*
 * Builds and reads the CMS structures of a signature as value trees. Reading goes by position:
 * optional elements shift the ones after them, so the getters work out indexes from tag numbers at
 * each call and give null when a step is missing. Those about a signer all start from
 * GetSignerInfo, which takes the last one. Building runs from CCMS::Create through the CSignedData
 * constructor and leaves NULL values where the digest algorithm, message digest and signature
 * belong. SetTimeStamp changes an existing tree in place. No signature is computed or checked
 * here.
 */
#include "cvrnsig/sigcms.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "cvrnsig/sighash.h"
#include "cvrnsig/sigmessage.h"
#include "radeze/bsecharset.h"
#include "radeze/bsedate.h"
#include "radeze/bseerror.h"
#include "radeze/bsehashopenssl.h"
#include "radeze/bsethread.h"
#include "sigsigner.h"

namespace SIG {

namespace {

using ZAZ::CObjectPtr;

constexpr TPDFErrorCode kMissingArgument = 0x80300103;
constexpr TPDFErrorCode kInvalidData = 0x80300110;

constexpr char kIdData[] = "1.2.840.113549.1.7.1";
constexpr char kIdSignedData[] = "1.2.840.113549.1.7.2";
constexpr char kRsaEncryption[] = "1.2.840.113549.1.1.1";
constexpr char kContentType[] = "1.2.840.113549.1.9.3";
constexpr char kMessageDigest[] = "1.2.840.113549.1.9.4";
constexpr char kSigningTime[] = "1.2.840.113549.1.9.5";
constexpr char kSigningCertificateV2[] = "1.2.840.113549.1.9.16.2.47";
constexpr char kTimeStampToken[] = "1.2.840.113549.1.9.16.2.14";
constexpr char kRevocationInfoArchival[] = "1.2.840.113583.1.1.8";

// The class bits of a DER identifier octet. A constructed [0] of this class begins with the octet
// A0.
constexpr int kContextSpecific = 0x80;
// The same small numbers recur with different meanings: 0 is the certificates in SignedData, the
// signed attributes in a SignerInfo and the key identifier in a signer identifier. Each constant
// is valid just at its own place.
constexpr int kTagCertificates = 0;
constexpr int kTagCrls = 1;
constexpr int kTagSignedAttributes = 0;
constexpr int kTagUnsignedAttributes = 1;
constexpr int kTagSubjectKeyId = 0;

// Dotted texts are read into this many units.
constexpr int kMaxOidUnits = 128;

// In the order the identifiers are compared.
constexpr const char* kHashOids[] = {
    nullptr,
    g_szOID_RSA_MD5,
    g_szOID_TELETRUST_ripemd160,
    g_szOID_OIWSEC_sha1,
    g_szOID_OIWSEC_sha256,
    g_szOID_OIWSEC_sha384,
    g_szOID_OIWSEC_sha512,
    g_szOID_OIWSEC_sha3_256,
    g_szOID_OIWSEC_sha3_384,
    g_szOID_OIWSEC_sha3_512,
};

ZAZ::CError* InvalidData(const char* text) {
    return new ZAZ::CError(kInvalidData, "error", text);
}

// Passing null through lets the getters nest their steps: At(At(x, 1), 0) is null as soon as one
// of them is missing.
CDataValue* At(const CDataValue* value, int index) {
    return value != nullptr ? value->OnGetAt(index) : nullptr;
}

// The -1 for a missing element equals no tag number, so callers can compare the result directly.
int IdAt(const CDataValue* value, int index) {
    const CDataValue* element = At(value, index);
    return element != nullptr ? element->GetId() : -1;
}

// Makes an explicit tag: a constructed value around the one child, which keeps its own tag inside.
CObjectPtr<CDataValue> Tagged(int iFlags, int id, CDataValue* child) {
    CObjectPtr<CDataValue> wrapper(new CStructValue(iFlags, id));
    wrapper->OnAdd(child);
    return wrapper;
}

// The index of signerInfos: after the certificates and the crls that are
// present.
int SignerInfosIndex(const CDataValue* signedData) {
    // Version, digestAlgorithms and the content info fill elements 0 to 2. With neither option
    // signerInfos is element 3, with one of them 4, with both 5. The second test uses the index as
    // moved by the first, because the crls follow the certificates.
    int index = 3;
    if (IdAt(signedData, index) == kTagCertificates) ++index;
    if (IdAt(signedData, index) == kTagCrls) ++index;
    return index;
}

// The index of the signatureAlgorithm of a SignerInfo: after the signed
// attributes when present; -1 without a SignerInfo or element 3.
int SignatureAlgorithmIndex(const CDataValue* signerInfo) {
    // Version, signer identifier and digest algorithm fill elements 0 to 2. With signed attributes
    // at 3 the algorithm is 4, the signature 5 and the unsigned attributes 6; without them these
    // are 3, 4 and 5.
    const int id = IdAt(signerInfo, 3);
    if (id < 0) return -1;
    return id == kTagSignedAttributes ? 4 : 3;
}

// The attribute of that type in an attribute SET, or null.
CDataValue* FindAttribute(const CDataValue* attributes, const char* oid) {
    // The first attribute of the type is returned, whole: its value still lies in the SET at
    // element 1.
    if (attributes == nullptr || oid == nullptr) return nullptr;
    const std::string_view type(oid);
    for (int i = 0; i < attributes->OnGetCount(); ++i) {
        CDataValue* attribute = attributes->OnGetAt(i);
        const CDataValue* attributeType = At(attribute, 0);
        if (attributeType != nullptr && attributeType->OnEqualsOID(type)) return attribute;
    }
    return nullptr;
}

// The octets that name the signer's certificate: the key identifier, or the
// DER of an issuerAndSerialNumber.
bool EncodeDer(CDataValue* value, TBytes& bytes) {
    CMessage message(0);
    if (value == nullptr || !message.Encode(value)) return false;
    bytes = message.TakeBytes();
    // An empty encoding counts as a failure, so two empty results cannot pass for a match in
    // NamesCertificate.
    return bytes.size() != 0;
}

bool CopyOctets(const CDataValue* value, TBytes& bytes) {
    // Empty content fails as well, so a certificate without a subject key identifier does not
    // match a signer named by key.
    if (value == nullptr || value->OnGetSize() == 0) return false;
    bytes.SetSize(value->OnGetSize());
    std::memcpy(bytes.data(), value->OnGetData(), bytes.size());
    return true;
}

// The content of a [0] IMPLICIT key identifier, or of the first element of
// a constructed one.
bool KeyIdentifierOctets(const CDataValue* identifier, TBytes& bytes) {
    const bool constructed = dynamic_cast<const CStructValue*>(identifier) != nullptr;
    return CopyOctets(constructed ? identifier->OnGetAt(0) : identifier, bytes);
}

// An INTEGER as it was encoded: a decoded one keeps its content octets,
// which the encoder would otherwise write in their shortest form, so that a
// serial number with a leading zero octet too many stays what it was.
CObjectPtr<CDataValue> AsEncoded(CDataValue* integer) {
    // Null, values of other types and integers without content octets are handed back unchanged.
    if (integer == nullptr || integer->GetId() != kTagInteger || integer->OnGetSize() == 0) return integer;
    // A string value under the INTEGER tag writes its octets as they are: the content 00 05 stays
    // 02 02 00 05, where the shortest form would be 02 01 05.
    return new CStringValue(kTagInteger, integer->OnGetData(), integer->OnGetSize());
}

// An issuerAndSerialNumber SEQUENCE of these two.
CObjectPtr<CDataValue> IssuerAndSerial(CDataValue* issuer, CDataValue* serial) {
    // Used both to build a signer identifier and to make the candidate's side in NamesCertificate,
    // so both write the serial number by the same rule.
    CObjectPtr<CDataValue> sequence(new CSequence);
    sequence->OnAdd(issuer);
    sequence->OnAdd(AsEncoded(serial));
    return sequence;
}

// A signer identifier with its serial number (element 1) as encoded.
CObjectPtr<CDataValue> SerialAsEncoded(CDataValue* identifier) {
    const auto* structure = dynamic_cast<const CStructValue*>(identifier);
    // A signer identifier that is not a structure has no serial number to preserve.
    if (structure == nullptr) return identifier;
    // A new structure with the same tag and flags takes the children, so the identifier inside the
    // signed data is not altered by the comparison.
    CObjectPtr<CDataValue> copy(new CStructValue(structure->GetFlags(), identifier->GetId()));
    for (int i = 0; i < identifier->OnGetCount(); ++i)
        copy->OnAdd(i == 1 ? AsEncoded(identifier->OnGetAt(i))
                           : CObjectPtr<CDataValue>(identifier->OnGetAt(i)));
    return copy;
}

bool SameBytes(const TBytes& a, const TBytes& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// SigningCertificateV2 { certs { ESSCertIDv2 { certHash } } } with the
// default hash, SHA-256, of the DER certificate.
CObjectPtr<CDataValue> SigningCertificateV2(const CDataValue* certificate) {
    unsigned char digest[32];
    ZAZ::CHashSHA256 sha256;
    // On a failed hash the caller leaves the attribute out and still builds the rest.
    if (!sha256.Hash(certificate->OnGetData(), certificate->OnGetSize(), digest)) return nullptr;
    CObjectPtr<CDataValue> certId(new CSequence);
    // DER omits a field that has its default value, so the ESSCertIDv2 holds the hash alone and no
    // algorithm identifier.
    certId->OnAdd(new COctetStringValue(digest, sizeof digest));
    CObjectPtr<CDataValue> certs(new CSequence);
    certs->OnAdd(certId);
    CObjectPtr<CDataValue> value(new CSequence);
    value->OnAdd(certs);
    return new CAttribute(kSigningCertificateV2, value);
}

CObjectPtr<CDataValue> RevocationValues(CDataValue* crls, CDataValue* ocsp) {
    CObjectPtr<CDataValue> values(new CSequence);
    // The tag tells the two kinds apart, [0] for CRLs and [1] for OCSP responses, so either may be
    // left out.
    if (crls != nullptr) values->OnAdd(Tagged(kContextSpecific, 0, crls));
    if (ocsp != nullptr) values->OnAdd(Tagged(kContextSpecific, 1, ocsp));
    return new CAttribute(kRevocationInfoArchival, values);
}

CObjectPtr<CDataValue> SignedAttributes(const CCertificate& signer, TSignatureFormat format, CDataValue* crls,
                                        CDataValue* ocsp) {
    CObjectPtr<CDataValue> attributes(new CSet(kContextSpecific, kTagSignedAttributes));
    // Must name the same type as the content info that the CSignedData constructor adds, which is
    // id-data too.
    attributes->OnAdd(new CAttribute(kContentType, new CObjectIdentifier(kIdData)));
    // The digest of the document is not known here; a NULL holds its place.
    attributes->OnAdd(new CAttribute(kMessageDigest, new CNullValue));
    // The CAdES form carries neither a signing time nor revocation values among its signed
    // attributes. CRLs or OCSP responses passed for that format are therefore ignored.
    if (format != eFormatCadesDetached) {
        ZAZ::CDate now;
        now.SetUTC(nullptr, ZAZ::CDate::eAllButMillisecond);
        attributes->OnAdd(new CAttribute(kSigningTime, new CStringValue(now)));
        if (crls != nullptr || ocsp != nullptr) attributes->OnAdd(RevocationValues(crls, ocsp));
    }
    const CObjectPtr<CDataValue> certificate = signer.GetDataValue();
    if (certificate != nullptr) {
        if (const CObjectPtr<CDataValue> attribute = SigningCertificateV2(certificate))
            attributes->OnAdd(attribute);
    }
    return attributes;
}

}  // namespace

// ------------------------------------------------------------ tables

const char* GetHashOID(THashAlgorithm algorithm) {
    // Positions in kHashOids are the values of THashAlgorithm, so a change to one needs the same
    // change to the other. Entry 0 stands for no hash and gives null, as does a value outside the
    // table.
    const int index = static_cast<int>(algorithm);
    return index > 0 && index < static_cast<int>(std::size(kHashOids)) ? kHashOids[index] : nullptr;
}

THashAlgorithm GetHashAlgo(const char* oid) {
    if (oid == nullptr) return eHashNone;
    // Starts at 1 because entry 0 is null, which strcmp must not be given.
    for (int index = 1; index < static_cast<int>(std::size(kHashOids)); ++index)
        if (std::strcmp(kHashOids[index], oid) == 0) return static_cast<THashAlgorithm>(index);
    return eHashNone;
}

// These are the names a PDF signature dictionary uses in its SubFilter entry. A value outside the
// enumeration falls through to null.
const char* GetSubFilter(TSignatureFormat format) {
    switch (format) {
        case eFormatPkcs7Detached:
            return "adbe.pkcs7.detached";
        case eFormatCadesDetached:
            return "ETSI.CAdES.detached";
    }
    return nullptr;
}

// ------------------------------------------------------------ algorithm identifiers

CAlgorithmIdentifier::CAlgorithmIdentifier(const char* oid, const CObjectPtr<CDataValue>& params) {
    OnAdd(new CObjectIdentifier(oid));
    // Missing parameters are written as an explicit NULL element, the form RSA identifiers use, so
    // GetParams returns a value for an identifier built this way.
    OnAdd(params != nullptr ? params.Get() : new CNullValue);
}

bool CAlgorithmIdentifier::GetOID(const CDataValue* algorithm, char* buffer, unsigned long size) {
    ZAZ::CLastErrorSetter lastError;
    if (!ZAZ::IsValidPointer(algorithm)) {
        lastError = InvalidData("The algorithm identifier is missing.");
        return false;
    }
    const CDataValue* oid = algorithm->OnGetAt(0);
    if (oid == nullptr) {
        lastError = InvalidData("The algorithm identifier is missing the algorithm field.");
        return false;
    }
    unsigned short units[kMaxOidUnits];
    if (oid->OnGetStringValue(units, kMaxOidUnits) == 0) {
        lastError = InvalidData("The algorithm identifier has an invalid algorithm field.");
        return false;
    }
    // The first conversion has no buffer and asks for the size needed, so a text that does not fit
    // is refused and not cut short.
    const unsigned long needed = zaz_w2a(nullptr, 0, units);
    // A missing or short buffer fails without setting an error of its own, unlike the malformed
    // identifiers above.
    if (buffer == nullptr || needed == 0 || needed > size) return false;
    return zaz_w2a(buffer, size, units) == needed;
}

bool CAlgorithmIdentifier::EqualsOID(const CDataValue* algorithm, const char* oid) {
    const CDataValue* element = ZAZ::IsValidPointer(algorithm) ? algorithm->OnGetAt(0) : nullptr;
    return element != nullptr && oid != nullptr && element->OnEqualsOID(oid);
}

CObjectPtr<CDataValue> CAlgorithmIdentifier::GetParams(const CDataValue* algorithm) {
    return ZAZ::IsValidPointer(algorithm) ? algorithm->OnGetAt(1) : nullptr;
}

// ------------------------------------------------------------ attributes

CAttribute::CAttribute(const char* oid, CDataValue* value) {
    OnAdd(new CObjectIdentifier(oid));
    // Attribute values are a SET even when there is one, which is why readers take element 1 and
    // then its element 0.
    CObjectPtr<CDataValue> values(new CSet);
    values->OnAdd(value);
    OnAdd(values);
}

bool CAttribute::GetOID(const CDataValue* attribute, unsigned short* buffer, int capacity) {
    const CDataValue* type = ZAZ::IsValidPointer(attribute) ? attribute->OnGetAt(0) : nullptr;
    return type != nullptr && type->OnGetStringValue(buffer, capacity) > 0;
}

bool CAttribute::GetOID(const CDataValue* attribute, ZAZ::CBasicString<unsigned short>& text) {
    const CDataValue* type = ZAZ::IsValidPointer(attribute) ? attribute->OnGetAt(0) : nullptr;
    return type != nullptr && type->OnGetStringValue(text);
}

bool CAttribute::EqualsOID(const CDataValue* attribute, const char* oid) {
    // An attribute and an algorithm identifier both begin with their object identifier, so one
    // comparison serves both.
    return CAlgorithmIdentifier::EqualsOID(attribute, oid);
}

// ------------------------------------------------------------ content info

CContentInfo::CContentInfo(const char* oid, CDataValue* content) {
    OnAdd(new CObjectIdentifier(oid));
    // Without content the element is left out altogether, which is how a detached signature says
    // that its data lies elsewhere.
    if (content != nullptr) OnAdd(Tagged(kContextSpecific, 0, content));
}

CDataValue* CContentInfo::GetContent(const CDataValue* contentInfo) {
    // Element 1 is the explicit [0] wrapper, and its child is the content. Null results when the
    // content is absent, as in a detached signature's inner content info.
    return ZAZ::IsValidPointer(contentInfo) ? At(contentInfo->OnGetAt(1), 0) : nullptr;
}

// ------------------------------------------------------------ signed data: reading

int CSignedData::GetVersion(const CDataValue* signedData) {
    const CDataValue* version = ZAZ::IsValidPointer(signedData) ? signedData->OnGetAt(0) : nullptr;
    // A missing version reads as 0.
    return version != nullptr ? version->OnGetIntegerValue() : 0;
}

CObjectPtr<CDataValue> CSignedData::GetContentInfo(const CDataValue* signedData) {
    return ZAZ::IsValidPointer(signedData) ? signedData->OnGetAt(2) : nullptr;
}

CObjectPtr<CDataValue> CSignedData::GetCertificates(const CDataValue* signedData) {
    if (!ZAZ::IsValidPointer(signedData) || IdAt(signedData, 3) != kTagCertificates) return nullptr;
    return signedData->OnGetAt(3);
}

CObjectPtr<CDataValue> CSignedData::GetCRLs(const CDataValue* signedData) {
    if (!ZAZ::IsValidPointer(signedData)) return nullptr;
    // The crls follow the certificates, so they are at 4 when those are present and at 3
    // otherwise.
    const int index = IdAt(signedData, 3) == kTagCertificates ? 4 : 3;
    return IdAt(signedData, index) == kTagCrls ? signedData->OnGetAt(index) : nullptr;
}

CObjectPtr<CDataValue> CSignedData::GetSignerInfos(const CDataValue* signedData) {
    if (!ZAZ::IsValidPointer(signedData)) return nullptr;
    return signedData->OnGetAt(SignerInfosIndex(signedData));
}

CObjectPtr<CDataValue> CSignedData::GetSignerInfo(const CDataValue* signedData) {
    const CObjectPtr<CDataValue> infos = GetSignerInfos(signedData);
    // With several signers the last one is used, and the getters below inherit that choice. An
    // empty SET asks for element -1 and relies on OnGetAt giving null.
    return infos != nullptr ? infos->OnGetAt(infos->OnGetCount() - 1) : nullptr;
}

CObjectPtr<CDataValue> CSignedData::GetSignerIdentifier(const CDataValue* signedData) {
    return At(GetSignerInfo(signedData), 1);
}

CObjectPtr<CDataValue> CSignedData::GetDigestAlgorithm(const CDataValue* signedData) {
    return At(GetSignerInfo(signedData), 2);
}

CObjectPtr<CDataValue> CSignedData::GetSignedAttributes(const CDataValue* signedData) {
    const CObjectPtr<CDataValue> info = GetSignerInfo(signedData);
    // Element 3 is the signature algorithm when there are no signed attributes, so its tag is
    // checked before it is returned.
    return IdAt(info, 3) == kTagSignedAttributes ? At(info, 3) : nullptr;
}

CObjectPtr<CDataValue> CSignedData::GetSignedAttribute(const CDataValue* signedData, const char* oid) {
    // Goes from the attribute to its SET of values and returns the first value.
    return At(At(FindAttribute(GetSignedAttributes(signedData), oid), 1), 0);
}

CObjectPtr<CDataValue> CSignedData::GetSignatureAlgorithm(const CDataValue* signedData) {
    const CObjectPtr<CDataValue> info = GetSignerInfo(signedData);
    return At(info, SignatureAlgorithmIndex(info));
}

CObjectPtr<CDataValue> CSignedData::GetSignature(const CDataValue* signedData) {
    const CObjectPtr<CDataValue> info = GetSignerInfo(signedData);
    const int index = SignatureAlgorithmIndex(info);
    // Without the guard an index of -1 would turn into element 0, and the version would be
    // returned as the signature.
    return index < 0 ? nullptr : At(info, index + 1);
}

CObjectPtr<CDataValue> CSignedData::GetUnsignedAttributes(const CDataValue* signedData) {
    const CObjectPtr<CDataValue> info = GetSignerInfo(signedData);
    const int index = SignatureAlgorithmIndex(info);
    // The unsigned attributes come two places after the algorithm. The guard is needed here too,
    // as -1 would lead to element 1, the signer identifier.
    if (index < 0 || IdAt(info, index + 2) != kTagUnsignedAttributes) return nullptr;
    return At(info, index + 2);
}

CObjectPtr<CDataValue> CSignedData::GetUnsignedAttribute(const CDataValue* signedData, const char* oid) {
    // Returns the whole SET of values, unlike GetSignedAttribute, so GetTimeStamp takes element 0
    // of it.
    return At(FindAttribute(GetUnsignedAttributes(signedData), oid), 1);
}

CObjectPtr<CDataValue> CSignedData::GetTimeStamp(const CDataValue* signedData) {
    return At(GetUnsignedAttribute(signedData, kTimeStampToken), 0);
}

bool SignerIdentifierOctets(const CDataValue* identifier, TSignerOctets& wanted) {
    if (identifier == nullptr) return false;
    // A signer identifier is either an issuerAndSerialNumber SEQUENCE or a [0] key identifier, so
    // the tag number settles which form the octets have.
    wanted.byKey = identifier->GetId() == kTagSubjectKeyId;
    return wanted.byKey ? KeyIdentifierOctets(identifier, wanted.octets)
                        : EncodeDer(SerialAsEncoded(const_cast<CDataValue*>(identifier)), wanted.octets);
}

bool NamesCertificate(const TSignerOctets& wanted, const CCertificate& candidate) {
    TBytes octets;
    // The candidate's octets are made in the form the signer identifier used. Issuer and serial
    // number must then agree byte for byte in DER, with no fallback to a comparison of name texts.
    const bool made =
        wanted.byKey ? CopyOctets(candidate.GetSubjectKeyIdentifier(), octets)
                     : EncodeDer(IssuerAndSerial(candidate.GetIssuer(), candidate.GetSerialNumber()), octets);
    return made && SameBytes(wanted.octets, octets);
}

CObjectPtr<CCertificate> CSignedData::GetSignerCertificate(const CDataValue* signedData) {
    TSignerOctets wanted;
    if (!SignerIdentifierOctets(GetSignerIdentifier(signedData), wanted)) return nullptr;
    const CObjectPtr<CDataValue> certificates = GetCertificates(signedData);
    for (int i = 0; certificates != nullptr && i < certificates->OnGetCount(); ++i) {
        const CObjectPtr<CEmbeddedCertificate> candidate(new CEmbeddedCertificate(certificates->OnGetAt(i)));
        // The result takes its reference before the local pointer goes, so the certificate
        // outlives this loop.
        if (NamesCertificate(wanted, *candidate)) return candidate.Get();
    }
    return nullptr;
}

// ------------------------------------------------------------ signed data: building

CObjectPtr<CSignedData> CSignedData::Create(const ZAZ::CObjectArray<CCertificate*>& certificates,
                                            TSignatureFormat format, CDataValue* crls, CDataValue* ocsp) {
    ZAZ::CLastErrorSetter lastError;
    // Only the first entry is required, because the constructor follows it without a check. It
    // must be the signer's certificate.
    if (certificates.size() == 0 || certificates[0] == nullptr) {
        lastError = new ZAZ::CError(kMissingArgument, "error", "The signer certificate is missing.");
        return nullptr;
    }
    return new CSignedData(certificates, format, crls, ocsp);
}

CSignedData::CSignedData(const ZAZ::CObjectArray<CCertificate*>& certificates, TSignatureFormat format,
                         CDataValue* crls, CDataValue* ocsp) {
    const CCertificate& signer = *certificates[0];
    CObjectPtr<CDataValue> embedded(new CSet(kContextSpecific, kTagCertificates));
    for (int i = 0; i < certificates.size(); ++i) {
        const CCertificate* certificate = certificates[i];
        embedded->OnAdd(certificate != nullptr ? certificate->GetDataValue() : nullptr);
    }
    const CObjectPtr<CDataValue> sid = IssuerAndSerial(signer.GetIssuer(), signer.GetSerialNumber());

    // NULL values stand where the digest algorithm and the signature go.
    CObjectPtr<CDataValue> signerInfo(new CSequence);
    // Version 1 goes with a signer named by issuer and serial number. The order of these calls
    // fixes the positions the getters count on.
    signerInfo->OnAdd(new CIntegerValue(1));
    signerInfo->OnAdd(sid);
    signerInfo->OnAdd(new CNullValue);
    signerInfo->OnAdd(SignedAttributes(signer, format, crls, ocsp));
    signerInfo->OnAdd(new CAlgorithmIdentifier(kRsaEncryption, nullptr));
    signerInfo->OnAdd(new CNullValue);
    CObjectPtr<CDataValue> signerInfos(new CSet);
    signerInfos->OnAdd(signerInfo);

    // The five elements must be added in this order: with certificates and without crls,
    // signerInfos ends up at element 4, where SignerInfosIndex looks for it.
    OnAdd(new CIntegerValue(1));
    OnAdd(new CSet);
    // No content is embedded, so the signature is a detached one.
    OnAdd(new CContentInfo(kIdData, nullptr));
    OnAdd(embedded);
    OnAdd(signerInfos);
}

// ------------------------------------------------------------ CMS

CCMS::CCMS(CDataValue* signedData) : CContentInfo(kIdSignedData, signedData) {}

CObjectPtr<CCMS> CCMS::Create(const ZAZ::CObjectArray<CCertificate*>& certificates, TSignatureFormat format,
                              CDataValue* crls, CDataValue* ocsp) {
    const CObjectPtr<CSignedData> signedData = CSignedData::Create(certificates, format, crls, ocsp);
    // The error was already set by CSignedData::Create, so null is simply passed on.
    if (signedData == nullptr) return nullptr;
    return new CCMS(signedData);
}

CObjectPtr<CDataValue> CCMS::GetSignedData(const CDataValue* cms) {
    return CContentInfo::GetContent(cms);
}

// The unsigned attributes are made anew as a SET in DER order: the others as
// they were, the token's attribute replaced, added or left out.
bool CCMS::SetTimeStamp(CDataValue* cms, const CObjectPtr<CDataValue>& token) {
    ZAZ::CLastErrorSetter lastError;
    const CObjectPtr<CDataValue> signedData = GetSignedData(cms);
    if (signedData == nullptr) {
        lastError = InvalidData("CMS is missing signed data.");
        return false;
    }
    const CObjectPtr<CDataValue> info = CSignedData::GetSignerInfo(signedData);
    // Without a signer there is nothing to stamp, and this counts as success.
    if (info == nullptr) return true;
    // The search goes by tag number. The other elements of a SignerInfo have the numbers 0, 2, 4
    // or 16, so 1 can be nothing but the unsigned attributes.
    const int at = info->OnFind(kTagUnsignedAttributes);
    // Asked to remove a token where there are no unsigned attributes, so the tree is left as it
    // is.
    if (at < 0 && token == nullptr) return true;
    // Unsigned attributes are not covered by the signer's signature, so replacing them leaves that
    // signature valid.
    CObjectPtr<CDataValue> attributes(new CSet(kContextSpecific, kTagUnsignedAttributes));
    const CDataValue* existing = At(info, at);
    for (int i = 0; existing != nullptr && i < existing->OnGetCount(); ++i) {
        CDataValue* attribute = existing->OnGetAt(i);
        const CDataValue* type = At(attribute, 0);
        // Every old token attribute is dropped here, so at most the new one remains. An attribute
        // without a type cannot be a token and is kept.
        if (type == nullptr || !type->OnEqualsOID(kTimeStampToken)) attributes->OnAdd(attribute);
    }
    if (token != nullptr) attributes->OnAdd(new CAttribute(kTimeStampToken, token));
    // The unsigned attributes are the last element of a SignerInfo, so new ones can go at the end;
    // existing ones are replaced where they stand.
    if (at < 0) {
        info->OnAdd(attributes);
    } else {
        info->OnSetAt(at, attributes);
    }
    return true;
}

// ------------------------------------------------------------ public key info

CObjectPtr<CDataValue> CPublicKeyInfo::GetAlgorithm(const CDataValue* keyInfo) {
    return ZAZ::IsValidPointer(keyInfo) ? keyInfo->OnGetAt(0) : nullptr;
}

CObjectPtr<CDataValue> CPublicKeyInfo::GetPublicKey(const CDataValue* keyInfo) {
    return ZAZ::IsValidPointer(keyInfo) ? keyInfo->OnGetAt(1) : nullptr;
}

CObjectPtr<CDataValue> CPublicKeyInfo::DecodePublicKey(const CDataValue* keyInfo) {
    const CObjectPtr<CDataValue> key = GetPublicKey(keyInfo);
    // A missing key goes through the decoder with no input, so the caller gets the decoder's own
    // outcome, as for a key that does not decode.
    if (key == nullptr) return CMessage(0).Decode();
    // The bit string's content is read as DER, which holds for RSA keys, where it is a SEQUENCE of
    // modulus and exponent. An elliptic curve point is not DER.
    CMessage message(key->OnGetData(), key->OnGetSize());
    return message.Decode();
}

}  // namespace SIG
