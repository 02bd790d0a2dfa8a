#include "url.h"

// Which failure of the parser gives which error. The parser stops at the
// first failure; each failing step has exactly one kind.
//
// | Where the parser fails                                            | ErrorKind |
// |-------------------------------------------------------------------|-----------------------------------|
// | no scheme state: no base, or a base with an opaque path and the   | relative_url_without_base |
// |   input is not a fragment                                         | | | authority state:
// credentials followed by no host ("http://u@/")   | empty_host                        | | host
// state: a port after an empty host ("http://:80/")            | empty_host | | host state: a
// special URL with an empty host ("http:///x")        | empty_host                        | | port
// state: a code point other than a digit or the end of the     | invalid_port_number | | authority
// ("http://h:8a/")                                      |                                   | |
// port state: the number is above 65535                             | invalid_port_number | | host
// parser: '[' without a closing ']'                            | invalid_ipv6_address | | IPv6
// parser: any of its failures (too many pieces, two "::",      | invalid_ipv6_address | |   a bad
// embedded IPv4 address, a stray code point, ...)           |                                   |
// | opaque-host parser: a forbidden host code point                   | invalid_domain_character |
// | domain to ASCII: UTS #46 processing reports an error (disallowed  |
// invalid_international_domain_name | |   code point, bad punycode, bidi or joiner rule), or a | |
// |   percent-encoded host is not UTF-8                               | | | domain to ASCII: the
// result is the empty string ("http://%C2%AD") | invalid_international_domain_name | | domain to
// ASCII: the result holds a forbidden domain code point   | invalid_domain_character          | |
// IPv4 parser (the host ends in a number): a part is not a number,  | invalid_ipv4_address | | more
// than four parts, a part above 255, or the last part too    |                                   |
// |   large for the bytes left                                        | | | the serialization would
// be longer than 4 GiB - 1 bytes            | too_long                          |
//
// The host parser runs for the host state and the file host state alike,
// with the same kinds. An empty result of domain to ASCII is counted as an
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
