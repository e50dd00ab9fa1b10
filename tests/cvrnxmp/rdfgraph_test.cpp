/*
 * These tests build small RDF graphs through the graph object and check what it hands back:
 * resources, properties, literals and their order. The graph makes the nodes; properties then tie
 * a resource to an object under a predicate URI. Much is compared by address, since one URI object
 * stands for one name and one named resource. Lists are walked by index with begin, next and end
 * calls, and an index without an entry gives null. The last test prints a graph as N-Triples and
 * has an outside checker compare it with altered copies.
 */
#include "cvrnxmp/rdfgraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rdftest_support.h"

namespace RDF {
namespace {

using XML::Testing::Narrow;
using XML::Testing::Wide;

// The members initialize in the order of their declaration: graph must stay first because the URIs
// are made through it, and dc and xmp must precede the names built on them.
class RdfGraphTest : public testing::Test {
protected:
    // The cast gives the null pointer a type, which settles the constructor overload.
    ZAZ::CObjectPtr<CGraph> graph{new CGraph(static_cast<XML::CUriPool*>(nullptr), nullptr)};
    XML::CUri* dc = graph->UriRefFromString(Wide("http://purl.org/dc/elements/1.1/"));
    XML::CUri* xmp = graph->UriRefFromString(Wide("http://ns.adobe.com/xap/1.0/"));
    XML::CUri* title = graph->UriRefFromNsLocalName(dc, Wide("title"));
    XML::CUri* creator = graph->UriRefFromNsLocalName(dc, Wide("creator"));
    XML::CUri* tool = graph->UriRefFromNsLocalName(xmp, Wide("CreatorTool"));
    XML::CUri* about = graph->UriRefFromString(Wide("http://example.invalid/doc"));

    // Adds a literal without a language and returns the new property, or null when the resource
    // refuses it.
    CProperty* AddText(CResource* resource, XML::CUri* predicate, const char* text) {
        return resource->AddProperty(predicate, graph->CreatePlainLiteral(Wide(text), nullptr));
    }
    // Collects through the index calls instead of counting up, because the lost list can have gaps
    // that the next call steps over.
    std::vector<CResource*> Lost() const {
        std::vector<CResource*> lost;
        for (int i = graph->GetLostResourceBegin(); i != graph->GetLostResourceEnd();
             i = graph->GetLostResourceNext(i))
            lost.push_back(graph->GetLostResourceValue(i));
        return lost;
    }
};

TEST_F(RdfGraphTest, NamedResourcesAreOnePerUriObject) {
    EXPECT_EQ(Narrow(graph->GetRdfNamespace()->GetString()), "http://www.w3.org/1999/02/22-rdf-syntax-ns#");
    // With false the call only looks up: it gives null, and the count on the next line shows that
    // nothing was made.
    EXPECT_EQ(graph->GetResource(about, false), nullptr);
    EXPECT_EQ(graph->GetResourceEnd(), 0);
    CResource* resource = graph->GetResource(about, true);
    ASSERT_NE(resource, nullptr);
    EXPECT_TRUE(resource->IsValid());
    EXPECT_EQ(graph->GetResource(about, true), resource);
    EXPECT_EQ(graph->GetResource(about, false), resource);
    EXPECT_EQ(graph->GetResourceEnd(), 1);
    EXPECT_EQ(graph->GetResourceValue(0), resource);
    EXPECT_EQ(graph->GetResourceValue(1), nullptr);
    EXPECT_EQ(graph->GetResourceValue(-1), nullptr);
    // A null URI names no resource, so a mere lookup finds nothing and makes no anonymous one.
    EXPECT_EQ(graph->GetResource(nullptr, false), nullptr);
    EXPECT_EQ(graph->GetAnonResourceEnd(), 0);
}

TEST_F(RdfGraphTest, AnonymousResourcesStayLostUntilSomePropertyTakesThem) {
    // A null URI together with true makes a new anonymous resource on each call, so these are
    // three different objects.
    CResource* first = graph->GetResource(nullptr, true);
    CResource* second = graph->GetResource(nullptr, true);
    CResource* third = graph->GetResource(nullptr, true);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->IsValid());  // anonymous
    EXPECT_EQ(graph->GetAnonResourceEnd(), 3);
    // No property has them as its object yet, so they are listed as lost, in the order of their
    // making.
    EXPECT_EQ(Lost(), (std::vector<CResource*>{first, second, third}));

