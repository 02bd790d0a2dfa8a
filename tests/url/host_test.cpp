// The host parser through whole URLs: domains, IPv4 in every number form,
// IPv6 with compression and an embedded IPv4 address, opaque hosts.

#include "url/host.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "url/url.h"

namespace {

// One parameterized case for a special-scheme host: the text placed after the scheme, the hostname
// it must serialize to, and the host kind it must be parsed as.
struct HostCase {
    std::string_view host;      // as written after "scheme://"
    std::string_view hostname;  // as parsed
    url::HostKind kind;
};

// googletest uses this overload to print a case in failure messages, so only the input host is
// shown, quoted.
void PrintTo(const HostCase& c, std::ostream* os) {
    *os << '"' << c.host << '"';
}

// Each instantiation below feeds this fixture one table of hosts under its own prefix.
class SpecialHost : public testing::TestWithParam<HostCase> {};

TEST_P(SpecialHost, Parses) {
    const HostCase& c = GetParam();
    auto parsed = url::parse("https://" + std::string(c.host) + "/");
    // The assertion stops the test before parsed is dereferenced when parsing failed, and reports
    // the parser's error text.
    ASSERT_TRUE(parsed) << parsed.error().text();
    EXPECT_EQ(parsed->hostname(), c.hostname);
    EXPECT_EQ(parsed->host_kind(), c.kind);
    EXPECT_EQ(parsed->href(), "https://" + std::string(c.hostname) + "/");
}

using url::HostKind;

// Percent-decoding comes before lowercasing, so "%41.com" becomes "a.com". Empty labels, a long
// label and the listed symbols all pass. "1.2.3.4..", "foo.0x1g" and "foo.09a" stay domains
// because their last label is not a number.
INSTANTIATE_TEST_SUITE_P(
    Domains, SpecialHost,
    testing::Values(
        HostCase{"EXAMPLE.COM", "example.com", HostKind::domain},
        HostCase{"example%2Ecom", "example.com", HostKind::domain},
        HostCase{"%41.com", "a.com", HostKind::domain},
        HostCase{"example.com.", "example.com.", HostKind::domain},
        HostCase{"a..b", "a..b", HostKind::domain}, HostCase{".", ".", HostKind::domain},
        HostCase{"a_b!$&'()*+,;=", "a_b!$&'()*+,;=", HostKind::domain},
        HostCase{"-x-.ab--cd", "-x-.ab--cd", HostKind::domain},
        HostCase{std::string_view(
                     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.b"),
                 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.b",
                 HostKind::domain},
        HostCase{"1.2.3.4..", "1.2.3.4..", HostKind::domain},
        HostCase{"foo.0x1g", "foo.0x1g", HostKind::domain},
        HostCase{"foo.09a", "foo.09a", HostKind::domain}));

// Domain to ASCII: nontransitional processing keeps ß, mappings apply, the
// bidi and joiner rules hold, hyphens and lengths are not checked.
INSTANTIATE_TEST_SUITE_P(
    InternationalDomains, SpecialHost,
    testing::Values(HostCase{"faß.example", "xn--fa-hia.example", HostKind::domain},
                    HostCase{"XN--FA-HIA.example", "xn--fa-hia.example", HostKind::domain},
                    HostCase{"bücher.de", "xn--bcher-kva.de", HostKind::domain},
                    HostCase{"BÜCHER.de", "xn--bcher-kva.de", HostKind::domain},
                    HostCase{"%C3%BC.de", "xn--tda.de", HostKind::domain},
                    HostCase{"%F0%9F%92%A9.com", "xn--ls8h.com", HostKind::domain},
                    HostCase{"ＧＯ.com", "go.com", HostKind::domain},
                    HostCase{"a。b．c", "a.b.c", HostKind::domain},
                    HostCase{"ا1", "xn--1-ymc", HostKind::domain},
                    HostCase{"-ü-.com", "xn-----xka.com", HostKind::domain},
                    HostCase{"ü_b.com", "xn--_b-wka.com", HostKind::domain},
                    HostCase{"a\xC2\xAD"
                             "b",
                             "ab", HostKind::domain}));

// A part is decimal, octal after a leading 0, or hex after 0x, and "0x" alone is zero. The last
// part fills every byte still left: in "192.168.0x100", 0x100 = 256 takes the last two bytes as
// 1.0. One trailing dot is dropped. Percent-encoded and full-width forms are decoded or mapped
// before the number is read.
INSTANTIATE_TEST_SUITE_P(
    Ipv4, SpecialHost,
    testing::Values(
        HostCase{"127.0.0.1", "127.0.0.1", HostKind::ipv4},
        HostCase{"0", "0.0.0.0", HostKind::ipv4}, HostCase{"%30", "0.0.0.0", HostKind::ipv4},
        HostCase{"0x", "0.0.0.0", HostKind::ipv4}, HostCase{"0X", "0.0.0.0", HostKind::ipv4},
        HostCase{"0xffffffff", "255.255.255.255", HostKind::ipv4},
        HostCase{"4294967295", "255.255.255.255", HostKind::ipv4},
        HostCase{"0x7F.1", "127.0.0.1", HostKind::ipv4},
        HostCase{"0177.0.0.01", "127.0.0.1", HostKind::ipv4},
        HostCase{"127.1", "127.0.0.1", HostKind::ipv4},
        HostCase{"127.0.1", "127.0.0.1", HostKind::ipv4},
        HostCase{"192.168.0x100", "192.168.1.0", HostKind::ipv4},
        HostCase{"1.0x", "1.0.0.0", HostKind::ipv4}, HostCase{"256", "0.0.1.0", HostKind::ipv4},
        HostCase{"1.2.3.4.", "1.2.3.4", HostKind::ipv4},
        HostCase{"00000000000000000000000001.0x0000000000000001", "1.0.0.1", HostKind::ipv4},
        HostCase{"%30%78%63%30%2e%30%32%35%30.01", "192.168.0.1", HostKind::ipv4},
        HostCase{"０Ｘｃ０．０２５０．０１", "192.168.0.1", HostKind::ipv4}));

INSTANTIATE_TEST_SUITE_P(
    Ipv6, SpecialHost,
    testing::Values(HostCase{"[::1]", "[::1]", HostKind::ipv6},
                    HostCase{"[0:0::1]", "[::1]", HostKind::ipv6},
                    HostCase{"[::]", "[::]", HostKind::ipv6},
                    HostCase{"[1::]", "[1::]", HostKind::ipv6},
                    HostCase{"[2001:DB8:85A3:0000:0000:8A2E:0370:7334]",
                             "[2001:db8:85a3::8a2e:370:7334]", HostKind::ipv6},
                    HostCase{"[1:2:3:4:5:6:7:8]", "[1:2:3:4:5:6:7:8]", HostKind::ipv6},
                    HostCase{"[1:2:3:4:5:6:7::]", "[1:2:3:4:5:6:7:0]", HostKind::ipv6},
                    HostCase{"[::1:2:3:4:5:6:7]", "[0:1:2:3:4:5:6:7]", HostKind::ipv6},
                    // The first of two equally long runs of zeros is compressed.
                    HostCase{"[1:0:0:2:0:0:3:4]", "[1::2:0:0:3:4]", HostKind::ipv6},
                    HostCase{"[1:0:0:2:0:0:0:3]", "[1:0:0:2::3]", HostKind::ipv6},
                    HostCase{"[0:0:0:0:1:0:0:0]", "[::1:0:0:0]", HostKind::ipv6},
                    HostCase{"[::1.2.3.4]", "[::102:304]", HostKind::ipv6},
                    HostCase{"[::ffff:127.0.0.1]", "[::ffff:7f00:1]", HostKind::ipv6},
                    HostCase{"[0:0:0:0:0:0:13.1.68.3]", "[::d01:4403]", HostKind::ipv6},
                    HostCase{"[1:2:3:4:5:6:1.2.3.4]", "[1:2:3:4:5:6:102:304]", HostKind::ipv6}));

// There is no kind field, since these tests check only the hostname.
struct OpaqueCase {
    std::string_view host;
    std::string_view hostname;
};

void PrintTo(const OpaqueCase& c, std::ostream* os) {
    *os << '"' << c.host << '"';
}

class OpaqueHost : public testing::TestWithParam<OpaqueCase> {};

// Hosts of other schemes are kept as written, C0 controls and non-ASCII
// percent-encoded; only IPv6 addresses are parsed.
TEST_P(OpaqueHost, KeepsItsText) {
    // "sc" is not a special scheme, so the host after "//" is parsed as an opaque host.
    auto parsed = url::parse("sc://" + std::string(GetParam().host) + "/");
    ASSERT_TRUE(parsed) << parsed.error().text();
    EXPECT_EQ(parsed->hostname(), GetParam().hostname);
}

// "%zz" is kept because it is not a valid percent sequence, while 0x7F becomes "%7F". "ß" is
// percent-encoded as UTF-8, and only the bracketed IPv6 address is rewritten.
INSTANTIATE_TEST_SUITE_P(
    Hosts, OpaqueHost,
    testing::Values(OpaqueCase{"EXAMPLE.COM", "EXAMPLE.COM"},
                    OpaqueCase{"example%2Ecom", "example%2Ecom"},
                    OpaqueCase{"faß.example", "fa%C3%9F.example"}, OpaqueCase{"0", "0"},
                    OpaqueCase{"%30", "%30"}, OpaqueCase{"0x", "0x"},
                    OpaqueCase{"0xffffffff", "0xffffffff"}, OpaqueCase{"09", "09"},
                    OpaqueCase{"example.255", "example.255"}, OpaqueCase{"a%zz\x7f", "a%zz%7F"},
                    OpaqueCase{"!\"$&'()*+,;=`{}~", "!\"$&'()*+,;=`{}~"},
                    OpaqueCase{"[0:0::1]", "[::1]"}));

// "//" followed at once by "/" gives an authority holding no host, which is kind empty rather than
// none.
TEST(OpaqueHost, OfNoLengthIsEmpty) {
    auto parsed = url::parse("sc:///x");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->host_kind(), url::HostKind::empty);
    EXPECT_EQ(parsed->hostname(), "");
}

// Without "//" there is no authority at all, so the kind is none.
TEST(Host, NoneWithoutAuthority) {
    auto parsed = url::parse("sc:/x");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->host_kind(), url::HostKind::none);
}

