// Every way the parser fails, and the one error text each gives.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "cases.h"
#include "url/parser.h"
#include "url/url.h"

namespace {

using url::ErrorKind;
using namespace std::literals;

struct FailureCase {
    std::string_view input;
    std::string_view base;
    ErrorKind kind;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << '"' << c.input << "\" against \"" << c.base << '"';
}

class Fails : public testing::TestWithParam<FailureCase> {};

TEST_P(Fails, WithItsKind) {
    const FailureCase& c = GetParam();
    auto parsed = url_test::parse_against(c.input, c.base);
    ASSERT_FALSE(parsed) << "parsed as " << parsed->href();
    EXPECT_EQ(parsed.error().kind, c.kind) << parsed.error().text();
}

INSTANTIATE_TEST_SUITE_P(
    RelativeWithoutBase, Fails,
    testing::Values(FailureCase{"", "", ErrorKind::relative_url_without_base},
                    FailureCase{"example", "", ErrorKind::relative_url_without_base},
                    FailureCase{"/path", "", ErrorKind::relative_url_without_base},
                    FailureCase{"//host/path", "", ErrorKind::relative_url_without_base},
                    FailureCase{"127.0.0.1:49152", "", ErrorKind::relative_url_without_base},
                    FailureCase{"1http://x/", "", ErrorKind::relative_url_without_base},
                    FailureCase{"\xEF\xBB\xBFhttp://x/", "", ErrorKind::relative_url_without_base},
                    FailureCase{"x", "sc:opaque", ErrorKind::relative_url_without_base},
                    FailureCase{"?q", "sc:opaque", ErrorKind::relative_url_without_base},
                    FailureCase{"", "mailto:a@b", ErrorKind::relative_url_without_base}));

INSTANTIATE_TEST_SUITE_P(
    EmptyHost, Fails,
    testing::Values(FailureCase{"http:", "", ErrorKind::empty_host},
                    FailureCase{"http://", "", ErrorKind::empty_host},
                    FailureCase{"http:///", "", ErrorKind::empty_host},
                    FailureCase{"http://?q", "", ErrorKind::empty_host},
                    FailureCase{"http://#f", "", ErrorKind::empty_host},
                    FailureCase{"https:\\\\", "", ErrorKind::empty_host},
                    FailureCase{"http://user@/x", "", ErrorKind::empty_host},
                    FailureCase{"http://user:pw@", "", ErrorKind::empty_host},
                    FailureCase{"http://@/x", "", ErrorKind::empty_host},
                    FailureCase{"sc://@/x", "", ErrorKind::empty_host},
                    FailureCase{"sc://user@", "", ErrorKind::empty_host},
                    FailureCase{"http://:80/", "", ErrorKind::empty_host},
                    FailureCase{"http://@:www.example.com", "", ErrorKind::empty_host},
                    FailureCase{"sc://:80/", "", ErrorKind::empty_host},
                    FailureCase{"//", "http://example.org/", ErrorKind::empty_host}));

INSTANTIATE_TEST_SUITE_P(
    InvalidPortNumber, Fails,
    testing::Values(FailureCase{"http://f:b/c", "", ErrorKind::invalid_port_number},
                    FailureCase{"http://f: /c", "", ErrorKind::invalid_port_number},
                    FailureCase{"http://f:fifty-two/c", "", ErrorKind::invalid_port_number},
                    FailureCase{"http://f:999999/c", "", ErrorKind::invalid_port_number},
                    FailureCase{"http://f:65536/c", "", ErrorKind::invalid_port_number},
                    FailureCase{"http://127.0.0.1:70000/", "", ErrorKind::invalid_port_number},
                    FailureCase{"http://f:18446744073709551617/", "",
                                ErrorKind::invalid_port_number},
                    FailureCase{"sc://f:999999/c", "", ErrorKind::invalid_port_number},
                    FailureCase{"http://f:1:2/", "", ErrorKind::invalid_port_number},
                    FailureCase{"http://f:-1/", "", ErrorKind::invalid_port_number},
                    FailureCase{"http://[::1]:x/", "", ErrorKind::invalid_port_number},
                    FailureCase{"sc://f:8\\x", "", ErrorKind::invalid_port_number}));

INSTANTIATE_TEST_SUITE_P(
    InvalidIpv4Address, Fails,
    testing::Values(FailureCase{"http://192.168.0.257", "", ErrorKind::invalid_ipv4_address},
                    FailureCase{"http://256.0.0.1", "", ErrorKind::invalid_ipv4_address},
                    FailureCase{"http://1.2.3.4.5", "", ErrorKind::invalid_ipv4_address},
                    FailureCase{"http://1.2.3.08", "", ErrorKind::invalid_ipv4_address},
                    FailureCase{"http://09.2.3.4", "", ErrorKind::invalid_ipv4_address},
                    FailureCase{"http://4294967296", "", ErrorKind::invalid_ipv4_address},
                    FailureCase{"http://0xffffffff1", "", ErrorKind::invalid_ipv4_address},
                    FailureCase{"http://1.2.65536", "", ErrorKind::invalid_ipv4_address},
                    FailureCase{"http://0..0x300/", "", ErrorKind::invalid_ipv4_address},
                    FailureCase{"http://example.255", "", ErrorKind::invalid_ipv4_address},
                    FailureCase{"http://foo.09", "", ErrorKind::invalid_ipv4_address},
                    FailureCase{"http://foo.0x", "", ErrorKind::invalid_ipv4_address},
                    FailureCase{"http://a.1/", "", ErrorKind::invalid_ipv4_address},
                    FailureCase{"file://1.2.3.256/", "", ErrorKind::invalid_ipv4_address},
                    FailureCase{"http://１.２.３.２５６/", "", ErrorKind::invalid_ipv4_address}));

INSTANTIATE_TEST_SUITE_P(
    InvalidIpv6Address, Fails,
    testing::Values(FailureCase{"http://[::1", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"http://[0:0::1%5D", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"http://[0:0::%31]", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"http://[www.example.com]/", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"http://[1:2:3:4:5:6:7:8:9]", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"http://[1:2:3:4:5:6:7]", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"http://[1::2::3]/", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"http://[:1]/", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"http://[1:]/", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"http://[12345::]/", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"http://[1:2:3:4:5:6:7:1.2.3.4]/", "",
                                ErrorKind::invalid_ipv6_address},
                    FailureCase{"http://[::1.2.3]/", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"http://[::1.2.3.4.5]/", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"http://[::1.2.3.04]/", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"http://[::1.2.3.256]/", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"http://[::.1.2.3]/", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"http://[::127.0.0.1.]", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"http://[fe80::1%25eth0]/", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"http://[]/", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"http://[/", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"sc://[::1/", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"sc://[x]/", "", ErrorKind::invalid_ipv6_address},
                    FailureCase{"file://[1::2::3]/", "", ErrorKind::invalid_ipv6_address}));

INSTANTIATE_TEST_SUITE_P(
    InvalidDomainCharacter, Fails,
    testing::Values(FailureCase{"https://ex ample.org/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"http://a%20b/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"http://example^example/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"http://a<b/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"http://a|b/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"http://a%zz/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"http://a%25/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"http://a%00b/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"http://a%7Fb/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"http://a%2Fb/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"http://ex%3Aample/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"http://ü<b/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"http://％４１.com/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"http://a]b/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"file://host:80/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"file://user@host/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"sc://a b/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"sc://a<b/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"sc://a^b/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"sc://a|b/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"sc://a]b/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"sc://a\\b/", "", ErrorKind::invalid_domain_character},
                    FailureCase{"sc://a\x00"
                                "b/"sv,
                                "", ErrorKind::invalid_domain_character}));

INSTANTIATE_TEST_SUITE_P(
    InvalidInternationalDomainName, Fails,
    testing::Values(
        FailureCase{"http://%C2%AD/", "", ErrorKind::invalid_international_domain_name},
        FailureCase{"http://\xC2\xAD/", "", ErrorKind::invalid_international_domain_name},
        FailureCase{"http://%ff.com/", "", ErrorKind::invalid_international_domain_name},
        FailureCase{"http://\xff.com/", "", ErrorKind::invalid_international_domain_name},
        FailureCase{"http://a\xE2\x80\x8D"
                    "b/",
                    "", ErrorKind::invalid_international_domain_name},
        FailureCase{"http://a\xE2\x80\x8C"
                    "b/",
                    "", ErrorKind::invalid_international_domain_name},
        FailureCase{"http://1a.\xD8\xA7/", "", ErrorKind::invalid_international_domain_name},
        FailureCase{"http://\xEF\xBF\xBD/", "", ErrorKind::invalid_international_domain_name},
        FailureCase{"http://\xE2\x80\xA8/", "", ErrorKind::invalid_international_domain_name},
        // A Punycode label in a domain that is not all ASCII is decoded and checked.
        FailureCase{"http://\xC3\xBC.xn--xn---epa/", "",
                    ErrorKind::invalid_international_domain_name},
        FailureCase{"file://\xC3\xBC.xn--/", "", ErrorKind::invalid_international_domain_name}));

// Every kind has its own text, exactly as the shell reports it.
TEST(Error, Texts) {
    auto text = [](ErrorKind kind) { return url::Error{kind}.text(); };
    EXPECT_EQ(text(ErrorKind::empty_host), "empty host");
    EXPECT_EQ(text(ErrorKind::invalid_international_domain_name),
              "invalid international domain name");
    EXPECT_EQ(text(ErrorKind::invalid_port_number), "invalid port number");
    EXPECT_EQ(text(ErrorKind::invalid_ipv4_address), "invalid IPv4 address");
    EXPECT_EQ(text(ErrorKind::invalid_ipv6_address), "invalid IPv6 address");
    EXPECT_EQ(text(ErrorKind::invalid_domain_character), "invalid domain character");
    EXPECT_EQ(text(ErrorKind::relative_url_without_base), "relative URL without a base");
    EXPECT_EQ(text(ErrorKind::too_long), "URLs more than 4 GB are not supported");
}

// The length bound holds for the serialization, not the input: tabs and
// dot segments vanish, percent-encoding triples bytes. Tests use a small
// bound in place of the real 4 GiB.
TEST(TooLong, CountsTheSerialization) {
    constexpr std::size_t limit = 64;
    std::string fits = "http://h/" + std::string(limit - 9, 'a');
    ASSERT_TRUE(url::parse_with_limit(fits, nullptr, limit));

    auto over = url::parse_with_limit(fits + "a", nullptr, limit);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, ErrorKind::too_long);

    std::string tabs = "http://h/" + std::string(1000, '\t') + "a";
    EXPECT_TRUE(url::parse_with_limit(tabs, nullptr, limit));

    std::string dots = "http://h/";
    for (int i = 0; i < 100; ++i) {
        dots += "a/../";
    }
    EXPECT_TRUE(url::parse_with_limit(dots, nullptr, limit));

    std::string spaces = "http://h/" + std::string(20, ' ') + "x";
    auto encoded = url::parse_with_limit(spaces, nullptr, limit);
    ASSERT_FALSE(encoded);
    EXPECT_EQ(encoded.error().kind, ErrorKind::too_long);
}

TEST(TooLong, CountsWhatComesFromTheBase) {
    constexpr std::size_t limit = 64;
    auto base = url::parse("http://h/" + std::string(40, 'p') + "?" + std::string(10, 'q'));
    ASSERT_TRUE(base);
    EXPECT_TRUE(url::parse_with_limit("#f", &*base, limit));
    auto over = url::parse_with_limit("#" + std::string(10, 'f'), &*base, limit);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, ErrorKind::too_long);
}

