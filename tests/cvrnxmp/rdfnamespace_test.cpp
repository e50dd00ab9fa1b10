/*
 * Checks the pool that remembers, for a URI joined from a namespace and a local name, where the
 * two parts meet, and which prefix a namespace has. URIs are shared objects, one for each text, so
 * the tests compare pointers. The fixture puts a namespace pool on top of a URI pool, so that a
 * URI made through one can be looked up through the other.
 */
#include "cvrnxmp/rdfnamespace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../cvrnxml/xmltest_support.h"

namespace RDF {
namespace {

using XML::Testing::Narrow;
using XML::Testing::Wide;

class RdfNamespacePoolTest : public testing::Test {
protected:
    ZAZ::CObjectPtr<XML::CUriPool> uris{new XML::CUriPool};
    // Members are initialised in the order of their declaration, so uris has to stand before pool,
    // which is built from it.
    ZAZ::CObjectPtr<CUriNamespacePool> pool{new CUriNamespacePool(uris)};
};

TEST_F(RdfNamespacePoolTest, RecordsTheSplitOfJoinedNames) {
    XML::CUri* dc = pool->UriRefFromString(Wide("http://purl.org/dc/elements/1.1/"));
    XML::CUri* title = pool->UriRefFromNsLocalName(dc, Wide("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title, uris->UriFromString(Wide("http://purl.org/dc/elements/1.1/title")));
    EXPECT_EQ(pool->UriRefFromNsLocalName(dc, Wide("title")), title);
    EXPECT_EQ(Narrow(pool->GetLocalName(title)), "title");
    EXPECT_EQ(pool->GetNamespace(title), dc);
    EXPECT_EQ(pool->GetNamespace(dc), nullptr);
    EXPECT_EQ(pool->UriRefFromNsLocalName(dc, nullptr), nullptr);
    // GetNamespace is null both for a bare name and for a URI without a split; GetLocalName tells
    // them apart, being null for the latter.
    XML::CUri* bare = pool->UriRefFromNsLocalName(nullptr, Wide("bare"));
    EXPECT_EQ(Narrow(bare->GetString()), "bare");
    EXPECT_EQ(pool->GetNamespace(bare), nullptr);
    EXPECT_EQ(Narrow(pool->GetLocalName(bare)), "bare");
}

TEST_F(RdfNamespacePoolTest, OneTextHasOneSplit) {
    XML::CUri* ab = pool->UriRefFromString(Wide("a:b"));
    XML::CUri* a = pool->UriRefFromString(Wide("a:"));
    XML::CUri* abc = pool->UriRefFromNsLocalName(ab, Wide("c"));
    ASSERT_NE(abc, nullptr);
    // Joining a: and bc spells a:bc, which already has the split a:b and c, so this one is refused
    // instead of replacing the first.
    EXPECT_EQ(pool->UriRefFromNsLocalName(a, Wide("bc")), nullptr);
    // A URI first made from its text gets its split on the first join.
    XML::CUri* plain = pool->UriRefFromString(Wide("urn:x:y"));
    EXPECT_EQ(pool->GetLocalName(plain), nullptr);
    EXPECT_EQ(pool->UriRefFromNsLocalName(pool->UriRefFromString(Wide("urn:x:")), Wide("y")), plain);
    EXPECT_EQ(Narrow(pool->GetLocalName(plain)), "y");
}

TEST_F(RdfNamespacePoolTest, LongNamesKeepTheirSplit) {
    const std::string longName(300, 'n');
    XML::CUri* ns = pool->UriRefFromString(Wide("http://example.invalid/ns#"));
    XML::CUri* first = pool->UriRefFromNsLocalName(ns, Wide(longName));
    // The names differ in their 301st character alone, so cutting long names short would give one
    // URI for both.
    XML::CUri* second = pool->UriRefFromNsLocalName(ns, Wide(longName + "x"));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first, ns);
    EXPECT_EQ(Narrow(pool->GetLocalName(second)), longName + "x");
}

TEST_F(RdfNamespacePoolTest, PrefixesKeepTheOrderOfTheirFirstSetting) {
    XML::CUri* x = pool->UriRefFromString(Wide("urn:x"));
    XML::CUri* y = pool->UriRefFromString(Wide("urn:y"));
    pool->SetPrefix(x, Wide("a"));
    pool->SetPrefix(y, Wide(""));
    pool->SetPrefix(x, Wide("b"));
    // Neither of these two calls changes anything: a null namespace gets no entry, and a null
    // prefix leaves y its empty one.
    pool->SetPrefix(nullptr, Wide("c"));
    pool->SetPrefix(y, nullptr);
    EXPECT_EQ(Narrow(pool->GetPrefix(x)), "b");
    EXPECT_EQ(Narrow(pool->GetPrefix(y)), "");
    std::vector<XML::CUri*> order;
    for (int i = pool->GetNamespaceBegin(); i != pool->GetNamespaceEnd(); i = pool->GetNamespaceNext(i))
        order.push_back(pool->GetNamespaceValue(i));
    EXPECT_EQ(order, (std::vector<XML::CUri*>{x, y}));
    EXPECT_EQ(pool->GetNamespaceValue(99), nullptr);
    // An empty prefix is a setting, a missing one is null: y and urn:z must answer differently.
    EXPECT_EQ(pool->GetPrefix(pool->UriRefFromString(Wide("urn:z"))), nullptr);
}

TEST(RdfNamespacePoolOwnPoolTest, MakesItsOwnUriPoolWithoutOne) {
    ZAZ::CObjectPtr<CUriNamespacePool> pool(new CUriNamespacePool(nullptr));
    ASSERT_NE(pool->GetUriPool(), nullptr);
    EXPECT_EQ(pool->UriRefFromString(Wide("urn:q")), pool->GetUriPool()->UriFromString(Wide("urn:q")));
}

}  // namespace
}  // namespace RDF
