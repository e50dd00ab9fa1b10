// CMS signed data: the tables, the positions of the optional fields, the
// last signer, attribute lookups, the signer's certificate by issuer and
// serial or key identifier, the builder and putting in a time stamp.
#include "cvrnsig/sigcms.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cvrnsig/sigmessage.h"
#include "radeze/bsehashopenssl.h"
#include "radeze/bsethread.h"
#include "sigsupport.h"
#include "sigtrees.h"

namespace SIG {
namespace {

using namespace Testing::Trees;
using Testing::Quoted;
using Testing::Succeeds;
using ZAZ::CObjectPtr;

constexpr char kSigningTime[] = "1.2.840.113549.1.9.5";
constexpr char kTimeStampToken[] = "1.2.840.113549.1.9.16.2.14";

// The two tables are checked in both directions: from enum value to text, and from OID text back
// to enum value. Values with no entry must give nullptr or eHashNone, so a caller has to test the
// result before using it as a string.
TEST(SigCmsTest, HashAndSubFilterTables) {
    EXPECT_STREQ(GetHashOID(eHashSHA256), "2.16.840.1.101.3.4.2.1");
    EXPECT_STREQ(GetHashOID(eHashMD5), "1.2.840.113549.2.5");
    EXPECT_EQ(GetHashOID(eHashNone), nullptr);
    // 10 and -1 lie just outside the valid range 1 to 9, so the lookup has to check both bounds
    // before it uses the value as an index or key.
    EXPECT_EQ(GetHashOID(static_cast<THashAlgorithm>(10)), nullptr);
    EXPECT_EQ(GetHashOID(static_cast<THashAlgorithm>(-1)), nullptr);
    // The round trip also proves that no two algorithms share an OID: if two did, the reverse
    // lookup would return the same value for both and one of them would fail here.
    for (int algorithm = 1; algorithm <= 9; ++algorithm) {
        const auto value = static_cast<THashAlgorithm>(algorithm);
        EXPECT_EQ(GetHashAlgo(GetHashOID(value)), value);
    }
    // The SHA3-512 OID begins with the whole SHA-256 OID, "2.16.840.1.101.3.4.2.1", plus a "0". A
    // prefix comparison would answer SHA-256 here. The trailing space in the next check shows that
    // the match has to be exact in the other direction too.
    EXPECT_EQ(GetHashAlgo("2.16.840.1.101.3.4.2.10"), eHashSHA3_512);
    EXPECT_EQ(GetHashAlgo("2.16.840.1.101.3.4.2.1 "), eHashNone);
    EXPECT_EQ(GetHashAlgo(nullptr), eHashNone);
    EXPECT_STREQ(GetSubFilter(eFormatCadesDetached), "ETSI.CAdES.detached");
    EXPECT_STREQ(GetSubFilter(eFormatPkcs7Detached), "adbe.pkcs7.detached");
    EXPECT_EQ(GetSubFilter(static_cast<TSignatureFormat>(3)), nullptr);
}

CObjectPtr<CDataValue> Context(int id, std::initializer_list<CObjectPtr<CDataValue>> children) {
    return Tagged(id, children);
}

CObjectPtr<CDataValue> SetOf(std::initializer_list<CObjectPtr<CDataValue>> children) {
    CObjectPtr<CDataValue> set(new CSet);
    for (const auto& child : children) set->OnAdd(child);
    return set;
}

// An attribute is a SEQUENCE of its type and a SET of values. An empty list gives an attribute
// with an empty SET, which the lookup test uses as an edge case.
CObjectPtr<CDataValue> Attribute(const char* oid, std::initializer_list<CObjectPtr<CDataValue>> values) {
    return Seq({Oid(oid), SetOf(values)});
}

// A SignerInfo with or without signed and unsigned attributes.
CObjectPtr<CDataValue> SignerInfo(CObjectPtr<CDataValue> sid, bool signedAttributes, bool unsignedAttributes,
                                  const char* signature = "sig") {
    // Version, signer identifier and digest algorithm sit at 0, 1 and 2 whatever the flags are.
    // The optional [0] comes next, so the signature algorithm is at 3 without signed attributes
    // and 4 with them, the signature at 4 or 5, and the unsigned attributes at 5 or 6.
    CObjectPtr<CDataValue> info = Seq({new CIntegerValue(1), sid, Seq({Oid("2.16.840.1.101.3.4.2.1")})});
    // The signing time gets two different values so that a test can tell whether a lookup returns
    // the first one or some other.
    if (signedAttributes)
        info->OnAdd(Context(0, {Attribute(kSigningTime, {Text("240229120000Z", kTagUTCTime),
                                                         Text("250101000000Z", kTagUTCTime)})}));
    info->OnAdd(Seq({Oid("1.2.840.113549.1.1.1"), new CNullValue}));
    info->OnAdd(new COctetStringValue(signature, std::strlen(signature)));
    if (unsignedAttributes) info->OnAdd(Context(1, {Attribute("1.2.3.4", {Text("u1")})}));
    return info;
}

// Version, digestAlgorithms and the content info are fixed at 0 to 2. Certificates [0] and CRLs
// [1] are added when asked for, and the SET of signers comes last, so its index is 3, 4 or 5.
CObjectPtr<CDataValue> SignedData(bool certificates, bool crls,
                                  std::initializer_list<CObjectPtr<CDataValue>> infos) {
    CObjectPtr<CDataValue> data = Seq({new CIntegerValue(1), SetOf({}), Seq({Oid("1.2.840.113549.1.7.1")})});
    if (certificates) data->OnAdd(Context(0, {Certificate(TSpec())}));
    if (crls) data->OnAdd(Context(1, {Seq({})}));
    CObjectPtr<CDataValue> set(new CSet);
    for (const auto& info : infos) set->OnAdd(info);
    data->OnAdd(set);
    return data;
}

// The getters must recognise the optional fields by tag, not by index: index 3 holds the
// certificates in two of the cases, the CRLs in another and the signers when both fields are
// absent.
TEST(SigCmsTest, OptionalFieldsMoveSignerInfos) {
    struct Case {
        bool certificates, crls;
        int certificatesAt, crlsAt, signerInfosAt;
    };
    for (const Case c : {Case{true, false, 3, -1, 4}, Case{false, false, -1, -1, 3},
                         Case{false, true, -1, 3, 4}, Case{true, true, 3, 4, 5}}) {
        const auto data = SignedData(c.certificates, c.crls, {SignerInfo(Seq({}), true, false)});
        // An expected index of -1 stands for an absent field and becomes nullptr. The comparisons
        // are between pointers, so a getter has to return the node of the tree itself; a copy with
        // equal content would fail.
        const auto at = [&](int index) { return index >= 0 ? data->OnGetAt(index) : nullptr; };
        EXPECT_EQ(CSignedData::GetCertificates(data).Get(), at(c.certificatesAt));
        EXPECT_EQ(CSignedData::GetCRLs(data).Get(), at(c.crlsAt));
        EXPECT_EQ(CSignedData::GetSignerInfos(data).Get(), at(c.signerInfosAt));
        EXPECT_EQ(CSignedData::GetVersion(data), 1);
        EXPECT_EQ(CSignedData::GetContentInfo(data).Get(), data->OnGetAt(2));
    }
}

TEST(SigCmsTest, SignerElementsWithAndWithoutSignedAttributesAndTheLastSignerWins) {
    for (const bool signedAttributes : {false, true}) {
        SCOPED_TRACE(signedAttributes);
        const auto info = SignerInfo(Seq({}), signedAttributes, true, "second");
        // The first signer differs from the second in its signature text and, in the first pass,
        // in having signed attributes. Reading the wrong signer therefore shows up both in the
        // pointers and in the signature octets.
        const auto data = SignedData(true, false, {SignerInfo(Seq({}), true, true, "first"), info});
        // Signed attributes push the elements after the digest algorithm up by one. The signature
        // algorithm is then at 3 + 1 = 4 and the unsigned attributes at 5 + 1 = 6.
        const int shift = signedAttributes ? 1 : 0;
        EXPECT_EQ(CSignedData::GetSignerInfo(data).Get(), info.Get());
        EXPECT_EQ(CSignedData::GetSignerIdentifier(data).Get(), info->OnGetAt(1));
        EXPECT_EQ(CSignedData::GetDigestAlgorithm(data).Get(), info->OnGetAt(2));
        EXPECT_EQ(CSignedData::GetSignedAttributes(data).Get(),
                  signedAttributes ? info->OnGetAt(3) : nullptr);
        EXPECT_EQ(CSignedData::GetSignatureAlgorithm(data).Get(), info->OnGetAt(3 + shift));
        EXPECT_EQ(Hex(CSignedData::GetSignature(data)), Testing::ToHex("second", 6));
        EXPECT_EQ(CSignedData::GetUnsignedAttributes(data).Get(), info->OnGetAt(5 + shift));
    }
    // An empty signer SET and a null tree are valid input for the getters. They answer nullptr, or
    // 0 for the version, so callers can chain the calls and test just the last result.
    const auto empty = SignedData(false, false, {});
    EXPECT_EQ(CSignedData::GetSignerInfo(empty), nullptr);
    EXPECT_EQ(CSignedData::GetSignature(empty), nullptr);
    EXPECT_EQ(CSignedData::GetSignerInfo(nullptr), nullptr);
    EXPECT_EQ(CSignedData::GetVersion(nullptr), 0);
    // A SignerInfo cut after its digest algorithm has nothing after it.
    const auto cut = SignedData(false, false, {Seq({new CIntegerValue(1), Seq({}), Seq({})})});
    EXPECT_EQ(CSignedData::GetSignatureAlgorithm(cut), nullptr);
    EXPECT_EQ(CSignedData::GetSignature(cut), nullptr);
    EXPECT_EQ(CSignedData::GetUnsignedAttributes(cut), nullptr);
}

// The two lookups return different levels of the tree: a signed attribute gives the first value
// inside the SET, an unsigned attribute gives the SET, from which the caller still has to take an
// element.
TEST(SigCmsTest, SignedAttributeIsTheFirstValueUnsignedAttributeTheSet) {
    const auto data = SignedData(false, false, {SignerInfo(Seq({}), true, true)});
    EXPECT_EQ(Testing::OpenSslDate(CSignedData::GetSignedAttribute(data, kSigningTime)),
              "Feb 29 12:00:00 2024 GMT");
    // Each lookup searches its own list: the unsigned type is not found among the signed
    // attributes, nor, further down, the signing time among the unsigned ones.
    EXPECT_EQ(CSignedData::GetSignedAttribute(data, "1.2.3.4"), nullptr);
    const CObjectPtr<CDataValue> values = CSignedData::GetUnsignedAttribute(data, "1.2.3.4");
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->GetId(), kTagSet);
    EXPECT_EQ(Testing::Utf8Text(values->OnGetAt(0)), "u1");
    EXPECT_EQ(CSignedData::GetUnsignedAttribute(data, kSigningTime), nullptr);
    EXPECT_EQ(CSignedData::GetTimeStamp(data), nullptr);
    // Missing elements and attributes without a type are passed over.
    const auto odd = SignedData(false, false,
                                {Seq({new CIntegerValue(1), Seq({}), Seq({}),
                                      Context(0, {new CNullValue, Seq({}), Attribute(kSigningTime, {}),
                                                  Attribute(kSigningTime, {Text("x")})}),
                                      Seq({}), new CNullValue})});
    // The NULL and the empty SEQUENCE are skipped, then the signing time attribute with an empty
    // SET matches by type. The search stops there and has no value to return, although a later
    // attribute of the same type holds "x".
    EXPECT_EQ(CSignedData::GetSignedAttribute(odd, kSigningTime), nullptr) << "the first of its type decides";
}

// Certificates of one issuer: serials 5, 6 and, with an extra leading zero
// octet, 6 again; the second has a key identifier.
std::vector<CObjectPtr<CDataValue>> Candidates() {
    TSpec five, six, padded;
    five.serial = new CIntegerValue(5);
    six.serial = new CIntegerValue(6);
    six.extensions = {{kSki, Octets({0xAB, 0xCD})}};
    // The length is passed explicitly because the text starts with a zero octet, which would end a
    // C string at once.
    padded.serial = new CStringValue(kTagInteger, "\x00\x06", 2);
    padded.subject = {{kCN, "Padded"}};
    // The padded certificate stands before the one with serial 6. A comparison by number would
    // stop at the padded one when asked for 6; comparing the octets, 00 06 against 06, passes it
    // over.
    return {Certificate(five), Certificate(padded), Certificate(six)};
}

CObjectPtr<CDataValue> WithCertificates(CObjectPtr<CDataValue> sid) {
    // The [0] node is built by hand because Context takes an initializer list, which cannot be
    // filled from a vector.
    CObjectPtr<CDataValue> certificates(new CStructValue(0x80, 0));
    for (const auto& certificate : Candidates()) certificates->OnAdd(certificate);
    return Seq({new CIntegerValue(1), SetOf({}), Seq({Oid("1.2.840.113549.1.7.1")}), certificates,
                SetOf({SignerInfo(sid, false, false)})});
}

// The signer identifier comes in two forms: a SEQUENCE of issuer and serial, or a [0] key
// identifier. The kind of node found in the signer decides which comparison is made against the
// certificates in the message.
TEST(SigCmsTest, SignerCertificateByIssuerAndSerialOrKeyIdentifier) {
    const auto issuer = Name({{kCN, "Issuer CA"}});
    struct Case {
        const char* what;
        CObjectPtr<CDataValue> sid;
        std::string subject;  // of the match; empty for none
        std::string serial;
    };
    // Names are compared with case, so "issuer ca" does not match "Issuer CA". A key identifier
    // must match in full: AB is a prefix of AB CD and finds nothing, and an empty one must not
    // match the certificates that have no key identifier. The octets are accepted directly in the
    // [0] or in an OCTET STRING inside it.
    const Case cases[] = {
        {"issuer and serial, not the first", Seq({issuer, new CIntegerValue(6)}), "Alice", "06"},
        {"an extra leading zero octet", Seq({issuer, new CStringValue(kTagInteger, "\x00\x06", 2)}), "Padded",
         "0006"},
        {"no such serial", Seq({issuer, new CIntegerValue(7)}), "", ""},
        {"another issuer", Seq({Name({{kCN, "issuer ca"}}), new CIntegerValue(5)}), "", ""},
        {"key identifier, primitive", new CStringValue(0x80, 0, "\xAB\xCD", 2), "Alice", "06"},
        {"key identifier, constructed", Context(0, {Octets({0xAB, 0xCD})}), "Alice", "06"},
        {"unknown key identifier", new CStringValue(0x80, 0, "\xAB", 1), "", ""},
        {"empty key identifier", new CStringValue(0x80, 0, "", 0), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CObjectPtr<CCertificate> signer = CSignedData::GetSignerCertificate(WithCertificates(c.sid));
        if (c.subject.empty()) {
            EXPECT_EQ(signer, nullptr);
            continue;
        }
        ASSERT_NE(signer, nullptr);
        EXPECT_EQ(Testing::Utf8Of(signer->GetSubjectName()), c.subject);
        EXPECT_EQ(Hex(signer->GetSerialNumber()), c.serial);
    }
    // With no certificates in the message and an empty identifier, the answer is nullptr, not a
    // certificate built from nothing.
    EXPECT_EQ(
        CSignedData::GetSignerCertificate(SignedData(false, false, {SignerInfo(Seq({}), false, false)})),
        nullptr);
}

// Order matters to the callers: the builder treats the first certificate as the signer's.
ZAZ::CObjectArray<CCertificate*> Signers(std::initializer_list<TSpec> specs) {
    ZAZ::CObjectArray<CCertificate*> certificates;
    for (const TSpec& spec : specs) certificates.Add(Make(spec));
    return certificates;
}

std::vector<std::string> AttributeTypes(const CDataValue* attributes) {
    std::vector<std::string> types;
    // A null node gives an empty list, so a missing attribute field compares like one without
    // attributes. The types are kept in order and with duplicates, which lets tests check both.
    for (int i = 0; attributes != nullptr && i < attributes->OnGetCount(); ++i) {
        ZAZ::CBasicString<unsigned short> text;
        EXPECT_TRUE(CAttribute::GetOID(attributes->OnGetAt(i), text));
        types.push_back(Testing::Utf8Of(text));
    }
    return types;
}

// The builder is run for three combinations of format and revocation data, and the attribute list
// is compared as a whole, including its order.
TEST(SigCmsTest, BuiltSignedDataHasTheAttributesOfItsFormat) {
    TSpec signer;
    // The serial sets the signer apart from the default certificate that follows it, so the lookup
    // by signer identifier below has to pick the right one of the two.
    signer.serial = new CIntegerValue(77);
    const auto certificates = Signers({signer, TSpec()});
    const CObjectPtr<CDataValue> ocsp = Seq({Text("response")});
    struct Case {
        TSignatureFormat format;
        CDataValue* crls;
        CDataValue* ocsp;
        std::vector<std::string> types;
    };
    const std::string contentType = "1.2.840.113549.1.9.3", digest = "1.2.840.113549.1.9.4",
                      certificateV2 = "1.2.840.113549.1.9.16.2.47", revocation = "1.2.840.113583.1.1.8";
    // The CAdES format leaves out the signing time, and it gets no revocation attribute even
    // though an OCSP response is passed. In the PKCS#7 format the same response adds a fifth
    // attribute, placed before the signing certificate.
    const Case cases[] = {
        {eFormatPkcs7Detached, nullptr, nullptr, {contentType, digest, kSigningTime, certificateV2}},
        {eFormatCadesDetached, nullptr, ocsp, {contentType, digest, certificateV2}},
        {eFormatPkcs7Detached, nullptr, ocsp, {contentType, digest, kSigningTime, revocation, certificateV2}},
    };
    for (const Case& c : cases) {
        const CObjectPtr<CSignedData> data = CSignedData::Create(certificates, c.format, c.crls, c.ocsp);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0u);
        EXPECT_EQ(AttributeTypes(CSignedData::GetSignedAttributes(data)), c.types);
        // Digest algorithm, message digest and signature are built as NULL nodes that hold their
        // places. The signing step replaces them by index, so the elements must already be there;
        // the signature algorithm is set from the start.
        EXPECT_EQ(CSignedData::GetDigestAlgorithm(data)->GetId(), kTagNull);
        EXPECT_EQ(CSignedData::GetSignedAttribute(data, digest.c_str())->GetId(), kTagNull);
        EXPECT_EQ(CSignedData::GetSignature(data)->GetId(), kTagNull);
        EXPECT_TRUE(CAlgorithmIdentifier::EqualsOID(CSignedData::GetSignatureAlgorithm(data),
                                                    "1.2.840.113549.1.1.1"));
        EXPECT_EQ(CSignedData::GetCertificates(data)->OnGetCount(), 2);
        EXPECT_EQ(CSignedData::GetCRLs(data), nullptr);
        EXPECT_EQ(CSignedData::GetUnsignedAttributes(data), nullptr);
        // The signer identifier names the first certificate.
        const CObjectPtr<CCertificate> named = CSignedData::GetSignerCertificate(data);
        ASSERT_NE(named, nullptr);
        EXPECT_TRUE(named->Equals(certificates[0]));
        // SigningCertificateV2 holds the SHA-256 digest of its DER bytes.
        const CObjectPtr<CDataValue> der = certificates[0]->GetDataValue();
        unsigned char hash[32];
        ZAZ::CHashSHA256().Hash(der->OnGetData(), der->OnGetSize(), hash);
        const CDataValue* v2 = CSignedData::GetSignedAttribute(data, certificateV2.c_str());
        // The path goes from the attribute value to its list of certificate identifiers, to the
        // first identifier, to its hash. The hash is element 0 because SHA-256 is the default
        // algorithm in this structure and DER leaves defaults out.
        EXPECT_EQ(Hex(v2->OnGetAt(0)->OnGetAt(0)->OnGetAt(0)), Testing::ToHex(hash, 32));
        // Five types occur only in the case with the revocation attribute. Its value holds one
        // element, tagged [1] for OCSP responses, and the response inside is the very node that
        // was passed in.
        if (c.types.size() == 5) {
            const CDataValue* values = CSignedData::GetSignedAttribute(data, revocation.c_str());
            ASSERT_EQ(values->OnGetCount(), 1);
            EXPECT_EQ(values->OnGetAt(0)->GetId(), 1);
            EXPECT_EQ(values->OnGetAt(0)->OnGetAt(0), ocsp.Get());
        }
    }
    // Version 1, an empty digestAlgorithms SET and id-data without content.
    const CObjectPtr<CCMS> cms = CCMS::Create(certificates, eFormatPkcs7Detached, nullptr, nullptr);
    ASSERT_NE(cms, nullptr);
    EXPECT_TRUE(CAttribute::EqualsOID(cms, "1.2.840.113549.1.7.2"));
    const CObjectPtr<CDataValue> data = CCMS::GetSignedData(cms);
    CMessage filled(0);
    ASSERT_TRUE(filled.Encode(data));
    // The first four octets, eight hex digits, are the SEQUENCE tag and its long-form length. The
    // next 18 are 02 01 01 for the version, 31 00 for the empty SET and 30 0B with the OID. The
    // length 0B is 11, the 2 + 9 octets of the OID alone, so no content follows it.
    EXPECT_EQ(Testing::ToHex(filled.GetData(), 22).substr(8, 36), "0201013100300B06092A864886F70D010701");
}

// An empty array and an array whose first entry is null are refused alike. The valid certificate
// in second place does not step in for the signer.
TEST(SigCmsTest, BuilderRefusesAMissingSignerCertificate) {
    ZAZ::CObjectArray<CCertificate*> none;
    ZAZ::CObjectArray<CCertificate*> nullFirst;
    nullFirst.Add(nullptr);
    nullFirst.Add(Make(TSpec()));
    for (const auto* certificates : {&none, &nullFirst}) {
        EXPECT_EQ(CSignedData::Create(*certificates, eFormatPkcs7Detached, nullptr, nullptr), nullptr);
        EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0x80300103u);
        EXPECT_EQ(CCMS::Create(*certificates, eFormatCadesDetached, nullptr, nullptr), nullptr);
        EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0x80300103u);
    }
}