TEST(TooLong, CountsTheDotInFrontOfAPathWithoutHost) {
    std::string input = "sc:/a/..//" + std::string(10, 'x');
    ASSERT_TRUE(url::parse_with_limit(input, nullptr, 3 + 2 + 12));
    auto over = url::parse_with_limit(input, nullptr, 3 + 2 + 11);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, ErrorKind::too_long);
}

}  // namespace

namespace {

std::string labels(int count, std::string_view label) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text.append(label).push_back('.');
    }
    return text;
}

// Once a domain holds a right-to-left label, every label must pass the bidi
// rule, however many labels lie between them. ("1a" starts with a digit,
// which a label of such a domain may not.)
TEST(BidiRule, SpansTheWholeDomain) {
    const std::string arabic = "\xD8\xA7";
    EXPECT_TRUE(url::parse("http://" + labels(100, "b") + arabic + "/"));
    EXPECT_TRUE(url::parse("http://1a." + labels(100, "b") + "c/"));
    for (std::string host : {"1a." + labels(100, "b") + arabic,
                             arabic + "." + labels(100, "b") + "1a", "1a." + arabic}) {
        auto parsed = url::parse("http://" + host + "/");
        ASSERT_FALSE(parsed) << host;
        EXPECT_EQ(parsed.error().kind, ErrorKind::invalid_international_domain_name);
    }
}

}  // namespace
