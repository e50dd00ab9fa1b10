/*
 * Runs the validator over XMP packets and single literals and compares the findings it reports, as
 * text and in order, with fixed lists. A packet is assembled as a string or read from a fixture
 * file, parsed by a CSchemaFixture that hands its recorder to the parser, and then given to
 * ValidateMetadata with a PDF/A pool built on the same URI pool. One recorder collects what
 * reading and validating report, so the packet tests that expect exact findings need reading to be
 * silent. Literals take another path: a tree made by hand, a ValidateMetadata run on it while it
 * is empty, then ValidateNode.
 */
#include "cvrnxmp/xmpvalidator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cvrnxmp/xmpfindingcap.h"
#include "xmptest_support.h"

namespace XMP {
namespace {

using Testing::CSchemaFixture;
using Testing::PacketAround;
using XML::Testing::Narrow;
using XML::Testing::Wide;

// An extension schema of the namespace ex whose properties have the given
// names and value types.
std::string ExtensionSchema(const std::vector<std::pair<std::string, std::string>>& properties) {
    // Names and types are pasted into the markup unescaped, so they must not hold characters XML
    // reserves. The pair tags and bag Text, for example, becomes one rdf:li whose
    // pdfaProperty:valueType is bag Text, and a packet then has to give ex:tags as an rdf:Bag. An
    // empty list leaves an empty rdf:Seq.
    std::string text =
        "<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType='Resource'>"
        "<pdfaSchema:schema>Example</pdfaSchema:schema>"
        "<pdfaSchema:namespaceURI>http://example.com/ns/ex/</pdfaSchema:namespaceURI>"
        "<pdfaSchema:prefix>ex</pdfaSchema:prefix><pdfaSchema:property><rdf:Seq>";
    for (const auto& [name, type] : properties)
        text += "<rdf:li rdf:parseType='Resource'><pdfaProperty:name>" + name +
                "</pdfaProperty:name><pdfaProperty:valueType>" + type +
                "</pdfaProperty:valueType><pdfaProperty:category>external</pdfaProperty:category>"
                "<pdfaProperty:description>d</pdfaProperty:description></rdf:li>";
    return text + "</rdf:Seq></pdfaSchema:property></rdf:li></rdf:Bag></pdfaExtension:schemas>";
}

// With this default ex:count has to be an integer and ex:tags a bag, and other names in ex count
// as undefined. Changing an entry changes what the cases further down expect, since most of their
// packets use it without naming it.
const std::string kExtension = ExtensionSchema({{"count", "Integer"}, {"tags", "bag Text"}});
constexpr char kIdentification[] = "<pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>";

// A PDF/A-2 packet of the given properties and extension schemas.
std::string Pdfa2Packet(const std::string& properties, const std::string& extension = kExtension) {
    // The three parts become children of one rdf:Description. Passing an empty extension leaves
    // the ex namespace undescribed, which is what the case of the missing extension schema needs.
    return PacketAround(extension + kIdentification + properties);
}

// text with every from replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty: it would match at each new
    // position and the loop would not end. Turning pdfaid into id also renames the xmlns
    // declaration, while the namespace URI has no pdfaid in it and stays, so the packet still
    // parses with the same namespace under another prefix.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The result and the findings are stated separately because a finding need not make a packet
// invalid: the ghostscript packets draw a note and still validate.
struct VariantCase {
    const char* name;
    std::string packet;
    bool valid;
    std::vector<std::string> findings;
};

// Packets of PDF/A files made by ghostscript, LibreOffice and pdflatex's
// pdfx package (data/cvrnxmp/pdfa/make_packets.sh) validate against the set
// of their part, their own extension schemas read first. What is left are
// notes: ghostscript writes the media-management namespace under the prefix
// xapMM.
TEST(XmpValidatorTest, ProducerPacketsValidateAgainstTheirPdfaSet) {
    // The fixture is made anew for each packet, so neither findings nor the extension schemas of
    // one file can reach the next.
    for (const Testing::ProducerPacket& packet : Testing::ProducerPackets()) {
        SCOPED_TRACE(packet.name);
        CSchemaFixture fixture;
        CMeta* meta = fixture.ReadFile(packet.file);
        ASSERT_NE(meta, nullptr);
        // Reading and validating report to the same recorder. Were a finding from the parser let
        // through here, it would turn up in the comparison below as if the validator had reported
        // it.
        ASSERT_TRUE(fixture.findings.seen.empty()) << fixture.findings.seen[0];
        const auto pool = fixture.PdfaPool(packet.part);
        CValidator validator;
        // Part 1 has options of its own; parts 2 and 3 share one set of options, although PdfaPool
        // builds a different schema set for each of them.
        const auto options = packet.part == 1 ? CValidator::s_pdfa1Options : CValidator::s_pdfa2Options;
        EXPECT_TRUE(validator.ValidateMetadata(*meta, pool, options, true, false));
        // The prefix note is expected together with a true result, so this also fixes that a wrong
        // but merely preferred prefix leaves the packet valid.
        const std::vector<std::string> notes =
            packet.producer == "gs"
                ? std::vector<
                      std::string>{"0A094887 prefix=xapMM ns=http://ns.adobe.com/xap/1.0/mm/ pref=xmpMM"}
                : std::vector<std::string>{};
        EXPECT_EQ(fixture.findings.seen, notes);
    }
}

// Hand-made PDF/A-2 packets: each fault draws its finding from the
// validation with the extension schemas read first.
TEST(XmpValidatorTest, HandMadeVariantsDrawTheirFindings) {
    const std::vector<VariantCase> cases = {
        {"sound",
         Pdfa2Packet("<ex:count>3</ex:count><ex:tags><rdf:Bag><rdf:li>a</rdf:li></rdf:Bag></ex:tags>"),
         true,
         {}},
        {"missing extension schema",
         Pdfa2Packet("<ex:count>3</ex:count>", ""),
         false,
         {"0A09C881 prefix=ex schema=http://example.com/ns/ex/"}},
        {"wrong value form",
         Pdfa2Packet("<ex:tags>a</ex:tags><dc:title>t</dc:title>"),
         false,
         {"0A09C884 XmpPath=ex:tags type=bag", "0A09C884 XmpPath=dc:title type=lang alt"}},
        {"array of the wrong kind, its items still checked",
         Pdfa2Packet("<ex:tags><rdf:Seq><rdf:li>a</rdf:li></rdf:Seq></ex:tags>"
                     "<dc:title><rdf:Alt><rdf:li>t</rdf:li></rdf:Alt></dc:title>"),
         false,
         {"0A09C884 XmpPath=ex:tags type=bag", "0A09C88A XmpPath=dc:title/*[0]"}},
        {"undefined property",
         Pdfa2Packet("<ex:other>3</ex:other>"),
         false,
         {"0A09C882 prefix=ex name=other schema=Example"}},
        {"bad date",
         Pdfa2Packet("<xmp:CreateDate>2026-13-45T10:00Z</xmp:CreateDate>"),
         false,
         {"0A09C884 XmpPath=xmp:CreateDate type=Date"}},
        {"wrong pdfaid part",
         Replaced(Pdfa2Packet(""), ">2<", ">two<"),
         false,
         {"0A09C884 XmpPath=pdfaid:part type=Integer"}},
        {"pdfaid under another prefix",
         Replaced(Pdfa2Packet(""), "pdfaid", "id"),
         false,
         {"0A09C887 prefix=id ns=http://www.aiim.org/pdfa/ns/id/ req=pdfaid",
          "0A09C887 prefix=id ns=http://www.aiim.org/pdfa/ns/id/ req=pdfaid"}},
        {"undefined type in an extension schema",
         Pdfa2Packet("<ex:count>3</ex:count><ex:list><rdf:Seq><rdf:li>x</rdf:li></rdf:Seq></ex:list>",
                     ExtensionSchema({{"count", "Integer"}, {"list", "seq MyType"}})),
         false,
         {"0A09C885 type=MyType"}},
    };
    for (const VariantCase& test : cases) {
        SCOPED_TRACE(test.name);
        CSchemaFixture fixture;
        CMeta* meta = fixture.Read(test.packet);
        ASSERT_NE(meta, nullptr);
        // Stops the case if the packet itself drew a finding while being read, since the cases are
        // about what validation reports and the markup has to be well formed for that.
        ASSERT_TRUE(fixture.findings.seen.empty()) << fixture.findings.seen[0];
        CValidator validator;
        EXPECT_EQ(
            validator.ValidateMetadata(*meta, fixture.PdfaPool(2), CValidator::s_pdfa2Options, true, false),
            test.valid);
        // Compares the whole list, so an extra finding, a missing one or a changed order fails the
        // case.
        EXPECT_EQ(fixture.findings.seen, test.findings);
    }
}

// A case holds the bare code; the test appends the name of the type to it, because the literal
// hangs under no property and its finding carries no XmpPath.
struct LexicalCase {
    CBuiltinTypeDescription::TType type;
    const char* text;
    bool strict;
    const char* code;  // the finding, "" for none
};

// The lexical forms of the builtin types, one literal at a time.
TEST(XmpValidatorTest, SimpleValuesAreCheckedByTheirLexicalForm) {
    using B = CBuiltinTypeDescription;
    // Two codes separate the two levels. A form that is wrong in either mode draws 0A09C884; a
    // form that passes leniently draws 0342C884 once strict is set, as the integer 42 with a
    // leading space does. Reals are looser than integers: an empty text or a lone plus sign passes
    // as a real and fails as an integer. The parts of a locale may have up to eight letters, so
    // english-language passes with 7 and 8 and languages-x fails with 9. February 29 passes in
    // 2024 and fails in 2023.
    const std::vector<LexicalCase> cases = {
        {B::eBoolean, "True", false, ""},
        {B::eBoolean, "False", true, ""},
        {B::eBoolean, "true", false, "0A09C884"},
        {B::eBoolean, "TRUE ", false, "0A09C884"},
        {B::eDate, "2026-12-17T10:58:38Z", true, ""},
        {B::eDate, "2026-12-17T10:58:38.25+01:00", false, ""},
        {B::eDate, "2024", false, ""},
        {B::eDate, "2024-02-29", false, ""},
        {B::eDate, "2023-02-29", false, "0A09C884"},
        {B::eDate, "2026-12-17T10:58", false, "0A09C884"},
        {B::eDate, "D:20261217105838Z", false, "0A09C884"},
        {B::eDate, "yesterday", false, "0A09C884"},
        {B::eInteger, "-7", true, ""},
        {B::eInteger, " 42", false, ""},
        {B::eInteger, " 42", true, "0342C884"},
        {B::eInteger, "+", false, "0A09C884"},
        {B::eInteger, "4 2", false, "0A09C884"},
        {B::eInteger, "", false, "0A09C884"},
        {B::eReal, "", true, ""},
        {B::eReal, "+", false, ""},
        {B::eReal, ".", false, ""},
        {B::eReal, "-1.25", true, ""},
        {B::eReal, "1.5\t", true, "0342C884"},
        {B::eReal, "1.5e3", false, "0A09C884"},
        {B::eLocale, "en-US", false, ""},
        {B::eLocale, "de", false, ""},
        {B::eLocale, "x-default", false, ""},
        {B::eLocale, "english-language", false, ""},
        {B::eLocale, "languages-x", false, "0A09C884"},
        {B::eLocale, "en-abcdefghi", false, "0A09C884"},
        {B::eLocale, "en_US", false, "0A09C884"},
        {B::eLocale, "en-", false, "0A09C884"},
        {B::eURI, "foo/bar", false, ""},
        {B::eURI, "foo/bar", true, "0342C884"},
        {B::eURL, "http://example.com/a", true, ""},
        {B::eRational, "x", false, ""},
        {B::eRational, "72/1", true, ""},
        {B::eRational, "72/", true, "0342C884"},
        {B::ePoint, "3, 4", true, ""},
        {B::ePoint, "3,4", true, ""},
        {B::ePoint, "3,  4", true, "0342C884"},
        {B::eText, "anything", true, ""},
    };
    const ZAZ::CObjectPtr<XML::CUriPool> uris(new XML::CUriPool);
    for (const LexicalCase& test : cases) {
        SCOPED_TRACE(std::string(test.text) + (test.strict ? " strict" : ""));
        Testing::CFindings findings;
        // The recorder is given to the tree, since the validator is not handed one in any of its
        // calls. The tree has no packet as its parent here.
        const ZAZ::CObjectPtr<CMeta> meta(new CMeta(nullptr, uris, &findings));
        const ZAZ::CObjectPtr<CLiteral> literal(meta->CreateLiteral(Wide(test.text), nullptr));
        const ZAZ::CObjectPtr<CBuiltinTypeDescription> type(new CBuiltinTypeDescription(test.type));
        CValidator validator;
        // The tree is still empty, so this run has nothing to report. It is needed because
        // ValidateNode takes neither a pool nor options: the strict flag of the case can reach it
        // only through this earlier call on the same validator.
        ASSERT_TRUE(validator.ValidateMetadata(*meta, Testing::CSchemaFixture().PdfaPool(2),
                                               test.strict ? CValidator::COptions::kStrict : 0, false,
                                               false));
        // The result is not looked at; the case is judged by the recorded finding alone.
        validator.ValidateNode(*literal, type, false);
        // Built as the recorder prints it: the strict case of the integer with a leading space
        // expects 0342C884 type=Integer if the type goes by that name. An empty code stands for no
        // finding and gives an empty list below.
        const std::string expected =
            *test.code != 0 ? test.code + std::string(" type=") + Narrow(type->GetName()) : "";
        EXPECT_EQ(findings.seen,
                  expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
    }
}

// An extension schema with a structure type whose fields are required always
// (x) and under strict checking only (y), and a deprecated property.
// Qualifiers of the custom namespace sit beside the structure they qualify,
// which becomes rdf:value.
constexpr char kStructSchema[] =
    "<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType='Resource'>"
    "<pdfaSchema:schema>Example</pdfaSchema:schema>"
    "<pdfaSchema:namespaceURI>http://example.com/ns/ex/</pdfaSchema:namespaceURI>"
    "<pdfaSchema:prefix>ex</pdfaSchema:prefix>"
    "<pdfaSchema:property><rdf:Seq>"
    "<rdf:li rdf:parseType='Resource'><pdfaProperty:name>spot</pdfaProperty:name>"
    "<pdfaProperty:valueType>Spot</pdfaProperty:valueType><pdfaProperty:category>external</"
    "pdfaProperty:category>"
    "<pdfaProperty:description>d</pdfaProperty:description></rdf:li>"
    "<rdf:li rdf:parseType='Resource'><pdfaProperty:name>count</pdfaProperty:name>"
    "<pdfaProperty:valueType>Integer</pdfaProperty:valueType><pdfaProperty:category>external</"
    "pdfaProperty:category>"
    "<pdfaProperty:description>d</pdfaProperty:description></rdf:li>"
    "<rdf:li rdf:parseType='Resource'><rdf:value "
    "rdf:parseType='Resource'><pdfaProperty:name>old</pdfaProperty:name>"
    "<pdfaProperty:valueType>Integer</pdfaProperty:valueType><pdfaProperty:category>external</"
    "pdfaProperty:category>"
    "<pdfaProperty:description>d</pdfaProperty:description></rdf:value>"
    "<c:useInstead rdf:parseType='Resource'><c:schemaURI>http://example.com/ns/ex/</c:schemaURI>"
    "<c:name>count</c:name></c:useInstead></rdf:li>"
    "</rdf:Seq></pdfaSchema:property>"
    "<pdfaSchema:valueType><rdf:Seq><rdf:li rdf:parseType='Resource'>"
    "<pdfaType:type>Spot</pdfaType:type><pdfaType:namespaceURI>http://example.com/ns/pt/</"
    "pdfaType:namespaceURI>"
    "<pdfaType:prefix>pt</pdfaType:prefix><pdfaType:description>d</"
    "pdfaType:description><pdfaType:field><rdf:Seq>"
    "<rdf:li rdf:parseType='Resource'><rdf:value rdf:parseType='Resource'><pdfaField:name>x</pdfaField:name>"
    "<pdfaField:valueType>Real</pdfaField:valueType><pdfaField:description>d</pdfaField:description></"
    "rdf:value>"
    "<c:required>True</c:required></rdf:li>"
    "<rdf:li rdf:parseType='Resource'><rdf:value rdf:parseType='Resource'><pdfaField:name>y</pdfaField:name>"
    "<pdfaField:valueType>Real</pdfaField:valueType><pdfaField:description>d</pdfaField:description></"
    "rdf:value>"
    "<c:required>TrueIfStrict</c:required></rdf:li>"
    "</rdf:Seq></pdfaType:field></rdf:li></rdf:Seq></pdfaSchema:valueType>"
    "</rdf:li></rdf:Bag></pdfaExtension:schemas>";

// The options are a plain number, so that a case can combine the PDF/A-2 flags with strict
// checking or leave single flags out.
struct StructCase {
    const char* name;
    std::string properties;
    std::uint32_t options;
    bool valid;
    std::vector<std::string> findings;
};

// The packets carry no pdfaid properties, so each finding comes from the ex properties and the one
// extension schema, whose own text must be read without a finding.
TEST(XmpValidatorTest, StructuresAndDeprecatedPropertiesAgainstAnExtensionSchema) {
    using O = CValidator::COptions;
    const std::uint32_t pdfa = CValidator::s_pdfa2Options.GetFlags();
    // In the strict case with only pt:z, field x is missing and always required (0A09C889), y is
    // missing and required under strict only (0342C889), and z is undefined (0A09C886); missing
    // fields come before undefined ones. Without strict, leaving out y draws nothing. The field
    // q:x is matched to x by its local name, so it is not reported as missing but for its
    // namespace and prefix, and its value a is still checked as a Real.
    const std::vector<StructCase> cases = {
        {"sound",
         "<ex:spot rdf:parseType='Resource'><pt:x>1</pt:x><pt:y>2</pt:y></ex:spot>",
         pdfa | O::kStrict,
         true,
         {}},
        {"field required only when strict",
         "<ex:spot rdf:parseType='Resource'><pt:x>1</pt:x></ex:spot>",
         pdfa,
         true,
         {}},
        {"missing required fields leave the result",
         "<ex:spot rdf:parseType='Resource'><pt:z>1</pt:z></ex:spot>",
         pdfa | O::kStrict,
         false,
         {"0A09C889 XmpPath=ex:spot field=x type=Spot", "0342C889 XmpPath=ex:spot field=y type=Spot",
          "0A09C886 XmpPath=ex:spot field=z type=Spot"}},
        {"undefined field passes without its flag",
         "<ex:spot rdf:parseType='Resource'><pt:x>1</pt:x><pt:z>1</pt:z></ex:spot>",
         O::kMissingSchema,
         true,
         {}},
        {"fields found by local name in another namespace",
         "<ex:spot rdf:parseType='Resource'><q:x xmlns:q='http://example.com/q/'>a</q:x></ex:spot>",
         pdfa,
         false,
         {"0A09C888 XmpPath=ex:spot type=Spot exp=http://example.com/ns/pt/ found=http://example.com/q/",
          "0A094887 XmpPath=ex:spot prefix=q ns=http://example.com/q/ pref=pt",
          "0A09C884 XmpPath=ex:spot/q:x type=Real"}},
        {"structure where a simple value is expected",
         "<ex:count rdf:parseType='Resource'><pt:x>1</pt:x></ex:count>",
         pdfa,
         false,
         {"0A09C884 XmpPath=ex:count type=Integer"}},
        {"deprecated with a required replacement: value not checked",
         "<ex:old>x</ex:old>",
         pdfa,
         false,
         {"0A09C883 prefix=ex name=old reqprefix=ex reqname=count"}},
        {"deprecated as a note: value checked",
         "<ex:old>x</ex:old>",
         O::kMissingSchema | O::kUndefinedProperty,
         false,
         {"0A094883 prefix=ex name=old reqprefix=ex reqname=count", "0A09C884 XmpPath=ex:old type=Integer"}},
        {"undescribed namespace skipped without its flag",
         "<u:any xmlns:u='http://example.com/u/'>1</u:any>",
         O::kUndefinedProperty,
         true,
         {}},
    };
    for (const StructCase& test : cases) {
        SCOPED_TRACE(test.name);
        CSchemaFixture fixture;
        CMeta* meta = fixture.Read(PacketAround(kStructSchema + test.properties));
        ASSERT_NE(meta, nullptr);
        ASSERT_TRUE(fixture.findings.seen.empty()) << fixture.findings.seen[0];
        CValidator validator;
        // The flags go in as a number. A case without kUndefinedProperty shows that undefined
        // fields pass, and one without kMissingSchema that properties of an undescribed namespace
        // are passed over.
        EXPECT_EQ(validator.ValidateMetadata(*meta, fixture.PdfaPool(2), test.options, true, false),
                  test.valid);
        EXPECT_EQ(fixture.findings.seen, test.findings);
    }
}

// The library's own sets written as extension schemas into a PDF/A-2 packet
// are read back from it and describe its values: the packet validates.
// Thousands of undefined properties draw as many findings: a run reports the
// first hundred with their paths and counts the rest.
TEST(XmpValidatorTest, FindingsOfOneRunAreCapped) {
    // The three items lack xml:lang and draw one finding each, ahead of those for the properties
    // that follow. They take places 0 to 2 of the list, so the first undefined property, p0, has
    // to be at place 3.
    std::string properties =
        "<dc:title><rdf:Alt><rdf:li>a</rdf:li><rdf:li>b</rdf:li><rdf:li>c</rdf:li></rdf:Alt></dc:title>";
    // With the three title items this makes 4003 possible findings, far above the cap, so the list
    // must end early.
    for (int i = 0; i < 4000; ++i)
        properties += "<ex:p" + std::to_string(i) + ">v</ex:p" + std::to_string(i) + ">";
    CSchemaFixture fixture;
    CMeta* meta = fixture.Read(Pdfa2Packet(properties));
    ASSERT_NE(meta, nullptr);
    // Empties the list so that place 0 below is the first finding of the validation, whatever
    // reading may have added.
    fixture.findings.seen.clear();
    CValidator validator;
    EXPECT_FALSE(
        validator.ValidateMetadata(*meta, fixture.PdfaPool(2), CValidator::s_pdfa2Options, true, false));
    const std::vector<std::string>& seen = fixture.findings.seen;
    // The one entry beyond the cap is the closing 0A09C411. This has to be an ASSERT, since the
    // lines below index into the list and a shorter one would be read past its end.
    ASSERT_EQ(seen.size(), CFindingCap::kMaxFindings + 1);
    EXPECT_EQ(seen[2], "0A09C88A XmpPath=dc:title/*[2]");
    EXPECT_EQ(seen[3], "0A09C882 prefix=ex name=p0 schema=Example");
    EXPECT_EQ(seen.back(), "0A09C411");
    // The tree must still have its packet as parent context after a run that hit the cap.
    EXPECT_EQ(meta->GetParentContext(), fixture.GetPacket());
}

TEST(XmpValidatorTest, OwnSetsWrittenAsExtensionSchemasValidate) {
    CSchemaFixture fixture;
    CMeta* meta = fixture.Read(PacketAround(
        std::string(kIdentification) +
        "<pdfuaid:part xmlns:pdfuaid='http://www.aiim.org/pdfua/ns/id/'>1</pdfuaid:part>"
        "<ocr:Barcode xmlns:ocr='http://ns.calvorin.com/xmp/ns/ocr/1#'><rdf:Bag><rdf:li "
        "rdf:parseType='Resource'>"
        "<bc:value xmlns:bc='http://ns.calvorin.com/xmp/ns/ocr/barcode/1#'>42</bc:value><bc:page>1</bc:page>"
        "</rdf:li></rdf:Bag></ocr:Barcode>"));
    ASSERT_NE(meta, nullptr);
    // The sets are built on the fixture's URI pool, the one the tree was read with, and written
    // into the tree before it is validated. The packet starts with no extension schemas, so what
    // describes the pdfuaid and ocr properties is what GenerateXMP adds here.
    for (auto builder : {CreateSchemas_PDFUA_1, CreateSchemas_OCR_1}) {
        const ZAZ::CObjectPtr<CSchemaDescriptionPool> set(builder(fixture.GetUris(), nullptr, false));
        CSchemaXMPGenerator::GenerateXMP(set->GetCurrentSchemaMap(), meta);
    }
    CValidator validator;
    EXPECT_TRUE(
        validator.ValidateMetadata(*meta, fixture.PdfaPool(2), CValidator::s_pdfa2Options, true, false));
    EXPECT_EQ(fixture.findings.seen, std::vector<std::string>{});
}

}  // namespace
}  // namespace XMP