TEST(SigCmsTest, AlgorithmOidIntoBuffersAndItsErrors) {
    // Null parameters become an explicit NULL element, which the next check finds at index 1.
    const CObjectPtr<CAlgorithmIdentifier> rsa(new CAlgorithmIdentifier("1.2.840.113549.1.1.1", nullptr));
    EXPECT_EQ(rsa->OnGetAt(1)->GetId(), kTagNull);
    char buffer[32];
    // A buffer that is too short gives false but sets no error text, since the identifier itself
    // is sound. The OID has 20 characters, so 21 with the terminator is the smallest size that
    // succeeds.
    EXPECT_FALSE(CAlgorithmIdentifier::GetOID(rsa, buffer, 10));
    EXPECT_EQ(Testing::LastErrorText(), "");
    EXPECT_TRUE(CAlgorithmIdentifier::GetOID(rsa, buffer, 21));
    EXPECT_STREQ(buffer, "1.2.840.113549.1.1.1");
    EXPECT_EQ(Testing::LastErrorText(), "");
    struct Case {
        CObjectPtr<CDataValue> value;
        const char* error;
    };
    // This OID has a 200-digit arc. Unlike the short buffer above, it is reported as an invalid
    // algorithm field.
    const std::string wide = "1." + std::string(200, '1');
    const Case cases[] = {
        {nullptr, "The algorithm identifier is missing."},
        {Seq({}), "The algorithm identifier is missing the algorithm field."},
        {Seq({new CIntegerValue(1)}), "The algorithm identifier has an invalid algorithm field."},
        {Seq({Oid(wide.c_str())}), "The algorithm identifier has an invalid algorithm field."},
    };
    // The four malformed inputs share one error code, so the text is what tells them apart.
    for (const Case& c : cases) {
        EXPECT_FALSE(CAlgorithmIdentifier::GetOID(c.value, buffer, sizeof buffer));
        EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0x80300110u);
        EXPECT_EQ(Testing::LastErrorText(), c.error);
    }
    const CObjectPtr<CDataValue> params = Text("p");
    EXPECT_EQ(CAlgorithmIdentifier::GetParams(CObjectPtr<CDataValue>(new CAlgorithmIdentifier("1.2", params)))
                  .Get(),
              params.Get());
}

