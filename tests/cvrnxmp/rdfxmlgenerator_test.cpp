/*
 * Builds RDF graphs by hand, writes them as RDF/XML under many option words and checks the result
 * in two ways. Small graphs are compared with the exact expected text, after the indentation is
 * taken out. Larger graphs and the fixture packets are written to temporary files, listed in a
 * manifest and read back by outside RDF tools. A graph the writer refuses shows up as the text
 * (none). The manifest is collected through a whole test and handed over once at its end, so one
 * run of the script covers all its packets.
 */
#include "cvrnxmp/rdfxmlgenerator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "cvrnxmp/rdfxmlparser.h"
#include "rdftest_support.h"

namespace RDF {
namespace {

using XML::Testing::Narrow;
using XML::Testing::Serialized;
using XML::Testing::Wide;

constexpr const char* kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
// The source statements, the manifest and the library's own parser must all use this one base;
// with two different ones, a relative reference would name two different resources and the graphs
// would no longer match.
constexpr const char* kBase = "http://example.invalid/packet";

// Builds graphs in few words: namespaces with prefixes, predicates, named
// and blank resources, literals.
class CGraphBuilder {
public:
    // The cast names the constructor that takes a URI pool; the graph is given none.
    ZAZ::CObjectPtr<CGraph> graph{new CGraph(static_cast<XML::CUriPool*>(nullptr), nullptr)};

