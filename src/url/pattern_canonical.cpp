#include "url/pattern_canonical.h"

#include "url/code_points.h"
#include "url/host.h"
#include "url/parser.h"
#include "url/percent_encode.h"
#include "url/utf8.h"

// Each canonicalizer runs the step of the URL parser that the URL Pattern
// Standard names on its "dummy URL", https://dummy.invalid/, a special URL,
// with a state override. With a state override the parser still removes
// every ASCII tab or newline from its input, but trims nothing; its input is
// a string of scalar values, so bytes that are not UTF-8 read as U+FFFD.

namespace url::pattern {

namespace {

std::unexpected<PatternError> invalid(std::string_view what, std::string_view value,
                                      std::string_view why) {
    return std::unexpected(PatternError{"the " + std::string{what} + " \"" + std::string{value} +
                                        "\" " + std::string{why}});
}

// The input of the basic URL parser, given value and a URL to work on.
std::string parser_input(std::string_view value) {
    return replace_invalid_utf8(remove_ascii_tab_or_newline(value));
}

std::string encoded(std::string_view value, EncodeSet set) {
    std::string result;
    percent_encode(result, value, set);
    return result;
}

}  // namespace

// Canonicalize a protocol.
std::expected<std::string, PatternError> canonicalize_protocol(std::string_view value) {
    // 1. If value is the empty string, return value.
    // 2. Let parseResult be the result of running the basic URL parser given
    // value followed by "://dummy.invalid/".
    auto parsed = parse(std::string{value} + "://dummy.invalid/");
    // 3. If parseResult is failure, then throw a TypeError.
    if (!parsed) {
        return invalid("scheme", value, "is not a URL scheme");
    }
    // 4. Return parseResult's scheme.
    return std::string{parsed->scheme()};
}

// Canonicalize a username, and a password: set the username (password) given
// the dummy URL and value, which UTF-8 percent-encodes value using the
// userinfo percent-encode set.
std::expected<std::string, PatternError> canonicalize_username(std::string_view value) {
    return encoded(replace_invalid_utf8(value), EncodeSet::userinfo);
}

std::expected<std::string, PatternError> canonicalize_password(std::string_view value) {
    return encoded(replace_invalid_utf8(value), EncodeSet::userinfo);
}

// Canonicalize a hostname: the host state with the hostname state as state
// override. The host ends where a path, a query or a fragment would begin,
// and what comes after is left alone.
std::expected<std::string, PatternError> canonicalize_hostname(std::string_view value) {
    // 1. If value is the empty string, return value.
    if (value.empty()) {
        return std::string{};
    }
    std::string input = remove_ascii_tab_or_newline(value);
    std::size_t end = 0;
    bool inside_brackets = false;
    for (; end < input.size(); ++end) {
        char c = input[end];
        // 2. If c is U+003A (:) and insideBrackets is false: if buffer is the
        // empty string, return failure; if state override is hostname state,
        // then return failure.
        if (c == ':' && !inside_brackets) {
            return invalid("hostname", value, "holds a port");
        }
        // 3. Otherwise, if c is the EOF code point, U+002F (/), U+003F (?), or
        // U+0023 (#), or url is special and c is U+005C (\), then the host ends.
        if (c == '/' || c == '?' || c == '#' || c == '\\') {
            break;
        }
        // 4. Otherwise: if c is U+005B ([), then set insideBrackets to true;
        // if c is U+005D (]), then set insideBrackets to false; append c to buffer.
        if (c == '[') {
            inside_brackets = true;
        } else if (c == ']') {
            inside_brackets = false;
        }
    }
    std::string_view buffer = std::string_view{input}.substr(0, end);
    // 3.1. If url is special and buffer is the empty string, return failure.
    // (3.2 fails only for a URL with credentials or a port, which the dummy
    // URL has not.)
    if (buffer.empty()) {
        return invalid("hostname", value, "has no host before its end");
    }
    // 3.3. Let host be the result of host parsing buffer with url is not special.
    // 3.4. If host is failure, then return failure.
    std::string host;
    Output out{host, max_href_length};
    auto kind = parse_host(buffer, HostMode::special, out);
    if (!kind) {
        return invalid("hostname", value,
                       "is not a host: " + std::string{Error{kind.error()}.text()});
    }
    // Return dummyURL's host, serialized.
    return host;
}

// Canonicalize an IPv6 hostname.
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

// Canonicalize a port, without a protocol (as an encoding callback): the
// port state with state override, on a URL whose scheme is the empty
// string, so no port is any scheme's default.
std::expected<std::string, PatternError> canonicalize_port(std::string_view value) {
    // 1. If portValue is the empty string, return portValue.
    if (value.empty()) {
        return std::string{};
    }
    std::string input = remove_ascii_tab_or_newline(value);
    // 1. If c is an ASCII digit, append c to buffer. 2. Otherwise (with a
    // state override, any other code point or the end): if buffer is not
    // the empty string, it is the port; otherwise return failure.
    std::size_t digits = 0;
    while (digits < input.size() && is_ascii_digit(input[digits])) {
        ++digits;
    }
    if (digits == 0) {
        return invalid("port", value, "does not begin with a digit");
    }
    // 2.1.1. Let port be the mathematical integer value that is represented by
    // buffer in radix-10. 2.1.2. If port is not a 16-bit unsigned integer,
    // return failure.
    std::string_view number = std::string_view{input}.substr(0, digits);
    number.remove_prefix(std::min(number.find_first_not_of('0'), number.size() - 1));
    if (number.size() > 5 || std::stoul(std::string{number}) > 65535) {
        return invalid("port", value, "is above 65535");
    }
    // Return dummyURL's port, serialized.
    return std::string{number};
}

// Canonicalize a pathname: the path of "http://dummy.invalid" followed by the
// text (after "/-" when the text does not begin with "/", which is then taken
// off again), so that dot segments and percent-encoding come out as the
// parser makes them. With a state override, '?' and '#' belong to the path.
std::expected<std::string, PatternError> canonicalize_pathname(std::string_view value) {
    const bool leading_slash = value.starts_with('/');
    std::string input = "http://dummy.invalid";
    if (!leading_slash) {
        input += "/-";
    }
    for (char c : value) {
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

// Canonicalize an opaque pathname: the opaque path state with state
// override; the path ends where a query or a fragment would begin.
std::expected<std::string, PatternError> canonicalize_opaque_pathname(std::string_view value) {
    std::string input = parser_input(value);
    std::string path;
    for (std::size_t i = 0; i < input.size(); ++i) {
        char c = input[i];
        // 1. If c is U+003F (?), ... query state. 2. Otherwise, if c is U+0023
        // (#), ... fragment state.
        if (c == '?' || c == '#') {
            break;
        }
        // 3. Otherwise, if c is U+0020 SPACE: if remaining starts with U+003F
        // (?) or U+0023 (#), then append "%20" to url's path; otherwise append
        // U+0020 SPACE.
        if (c == ' ') {
            bool before_query =
                i + 1 < input.size() && (input[i + 1] == '?' || input[i + 1] == '#');
            path += before_query ? "%20" : " ";
            continue;
        }
        // 4. Otherwise, UTF-8 percent-encode c using the C0 control
        // percent-encode set and append the result to url's path.
        percent_encode(path, std::string_view{&input[i], 1}, EncodeSet::c0_control);
    }
    return path;
}

// Canonicalize a search: the query state with state override, where '#' is
// part of the query, of a special URL.
std::expected<std::string, PatternError> canonicalize_search(std::string_view value) {
    return encoded(parser_input(value), EncodeSet::special_query);
}

// Canonicalize a hash: the fragment state.
std::expected<std::string, PatternError> canonicalize_hash(std::string_view value) {
    return encoded(parser_input(value), EncodeSet::fragment);
}

}  // namespace url::pattern
