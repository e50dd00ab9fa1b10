/*
 * Reads small RDF/XML texts into graphs and compares what comes out as plain strings. Read parses
 * a text against a base, hands the RDF element to CXmlParser and leaves document, graph and
 * findings together in a CParsed. Two case tables feed one parameterised test, which checks the
 * statements, the findings and the faithful mark of a graph. The separate tests look at what
 * statements don't show, such as lost anonymous resources, recorded prefixes, the place of a
 * finding and large input. The last test compares whole fixture packets with reference graphs.
 */
#include "cvrnxmp/rdfxmlparser.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "cvrnxml/xmldocument.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "rdftest_support.h"

namespace RDF {
namespace {

using Testing::ParseDocument;
using Testing::RdfElement;
using XML::Testing::Narrow;
using XML::Testing::Wide;

constexpr char kBase[] = "http://example.invalid/";
// With every bit set, the cases expect rdf:ID and rdf:nodeID under code 8A090001 and a
// fragment-only about without any finding. With 0 all three come under 0A098004 instead.
constexpr unsigned int kAllOptions = 0xFFFFFFFF;

// Each finding as its code in hex and the values of its named properties,
// "0A098004 rdf:ID" or "8A090005 li,typed node element name".
class CFindings : public Testing::CFindingRecorder {
public:
    // Describe adds one entry per call, an empty string when the error carries no XPath, so the
    // entries stay in the order of the calls.
    std::vector<std::string> paths;

protected:
    // Returns the part behind the code, with its own leading space. An error that has none of the
    // named properties gives an empty string, so its finding is the bare code, as in "0A098007".
    std::string Describe(const ZAZ::CErrorProperties& properties) override {
        std::string values;
        // This list fixes the order of the values in the text, whatever order the error holds them
        // in. Reordering it changes expected strings with two values, such as "li,typed node
        // element name". Absent properties are skipped without a mark.
        for (const char* name : {"feature", "uri", "attr1", "attr2", "name", "n1", "n2", "property", "type"})
            if (const ZAZ::CErrorProperty* property = properties.Find(name))
                values += (values.empty() ? "" : ",") + Narrow(property->GetString());
        // The path is kept apart from the returned text, so the case tables need not spell it out.
        // RecordsPrefixesAndReportsAtTheNode compares it.
        const ZAZ::CErrorProperty* path = properties.Find("XPath");
        paths.push_back(path != nullptr ? Narrow(path->GetString()) : "");
        return values.empty() ? "" : " " + values;
    }
};

// A document read from text against a base, with its findings.
struct CParsed {
    // Declared first, and so destroyed last: the document is given a pointer to this recorder and
    // must be released before it.
    CFindings findings;
    ZAZ::CObjectPtr<XML::CDocument> document;
    ZAZ::CObjectPtr<CGraph> graph;
};

// Fills its argument instead of returning a value, because the ASSERT macros of GoogleTest can
// only be used in a function that returns void.
void Read(CParsed& parsed, const std::string& xml, unsigned int options, const std::string& base = kBase) {
    // The recorder is handed over only here. What ParseXml finds later reaches it as well, so one
    // list holds the findings of both stages in the order they came.
    parsed.document = ParseDocument(xml, base, &parsed.findings);
    ASSERT_TRUE(parsed.document->IsValid());
    CXmlParser parser;
    // The graph is held by the caller's CParsed and is used after the local parser has gone.
    parsed.graph = parser.ParseXml(*RdfElement(*parsed.document), options, nullptr);
    ASSERT_NE(parsed.graph, nullptr);
}

// The body inside rdf:RDF with the rdf and ex prefixes declared.
std::string Packet(const std::string& body) {
    // The text has to begin with "<rdf:RDF": one test inserts an attribute at index 8, right
    // behind those eight characters.
    return "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
           "xmlns:ex='http://example.invalid/ns/'>" +
           body + "</rdf:RDF>";
}

// The graph's N-Triples with the test's namespaces abbreviated: ex:name,
// rdf:name, and IRIs relative to the base.
std::string Compact(const CGraph& graph) {
    std::string text = Testing::NTriples(graph);
    // This has to run before the replacement for the base, which is a prefix of the ns/ namespace.
    // The other way round, ex:p would come out as <ns/p>. The class [^>]* ends each match at the
    // closing bracket, so it can't run into the next term.
    text = std::regex_replace(text, std::regex("<http://example\\.invalid/ns/([^>]*)>"), "ex:$1");
    text = std::regex_replace(text, std::regex("<http://www\\.w3\\.org/1999/02/22-rdf-syntax-ns#([^>]*)>"),
                              "rdf:$1");
    return std::regex_replace(text, std::regex("<http://example\\.invalid/([^>]*)>"), "<$1>");
}

// An empty list gives an empty string, which is what the cases without findings expect.
std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : "; ") + item;
    return text;
}

