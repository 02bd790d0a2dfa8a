#pragma once

// URLs as web browsers read them: a parser that turns text into a URL record
// and serializes it, with the parts the URL API of web pages shows.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace url {

// Why a text is not a URL. Each failure of the parser falls into exactly one
// of these kinds; error.cpp lists which failure goes where.
enum class ErrorKind : std::uint8_t {
    empty_host,
    invalid_international_domain_name,
    invalid_port_number,
    invalid_ipv4_address,
    invalid_ipv6_address,
    invalid_domain_character,
    relative_url_without_base,
    too_long,
};

struct Error {
    ErrorKind kind;

    // The text shown to people, such as "invalid port number".
    std::string_view text() const;
};

// What a URL's host is. A URL of a special scheme (http, https, ws, wss, ftp,
// file) has a domain, an IPv4 or IPv6 address, or (file only) an empty host;
// other URLs have an opaque host, an IPv6 address, an empty host, or none.
enum class HostKind : std::uint8_t { none, domain, ipv4, ipv6, opaque, empty };

// A parsed URL. It keeps its serialization and where each part lies in it,
// so every part is a view into href() and copying a Url copies one string.
class Url {
  public:
    // The parts under the names of the URL API of web pages.
    std::string_view href() const { return href_; }
    // The ASCII serialization of the URL's origin: "scheme://host[:port]" for
    // http, https, ws, wss and ftp (and for blob: URLs of http or https
    // URLs), "null" for every other URL.
    std::string origin() const;
    std::string_view protocol() const;  // the scheme and ':'
    std::string_view username() const;
    std::string_view password() const;
    std::string_view host() const;      // the hostname and, if there is a port, ':' and the port
    std::string_view hostname() const;  // the serialized host, IPv6 addresses in brackets
    std::string_view port() const;      // empty when the port is the scheme's default or absent
    std::string_view pathname() const;
    std::string_view search() const;  // '?' and the query; empty for no or an empty query
    std::string_view hash() const;    // '#' and the fragment; empty for no or an empty fragment

    // The URL record's own parts, for code that matches URLs.
    std::string_view scheme() const;
    // Whether the scheme is one of http, https, ws, wss, ftp, file.
    bool is_special() const { return special_; }
    HostKind host_kind() const { return host_kind_; }
    std::optional<std::uint16_t> port_number() const { return port_; }
    // Whether the path is one opaque string (as in "mailto:a@b") rather than segments.
    bool has_opaque_path() const { return opaque_path_; }
    // The query and the fragment without their '?' and '#'; nothing when absent.
    std::optional<std::string_view> query() const;
    std::optional<std::string_view> fragment() const;

    friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

  private:
    friend class Parser;

    // clang-format off
    // Offsets into href_. The layout is
    //   scheme ':' ['//' [username [':' password] '@'] host [':' port]] path ['?' query] ['#' fragment]
    // with "/." between the scheme and a path starting with "//" when there is no host.
    // clang-format on
    static constexpr std::uint32_t absent = UINT32_MAX;
    std::string href_;
    std::uint32_t scheme_end_ = 0;    // the ':' after the scheme
    std::uint32_t username_end_ = 0;  // equals host_start_ without credentials
    std::uint32_t host_start_ = 0;
    std::uint32_t host_end_ = 0;
    std::uint32_t pathname_start_ = 0;
    std::uint32_t query_start_ = absent;     // the '?'
    std::uint32_t fragment_start_ = absent;  // the '#'
    std::optional<std::uint16_t> port_;
    HostKind host_kind_ = HostKind::none;
    bool special_ = false;
    bool opaque_path_ = false;
};

// Parses input (UTF-8; invalid sequences read as U+FFFD) as a URL, resolving
// it against base when it is relative.
std::expected<Url, Error> parse(std::string_view input, const Url* base = nullptr);

}  // namespace url