    CResource* subject = graph->GetResource(about, true);
    ASSERT_NE(subject->AddProperty(creator, second), nullptr);
    EXPECT_EQ(Lost(), (std::vector<CResource*>{first, third}));
    // The entry of the second resource became a gap: the third keeps its index 2 instead of moving
    // down to 1.
    EXPECT_EQ(graph->GetLostResourceValue(1), nullptr);
    // A property without predicate changes nothing.
    EXPECT_EQ(subject->AddProperty(nullptr, first), nullptr);
    // A null object is refused like a null predicate: the property count stays 1 and the first
    // resource stays lost.
    EXPECT_EQ(subject->AddProperty(title, nullptr), nullptr);
    EXPECT_EQ(subject->GetPropertyNumber(), 1);
    EXPECT_EQ(Lost(), (std::vector<CResource*>{first, third}));
    // Removing the property does not make its object lost again.
    ZAZ::CObjectPtr<CProperty> removed = subject->RemoveProperty(0);
    // The counted pointer keeps the property alive after it has left the resource, so its object
    // can still be read.
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->GetObject(), second);
    EXPECT_EQ(subject->RemoveProperty(0), nullptr);
    EXPECT_EQ(Lost(), (std::vector<CResource*>{first, third}));
    // Neither leaving the lost list nor losing its property takes the resource out of the
    // anonymous list or changes its index.
    EXPECT_EQ(graph->GetAnonResourceValue(1), second);
}

// Tens of thousands of anonymous resources taken as objects in the reverse
// order of their making: a search of the lost list per property would be
// quadratic here.
TEST_F(RdfGraphTest, ManyAnonymousResourcesLeaveTheLostListCheaply) {
    // Searching from the front for the last entry each time would take about 60000 * 60000 / 2, or
    // 1.8 billion, steps. No time is measured here; such a search would show as a slow test.
    constexpr int kCount = 60000;
    for (int i = 0; i < kCount; ++i) graph->GetResource(nullptr, true);
    CResource* subject = graph->GetResource(about, true);
    // Stops at 1, so that exactly the resource at index 0 is still lost.
    for (int i = kCount - 1; i >= 1; --i) subject->AddProperty(creator, graph->GetAnonResourceValue(i));
    EXPECT_EQ(Lost(), std::vector<CResource*>{graph->GetAnonResourceValue(0)});
}