// ----------------------------------------------------------------------------

struct ReadCase {
    // Put into the failure output by SCOPED_TRACE, since the name of the test carries only the
    // index of the case.
    const char* what;
    const char* body;  // inside rdf:RDF
    unsigned int options;
    // Compared as one string, so the order of the lines counts as well as their content. In the
    // expected texts the statements of one subject stand together, and named subjects come before
    // the _:b nodes.
    const char* triples;   // compact N-Triples
    const char* findings;  // "; "-joined
    // A finding alone does not clear this: rdf:ID on a node is reported and the graph stays
    // faithful, since its statement is kept. A relative datatype loses its property and makes it
    // false.
    bool faithful;
};

// What the reader makes of the forms XMP uses and of the RDF/XML around them.
const ReadCase kReadCases[] = {
    {"items are numbered per node, explicit numbers leave the count alone",
     "<rdf:Seq "
     "rdf:about='s'><rdf:li>a</rdf:li><rdf:_7>b</rdf:_7><rdf:li><rdf:Bag><rdf:li>in</rdf:li></rdf:Bag>"
     "</rdf:li><rdf:li>c</rdf:li></rdf:Seq>",
     kAllOptions,
     "<s> rdf:type rdf:Seq .\n<s> rdf:_1 \"a\" .\n<s> rdf:_7 \"b\" .\n<s> rdf:_2 _:b0 .\n<s> rdf:_3 \"c\" .\n"
     "_:b0 rdf:type rdf:Bag .\n_:b0 rdf:_1 \"in\" .\n",
     "", true},
    {"a property element's first node element is its object; text and later elements are ignored",
     "<rdf:Description rdf:about=''><ex:p>text<rdf:Description "
     "rdf:about='o'/>more<ex:T/></ex:p></rdf:Description>",
     kAllOptions, "<> ex:p <o> .\n", "", true},
    {"empty property elements, languages and datatypes",
     "<rdf:Description rdf:about='' xml:lang='de'><ex:a/><ex:b xml:lang='en'/><ex:c xml:lang=''>x</ex:c>"
     "<ex:d rdf:datatype='http://www.w3.org/2001/XMLSchema#int'>1</ex:d></rdf:Description>",
     kAllOptions,
     "<> ex:a \"\"@de .\n<> ex:b \"\"@en .\n<> ex:c \"x\" .\n"
     "<> ex:d \"1\"^^<http://www.w3.org/2001/XMLSchema#int> .\n",
     "", true},
    {"a relative datatype drops its property",
     "<rdf:Description rdf:about=''><ex:d rdf:datatype='int'>1</ex:d><ex:e>2</ex:e></rdf:Description>",
     kAllOptions, "<> ex:e \"2\" .\n", "8A09000A int", false},
    {"rdf:type as attribute, unqualified or as element names a resource",
     "<rdf:Description rdf:about='a' rdf:type='http://example.invalid/ns/T'/>"
     "<rdf:Description rdf:about='b' type='http://example.invalid/ns/U'/>"
     "<rdf:Description rdf:about='c'><rdf:type>http://example.invalid/ns/V</rdf:type></rdf:Description>",
     kAllOptions, "<a> rdf:type ex:T .\n<b> rdf:type ex:U .\n<c> rdf:type ex:V .\n", "", true},
    {"typed nodes, nested resources and property attributes of a property element",
     "<ex:Thing rdf:about='t' ex:a='1'><ex:r rdf:resource='#x' ex:b='2'/><ex:s rdf:parseType='Resource'>"
     "<ex:c>3</ex:c></ex:s><ex:u ex:d='4'/></ex:Thing>",
     kAllOptions,
     "<t> rdf:type ex:Thing .\n<t> ex:a \"1\" .\n<t> ex:r <#x> .\n<t> ex:s _:b0 .\n<t> ex:u _:b1 .\n"
     "<#x> ex:b \"2\" .\n_:b0 ex:c \"3\" .\n_:b1 ex:d \"4\" .\n",
     "", true},
    {"an empty about is the base without fragment",
     "<rdf:Description rdf:about=''><ex:p>v</ex:p></rdf:Description>", kAllOptions, "<> ex:p \"v\" .\n", "",
     true},
    {"rdf:ID names a node and is reported as the options choose", "<rdf:Description rdf:ID='x' ex:p='v'/>",
     kAllOptions, "<#x> ex:p \"v\" .\n", "8A090001 rdf:ID", true},
    {"rdf:ID as warning", "<rdf:Description rdf:ID='x' ex:p='v'/>", 0, "<#x> ex:p \"v\" .\n",
     "0A098004 rdf:ID", true},
    {"a fragment-only about is reported unless the options accept it",
     "<rdf:Description rdf:about='#f' ex:p='v'/>", 0, "<#f> ex:p \"v\" .\n",
     "0A098004 fragment-only URI-reference(rdf:about='#...')", true},
    {"a fragment-only about accepted", "<rdf:Description rdf:about='#f' ex:p='v'/>", kAllOptions,
     "<#f> ex:p \"v\" .\n", "", true},
    {"two identifiers drop the node after the rdf:ID report",
     "<rdf:Description rdf:about='a' rdf:ID='b' ex:p='v'/>", kAllOptions, "", "8A090001 rdf:ID; 0A098007",
     false},
    {"an unqualified about names the node", "<rdf:Description about='a' ex:p='v'/>", kAllOptions,
     "<a> ex:p \"v\" .\n", "0A09000B about,about", true},
    {"rdf:li as attribute still counts", "<rdf:Bag rdf:about='b' rdf:li='v'/>", kAllOptions,
     "<b> rdf:type rdf:Bag .\n<b> rdf:_1 \"v\" .\n", "8A090002", true},
    {"reserved names are no nodes and no properties",
     "<rdf:li rdf:about='a' ex:p='v'/><rdf:Description rdf:about='b'><rdf:about>x</rdf:about><ex:q>w</ex:q>"
     "</rdf:Description>",
     kAllOptions, "<b> ex:q \"w\" .\n", "8A090005 li,typed node element name; 8A090005 about,property name",
     false},
    {"other names of the RDF namespace are used with a warning",
     "<rdf:Thing rdf:about='a'><rdf:prop>v</rdf:prop></rdf:Thing>", kAllOptions,
     "<a> rdf:type rdf:Thing .\n<a> rdf:prop \"v\" .\n", "0A090006 Thing; 0A090006 prop", true},
    {"a property without namespace is ignored",
     "<rdf:Description rdf:about='a' other='x'><p>v</p><ex:q>w</ex:q></rdf:Description>", kAllOptions,
     "<a> ex:q \"w\" .\n", "0A090009 other; 0A090009 p", false},
};

