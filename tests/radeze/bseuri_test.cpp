/*
 * Checks how CUri and CUriAuthority split address text, normalise it, put it back together and
 * resolve a reference against a base. A CUri holds its text and its components side by side:
 * parsing fills the components and leaves the text as given, while Generate, Normalize and
 * ResolveAgainstBase write new text. An absent component is kept apart from one that is present
 * but empty, since that decides whether its separator appears. The larger checks run over tables
 * of input and expected result.
 */
#include "radeze/bseuri.h"

#include <gtest/gtest.h>

namespace ZAZ {
namespace {

struct ResolveCase {
    const char* reference;
    const char* expected;
};

// RFC 3986 5.4.1 and 5.4.2 against the base given there (the strict reading
// of "http:g").
const ResolveCase kRfcCases[] = {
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

// ResolveAgainstBase rewrites the reference in place, so each row needs a fresh CUri, while one
// const base serves them all. For "../g" the base path /b/c/d;p loses its last segment, leaving
// /b/c/, and ".." then removes c, which gives /b/g.
TEST(UriResolve, RfcExamples) {
    const CUri base("http://a/b/c/d;p?q");
    for (const ResolveCase& c : kRfcCases) {
        CUri reference(c.reference);
        EXPECT_TRUE(reference.ResolveAgainstBase(base));
        EXPECT_EQ(reference.GetText(), c.expected) << "reference " << c.reference;
    }
}

TEST(UriResolve, EmptyBasePathUnderAuthorityAndSchemeKeepsDots) {
    // The base has an authority but an empty path, so there is no last segment to replace. A slash
    // must go in front of "g", or host and path would run together as "//ag".
    CUri reference("g");
    reference.ResolveAgainstBase(CUri("//a"));
    EXPECT_EQ(reference.GetPath().GetText(), "/g");
    EXPECT_EQ(reference.GetText(), "//a/g");

    // A reference with a scheme of its own takes nothing from the base, and its "./" is kept as
    // well.
    CUri withScheme("s:./g");
    withScheme.ResolveAgainstBase(CUri("http://a/b/c/d;p?q"));
    EXPECT_EQ(withScheme.GetText(), "s:./g");
}

TEST(UriParse, SplitsAllComponentsAndNormalises) {
    CUri uri("s://u@Host:8080/a/./b/../c?x#y");
    EXPECT_EQ(*uri.GetScheme(), "s");
    ASSERT_TRUE(uri.HasAuthority());
    EXPECT_EQ(uri.GetAuthority()->GetText(), "u@Host:8080");
    EXPECT_EQ(uri.GetAuthority()->GetUserInfo(), "u");
    EXPECT_EQ(uri.GetAuthority()->GetHost(), "Host");
    EXPECT_EQ(uri.GetAuthority()->GetPort(), 8080);
    // Parsing leaves dot segments and the case of the host alone; Normalize below turns
    // /a/./b/../c into /a/c and Host into host.
    EXPECT_EQ(uri.GetPath().GetText(), "/a/./b/../c");
    EXPECT_EQ(*uri.GetQuery(), "x");
    EXPECT_EQ(*uri.GetFragment(), "y");
    uri.Normalize(80, true);
    EXPECT_EQ(uri.GetText(), "s://u@host:8080/a/c?x#y");

    // The number passed is the default port to compare with: given 80 the ":80" is dropped, given
    // 443 it stays. In both cases the empty path becomes "/".
    CUri defaultPort("S://Host:80");
    defaultPort.Normalize(80, true);
    EXPECT_EQ(defaultPort.GetText(), "s://host/");
    CUri otherPort("S://Host:80");
    otherPort.Normalize(443, true);
    EXPECT_EQ(otherPort.GetText(), "s://host:80/");
}

struct SplitCase {
    const char* text;
    const char* scheme;  // null: absent
    const char* authority;
    const char* path;
    const char* query;
    const char* fragment;
};

TEST(UriParse, ComponentPresenceAndRoundTrip) {
    const SplitCase cases[] = {
        {"mailto:a@b.c", "mailto", nullptr, "a@b.c", nullptr, nullptr},
        {"a/b:c", nullptr, nullptr, "a/b:c", nullptr, nullptr},
        {":x", "", nullptr, "x", nullptr, nullptr},
        {"", nullptr, nullptr, "", nullptr, nullptr},
        {"?q", nullptr, nullptr, "", "q", nullptr},
        {"#", nullptr, nullptr, "", nullptr, ""},
        {"//h", nullptr, "h", "", nullptr, nullptr},
        {"s://h?", "s", "h", "", "", nullptr},
        {"C:\\dir", "C", nullptr, "\\dir", nullptr, nullptr},
        {"x:#f?g#h", "x", nullptr, "", nullptr, "f?g#h"},
    };
    auto expectOptional = [](const std::optional<std::string>& actual, const char* expected,
                             const char* text) {
        // The fallback text makes a missing component fail as a readable mismatch, without access
        // to an empty optional.
        if (expected == nullptr)
            EXPECT_FALSE(actual.has_value()) << text;
        else
            EXPECT_EQ(actual.value_or("<absent>"), expected) << text;
    };
    for (const SplitCase& c : cases) {
        CUri uri(c.text);
        expectOptional(uri.GetScheme(), c.scheme, c.text);
        std::optional<std::string> authority;
        if (uri.HasAuthority()) authority = uri.GetAuthority()->GetText();
        expectOptional(authority, c.authority, c.text);
        EXPECT_EQ(uri.GetPath().GetText(), c.path) << c.text;
        expectOptional(uri.GetQuery(), c.query, c.text);
        expectOptional(uri.GetFragment(), c.fragment, c.text);
        // Generate rebuilds the text from the components, so equality shows that the split lost
        // nothing: "#" has to come back from an empty fragment and ":x" from an empty scheme.
        uri.Generate();
        EXPECT_EQ(uri.GetText(), c.text);
    }
}

TEST(UriParse, TextKeptAsGivenAndComponentsBuildText) {
    CUri uri("HTTP://A/./b");
    EXPECT_EQ(uri.GetText(), "HTTP://A/./b");
    // Null leaves the query out, whereas the empty fragment still writes its "#". Port 0 stays in
    // the text because the authority was given as a string.
    CUri built("s", "u@h:0", "/p", nullptr, "");
    EXPECT_EQ(built.GetText(), "s://u@h:0/p#");
    EXPECT_EQ(built.GetAuthority()->GetPort(), 0);
    CUri copy(built);
    EXPECT_EQ(copy.GetText(), built.GetText());
    EXPECT_FALSE(copy.HasQuery());
    EXPECT_TRUE(copy.HasFragment());
}

TEST(UriAuthority, ParseAndGenerate) {
    CUriAuthority authority("@h:");
    EXPECT_EQ(authority.GetHost(), "h");
    EXPECT_EQ(authority.GetPort(), 0);
    // Rebuilding drops the empty user information and the port 0 together with their separators,
    // so "@h:" becomes "h".
    authority.Generate();
    EXPECT_EQ(authority.GetText(), "h");

    // The first "@" ends the user information, so a later one belongs to the host. The port number
    // skips the leading blank and stops at the first character that is no digit: " 42x" gives 42.
    authority = "a@b@c: 42x";
    EXPECT_EQ(authority.GetUserInfo(), "a");
    EXPECT_EQ(authority.GetHost(), "b@c");
    EXPECT_EQ(authority.GetPort(), 42);

    // Colons inside the brackets belong to the host; the port starts after the closing one.
    authority = "[::1]:8080";
    EXPECT_EQ(authority.GetHost(), "[::1]");
    EXPECT_EQ(authority.GetPort(), 8080);

    EXPECT_EQ(CUriAuthority("h", 0, "").GetText(), "h");
    EXPECT_EQ(CUriAuthority("h", 443, "u").GetText(), "u@h:443");
    EXPECT_EQ(CUriAuthority("h", -5, nullptr).GetText(), "h:-5");

    CUriAuthority mixed("User@HOST:80");
    mixed.Normalize(80);
    EXPECT_EQ(mixed.GetText(), "User@host");
    // Clear empties the components but not the text, which still reads as Normalize left it.
    mixed.Clear();
    EXPECT_EQ(mixed.GetText(), "User@host");
    EXPECT_TRUE(mixed.GetHost().empty());
}

// An IPv4 address needs exactly four parts of one to three digits, each at most 255: "010" passes,
// "0001" has a digit too many and "256" is out of range. Whatever is neither that nor bracketed
// counts as a registered name, the empty host included.
TEST(UriAuthority, HostTypes) {
    const struct {
        const char* host;
        CUriAuthority::THostType type;
    } cases[] = {
        {"1.2.3.4", CUriAuthority::eIPv4Address},       {"010.0.0.1", CUriAuthority::eIPv4Address},
        {"256.1.1.1", CUriAuthority::eRegisteredName},  {"1.2.3", CUriAuthority::eRegisteredName},
        {"1.2.3.4.5", CUriAuthority::eRegisteredName},  {"1.2.3.4a", CUriAuthority::eRegisteredName},
        {"0001.2.3.4", CUriAuthority::eRegisteredName}, {"", CUriAuthority::eRegisteredName},
        {"1..2.3", CUriAuthority::eRegisteredName},     {"[::1]", CUriAuthority::eIPLiteral},
    };
    for (const auto& c : cases) EXPECT_EQ(CUriAuthority(c.host, 0, nullptr).GetHostType(), c.type) << c.host;
}

}  // namespace
}  // namespace ZAZ
