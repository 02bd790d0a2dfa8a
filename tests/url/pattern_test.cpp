// URL patterns: the constructor string cut into components, matching, and
// the patterns the compiler refuses, each with a clear reason.

#include "url/pattern.h"

#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "url/pattern_canonical.h"
#include "url/url.h"

namespace {

using Component = std::optional<std::string>;
constexpr std::nullopt_t absent = std::nullopt;

struct Split {
    std::string_view input;
    Component protocol, username, password, hostname, port, pathname, search, hash;
};

void PrintTo(const Split& c, std::ostream* os) {
    *os << '"' << c.input << '"';
}

class ConstructorString : public testing::TestWithParam<Split> {};

TEST_P(ConstructorString, GivesTheComponentsOfTheStandard) {
    const Split& c = GetParam();
    url::PatternInit init = url::parse_constructor_string(c.input);
    EXPECT_EQ(init.protocol, c.protocol);
    EXPECT_EQ(init.username, c.username);
    EXPECT_EQ(init.password, c.password);
    EXPECT_EQ(init.hostname, c.hostname);
    EXPECT_EQ(init.port, c.port);
    EXPECT_EQ(init.pathname, c.pathname);
    EXPECT_EQ(init.search, c.search);
    EXPECT_EQ(init.hash, c.hash);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConstructorString,
    testing::Values(
        // Components after the port are absent, not empty: they match anything.
        Split{"http://127.0.0.1:*", "http", absent, absent, "127.0.0.1", "*", absent, absent,
              absent},
        // A hostname without a port means the default port.
        Split{"https://example.com/books/:id", "https", absent, absent, "example.com", "",
              "/books/:id", absent, absent},
        Split{"https://*.example.com", "https", absent, absent, "*.example.com", "", absent, absent,
              absent},
        // Skipped components up to the one given are empty; a special scheme's path is "/".
        Split{"https://example.com?q=1#top", "https", absent, absent, "example.com", "", "/", "q=1",
              "top"},
        // ":secret" is a named group, so no ':' parts username from password...
        Split{"https://user:secret@host", "https", "user:secret", absent, "host", "", absent,
              absent, absent},
        // ...but a ':' that starts no name does.
        Split{"https://user:8x@host:8080/p", "https", "user", "8x", "host", "8080", "/p", absent,
              absent},
        Split{"http://[::1]:8080/", "http", absent, absent, "[::1]", "8080", "/", absent, absent},
        // Without "//" and with a scheme that is not special, the rest is a path.
        Split{"mailto:*", "mailto", absent, absent, "", "", "*", absent, absent},
        // A ':' inside a group is not the end of the scheme.
        Split{"http{s}?://example.com", "http{s}?", absent, absent, "example.com", "", absent,
              absent, absent},
        // A '?' after a wildcard is its modifier, not the start of the search.
        Split{"https://example.com/*?#*", "https", absent, absent, "example.com", "", "/*?", "",
              "*"},
        // No scheme: the whole string is a path.
        Split{"/books/:id", absent, absent, absent, absent, absent, "/books/:id", absent, absent},
        // A '/' inside a group does not end the hostname.
        Split{"https://{sub.}?example{.com/}foo", "https", absent, absent,
              "{sub.}?example{.com/}foo", "", absent, absent, absent}));

struct Match {
    std::string_view pattern;
    std::string_view address;
    bool matches;
};

void PrintTo(const Match& c, std::ostream* os) {
    *os << '"' << c.pattern << "\" against \"" << c.address << '"';
}

class Matching : public testing::TestWithParam<Match> {};

TEST_P(Matching, MatchesExactlyTheAddressesItDescribes) {
    const Match& c = GetParam();
    auto pattern = url::Pattern::compile(url::parse_constructor_string(c.pattern));
    ASSERT_TRUE(pattern) << pattern.error().message;
    auto address = url::parse(c.address);
    ASSERT_TRUE(address) << address.error().text();
    EXPECT_EQ(pattern->matches(*address), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Matching,
    testing::Values(Match{"http://127.0.0.1:*", "http://127.0.0.1:8123/a/b?x=1#y", true},
                    Match{"http://127.0.0.1:*", "http://127.0.0.1/", true},
                    Match{"http://127.0.0.1:*", "https://127.0.0.1:8123/", false},
                    Match{"http://127.0.0.1:*", "http://localhost:8123/", false},
                    Match{"http://127.0.0.1:*", "http://127.0.0.2:8123/", false},
                    // The URL parser writes this address as 127.0.0.1.
                    Match{"http://127.0.0.1:*", "http://0x7f.1:8123/", true},
                    // A full wildcard takes dots; nothing at all is not enough.
                    Match{"https://*.example.com", "https://a.b.example.com/x", true},
                    Match{"https://*.example.com", "https://example.com/", false},
                    Match{"https://*.example.com", "https://a.example.com:8443/", false},
                    // A named group takes one segment of a host.
                    Match{"https://:sub.example.com/", "https://a.example.com/", true},
                    Match{"https://:sub.example.com/", "https://a.b.example.com/", false},
                    Match{"https://example.com/books/:id", "https://example.com/books/12", true},
                    Match{"https://example.com/books/:id", "https://example.com/books/12/x", false},
                    Match{"https://example.com/books/:id", "https://example.com/books/", false},
                    // An optional group takes its '/' prefix with it.
                    Match{"https://example.com/books/:id?", "https://example.com/books", true},
                    Match{"https://example.com/books/:id?", "https://example.com/books/", false},
                    Match{"https://example.com/:path+", "https://example.com/a/b/c", true},
                    Match{"https://example.com/:path+", "https://example.com/", false},
                    Match{"https://example.com/:path*", "https://example.com/a/b", true},
                    Match{"https://example.com/files/*", "https://example.com/files/a/b", true},
                    Match{"https://example.com/files/*", "https://example.com/files", false},
                    Match{"https://example.com/{a/}+b", "https://example.com/a/a/b", true},
                    Match{"https://example.com/{a/}+b", "https://example.com/b", false},
                    Match{"http{s}?://example.com/", "http://example.com/", true},
                    Match{"http{s}?://example.com/", "https://example.com/", true},
                    Match{"http{s}?://example.com/", "ftp://example.com/", false},
                    // Fixed text is made canonical as the URL parser would write it.
                    Match{"https://EXAMPLE.com/", "https://example.com/", true},
                    Match{"https://example.com:443/", "https://example.com/", true},
                    Match{"https://example.com/café", "https://example.com/caf%C3%A9", true},
                    Match{"https://example.com/a/../b", "https://example.com/b", true},
                    // A hostname is parsed as the host parser parses it.
                    Match{"https://caf\xC3\xA9.com/", "https://xn--caf-dma.com/", true},
                    Match{"http://0x7f.1:*/", "http://127.0.0.1:8080/", true},
                    // Fixed text is cut where the host ends: here the hostname
                    // pattern is "{sub.}?example.com".
                    Match{"https://{sub.}?example{.com/}foo", "https://example.com/", true},
                    Match{"https://{sub.}?example{.com/}foo", "https://sub.example.com/x", true},
                    Match{"https://{sub.}?example{.com/}foo", "https://example.comfoo/", false},
                    // A search is made canonical as in a special URL, where ' is encoded.
                    Match{"https://example.com/?q='x'", "https://example.com/?q='x'", true},
                    // Colons of an IPv6 address are escaped, or they would start names.
                    Match{"http://[\\:\\:1]:*/", "http://[0:0::1]:8080/", true},
                    Match{"mailto:*", "mailto:someone@example.com", true},
                    Match{"mailto:*", "http://example.com/", false},
                    // Outside paths and hosts, a named group takes any run of characters.
                    Match{"https://example.com/?q=:v", "https://example.com/?q=1&r=2", true},
                    Match{"https://example.com/?q=:v", "https://example.com/?q=", false},
                    Match{"https://example.com/#:v", "https://example.com/#top", true},
                    // Bytes that are not UTF-8 are text, never syntax, even where
                    // an overlong form spells '*', ':' or '(' or a surrogate
                    // follows a name: each reads as U+FFFD, as in an address.
                    Match{"http://h/\xC0\xAA", "http://h/zzz", false},
                    Match{"http://h/\xC0\xAA", "http://h/\xC0\xAA", true},
                    Match{"http://h/\xC0\xBAid", "http://h/anything", false},
                    Match{"http://h/\xC0\xBAid", "http://h/%EF%BF%BD%EF%BF%BDid", true},
                    Match{"http://h/\xC0\xA8x)", "http://h/\xC0\xA8x)", true},
                    Match{"http://h/:id\xED\xA0\x80", "http://h/a\xED\xA0\x80", true},
                    Match{"http://h/:id\xED\xA0\x80", "http://h/a", false}));

struct Refusal {
    std::string_view pattern;
    std::string_view reason;  // a part of the error's text
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << '"' << c.pattern << '"';
}

class Refused : public testing::TestWithParam<Refusal> {};

TEST_P(Refused, FailsWithAReason) {
    const Refusal& c = GetParam();
    auto pattern = url::Pattern::compile(url::parse_constructor_string(c.pattern));
    ASSERT_FALSE(pattern);
    EXPECT_NE(pattern.error().message.find(c.reason), std::string::npos) << pattern.error().message;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Refused,
    testing::Values(Refusal{"/books/:id", "no base URL"},
                    Refusal{"https://example.com/(\\d+)", "regular expression"},
                    Refusal{"https://example.com/:id/:id", "\"id\" is used twice"},
                    Refusal{"https://example.com/{a", "not closed"},
                    Refusal{"https://example.com/a}", "unexpected \"}\""},
                    Refusal{"https://exa mple.com/", "invalid domain character"},
                    // Not a named group hidden in an overlong ':'.
                    Refusal{"https://\xC0\xBAsub.example.com/", "invalid international domain"},
                    Refusal{"https://1.2.3.256/", "invalid IPv4 address"},
                    Refusal{"https://example.com:99999/", "above 65535"},
                    Refusal{"https://example.com:-8/", "does not begin with a digit"},
                    Refusal{"ht tp://example.com/", "not a URL scheme"},
                    Refusal{"http://[\\:\\:g]/", "IPv6"},
                    Refusal{"https://example.com/:", "syntax error"},
                    Refusal{"https://example.com/(", "syntax error"},
                    Refusal{"https://example.com/\\", "syntax error"}));

// Components given one by one, as a dictionary of them would give them.
TEST(PatternInit, HostnameAndPortAreCutAsTheParserCutsThem) {
    url::PatternInit init;
    init.protocol = "http";
    init.hostname = "example.com/ignoredpath";
    auto pattern = url::Pattern::compile(init);
    ASSERT_TRUE(pattern) << pattern.error().message;
    EXPECT_TRUE(pattern->matches(*url::parse("http://example.com/")));

    init.protocol = "https";
    init.port = "80 ";
    pattern = url::Pattern::compile(init);
    ASSERT_TRUE(pattern) << pattern.error().message;
    EXPECT_TRUE(pattern->matches(*url::parse("https://example.com:80/")));
    EXPECT_FALSE(pattern->matches(*url::parse("https://example.com/")));
}

struct Canonical {
    std::string_view value;
    std::string_view canonical;  // "" when the value is refused
};

void PrintTo(const Canonical& c, std::ostream* os) {
    *os << '"' << c.value << '"';
}

void expect_canonical(const Canonical& c,
                      const std::expected<std::string, url::PatternError>& result) {
    if (c.canonical.empty()) {
        EXPECT_FALSE(result) << *result;
    } else {
        ASSERT_TRUE(result) << result.error().message;
        EXPECT_EQ(*result, c.canonical);
    }
}

class CanonicalHostname : public testing::TestWithParam<Canonical> {};

// The host state with the hostname state as its override: the host ends at
// '/', '?', '#' or '\', a ':' is a port where none may be, and what is left
// goes through the host parser.
TEST_P(CanonicalHostname, IsTheHostStatesHost) {
    expect_canonical(GetParam(), url::pattern::canonicalize_hostname(GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CanonicalHostname,
    testing::Values(Canonical{"example.com/ignoredpath", "example.com"},
                    Canonical{"EXAMPLE.com?q", "example.com"}, Canonical{"a#b", "a"},
                    Canonical{"a\\b", "a"}, Canonical{"a\tb\n", "ab"},
                    Canonical{"b\xC3\xBC"
                              "cher.de",
                              "xn--bcher-kva.de"},
                    Canonical{"xn--a", "xn--a"}, Canonical{"0x7F.1", "127.0.0.1"},
                    Canonical{".example.com", ".example.com"}, Canonical{"a:80", ""},
                    Canonical{"/path", ""}, Canonical{"exa mple", ""}, Canonical{"a<b", ""},
                    Canonical{"1.2.3.256", ""}, Canonical{"\xC3\xBC.xn--a", ""}));

class CanonicalPort : public testing::TestWithParam<Canonical> {};

// The port state with a state override: the digits up to the first code
// point that is not one, at most 65535.
TEST_P(CanonicalPort, IsThePortStatesPort) {
    expect_canonical(GetParam(), url::pattern::canonicalize_port(GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(Table, CanonicalPort,
                         testing::Values(Canonical{"80 ", "80"}, Canonical{"8080/x", "8080"},
                                         Canonical{"8a", "8"}, Canonical{"0080", "80"},
                                         Canonical{"0", "0"}, Canonical{"\t443", "443"},
                                         Canonical{"65535", "65535"}, Canonical{"a8", ""},
                                         Canonical{" 80", ""}, Canonical{"\t", ""},
                                         Canonical{"65536", ""},
                                         Canonical{"000000000000000000099999", ""}));

// The other components, each as the state of the URL parser that the
// standard names reads it in a special URL.
TEST(Canonicalize, OtherComponentsAsTheirParserStates) {
    using namespace url::pattern;
    expect_canonical({"HTTP", "http"}, canonicalize_protocol("HTTP"));
    expect_canonical({"ht tp", ""}, canonicalize_protocol("ht tp"));
    expect_canonical({"a b:c", "a%20b%3Ac"}, canonicalize_username("a b:c"));
    expect_canonical({"q='x'#y z", "q=%27x%27%23y%20z"}, canonicalize_search("q='x'#y z"));
    expect_canonical({"a#b`", "a#b%60"}, canonicalize_hash("a#b`"));
    expect_canonical({"a\tb", "ab"}, canonicalize_search("a\tb"));
    // An opaque path ends where a query or a fragment would begin, and a
    // space just before one is encoded.
    expect_canonical({"a b?c", "a b"}, canonicalize_opaque_pathname("a b?c"));
    expect_canonical({"a ?c", "a%20"}, canonicalize_opaque_pathname("a ?c"));
    expect_canonical({"a#c", "a"}, canonicalize_opaque_pathname("a#c"));
    expect_canonical({"a\x01\tb", "a%01b"}, canonicalize_opaque_pathname("a\x01\tb"));
}

}  // namespace