TEST_F(RdfGraphTest, PropertiesKeepTheirOrderAndNamespaces) {
    CResource* resource = graph->GetResource(about, true);
    XML::CUri* bare = graph->UriRefFromString(Wide("urn:bare"));
    AddText(resource, title, "a");
    AddText(resource, tool, "b");
    AddText(resource, creator, "c");
    AddText(resource, title, "d");
    AddText(resource, bare, "e");
    std::vector<XML::CUri*> namespaces;
    for (int i = resource->GetNamespaceBegin(); i != resource->GetNamespaceEnd();
         i = resource->GetNamespaceNext(i))
        namespaces.push_back(resource->GetNamespaceValue(i));
    // Each namespace is listed once, in the order of its first use: dc comes from title and is not
    // repeated for creator. The predicate made from a bare string has no namespace and is listed
    // as null.
    EXPECT_EQ(namespaces, (std::vector<XML::CUri*>{dc, xmp, nullptr}));

    // Joins the literal texts of one namespace in property order. For dc these are the properties
    // 0, 2 and 3, giving "acd", so the walk must step over those of other namespaces.
    auto byNamespace = [&](XML::CUri* ns) {
        std::string texts;
        for (int i = resource->GetPropertyBeginByNamespace(ns); i != resource->GetPropertyEnd();
             i = resource->GetPropertyNextByNamespace(i, ns))
            texts +=
                Narrow(dynamic_cast<CLiteral*>(resource->GetPropertyValue(i)->GetObject())->GetContent());
        return texts;
    };
    EXPECT_EQ(byNamespace(dc), "acd");
    EXPECT_EQ(byNamespace(xmp), "b");
    EXPECT_EQ(byNamespace(nullptr), "e");
    // The title predicate occurs at 0 and 3, and the first one is found. A predicate that is not
    // used, or null, gives the end index.
    EXPECT_EQ(resource->GetPropertyBeginByPredicate(title), 0);
    EXPECT_EQ(resource->GetPropertyBeginByPredicate(creator), 2);
    EXPECT_EQ(resource->GetPropertyBeginByPredicate(about), resource->GetPropertyEnd());
    EXPECT_EQ(resource->GetPropertyBeginByPredicate(nullptr), resource->GetPropertyEnd());
    EXPECT_EQ(resource->GetPropertyValue(5), nullptr);

    CProperty* first = resource->GetPropertyValue(0);
    CTypedLiteral* typed = graph->CreateTypedLiteral(Wide("1"), about);
    // Replaces the literal "a" in the existing property and returns the object now set.
    EXPECT_EQ(first->_SetObject(typed), typed);
    EXPECT_EQ(first->GetObject(), typed);
    EXPECT_EQ(typed->GetType(), about);
}

TEST_F(RdfGraphTest, LiteralsCopyTheirTexts) {
    // An empty language is present and a null one absent. The two do not match each other in
    // _HasLang, and _HasContent draws the same line for content.
    ZAZ::CObjectPtr<CPlainLiteral> empty(graph->CreatePlainLiteral(Wide("text"), Wide("")));
    ZAZ::CObjectPtr<CPlainLiteral> none(graph->CreatePlainLiteral(Wide("text"), nullptr));
    ZAZ::CObjectPtr<CPlainLiteral> absent(graph->CreatePlainLiteral(nullptr, Wide("de")));
    EXPECT_EQ(Narrow(empty->GetLang()), "");
    EXPECT_TRUE(empty->_HasLang(Wide("")));
    EXPECT_EQ(none->GetLang(), nullptr);
    EXPECT_TRUE(none->_HasLang(nullptr));
    EXPECT_FALSE(none->_HasLang(Wide("")));
    // A literal without content is invalid, though it can still be asked about its content.
    EXPECT_FALSE(absent->IsValid());
    EXPECT_TRUE(absent->_HasContent(nullptr));
    EXPECT_FALSE(absent->_HasContent(Wide("")));
    EXPECT_TRUE(none->_HasContent(Wide("text")));
    EXPECT_EQ(absent->_GetContent(nullptr, 0), 0u);

    unsigned short buffer[10];
    // Filled with a visible character, so that units the copy did not touch can be told from zeros
    // it wrote.
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    // Three units hold "tex" with no room for a terminator; the fourth keeps its 'x', so nothing
    // is written beyond the given size.
    EXPECT_EQ(none->_GetContent(buffer, 3), 3u);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buffer), 4), u"texx");
    // With enough room the count includes the terminator, 4 + 1.
    EXPECT_EQ(none->_GetContent(buffer, 10), 5u);
    // The units behind the terminator are zero too, not the 'x' from before: the rest of the given
    // size is cleared. The expected string needs its length of 10 spelled out, as it contains
    // zeros.
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buffer), 10),
              std::u16string(u"text\0\0\0\0\0\0", 10));
    // An empty text still writes its terminator and counts 1, whereas a null buffer gives 0
    // whatever size is named.
    EXPECT_EQ(empty->_GetLang(buffer, 10), 1u);
    EXPECT_EQ(empty->_GetContent(nullptr, 10), 0u);
}

