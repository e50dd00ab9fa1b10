/*
 * Reads the fields of an X.509 certificate straight from its decoded value tree, by position and
 * tag number. The constructor leaves two forms side by side: the encoded bytes, over which the
 * SHA-1 fingerprint is taken, and the decoded tree, which the field getters walk. Extensions are
 * decoded together at the first request for one of them, and names, URLs and the fingerprint are
 * cached as they are asked for, so const getters do change members and text pointers they return
 * point into those caches. Equality rests on the fingerprint. Verify compares validity dates and
 * looks at no signature.
 */
#include "cvrnsig/sigcertificate.h"

#include <cstring>
#include <ctime>
#include <string_view>

#include "cvrnsig/sighash.h"
#include "cvrnsig/sigmessage.h"

namespace SIG {

namespace {

using ZAZ::CObjectPtr;

constexpr char kCommonName[] = "2.5.4.3";
constexpr char kOrganizationalUnitName[] = "2.5.4.11";
constexpr char kOrganizationName[] = "2.5.4.10";
constexpr char kEmailAddress[] = "1.2.840.113549.1.9.1";
constexpr char kOcspMethod[] = "1.3.6.1.5.5.7.48.1";
constexpr char kCaIssuersMethod[] = "1.3.6.1.5.5.7.48.2";

// The extensions that are decoded and kept, in the order of TExtension.
constexpr const char* kExtensionOids[] = {"2.5.29.14", "2.5.29.35", "2.5.29.15",
                                          "2.5.29.37", "2.5.29.31", "1.3.6.1.5.5.7.1.1"};

constexpr int kTagExtensions = 3;
constexpr int kTagUri = 6;  // uniformResourceIdentifier of a GeneralName

// An extension identifier's dotted text is read into this many units.
constexpr int kMaxOidUnits = 128;

CObjectPtr<CDataValue> DecodeBytes(const void* data, std::size_t size) {
    CMessage message(data, size);
    return message.Decode();
}

// The first child of that tag number, or null.
CDataValue* FindChild(const CDataValue* value, int id) {
    // OnFind gives a negative index when nothing matches, so this relies on OnGetAt answering null
    // for it. Accepting a null value lets calls be nested, as GetCrlUrl does.
    return value != nullptr ? value->OnGetAt(value->OnFind(id)) : nullptr;
}

// The comparison is exact, so a scheme written "HTTP:" does not match "http:" and GetCrlUrl treats
// it as another scheme.
bool StartsWith(const ZAZ::CBasicString<unsigned short>& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (text[static_cast<unsigned long>(i)] != static_cast<unsigned char>(prefix[i])) return false;
    return true;
}

// The SEQUENCE OF Extension inside the [3] wrapper, or null.
CDataValue* ExtensionList(const CDataValue* tbs) {
    const CDataValue* wrapper = FindChild(tbs, kTagExtensions);
    return wrapper != nullptr ? wrapper->OnGetAt(0) : nullptr;
}

// The extnValue of an Extension, passing over a critical flag.
CDataValue* ExtensionValue(const CDataValue* extension) {
    CDataValue* second = extension->OnGetAt(1);
    // The critical flag is optional, so extnValue is element 1 without it and element 2 with it.
    // The BOOLEAN tag at element 1 tells the two layouts apart.
    if (second != nullptr && second->GetId() == kTagBoolean) return extension->OnGetAt(2);
    return second;
}

}  // namespace

// ------------------------------------------------------------ base

bool CCertificate::Verify(CDataValue* time) const {
    // A null time stands for the current clock. A time that is given but cannot be read as a date
    // fails instead of falling back to now.
    if (time == nullptr) return Verify(ZAZ::CTime(static_cast<std::int64_t>(std::time(nullptr))));
    ZAZ::CDate date;
    if (!time->OnGetDate(date)) return false;
    return Verify(date.GetTime());
}

// Two missing certificates are equal, and a missing one differs from any that is present.
bool CCertificate::Equals(const CCertificate* a, const CCertificate* b) {
    if (!ZAZ::IsValidPointer(a) || !ZAZ::IsValidPointer(b))
        return !ZAZ::IsValidPointer(a) && !ZAZ::IsValidPointer(b);
    const CObjectPtr<CDataValue> mine = a->GetSha1FP();
    const CObjectPtr<CDataValue> theirs = b->GetSha1FP();
    // A missing fingerprint counts as size 0, and size 0 returns before memcmp, so neither pointer
    // is followed when it is null.
    const std::size_t size = mine != nullptr ? mine->OnGetSize() : 0;
    if (size != (theirs != nullptr ? theirs->OnGetSize() : 0)) return false;
    return size == 0 || std::memcmp(mine->OnGetData(), theirs->OnGetData(), size) == 0;
}

// ------------------------------------------------------------ construction

CEmbeddedCertificate::CEmbeddedCertificate(const CObjectPtr<CDataValue>& value) {
    // Bytes that arrive encoded are kept as they are, so the fingerprint covers the certificate as
    // issued and not a new encoding of it. The cast gives null for a null value, which therefore
    // takes the path below.
    if (dynamic_cast<CEncodedValue*>(value.Get()) != nullptr) {
        m_encoded = value;
        m_decoded = DecodeBytes(value->OnGetData(), value->OnGetSize());
        return;
    }
    m_decoded = value;
    // A value that arrives decoded is encoded here to have bytes to hash. A null value leaves the
    // message empty, yet m_encoded is still set, which is why GetSha1FP can use it without a null
    // check.
    CMessage message(0);
    if (value != nullptr) message.Encode(value);
    m_encoded = new CEncodedValue(std::move(message));
}

// ------------------------------------------------------------ fields

CDataValue* CEmbeddedCertificate::Tbs() const {
    return m_decoded != nullptr ? m_decoded->OnGetAt(0) : nullptr;
}

// Counts from the serial number because the optional version before it shifts every later field.
// With a version the serial is element 1, without one element 0. After it follow signature (+1),
// issuer (+2), validity (+3), subject (+4) and key info (+5), so validity is element 4 or 3. The
// version's own INTEGER lies inside a [0] wrapper and is not found by this search.
CObjectPtr<CDataValue> CEmbeddedCertificate::TbsElement(int afterSerial) const {
    const CDataValue* tbs = Tbs();
    if (tbs == nullptr) return nullptr;
    const int serial = tbs->OnFind(kTagInteger);
    if (serial < 0) return nullptr;
    return tbs->OnGetAt(serial + afterSerial);
}

// The index picks from the Validity SEQUENCE: 0 is notBefore, 1 is notAfter.
bool CEmbeddedCertificate::ValidityDate(int index, ZAZ::CDate& date) const {
    const CObjectPtr<CDataValue> validity = TbsElement(3);
    const CDataValue* time = validity != nullptr ? validity->OnGetAt(index) : nullptr;
    return time != nullptr && time->OnGetDate(date);
}

// Both ends of the period are inclusive, and a date that is missing or unreadable makes the
// certificate invalid at any time.
bool CEmbeddedCertificate::Verify(const ZAZ::CTime& time) const {
    ZAZ::CDate start;
    ZAZ::CDate end;
    if (!GetStartDate(start) || !GetEndDate(end)) return false;
    return start.GetTime() <= time && time <= end.GetTime();
}

// Hashes the whole encoded certificate once and keeps the value, so later calls and each Equals
// reuse it. An empty encoding adds no data and gives the hash of nothing.
CObjectPtr<CDataValue> CEmbeddedCertificate::GetSha1FP() const {
    if (m_sha1 != nullptr) return m_sha1;
    CBSEHashImpl<ZAZ::CHashSHA1, 20, g_szOID_OIWSEC_sha1> hash;
    if (m_encoded->OnGetSize() != 0) hash.AddData(m_encoded->OnGetData(), m_encoded->OnGetSize());
    m_sha1 = hash.GetValue();
    return m_sha1;
}

// ------------------------------------------------------------ names

bool CEmbeddedCertificate::GetName(ZAZ::CBasicString<unsigned short>& text,
                                   const CObjectPtr<CDataValue>& name, const char* oid) {
    // Walks the Name from the outside in: each relative name is a SET of attributes, and each
    // attribute is a pair of type and value.
    if (name == nullptr || oid == nullptr) return false;
    const std::string_view type(oid);
    for (int r = 0; r < name->OnGetCount(); ++r) {
        const CDataValue* rdn = name->OnGetAt(r);
        for (int a = 0; rdn != nullptr && a < rdn->OnGetCount(); ++a) {
            const CDataValue* attribute = rdn->OnGetAt(a);
            const CDataValue* attributeType = attribute != nullptr ? attribute->OnGetAt(0) : nullptr;
            if (attributeType == nullptr || !attributeType->OnEqualsOID(type)) continue;
            const CDataValue* value = attribute->OnGetAt(1);
            // The first attribute of the type decides. If its value gives no text the search fails
            // here, without trying a later attribute of the same type.
            return value != nullptr && value->OnGetStringValue(text);
        }
    }
    return false;
}

bool CEmbeddedCertificate::GetCommonName(ZAZ::CBasicString<unsigned short>& text,
                                         const CObjectPtr<CDataValue>& name) {
    // The order is the preference: common name, then organizational unit, organization and e-mail
    // address. The first type that GetName can read ends the search, whereas SimpleName also
    // passes over an empty text.
    for (const char* oid : {kCommonName, kOrganizationalUnitName, kOrganizationName, kEmailAddress})
        if (GetName(text, name, oid)) return true;
    return false;
}

// A type whose attribute gives an empty text counts as giving none, so that
// the next type is tried.
const unsigned short* CEmbeddedCertificate::SimpleName(TText& cache,
                                                       const CObjectPtr<CDataValue>& name) const {
    for (const char* oid : {kCommonName, kOrganizationalUnitName, kOrganizationName, kEmailAddress}) {
        // This test does two jobs: on entry it skips the search when an earlier call filled the
        // cache, and later it ends the loop after the first type that gave text.
        if (!cache.empty()) break;
        // Each type is read into a fresh text, so a failed read cannot leave anything in the
        // cache.
        TText text;
        if (GetName(text, name, oid)) cache = text;
    }
    return cache;
}

const unsigned short* CEmbeddedCertificate::GetIssuerName() const {
    return SimpleName(m_issuerName, GetIssuer());
}

const unsigned short* CEmbeddedCertificate::GetSubjectName() const {
    return SimpleName(m_subjectName, GetSubject());
}

const unsigned short* CEmbeddedCertificate::GetSubjectEmail() const {
    // Looks at the emailAddress attribute of the subject Name and not at the alternative names
    // extension. An empty result is not remembered, so a certificate without an address is
    // searched again at each call.
    if (m_subjectEmail.empty()) GetName(m_subjectEmail, GetSubject(), kEmailAddress);
    return m_subjectEmail.empty() ? nullptr : static_cast<const unsigned short*>(m_subjectEmail);
}

// ------------------------------------------------------------ extensions

void CEmbeddedCertificate::LoadExtensions() const {
    if (m_bExtensionsLoaded) return;
    // Set before the walk, so a certificate with no extensions, or with ones that do not decode,
    // is not walked again. A null entry in m_extensions then means absent or undecodable.
    m_bExtensionsLoaded = true;
    const CDataValue* list = ExtensionList(Tbs());
    for (int i = 0; list != nullptr && i < list->OnGetCount(); ++i) {
        const CDataValue* extension = list->OnGetAt(i);
        const CDataValue* id = extension != nullptr ? extension->OnGetAt(0) : nullptr;
        unsigned short units[kMaxOidUnits];
        if (id == nullptr || id->OnGetStringValue(units, kMaxOidUnits) <= 0) continue;
        char dotted[kMaxOidUnits];
        // Narrows the text up to its terminating zero. Dotted identifiers consist of digits and
        // dots, so the cast loses nothing.
        for (int u = 0; u < kMaxOidUnits; ++u) {
            dotted[u] = static_cast<char>(units[u]);
            if (units[u] == 0) break;
        }
        // Ends the text even when the units held no zero, so strcmp stays inside the buffer.
        dotted[kMaxOidUnits - 1] = 0;
        for (int which = 0; which < eCount; ++which) {
            if (std::strcmp(dotted, kExtensionOids[which]) != 0) continue;
            // The extnValue is an octet string that wraps another DER value, so its content is
            // decoded once more. When an extension is repeated the last one is kept, while
            // GetExtension returns the first.
            const CDataValue* value = ExtensionValue(extension);
            m_extensions[which] =
                value != nullptr ? DecodeBytes(value->OnGetData(), value->OnGetSize()) : nullptr;
        }
    }
}

CObjectPtr<CDataValue> CEmbeddedCertificate::Extension(TExtension which) const {
    LoadExtensions();
    return m_extensions[which];
}

CObjectPtr<CDataValue> CEmbeddedCertificate::GetSubjectKeyIdentifier() const {
    return Extension(eSubjectKeyId);
}

CObjectPtr<CDataValue> CEmbeddedCertificate::GetAuthorityKeyIdentifier() const {
    return Extension(eAuthorityKeyId);
}

CObjectPtr<CDataValue> CEmbeddedCertificate::GetKeyUsage() const {
    return Extension(eKeyUsage);
}

CObjectPtr<CDataValue> CEmbeddedCertificate::GetExtKeyUsage() const {
    return Extension(eExtKeyUsage);
}

// Works for any identifier, but returns the extnValue itself: the caller still has to decode its
// content. The list is walked at each call.
CObjectPtr<CDataValue> CEmbeddedCertificate::GetExtension(const char* oid) const {
    if (oid == nullptr) return nullptr;
    const CDataValue* list = ExtensionList(Tbs());
    for (int i = 0; list != nullptr && i < list->OnGetCount(); ++i) {
        const CDataValue* extension = list->OnGetAt(i);
        const CDataValue* id = extension != nullptr ? extension->OnGetAt(0) : nullptr;
        if (id != nullptr && id->OnEqualsOID(oid)) return ExtensionValue(extension);
    }
    return nullptr;
}

// ------------------------------------------------------------ URLs

// The first http or https URI of the fullName of the distribution points;
// failing that the last URI met of any other scheme.
const unsigned short* CEmbeddedCertificate::GetCrlUrl() const {
    if (!m_crlUrl.empty()) return m_crlUrl;
    const CObjectPtr<CDataValue> points = Extension(eCrlPoints);
    for (int p = 0; points != nullptr && p < points->OnGetCount(); ++p) {
        // The first [0] is the distributionPoint field, the second its fullName choice. A point
        // that names itself relative to the CRL issuer uses [1] instead, gives null here and is
        // passed over.
        const CDataValue* fullName = FindChild(FindChild(points->OnGetAt(p), 0), 0);
        for (int n = 0; fullName != nullptr && n < fullName->OnGetCount(); ++n) {
            const CDataValue* general = fullName->OnGetAt(n);
            // Each URI is read straight into the cache and replaces the one before. With "ldap:a"
            // followed by "http:b" the second overwrites the first and is returned; with "ldap:a"
            // alone the loops run out and that text remains.
            if (general == nullptr || general->GetId() != kTagUri || !general->OnGetStringValue(m_crlUrl))
                continue;
            if (StartsWith(m_crlUrl, "http:") || StartsWith(m_crlUrl, "https:")) return m_crlUrl;
        }
    }
    return m_crlUrl.empty() ? nullptr : static_cast<const unsigned short*>(m_crlUrl);
}

// The location of the first AccessDescription of that method that has one,
// even when it gives no text.
const unsigned short* CEmbeddedCertificate::AccessLocation(TText& cache, const char* method) const {
    // A filled cache is returned without a look at the method, so each method needs a cache member
    // of its own, as the two callers below have.
    if (!cache.empty()) return cache;
    const CObjectPtr<CDataValue> access = Extension(eInfoAccess);
    for (int i = 0; access != nullptr && i < access->OnGetCount(); ++i) {
        const CDataValue* description = access->OnGetAt(i);
        const CDataValue* accessMethod = description != nullptr ? description->OnGetAt(0) : nullptr;
        const CDataValue* location = description != nullptr ? description->OnGetAt(1) : nullptr;
        if (accessMethod == nullptr || location == nullptr || !accessMethod->OnEqualsOID(method)) continue;
        location->OnGetStringValue(cache);
        break;
    }
    return cache.empty() ? nullptr : static_cast<const unsigned short*>(cache);
}

const unsigned short* CEmbeddedCertificate::GetOcspUrl() const {
    return AccessLocation(m_ocspUrl, kOcspMethod);
}

const unsigned short* CEmbeddedCertificate::GetCaIssuersUrl() const {
    return AccessLocation(m_caIssuersUrl, kCaIssuersMethod);
}

}  // namespace SIG
