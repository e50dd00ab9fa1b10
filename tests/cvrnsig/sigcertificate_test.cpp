// Certificates built here as value trees: field positions with and without
// a version, simple names, extensions and URLs, validity bounds, equality,
// and certificates that are cut, mistagged or carry a huge serial number.
#include "cvrnsig/sigcertificate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "asn1_fuzz.h"
#include "cvrnsig/sigdistinguished.h"
#include "cvrnsig/sigmessage.h"
#include "sigsupport.h"
#include "sigtrees.h"

namespace SIG {
namespace {

using namespace Testing::Trees;
using Testing::Utf8Of;
using ZAZ::CObjectPtr;

// Keeps a missing URL apart from an empty one, which stays an empty string.
std::string Url(const unsigned short* url) {
    return url != nullptr ? Utf8Of(url) : "<null>";
}

// A GeneralName with context tag [6], the choice for a URI. 0x80 is the context-specific class.
CObjectPtr<CDataValue> Uri(const std::string& uri) {
    return Text(uri, 6, 0x80);
}

// The version field is optional in a certificate, and leaving it out moves every later field one
// place forward.
TEST(SigCertificateTest, FieldsFoundWithAndWithoutVersion) {
    for (const bool version : {true, false}) {
        SCOPED_TRACE(version);
        TSpec spec;
        spec.version = version;
        const auto certificate = Make(spec);
        // The first element of a certificate is its TBSCertificate, the part that gets signed.
        const CObjectPtr<CDataValue> tbs = certificate->GetDecodedValue()->OnGetAt(0);
        // With a version, the serial number is element 1 and the subject element 5; without one
        // they are 0 and 4.
        const int shift = version ? 1 : 0;
        // Compares addresses: the getter must return the very node of the decoded tree, not an
        // equal one.
        EXPECT_EQ(certificate->GetSerialNumber().Get(), tbs->OnGetAt(0 + shift));
        EXPECT_EQ(certificate->GetSerialNumber()->OnGetIntegerValue(), 4711);
        EXPECT_EQ(certificate->GetSignatureAlgorithm().Get(), tbs->OnGetAt(1 + shift));
        EXPECT_EQ(certificate->GetIssuer().Get(), tbs->OnGetAt(2 + shift));
        // Element 3 + shift is the validity, which is checked through the two dates below.
        EXPECT_EQ(certificate->GetSubject().Get(), tbs->OnGetAt(4 + shift));
        EXPECT_EQ(certificate->GetSubjectPublicKey().Get(), tbs->OnGetAt(5 + shift));
        EXPECT_EQ(Utf8Of(certificate->GetIssuerName()), "Issuer CA");
        EXPECT_EQ(Utf8Of(certificate->GetSubjectName()), "Alice");
        ZAZ::CDate start, end;
        ASSERT_TRUE(certificate->GetStartDate(start));
        ASSERT_TRUE(certificate->GetEndDate(end));
        EXPECT_EQ(Testing::OpenSslDate(start), "Feb 29 12:00:00 2024 GMT");
        EXPECT_EQ(Testing::OpenSslDate(end), "Dec 31 23:59:59 2049 GMT");
    }
}

// The type decides and not the position: common name, then unit, organization and e-mail address.
// Among attributes of one type the first counts, and an empty common name is passed over.
TEST(SigCertificateTest, SimpleNameIsFirstCommonNameElseUnitOrganizationOrEmail) {
    struct Case {
        std::vector<TAttr> subject;
        std::string name;
        std::string email;
    };
    const Case cases[] = {
        {{{kC, "CH"}, {kO, "Org"}, {kOU, "Unit"}, {kCN, "Alice"}}, "Alice", "<null>"},
        {{{kC, "CH"}, {kO, "Org"}, {kOU, "Unit"}}, "Unit", "<null>"},
        {{{kC, "CH"}, {kO, "Org"}, {kEmail, "a@b.test"}}, "Org", "a@b.test"},
        {{{kEmail, "a@b.test"}, {kC, "CH"}}, "a@b.test", "a@b.test"},
        {{{kC, "CH"}}, "", "<null>"},
        {{{kCN, "First"}, {kCN, "Second"}, {kEmail, "one@x"}, {kEmail, "two@x"}}, "First", "one@x"},
        {{{kCN, ""}, {kO, "Org"}}, "Org", "<null>"},
    };
    for (const Case& c : cases) {
        TSpec spec;
        spec.subject = c.subject;
        const auto certificate = Make(spec);
        // A subject without a usable attribute, such as a country alone, gives an empty name and
        // not null. The e-mail address is null when there is none.
        ASSERT_NE(certificate->GetSubjectName(), nullptr);
        EXPECT_EQ(Utf8Of(certificate->GetSubjectName()), c.name);
        EXPECT_EQ(Url(certificate->GetSubjectEmail()), c.email) << c.name;
        EXPECT_EQ(Utf8Of(certificate->GetSubjectName()), c.name) << "the second call reads the cache";
    }
}

// Each inner list makes one distribution point holding its URIs. An empty outer list gives an
// extension without points.
CObjectPtr<CDataValue> DistributionPoints(std::initializer_list<std::vector<std::string>> points) {
    CObjectPtr<CDataValue> list(new CSequence);
    for (const auto& uris : points) {
        // Two tags [0] are nested here: the inner one is the fullName choice that holds the URIs,
        // the outer one the distributionPoint field around it.
        CObjectPtr<CDataValue> fullName(new CStructValue(0x80, 0));
        for (const std::string& uri : uris) fullName->OnAdd(Uri(uri));
        list->OnAdd(Seq({Tagged(0, {fullName})}));
    }
    return list;
}

TEST(SigCertificateTest, CrlUrlPrefersHttpElseTakesTheLastOtherUri) {
    struct Case {
        CObjectPtr<CDataValue> points;
        std::string url;
    };
    const Case cases[] = {
        {DistributionPoints({{"ldap://a/cn=CA", "http://b/ca.crl", "http://c/ca.crl"}}), "http://b/ca.crl"},
        {DistributionPoints({{"ldap://a/cn=CA"}, {"https://b/ca.crl"}}), "https://b/ca.crl"},
        {DistributionPoints({{"ldap://a/cn=CA"}}), "ldap://a/cn=CA"},
        {DistributionPoints({{"HTTP://a/ca.crl", "ldap://b"}}), "ldap://b"},
        {DistributionPoints({{"HTTP://a/ca.crl"}}), "HTTP://a/ca.crl"},
        {DistributionPoints({}), "<null>"},
        // A distribution point by a name relative to the issuer has no URI.
        {Seq({Seq({Tagged(0, {Tagged(1, {Uri("http://x")})})})}), "<null>"},
    };
    for (const Case& c : cases) {
        TSpec spec;
        spec.extensions = {{kCrlPoints, c.points}};
        EXPECT_EQ(Url(Make(spec)->GetCrlUrl()), c.url);
    }
}

TEST(SigCertificateTest, AccessLocationsOfTheFirstEntryThatHasOne) {
    // Wraps the entries, each a method identifier with its location, into the sequence that the
    // extension holds.
    const auto access = [](std::initializer_list<CObjectPtr<CDataValue>> entries) {
        CObjectPtr<CDataValue> list(new CSequence);
        for (const auto& entry : entries) list->OnAdd(entry);
        return list;
    };
    struct Case {
        CObjectPtr<CDataValue> access;
        std::string ocsp;
        std::string caIssuers;
    };
    // The entry is chosen by its method identifier, so the order of OCSP and CA issuers does not
    // matter. An entry that lacks a location is passed over and the next one of the same method is
    // used.
    const Case cases[] = {
        {access({Seq({Oid(kCaIssuers), Uri("http://ca/ca.cer")}), Seq({Oid(kOcsp), Uri("http://ocsp")})}),
         "http://ocsp", "http://ca/ca.cer"},
        {access({Seq({Oid(kOcsp)}), Seq({Oid(kOcsp), Uri("http://second")})}), "http://second", "<null>"},
        // A directoryName location has no text, and ends the search.
        {access({Seq({Oid(kOcsp), Tagged(4, {Name({{kCN, "x"}})})}), Seq({Oid(kOcsp), Uri("http://later")})}),
         "<null>", "<null>"},
        {access({}), "<null>", "<null>"},
    };
    for (const Case& c : cases) {
        TSpec spec;
        spec.extensions = {{kInfoAccess, c.access}};
        const auto certificate = Make(spec);
        EXPECT_EQ(Url(certificate->GetOcspUrl()), c.ocsp);
        EXPECT_EQ(Url(certificate->GetCaIssuersUrl()), c.caIssuers);
    }
}

TEST(SigCertificateTest, ExtensionsDecodedLastOccurrenceRawFirstCriticalAlike) {
    TSpec spec;
    // The key identifier occurs twice, with different bytes, to show which occurrence a getter
    // takes. Some entries are marked critical, which puts one more element between identifier and
    // value that the lookup has to cope with.
    spec.extensions = {{kSki, Octets({1, 2, 3})},
                       {"2.5.29.15", new CBitStringValue("\x80", 1, 7), true},
                       {kSki, Octets({4, 5}), true},
                       {"2.5.29.37", Seq({Oid("1.3.6.1.5.5.7.3.8")})},
                       {"2.5.29.35", Seq({new CStringValue(0x80, 0, "\x09", 1)})}};
    const auto certificate = Make(spec);
    // The decoding getter takes the later occurrence.
    EXPECT_EQ(Hex(certificate->GetSubjectKeyIdentifier()), "0405");
    // The raw getter takes the earlier one and returns the content of the extension value still
    // encoded: 04 03 is the header of an octet string of three bytes.
    EXPECT_EQ(Hex(certificate->GetExtension(kSki)), "0403010203");
    // One byte with 7 unused bits; the count of unused bits is not part of the data.
    EXPECT_EQ(Hex(certificate->GetKeyUsage()), "80");
    ASSERT_NE(certificate->GetExtKeyUsage(), nullptr);
    EXPECT_TRUE(certificate->GetExtKeyUsage()->OnGetAt(0)->OnEqualsOID("1.3.6.1.5.5.7.3.8"));
    ASSERT_NE(certificate->GetAuthorityKeyIdentifier(), nullptr);
    EXPECT_EQ(Hex(certificate->GetAuthorityKeyIdentifier()->OnGetAt(0)), "09");
    // An extension that is not there and a null identifier both give null.
    EXPECT_EQ(certificate->GetExtension("2.5.29.19"), nullptr);
    EXPECT_EQ(certificate->GetExtension(nullptr), nullptr);
    EXPECT_EQ(Make(TSpec())->GetSubjectKeyIdentifier(), nullptr);
    EXPECT_EQ(Url(Make(TSpec())->GetCrlUrl()), "<null>");
}

// Both ends belong to the validity: a certificate holds at its first and at its last second, and
// fails one second to either side.
TEST(SigCertificateTest, VerifyHoldsBothBoundsToTheSecond) {
    const auto certificate = Make(TSpec());
    ZAZ::CDate start, end;
    ASSERT_TRUE(certificate->GetStartDate(start) && certificate->GetEndDate(end));
    const std::int64_t from = start.GetTime().GetSeconds();
    const std::int64_t to = end.GetTime().GetSeconds();
    struct Case {
        std::int64_t seconds;
        bool inside;
    };
    for (const Case c : {Case{from - 1, false}, Case{from, true}, Case{to, true}, Case{to + 1, false}})
        EXPECT_EQ(certificate->Verify(ZAZ::CTime(c.seconds)), c.inside) << c.seconds;

    // A two-digit year below 50 means 20xx, so this is the first of January 2030, well inside the
    // default validity.
    const CObjectPtr<CDataValue> inside = Text("300101000000Z", kTagUTCTime);
    const CObjectPtr<CDataValue> before = Text("20240229115959+0000", kTagGeneralizedTime);
    // 13:00 at one hour ahead of UTC is 12:00 UTC, exactly the start. Without the offset being
    // applied, this would not be the boundary case.
    const CObjectPtr<CDataValue> atStartInZurich = Text("20240229130000+0100", kTagGeneralizedTime);
    EXPECT_TRUE(certificate->Verify(inside.Get()));
    EXPECT_FALSE(certificate->Verify(before.Get()));
    EXPECT_TRUE(certificate->Verify(atStartInZurich.Get()));
    // A value that cannot be read as a time counts as outside.
    EXPECT_FALSE(certificate->Verify(Text("not a time").Get()));
    // The cast selects the overload for time values. Null does not skip the check: the same call
    // fails below for a certificate that ended on 1 March 2024.
    EXPECT_TRUE(certificate->Verify(static_cast<CDataValue*>(nullptr)));
    TSpec expired;
    expired.notAfter = "240301000000Z";
    EXPECT_FALSE(Make(expired)->Verify(static_cast<CDataValue*>(nullptr)));
}

TEST(SigCertificateTest, EqualsComparesFingerprints) {
    // Four certificates follow: a from this value, b from a copy of its bytes, c from a decoded
    // tree and d from bytes with one bit changed.
    const CObjectPtr<CDataValue> encoded = Certificate(TSpec());
    const auto a = CObjectPtr<CCertificate>(new CEmbeddedCertificate(encoded));
    const auto b = CObjectPtr<CCertificate>(
        new CEmbeddedCertificate(new CEncodedValue(encoded->OnGetData(), encoded->OnGetSize())));
    // From the decoded tree the same DER bytes are made again.
    const auto c = CObjectPtr<CCertificate>(new CEmbeddedCertificate(Make(TSpec())->GetDecodedValue()));
    TBytes changed(encoded->OnGetSize());
    std::memcpy(changed.data(), encoded->OnGetData(), changed.size());
    // The last byte belongs to the signature, the final field, so the structure stays intact and
    // just the fingerprint changes.
    changed[changed.size() - 1] ^= 1;
    const auto d = CObjectPtr<CCertificate>(new CEmbeddedCertificate(new CEncodedValue(std::move(changed))));
    EXPECT_TRUE(a->Equals(b));
    EXPECT_TRUE(a->Equals(c));
    // The tree has to encode to the same bytes as the original, or the fingerprint of c could not
    // match.
    EXPECT_EQ(Hex(c->GetDataValue()), Hex(encoded));
    EXPECT_FALSE(a->Equals(d));
    // Null equals nothing but null: the static form takes two nulls as equal and a null beside a
    // certificate as different.
    EXPECT_FALSE(a->Equals(nullptr));
    EXPECT_TRUE(CCertificate::Equals(nullptr, nullptr));
    EXPECT_FALSE(CCertificate::Equals(nullptr, a));
    EXPECT_TRUE(CCertificate::Equals(b, a));
    EXPECT_EQ(a->GetSha1FP()->OnGetSize(), 20u);
    // Both returned pointers live until the end of the statement, so equal addresses mean that one
    // object was kept and handed out twice.
    EXPECT_EQ(a->GetSha1FP().Get(), a->GetSha1FP().Get());
}

// Every getter of a certificate that has nothing to read.
void ExpectAbsent(const CCertificate& certificate) {
    EXPECT_EQ(certificate.GetSerialNumber(), nullptr);
    EXPECT_EQ(certificate.GetIssuer(), nullptr);
    EXPECT_EQ(certificate.GetSubject(), nullptr);
    EXPECT_EQ(certificate.GetSignatureAlgorithm(), nullptr);
    EXPECT_EQ(certificate.GetSubjectPublicKey(), nullptr);
    EXPECT_EQ(Utf8Of(certificate.GetIssuerName()), "");
    EXPECT_EQ(Utf8Of(certificate.GetSubjectName()), "");
    EXPECT_EQ(certificate.GetSubjectEmail(), nullptr);
    EXPECT_EQ(certificate.GetCrlUrl(), nullptr);
    EXPECT_EQ(certificate.GetOcspUrl(), nullptr);
    EXPECT_EQ(certificate.GetCaIssuersUrl(), nullptr);
    EXPECT_EQ(certificate.GetSubjectKeyIdentifier(), nullptr);
    EXPECT_EQ(certificate.GetAuthorityKeyIdentifier(), nullptr);
    EXPECT_EQ(certificate.GetKeyUsage(), nullptr);
    EXPECT_EQ(certificate.GetExtKeyUsage(), nullptr);
    EXPECT_EQ(certificate.GetExtension(kSki), nullptr);
    ZAZ::CDate date;
    EXPECT_FALSE(certificate.GetStartDate(date));
    EXPECT_FALSE(certificate.GetEndDate(date));
    EXPECT_FALSE(certificate.Verify(ZAZ::CTime(0)));
}

TEST(SigCertificateTest, NullAndUndecodableValuesReportAbsence) {
    const CObjectPtr<CEmbeddedCertificate> empty(new CEmbeddedCertificate(nullptr));
    ExpectAbsent(*empty);
    // A null value is replaced by an empty one, so callers can use GetDataValue without a check.
    EXPECT_EQ(empty->GetDataValue()->OnGetSize(), 0u);
    EXPECT_EQ(empty->GetDecodedValue(), nullptr);
    // The first value does not decode at all. The others decode but lack the shape of a
    // certificate; the last one has a version and then a text where the serial number belongs.
    const struct {
        const char* what;
        CObjectPtr<CDataValue> value;
    } cases[] = {
        {"garbage bytes", new CEncodedValue("\xFF\xFF\x01", 3)},
        {"an integer", new CIntegerValue(3)},
        {"a sequence of strings", Seq({Text("a"), Text("b")})},
        {"a TBSCertificate without serial", Seq({Seq({Tagged(0, {new CIntegerValue(2)}), Text("x")})})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CObjectPtr<CEmbeddedCertificate> certificate(new CEmbeddedCertificate(c.value));
        ExpectAbsent(*certificate);
        // The fingerprint needs just the bytes, so it is there even when nothing can be decoded.
        EXPECT_EQ(certificate->GetSha1FP()->OnGetSize(), 20u);
    }
}

// What a certificate answers, to compare a damaged one with the whole.
struct TAnswers {
    std::string serial, issuer, subject, email, crl, ocsp, caIssuers, ski, start, end;

    explicit TAnswers(const CCertificate& c) {
        // Shared by both dates. It is read only after a getter has returned true and thus filled
        // it.
        ZAZ::CDate date;
        serial = Hex(c.GetSerialNumber());
        issuer = Utf8Of(c.GetIssuerName());
        subject = Utf8Of(c.GetSubjectName());
        email = Url(c.GetSubjectEmail());
        crl = Url(c.GetCrlUrl());
        ocsp = Url(c.GetOcspUrl());
        caIssuers = Url(c.GetCaIssuersUrl());
        ski = Hex(c.GetSubjectKeyIdentifier());
        start = c.GetStartDate(date) ? Testing::OpenSslDate(date) : "<null>";
        end = c.GetEndDate(date) ? Testing::OpenSslDate(date) : "<null>";
    }
};

// A damaged answer is the neutral one, or (cut short) a prefix of the
// whole one or of one of its alternatives: a simple name falls back to the
// next attribute type, a CRL URL to another URI, when theirs are lost.
void ExpectNeutralOrPart(const std::string& damaged, const char* neutral, std::vector<std::string> wholes) {
    // The neutral answer passes at once. Otherwise the damaged text must be the start of one of
    // the whole texts: "Ali" passes for "Alice", "Alicia" does not. An empty text is the start of
    // any text and passes too.
    if (damaged == neutral) return;
    for (const std::string& whole : wholes)
        if (whole.compare(0, damaged.size(), damaged) == 0) return;
    // The message names the first entry alone, so the answer of the undamaged certificate has to
    // come first in the list.
    ADD_FAILURE() << damaged << " of " << wholes[0];
}

// Tied to RichSpec: the alternatives written out here are the organization, e-mail address and
// ldap URI given there, and must change together with them.
void ExpectNeutralOrPart(const TAnswers& damaged, const TAnswers& whole) {
    ExpectNeutralOrPart(damaged.serial, "<null>", {whole.serial});
    ExpectNeutralOrPart(damaged.issuer, "", {whole.issuer});
    ExpectNeutralOrPart(damaged.subject, "", {whole.subject, "Example", "alice@example.test"});
    ExpectNeutralOrPart(damaged.crl, "<null>", {whole.crl, "ldap://a/cn=CA"});
    // These answers have no fallback, so one rule fits them all, applied through pointers to the
    // members.
    for (const auto member : {&TAnswers::email, &TAnswers::ocsp, &TAnswers::caIssuers, &TAnswers::ski,
                              &TAnswers::start, &TAnswers::end})
        ExpectNeutralOrPart(damaged.*member, "<null>", {whole.*member});
}

// Fills every field that TAnswers reads, so that damage anywhere in the certificate can show in an
// answer. The ldap URI comes before the http one, which makes the CRL fallback possible.
TSpec RichSpec() {
    TSpec spec;
    spec.subject = {{kC, "CH"}, {kO, "Example"}, {kCN, "Alice"}, {kEmail, "alice@example.test"}};
    spec.extensions = {
        {kSki, Octets({9, 8, 7, 6})},
        {kCrlPoints, DistributionPoints({{"ldap://a/cn=CA", "http://crl.example.test/ca.crl"}})},
        {kInfoAccess, Seq({Seq({Oid(kOcsp), Uri("http://ocsp.example.test")}),
                           Seq({Oid(kCaIssuers), Uri("http://ca.example.test/ca.cer")})})}};
    return spec;
}

TEST(SigCertificateTest, CutCertificatesAnswerNeutralValuesAtEveryOffset) {
    const CObjectPtr<CDataValue> encoded = Certificate(RichSpec());
    const auto* bytes = static_cast<const unsigned char*>(encoded->OnGetData());
    // The temporary certificate ends with this statement; what it answered stays in `whole`.
    const TAnswers whole(*CObjectPtr<CCertificate>(new CEmbeddedCertificate(encoded)));
    // Makes sure the comparison starts from real answers and not from neutral ones.
    EXPECT_EQ(whole.crl, "http://crl.example.test/ca.crl");
    // Tries each length from nothing up to one byte short of the whole, so the cut falls inside
    // headers, lengths and contents alike.
    for (std::size_t size = 0; size < encoded->OnGetSize(); ++size) {
        SCOPED_TRACE(size);
        const CObjectPtr<CCertificate> cut(new CEmbeddedCertificate(new CEncodedValue(bytes, size)));
        ExpectNeutralOrPart(TAnswers(*cut), whole);
        // The same bytes also go through the fuzz target, which reads them by other paths. ASSERT
        // stops at the first length that fails.
        ASSERT_EQ(ZAZ::Fuzzing::FuzzAsn1(bytes, size), 0);
    }
}

TEST(SigCertificateTest, WrongTagsAtEveryLevelAnswerNeutralValues) {
    const CObjectPtr<CDataValue> encoded = Certificate(RichSpec());
    const auto* bytes = static_cast<const unsigned char*>(encoded->OnGetData());
    const std::size_t size = encoded->OnGetSize();
    const TAnswers whole(*CObjectPtr<CCertificate>(new CEmbeddedCertificate(encoded)));
    // Every identifier octet, found by walking the values, gets a tag of
    // another kind: OCTET STRING, constructed [5], BOOLEAN.
    std::vector<std::size_t> headers;
    // A list of byte ranges still to be walked, used in place of recursion. Each range holds a row
    // of values, one after another.
    std::vector<std::pair<const unsigned char*, const unsigned char*>> pending = {{bytes, bytes + size}};
    while (!pending.empty()) {
        // Copied out, because pop_back destroys the element.
        auto [p, end] = pending.back();
        pending.pop_back();
        CScanner scanner;
        // The scan is limited to the rest of the range, so a value cannot reach past the structure
        // that contains it.
        while (p < end && scanner.Scan(p, static_cast<std::size_t>(end - p))) {
            headers.push_back(static_cast<std::size_t>(p - bytes));
            const unsigned char* next = scanner.GetContent() + scanner.GetLength();
            // Into the structures inside the extension values too.
            const bool holdsStructure = *p == kTagOctetString && scanner.GetLength() > 0 &&
                                        (*scanner.GetContent() & kFlagConstructed) != 0;
            // Constructed values are entered, and octet strings whose content starts with a
            // constructed tag. An extension value starting with 0x30 is walked, while that of the
            // key identifier, starting with 0x04, is not.
            if (scanner.GetConstructed() != 0 || holdsStructure)
                pending.emplace_back(scanner.GetContent(), next);
            // Goes on behind the content, to the next value of the same level.
            p = next;
        }
    }
    // Shows that the walk got into the nested structures; if it ended early, the loop below would
    // test little.
    EXPECT_GT(headers.size(), 60u);
    for (const std::size_t at : headers) {
        for (const unsigned char tag : {0x04, 0xA5, 0x01}) {
            SCOPED_TRACE(std::to_string(at) + " " + std::to_string(tag));
            // A fresh copy for each try, so exactly one octet is damaged. The length octets stay
            // as they were, and the bytes around it keep their places.
            TBytes damaged(size);
            std::memcpy(damaged.data(), bytes, size);
            // Where the octet already has this tag nothing changes, and the whole answers are
            // accepted as well.
            damaged[at] = tag;
            const CObjectPtr<CCertificate> certificate(
                new CEmbeddedCertificate(new CEncodedValue(damaged.data(), size)));
            const TAnswers answers(*certificate);
            ExpectNeutralOrPart(answers, whole);
            ASSERT_EQ(ZAZ::Fuzzing::FuzzAsn1(damaged.data(), size), 0);
        }
    }
}

TEST(SigCertificateTest, HugeSerialNumberIsKeptWhole) {
    // 300 decimal digits take 125 octets.
    TBytes serial(125);
    // Runs from 0x7F down to 0x40 and starts again. The first octet has its top bit clear, so the
    // number is positive without a leading zero octet.
    for (std::size_t i = 0; i < serial.size(); ++i) serial[i] = static_cast<unsigned char>(0x7F - i % 64);
    TSpec spec = RichSpec();
    // The octets are given directly under the integer tag, since no built-in integer type could
    // hold them.
    spec.serial = new CStringValue(kTagInteger, serial.data(), serial.size());
    const auto certificate = Make(spec);
    EXPECT_EQ(Hex(certificate->GetSerialNumber()), Testing::ToHex(serial.data(), serial.size()));
    // The fields behind the long serial number must still be found.
    EXPECT_EQ(Utf8Of(certificate->GetSubjectName()), "Alice");
    EXPECT_EQ(Url(certificate->GetOcspUrl()), "http://ocsp.example.test");
    // This time lies in March 2030, inside the default validity.
    EXPECT_TRUE(certificate->Verify(ZAZ::CTime(1900000000)));
}

// ------------------------------------------------------------ against openssl and python3-cryptography

namespace fs = std::filesystem;

std::string ColonHex(const void* data, std::size_t size) {
    std::string hex = Testing::ToHex(data, size);
    std::string text;
    for (std::size_t i = 0; i < hex.size(); i += 2) text += (i != 0 ? ":" : "") + hex.substr(i, 2);
    return text.empty() ? "<none>" : text;
}

// A missing value reads the same as an empty one.
std::string ColonHex(const CDataValue* value) {
    return value != nullptr ? ColonHex(value->OnGetData(), value->OnGetSize()) : "<none>";
}

std::string Found(const unsigned short* text) {
    return text != nullptr ? Utf8Of(text) : "<none>";
}

// What ours and openssl's description have in common, line by line.
std::string Describe(const CCertificate& certificate) {
    // DER puts a zero octet before a positive number whose top bit is set, which openssl does not
    // show. 00D3 becomes D3; the last octet is kept, so a serial number of zero stays "00".
    std::string serial = Hex(certificate.GetSerialNumber());
    while (serial.size() > 2 && serial.compare(0, 2, "00") == 0) serial.erase(0, 2);
    ZAZ::CDate start, end;
    const CObjectPtr<CDataValue> aki = certificate.GetAuthorityKeyIdentifier();
    // The key identifier has tag [0] and is optional beside the issuer and serial number, so it is
    // looked up by tag and not by place. `aki` must stay alive as long as keyId is used.
    const CDataValue* keyId = aki != nullptr ? aki->OnGetAt(aki->OnFind(0)) : nullptr;
    // Labels, order and the word for a missing value must match those at the end of
    // OpenSslDescription, as the two texts are compared whole.
    return "serial=" + serial +
           "\nnotBefore=" + (certificate.GetStartDate(start) ? Testing::OpenSslDate(start) : "<none>") +
           "\nnotAfter=" + (certificate.GetEndDate(end) ? Testing::OpenSslDate(end) : "<none>") +
           "\nsha1=" + ColonHex(certificate.GetSha1FP()) +
           "\nski=" + ColonHex(certificate.GetSubjectKeyIdentifier()) + "\naki=" + ColonHex(keyId) +
           "\ncrl=" + Found(certificate.GetCrlUrl()) + "\nocsp=" + Found(certificate.GetOcspUrl()) +
           "\ncaIssuers=" + Found(certificate.GetCaIssuersUrl()) + "\n";
}

// Strips blanks, no other white space. A line of blanks alone gives an empty text.
std::string Trimmed(const std::string& line) {
    const std::size_t start = line.find_first_not_of(' ');
    const std::size_t end = line.find_last_not_of(' ');
    return start == std::string::npos ? "" : line.substr(start, end - start + 1);
}

bool StartsWith(const std::string& text, const char* prefix) {
    // Searching backwards from position 0 tries that one position only.
    return text.rfind(prefix, 0) == 0;
}

// The same description from openssl x509's text, the URLs chosen by the
// rules of the certificate class: the first http(s) CRL URI else the last
// one, the first OCSP and CA-issuers locations.
std::string OpenSslDescription(const fs::path& file) {
    const std::string output = Testing::RunCommand(
        "openssl x509 -inform DER -noout -serial -dates -fingerprint -ext "
        "subjectKeyIdentifier,authorityKeyIdentifier,crlDistributionPoints,authorityInfoAccess -in '" +
        file.string() + "' 2>/dev/null");
    std::string serial = "<none>", before = "<none>", after = "<none>", sha1 = "<none>", ski = "<none>",
                aki = "<none>", crl = "<none>", ocsp = "<none>", caIssuers = "<none>", section;
    // Set once an http or https URI was found; later URIs then no longer replace it.
    bool httpCrl = false;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::string text = Trimmed(line);
        // Headings and the plain fields start in the first column, the contents of an extension
        // are indented. `section` therefore names the extension that the following indented lines
        // belong to.
        if (!line.empty() && line[0] != ' ') {
            section = text;
            // The number cut off here and below is the length of the matched prefix, 7 for
            // "serial=".
            if (StartsWith(text, "serial=")) serial = text.substr(7);
            if (StartsWith(text, "notBefore=")) before = text.substr(10);
            if (StartsWith(text, "notAfter=")) after = text.substr(9);
            if (StartsWith(text, "SHA1 Fingerprint=")) sha1 = text.substr(17);
            continue;
        }
        if (StartsWith(section, "X509v3 Subject Key Identifier") && ski == "<none>") ski = text;
        if (StartsWith(section, "X509v3 Authority Key Identifier") && aki == "<none>") {
            // The identifier may come with or without "keyid:" in front, depending on how openssl
            // prints it.
            const std::string keyId = StartsWith(text, "keyid:") ? text.substr(6) : text;
            // The same section can also list the issuer's name and serial number. Those lines
            // contain other letters and are left out by this test.
            if (keyId.find_first_not_of("0123456789ABCDEF:") == std::string::npos) aki = keyId;
        }
        if (StartsWith(section, "X509v3 CRL Distribution Points") && StartsWith(text, "URI:") && !httpCrl) {
            // Each URI replaces the one before until an http one is met. For ldap, http, ldap the
            // result is the http URI; for two ldap URIs it is the second.
            crl = text.substr(4);
            httpCrl = StartsWith(crl, "http:") || StartsWith(crl, "https:");
        }
        // These two prefixes are clear enough without looking at the section, and the first match
        // is kept.
        if (StartsWith(text, "OCSP - URI:") && ocsp == "<none>") ocsp = text.substr(11);
        if (StartsWith(text, "CA Issuers - URI:") && caIssuers == "<none>") caIssuers = text.substr(17);
    }
    return "serial=" + serial + "\nnotBefore=" + before + "\nnotAfter=" + after + "\nsha1=" + sha1 +
           "\nski=" + ski + "\naki=" + aki + "\ncrl=" + crl + "\nocsp=" + ocsp + "\ncaIssuers=" + caIssuers +
           "\n";
}

// Our RFC 4514 text read back: one line per RDN, "subject" or "issuer" and
// then each attribute as dotted type, ":" and the value's UTF-8 in
// hexadecimal, as dump_names.py writes python3-cryptography's view.
std::string NameLines(const char* which, const CObjectPtr<CDataValue>& name) {
    // Turns the short names of the text back into dotted types. A type that is not listed passes
    // through as it stands.
    static const std::map<std::string, std::string> kTypes = {
        {"CN", "2.5.4.3"},
        {"L", "2.5.4.7"},
        {"ST", "2.5.4.8"},
        {"O", "2.5.4.10"},
        {"OU", "2.5.4.11"},
        {"C", "2.5.4.6"},
        {"STREET", "2.5.4.9"},
        {"DC", "0.9.2342.19200300.100.1.25"},
        {"UID", "0.9.2342.19200300.100.1.1"},
        {"SN", "2.5.4.4"},
        {"SERIALNUMBER", "2.5.4.5"},
        {"TITLE", "2.5.4.12"},
        {"OWNER", "2.5.4.32"},
        {"INITIALS", "2.5.4.43"},
    };
    static const unsigned short kComma[] = {',', 0};
    const TUtf16 text = GetRfc4514DN(name, TUtf16(kComma));
    std::string lines, type;
    TUtf16 value;
    bool inValue = false;
    // Upper-case digits alone count as a hexadecimal escape.
    const auto hexDigit = [](unsigned short unit) {
        return (unit >= '0' && unit <= '9') || (unit >= 'A' && unit <= 'F');
    };
    const auto digit = [](unsigned short unit) { return unit <= '9' ? unit - '0' : unit - 'A' + 10; };
    // Writes the attribute collected so far and clears the state for the next one. `endOfRdn`
    // tells whether the line ends here or goes on with another attribute of the same RDN.
    const auto flush = [&](bool endOfRdn) {
        const auto known = kTypes.find(type);
        const std::string utf8 = Utf8Of(value);
        lines +=
            (known != kTypes.end() ? known->second : type) + ":" + Testing::ToHex(utf8.data(), utf8.size());
        // Lowers just the digits appended last, two per UTF-8 byte, to match Python's hexadecimal
        // text. The type before them is left alone.
        std::transform(lines.end() - static_cast<long>(utf8.size() * 2), lines.end(),
                       lines.end() - static_cast<long>(utf8.size() * 2), ::tolower);
        lines += endOfRdn ? "\n" : " ";
        type.clear();
        value.Clear();
        inValue = false;
    };
    lines = std::string(which) + " ";
    for (unsigned long i = 0; i < text.size(); ++i) {
        const unsigned short unit = text[i];
        if (!inValue) {
            // Only the first equals sign ends the type; later ones are part of the value.
            if (unit == '=') {
                inValue = true;
            } else {
                type += static_cast<char>(unit);
            }
        } else if (unit == '\\' && i + 2 < text.size() && hexDigit(text[i + 1]) && hexDigit(text[i + 2])) {
            // A backslash with two hexadecimal digits stands for one unit: "\0A" gives 10. This
            // case must be tried before the single escaped character, which would take the first
            // digit alone.
            value += static_cast<unsigned short>(digit(text[i + 1]) * 16 + digit(text[i + 2]));
            i += 2;
        } else if (unit == '\\' && i + 1 < text.size()) {
            // An escaped character is taken as it is, so a comma or plus sign here does not
            // separate anything.
            value += text[++i];
        } else if (unit == ',' || unit == '+') {
            // A comma ends the RDN and opens the next line; a plus sign puts the next attribute on
            // the same line.
            flush(unit == ',');
            if (unit == ',') lines += std::string(which) + " ";
        } else {
            value += unit;
        }
    }
    // No separator follows the last attribute, so it is written here. Otherwise the prefix and its
    // blank, put there in advance, are taken off again, and an empty name gives no lines at all.
    if (inValue) {
        flush(true);
    } else {
        lines.erase(lines.size() - std::strlen(which) - 1);
    }
    return lines;
}

// The simple name python3-cryptography's attributes give: the first
// non-empty commonName, else unit, organization, e-mail address, each cut at
// a NUL as the text of a value is.
std::string SimpleName(const std::string& lines, const char* which) {
    for (const char* type : {"2.5.4.3:", "2.5.4.11:", "2.5.4.10:", "1.2.840.113549.1.9.1:"}) {
        std::istringstream stream(lines);
        for (std::string line; std::getline(stream, line);) {
            // `which` comes with its trailing blank, so what remains of the line are the pairs
            // alone.
            if (!StartsWith(line, which)) continue;
            std::istringstream pairs(line.substr(std::strlen(which)));
            for (std::string pair; pairs >> pair;) {
                if (!StartsWith(pair, type)) continue;
                const std::vector<unsigned char> bytes = Testing::FromHex(pair.substr(std::strlen(type)));
                const std::string value(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
                // An empty value does not count; the search goes on with the next attribute of
                // this type and then with the next type.
                if (!value.empty()) return value;
            }
        }
    }
    return "";
}

// dump_names.py's blocks: the file's path, then its lines.
std::map<std::string, std::string> PythonNames(const std::vector<fs::path>& files) {
    std::string command =
        "python3 '" + (fs::path(CVRN_TEST_DATA_DIR) / "cvrnsig" / "dump_names.py").string() + "'";
    // All files go into one call, which starts the interpreter once. The paths are quoted for the
    // shell and come back as the keys of the map.
    for (const fs::path& file : files) command += " '" + file.string() + "'";
    std::istringstream output(Testing::RunCommand(command + " 2>/dev/null"));
    std::map<std::string, std::string> names;
    std::string path;
    for (std::string line; std::getline(output, line);) {
        // A blank line ends a block, so the next line that is not blank is a path.
        if (line.empty()) {
            path.clear();
        } else if (path.empty()) {
            path = line;
        } else {
            // The entry is made with its first name line; a file for which no line follows does
            // not get into the map.
            names[path] += line + "\n";
        }
    }
    return names;
}

TEST(SigCertificateOracleTest, RootsAndLeavesReadAsOpenSslAndPythonShowThem) {
    if (!Testing::HasTool("openssl") || std::system("python3 -c 'import cryptography' 2>/dev/null") != 0)
        GTEST_SKIP() << "openssl or python3-cryptography is not installed";
    const Testing::CTempFolder folder("certificates");
    ASSERT_FALSE(Testing::MakeFixtures(folder, "roots").empty());
    ASSERT_FALSE(Testing::MakeFixtures(folder, "leaves").empty());
    std::vector<fs::path> files;
    for (const char* part : {"roots", "leaves"})
        for (const auto& entry : fs::directory_iterator(folder.Path() / part))
            if (entry.path().extension() == ".der") files.push_back(entry.path());
    // Directory order is unspecified; sorting makes runs comparable.
    std::sort(files.begin(), files.end());
    // A minimum, so that a failed or partial set of fixtures does not pass as success.
    ASSERT_GT(files.size(), 100u);
    const std::map<std::string, std::string> python = PythonNames(files);
    // Checked before the loop, where a path missing from the map would make at() throw.
    ASSERT_EQ(python.size(), files.size());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<unsigned char> bytes = Testing::ReadFile(file);
        const CObjectPtr<CCertificate> certificate(
            new CEmbeddedCertificate(new CEncodedValue(bytes.data(), bytes.size())));
        // Covers serial number, dates, fingerprint, key identifiers and URLs; the names are
        // compared with Python's view below.
        EXPECT_EQ(Describe(*certificate), OpenSslDescription(file));
        const std::string& names = python.at(file.string());
        // The subject comes before the issuer in the dump, so the two parts are joined in that
        // order.
        EXPECT_EQ(
            NameLines("subject", certificate->GetSubject()) + NameLines("issuer", certificate->GetIssuer()),
            names);
        // The expected name is derived from Python's attributes, so it does not depend on our own
        // reading of the certificate.
        EXPECT_EQ(Utf8Of(certificate->GetSubjectName()), SimpleName(names, "subject "));
        EXPECT_EQ(Utf8Of(certificate->GetIssuerName()), SimpleName(names, "issuer "));
    }
}

}  // namespace
}  // namespace SIG