// The constructs of RDF/XML outside what XMP uses: each is refused with its
// report, drops what it covers and marks the graph as not faithful.
const ReadCase kOutsideCases[] = {
    {"rdf:nodeID on a node element, strict",
     "<rdf:Description rdf:nodeID='n' ex:p='v'/><rdf:Description rdf:about='k' ex:p='v'/>", kAllOptions,
     "<k> ex:p \"v\" .\n", "8A090001 rdf:nodeID", false},
    {"rdf:nodeID on a node element, tolerant", "<rdf:Description rdf:nodeID='n' ex:p='v'/>", 0, "",
     "0A098004 rdf:nodeID", false},
    {"rdf:nodeID on a property element",
     "<rdf:Description rdf:about='a'><ex:p rdf:nodeID='n'/><ex:q>w</ex:q></rdf:Description>", kAllOptions,
     "<a> ex:q \"w\" .\n", "8A090001 rdf:nodeID", false},
    {"parseType Literal",
     "<rdf:Description rdf:about='a'><ex:p rdf:parseType='Literal'><b>x</b></ex:p></rdf:Description>",
     kAllOptions, "", "8A090001 parseType='Literal'", false},
    {"parseType Collection",
     "<rdf:Description rdf:about='a'><ex:p rdf:parseType='Collection'><rdf:Description rdf:about='i'/></ex:p>"
     "</rdf:Description>",
     kAllOptions, "", "8A090001 parseType='Collection'", false},
    {"an unknown parseType",
     "<rdf:Description rdf:about='a'><ex:p rdf:parseType='Other'>x</ex:p></rdf:Description>", kAllOptions, "",
     "8A090008 Other", false},
    {"rdf:bagID on a node element", "<rdf:Description rdf:about='a' rdf:bagID='g' ex:p='v'/>", kAllOptions,
     "", "8A090003 rdf:bagID", false},
    {"rdf:bagID on a property element keeps the statement",
     "<rdf:Description rdf:about='a'><ex:p rdf:bagID='g'>v</ex:p></rdf:Description>", kAllOptions,
     "<a> ex:p \"v\" .\n", "8A090003 rdf:bagID", false},
    {"reification by rdf:ID keeps the statement without reifying it",
     "<rdf:Description rdf:about='a'><ex:p rdf:ID='s'>v</ex:p></rdf:Description>", kAllOptions,
     "<a> ex:p \"v\" .\n", "8A090001 rdf:ID", false},
    {"rdf:aboutEach and rdf:aboutEachPrefix",
     "<rdf:Description rdf:aboutEach='#b' ex:p='v'/><rdf:Description rdf:aboutEachPrefix='http://' "
     "ex:p='v'/>",
     kAllOptions, "", "8A090003 rdf:aboutEach; 8A090003 rdf:aboutEachPrefix", false},
};

