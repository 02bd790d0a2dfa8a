#pragma once

// The host parser and the host serializer: domains, IPv4 and IPv6 addresses,
// opaque hosts.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "url/output.h"
#include "url/url.h"

namespace url {

// Whether the host belongs to a special URL (a domain or an address) or to
// another URL (an opaque host, or an IPv6 address).
enum class HostMode : std::uint8_t { special, opaque };

using Ipv6Address = std::array<std::uint16_t, 8>;

// The host parser: parses input (not empty unless mode is opaque) and appends
// the host's serialization to out.
std::expected<HostKind, ErrorKind> parse_host(std::string_view input, HostMode mode, Output& out);

// The IPv4 parser, for input that ends in a number.
std::expected<std::uint32_t, ErrorKind> parse_ipv4(std::string_view input);

// The ends in a number checker: whether the host parser reads input as IPv4.
bool ends_in_a_number(std::string_view input);

// The IPv6 parser, for the text between the brackets.
std::optional<Ipv6Address> parse_ipv6(std::string_view input);

void serialize_ipv4(std::uint32_t address, Output& out);

// Appends the address with its brackets, its longest run of zero pieces compressed.
void serialize_ipv6(const Ipv6Address& address, Output& out);

}  // namespace url