TEST(SigCmsTest, AttributeWithoutValueFailsToEncode) {
    CMessage message(0);
    // An attribute created without a value cannot be encoded, and the failure comes from Encode,
    // not from the constructor. A NULL element, as used next, does count as a value.
    EXPECT_FALSE(message.Encode(CObjectPtr<CDataValue>(new CAttribute("1.2.3", nullptr))));
    const CObjectPtr<CDataValue> attribute(new CAttribute("1.2.3", new CNullValue));
    unsigned short text[16];
    EXPECT_TRUE(CAttribute::GetOID(attribute, text, 16));
    // "1.2.3" needs six units with its terminator, so three are too few. A null attribute gives
    // false as well.
    EXPECT_FALSE(CAttribute::GetOID(attribute, text, 3));
    EXPECT_FALSE(CAttribute::GetOID(nullptr, text, 16));
}

// The types of the signer's unsigned attributes, and the token's value.
std::vector<std::string> UnsignedTypes(const CDataValue* cms) {
    return AttributeTypes(CSignedData::GetUnsignedAttributes(CCMS::GetSignedData(cms)));
}

TEST(SigCmsTest, SetTimeStampReplacesOnlyTheTokenAttribute) {
    const auto token = Seq({Oid("1.2.840.113549.1.7.2"), Text("token")});
    const auto newer = Seq({Oid("1.2.840.113549.1.7.2"), Text("newer")});
    // SetTimeStamp changes the tree it is given, so each scenario gets a freshly built one.
    const auto cms = [](bool unsignedAttributes) {
        return CObjectPtr<CDataValue>(
            new CContentInfo("1.2.840.113549.1.7.2",
                             SignedData(false, false, {SignerInfo(Seq({}), true, unsignedAttributes)})));
    };
    // The raw pointer stays valid because the tree still owns the token; it is used for comparing
    // identity while that tree is alive.
    const auto stamped = [](const CDataValue* value) {
        return CSignedData::GetTimeStamp(CCMS::GetSignedData(value)).Get();
    };

    // This signer has no unsigned attributes at first, so the [1] field has to be created before
    // the token can go into it.
    const auto without = cms(false);
    ASSERT_TRUE(CCMS::SetTimeStamp(without, token));
    EXPECT_EQ(Testing::LastErrorText(), "");
    EXPECT_EQ(UnsignedTypes(without), std::vector<std::string>{kTimeStampToken});
    EXPECT_EQ(stamped(without), token.Get());

    const auto with = cms(true);
    ASSERT_TRUE(CCMS::SetTimeStamp(with, token));
    EXPECT_EQ(UnsignedTypes(with), (std::vector<std::string>{"1.2.3.4", kTimeStampToken}));
    // The second call replaces the token of the first: the list keeps two entries and the
    // unrelated attribute stays in front.
    ASSERT_TRUE(CCMS::SetTimeStamp(with, newer));
    EXPECT_EQ(UnsignedTypes(with), (std::vector<std::string>{"1.2.3.4", kTimeStampToken}));
    EXPECT_EQ(stamped(with), newer.Get());
    CMessage message(0);
    EXPECT_TRUE(message.Encode(with));
    // A null token removes the attribute and leaves the others alone.
    ASSERT_TRUE(CCMS::SetTimeStamp(with, nullptr));
    EXPECT_EQ(UnsignedTypes(with), std::vector<std::string>{"1.2.3.4"});
    EXPECT_EQ(stamped(with), nullptr);

    // Removing the only attribute leaves an empty [1] SET; without any,
    // nothing changes.
    ASSERT_TRUE(CCMS::SetTimeStamp(without, nullptr));
    const CObjectPtr<CDataValue> left = CSignedData::GetUnsignedAttributes(CCMS::GetSignedData(without));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->OnGetCount(), 0);
    const auto untouched = cms(false);
    // The element count of the signer is compared before and after, which would reveal an empty
    // [1] field added by a removal that had nothing to remove.
    const int count = CSignedData::GetSignerInfo(CCMS::GetSignedData(untouched))->OnGetCount();
    ASSERT_TRUE(CCMS::SetTimeStamp(untouched, nullptr));
    EXPECT_EQ(CSignedData::GetSignerInfo(CCMS::GetSignedData(untouched))->OnGetCount(), count);

    // No signer: nothing to change; no signed data: an error.
    const CObjectPtr<CDataValue> unsignedData(
        new CContentInfo("1.2.840.113549.1.7.2", SignedData(false, false, {})));
    EXPECT_TRUE(CCMS::SetTimeStamp(unsignedData, token));
    for (const CObjectPtr<CDataValue>& broken :
         {CObjectPtr<CDataValue>(), Seq({Oid("1.2.840.113549.1.7.2")}), Seq({Oid("1.2"), Context(0, {})})}) {
        EXPECT_FALSE(CCMS::SetTimeStamp(broken, token));
        EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0x80300110u);
        EXPECT_EQ(Testing::LastErrorText(), "CMS is missing signed data.");
    }
}

