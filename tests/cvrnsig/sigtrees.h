// Value trees for the signature library's tests: structures, names and
// whole certificates built from a description.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "cvrnsig/sigcertificate.h"
#include "cvrnsig/sigdatavalue.h"
#include "cvrnsig/sigmessage.h"
#include "sigsupport.h"

namespace SIG::Testing::Trees {

using ZAZ::CObjectPtr;

// Dotted identifiers in the form Oid() takes. These first five are attribute types, for
// TAttr::type.
inline constexpr char kCN[] = "2.5.4.3";
inline constexpr char kOU[] = "2.5.4.11";
inline constexpr char kO[] = "2.5.4.10";
inline constexpr char kC[] = "2.5.4.6";
inline constexpr char kEmail[] = "1.2.840.113549.1.9.1";
// Extension identifiers, for TExtension::oid.
inline constexpr char kSki[] = "2.5.29.14";
inline constexpr char kCrlPoints[] = "2.5.29.31";
inline constexpr char kInfoAccess[] = "1.3.6.1.5.5.7.1.1";
// Access methods: they belong inside the value of a kInfoAccess extension and are not extensions
// themselves.
inline constexpr char kOcsp[] = "1.3.6.1.5.5.7.48.1";
inline constexpr char kCaIssuers[] = "1.3.6.1.5.5.7.48.2";

// Children are added in list order, which is the order of the fields in the encoding. Each list
// item converts to a CObjectPtr, so a plain new expression can be passed.
inline ZAZ::CObjectPtr<CDataValue> Seq(std::initializer_list<ZAZ::CObjectPtr<CDataValue>> children) {
    ZAZ::CObjectPtr<CDataValue> value(new CSequence);
    for (const auto& child : children) value->OnAdd(child);
    return value;
}

// 0x80 is the context-specific class and id the number in brackets in ASN.1 notation. The children
// keep their own tags: [0] around the integer 2 is A0 03 02 01 02 in DER.
inline ZAZ::CObjectPtr<CDataValue> Tagged(int id,
                                          std::initializer_list<ZAZ::CObjectPtr<CDataValue>> children) {
    ZAZ::CObjectPtr<CDataValue> value(new CStructValue(0x80, id));
    for (const auto& child : children) value->OnAdd(child);
    return value;
}

// Tag 12 is UTF8String. Certificate() passes the time tags instead, since times are character
// strings too.
inline ZAZ::CObjectPtr<CDataValue> Text(const std::string& text, int id = 12, int flags = 0) {
    return new CStringValue(flags, id, text.data(), text.size());
}

inline ZAZ::CObjectPtr<CDataValue> Oid(const char* dotted) {
    return new CObjectIdentifier(dotted);
}

inline ZAZ::CObjectPtr<CDataValue> Bytes(const TBytes& bytes) {
    return new COctetStringValue(bytes.data(), bytes.size());
}

inline ZAZ::CObjectPtr<CDataValue> Octets(std::initializer_list<unsigned char> octets) {
    return new COctetStringValue(std::data(octets), octets.size());
}

// Uses EXPECT because ASSERT cannot return from a function with a result. A failed encoding is
// therefore recorded, and the caller carries on with whatever the message holds.
inline TBytes Der(const ZAZ::CObjectPtr<CDataValue>& value) {
    CMessage message(0);
    EXPECT_TRUE(message.Encode(value));
    return message.TakeBytes();
}

struct TAttr {
    const char* type;
    std::string value;
};

// One RDN per attribute.
inline ZAZ::CObjectPtr<CDataValue> Name(const std::vector<TAttr>& attributes) {
    // An empty list gives an empty SEQUENCE, which is how a certificate states an empty name.
    ZAZ::CObjectPtr<CDataValue> name(new CSequence);
    for (const TAttr& a : attributes) {
        ZAZ::CObjectPtr<CDataValue> set(new CSet);
        set->OnAdd(Seq({Oid(a.type), Text(a.value)}));
        name->OnAdd(set);
    }
    return name;
}

struct TExtension {
    const char* oid;
    ZAZ::CObjectPtr<CDataValue> value;  // decoded; encoded into the extnValue
    bool critical = false;
};

// The defaults describe a complete certificate, so a test sets only the fields it is about.
struct TSpec {
    // False leaves the version field out, which X.509 reads as version 1; true writes the number
    // 2, meaning version 3.
    bool version = true;
    ZAZ::CObjectPtr<CDataValue> serial = new CIntegerValue(4711);
    std::vector<TAttr> issuer = {{kCN, "Issuer CA"}};
    std::vector<TAttr> subject = {{kCN, "Alice"}};
    // Always written as UTCTime, so it needs the 13-character form with a two-digit year: here 29
    // February 2024, 12:00:00.
    std::string notBefore = "240229120000Z";
    std::string notAfter = "20491231235959Z";
    std::vector<TExtension> extensions;
};

// Adds the fields in the order X.509 fixes, as readers tell several of them apart by position
// alone. Key and signature are filler bytes: the result can be parsed, but its signature does not
// verify.
inline ZAZ::CObjectPtr<CDataValue> Certificate(const TSpec& spec) {
    const auto algorithm = Seq({Oid("1.2.840.113549.1.1.11"), new CNullValue});
    ZAZ::CObjectPtr<CDataValue> tbs(new CSequence);
    if (spec.version) tbs->OnAdd(Tagged(0, {new CIntegerValue(2)}));
    tbs->OnAdd(spec.serial);
    tbs->OnAdd(algorithm);
    tbs->OnAdd(Name(spec.issuer));
    // The length picks the tag of the end date: 13 characters are UTCTime, while the default with
    // its four-digit year has 15 and becomes GeneralizedTime.
    tbs->OnAdd(Seq({Text(spec.notBefore, kTagUTCTime),
                    Text(spec.notAfter, spec.notAfter.size() > 13 ? kTagGeneralizedTime : kTagUTCTime)}));
    tbs->OnAdd(Name(spec.subject));
    tbs->OnAdd(Seq({Seq({Oid("1.2.840.10045.2.1")}), new CBitStringValue("\x04\x01", 2, 0)}));
    // X.509 allows no empty extension list, so without extensions the whole [3] field is left out.
    if (!spec.extensions.empty()) {
        ZAZ::CObjectPtr<CDataValue> list(new CSequence);
        for (const TExtension& e : spec.extensions) {
            ZAZ::CObjectPtr<CDataValue> extension = Seq({Oid(e.oid)});
            // False is the default value, and DER omits defaults; the flag appears only when true,
            // between identifier and value.
            if (e.critical) extension->OnAdd(new CBooleanValue(true));
            // The value is encoded by itself and then wrapped in an OCTET STRING. Octets({1, 2})
            // becomes 04 02 01 02, and the extension carries 04 04 04 02 01 02.
            extension->OnAdd(Bytes(Der(e.value)));
            list->OnAdd(extension);
        }
        tbs->OnAdd(Tagged(3, {list}));
    }
    // The algorithm stands both inside the signed part and beside it, and X.509 requires the two
    // to be equal; hence the one shared value.
    const TBytes der = Der(Seq({tbs, algorithm, new CBitStringValue("sig", 3, 0)}));
    return new CEncodedValue(der.data(), der.size());
}

inline ZAZ::CObjectPtr<CEmbeddedCertificate> Make(const TSpec& spec) {
    return new CEmbeddedCertificate(Certificate(spec));
}

// Covers the value's content as OnGetData gives it. A null pointer yields a text that no
// hexadecimal string can equal, so a comparison fails readably instead of crashing.
inline std::string Hex(const ZAZ::CObjectPtr<CDataValue>& value) {
    return value != nullptr ? Testing::ToHex(value->OnGetData(), value->OnGetSize()) : "<null>";
}

// A file that cannot be opened reads as zero bytes, so Decode then runs on empty input; callers
// should check the result.
inline CObjectPtr<CDataValue> DecodeFile(const std::filesystem::path& file) {
    const std::vector<unsigned char> bytes = ReadFile(file);
    CMessage message(bytes.data(), bytes.size());
    return message.Decode();
}

}  // namespace SIG::Testing::Trees
