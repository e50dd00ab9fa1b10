#include "cvrnxmp/xmprdfparser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "cvrnxmp/rdfxmlparser.h"
#include "cvrnxmp/xmpfindingcap.h"
#include "cvrnxmp/xmprdfgenerator.h"
#include "radeze/bseerrorhandling.h"
#include "rdftest_support.h"

namespace XMP {
namespace {

using XML::Testing::Narrow;

// Each finding as its code, with its prefix and name when it has them.
class CFindings : public RDF::Testing::CFindingRecorder {
protected:
    std::string Describe(const ZAZ::CErrorProperties& properties) override {
        std::string text;
        for (const char* name : {"prefix", "name", "uri", "count"})
            if (const ZAZ::CErrorProperty* property = properties.Find(name))
                text += std::string(" ") + Narrow(property->GetString());
        return text;
    }
};

// The tree in one line: literals quoted with "@language", structures in
// braces, arrays by kind in brackets with "-" for an empty position,
// qualifiers in parentheses after the value.
std::string Dump(const CNode* node);

std::string Fields(const CStructure& structure) {
    const CMeta* meta = structure.GetMetaObject();
    std::string out;
    for (int i = structure.GetPropertyBegin(); i != structure.GetPropertyEnd();
         i = structure.GetPropertyNext(i)) {
        if (!out.empty()) out += ", ";
        const unsigned short* prefix = meta->GetPrefix(structure.GetSchema(i));
        out += (prefix != nullptr ? Narrow(prefix) + ":" : "") + Narrow(structure.GetName(i)) + "=" +
               Dump(structure.GetPropertyValue(i));
    }
    return out;
}

std::string Qualifiers(const CNode& node) {
    if (!node.IsQualified()) return "";
    std::string out;
    for (int i = node.GetQualifierBegin(); i != node.GetQualifierEnd(); i = node.GetQualifierNext(i)) {
        out += out.empty() ? "(" : ", ";
        const unsigned short* prefix = node.GetMetaObject()->GetPrefix(node.GetQualifierSchema(i));
        out += (prefix != nullptr ? Narrow(prefix) + ":" : "") + Narrow(node.GetQualifierName(i)) + "=" +
               Dump(node.GetQualifierValue(i));
    }
    return out + ")";
}

std::string Dump(const CNode* node) {
    if (node == nullptr) return "-";
    std::string out;
    if (const auto* literal = dynamic_cast<const CLiteral*>(node)) {
        out = "'" + Narrow(literal->_GetTextContent()) + "'";
        if (*literal->GetLanguage() != 0) out += "@" + Narrow(literal->GetLanguage());
    } else if (const auto* array = dynamic_cast<const CArray*>(node)) {
        out = dynamic_cast<const CSeq*>(node) ? "Seq[" : dynamic_cast<const CBag*>(node) ? "Bag[" : "Alt[";
        for (int i = 0; i < array->size(); ++i) out += (i > 0 ? ", " : "") + Dump((*array)[i]);
        out += "]";
    } else {
        out = "{" + Fields(*dynamic_cast<const CStructure*>(node)) + "}";
    }
    return out + Qualifiers(*node);
}

constexpr const char* kHead =
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
    "xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:ex='http://example.invalid/ns/'>";

class XmpRdfParserTest : public testing::Test {
protected:
    CFindings findings;
    ZAZ::CObjectPtr<XML::CDocument> document;
    ZAZ::CObjectPtr<RDF::CGraph> graph;
    CRdfParser parser;