    // A null prefix leaves the namespace without a setting, while an empty one is recorded as the
    // empty prefix. The writer has to cope with both.
    XML::CUri* Ns(const std::string& uri, const char* prefix) {
        XML::CUri* ns = graph->UriRefFromString(Wide(uri));
        if (prefix != nullptr) graph->SetPrefix(ns, Wide(prefix));
        return ns;
    }
    // Joins through the graph so that the split into namespace and local name is recorded. The
    // writer needs that split to form an element name; a predicate made from its whole text makes
    // it refuse the graph.
    XML::CUri* Name(XML::CUri* ns, const std::string& local) {
        return graph->UriRefFromNsLocalName(ns, Wide(local));
    }
    XML::CUri* Rdf(const std::string& local) { return Name(graph->GetRdfNamespace(), local); }
    CResource* Named(const std::string& uri) {
        return graph->GetResource(graph->UriRefFromString(Wide(uri)), true);
    }
    CResource* Blank() { return graph->GetResource(nullptr, true); }
    // The type is added before any item, so it comes first among the array's properties. Asking
    // for the kind with true also makes it a named resource of the graph, which is why an empty
    // description of rdf:Bag can turn up at the top level of the output.
    CResource* Array(CResource* subject, XML::CUri* predicate, const char* kind) {
        CResource* array = Blank();
        array->AddProperty(Rdf("type"), graph->GetResource(Rdf(kind), true));
        subject->AddProperty(predicate, array);
        return array;
    }
    void Text(CResource* subject, XML::CUri* predicate, const std::string& text, const char* lang = nullptr) {
        // The temporary made by Wide(lang) lives until the end of this whole statement, so its
        // c_str() is still valid inside the call. Storing that pointer in a variable first would
        // leave it dangling.
        subject->AddProperty(
            predicate, graph->CreatePlainLiteral(Wide(text), lang != nullptr ? Wide(lang).c_str() : nullptr));
    }
    void Typed(CResource* subject, XML::CUri* predicate, const std::string& text, const std::string& type) {
        subject->AddProperty(predicate,
                             graph->CreateTypedLiteral(Wide(text), graph->UriRefFromString(Wide(type))));
    }
};

// The graph written with options into a new document, as the rdf:RDF
// element or as the whole document; "(none)" when the writer gives nothing.
std::string Written(CGraph& graph, unsigned int options, bool wholeDocument = false) {
    // Each call starts with an empty document, so the outcome for one option word cannot depend on
    // the one written before it.
    ZAZ::CObjectPtr<XML::CDocument> document(new XML::CDocument(nullptr, nullptr));
    CXmlGenerator generator;
    const ZAZ::CObjectPtr<XML::CElement> rdf = generator.GenerateXml(graph, document, options);
    if (rdf == nullptr) return "(none)";
    if (!wholeDocument) return Serialized(*rdf);
    // The generated element is not yet part of the document; it has to be appended before the
    // document is serialised, or the text would lack it.
    document->AppendChild(rdf);
    return Serialized(*document);
}

// Wraps the expected content in the root element, which declares the rdf prefix and nothing else.
// Other prefixes are therefore expected on the elements inside.
std::string Rdf(const std::string& content) {
    return "<rdf:RDF xmlns:rdf=\"" + std::string(kRdf) + "\">" + content + "</rdf:RDF>";
}

// Serialisation indents; the expectations are written without it.
std::string Unindented(const std::string& xml) {
    // Drops each line break and the spaces right after it, up to the first other character. Spaces
    // elsewhere stay, so the text "  spaced" behind its start tag survives. Expected text must not
    // hold a line break of its own, as that would vanish too.
    std::string out;
    bool lineStart = false;
    for (char c : xml) {
        if (c == '\n') {
            lineStart = true;
        } else if (!(lineStart && c == ' ')) {
            lineStart = false;
            out += c;
        }
    }
    return out;
}

// An XMP packet's graph: a root with properties of two schemas, a language
// alternative, an ordered array, a structure and a qualified value.
CGraphBuilder XmpGraph() {
    CGraphBuilder b;
    XML::CUri* dc = b.Ns("http://purl.org/dc/elements/1.1/", "dc");
    XML::CUri* xmp = b.Ns("http://ns.adobe.com/xap/1.0/", "xmp");
    XML::CUri* evt = b.Ns("http://ns.adobe.com/xap/1.0/sType/ResourceEvent#", "stEvt");
    CResource* root = b.Named("");
    // The dc and xmp properties are added in turns, title, CreatorTool, creator, so that a layout
    // with one description per schema has to regroup them and cannot simply follow the order of
    // insertion.
    CResource* title = b.Array(root, b.Name(dc, "title"), "Alt");
    b.Text(title, b.Rdf("_1"), "Titel & <mehr>", "x-default");
    b.Text(title, b.Rdf("_2"), "Titel", "de");
    b.Text(root, b.Name(xmp, "CreatorTool"), "  spaced \"tool\" ");
    CResource* creators = b.Array(root, b.Name(dc, "creator"), "Seq");
    b.Text(creators, b.Rdf("_1"), "Ann");
    b.Text(creators, b.Rdf("_2"), "Bo");
    CResource* event = b.Blank();
    root->AddProperty(b.Name(xmp, "History"), event);
    b.Text(event, b.Name(evt, "action"), "saved");
    CResource* qualified = b.Blank();
    root->AddProperty(b.Name(xmp, "Label"), qualified);
    b.Text(qualified, b.Rdf("value"), "red");
    b.Text(qualified, b.Name(evt, "when"), "now");
    return b;
}

TEST(RdfXmlGeneratorTest, XmpLayoutWritesOneDescriptionPerSchema) {
    CGraphBuilder b = XmpGraph();
    // The dc description comes first because title is the first property, and it takes creator
    // along past CreatorTool. stEvt is used only inside xmp values, so it is declared on the
    // second description and gets none of its own.
    EXPECT_EQ(Unindented(Written(*b.graph, kRdfXmlXmpLayout)),
              Rdf("<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" rdf:about=\"\">"
                  "<dc:title><rdf:Alt>"
                  "<rdf:li xml:lang=\"x-default\">Titel &amp; &lt;mehr&gt;</rdf:li>"
                  "<rdf:li xml:lang=\"de\">Titel</rdf:li>"
                  "</rdf:Alt></dc:title>"
                  "<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li>Bo</rdf:li></rdf:Seq></dc:creator>"
                  "</rdf:Description>"
                  "<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\""
                  " xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\" rdf:about=\"\">"
                  "<xmp:CreatorTool>  spaced \"tool\" </xmp:CreatorTool>"
                  "<xmp:History rdf:parseType=\"Resource\"><stEvt:action>saved</stEvt:action></xmp:History>"
                  "<xmp:Label rdf:parseType=\"Resource\"><rdf:value>red</rdf:value>"
                  "<stEvt:when>now</stEvt:when></xmp:Label>"
                  "</rdf:Description>"));
}

// One named resource with a literal under each predicate, written with
// every namespace declared on its element.
std::string WrittenWithPrefixes(const std::vector<std::pair<std::string, const char*>>& namespaces,
                                unsigned int options = kRdfXmlNamespacesOnResource) {
    CGraphBuilder b;
    CResource* a = b.Named("urn:a");
    // The local name is p in each namespace, so the predicates differ by namespace alone, and a
    // prefix bound to the wrong one would merge them.
    for (const auto& [uri, prefix] : namespaces) b.Text(a, b.Name(b.Ns(uri, prefix), "p"), "v");
    return Unindented(Written(*b.graph, options));
}

TEST(RdfXmlGeneratorTest, PrefixesTakenInScopeGetASuffix) {
    const std::string longPrefix(300, 'x');
    const struct {
        std::vector<std::pair<std::string, const char*>> namespaces;
        std::string declarations;
    } cases[] = {
        {{{"urn:x:", "x"}, {"urn:y:", "x"}}, R"( xmlns:x="urn:x:" xmlns:x_0="urn:y:")"},
        {{{"urn:x:", nullptr}, {"urn:y:", nullptr}}, R"( xmlns="urn:x:" xmlns:_0="urn:y:")"},
        {{{"urn:x:", ""}, {"urn:y:", "xmlfoo"}}, R"( xmlns="urn:x:" xmlns:_0="urn:y:")"},
        // Declared again here, rdf would rebind rdf:about.
        {{{"urn:x:", "rdf"}}, R"( xmlns:rdf_0="urn:x:")"},
        {{{"urn:x:", longPrefix.c_str()}, {"urn:y:", longPrefix.c_str()}, {"urn:z:", longPrefix.c_str()}},
         " xmlns:" + longPrefix + R"(="urn:x:" xmlns:)" + longPrefix + R"(_0="urn:y:" xmlns:)" + longPrefix +
             R"(_1="urn:z:")"},
    };
    // The first namespace to ask for a prefix keeps it and later ones get _0, _1 and so on. No
    // prefix and an empty one both ask for the default namespace, so the next in line becomes
    // plain _0. Names beginning with xml are reserved in XML, so xmlfoo is treated as no prefix.
    for (const auto& c : cases) {
        const std::string written = WrittenWithPrefixes(c.namespaces);
        // The start tag's name, <rdf:Description, is 16 characters long. The slice runs from there
        // to rdf:about and so holds just the namespace declarations.
        const std::size_t start = written.find("<rdf:Description") + 16;
        EXPECT_EQ(written.substr(start, written.find(" rdf:about") - start), c.declarations);
    }
}

TEST(RdfXmlGeneratorTest, PrefixRetriesAreBounded) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::pair<std::string, const char*>> shared;
    for (int i = 0; i < 3000; ++i) shared.emplace_back("urn:n" + std::to_string(i) + ":", "x");
    // Namespace 0 keeps x and namespace 1 gets x_0, so number 2999 gets x_2998. The limit tested
    // below is therefore not one on the size of the suffix.
    EXPECT_NE(WrittenWithPrefixes(shared).find(R"(xmlns:x_2998="urn:n2999:")"), std::string::npos);
    // The graph's own prefixes hold every suffix the writer may try.
    std::vector<std::string> prefixes{"x"};
    for (int i = 0; i < 1000; ++i) prefixes.push_back("x_" + std::to_string(i));
    // This last namespace finds x and x_0 to x_999 all taken by the 1001 before it, and the writer
    // gives up on the whole graph instead of writing a wrong binding.
    prefixes.push_back("x");
    // The entries point into the strings of prefixes, so that vector must be complete before this
    // loop; adding to it afterwards could move the strings and leave the pointers dangling.
    std::vector<std::pair<std::string, const char*>> taken;
    for (const std::string& prefix : prefixes)
        taken.emplace_back("urn:n" + std::to_string(taken.size()) + ":", prefix.c_str());
    EXPECT_EQ(WrittenWithPrefixes(taken), "(none)");
    // Both writes take under a second; retries without end would not finish.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// Where a resource that is a property's object goes, by options.
TEST(RdfXmlGeneratorTest, ObjectResourcesByOptions) {
    // The graph has one object of each sort: urn:o is named and has its own statements, the blank
    // one is typed and can only be described where it is referred to. Kind becomes a named
    // resource merely by being used as a type.
    CGraphBuilder b;
    XML::CUri* ex = b.Ns("urn:ex:", "ex");
    CResource* a = b.Named("urn:a");
    CResource* o = b.Named("urn:o");
    b.Text(o, b.Name(ex, "n"), "named");
    a->AddProperty(b.Name(ex, "named"), o);
    CResource* blank = b.Blank();
    blank->AddProperty(b.Rdf("type"), b.graph->GetResource(b.Name(ex, "Kind"), true));
    b.Text(blank, b.Name(ex, "n"), "blank");
    a->AddProperty(b.Name(ex, "blank"), blank);
    const std::string described =
        R"(<rdf:Description rdf:about="urn:o"><ex:n>named</ex:n></rdf:Description>)";
    const std::string typedBlank = R"(<ex:blank><ex:Kind><ex:n>blank</ex:n></ex:Kind></ex:blank>)";
    // With 0x0C both the typed element and parseType would fit the blank object, and the typed
    // element wins. Adding 0x10, as in 0x1C, turns that round: parseType is used and the type is
    // written as an ordinary property.
    const struct {
        unsigned int options;
        std::string a;
    } cases[] = {
        {0x00, R"(<ex:named><rdf:Description rdf:about="urn:o"/></ex:named>)"
               R"(<ex:blank><rdf:Description><rdf:type><rdf:Description rdf:about="urn:ex:Kind"/></rdf:type>)"
               R"(<ex:n>blank</ex:n></rdf:Description></ex:blank>)"},
        {0x01, R"(<ex:named rdf:resource="urn:o"/><ex:blank><rdf:Description>)"
               R"(<rdf:type rdf:resource="urn:ex:Kind"/><ex:n>blank</ex:n></rdf:Description></ex:blank>)"},
        // parseType "Resource" cannot name the object: it is referred to.
        {0x04, R"(<ex:named rdf:resource="urn:o"/><ex:blank rdf:parseType="Resource">)"
               R"(<rdf:type rdf:resource="urn:ex:Kind"/><ex:n>blank</ex:n></ex:blank>)"},
        {0x08, R"(<ex:named><rdf:Description rdf:about="urn:o"/></ex:named>)" + typedBlank},
        {0x0C, R"(<ex:named rdf:resource="urn:o"/>)" + typedBlank},
        {0x1C, R"(<ex:named rdf:resource="urn:o"/><ex:blank rdf:parseType="Resource">)"
               R"(<rdf:type rdf:resource="urn:ex:Kind"/><ex:n>blank</ex:n></ex:blank>)"},
    };
    for (const auto& c : cases) {
        // Named resources follow in the order they entered the graph: urn:a, urn:o, then Kind,
        // which has no properties and gives an empty element. This part is the same for each
        // option word, since the options change only how objects are written.
        const std::string expected = R"(<rdf:Description rdf:about="urn:a">)" + c.a + "</rdf:Description>" +
                                     described + R"(<rdf:Description rdf:about="urn:ex:Kind"/>)";
        std::string written = Unindented(Written(*b.graph, c.options));
        // Where ex is declared moves with the options and is not the subject here, so each
        // declaration is cut out. The erased length, 19, is that of the searched text including
        // its leading space.
        for (std::size_t at; (at = written.find(R"( xmlns:ex="urn:ex:")")) != std::string::npos;)
            written.erase(at, 19);
        EXPECT_EQ(written, Rdf(expected)) << "options " << c.options;
    }
}

// Property attributes take the literals that read back unchanged from an
// attribute in every reader; container items are numbered rdf:li until a gap.
TEST(RdfXmlGeneratorTest, PropertyAttributesAndContainerItems) {
    CGraphBuilder b;
    XML::CUri* ex = b.Ns("urn:ex:", "ex");
    XML::CUri* bare = b.Ns("urn:bare:", nullptr);
    CResource* a = b.Named("urn:a");
    // Only this literal becomes an attribute. An element cannot carry ex:twice two times, an
    // attribute has no room for a language or datatype of its own, a tab in one may be read as a
    // space, a name without prefix has no namespace there, and rdf:type as an attribute would be
    // read as a URI.
    b.Text(a, b.Name(ex, "one"), "single");
    b.Text(a, b.Name(ex, "twice"), "1");
    b.Text(a, b.Name(ex, "twice"), "2");
    b.Text(a, b.Name(ex, "en"), "hello", "en");
    b.Text(a, b.Name(ex, "padded"), " padded");
    b.Text(a, b.Name(ex, "tab"), "a\tb");
    b.Text(a, b.Name(bare, "p"), "no prefix");
    b.Text(a, b.Rdf("type"), "literal");
    b.Typed(a, b.Name(ex, "typed"), "7", "urn:int");
    CResource* bag = b.Array(a, b.Name(ex, "bag"), "Bag");
    // A reader numbers rdf:li by counting them from 1. _1 matches the count and becomes rdf:li;
    // the next would be read as _2, so _3 keeps its number, and so does _4, because the count
    // still stands at 2.
    for (const char* item : {"_1", "_3", "_4"}) b.Text(bag, b.Rdf(item), item);
    EXPECT_EQ(Unindented(Written(*b.graph, kRdfXmlPropertyAttributes | kRdfXmlTypedNodes)),
              Rdf(R"(<rdf:Description xmlns:ex="urn:ex:" rdf:about="urn:a" ex:one="single">)"
                  R"(<ex:twice>1</ex:twice><ex:twice>2</ex:twice><ex:en xml:lang="en">hello</ex:en>)"
                  "<ex:padded> padded</ex:padded><ex:tab>a\tb</ex:tab>"
                  R"(<p xmlns="urn:bare:">no prefix</p><rdf:type>literal</rdf:type>)"
                  R"(<ex:typed rdf:datatype="urn:int">7</ex:typed><ex:bag><rdf:Bag>)"
                  "<rdf:li>_1</rdf:li><rdf:_3>_3</rdf:_3><rdf:_4>_4</rdf:_4></rdf:Bag></ex:bag>"
                  "</rdf:Description>"
                  R"(<rdf:Description rdf:about="http://www.w3.org/1999/02/22-rdf-syntax-ns#Bag"/>)"));
}

TEST(RdfXmlGeneratorTest, GraphsRdfXmlCannotExpressGiveNothing) {
    CGraphBuilder b;
    XML::CUri* ex = b.Ns("urn:ex:", "ex");
    b.Text(b.Named("urn:a"), b.Name(ex, "p"), "v");
    ZAZ::CObjectPtr<XML::CDocument> invalid(new XML::CDocument(static_cast<void*>(nullptr)));
    EXPECT_EQ(CXmlGenerator().GenerateXml(*b.graph, invalid, 0), nullptr);
    EXPECT_EQ(CXmlGenerator().GenerateXml(*b.graph, nullptr, 0), nullptr);

    CGraphBuilder unsplit;
    // This predicate is made from its whole text, so nothing says where its local name begins, and
    // no element name can be formed. The next graph has the opposite gap: a local name, but no
    // namespace to declare for it.
    unsplit.Text(unsplit.Named("urn:a"), unsplit.graph->UriRefFromString(Wide("urn:ex:p")), "v");
    EXPECT_EQ(Written(*unsplit.graph, 0), "(none)");
    EXPECT_EQ(Written(*unsplit.graph, kRdfXmlXmpLayout), "(none)");
    CGraphBuilder noNamespace;
    noNamespace.Text(noNamespace.Named("urn:a"), noNamespace.Name(nullptr, "p"), "v");
    EXPECT_EQ(Written(*noNamespace.graph, 0), "(none)");

    // Blank nodes in a cycle would nest without end.
    CGraphBuilder cycle;
    XML::CUri* next = cycle.Name(cycle.Ns("urn:ex:", "ex"), "next");
    CResource* first = cycle.Blank();
    CResource* second = cycle.Blank();
    cycle.Named("urn:a")->AddProperty(next, first);
    first->AddProperty(next, second);
    // This closes the ring first, second, first. Blank nodes are written inside the property that
    // refers to them, so neither of the two could ever be finished, in whichever of the three
    // forms they are nested.
    second->AddProperty(next, first);
    for (unsigned int options : {0x00u, 0x04u, 0xCCu}) EXPECT_EQ(Written(*cycle.graph, options), "(none)");
}

// Statements of every shape the writer has to place: typed nodes, references
// between named resources and to themselves, languages among property
// attributes, repeated predicates, typed and empty literals, text that needs
// escaping, containers with a gap, nested blank nodes, a blank node nobody
// refers to, namespaces without prefix, sharing a prefix, with long prefixes
// and with a reserved one.
CGraphBuilder MixedGraph() {
    CGraphBuilder b;
    XML::CUri* ex = b.Ns("http://example.invalid/ex#", "ex");
    // Two namespaces ask for ex here, two have no prefix and two share a long one, so the writer
    // must invent names in each of these ways within one document.
    XML::CUri* other = b.Ns("http://example.invalid/other/", "ex");
    XML::CUri* bare = b.Ns("urn:bare:", nullptr);
    XML::CUri* bare2 = b.Ns("urn:bare2:", nullptr);
    const std::string longPrefix(150, 'p');
    XML::CUri* long1 = b.Ns("urn:long1:", longPrefix.c_str());
    XML::CUri* long2 = b.Ns("urn:long2:", longPrefix.c_str());
    XML::CUri* reserved = b.Ns("urn:reserved:", "xmlish");
    CResource* a = b.Named("http://example.invalid/a");
    CResource* c = b.Named("http://example.invalid/c");
    a->AddProperty(b.Rdf("type"), b.graph->GetResource(b.Name(ex, "Thing"), true));
    a->AddProperty(b.Name(ex, "self"), a);
    a->AddProperty(b.Name(ex, "knows"), c);
    a->AddProperty(b.Name(other, "alsoThing"), b.graph->GetResource(b.Name(ex, "Thing"), true));
    b.Text(a, b.Name(ex, "note"), "hello", "en");
    b.Text(a, b.Name(ex, "note2"), "hallo", "de");
    b.Text(a, b.Name(ex, "plain"), "no language");
    b.Text(a, b.Name(ex, "dup"), "1");
    b.Text(a, b.Name(ex, "dup"), "2");
    b.Typed(a, b.Name(other, "count"), "42", "http://www.w3.org/2001/XMLSchema#integer");
    b.Text(a, b.Name(other, "empty"), "");
    // The carriage return has to be written as a character reference, since an XML parser turns a
    // raw one into a line feed. The sequence ]]> may not stand unescaped in text, and the bytes
    // given in hex are two characters in UTF-8.
    b.Text(a, b.Name(other, "escaped"), "a&b<c>\"d\" 'e'\n\tend \xC3\xBC \xE2\x82\xAC\r]]>");
    CResource* seq = b.Array(a, b.Name(ex, "list"), "Seq");
    b.Text(seq, b.Rdf("_1"), "one");
    b.Text(seq, b.Rdf("_3"), "three");
    CResource* item = b.Blank();
    seq->AddProperty(b.Rdf("_4"), item);
    b.Text(item, b.Name(ex, "inner"), "four", "fr");
    CResource* deep = b.Blank();
    a->AddProperty(b.Name(ex, "deep"), deep);
    CResource* deeper = b.Blank();
    deep->AddProperty(b.Name(other, "deeper"), deeper);
    b.Text(deeper, b.Name(ex, "value"), "v");
    b.Text(a, b.Name(bare, "p"), "bare 1");
    b.Text(a, b.Name(bare2, "q"), "bare 2");
    b.Text(a, b.Name(long1, "p"), "long 1");
    b.Text(a, b.Name(long2, "p"), "long 2");
    b.Text(a, b.Name(reserved, "p"), "reserved");
    b.Text(c, b.Name(ex, "name"), "C");
    // A literal type cannot become an element name, so c must stay a plain description even when
    // typed nodes are asked for.
    b.Text(c, b.Rdf("type"), "a literal type");
    b.Named("http://example.invalid/typed-only")
        ->AddProperty(b.Rdf("type"), b.graph->GetResource(b.Name(ex, "Other"), true));
    // No property refers to this node, so there is no place to nest it; it has to be written at
    // the top level or its statement is lost.
    b.Text(b.Blank(), b.Name(ex, "orphan"), "nobody refers to me");
    return b;
}

// Every option word of interest: none, each abbreviation alone, the XMP
// layout, all of them, and a few mixtures.
constexpr unsigned int kOptionWords[] = {0x00, 0x01, 0x02, 0x04, 0x08, 0x1C, 0x20,
                                         0x40, 0x80, 0xCC, 0xFF, 0x6A, 0xA3, 0x5E};

// The graph's statements with the empty URI (the packet's own) resolved
// against the base the packet is read with.
std::string SourceNTriples(const CGraph& graph) {
    std::string text = Testing::NTriples(graph);
    // The search goes on from the replaced spot and ends because the inserted URI is not empty.
    // The replacement works on plain text, so no literal of these graphs may contain the two
    // characters <> side by side.
    for (std::size_t at = text.find("<>"); at != std::string::npos; at = text.find("<>", at))
        text.replace(at, 2, "<" + std::string(kBase) + ">");
    return text;
}

// Runs data/rdf/reread.py on the manifest's lines; skips the test when
// rapper or rdflib is missing.
void ExpectReadBack(const std::string& manifest) {
    // The manifest goes through a file, as it is too long for a command line to carry comfortably.
    // Error output is joined to the report so that a failing script shows its message in the
    // test's result.
    const std::string command = "/usr/bin/python3 '" + CVRN_TEST_DATA_DIR + "/rdf/reread.py' '" +
                                Testing::WriteTempFile("reread.txt", manifest) + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) report.append(buffer, n);
    const int status = pclose(pipe);
    // Exit status 77 means a tool is missing. The skip leaves only this function, not the calling
    // test, so callers make this call their last step.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "raptor2-utils or python3-rdflib missing";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
}

// One line holds the reference graph, the file to compare with it and the base, parted by tabs, so
// a path must not contain a tab or a line break.
std::string ManifestLine(const std::string& source, const std::string& packet) {
    return source + "\t" + packet + "\t" + kBase + "\n";
}

TEST(RdfXmlGeneratorTest, WrittenGraphsReadBackInRapperAndRdflib) {
    std::string manifest;
    const std::pair<const char*, CGraphBuilder> graphs[] = {{"xmp", XmpGraph()}, {"mixed", MixedGraph()}};
    for (const auto& [name, builder] : graphs) {
        const std::string source =
            Testing::WriteTempFile(std::string(name) + ".nt", SourceNTriples(*builder.graph));
        // The 14 option words for each of the two graphs give 28 packets, all compared with the
        // same source file of their graph. The option word is part of the file name, since
        // otherwise a later packet would overwrite an earlier one before the script reads it.
        for (unsigned int options : kOptionWords) {
            const std::string written = Written(*builder.graph, options, true);
            ASSERT_NE(written, "(none)") << name << " options " << options;
            manifest += ManifestLine(
                source,
                Testing::WriteTempFile(std::string(name) + "-" + std::to_string(options) + ".rdf", written));
        }
    }
    ExpectReadBack(manifest);
}

// Every packet of the fixture set, read, written and read again by the
// library's reader, by rapper and by rdflib, gives the graph rapper reads
// from the packet itself (data/rdf/packets/<packet>.nt).
TEST(RdfXmlGeneratorTest, FixturePacketsSurviveReadWriteRead) {
    std::string manifest;
    for (const auto& [file, reference] : Testing::FixturePackets()) {
        SCOPED_TRACE(file.filename().string());
        const auto document = Testing::ParseDocument(Testing::ReadFile(file), kBase, nullptr);
        // A packet may have rdf:RDF inside a wrapper element, so it is searched for. The written
        // documents below have it as their root, and the document element is enough.
        const ZAZ::CObjectPtr<CGraph> graph =
            CXmlParser().ParseXml(*Testing::RdfElement(*document), ~0u, nullptr);
        for (unsigned int options : {0xCCu, 0x00u, 0xFFu, 0x23u}) {
            const std::string name = file.stem().string() + "-" + std::to_string(options);
            const std::string written = Written(*graph, options, true);
            ASSERT_NE(written, "(none)") << options;
            manifest += ManifestLine(reference, Testing::WriteTempFile(name + ".rdf", written));
            const auto again = Testing::ParseDocument(written, kBase, nullptr);
            const ZAZ::CObjectPtr<CGraph> reread =
                CXmlParser().ParseXml(*again->GetDocumentElement(), ~0u, nullptr);
            EXPECT_TRUE(reread->IsFaithful()) << options;
            // Each option word adds two lines against the same reference: the written packet, for
            // the outside readers, and the statements the library's own reader got from it. A
            // mismatch in just one of them tells the writer's side from the reader's.
            manifest +=
                ManifestLine(reference, Testing::WriteTempFile(name + ".nt", Testing::NTriples(*reread)));
        }
    }
    ExpectReadBack(manifest);
}

}  // namespace
}  // namespace RDF