// One fixture serves both tables, so a new case needs only a new row. Rows are best added at the
// end, because the index is part of the test name.
class RdfXmlReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(RdfXmlReadTest, ReadsGraphWithFindings) {
    const ReadCase& c = GetParam();
    SCOPED_TRACE(c.what);
    CParsed parsed;
    Read(parsed, Packet(c.body), c.options);
    // In the first case the items a, c and the nested bag take _1, _3 and _2, while the explicit
    // rdf:_7 in between uses up no number. The inner rdf:Bag counts from _1 again, because the
    // count belongs to the node.
    EXPECT_EQ(Compact(*parsed.graph), c.triples);
    EXPECT_EQ(Joined(parsed.findings.seen), c.findings);
    // All three checks are EXPECT, so one run shows statements, findings and mark of a failing
    // case together.
    EXPECT_EQ(parsed.graph->IsFaithful(), c.faithful);
}

// GoogleTest wants names of letters and digits that are unique within a suite, which the prose
// labels are not. Case0 exists in both tables and is told apart by the prefixes Forms and
// OutsideXmp.
std::string CaseName(const testing::TestParamInfo<ReadCase>& info) {
    return "Case" + std::to_string(info.index);
}

// ValuesIn copies the rows. They hold pointers to string literals, which live as long as the
// program, so the copies stay valid.
INSTANTIATE_TEST_SUITE_P(Forms, RdfXmlReadTest, testing::ValuesIn(kReadCases), CaseName);
INSTANTIATE_TEST_SUITE_P(OutsideXmp, RdfXmlReadTest, testing::ValuesIn(kOutsideCases), CaseName);