// The ends in a number checker decides which domains are IPv4 addresses.
TEST(EndsInANumber, LooksAtTheLastLabelOnly) {
    // Only the last label is read, after one trailing empty label is dropped. It counts as a
    // number when it is all digits, even an invalid octal one like "09", or "0x" followed by hex
    // digits, possibly none. "a.1.." leaves an empty last label, so it is not a number.
    EXPECT_TRUE(url::ends_in_a_number("1"));
    EXPECT_TRUE(url::ends_in_a_number("a.1"));
    EXPECT_TRUE(url::ends_in_a_number("a.1."));
    EXPECT_TRUE(url::ends_in_a_number("a.0x"));
    EXPECT_TRUE(url::ends_in_a_number("a.0xAf"));
    EXPECT_TRUE(url::ends_in_a_number("a.09"));
    EXPECT_FALSE(url::ends_in_a_number("1.a"));
    EXPECT_FALSE(url::ends_in_a_number("a.0x1g"));
    EXPECT_FALSE(url::ends_in_a_number("a.1.."));
    EXPECT_FALSE(url::ends_in_a_number("."));
    EXPECT_FALSE(url::ends_in_a_number(""));
}

// A part past 2^32 (or far past, in any base) never wraps around to a valid address.
TEST(Ipv4Parser, HugeNumbersDoNotWrap) {
    // 4294967296 is 2^32, one past the largest address.
    EXPECT_FALSE(url::parse_ipv4("4294967296"));
    // 18446744073709551617 is 2^64 + 1, which 64-bit arithmetic would wrap to 1.
    EXPECT_FALSE(url::parse_ipv4("18446744073709551617"));
    // 0x10000000000000000 is 2^64 in hex.
    EXPECT_FALSE(url::parse_ipv4("0x10000000000000000"));
    // A huge last part fails in the same way after a valid first part.
    EXPECT_FALSE(url::parse_ipv4("1.18446744073709551617"));
    // Leading zeros add no size, so this long hex part is still 255.
    EXPECT_EQ(url::parse_ipv4("0x00000000000000000000000ff"), 255U);
}

}  // namespace