TEST(SigCmsTest, PublicKeyInfoDecodesTheKeyBits) {
    // The key is a BIT STRING whose octets are themselves DER, so decoding means parsing a second
    // time. Any SEQUENCE will do here; the first integer serves to recognise it afterwards.
    const TBytes key = Der(Seq({new CIntegerValue(65537), new CIntegerValue(3)}));
    const auto info = Seq(
        {Seq({Oid("1.2.840.113549.1.1.1"), new CNullValue}), new CBitStringValue(key.data(), key.size(), 0)});
    EXPECT_EQ(CPublicKeyInfo::GetAlgorithm(info).Get(), info->OnGetAt(0));
    EXPECT_EQ(CPublicKeyInfo::GetPublicKey(info).Get(), info->OnGetAt(1));
    const CObjectPtr<CDataValue> decoded = CPublicKeyInfo::DecodePublicKey(info);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->OnGetAt(0)->OnGetIntegerValue(), 65537);
    EXPECT_EQ(CPublicKeyInfo::DecodePublicKey(Seq({})), nullptr);
    EXPECT_EQ(CPublicKeyInfo::DecodePublicKey(nullptr), nullptr);
}

// ------------------------------------------------------------ against openssl

namespace fs = std::filesystem;

// The values openssl cms -print shows for the last signer: its signing time
// and message digest (hexadecimal), "<none>" when absent.
struct TPrinted {
    // The placeholder is the same text the date helper is expected to give for a missing value, so
    // an absent attribute compares equal on both sides.
    std::string signingTime = "<none>";
    std::string digest = "<none>";
};