TEST_F(RdfGraphTest, VisitorsReachEachNodeClass) {
    struct CCounter : IVisitor {
        std::string seen;
        void Visit(CGraph&) override { seen += "G"; }
        void Visit(CPlainLiteral&) override { seen += "P"; }
        void Visit(CTypedLiteral&) override { seen += "T"; }
        void Visit(CProperty&) override { seen += "p"; }
        void Visit(CResource&) override { seen += "R"; }
    } counter;
    CResource* resource = graph->GetResource(about, true);
    CProperty* property = AddText(resource, title, "a");
    // Accept calls the visit for the node itself and does not descend: the graph adds just "G"
    // although it already holds a resource and a property.
    graph->Accept(counter);
    resource->Accept(counter);
    property->Accept(counter);
    property->GetObject()->Accept(counter);
    // The temporary pointer holds the literal until the statement ends, long enough for the visit.
    ZAZ::CObjectPtr<CTypedLiteral>(graph->CreateTypedLiteral(Wide("1"), about))->Accept(counter);
    EXPECT_EQ(counter.seen, "GRpPT");
}

// The printing helper the reader and writer tests compare with, and the
// isomorphism check behind them: blank node labels do not matter, a changed
// literal does.
TEST_F(RdfGraphTest, PrintsNTriplesThatCompareUpToBlankNodes) {
    CResource* resource = graph->GetResource(about, true);
    CResource* seq = graph->GetResource(nullptr, true);
    resource->AddProperty(creator, seq);
    seq->AddProperty(graph->UriRefFromNsLocalName(graph->GetRdfNamespace(), Wide("_1")),
                     graph->CreatePlainLiteral(Wide("say \"hi\"\n\\"), Wide("en")));
    seq->AddProperty(title, graph->CreateTypedLiteral(Wide("x"), tool));
    const std::string printed = Testing::NTriples(*graph);
    EXPECT_EQ(
        printed,
        "<http://example.invalid/doc> <http://purl.org/dc/elements/1.1/creator> _:b0 .\n"
        "_:b0 <http://www.w3.org/1999/02/22-rdf-syntax-ns#_1> \"say \\\"hi\\\"\\n\\\\\"@en .\n"
        "_:b0 <http://purl.org/dc/elements/1.1/title> \"x\"^^<http://ns.adobe.com/xap/1.0/CreatorTool> .\n");

    std::string relabelled = printed, changed = printed;
    // The new label must not contain the old one, or this loop would find it again and not end.
    // The label is replaced in each of the three triples, so they still meet in one blank node.
    for (std::size_t at; (at = relabelled.find("_:b0")) != std::string::npos;)
        relabelled.replace(at, 4, "_:z");
    // Replaces the three characters "x" with its quotes, which keeps the line valid N-Triples and
    // alters the typed literal alone.
    changed.replace(changed.find("\"x\""), 3, "\"y\"");
    const std::string path = Testing::WriteTempFile("graph.nt", printed);
    const auto same = Testing::Isomorphic(path, Testing::WriteTempFile("relabelled.nt", relabelled));
    // The comparison needs an outside tool. Without it the rest is skipped, but the printed text
    // has been checked by then.
    if (same.verdict == Testing::TIsomorphism::eUnavailable)
        GTEST_SKIP() << "python3-rdflib is not installed";
    EXPECT_EQ(same.verdict, Testing::TIsomorphism::eSame) << same.report;
    const auto different = Testing::Isomorphic(path, Testing::WriteTempFile("changed.nt", changed));
    EXPECT_EQ(different.verdict, Testing::TIsomorphism::eDifferent);
    // The report has to show the changed literal, so that a failing comparison elsewhere tells
    // what differs.
    EXPECT_NE(different.report.find("\"y\""), std::string::npos) << different.report;
}

}  // namespace
}  // namespace RDF