    // The graph of the descriptions, read as a packet's rdf:RDF is read;
    // the reader's own findings are forgotten.
    RDF::CGraph& Graph(const std::string& descriptions) {
        document = RDF::Testing::ParseDocument(kHead + descriptions + "</rdf:RDF>", "", &findings);
        RDF::CXmlParser reader;
        graph = reader.ParseXml(*RDF::Testing::RdfElement(*document), ~0u, nullptr);
        findings.seen.clear();
        return *graph;
    }
    ZAZ::CObjectPtr<CMeta> Parse(const std::string& descriptions, bool strict = false,
                                 TConformance level = 1) {
        return parser.ParseRdf(Graph(descriptions), level, &findings, strict);
    }
    std::string Read(const std::string& descriptions, bool strict = false) {
        return Fields(*Parse(descriptions, strict));
    }
};

std::string About(const std::string& uri, const std::string& content) {
    return "<rdf:Description rdf:about='" + uri + "'>" + content + "</rdf:Description>";
}

TEST_F(XmpRdfParserTest, ReadsValuesStructuresArraysAndQualifiers) {
    const ZAZ::CObjectPtr<CMeta> meta = Parse(
        About("uuid:1",
              "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>T</rdf:li></rdf:Alt></dc:title>"
              "<ex:s rdf:parseType='Resource'><ex:a>1</ex:a><ex:b><rdf:Seq><rdf:li>x</rdf:li>"
              "<rdf:li>y</rdf:li></rdf:Seq></ex:b></ex:s>"
              "<ex:q rdf:parseType='Resource'><rdf:value xml:lang='de'>v</rdf:value><ex:k>w</ex:k></ex:q>"
              "<dc:subject><rdf:Bag/></dc:subject>"));
    EXPECT_EQ(Fields(*meta),
              "dc:title=Alt['T'@x-default], ex:s={ex:a='1', ex:b=Seq['x', 'y']}, ex:q='v'@de(ex:k='w'), "
              "dc:subject=Bag[]");
    EXPECT_EQ(Narrow(meta->GetUri()->_GetString()), "uuid:1");
    EXPECT_TRUE(parser.IsFaithful());
    EXPECT_TRUE(findings.seen.empty());
}

// One description per schema, as packets are written, is one resource.
TEST_F(XmpRdfParserTest, DescriptionsOfOneResourceMergeSilently) {
    EXPECT_EQ(Read(About("", "<dc:format>a</dc:format>") + About("", "<ex:n>1</ex:n>")),
              "dc:format='a', ex:n='1'");
    EXPECT_TRUE(parser.IsFaithful());
    EXPECT_TRUE(findings.seen.empty());
}

TEST_F(XmpRdfParserTest, SecondResourceJoinsTheTreeButIsReported) {
    EXPECT_EQ(Read(About("urn:a", "<dc:format>a</dc:format>") + About("urn:b", "<ex:n>1</ex:n>")),
              "dc:format='a', ex:n='1'");
    EXPECT_FALSE(parser.IsFaithful());
    EXPECT_EQ(findings.seen, std::vector<std::string>{"0A09C403"});
}

// A reference to a named resource that has no properties is a URI value: it
// reads as a literal of the URI wherever it stands, as often as it is
// referenced; a named resource with properties stays a structure.
TEST_F(XmpRdfParserTest, ReferenceToResourceWithoutPropertiesIsUriLiteral) {
    const ZAZ::CObjectPtr<CMeta> meta =
        Parse(About("",
                    "<ex:r rdf:resource='http://example.invalid/terms'/>"
                    "<ex:q rdf:parseType='Resource'><rdf:value rdf:resource='urn:v'/><ex:k>w</ex:k></ex:q>"
                    "<ex:l><rdf:Bag><rdf:li rdf:resource='urn:v'/><rdf:li>x</rdf:li></rdf:Bag></ex:l>"
                    "<ex:s rdf:resource='urn:described'/>") +
              About("urn:described", "<ex:f>1</ex:f>"));
    EXPECT_EQ(Fields(*meta),
              "ex:r='http://example.invalid/terms', ex:q='urn:v'(ex:k='w'), ex:l=Bag['urn:v', 'x'], "
              "ex:s={ex:f='1'}, ex:f='1'");
    // The second description is reported as always; the URI values are not.
    EXPECT_EQ(findings.seen, std::vector<std::string>{"0A09C403"});
    const CNode* uri =
        meta->GetProperty(meta->GetUriPool()->UriFromString(XML::Testing::Wide("http://example.invalid/ns/")),
                          XML::Testing::Wide("r"));
    ASSERT_NE(uri, nullptr);
    EXPECT_EQ(Narrow(uri->GetUriContent()->_GetString()), "http://example.invalid/terms");

    findings.seen.clear();
    Read(About("", "<ex:r rdf:resource='urn:v'/><ex:n>1</ex:n>"));
    EXPECT_TRUE(parser.IsFaithful());
    EXPECT_TRUE(findings.seen.empty());
}

TEST_F(XmpRdfParserTest, RepeatedProperty) {
    const std::string twice = About("", "<ex:p>1</ex:p>") + About("", "<ex:p>1</ex:p>");
    EXPECT_EQ(Read(twice), "ex:p='1'");
    EXPECT_TRUE(parser.IsFaithful());
    EXPECT_TRUE(findings.seen.empty());

    Read(twice, true);
    EXPECT_TRUE(parser.IsFaithful());
    EXPECT_EQ(findings.seen, std::vector<std::string>{"0A09C40E ex p"});

    findings.seen.clear();
    EXPECT_EQ(Read(About("", "<ex:p>1</ex:p>") + About("", "<ex:p>2</ex:p>")), "ex:p='2'");
    EXPECT_FALSE(parser.IsFaithful());
    EXPECT_EQ(findings.seen, std::vector<std::string>{"0A09C40E ex p"});
}

TEST_F(XmpRdfParserTest, SelfReferenceStopsAtTheThirdVisit) {
    EXPECT_EQ(Read(About("urn:self", "<ex:v>1</ex:v><ex:me rdf:resource='urn:self'/>")),
              "ex:v='1', ex:me={ex:v='1'}");
    EXPECT_FALSE(parser.IsFaithful());
    EXPECT_EQ(findings.seen, std::vector<std::string>{"8A09440D"});
}

// What XMP cannot hold is reported, marks the tree as not faithful, and the
// rest is kept.
TEST_F(XmpRdfParserTest, ContentXmpCannotHold) {
    struct Case {
        const char* content;
        const char* tree;
        std::vector<std::string> findings;
    };
    const Case cases[] = {
        {"<ex:t rdf:datatype='http://www.w3.org/2001/XMLSchema#int'>5</ex:t>", "ex:t='5'", {"0A09C408"}},
        {"<ex:s><ex:Thing><ex:a>1</ex:a></ex:Thing></ex:s>", "ex:s={ex:a='1'}", {"0A09C407 ex Thing"}},
        {"<ex:b><rdf:Bag><ex:a>1</ex:a><rdf:li>2</rdf:li></rdf:Bag></ex:b>",
         "ex:b=Bag['2']",
         {"8A094405 ex a"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.content);
        findings.seen.clear();
        EXPECT_EQ(Read(About("", test.content)), test.tree);
        EXPECT_FALSE(parser.IsFaithful());
        EXPECT_EQ(findings.seen, test.findings);
    }
}

TEST_F(XmpRdfParserTest, StrictFindingsAboutForm) {
    const std::string content =
        "<rdf:Description xmlns:odd='http://example.invalid/odd'><odd:x>1</odd:x>"
        "<rdf:type rdf:resource='http://example.invalid/ns/Doc'/></rdf:Description>";
    EXPECT_EQ(Read(content), "odd:x='1'");
    EXPECT_TRUE(findings.seen.empty());
    Parse(content, true, 3);
    EXPECT_EQ(findings.seen, (std::vector<std::string>{"0A09440B http://example.invalid/odd", "0A09C40C",
                                                       "0A09C404  http://example.invalid/ns/Doc"}));
    findings.seen.clear();
    Parse(content, true, 4);
    EXPECT_EQ(findings.seen.at(0), "0A09C40B http://example.invalid/odd");
    EXPECT_TRUE(parser.IsFaithful());
}

// rdf:_N places a member at position N; a later one of the same N wins.
// Only 1 <= N <= the number of the resource's properties is a member:
// anything else would size the array from the input's say alone.
TEST_F(XmpRdfParserTest, ArrayMembersByPosition) {
    EXPECT_EQ(Read(About("", "<ex:a><rdf:Seq><rdf:_1>a</rdf:_1><rdf:_3>c</rdf:_3></rdf:Seq></ex:a>")),
              "ex:a=Seq['a', -, 'c']");
    EXPECT_TRUE(parser.IsFaithful());
    for (const char* name : {"_0", "_-1", "_4", "_4294967297", "_x"}) {
        SCOPED_TRACE(name);
        findings.seen.clear();
        const std::string member = std::string("<rdf:") + name + ">m</rdf:" + name + ">";
        EXPECT_EQ(Read(About("", "<ex:a><rdf:Seq><rdf:_2>b</rdf:_2>" + member + "</rdf:Seq></ex:a>")),
                  "ex:a=Seq[-, 'b']");
        EXPECT_FALSE(parser.IsFaithful());
        EXPECT_EQ(findings.seen, std::vector<std::string>{"8A094405 rdf " + std::string(name)});
    }
}

// Twenty descriptions, each referring twice to the next: mapped at every
// reference, the tree would double at each link.
TEST_F(XmpRdfParserTest, ResourceIsMappedAtItsFirstReferenceOnly) {
    std::string chain;
    for (int i = 0; i < 20; ++i) {
        const std::string next = "urn:r" + std::to_string(i + 1);
        chain +=
            About("urn:r" + std::to_string(i), "<ex:a rdf:resource='" + next + "'/><ex:b rdf:resource='" +
                                                   next + "'/><ex:v>" + std::to_string(i) + "</ex:v>");
    }
    const auto start = std::chrono::steady_clock::now();
    const std::string tree = Read(chain);
    // A bound far above the time taken, which sanitizers and a busy machine
    // stretch: it fails a runaway, not a slow run.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_FALSE(parser.IsFaithful());
    EXPECT_LT(tree.size(), 2000u);
    // The first reference of r0 maps the chain, each second reference of
    // r0 to r18 is refused, and so are both references of r1 to r18, which
    // join the root as further descriptions. r20 is described nowhere: the
    // references to it are URI values.
    EXPECT_EQ(std::count(findings.seen.begin(), findings.seen.end(), "8A094410"), 19 + 2 * 18);
}

TEST_F(XmpRdfParserTest, NestingIsBounded) {
    std::string chain;
    const int links = CRdfParser::kMaxNesting + 10;
    for (int i = 0; i < links; ++i)
        chain +=
            About("urn:r" + std::to_string(i), "<ex:n rdf:resource='urn:r" + std::to_string(i + 1) + "'/>");
    Parse(chain);
    EXPECT_FALSE(parser.IsFaithful());
    EXPECT_EQ(findings.seen.at(0), "8A094412");
}

TEST_F(XmpRdfParserTest, FindingsOfOneParseAreCapped) {
    std::string content;
    for (int i = 0; i < 150; ++i)
        content += "<ex:t" + std::to_string(i) + " rdf:datatype='urn:t'>1</ex:t" + std::to_string(i) + ">";
    const ZAZ::CObjectPtr<CMeta> meta = Parse(About("", content));
    ASSERT_EQ(findings.seen.size(), CFindingCap::kMaxFindings + 1);
    EXPECT_EQ(findings.seen.back(), "0A09C411 50");
    EXPECT_EQ(meta->GetPropertyEnd() - meta->GetPropertyBegin(), 150);
}

// Written and read again, a tree stays the same; positions without a node
// give no member, and qualifiers of structures are not written.
TEST_F(XmpRdfParserTest, GeneratedGraphReadsBackToTheTree) {
    const ZAZ::CObjectPtr<CMeta> meta = Parse(
        About("uuid:1",
              "<dc:title><rdf:Alt><rdf:li rdf:parseType='Resource'><rdf:value xml:lang='de'>T</rdf:value>"
              "<ex:k>w</ex:k></rdf:li></rdf:Alt></dc:title>"
              "<ex:a><rdf:Seq><rdf:_1>a</rdf:_1><rdf:_3>c</rdf:_3></rdf:Seq></ex:a>"
              "<ex:s rdf:parseType='Resource'><ex:f>1</ex:f></ex:s>"));
    CNode* structure =
        meta->GetProperty(meta->GetUriPool()->UriFromString(XML::Testing::Wide("http://example.invalid/ns/")),
                          XML::Testing::Wide("s"));
    ASSERT_NE(structure, nullptr);
    structure->SetQualifier(meta->GetPredefinedSchema(eSchemaXMPBasic), XML::Testing::Wide("q"),
                            meta->CreateLiteral(XML::Testing::Wide("lost"), nullptr));

    CRdfGenerator generator;
    const ZAZ::CObjectPtr<RDF::CGraph> written = generator.GenerateRdf(*meta);
    const std::string triples = RDF::Testing::NTriples(*written);
    EXPECT_NE(triples.find("#_1> \"a\""), std::string::npos) << triples;
    EXPECT_EQ(triples.find("#_2>"), std::string::npos) << triples;
    EXPECT_NE(triples.find("#_3> \"c\""), std::string::npos) << triples;
    EXPECT_NE(triples.find("#value> \"T\"@de"), std::string::npos) << triples;
    EXPECT_EQ(triples.find("lost"), std::string::npos) << triples;

    findings.seen.clear();
    CRdfParser again;
    const ZAZ::CObjectPtr<CMeta> reread = again.ParseRdf(*written, 1, &findings, true);
    EXPECT_EQ(Fields(*reread), "dc:title=Alt['T'@de(ex:k='w')], ex:a=Seq['a', -, 'c'], ex:s={ex:f='1'}");
    EXPECT_EQ(Narrow(reread->GetUri()->_GetString()), "uuid:1");
    EXPECT_TRUE(again.IsFaithful());
    EXPECT_TRUE(findings.seen.empty());
}

}  // namespace
}  // namespace XMP