// ----------------------------------------------------------------------------

TEST(RdfXmlParserTest, ReadsASingleNodeElementAndIgnoresAttributesOfRdf) {
    // There is no rdf:RDF around this element, so it is read as a node element itself and has to
    // declare both prefixes on its own.
    CParsed single;
    Read(
        single,
        "<ex:T xmlns:ex='http://example.invalid/ns/' xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
        "rdf:about='t' ex:p='v'/>",
        kAllOptions);
    EXPECT_EQ(Compact(*single.graph), "<t> rdf:type ex:T .\n<t> ex:p \"v\" .\n");

    CParsed rdf;
    // Index 8 is just behind "<rdf:RDF". The new attribute stands in front of xmlns:ex, which is
    // valid, since a namespace declaration covers the whole start tag whatever the order.
    Read(rdf, Packet("<rdf:Description rdf:about='a'/>").insert(8, " ex:ignored='x'"), kAllOptions);
    EXPECT_EQ(Compact(*rdf.graph), "");
    // The description of <a> has no statement, so the text above is empty, yet naming the node
    // already makes one resource. An attribute of rdf:RDF taken for a property would show in that
    // text.
    EXPECT_EQ(rdf.graph->GetResourceEnd(), 1);
    EXPECT_TRUE(rdf.findings.seen.empty());
}

TEST(RdfXmlParserTest, EmptyAboutIsTheBaseWithoutFragment) {
    const std::string packet = Packet("<rdf:Description rdf:about=''><ex:p>v</ex:p></rdf:Description>");
    CParsed withFragment, without;
    // The base carries a query and a fragment: the subject must keep "?q" and lose only "#frag".
    Read(withFragment, packet, kAllOptions, "http://example.invalid/doc?q#frag");
    EXPECT_EQ(Testing::NTriples(*withFragment.graph),
              "<http://example.invalid/doc?q> <http://example.invalid/ns/p> \"v\" .\n");
    Read(without, packet, kAllOptions, "");
    // Asserted first, because the next line reads the resource at index 0.
    ASSERT_EQ(without.graph->GetResourceEnd(), 1);
    EXPECT_EQ(Narrow(without.graph->GetResourceValue(0)->_GetUriRef()->GetString()), "");
}

TEST(RdfXmlParserTest, TopLevelAnonymousNodesStayLost) {
    CParsed parsed;
    Read(parsed,
         Packet("<rdf:Description ex:p='top'/><rdf:Description rdf:about='a'><ex:q><rdf:Description "
                "ex:r='nested'/></ex:q><ex:s rdf:parseType='Resource'/></rdf:Description>"),
         kAllOptions);
    // The three are the top description, the description nested in ex:q and the node made by
    // parseType='Resource' under ex:s.
    ASSERT_EQ(parsed.graph->GetAnonResourceEnd(), 3);
    std::vector<CResource*> lost;
    // The lost resources are walked with the graph's own begin, next and end, so nothing here
    // relies on consecutive indexes.
    for (int i = parsed.graph->GetLostResourceBegin(); i != parsed.graph->GetLostResourceEnd();
         i = parsed.graph->GetLostResourceNext(i))
        lost.push_back(parsed.graph->GetLostResourceValue(i));
    // Compares pointers, not content. The top description is the first anonymous resource and no
    // statement has it as object. The other two are objects of ex:q and ex:s and so are not lost.
    EXPECT_EQ(lost, std::vector<CResource*>{parsed.graph->GetAnonResourceValue(0)});
}

