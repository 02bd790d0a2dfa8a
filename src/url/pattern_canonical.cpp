#include "pattern_canonical.h"

#include <algorithm>

#include "code_points.h"
#include "parser.h"
#include "percent_encode.h"

namespace url::pattern {

namespace {

std::unexpected<PatternError> invalid(std::string_view what, std::string_view value,
                                      std::string_view why) {
    return std::unexpected(PatternError{"the " + std::string{what} + " \"" + std::string{value} +
                                        "\" " + std::string{why}});
}

std::string encoded(std::string_view value, EncodeSet set) {
    std::string result;
    percent_encode(result, value, set);
    return result;
}

}  // namespace

// What the scheme of "value://dummy.invalid/" would be.
std::expected<std::string, PatternError> canonicalize_protocol(std::string_view value) {
    std::string scheme = remove_ascii_tab_or_newline(value);
    bool valid = !scheme.empty() && is_ascii_alpha(scheme.front()) &&
                 std::ranges::all_of(scheme, [](char c) {
                     return is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.';
                 });
    if (!valid) {
        return invalid("scheme", value, "is not a URL scheme");
    }
    std::ranges::transform(scheme, scheme.begin(), ascii_lowercase);
    return scheme;
}

std::expected<std::string, PatternError> canonicalize_username(std::string_view value) {
    return encoded(value, EncodeSet::userinfo);
}

std::expected<std::string, PatternError> canonicalize_password(std::string_view value) {
    return encoded(value, EncodeSet::userinfo);
}

// A hostname pattern's text is compared with the hosts of parsed URLs, which
// are ASCII and lower-case: an upper-case letter could never match, and a
// code point a host never holds is an error rather than a pattern that
// matches nothing. International names would have to be converted to
// punycode piece by piece, which this compiler does not do.
std::expected<std::string, PatternError> canonicalize_hostname(std::string_view value) {
    std::string host = remove_ascii_tab_or_newline(value);
    for (char c : host) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return invalid("hostname", value,
                           "is not ASCII; write an international name in its xn-- form");
        }
        if (is_forbidden_domain_code_point(c)) {
            return invalid("hostname", value, "holds a code point a host cannot hold");
        }
    }
    std::ranges::transform(host, host.begin(), ascii_lowercase);
    return host;
}

std::expected<std::string, PatternError> canonicalize_ipv6_hostname(std::string_view value) {
    std::string host;
    for (char c : value) {
        if (!is_ascii_hex_digit(c) && c != '[' && c != ']' && c != ':') {
            return invalid("IPv6 hostname", value,
                           "holds a code point an IPv6 address cannot hold");
        }
        host.push_back(ascii_lowercase(c));
    }
    return host;
}

// Decimal digits only, at most 65535, written without leading zeros.
std::expected<std::string, PatternError> canonicalize_port(std::string_view value) {
    std::string digits = remove_ascii_tab_or_newline(value);
    if (digits.empty() || !std::ranges::all_of(digits, is_ascii_digit)) {
        return invalid("port", value, "is not a number");
    }
    auto first = digits.find_first_not_of('0');
    std::string number = first == std::string::npos ? "0" : digits.substr(first);
    if (number.size() > 5 || std::stoul(number) > 65535) {
        return invalid("port", value, "is above 65535");
    }
    return number;
}

// The path of "http://dummy.invalid" followed by the text (after "/-" when
// the text does not begin with "/", which is then taken off again), so that
// dot segments and percent-encoding come out as the parser makes them.
std::expected<std::string, PatternError> canonicalize_pathname(std::string_view value) {
    const bool leading_slash = value.starts_with('/');
    std::string input = "http://dummy.invalid";
    if (!leading_slash) {
        input += "/-";
    }
    for (char c : value) {
        // In a path alone, '?' and '#' are characters of the path.
        if (c == '?') {
            input += "%3F";
        } else if (c == '#') {
            input += "%23";
        } else {
            input.push_back(c);
        }
    }
    // The parser trims spaces at the end of its input; here they belong to the path.
    input += "?";
    auto parsed = parse(input);
    if (!parsed) {
        return invalid("path", value, parsed.error().text());
    }
    std::string path{parsed->pathname()};
    if (!leading_slash) {
        path.erase(0, 2);
    }
    return path;
}

std::expected<std::string, PatternError> canonicalize_opaque_pathname(std::string_view value) {
    return encoded(value, EncodeSet::c0_control);
}

std::expected<std::string, PatternError> canonicalize_search(std::string_view value) {
    return encoded(remove_ascii_tab_or_newline(value), EncodeSet::query);
}

std::expected<std::string, PatternError> canonicalize_hash(std::string_view value) {
    return encoded(remove_ascii_tab_or_newline(value), EncodeSet::fragment);
}

}  // namespace url::pattern
