// Names as RFC 4514 text: stored order, short names, "+" inside a
// multi-valued RDN, escaping of every special character (NUL as "\00").
#include "cvrnsig/sigdistinguished.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sigsupport.h"

namespace SIG {
namespace {

using ZAZ::CObjectPtr;

// Builds names as value trees in memory and compares the text that GetRfc4514DN makes of them with
// literals. Name nests the tree the way a certificate does, a SEQUENCE of SETs of type and value
// pairs, and a TAttribute is one such pair. Text runs the conversion and returns UTF-8, so most
// cases are one row in a table. A null type or value is allowed and stands for the malformed
// attributes that the conversion has to survive. The last test calls Rfc4514escape directly on
// UTF-16 units.
struct TAttribute {
    const char* type;  // dotted; null for an INTEGER type
    CObjectPtr<CDataValue> value;
};

CObjectPtr<CDataValue> Utf8(const std::string& text) {
    return new CStringValue(12, text.data(), text.size());
}

// The outer list holds the RDNs, the inner one the attributes of an RDN. {{a}, {b}} is therefore
// two RDNs and {{a, b}} a single one with two values.
CObjectPtr<CDataValue> Name(const std::vector<std::vector<TAttribute>>& rdns) {
    CObjectPtr<CDataValue> name(new CSequence);
    for (const auto& rdn : rdns) {
        CObjectPtr<CDataValue> set(new CStructValue(0, kTagSet));
        for (const TAttribute& attribute : rdn) {
            CObjectPtr<CDataValue> pair(new CSequence);
            // The cast gives both branches of the conditional a common type; pointers to two
            // different derived classes have none.
            pair->OnAdd(attribute.type != nullptr
                            ? static_cast<CDataValue*>(new CObjectIdentifier(attribute.type))
                            : new CIntegerValue(5));
            // A null value is added as it is, so the pair still has two children.
            pair->OnAdd(attribute.value);
            set->OnAdd(pair);
        }
        name->OnAdd(set);
    }
    return name;
}

TUtf16 Utf16(const char* ascii) {
    TUtf16 text;
    // For ASCII input: where char is signed, a byte above 0x7F would be sign-extended to 0xFFxx.
    for (const char* p = ascii; *p != 0; ++p) text += static_cast<unsigned short>(*p);
    return text;
}

std::string Text(const CObjectPtr<CDataValue>& name, const char* separator = ",") {
    return Testing::Utf8Of(GetRfc4514DN(name, Utf16(separator)));
}

constexpr char kCN[] = "2.5.4.3";
constexpr char kO[] = "2.5.4.10";

TEST(SigDistinguishedTest, NamesInStoredOrderWithShortNames) {
    struct Case {
        const char* what;
        CObjectPtr<CDataValue> name;
        std::string expected;
    };
    const Case cases[] = {
        {"stored order, not reversed",
         Name({{{"2.5.4.6", Utf8("CH")}}, {{kO, Utf8("Example")}}, {{kCN, Utf8("Alice")}}}),
         "C=CH,O=Example,CN=Alice"},
        {"multi-valued RDN joined by +",
         Name({{{kCN, Utf8("Alice")}, {"0.9.2342.19200300.100.1.1", Utf8("a1")}}, {{kO, Utf8("b")}}}),
         "CN=Alice+UID=a1,O=b"},
        {"every short name",
         Name({{{"2.5.4.7", Utf8("l")}, {"2.5.4.8", Utf8("st")}, {"2.5.4.11", Utf8("ou")}},
               {{"2.5.4.9", Utf8("s")}, {"0.9.2342.19200300.100.1.25", Utf8("dc")}, {"2.5.4.4", Utf8("sn")}},
               {{"2.5.4.5", Utf8("1")}, {"2.5.4.12", Utf8("t")}, {"2.5.4.32", Utf8("o")}},
               {{"2.5.4.43", Utf8("i")}}}),
         "L=l+ST=st+OU=ou,STREET=s+DC=dc+SN=sn,SERIALNUMBER=1+TITLE=t+OWNER=o,INITIALS=i"},
        {"unknown type as dotted text", Name({{{"1.2.840.113549.1.9.1", Utf8("a@b.test")}}}),
         "1.2.840.113549.1.9.1=a@b.test"},
        {"type without text left out with its separator",
         Name({{{nullptr, Utf8("x")}}, {{nullptr, Utf8("y")}, {kCN, Utf8("A")}}, {{kO, Utf8("B")}}}),
         "CN=A,O=B"},
        {"value without text written empty", Name({{{kCN, new COctetStringValue("ab", 2)}, {kO, nullptr}}}),
         "CN=+O="},
        {"empty name", Name({}), ""},
        {"no name", nullptr, ""},
        {"escapes", Name({{{kCN, Utf8("Doe, John")}}, {{kO, Utf8("two\nwords\r")}}}),
         "CN=Doe\\,\\ John,O=two\\0Awords\\0D"},
        {"every special character", Name({{{kCN, Utf8("\\ \"#+,;<=>")}}}),
         "CN=\\\\\\ \\\"\\#\\+\\,\\;\\<\\=\\>"},
        {"NUL inside a value", Name({{{kCN, Utf8(std::string("a\0b", 3))}}}), "CN=a\\00b"},
        {"BMPString and non-ASCII copied",
         Name({{{kCN, new CStringValue(kTagBMPString, "\x00Z\x00\xEB", 4)}},
               {{kO, Utf8("\xC5\x81\xC3\xB3")}}}),
         "CN=Z\xC3\xAB,O=\xC5\x81\xC3\xB3"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.name), c.expected) << c.what;
}

// The separator argument goes between RDNs, while values within one RDN are joined by "+" whatever
// it is. Both names hold the same attributes, so this is what keeps their texts apart.
TEST(SigDistinguishedTest, MultiValuedAndSeparateRdnsDiffer) {
    const auto one = Name({{{kCN, Utf8("a")}, {kO, Utf8("b")}}});
    const auto two = Name({{{kCN, Utf8("a")}}, {{kO, Utf8("b")}}});
    EXPECT_EQ(Text(one, "; "), "CN=a+O=b");
    EXPECT_EQ(Text(two, "; "), "CN=a; O=b");
    EXPECT_NE(Text(one), Text(two));
}

TEST(SigDistinguishedTest, EscapeLeavesOtherUnitsAndWritesNulAsHex) {
    // Six units become nine: the zero grows to three ("\00") and "#" to two, while the surrogate
    // pair and U+00E9 pass through unchanged.
    const unsigned short value[] = {'a', 0, 0xD83D, 0xDE00, '#', 0x00E9};
    // The length is given because a zero stands inside the value and would end a terminated string
    // after "a".
    const TUtf16 escaped = Rfc4514escape(TUtf16(value, 6));
    const unsigned short expected[] = {'a', '\\', '0', '0', 0xD83D, 0xDE00, '\\', '#', 0x00E9};
    EXPECT_TRUE(escaped == TUtf16(expected, 9));
    EXPECT_TRUE(Rfc4514escape(TUtf16()).empty());
}

}  // namespace
}  // namespace SIG
