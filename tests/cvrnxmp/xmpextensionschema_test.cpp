// Extension schemas read from packets into pools and written from
// descriptions into trees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cvrnxmp/xmpschema.h"
#include "xmptest_support.h"

namespace XMP {
namespace {

using Testing::CSchemaFixture;
using Testing::PacketAround;
using XML::Testing::Narrow;
using XML::Testing::Wide;

// One item of a schema array, written as a nested resource. The fields go in as markup, so a
// caller may leave some out to test incomplete schemas.
std::string Schema(const std::string& fields) {
    return "<rdf:li rdf:parseType='Resource'>" + fields + "</rdf:li>";
}

std::string Schemas(const std::string& items) {
    return "<pdfaExtension:schemas><rdf:Bag>" + items + "</rdf:Bag></pdfaExtension:schemas>";
}

// Name and type are pasted in without escaping, so a name with markup characters has to come
// escaped, as "a&gt;&lt;evil". An empty type still writes the element, which is how the untyped
// property is made.
std::string Property(const std::string& name, const std::string& type,
                     const std::string& category = "external") {
    return "<rdf:li rdf:parseType='Resource'><pdfaProperty:name>" + name +
           "</pdfaProperty:name><pdfaProperty:valueType>" + type +
           "</pdfaProperty:valueType><pdfaProperty:category>" + category +
           "</pdfaProperty:category><pdfaProperty:description>about " + name +
           "</pdfaProperty:description></rdf:li>";
}

// A schema of the namespace ex with the given properties and value types.
std::string ExampleSchema(const std::string& properties, const std::string& types = "",
                          const std::string& prefix = "ex") {
    // Properties are written ahead of value types, so a property can name a type that is declared
    // further down. Without types the whole pdfaSchema:valueType element is left out.
    return Schema(
        "<pdfaSchema:schema>Example</pdfaSchema:schema>"
        "<pdfaSchema:namespaceURI>http://example.com/ns/ex/</pdfaSchema:namespaceURI>"
        "<pdfaSchema:prefix>" +
        prefix + "</pdfaSchema:prefix><pdfaSchema:property><rdf:Seq>" + properties +
        "</rdf:Seq></pdfaSchema:property>" +
        (types.empty() ? ""
                       : "<pdfaSchema:valueType><rdf:Seq>" + types + "</rdf:Seq></pdfaSchema:valueType>"));
}

// The descriptions the packet's extension schemas give, one line each:
// "ex: Example [prefix]" then "  name: full type (category)" per property
// and "  type Name: field:type ..." per named type.
std::string Described(CSchemaDescriptionPool& pool) {
    // Each line opens with the full namespace URI. The text follows the order of the pool's map
    // and lists, so comparing two pools also compares their order.
    std::string text;
    const CSchemaMap& map = pool.GetCurrentSchemaMap();
    for (int i = map.GetBegin(); i != map.GetEnd(); i = map.GetNext(i)) {
        const CSchemaDescription* schema = map.GetValue(i);
        // A "!" marks a required prefix. No expected text of the read cases has one, so a schema
        // read as requiring its prefix would fail them.
        text += Narrow(schema->GetNamespaceUri()->GetString()) + " " + Narrow(schema->GetName()) + " [" +
                Narrow(schema->GetPreferredPrefix()) + (schema->GetPrefixIsRequired() ? "!" : "") + "]\n";
        for (int p = schema->GetPropertyBegin(); p != schema->GetPropertyEnd();
             p = schema->GetPropertyNext(p)) {
            const CPropertyDescription* property = schema->GetPropertyValue(p);
            TString type;
            // The full name keeps the array form, as in "seq Spot". Fields further down print only
            // the plain name of their type.
            property->GetValueType()->GetFullName(type);
            // Only the internal category is written out, so an external property has no mark. The
            // packet that spells it "Internal" expects the same mark, which shows that case
            // doesn't matter.
            text += "  " + Narrow(property->GetName()) + ": " + Narrow(type) +
                    (property->GetCategory() == IPropertyDescription::eInternal ? " (internal)" : "");
            if (!property->GetUseInsteadName().empty())
                text += " use " + Narrow(property->GetUseInsteadName()) +
                        (property->GetUseInsteadRequired() ? "!" : "");
            text += "\n";
        }
        for (int t = schema->GetValueTypeBegin(); t != schema->GetValueTypeEnd();
             t = schema->GetValueTypeNext(t)) {
            const CTypeDescription* type = schema->GetValueTypeValue(t);
            text += "  type " + Narrow(type->GetName());
            // Only types with a structure description print a prefix and fields. Code, declared
            // without a field list, comes out as the bare "type Code", although its packet gives a
            // prefix.
            if (auto* structure = dynamic_cast<const CStructTypeDescription*>(type)) {
                text += " [" + Narrow(structure->GetPreferredPrefix()) + "]";
                for (int f = structure->GetFieldBegin(); f != structure->GetFieldEnd();
                     f = structure->GetFieldNext(f)) {
                    const CFieldDescription* field = structure->GetFieldValue(f);
                    // The number is added only when it isn't 0, so "x:Real" is a field without
                    // requirement.
                    text += " " + Narrow(field->GetName()) + ":" + Narrow(field->GetValueType()->GetName()) +
                            (field->IsRequired() != 0 ? "=" + std::to_string(field->IsRequired()) : "");
                }
            }
            text += "\n";
        }
    }
    return text;
}

struct ReadCase {
    const char* name;
    std::string packet;
    std::string described;
    // In the order they are reported, which is part of the check: where things are missing, the
    // finding for the value type comes before those for the properties, because types are read
    // first.
    std::vector<std::string> findings;
};

// What the reader makes of extension schemas, and what it refuses.
TEST(XmpExtensionSchemaTest, SchemasAreReadIntoThePool) {
    // A type with one field x, so it is read as a structure and printed with its prefix and field.
    const std::string spot =
        "<rdf:li rdf:parseType='Resource'><pdfaType:type>Spot</pdfaType:type>"
        "<pdfaType:namespaceURI>http://example.com/ns/pt/</pdfaType:namespaceURI><pdfaType:prefix>pt</"
        "pdfaType:prefix>"
        "<pdfaType:description>d</pdfaType:description><pdfaType:field><rdf:Seq>"
        "<rdf:li "
        "rdf:parseType='Resource'><pdfaField:name>x</pdfaField:name><pdfaField:valueType>Real</"
        "pdfaField:valueType>"
        "</rdf:li></rdf:Seq></pdfaType:field></rdf:li>";
    // Has a namespace and a prefix but no field list, and so serves as the counterpart that must
    // not become a structure.
    const std::string simple =
        "<rdf:li rdf:parseType='Resource'><pdfaType:type>Code</pdfaType:type>"
        "<pdfaType:namespaceURI>http://example.com/ns/code/</pdfaType:namespaceURI>"
        "<pdfaType:prefix>code</pdfaType:prefix><pdfaType:description>d</pdfaType:description></rdf:li>";
    // Each row gives the packet, the descriptions that survive and the findings. Refused parts
    // drop out alone: in the row on missing parts, a schema without URI, an unnamed type and two
    // properties go, while "kept" remains.
    const std::vector<ReadCase> cases = {
        {"types before properties whatever the order, case of category",
         PacketAround(Schemas(ExampleSchema(
             Property("spot", "seq Spot") + Property("code", "Code", "Internal"), spot + simple))),
         "http://example.com/ns/ex/ Example [ex]\n  spot: seq Spot\n  code: Code (internal)\n"
         "  type Spot [pt] x:Real\n  type Code\n",
         {}},
        {"a single schema in place of the array",
         PacketAround("<pdfaExtension:schemas rdf:parseType='Resource'>"
                      "<pdfaSchema:schema>Example</pdfaSchema:schema>"
                      "<pdfaSchema:namespaceURI>http://example.com/ns/ex/</pdfaSchema:namespaceURI>"
                      "<pdfaSchema:property><rdf:Seq>" +
                      Property("a", "lang alt") + "</rdf:Seq></pdfaSchema:property></pdfaExtension:schemas>"),
         "http://example.com/ns/ex/ Example []\n  a: lang alt\n",
         {}},
        {"second schema of a namespace",
         PacketAround(Schemas(ExampleSchema(Property("a", "Text")) + ExampleSchema(Property("b", "Text")))),
         "http://example.com/ns/ex/ Example [ex]\n  a: Text\n",
         {"0A094842 XmpPath=pdfaExtension:schemas/*[1] uri=http://example.com/ns/ex/"}},
        {"what is missing is skipped",
         PacketAround(Schemas(
             Schema("<pdfaSchema:schema>No URI</pdfaSchema:schema>") +
             ExampleSchema("<rdf:li rdf:parseType='Resource'><pdfaProperty:valueType>Text"
                           "</pdfaProperty:valueType></rdf:li>" +
                               Property("untyped", "") + Property("kept", "Integer"),
                           "<rdf:li rdf:parseType='Resource'><pdfaType:description>d</pdfaType:description>"
                           "</rdf:li>"))),
         "http://example.com/ns/ex/ Example [ex]\n  kept: Integer\n",
         {"8A094841 XmpPath=pdfaExtension:schemas/*[0] schema=No URI",
          "8A094845 XmpPath=pdfaExtension:schemas/*[1]/pdfaSchema:valueType/*[0] schema=Example",
          "8A094843 XmpPath=pdfaExtension:schemas/*[1]/pdfaSchema:property/*[0] schema=Example",
          "0A09C844 XmpPath=pdfaExtension:schemas/*[1]/pdfaSchema:property/*[1] schema=Example "
          "prop=untyped"}},
        {"names and prefixes that are no XML names",
         PacketAround(
             Schemas(ExampleSchema(Property("a&gt;&lt;evil/&gt;&lt;b", "Text") + Property("good", "Text"),
                                   spot, "p x=&quot;1&quot;&gt;&lt;evil/&gt;&lt;q")) +
             "<ex:good>1</ex:good>"),
         "http://example.com/ns/ex/ Example [ex]\n  good: Text\n  type Spot [pt] x:Real\n",
         {"0A09C849 XmpPath=pdfaExtension:schemas/*[0] prefix=p x=\"1\"><evil/><q schema=Example used=ex",
          "8A094848 XmpPath=pdfaExtension:schemas/*[0]/pdfaSchema:property/*[0] name=a><evil/><b "
          "schema=Example"}},
        {"reserved and overlong prefixes",
         PacketAround(
             Schemas(ExampleSchema(Property("a", "Text"), "", "xmlns") +
                     "<rdf:li rdf:parseType='Resource'><pdfaSchema:namespaceURI>http://example.com/ns/2/"
                     "</pdfaSchema:namespaceURI><pdfaSchema:prefix>" +
                     std::string(256, 'p') + "</pdfaSchema:prefix></rdf:li>")),
         "http://example.com/ns/ex/ Example []\n  a: Text\nhttp://example.com/ns/2/  []\n",
         {"0A09C849 XmpPath=pdfaExtension:schemas/*[0] prefix=xmlns schema=Example used=",
          "0A09C849 XmpPath=pdfaExtension:schemas/*[1] prefix=" + std::string(256, 'p') + " schema= used="}},
    };
    for (const ReadCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Made anew for each case, so neither findings nor URIs carry over from the packet before.
        CSchemaFixture fixture;
        CMeta* meta = fixture.Read(test.packet);
        ASSERT_NE(meta, nullptr);
        // The packet itself must read without findings, so what is compared at the end comes from
        // ExtractSchemas alone. The message looks at seen[0] only when the check fails, and then
        // the list has an entry.
        ASSERT_TRUE(fixture.findings.seen.empty()) << fixture.findings.seen[0];
        // Built on the fixture's URI pool, the one its trees are read with, so that both sides
        // work with the same URI objects.
        const ZAZ::CObjectPtr<CSchemaDescriptionPool> pool(
            new CSchemaDescriptionPool(fixture.GetUris(), false));
        CSchemaParser parser;
        parser.ExtractSchemas(*meta, pool);
        EXPECT_EQ(Described(*pool), test.described);
        EXPECT_EQ(fixture.findings.seen, test.findings);
    }
}

// Serialises a tree by wrapping it in a new packet and returns the bytes as text, ready to be
// searched or read again by the fixture.
std::string Written(CMeta* meta, XML::CUriPool* uris) {
    const ZAZ::CObjectPtr<CPacket> packet(new CPacket(uris, nullptr));
    packet->SetMetadata(meta);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream);
    EXPECT_TRUE(packet->Serialize(stream));
    std::string bytes(static_cast<std::size_t>(stream->GetLength()), '\0');
    // Writing leaves the stream at its end, so it has to go back to the start before the bytes can
    // be read. The string already has its full size, because Read fills it in place.
    stream->Reset();
    stream->Read(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    return bytes;
}

// Descriptions written into a tree read back as the same descriptions, less
// the qualifiers of the custom namespace; an empty one is written with empty
// property and value type lists.
TEST(XmpExtensionSchemaTest, WrittenSchemasReadBackTheSame) {
    // Spot covers a structure whose field has an array type. Code has nothing but its name and
    // tests that a type with so little survives the round trip.
    const std::string types =
        "<rdf:li rdf:parseType='Resource'><pdfaType:type>Spot</pdfaType:type>"
        "<pdfaType:namespaceURI>http://example.com/ns/pt/</pdfaType:namespaceURI><pdfaType:prefix>pt</"
        "pdfaType:prefix>"
        "<pdfaType:description>d</pdfaType:description><pdfaType:field><rdf:Seq>"
        "<rdf:li rdf:parseType='Resource'><pdfaField:name>x</pdfaField:name><pdfaField:valueType>bag Real"
        "</pdfaField:valueType></rdf:li></rdf:Seq></pdfaType:field></rdf:li>"
        "<rdf:li rdf:parseType='Resource'><pdfaType:type>Code</pdfaType:type></rdf:li>";
    CSchemaFixture fixture;
    // Two schemas: one with properties and types, and one with only a namespace URI, which brings
    // in the empty lists.
    CMeta* source = fixture.Read(PacketAround(Schemas(
        ExampleSchema(Property("spot", "seq Spot") + Property("code", "closed choice of Code", "internal"),
                      types) +
        Schema("<pdfaSchema:namespaceURI>http://example.com/ns/empty/</pdfaSchema:namespaceURI>"))));
    ASSERT_NE(source, nullptr);
    const ZAZ::CObjectPtr<CSchemaDescriptionPool> read(new CSchemaDescriptionPool(fixture.GetUris(), false));
    CSchemaParser().ExtractSchemas(*source, read);

    const ZAZ::CObjectPtr<CMeta> target(new CMeta(nullptr, fixture.GetUris(), &fixture.findings));
    XML::CUri* container = fixture.GetUris()->UriFromString(Wide("http://www.aiim.org/pdfa/ns/extension/"));
    // A literal is put where the array of schemas belongs, so GenerateXMP meets a value of the
    // wrong kind and has to replace it.
    target->SetPropertyLiteral(container, Wide("schemas"), Wide("replaced"));
    CSchemaXMPGenerator::GenerateXMP(read->GetCurrentSchemaMap(), target);
    const std::string written = Written(target, fixture.GetUris());
    // Matches the line break and the indentation as well, so a change in the layout of the
    // serialiser fails here even if the tree is right. The output is shown on failure.
    EXPECT_NE(written.find("<pdfaSchema:property>\n              <rdf:Seq/>"), std::string::npos) << written;

    CMeta* again = fixture.Read(written);
    ASSERT_NE(again, nullptr);
    const ZAZ::CObjectPtr<CSchemaDescriptionPool> reread(
        new CSchemaDescriptionPool(fixture.GetUris(), false));
    CSchemaParser().ExtractSchemas(*again, reread);
    // The comparison is with the pool read first, not with a fixed text, so this test covers loss
    // in writing. Whether reading is right is the matter of the test above.
    EXPECT_EQ(Described(*reread), Described(*read));
    // The fixture is used for both reads and its recorder also serves the target, so the empty
    // list covers reading, generating and reading again.
    EXPECT_EQ(fixture.findings.seen, std::vector<std::string>{});

    // Writing again appends: both schemas twice.
    CSchemaXMPGenerator::GenerateXMP(read->GetCurrentSchemaMap(), target);
    // The cast succeeds only if the property is now a bag, which also proves that the literal
    // stored at the start is gone.
    auto* schemas = dynamic_cast<CBag*>(target->GetProperty(container, Wide("schemas")));
    ASSERT_NE(schemas, nullptr);
    // Two schemas written twice make 4 items: an existing array is kept and extended, and no check
    // for a namespace already present removes the repeats.
    EXPECT_EQ(schemas->size(), 4);
}

}  // namespace
}  // namespace XMP