// The printed text is read line by line, and the last "object:" line seen tells which attribute
// the following lines belong to. Values of a later signer overwrite those of an earlier one, which
// leaves the last signer's.
TPrinted OpenSslPrinted(const fs::path& file) {
    std::istringstream lines(
        Testing::RunCommand("openssl cms -cmsout -print -inform DER -in " + Quoted(file)));
    TPrinted printed;
    std::string object;
    bool inDigest = false;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        const std::string text = start == std::string::npos ? "" : line.substr(start);
        // A new object ends any digest being collected, so that dump lines of the next attribute
        // are not added to it.
        if (text.rfind("object: ", 0) == 0) {
            object = text;
            inDigest = false;
        }
        if (object.find("(1.2.840.113549.1.9.5)") != std::string::npos && text.rfind("UTCTIME:", 0) == 0)
            printed.signingTime = text.substr(8);
        if (object.find("(1.2.840.113549.1.9.4)") != std::string::npos) {
            // The dump follows this heading on lines containing " - ". Clearing here drops both
            // the placeholder and the digest of an earlier signer; a digest longer than one line
            // is joined, and the first line that is no dump ends it.
            if (text == "OCTET STRING:") {
                inDigest = true;
                printed.digest.clear();
            } else if (inDigest && text.find(" - ") != std::string::npos) {
                printed.digest += Testing::HexDumpOctets(text);
            } else if (inDigest) {
                inDigest = false;
            }
        }
    }
    return printed;
}

