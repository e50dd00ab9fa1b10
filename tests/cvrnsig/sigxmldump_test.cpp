// The XML-like dump of value trees: the element forms, byte lists, octet
// strings shown as the value they hold, times and texts; and the depth and
// tag sequence of real CMS against openssl asn1parse.
#include "cvrnsig/sigxmldump.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cvrnsig/sigmessage.h"
#include "radeze/bsememorystream.h"
#include "sigsupport.h"

namespace SIG {
namespace {

using Testing::FromHex;
using ZAZ::CObjectPtr;

// What the converter writes for the value (or, with bytes, for
// OnEncodedValue of them, whose answer goes to visited).
std::string Dump(CDataValue* value, const std::vector<unsigned char>* encoded = nullptr,
                 bool* visited = nullptr) {
    const CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
    {
        // The converter lives in its own block, so anything it writes while being destroyed is in
        // the stream before the text is read.
        CToXMLConverter converter(memory);
        // With encoded bytes given, value is not touched, which is why callers may pass null for
        // it.
        const bool answer = encoded != nullptr ? converter.OnEncodedValue(encoded->data(), encoded->size())
                                               : value->OnVisit(&converter);
        if (visited != nullptr) *visited = answer;
    }
    // Writing leaves the position at the end, so it has to go back to the start or the read would
    // find nothing.
    memory->Seek(0);
    std::string text(static_cast<std::size_t>(memory->GetLength()), '\0');
    memory->Read(reinterpret_cast<unsigned char*>(text.data()), static_cast<unsigned long>(text.size()));
    return text;
}

// The parent is held by a pointer before the first child is added. Children keep their order, and
// a null child is handed to OnAdd as it is, which the "a null child" case relies on.
CObjectPtr<CDataValue> Struct(CDataValue* value, std::initializer_list<CObjectPtr<CDataValue>> children) {
    CObjectPtr<CDataValue> parent(value);
    for (const CObjectPtr<CDataValue>& child : children) parent->OnAdd(child);
    return parent;
}

CObjectPtr<CDataValue> Octets(const std::string& hex) {
    const std::vector<unsigned char> bytes = FromHex(hex);
    return new COctetStringValue(bytes.data(), bytes.size());
}

// The flags reach the value unchanged: 0 gives a universal tag, 0x80 a context-specific one.
CObjectPtr<CDataValue> Text(int iFlags, int tag, const std::string& text) {
    return new CStringValue(iFlags, tag, text.data(), text.size());
}

// Elements begin with a line break and none follows the last one, so each expected text starts
// with one. Children are indented by two spaces a level. A null pointer among the children is the
// exception: it is written on the line of the element before it.
TEST(SigXmlDumpTest, ElementsOfEveryKind) {
    const struct {
        const char* what;
        CObjectPtr<CDataValue> value;
        const char* expected;
    } cases[] = {
        {"sequence", Struct(new CSequence, {new CIntegerValue(5), new CNullValue}),
         "\n<SEQUENCE>\n  <INTEGER>5</INTEGER>\n  <nullptr/>\n</SEQUENCE>"},
        {"context [0]", Struct(new CStructValue(0x80, 0), {new CBooleanValue(true)}),
         "\n<CONTEXT_SPECIFIC_0>\n  <BOOLEAN>TRUE</BOOLEAN>\n</CONTEXT_SPECIFIC_0>"},
        {"universal 31", Struct(new CStructValue(0, 31), {}), "\n<UNIVERSAL_31>\n</UNIVERSAL_31>"},
        {"17 bytes", Octets("0102030405060708090A0B0C0D0E0F1011"),
         "\n<OCTET_STRING>\n  0x01 0x02 0x03 0x04 0x05 0x06 0x07 0x08 0x09 0x0A 0x0B 0x0C 0x0D 0x0E 0x0F "
         "0x10 "
         "\n  0x11 \n</OCTET_STRING>"},
        {"octets holding an identifier", Octets("06032A0304"),
         "\n<OCTET_STRING>\n  <OBJECT_IDENTIFIER>1.2.3.4</OBJECT_IDENTIFIER>\n</OCTET_STRING>"},
        {"octets with a byte more", Octets("06032A030400"),
         "\n<OCTET_STRING>\n  0x06 0x03 0x2A 0x03 0x04 0x00 \n</OCTET_STRING>"},
        {"UTCTime", Text(0, kTagUTCTime, "240229120000Z"), "\n<UTCTime>2024-02-29 12:00:00Z</UTCTime>"},
        {"GeneralizedTime", Text(0, kTagGeneralizedTime, "20240229120000+0130"),
         "\n<GeneralizedTime>2024-02-29 12:00:00+01:30</GeneralizedTime>"},
        {"a time that does not parse", Text(0, kTagUTCTime, "24x"), "\n<UTCTime>24x</UTCTime>"},
        {"no escaping", Text(0, 19, "R&D <x>"), "\n<PrintableString>R&D <x></PrintableString>"},
        {"context primitive [1]", Text(0x80, 1, "\x01\x02"), "\n<BOOLEAN>\n  0x01 0x02 \n</BOOLEAN>"},
        {"a null child", Struct(new CSequence, {new CIntegerValue(1), nullptr}),
         "\n<SEQUENCE>\n  <INTEGER>1</INTEGER><NULL_PTR />\n</SEQUENCE>"},
        {"wide identifier arcs", new CObjectIdentifier("2.25.18446744073709551615"),
         "\n<OBJECT_IDENTIFIER>2.25.18446744073709551615</OBJECT_IDENTIFIER>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Dump(c.value), c.expected);
    }
}

TEST(SigXmlDumpTest, EncodedValuesShowWhatTheyDecodeTo) {
    bool visited = false;
    const std::vector<unsigned char> null = FromHex("0500");
    EXPECT_EQ(Dump(nullptr, &null, &visited), "\n<nullptr/>");
    EXPECT_TRUE(visited);
    // An INTEGER with the indefinite length form, which only constructed values may have. It must
    // be refused with nothing written, not even an opening element. The true answer before it
    // proves that visited is really set to false here.
    const std::vector<unsigned char> indefiniteInteger = FromHex("0280");
    EXPECT_EQ(Dump(nullptr, &indefiniteInteger, &visited), "");
    EXPECT_FALSE(visited);
}

// Octet strings nested 10,000 deep, each holding the next in DER: each
// level shown as a tree decodes its bytes again, so the levels shown as
// trees stop where the decoder stops nesting, and the rest is bytes.
TEST(SigXmlDumpTest, NestedOctetStringsStopAtTheNestingLimit) {
    // The null value is the innermost content; it would show as an element only if the dump
    // decoded all 10,000 levels.
    CObjectPtr<CDataValue> value(new CNullValue);
    for (int i = 0; i < 10000; ++i) {
        // Each round encodes the string so far and makes that encoding the content of a new one:
        // the first holds 05 00, the second holds 04 02 05 00, and so on.
        CMessage message(0);
        ASSERT_TRUE(message.Encode(value));
        value = new COctetStringValue(message.GetData(), message.GetLength());
    }
    const std::string text = Dump(value);
    std::size_t opened = 0;
    // Stepping one character on after a match keeps find from returning the same element again.
    for (std::size_t at = 0; (at = text.find("<OCTET_STRING>", at)) != std::string::npos; ++at) ++opened;
    // The outermost string is visited as a value and not decoded from bytes, hence one element
    // more than the nesting limit.
    EXPECT_EQ(opened, static_cast<std::size_t>(kMaxNestingDepth) + 1);
    EXPECT_EQ(text.find("<nullptr/>"), std::string::npos);
}

// The (depth, tag) sequence read back from the dump of CMS signed data made
// by openssl cms equals openssl asn1parse's. asn1parse does not look into
// octet strings: the elements the dump shows inside one are left out.
TEST(SigXmlDumpTest, CmsDumpsAsAsn1parseWalksIt) {
    // Both sides are reduced to lines such as "2 INTEGER", a depth and a tag name in document
    // order, so a failure shows the first element where the two walks part.
    if (!Testing::HasTool("openssl")) GTEST_SKIP() << "needs openssl";
    const Testing::CTempFolder folder("xmldump");
    ASSERT_FALSE(Testing::MakeFixtures(folder, "cms").empty());
    const std::vector<unsigned char> bytes = Testing::ReadFile(folder.Path() / "noattr.der");
    CMessage message(bytes.data(), bytes.size());
    const CObjectPtr<CDataValue> cms = message.Decode();
    ASSERT_NE(cms, nullptr);
    std::istringstream dump(Dump(cms));
    std::vector<std::string> ours;
    std::size_t insideOctets = std::string::npos;  // the depth of the octet string shown as a tree
    for (std::string line; std::getline(dump, line);) {
        const std::size_t indent = line.find_first_not_of(' ');
        // Only opening elements count. This drops the empty line the dump starts with, the lines
        // of byte lists and the closing tags.
        if (indent == std::string::npos || line[indent] != '<' || line[indent + 1] == '/') continue;
        // Two spaces of indentation are one level, which matches the d= column of asn1parse.
        const std::size_t depth = indent / 2;
        // Lines deeper than the octet string belong to its decoded content. The first line at its
        // depth or above ends the skipping and is itself recorded.
        if (insideOctets != std::string::npos && depth > insideOctets) continue;
        insideOctets = std::string::npos;
        // The name runs from behind the bracket to the first ">", "/" or space: in "  <INTEGER>5"
        // the bracket is at 2 and the ">" at 10, so seven characters are taken.
        const std::string tag = line.substr(indent + 1, line.find_first_of(">/ ", indent) - indent - 1);
        if (tag == "OCTET_STRING") insideOctets = depth;
        ours.push_back(std::to_string(depth) + " " + tag);
    }
    std::istringstream parsed(Testing::RunCommand("openssl asn1parse -inform DER -i -in " +
                                                  Testing::Quoted(folder.Path() / "noattr.der")));
    // Group 1 is the depth and group 3 the tag. The tag is one word, so "OCTET STRING" arrives as
    // "OCTET", except that the bracketed number after a context tag is kept.
    const std::regex entry(R"(^\s*\d+:d=(\d+)\s+hl=\d+\s+l=\s*\S+\s+(prim|cons):\s*(\S+( \[ \d+ \])?))");
    // Tags that both sides spell alike, such as SEQUENCE and INTEGER, are not listed and pass
    // unchanged.
    static const std::pair<const char*, const char*> kNames[] = {{"OBJECT", "OBJECT_IDENTIFIER"},
                                                                 {"NULL", "nullptr"},
                                                                 {"OCTET", "OCTET_STRING"},
                                                                 {"BIT", "BIT_STRING"},
                                                                 {"PRINTABLESTRING", "PrintableString"},
                                                                 {"UTCTIME", "UTCTime"},
                                                                 {"GENERALIZEDTIME", "GeneralizedTime"},
                                                                 {"UTF8STRING", "UTF8String"},
                                                                 {"IA5STRING", "IA5String"}};
    std::vector<std::string> theirs;
    for (std::string line; std::getline(parsed, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, entry)) continue;
        std::string tag = m[3];
        // One digit is taken: "cont [ 0 ]" becomes CONTEXT_SPECIFIC_0. This covers tags 0 to 9.
        if (tag.rfind("cont", 0) == 0) tag = "CONTEXT_SPECIFIC_" + std::string(1, tag[tag.find("[ ") + 2]);
        for (const auto& [peer, own] : kNames)
            if (tag == peer) tag = own;
        theirs.push_back(m[1].str() + " " + tag);
    }
    // Without a lower bound, two empty lists would compare equal and the test would pass having
    // seen nothing, for instance if the pattern no longer matched.
    EXPECT_GT(theirs.size(), 40u);
    EXPECT_EQ(ours, theirs);
}

}  // namespace
}  // namespace SIG
