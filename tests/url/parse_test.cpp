// The parser state by state: each group of cases drives one state of the
// basic URL parser through its branches, with and without a base. Every URL
// that parses must also parse back from its own serialization unchanged.

#include <gtest/gtest.h>

#include <string_view>

#include "cases.h"
#include "url/url.h"

namespace {

using namespace std::literals;

struct Case {
    std::string_view input;
    std::string_view base;  // empty: no base
    std::string_view href;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << c.input << "\" against \"" << c.base << '"';
}

class Parses : public testing::TestWithParam<Case> {};

TEST_P(Parses, ToItsSerializationAndBackAgain) {
    const Case& c = GetParam();
    auto parsed = url_test::parse_against(c.input, c.base);
    ASSERT_TRUE(parsed) << parsed.error().text();
    EXPECT_EQ(parsed->href(), c.href);

    auto again = url::parse(parsed->href());
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(again->href(), parsed->href());
    EXPECT_EQ(again->pathname(), parsed->pathname());
    EXPECT_EQ(again->host(), parsed->host());
    EXPECT_EQ(again->search(), parsed->search());
    EXPECT_EQ(again->hash(), parsed->hash());
}

// Input cleaning before the states run.
INSTANTIATE_TEST_SUITE_P(
    Preprocessing, Parses,
    testing::Values(Case{"  http://example.com/  ", "", "http://example.com/"},
                    Case{"\x01\x1f http://example.com/\x00"sv, "", "http://example.com/"},
                    Case{"ht\ttp://exa\nmple.com/pa\rth", "", "http://example.com/path"},
                    Case{"http://example.com/a\tb?c\nd#e\rf", "", "http://example.com/ab?cd#ef"},
                    Case{"  \t", "http://example.org/foo/bar", "http://example.org/foo/bar"},
                    Case{"http://example.com/ a b ", "", "http://example.com/%20a%20b"}));

// scheme start state and scheme state.
INSTANTIATE_TEST_SUITE_P(
    Scheme, Parses,
    testing::Values(
        Case{"HTTP://EXAMPLE.COM/", "", "http://example.com/"}, Case{"a+b-c.d:x", "", "a+b-c.d:x"},
        Case{"A1:x", "", "a1:x"},
        // Not a scheme: no ':' after the scheme code points, or a bad first one.
        Case{"1a:x", "http://example.org/dir/", "http://example.org/dir/1a:x"},
        Case{"a_b:x", "http://example.org/dir/", "http://example.org/dir/a_b:x"},
        Case{"a", "http://example.org/dir/", "http://example.org/dir/a"},
        // The same special scheme as the base makes the input relative to it.
        Case{"http:foo.com", "http://example.org/foo/bar", "http://example.org/foo/foo.com"},
        Case{"https:example.org", "https://example.com/", "https://example.com/example.org"},
        // A different scheme does not.
        Case{"https:example.org", "", "https://example.org/"},
        Case{"hello:world", "https://example.com/", "hello:world"}));

// no scheme state.
INSTANTIATE_TEST_SUITE_P(
    NoScheme, Parses,
    testing::Values(Case{"#frag", "sc:opaque?q", "sc:opaque?q#frag"},
                    Case{"#", "mailto:a@b", "mailto:a@b#"},
                    Case{"x", "file:///dir/file", "file:///dir/x"},
                    Case{"x", "http://example.org/dir/file", "http://example.org/dir/x"},
                    Case{"", "http://example.org/foo/bar?q#f", "http://example.org/foo/bar?q"}));

// special relative or authority state, relative state, relative slash state.
INSTANTIATE_TEST_SUITE_P(
    Relative, Parses,
    testing::Values(
        Case{"http://other/x", "http://example.org/foo/bar", "http://other/x"},
        Case{"http:/other/x", "http://example.org/foo/bar", "http://example.org/other/x"},
        Case{"http:x", "http://u:p@example.org:81/foo/bar", "http://u:p@example.org:81/foo/x"},
        Case{"?q", "http://example.org/foo/bar?old#f", "http://example.org/foo/bar?q"},
        Case{"#g", "http://example.org/foo/bar?old#f", "http://example.org/foo/bar?old#g"},
        Case{"g", "http://example.org/foo/bar?old#f", "http://example.org/foo/g"},
        Case{"/g", "http://u:p@example.org:81/foo/bar", "http://u:p@example.org:81/g"},
        Case{"\\g", "http://example.org/foo/bar", "http://example.org/g"},
        Case{"//g/h", "http://example.org/foo/bar", "http://g/h"},
        Case{"\\\\g\\h", "http://example.org/foo/bar", "http://g/h"},
        Case{"/\\g/h", "http://example.org/foo/bar", "http://g/h"},
        Case{"//g/h", "sc://example.org/foo/bar", "sc://g/h"},
        Case{"\\\\g", "sc://example.org/foo/bar", "sc://example.org/foo/\\\\g"},
        Case{"/g", "sc://u@example.org:81/foo/bar", "sc://u@example.org:81/g"},
        Case{"g", "sc:/foo/bar", "sc:/foo/g"},
        Case{"../../../g", "http://example.org/a/b/c", "http://example.org/g"},
        Case{"\\example\\..\\demo/.\\", "https://example.com/", "https://example.com/demo/"},
        Case{"example", "https://example.com/demo", "https://example.com/example"},
        Case{":foo", "http://example.org/dir/", "http://example.org/dir/:foo"},
        Case{"::", "http://example.org/foo/bar", "http://example.org/foo/::"},
        Case{"http::@c:29", "http://example.org/foo/bar", "http://example.org/foo/:@c:29"}));

// special authority slashes state and special authority ignore slashes state.
INSTANTIATE_TEST_SUITE_P(
    SpecialAuthoritySlashes, Parses,
    testing::Values(Case{"http:example.com", "", "http://example.com/"},
                    Case{"http:/example.com", "", "http://example.com/"},
                    Case{"https://////example.com///", "", "https://example.com///"},
                    Case{"http:\\\\/\\example.com\\x", "", "http://example.com/x"},
                    Case{"ws:/example.com", "", "ws://example.com/"},
                    Case{"ftp:example.com", "", "ftp://example.com/"}));

// path or authority state and authority state (credentials).
INSTANTIATE_TEST_SUITE_P(
    Authority, Parses,
    testing::Values(
        Case{"sc://host/path", "", "sc://host/path"}, Case{"sc:/path", "", "sc:/path"},
        Case{"https://user:password@example.org/", "", "https://user:password@example.org/"},
        Case{"https://test:@test", "", "https://test@test/"},
        Case{"https://:@test", "", "https://test/"},
        Case{"https://:pw@test", "", "https://:pw@test/"},
        Case{"non-special://test:@test/x", "", "non-special://test@test/x"},
        Case{"http://&a:foo(b]c@d:2/", "", "http://&a:foo(b%5Dc@d:2/"},
        Case{"http://::@c@d:2", "", "http://:%3A%40c@d:2/"},
        Case{"http://a@b@c/", "", "http://a%40b@c/"},
        Case{"http://a:b@c:d@e/", "", "http://a:b%40c%3Ad@e/"},
        Case{"http://us er:p w@h/", "", "http://us%20er:p%20w@h/"},
        Case{"http://ü:ß@h/", "", "http://%C3%BC:%C3%9F@h/"},
        Case{"http://a/b:c@d/", "", "http://a/b:c@d/"}, Case{"http://a?b@c/", "", "http://a/?b@c/"},
        Case{"http://a#b@c/", "", "http://a/#b@c/"}, Case{"http://a\\b@c/", "", "http://a/b@c/"},
        Case{"sc://a\\b@c/", "", "sc://a%5Cb@c/"}));

// host state (the host parser has its own tests) and port state.
INSTANTIATE_TEST_SUITE_P(
    HostAndPort, Parses,
    testing::Values(Case{"http://example.com:8080/", "", "http://example.com:8080/"},
                    Case{"http://example.com:80/", "", "http://example.com/"},
                    Case{"https://example.com:443/", "", "https://example.com/"},
                    Case{"https://example.com:80/", "", "https://example.com:80/"},
                    Case{"ws://example.com:80/", "", "ws://example.com/"},
                    Case{"wss://example.com:443/", "", "wss://example.com/"},
                    Case{"ftp://example.com:21/", "", "ftp://example.com/"},
                    Case{"sc://example.com:80/", "", "sc://example.com:80/"},
                    Case{"http://f:/c", "", "http://f/c"}, Case{"http://f:0/c", "", "http://f:0/c"},
                    Case{"http://f:00000000000000/c", "", "http://f:0/c"},
                    Case{"http://f:00000000000000000000080/c", "", "http://f/c"},
                    Case{"http://f:65535", "", "http://f:65535/"},
                    Case{"http://127.0.0.1:49152/", "", "http://127.0.0.1:49152/"},
                    Case{"http://f:21?q", "", "http://f:21/?q"},
                    Case{"http://f:21#h", "", "http://f:21/#h"},
                    Case{"http://f:21\\x", "", "http://f:21/x"}, Case{"sc://f:21", "", "sc://f:21"},
                    Case{"sc://[::1]:21/", "", "sc://[::1]:21/"},
                    Case{"http://[::1]:", "", "http://[::1]/"}, Case{"sc://", "", "sc://"},
                    Case{"sc://?q", "", "sc://?q"}, Case{"sc://#f", "", "sc://#f"},
                    Case{"sc:///path", "", "sc:///path"}));

// file state, file slash state, file host state.
INSTANTIATE_TEST_SUITE_P(
    File, Parses,
    testing::Values(
        Case{"file:", "", "file:///"}, Case{"file:/x", "", "file:///x"},
        Case{"FILE://host/x", "", "file://host/x"}, Case{"file://localhost/x", "", "file:///x"},
        Case{"file://LOCALHOST/x", "", "file:///x"}, Case{"file://loc%61lhost/", "", "file:///"},
        Case{"file:\\\\host\\share\\x", "", "file://host/share/x"},
        Case{"file:///C|/demo", "", "file:///C:/demo"},
        Case{"file://C|/demo", "", "file:///C:/demo"}, Case{"file://C:", "", "file:///C:"},
        Case{"file:C|", "", "file:///C:"}, Case{"file:/C|/../..", "", "file:///C:/"},
        Case{"file:///C:/a/../../b", "", "file:///C:/b"}, Case{"file:///x/C:/..", "", "file:///x/"},
        Case{"file:?q", "", "file:///?q"}, Case{"file:#f", "", "file:///#f"},
        Case{"file://host?q", "", "file://host/?q"},
        Case{"file://1.2.3.4/x", "", "file://1.2.3.4/x"},
        Case{"file://[1::2]/x", "", "file://[1::2]/x"},
        // Relative to a file base.
        Case{"..", "file:///C:/demo", "file:///C:/"},
        Case{"", "file://host/dir/file?q#f", "file://host/dir/file?q"},
        Case{"?new", "file://host/dir/file?q", "file://host/dir/file?new"},
        Case{"#new", "file://host/dir/file?q", "file://host/dir/file?q#new"},
        Case{"x", "file://host/dir/file?q", "file://host/dir/x"},
        Case{"C|", "file://host/dir/file", "file://host/C:"},
        Case{"C|/x", "file://host/dir/file", "file://host/C:/x"},
        Case{"C|x", "file://host/dir/file", "file://host/dir/C|x"},
        Case{"/x", "file://host/C:/dir/file", "file://host/C:/x"},
        Case{"/D:/x", "file://host/C:/dir/file", "file://host/D:/x"},
        Case{"/x", "file://host/dir/file", "file://host/x"},
        Case{"//other/x", "file://host/dir/file", "file://other/x"},
        Case{"///x", "file://host/dir/file", "file:///x"},
        Case{"file:x", "file:///dir/file", "file:///dir/x"},
        Case{"file:..", "http://example.org/", "file:///"},
        Case{"\\\\server\\file", "file:///dir/mock/path", "file://server/file"},
        Case{"/c:/foo/bar", "file:///c:/baz/qux", "file:///c:/foo/bar"}));

// path start state and path state.
INSTANTIATE_TEST_SUITE_P(
    Path, Parses,
    testing::Values(Case{"http://example.com", "", "http://example.com/"},
                    Case{"http://example.com/././foo", "", "http://example.com/foo"},
                    Case{"http://example.com/foo/../bar", "", "http://example.com/bar"},
                    Case{"http://example.com/foo/..", "", "http://example.com/"},
                    Case{"http://example.com/foo/.", "", "http://example.com/foo/"},
                    Case{"http://example.com/foo/%2e", "", "http://example.com/foo/"},
                    Case{"http://example.com/foo/%2E%2e/bar", "", "http://example.com/bar"},
                    Case{"http://example.com/foo/.%2E/bar", "", "http://example.com/bar"},
                    Case{"http://example.com/foo/%2e./bar", "", "http://example.com/bar"},
                    Case{"http://example.com/foo/%2e%2/bar", "",
                         "http://example.com/foo/%2e%2/bar"},
                    Case{"http://example.com/foo/.../bar", "", "http://example.com/foo/.../bar"},
                    Case{"http://example.com/..", "", "http://example.com/"},
                    Case{"http://example.com////../..", "", "http://example.com//"},
                    Case{"http://example.com/foo/..?q", "", "http://example.com/?q"},
                    Case{"http://example.com/foo/.#f", "", "http://example.com/foo/#f"},
                    Case{"http://EXAMPLE.com/../x", "", "http://example.com/x"},
                    Case{"https://example.org//", "", "https://example.org//"},
                    Case{"http://example.com/a\\b", "", "http://example.com/a/b"},
                    Case{"sc://example.com/a\\b", "", "sc://example.com/a\\b"},
                    Case{"sc://example.com/a/../b/./c", "", "sc://example.com/b/c"},
                    // The path percent-encode set.
                    Case{"https://example.org/foo bar", "", "https://example.org/foo%20bar"},
                    Case{"http://h/\"<>`{}^", "", "http://h/%22%3C%3E%60%7B%7D%5E"},
                    Case{"http://h/!$&'()*+,;=:@[]|~", "", "http://h/!$&'()*+,;=:@[]|~"},
                    Case{"http://h/%zz%41", "", "http://h/%zz%41"},
                    Case{"http://h/\x7f\x01x", "", "http://h/%7F%01x"},
                    Case{"http://h/é€😀", "", "http://h/%C3%A9%E2%82%AC%F0%9F%98%80"},
                    Case{"https://example.com/[]?[]#[]", "", "https://example.com/[]?[]#[]"},
                    Case{"https://example/%?%#%", "", "https://example/%?%#%"},
                    Case{"https://example/%25?%25#%25", "", "https://example/%25?%25#%25"},
                    // A path without a host that starts with an empty segment.
                    Case{"web+demo:/.//not-a-host/", "", "web+demo:/.//not-a-host/"},
                    Case{"web+demo:/..//not-a-host/", "", "web+demo:/.//not-a-host/"},
                    Case{"web+demo:/a/..//x", "", "web+demo:/.//x"},
                    Case{"../x", "web+demo:/.//not-a-host/", "web+demo:/.//x"},
                    Case{"//x", "web+demo:/a", "web+demo://x"},
                    Case{"/..//x", "web+demo:/a", "web+demo:/.//x"}));

// opaque path state.
INSTANTIATE_TEST_SUITE_P(
    OpaquePath, Parses,
    testing::Values(Case{"mailto:someone@example.com", "", "mailto:someone@example.com"},
                    Case{"a:\t foo.com", "http://example.org/foo/bar", "a: foo.com"},
                    Case{"lolscheme:x x#x x", "", "lolscheme:x x#x%20x"},
                    Case{"data:text/plain,a b\"<>`{}", "", "data:text/plain,a b\"<>`{}"},
                    Case{"sc:\x7f\x01é", "", "sc:%7F%01%C3%A9"}, Case{"sc:a/../b", "", "sc:a/../b"},
                    Case{"sc:a\\b", "", "sc:a\\b"}, Case{"sc:space ?q", "", "sc:space%20?q"},
                    Case{"sc:space  #f", "", "sc:space %20#f"},
                    Case{"sc:space x?q", "", "sc:space x?q"},
                    Case{"javascript:alert(1)", "", "javascript:alert(1)"},
                    Case{"blob:https://example.com/uuid", "", "blob:https://example.com/uuid"}));

// query state and fragment state, with their encode sets.
INSTANTIATE_TEST_SUITE_P(
    QueryAndFragment, Parses,
    testing::Values(Case{"http://h/?a b\"#<>", "", "http://h/?a%20b%22#%3C%3E"},
                    Case{"http://h/?'", "", "http://h/?%27"}, Case{"sc://h/?'", "", "sc://h/?'"},
                    Case{"sc:x?'\"", "", "sc:x?'%22"},
                    Case{"http://h/?`{}^|", "", "http://h/?`{}^|"},
                    Case{"http://h/?é", "", "http://h/?%C3%A9"},
                    Case{"http://h/??#?", "", "http://h/??#?"},
                    Case{"http://h/?", "", "http://h/?"}, Case{"http://h/#", "", "http://h/#"},
                    Case{"http://h/#a b\"<>`#", "", "http://h/#a%20b%22%3C%3E%60#"},
                    Case{"http://h/#{}'|^", "", "http://h/#{}'|^"},
                    Case{"http://h/#\x01\x7fé", "", "http://h/#%01%7F%C3%A9"},
                    Case{"http://f:21/ b ? d # e ", "", "http://f:21/%20b%20?%20d%20#%20e"}));

}  // namespace