// The last certificate of a PEM file as DER.
std::vector<unsigned char> LastCertificate(const fs::path& pem, const fs::path& work) {
    std::string text;
    for (const unsigned char c : Testing::ReadFile(pem)) text += static_cast<char>(c);
    // openssl x509 reads the first certificate of a file, so the last one is cut out and written
    // alone. A missing marker or a failed conversion gives an empty result, which the caller must
    // check.
    const std::size_t last = text.rfind("-----BEGIN CERTIFICATE-----");
    if (last == std::string::npos) return {};
    const fs::path one = work / "last.pem", der = work / "last.der";
    Testing::WriteFile(one, text.data() + last, text.size() - last);
    if (!Succeeds("openssl x509 -in " + Quoted(one) + " -outform DER -out " + Quoted(der))) return {};
    return Testing::ReadFile(der);
}

TEST(SigCmsOracleTest, SignerAndSignedAttributesAsOpenSslShowsThem) {
    if (!Testing::HasTool("openssl")) GTEST_SKIP() << "openssl is not installed";
    const Testing::CTempFolder folder("cms-signer");
    const fs::path made = Testing::MakeFixtures(folder, "cms");
    ASSERT_FALSE(made.empty());
    for (const char* name :
         {"plain.der", "cades.der", "noattr.der", "keyid.der", "sha256.der", "sha512.der", "two.der"}) {
        SCOPED_TRACE(name);
        const fs::path file = made / name;
        const CObjectPtr<CDataValue> data = CCMS::GetSignedData(DecodeFile(file));
        ASSERT_NE(data, nullptr);
        const CObjectPtr<CCertificate> signer = CSignedData::GetSignerCertificate(data);
        ASSERT_NE(signer, nullptr);
        const fs::path pem = made / "signers.pem";
        // -noverify skips the check of the certificate chain, but the signature is still checked.
        // -signer writes the certificates of the signers, of which the last is compared with the
        // one found here.
        ASSERT_TRUE(Succeeds("openssl cms -verify -noverify -inform DER -in " + Quoted(file) + " -signer " +
                             Quoted(pem) + " -out /dev/null"));
        const std::vector<unsigned char> expected = LastCertificate(pem, made);
        const CObjectPtr<CDataValue> der = signer->GetDataValue();
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Testing::ToHex(der->OnGetData(), der->OnGetSize()),
                  Testing::ToHex(expected.data(), expected.size()));
        const TPrinted printed = OpenSslPrinted(file);
        const bool attributes = std::string(name) != "noattr.der";
        EXPECT_EQ(printed.digest.size(), attributes ? std::string(name) == "sha512.der" ? 128u : 64u : 6u);
        EXPECT_EQ(Testing::OpenSslDate(CSignedData::GetSignedAttribute(data, kSigningTime)),
                  printed.signingTime == "<none>" ? "<none>" : printed.signingTime);
        const CObjectPtr<CDataValue> digest = CSignedData::GetSignedAttribute(data, "1.2.840.113549.1.9.4");
        EXPECT_EQ(digest != nullptr ? Hex(digest) : "<none>", printed.digest);
    }
    // The second signer is the one read.
    const CObjectPtr<CCertificate> second =
        CSignedData::GetSignerCertificate(CCMS::GetSignedData(DecodeFile(made / "two.der")));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Testing::Utf8Of(second->GetSubjectName()), "Second Signer");
}