TEST(RdfXmlParserTest, RecordsPrefixesAndReportsAtTheNode) {
    CParsed parsed;
    Read(
        parsed,
        Packet(
            "<rdf:Description rdf:about='' xmlns:b='http://example.invalid/ns/'><ex:nodeless rdf:nodeID='n'/>"
            "<ex:p>1</ex:p><b:q>2</b:q>"
            "<t:T xmlns:t='http://example.invalid/t/'><c xmlns='http://example.invalid/c/'>3</c></t:T>"
            "<Plain xmlns='http://example.invalid/p/'/></rdf:Description>"),
        kAllOptions);
    // One "prefix=uri " entry per recorded namespace in the order of the graph, each with a
    // closing space. The expected text therefore checks the order too.
    std::string prefixes;
    const CGraph& graph = *parsed.graph;
    for (int i = graph.GetNamespaceBegin(); i != graph.GetNamespaceEnd(); i = graph.GetNamespaceNext(i))
        prefixes += Narrow(graph.GetPrefix(graph.GetNamespaceValue(i))) + "=" +
                    Narrow(graph.GetNamespaceValue(i)->GetString()) + " ";
    // The last prefix met wins; a typed node (c) in a default namespace
    // records the empty prefix, a property (Plain) in one records none.
    EXPECT_EQ(prefixes,
              "b=http://example.invalid/ns/ t=http://example.invalid/t/ =http://example.invalid/c/ ");
    // The path names the element that carries rdf:nodeID, not the attribute. That there is a
    // single entry also shows that the rest of the packet gives no finding.
    EXPECT_EQ(parsed.findings.paths, std::vector<std::string>{"/rdf:RDF/rdf:Description/ex:nodeless"});
}

// Names of any length are read whole: two properties whose local names share
// their first few hundred units stay apart, and a name long past any buffer
// still makes its URI.
TEST(RdfXmlParserTest, ReadsLongNamesWhole) {
    // Both local names are 301 characters long and differ only in the last one, a or b. The prefix
    // of 100 characters tests the prefix in the same way.
    const std::string shared(300, 'n'), prefix(100, 'p');
    CParsed parsed;
    Read(parsed,
         Packet("<rdf:Description rdf:about='' xmlns:" + prefix + "='http://example.invalid/long/'><" +
                prefix + ":" + shared + "a>1</" + prefix + ":" + shared + "a><ex:" + shared +
                "b>2</ex:" + shared + "b><ex:" + std::string(5000, 'x') + ">3</ex:" + std::string(5000, 'x') +
                "></rdf:Description>"),
         kAllOptions);
    // The first property lies in the namespace long/, outside ex, so Compact only strips the base
    // from it. The other two come out with ex:.
    EXPECT_EQ(Compact(*parsed.graph), "<> <long/" + shared + "a> \"1\" .\n<> ex:" + shared +
                                          "b \"2\" .\n<> ex:" + std::string(5000, 'x') + " \"3\" .\n");
    // The namespace is looked up by its text, and the URI returned serves as the key for its
    // prefix.
    XML::CUri* ns = parsed.graph->UriRefFromString(Wide("http://example.invalid/long/"));
    EXPECT_EQ(Narrow(parsed.graph->GetPrefix(ns)), prefix);
    EXPECT_TRUE(parsed.graph->IsFaithful());
}

// One URI text made from two splits (a:bc and ab:c) cannot keep both: the
// second property is reported and the graph marked as not faithful, never
// dropped in silence. Likewise for a typed node.
TEST(RdfXmlParserTest, ReportsAPredicateThatCannotBeMade) {
    // Here "…/a" + "bc" and "…/ab" + "c" both give …/abc, and "…/a" + "bT" and "…/ab" + "T" both
    // give …/abT. The split met first is kept.
    CParsed parsed;
    Read(parsed,
         Packet("<rdf:Description rdf:about='' xmlns:a='http://example.invalid/a' "
                "xmlns:ab='http://example.invalid/ab'><a:bc>1</a:bc><ab:c>2</ab:c><ex:q><a:bT "
                "rdf:about='t'/></ex:q>"
                "<ex:r><ab:T rdf:about='u'/></ex:r></rdf:Description>"),
         kAllOptions);
    // The value "2" is gone, and <u> stays the object of ex:r but has no rdf:type line. Only the
    // statement whose URI can't be made is left out, not the node around it.
    EXPECT_EQ(Compact(*parsed.graph),
              "<> <abc> \"1\" .\n<> ex:q <t> .\n<> ex:r <u> .\n<t> rdf:type <abT> .\n");
    EXPECT_EQ(Joined(parsed.findings.seen),
              "8A09000A http://example.invalid/abc; 8A09000A http://example.invalid/abT");
    EXPECT_FALSE(parsed.graph->IsFaithful());
}

