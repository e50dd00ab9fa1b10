/*
 * These tests cover splitting a URI into components, composing one from components, interning in a
 * pool, removing dot segments and resolving a reference against a base. Resolving builds on the
 * others: the fixture interns both texts in one pool, and the pool answers with an interned URI.
 * Tables of input and expected text carry most of the cases, the last one read from a data file.
 * Two distinctions run through them: an absent component is a null pointer while a present one may
 * be empty, and equal text in one pool means the same object.
 */
#include "cvrnxml/xmluri.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "xmltest_support.h"

namespace XML {
namespace {

using Testing::Narrow;
using Testing::Wide;
using Testing::WideText;

// Absent components print as "-", so absent and empty stay apart.
std::string Component(const unsigned short* text) {
    // Without this mapping a null would print as "(null)" from Narrow; "-" keeps the tables short.
    return text != nullptr ? Narrow(text) : "-";
}

TEST(XmlUriTest, ParsesComponentsKeepingAbsentAndEmptyApart) {
    struct Case {
        const char* text;
        const char *scheme, *authority, *path, *query, *fragment;
    };
    // The path is the one component that is never absent, only empty. A colon after a slash starts
    // no scheme ("a/b:c"), while a leading colon gives an empty one (":abc"). The fragment begins
    // at the first '#' and keeps later ones, so "#f#g" gives "f#g". Letter case and percent
    // escapes stay as written.
    const Case cases[] = {
        {"urn:x:y", "urn", "-", "x:y", "-", "-"}, {"a/b:c", "-", "-", "a/b:c", "-", "-"},
        {"#f", "-", "-", "", "-", "f"},           {"s:", "s", "-", "", "-", "-"},
        {"//h", "-", "h", "", "-", "-"},          {"s://h/p?q#f#g", "s", "h", "/p", "q", "f#g"},
        {":abc", "", "-", "abc", "-", "-"},       {"", "-", "-", "", "-", "-"},
        {"s://?#", "s", "", "", "", ""},          {"HTTP://A/%7e", "HTTP", "A", "/%7e", "-", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ZAZ::CObjectPtr<CUri> uri(new CUri(Wide(c.text)));
        ASSERT_TRUE(uri->IsValid());
        // The whole text must come back unchanged, whatever the split made of it.
        EXPECT_EQ(Narrow(uri->GetString()), c.text);
        EXPECT_EQ(Component(uri->GetScheme()), c.scheme);
        EXPECT_EQ(Component(uri->GetAuthority()), c.authority);
        EXPECT_EQ(Component(uri->GetPath()), c.path);
        EXPECT_EQ(Component(uri->GetQuery()), c.query);
        EXPECT_EQ(Component(uri->GetFragment()), c.fragment);
    }
}

TEST(XmlUriTest, ComposesFromComponents) {
    // An empty scheme is present, so its colon is written; the null authority, query and fragment
    // add nothing.
    unsigned short* text = CUri::Concatenate(Wide(""), nullptr, Wide("p"), nullptr, nullptr);
    EXPECT_EQ(Narrow(text), ":p");
    // The composed text belongs to the caller and is released with free, not delete.
    std::free(text);
    // The empty query still leaves its '?' in front of "#f".
    ZAZ::CObjectPtr<CUri> full(new CUri(Wide("s"), Wide("h"), Wide("/p"), Wide(""), Wide("f")));
    EXPECT_EQ(Narrow(full->GetString()), "s://h/p?#f");
    // A null path, unlike an empty one, makes the URI invalid: it then has no text and does not
    // count as relative either.
    ZAZ::CObjectPtr<CUri> pathless(new CUri(Wide("s"), nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(pathless->IsValid());
    EXPECT_EQ(pathless->GetString(), nullptr);
    EXPECT_FALSE(pathless->IsRelative());
}

TEST(XmlUriPoolTest, InternsByExactText) {
    ZAZ::CObjectPtr<CUriPool> pool(new CUriPool);
    // Compared by address below: asking again for the same text must give this very object.
    CUri* lower = pool->UriFromString(Wide("http://ns.example/a/"));
    EXPECT_EQ(pool->UriFromString(Wide("http://ns.example/a/")), lower);
    // Only the case of the host differs, which is enough for a separate object; no normalization
    // takes place before the lookup.
    EXPECT_NE(pool->UriFromString(Wide("http://NS.example/a/")), lower);
    // The components are joined to the full text first, so both ways of asking meet in one entry.
    EXPECT_EQ(pool->UriFromComponents(Wide("http"), Wide("ns.example"), Wide("/a/"), nullptr, nullptr),
              lower);
    EXPECT_EQ(pool->UriFromString(nullptr), nullptr);
    // Components that make no valid URI give null instead of an entry.
    EXPECT_EQ(pool->UriFromComponents(Wide("s"), nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(XmlUriPoolTest, ImportSharesTheObjectBetweenPools) {
    ZAZ::CObjectPtr<CUriPool> first(new CUriPool), second(new CUriPool);
    CUri* uri = first->UriFromString(Wide("urn:a"));
    // Get only looks up and adds nothing: it gives null here, and the same object once Import has
    // run.
    EXPECT_EQ(second->Get(uri), nullptr);
    // The second pool has no "urn:a" yet, so it takes over the object itself instead of making a
    // copy.
    EXPECT_EQ(second->Import(uri), uri);
    EXPECT_EQ(second->UriFromString(Wide("urn:a")), uri);
    EXPECT_EQ(second->Get(uri), uri);
    CUri* own = second->UriFromString(Wide("urn:b"));
    // When the pool already holds the same text, its own object wins and the foreign one is not
    // taken in. Callers must therefore go on with the returned pointer, not the one they passed.
    EXPECT_EQ(second->Import(first->UriFromString(Wide("urn:b"))), own);
    first = nullptr;  // the shared URI lives on in the second pool
    EXPECT_EQ(Narrow(uri->GetString()), "urn:a");
    EXPECT_EQ(second->Import(nullptr), nullptr);
}

TEST(XmlUriTest, RemovesDotSegmentsInPlace) {
    // A ".." takes away the segment before it, and at the root it has nothing to take ("/../a"
    // gives "/a"). A trailing dot segment leaves a slash. An empty segment counts as one, so
    // "a//.." loses only that and gives "a/". Names that merely contain dots, such as "..a" or
    // "a.", stay.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/../c", "/a/c"},
        {"/a/b/..", "/a/"},
        {"/a/./b/.", "/a/b/"},
        {"a/..", "/"},
        {"/../a", "/a"},
        {"a//b", "a//b"},
        {"./a", "/a"},
        {"../a", "/a"},
        {".", "/"},
        {"..", "/"},
        {"", ""},
        {"/.a/..a/a./b", "/.a/..a/a./b"},
        {"a//..", "a/"},
        {"/a/b/c/../../..", "/"},
    };
    for (const auto& [path, expected] : cases) {
        // A named object, since the text is changed in its buffer and read from there afterwards.
        // No result in the table is longer than its input, so the buffer suffices.
        WideText text = Wide(path);
        RemoveDotSegments(text.data());
        EXPECT_EQ(Narrow(text), expected) << path;
    }
    // A null path is accepted and ignored.
    RemoveDotSegments(nullptr);
}

TEST(XmlUriTest, KeepsAnyNumberOfSegments) {
    std::string path, expected;
    // Builds "/s0/s1" up to "/s299", far more segments than a small fixed table would hold. The
    // tail "/x/../y/." then has to shrink to "/y/" with the 300 segments before it untouched.
    for (int i = 0; i < 300; ++i) path += "/s" + std::to_string(i);
    expected = path;
    path += "/x/../y/.";
    expected += "/y/";
    WideText text = Wide(path);
    RemoveDotSegments(text.data());
    EXPECT_EQ(Narrow(text), expected);
}

class XmlUriResolveTest : public testing::Test {
protected:
    // Both texts are interned in the fixture's pool first, so an empty reference is a real URI
    // with an empty path and not a null one. A null answer prints as "(none)", which no table row
    // expects.
    std::string Resolve(const std::string& base, const std::string& reference) {
        CUri* target = pool->Resolve(pool->UriFromString(Wide(base)), pool->UriFromString(Wide(reference)));
        return target != nullptr ? Narrow(target->GetString()) : "(none)";
    }

    // GoogleTest builds a new fixture object for each test, so no interned URI carries over from
    // one test to the next.
    ZAZ::CObjectPtr<CUriPool> pool{new CUriPool};
};

TEST_F(XmlUriResolveTest, ResolvesAgainstTheBase) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"s://h/a/b?q#f", "", "s://h/a/b?q"},
        {"s://h/a/b?q#f", "#x", "s://h/a/b?q#x"},
        {"s://h/a/b?q#f", "?y", "s://h/a/b?y"},
        {"s://h/a/b?q#f", "c", "s://h/a/c"},
        {"s://h/a/b?q#f", "../c", "s://h/c"},
        {"s://h/a/b?q#f", "/c/./d", "s://h/c/d"},
        {"s://h/a/b?q#f", "//g/x/../y", "s://g/x/../y"},
        {"s://h", "c", "s://h/c"},
        {"s:x", "./c", "s:/c"},
        {"rel/base", "c", "rel/c"},
    };
    for (const auto& [base, reference, expected] : cases)
        EXPECT_EQ(Resolve(base, reference), expected) << base << " + " << reference;
}

TEST_F(XmlUriResolveTest, KeepsTheReferenceObjectWhenNothingResolves) {
    CUri* absolute = pool->UriFromString(Wide("s://h/a/./b/../c"));
    CUri* base = pool->UriFromString(Wide("t://x/"));
    // A reference with a scheme comes back as the same object, so its dot segments are not
    // removed.
    EXPECT_EQ(pool->Resolve(base, absolute), absolute);
    CUri* relative = pool->UriFromString(Wide("a/../b"));
    // Without a base there is nothing to resolve against, and the relative reference is returned
    // with its dots.
    EXPECT_EQ(pool->Resolve(nullptr, relative), relative);
    EXPECT_EQ(pool->Resolve(base, nullptr), nullptr);
    EXPECT_EQ(pool->Resolve(base, pool->UriFromString(Wide("b"))), pool->UriFromString(Wide("t://x/b")));
}

// RFC 3986 section 5.4, normal and abnormal examples, as published.
TEST_F(XmlUriResolveTest, ResolvesThePublishedExamples) {
    const std::pair<const char*, const char*> examples[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},
    };
    for (const auto& [reference, expected] : examples)
        EXPECT_EQ(Resolve("http://a/b/c/d;p?q", reference), expected) << reference;
}

// Every row of urljoin.tsv (made by make_urljoin_table.py) must resolve as
// Python's urljoin does, except where the two deliberately differ.
TEST_F(XmlUriResolveTest, AgreesWithPythonUrljoin) {
    // base + reference -> what this pool answers, and why urljoin differs.
    const std::map<std::pair<std::string, std::string>, std::string> differences = {
        // urljoin drops empty path segments; they are kept here.
        {{"http://a/b/c/d;p?q", "a//b"}, "http://a/b/c/a//b"},
        {{"http://a/b/c/d;p?q#f", "a//b"}, "http://a/b/c/a//b"},
        {{"http://a", "a//b"}, "http://a/a//b"},
        {{"http://a/", "a//b"}, "http://a/a//b"},
        {{"https://h/x/y/", "a//b"}, "https://h/x/y/a//b"},
        {{"https://h/x/y", "a//b"}, "https://h/x/a//b"},
        {{"file:///usr/share/xml/catalog", "a//b"}, "file:///usr/share/xml/a//b"},
        {{"http://a/b/c/../d", "a//b"}, "http://a/b/a//b"},
        // urljoin drops an empty query or fragment; present and empty are kept.
        {{"http://a/b/c/d;p?q", "?"}, "http://a/b/c/d;p?"},
        {{"http://a/b/c/d;p?q", "#"}, "http://a/b/c/d;p?q#"},
        {{"http://a/b/c/d;p?q", "x?#"}, "http://a/b/c/x?#"},
        {{"http://a/b/c/d;p?q#f", "?"}, "http://a/b/c/d;p?"},
        {{"http://a/b/c/d;p?q#f", "#"}, "http://a/b/c/d;p?q#"},
        {{"http://a/b/c/d;p?q#f", "x?#"}, "http://a/b/c/x?#"},
        {{"http://a", "?"}, "http://a?"},
        {{"http://a", "#"}, "http://a#"},
        {{"http://a", "x?#"}, "http://a/x?#"},
        {{"http://a/", "?"}, "http://a/?"},
        {{"http://a/", "#"}, "http://a/#"},
        {{"http://a/", "x?#"}, "http://a/x?#"},
        {{"https://h/x/y/", "?"}, "https://h/x/y/?"},
        {{"https://h/x/y/", "#"}, "https://h/x/y/#"},
        {{"https://h/x/y/", "x?#"}, "https://h/x/y/x?#"},
        {{"https://h/x/y", "?"}, "https://h/x/y?"},
        {{"https://h/x/y", "#"}, "https://h/x/y#"},
        {{"https://h/x/y", "x?#"}, "https://h/x/x?#"},
        {{"file:///usr/share/xml/catalog", "?"}, "file:///usr/share/xml/catalog?"},
        {{"file:///usr/share/xml/catalog", "#"}, "file:///usr/share/xml/catalog#"},
        {{"file:///usr/share/xml/catalog", "x?#"}, "file:///usr/share/xml/x?#"},
        {{"http://a/b/c/../d", "?"}, "http://a/b/c/../d?"},
        {{"http://a/b/c/../d", "#"}, "http://a/b/c/../d#"},
        {{"http://a/b/c/../d", "x?#"}, "http://a/b/x?#"},
        // urljoin keeps the base's fragment for an empty reference.
        {{"http://a/b/c/d;p?q#f", ""}, "http://a/b/c/d;p?q"},
    };
    std::ifstream table(CVRN_TEST_DATA_DIR + "/xml/urljoin.tsv");
    // Stops here when the table cannot be opened, as the loop below would otherwise check nothing.
    ASSERT_TRUE(table.is_open());
    std::string line;
    int rows = 0, differing = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string base, reference, expected;
        // Each row holds base, reference and expected result, parted by tabs. An empty reference
        // shows as two tabs in a row and reads as an empty string.
        std::getline(fields, base, '\t');
        std::getline(fields, reference, '\t');
        std::getline(fields, expected, '\t');
        ++rows;
        const auto difference = differences.find({base, reference});
        if (difference != differences.end()) {
            ++differing;
            // A listed difference must be a real one: if the table's answer equals ours, the entry
            // is out of date and the test says so.
            EXPECT_NE(difference->second, expected) << base << " + " << reference << " agrees with urljoin";
            expected = difference->second;
        }
        EXPECT_EQ(Resolve(base, reference), expected) << base << " + " << reference;
    }
    // Guards against a truncated table, which would pass with few rows checked.
    EXPECT_GT(rows, 300);
    // Counts the listed differences that were met, so an entry whose base and reference no longer
    // occur in the table makes the test fail.
    EXPECT_EQ(differing, static_cast<int>(differences.size()));
}

}  // namespace
}  // namespace XML