// Fills what the builder leaves to the signing step, signs the DER SET of
// the signed attributes with openssl dgst and writes the ContentInfo.
void SignAndWrite(const CObjectPtr<CCMS>& cms, const fs::path& made, const fs::path& out) {
    const std::vector<unsigned char> content = Testing::ReadFile(made / "content.bin");
    unsigned char hash[32];
    ZAZ::CHashSHA256().Hash(content.data(), content.size(), hash);
    const CObjectPtr<CDataValue> data = CCMS::GetSignedData(cms);
    const CObjectPtr<CDataValue> sha256(new CAlgorithmIdentifier("2.16.840.1.101.3.4.2.1", nullptr));
    // The digest algorithm belongs in two places: the SET at index 1 of the signed data and index
    // 2 of the signer. Both get the same node.
    data->OnGetAt(1)->OnAdd(sha256);
    CSignedData::GetSignerInfo(data)->OnSetAt(2, sha256);
    // The message digest must be in place before the attributes are encoded, because the signature
    // covers their encoding. Element 1 of the attribute is its SET of values, whose NULL at index
    // 0 is replaced.
    const CObjectPtr<CDataValue> attributes = CSignedData::GetSignedAttributes(data);
    for (int i = 0; i < attributes->OnGetCount(); ++i)
        if (CAttribute::EqualsOID(attributes->OnGetAt(i), "1.2.840.113549.1.9.4"))
            attributes->OnGetAt(i)->OnGetAt(1)->OnSetAt(0, new COctetStringValue(hash, sizeof hash));
    TBytes signedBytes = Der(attributes);
    // In the message the attributes carry the implicit tag [0], but CMS defines the signature over
    // their encoding with the SET tag. Both tags take one octet, so the length and the rest stay
    // as they are. The change is made in the copy; the tree keeps [0].
    signedBytes[0] = 0x31;  // signed as the universal SET
    Testing::WriteFile(made / "attributes.der", signedBytes.data(), signedBytes.size());
    ASSERT_TRUE(Succeeds("openssl dgst -sha256 -sign " + Quoted(made / "key.pem") + " -out " +
                         Quoted(made / "signature.bin") + " " + Quoted(made / "attributes.der")));
    const std::vector<unsigned char> signature = Testing::ReadFile(made / "signature.bin");
    // Signed attributes are present, so the signature is at 5: version, identifier, digest
    // algorithm, attributes, signature algorithm, signature.
    CSignedData::GetSignerInfo(data)->OnSetAt(5, new COctetStringValue(signature.data(), signature.size()));
    const TBytes der = Der(cms);
    Testing::WriteFile(out, der.data(), der.size());
}