// Tens of thousands of anonymous descriptions at the top, then as many
// nested ones that leave the lost resources: reading stays linear.
TEST(RdfXmlParserTest, ManyAnonymousNodesReadQuickly) {
    constexpr int kCount = 30000;
    std::string body;
    for (int i = 0; i < kCount; ++i) body += "<rdf:Description/>";
    body += "<rdf:Description rdf:about=''>";
    // Each of these elements makes one anonymous resource and at once uses it as the object of
    // ex:p, so it doesn't count as lost in the end.
    for (int i = 0; i < kCount; ++i) body += "<ex:p rdf:parseType='Resource'/>";
    body += "</rdf:Description>";
    CParsed parsed;
    Read(parsed, Packet(body), kAllOptions);
    // 30000 descriptions at the top and 30000 nested nodes make 60000 anonymous resources.
    EXPECT_EQ(parsed.graph->GetAnonResourceEnd(), 2 * kCount);
    // Index 0 is the resource of the empty about, the only named one here. Its 30000 statements
    // share the predicate ex:p and must all be kept, not merged into one.
    EXPECT_EQ(parsed.graph->GetResourceValue(0)->GetPropertyNumber(), kCount);
    int lost = 0;
    for (int i = parsed.graph->GetLostResourceBegin(); i != parsed.graph->GetLostResourceEnd();
         i = parsed.graph->GetLostResourceNext(i))
        ++lost;
    // Just the top descriptions remain, since no statement points to them.
    EXPECT_EQ(lost, kCount);
}

// ----------------------------------------------------------------------------

// Every packet of the fixture set reads into a graph isomorphic to the one
// rapper reads from it (references made by data/rdf/make_packets.sh).
TEST(RdfXmlParserTest, PacketsReadAsRapperReadsThem) {
    const std::vector<Testing::FixturePacket> fixtures = Testing::FixturePackets();
    // Guards against a fixture folder that is missing or half empty, where the loop would pass
    // without having compared much.
    ASSERT_GE(fixtures.size(), 7u);
    for (const auto& [file, reference] : fixtures) {
        SCOPED_TRACE(file.filename().string());
        CParsed parsed;
        // Relative references in a packet resolve against this base, so the reference graphs have
        // to rest on the same one.
        Read(parsed, Testing::ReadFile(file), kAllOptions, "http://example.invalid/packet");
        EXPECT_TRUE(parsed.graph->IsFaithful()) << Joined(parsed.findings.seen);
        // The comparison works on files, so the graph is written out first. The name of the packet
        // is part of the file name and keeps the outputs apart.
        const std::string ours =
            Testing::WriteTempFile(file.filename().string() + ".nt", Testing::NTriples(*parsed.graph));
        // A comparison of text would not do: labels of blank nodes and the order of statements may
        // differ between two readers although the graphs are the same.
        const auto result = Testing::Isomorphic(ours, reference);
        // GTEST_SKIP returns from the whole test, so without the library the loop ends at the
        // first packet. The faithful check of that packet has run by then.
        if (result.verdict == Testing::TIsomorphism::eUnavailable)
            GTEST_SKIP() << "python3-rdflib is not installed";
        EXPECT_EQ(result.verdict, Testing::TIsomorphism::eSame) << result.report;
    }
}

}  // namespace
}  // namespace RDF
