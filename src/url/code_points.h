#pragma once

// Classes of code points the parser tests one byte at a time. Every delimiter
// the parser looks for is ASCII, so a byte of a multi-byte UTF-8 sequence is
// never mistaken for one.

#include <array>
#include <cstdint>
#include <string_view>

namespace url {

constexpr bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

constexpr bool is_ascii_alpha(char c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

constexpr bool is_ascii_alphanumeric(char c) {
    return is_ascii_digit(c) || is_ascii_alpha(c);
}

constexpr bool is_ascii_hex_digit(char c) {
    return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

constexpr char ascii_lowercase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
}

constexpr bool is_c0_control_or_space(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

constexpr bool is_ascii_tab_or_newline(char c) {
    return c == '\t' || c == '\n' || c == '\r';
}

// The value of an ASCII hex digit.
constexpr unsigned hex_value(char c) {
    return is_ascii_digit(c) ? static_cast<unsigned>(c - '0')
                             : static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

// Code points a host may never hold, opaque or not.
constexpr bool is_forbidden_host_code_point(char c) {
    switch (c) {
        case '\0':
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|':
            return true;
        default:
            return false;
    }
}

// Code points a domain may not hold, on top of the forbidden host code points.
constexpr bool is_forbidden_domain_code_point(char c) {
    auto byte = static_cast<unsigned char>(c);
    return is_forbidden_host_code_point(c) || byte <= 0x1F || c == '%' || byte == 0x7F;
}

// Code points the parser's states stop at, as bits of a table, so that a
// state scans a run of input with one lookup per byte.
enum Delimiter : std::uint8_t {
    // '/', '?' and '#': the end of an authority or of a path segment.
    ends_component = 1,
    // '\\', which ends them too in special URLs.
    ends_special_component = 2,
    at_sign = 4,
    colon = 8,
    bracket = 16,
};

inline constexpr std::array<std::uint8_t, 256> delimiters = [] {
    std::array<std::uint8_t, 256> table{};
    table['/'] = table['?'] = table['#'] = ends_component | ends_special_component;
    table['\\'] = ends_special_component;
    table['@'] = at_sign;
    table[':'] = colon;
    table['['] = table[']'] = bracket;
    return table;
}();

constexpr std::uint8_t delimiter_bits(char c) {
    return delimiters[static_cast<unsigned char>(c)];
}

// Two code points, an ASCII alpha and ':' or '|' ("C:", "c|").
constexpr bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// A Windows drive letter whose second code point is ':'.
constexpr bool is_normalized_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

// A Windows drive letter ending the string or followed by '/', '\', '?' or '#'.
constexpr bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) {
        return false;
    }
    if (s.size() == 2) {
        return true;
    }
    char third = s[2];
    return third == '/' || third == '\\' || third == '?' || third == '#';
}

}  // namespace url