TEST(SigCmsOracleTest, BuiltSignedDataParsesAndVerifiesOnceSigned) {
    if (!Testing::HasTool("openssl")) GTEST_SKIP() << "openssl is not installed";
    const Testing::CTempFolder folder("cms-built");
    const fs::path made = Testing::MakeFixtures(folder, "cms");
    ASSERT_FALSE(made.empty());
    ASSERT_TRUE(Succeeds("openssl x509 -in " + Quoted(made / "signer.pem") + " -outform DER -out " +
                         Quoted(made / "signer.der")));
    ASSERT_TRUE(Succeeds("openssl x509 -in " + Quoted(made / "second.pem") + " -outform DER -out " +
                         Quoted(made / "second.der")));
    ZAZ::CObjectArray<CCertificate*> certificates;
    // The signer's certificate has to come first, since the builder names it in the signer
    // identifier and the signature is made with its key.
    for (const char* name : {"signer.der", "second.der"}) {
        const std::vector<unsigned char> bytes = Testing::ReadFile(made / name);
        certificates.Add(new CEmbeddedCertificate(new CEncodedValue(bytes.data(), bytes.size())));
    }
    const CObjectPtr<CDataValue> ocsp = Seq({Seq({new CIntegerValue(0)})});
    struct Case {
        TSignatureFormat format;
        CDataValue* ocsp;
    };
    for (const Case c : {Case{eFormatPkcs7Detached, nullptr}, Case{eFormatCadesDetached, nullptr},
                         Case{eFormatPkcs7Detached, ocsp}}) {
        SCOPED_TRACE(c.format);
        const CObjectPtr<CCMS> cms = CCMS::Create(certificates, c.format, nullptr, c.ocsp);
        ASSERT_NE(cms, nullptr);
        // As built, with its NULL places, it is well-formed DER.
        const fs::path unsignedFile = made / "built.der", signedFile = made / "signed.der";
        const TBytes built = Der(cms);
        Testing::WriteFile(unsignedFile, built.data(), built.size());
        EXPECT_TRUE(Succeeds("openssl asn1parse -inform DER -in " + Quoted(unsignedFile)));
        SignAndWrite(cms, made, signedFile);
        EXPECT_TRUE(Succeeds("openssl asn1parse -inform DER -in " + Quoted(signedFile)));
        // Error output is merged into the text so that the search below sees it. Looking for
        // "rror" finds both "Error" and "error".
        const std::string printed =
            Testing::RunCommand("openssl cms -cmsout -print -inform DER -in " + Quoted(signedFile) + " 2>&1");
        EXPECT_NE(printed.find("signingCertificateV2"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("rror"), std::string::npos) << printed;
        // The signature is detached, so the content is passed separately, and -binary keeps
        // openssl from translating line ends, which would change the digest. Success means that
        // both the message digest and the signature over the attributes match.
        EXPECT_TRUE(Succeeds("openssl cms -verify -noverify -binary -inform DER -in " + Quoted(signedFile) +
                             " -content " + Quoted(made / "content.bin") + " -out /dev/null"));
    }
}
}  // namespace
}  // namespace SIG
