#include "url/url.h"

// Which failure of the parser gives which error. The parser stops at the
// first failure; each failing step has exactly one kind.
//
// relative_url_without_base
//   - no scheme state: no base, or a base with an opaque path and the input
//     is not a fragment
// empty_host
//   - authority state: credentials followed by no host ("http://u@/")
//   - host state: a port after an empty host ("http://:80/")
//   - host state: a special URL with an empty host ("http:///x")
// invalid_port_number
//   - port state: a code point other than a digit or the end of the
//     authority ("http://h:8a/")
//   - port state: the number is above 65535
// invalid_ipv6_address
//   - host parser: '[' without a closing ']'
//   - IPv6 parser: any of its failures (too many pieces, two "::", a bad
//     embedded IPv4 address, a stray code point, ...)
// invalid_domain_character
//   - opaque-host parser: a forbidden host code point
//   - domain parser: the result holds a forbidden domain code point
// invalid_international_domain_name
//   - host parser: a percent-encoded host that is not UTF-8
//   - domain parser, for a domain that is not all ASCII: Unicode ToASCII
//     fails (a disallowed code point, bad Punycode, a label that breaks a
//     validity criterion, the Bidi rule or the ContextJ rules)
//   - domain parser: the result is the empty string ("http://%C2%AD")
// invalid_ipv4_address
//   - IPv4 parser (the host ends in a number): a part is not a number, more
//     than four parts, a part above 255, or the last part too large for the
//     bytes left
// too_long
//   - the serialization would be longer than 4 GiB - 1 bytes
//
// The host parser runs for the host state and the file host state alike,
// with the same kinds. An empty result of the domain parser is counted as an
// international domain name that cannot be converted, not as an empty host:
// the host written in the input was not empty.

namespace url {

std::string_view Error::text() const {
    switch (kind) {
        case ErrorKind::empty_host:
            return "empty host";
        case ErrorKind::invalid_international_domain_name:
            return "invalid international domain name";
        case ErrorKind::invalid_port_number:
            return "invalid port number";
        case ErrorKind::invalid_ipv4_address:
            return "invalid IPv4 address";
        case ErrorKind::invalid_ipv6_address:
            return "invalid IPv6 address";
        case ErrorKind::invalid_domain_character:
            return "invalid domain character";
        case ErrorKind::relative_url_without_base:
            return "relative URL without a base";
        case ErrorKind::too_long:
            return "URLs more than 4 GB are not supported";
    }
    return "";
}

}  // namespace url
