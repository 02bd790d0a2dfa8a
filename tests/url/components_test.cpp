// The parts a URL shows under the names of the URL API, origin included.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace {

struct Parts {
    std::string_view input;
    std::string_view origin;
    std::string_view protocol;
    std::string_view username;
    std::string_view password;
    std::string_view host;
    std::string_view hostname;
    std::string_view port;
    std::string_view pathname;
    std::string_view search;
    std::string_view hash;
};

void PrintTo(const Parts& c, std::ostream* os) {
    *os << '"' << c.input << '"';
}

class Components : public testing::TestWithParam<Parts> {};

TEST_P(Components, MatchTheUrlApi) {
    const Parts& c = GetParam();
    auto u = url::parse(c.input);
    ASSERT_TRUE(u) << u.error().text();
    EXPECT_EQ(u->origin(), c.origin);
    EXPECT_EQ(u->protocol(), c.protocol);
    EXPECT_EQ(u->username(), c.username);
    EXPECT_EQ(u->password(), c.password);
    EXPECT_EQ(u->host(), c.host);
    EXPECT_EQ(u->hostname(), c.hostname);
    EXPECT_EQ(u->port(), c.port);
    EXPECT_EQ(u->pathname(), c.pathname);
    EXPECT_EQ(u->search(), c.search);
    EXPECT_EQ(u->hash(), c.hash);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, Components,
    testing::Values(
        Parts{"http://127.0.0.1:49152/", "http://127.0.0.1:49152", "http:", "", "",
              "127.0.0.1:49152", "127.0.0.1", "49152", "/", "", ""},
        Parts{"https://user:pass@EXAMPLE.com:8443/a/b?c=d#e", "https://example.com:8443", "https:",
              "user", "pass", "example.com:8443", "example.com", "8443", "/a/b", "?c=d", "#e"},
        Parts{"https://:pass@h/", "https://h", "https:", "", "pass", "h", "h", "", "/", "", ""},
        Parts{"https://user@h:443/", "https://h", "https:", "user", "", "h", "h", "", "/", "", ""},
        Parts{"ws://[::1]:81/x", "ws://[::1]:81", "ws:", "", "", "[::1]:81", "[::1]", "81", "/x",
              "", ""},
        Parts{"wss://h/", "wss://h", "wss:", "", "", "h", "h", "", "/", "", ""},
        Parts{"ftp://h:21/", "ftp://h", "ftp:", "", "", "h", "h", "", "/", "", ""},
        Parts{"file://host/C:/x?q#f", "null", "file:", "", "", "host", "host", "", "/C:/x", "?q",
              "#f"},
        Parts{"file:///x", "null", "file:", "", "", "", "", "", "/x", "", ""},
        Parts{"sc://u:p@h:1/p?q#f", "null", "sc:", "u", "p", "h:1", "h", "1", "/p", "?q", "#f"},
        Parts{"sc:opaque?q#f", "null", "sc:", "", "", "", "", "", "opaque", "?q", "#f"},
        Parts{"sc:/.//x", "null", "sc:", "", "", "", "", "", "//x", "", ""},
        Parts{"sc://", "null", "sc:", "", "", "", "", "", "", "", ""},
        Parts{"http://h/?#", "http://h", "http:", "", "", "h", "h", "", "/", "", ""},
        Parts{"blob:https://a.example:8080/uuid", "https://a.example:8080", "blob:", "", "", "", "",
              "", "https://a.example:8080/uuid", "", ""},
        Parts{"blob:http://a.example/uuid", "http://a.example", "blob:", "", "", "", "", "",
              "http://a.example/uuid", "", ""},
        Parts{"blob:ftp://a.example/uuid", "null", "blob:", "", "", "", "", "",
              "ftp://a.example/uuid", "", ""},
        Parts{"blob:file:///uuid", "null", "blob:", "", "", "", "", "", "file:///uuid", "", ""},
        Parts{"blob:d3958f5c-0777-0845-9dcf-2cb28783acaf", "null", "blob:", "", "", "", "", "",
              "d3958f5c-0777-0845-9dcf-2cb28783acaf", "", ""}));

// The record's own parts: what the URL API shows as "" may be absent or empty.
TEST(Record, TellsAbsentFromEmpty) {
    auto empty = url::parse("http://h/?#");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->query(), std::optional<std::string_view>(""));
    EXPECT_EQ(empty->fragment(), std::optional<std::string_view>(""));

    auto absent = url::parse("http://h/");
    ASSERT_TRUE(absent);
    EXPECT_EQ(absent->query(), std::nullopt);
    EXPECT_EQ(absent->fragment(), std::nullopt);
}

TEST(Record, PortNumberIsAbsentForTheDefault) {
    auto with_default = url::parse("http://h:80/");
    auto other = url::parse("http://h:8080/");
    auto zero = url::parse("http://h:0/");
    ASSERT_TRUE(with_default && other && zero);
    EXPECT_EQ(with_default->port_number(), std::nullopt);
    EXPECT_EQ(other->port_number(), 8080);
    EXPECT_EQ(zero->port_number(), 0);
}

TEST(Record, SchemeAndKinds) {
    auto special = url::parse("HTTP://127.1:9/");
    ASSERT_TRUE(special);
    EXPECT_EQ(special->scheme(), "http");
    EXPECT_TRUE(special->is_special());
    EXPECT_EQ(special->host_kind(), url::HostKind::ipv4);
    EXPECT_FALSE(special->has_opaque_path());

    auto opaque = url::parse("mailto:a@b");
    ASSERT_TRUE(opaque);
    EXPECT_EQ(opaque->scheme(), "mailto");
    EXPECT_FALSE(opaque->is_special());
    EXPECT_TRUE(opaque->has_opaque_path());
    EXPECT_EQ(opaque->host_kind(), url::HostKind::none);
}

// A copied URL owns its text; the original may go.
TEST(Record, CopiesAreIndependent) {
    std::optional<url::Url> copy;
    {
        auto original = url::parse("https://user:pw@example.com:8443/a?b#c");
        ASSERT_TRUE(original);
        copy = *original;
    }
    EXPECT_EQ(copy->href(), "https://user:pw@example.com:8443/a?b#c");
    EXPECT_EQ(copy->password(), "pw");
    EXPECT_EQ(copy->hash(), "#c");
}

}  // namespace
