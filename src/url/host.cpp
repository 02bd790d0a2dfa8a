#include "url/host.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "url/code_points.h"
#include "url/idna.h"
#include "url/percent_encode.h"
#include "url/utf8.h"

namespace url {
namespace {

// A number past every IPv4 bound, where the IPv4 number parser stops
// counting, so that arbitrarily long digit strings cost no overflow.
constexpr std::uint64_t ipv4_number_cap = std::uint64_t{1} << 40;

// The IPv4 number parser: decimal, "0x" hexadecimal, or "0" octal; an empty
// number after its prefix is 0. Values above the cap read as the cap.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    if (input.empty()) {
        return std::nullopt;
    }
    unsigned radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : input) {
        bool is_digit = radix == 16  ? is_ascii_hex_digit(c)
                        : radix == 8 ? (c >= '0' && c <= '7')
                                     : is_ascii_digit(c);
        if (!is_digit) {
            return std::nullopt;
        }
        value = std::min(value * radix + hex_value(c), ipv4_number_cap);
    }
    return value;
}

// The domain's last label, without the one empty label a trailing dot makes.
std::string_view last_label(std::string_view input) {
    if (!input.empty() && input.back() == '.') {
        input.remove_suffix(1);
    }
    auto dot = input.rfind('.');
    return dot == std::string_view::npos ? input : input.substr(dot + 1);
}

// The opaque-host parser.
std::expected<HostKind, ErrorKind> parse_opaque_host(std::string_view input, Output& out) {
    for (char c : input) {
        if (is_forbidden_host_code_point(c)) {
            return std::unexpected(ErrorKind::invalid_domain_character);
        }
    }
    percent_encode(out, input, EncodeSet::c0_control);
    return input.empty() ? HostKind::empty : HostKind::opaque;
}

// What a pass over a domain finds in it, as bits.
enum DomainTraits : std::uint8_t {
    forbidden_code_point = 1,
    upper_case = 2,
    non_ascii = 4,
    percent_sign = 8,
};

constexpr std::array<std::uint8_t, 256> byte_traits = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        auto c = static_cast<char>(byte);
        std::uint8_t traits = 0;
        if (byte >= 0x80) {
            traits = non_ascii;
        } else if (is_forbidden_domain_code_point(c)) {
            traits = forbidden_code_point;
        } else if (c >= 'A' && c <= 'Z') {
            traits = upper_case;
        }
        table[byte] = traits;
    }
    table['%'] |= percent_sign;
    return table;
}();

std::uint8_t scan_domain(std::string_view domain) {
    std::uint8_t traits = 0;
    for (char c : domain) {
        traits |= byte_traits[static_cast<unsigned char>(c)];
    }
    return traits;
}

// The domain parser with beStrict false, for a domain given as UTF-8 whose
// traits scan_domain found; appends the result to out.
std::expected<void, ErrorKind> domain_parser(std::string_view domain, std::uint8_t traits,
                                             Output& out) {
    // 1.-3. The strict result only decides a validation error when beStrict
    // is false, and this parser reports none.
    // 4. Let result be null.
    std::string converted;
    std::string_view result = domain;
    // 5. If domain is an ASCII string, then set result to domain, lowercased
    // (below, as it is written out): no label of it is checked, "xn--" ones
    // included.
    if ((traits & non_ascii) != 0) {
        // 6. Otherwise: set result to the result of running domain parser
        // ToASCII with domain and false; if result is a failure value, then
        // return failure.
        auto ascii = unicode_to_ascii(domain);
        if (!ascii) {
            return std::unexpected(ascii.error());
        }
        converted = std::move(*ascii);
        result = converted;
        traits = scan_domain(result);
    }
    // 7. If result is the empty string, then return failure.
    if (result.empty()) {
        return std::unexpected(ErrorKind::invalid_international_domain_name);
    }
    // 8. If result contains a forbidden domain code point, then return failure.
    if ((traits & forbidden_code_point) != 0) {
        return std::unexpected(ErrorKind::invalid_domain_character);
    }
    // 9. Return result.
    if ((traits & upper_case) == 0) {
        out.append(result);
    } else {
        for (char c : result) {
            out.push_back(ascii_lowercase(c));
        }
    }
    return {};
}

}  // namespace

bool ends_in_a_number(std::string_view input) {
    if (input.empty() || input == ".") {
        return false;
    }
    std::string_view last = last_label(input);
    if (last.empty() ||
        !(is_ascii_hex_digit(last.back()) || last.back() == 'x' || last.back() == 'X')) {
        return false;
    }
    bool all_digits = true;
    for (char c : last) {
        all_digits = all_digits && is_ascii_digit(c);
    }
    if (all_digits) {
        return true;
    }
    if (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')) {
        for (char c : last.substr(2)) {
            if (!is_ascii_hex_digit(c)) {
                return false;
            }
        }
        return true;
    }
    return false;
}

std::expected<std::uint32_t, ErrorKind> parse_ipv4(std::string_view input) {
    const auto failure = std::unexpected(ErrorKind::invalid_ipv4_address);
    // A trailing dot ends the address with an empty part, which is dropped.
    if (!input.empty() && input.back() == '.' && input.size() > 1) {
        input.remove_suffix(1);
    }
    std::uint64_t numbers[4] = {};
    std::size_t count = 0;
    for (std::size_t start = 0; start <= input.size();) {
        std::size_t dot = input.find('.', start);
        if (count == 4) {
            return failure;
        }
        auto number = parse_ipv4_number(input.substr(start, dot - start));
        if (!number) {
            return failure;
        }
        numbers[count++] = *number;
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (numbers[i] > 255) {
            return failure;
        }
    }
    std::uint64_t last = numbers[count - 1];
    if (last >= (std::uint64_t{1} << (8 * (5 - count)))) {
        return failure;
    }
    std::uint64_t address = last;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    return static_cast<std::uint32_t>(address);
}

std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
    Ipv6Address address{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    auto c = [&input, &pointer]() { return pointer < input.size() ? input[pointer] : '\0'; };
    auto at_end = [&input, &pointer]() { return pointer >= input.size(); };

    if (c() == ':') {
        if (pointer + 1 >= input.size() || input[pointer + 1] != ':') {
            return std::nullopt;
        }
        pointer += 2;
        compress = ++piece_index;
    }
    while (!at_end()) {
        if (piece_index == 8) {
            return std::nullopt;
        }
        if (c() == ':') {
            if (compress) {
                return std::nullopt;
            }
            ++pointer;
            compress = ++piece_index;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && !at_end() && is_ascii_hex_digit(c())) {
            value = value * 0x10 + hex_value(c());
            ++pointer;
            ++length;
        }
        if (!at_end() && c() == '.') {
            // An IPv4 address in the last two pieces.
            if (length == 0 || piece_index > 6) {
                return std::nullopt;
            }
            pointer -= length;
            std::size_t numbers_seen = 0;
            while (!at_end()) {
                if (numbers_seen > 0) {
                    if (c() != '.' || numbers_seen >= 4) {
                        return std::nullopt;
                    }
                    ++pointer;
                }
                if (at_end() || !is_ascii_digit(c())) {
                    return std::nullopt;
                }
                std::optional<unsigned> ipv4_piece;
                while (!at_end() && is_ascii_digit(c())) {
                    auto number = static_cast<unsigned>(c() - '0');
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        return std::nullopt;
                    } else {
                        *ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255) {
                        return std::nullopt;
                    }
                    ++pointer;
                }
                address[piece_index] =
                    static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) {
                    ++piece_index;
                }
            }
            if (numbers_seen != 4) {
                return std::nullopt;
            }
            break;
        }
        if (!at_end() && c() == ':') {
            ++pointer;
            if (at_end()) {
                return std::nullopt;
            }
        } else if (!at_end()) {
            return std::nullopt;
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    if (compress) {
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return std::nullopt;
    }
    return address;
}

void serialize_ipv4(std::uint32_t address, Output& out) {
    char text[16];
    std::size_t n = 0;
    auto digit = [](unsigned value) { return static_cast<char>('0' + value % 10); };
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned octet = (address >> shift) & 0xFF;
        if (octet >= 100) {
            text[n++] = digit(octet / 100);
        }
        if (octet >= 10) {
            text[n++] = digit(octet / 10);
        }
        text[n++] = digit(octet);
        if (shift != 0) {
            text[n++] = '.';
        }
    }
    out.append(std::string_view(text, n));
}

void serialize_ipv6(const Ipv6Address& address, Output& out) {
    // The first longest run of two or more zero pieces is written "::".
    std::optional<std::size_t> compress;
    std::size_t longest = 1;
    for (std::size_t i = 0; i < 8;) {
        std::size_t run = 0;
        while (i + run < 8 && address[i + run] == 0) {
            ++run;
        }
        if (run > longest) {
            longest = run;
            compress = i;
        }
        i += run == 0 ? 1 : run;
    }
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('[');
    bool ignore_zero = false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (ignore_zero && address[i] == 0) {
            continue;
        }
        ignore_zero = false;
        if (compress == i) {
            out.append(i == 0 ? "::" : ":");
            ignore_zero = true;
            continue;
        }
        char digits[4];
        std::size_t n = 0;
        unsigned piece = address[i];
        do {
            digits[n++] = hex[piece & 0xF];
            piece >>= 4;
        } while (piece != 0);
        while (n > 0) {
            out.push_back(digits[--n]);
        }
        if (i != 7) {
            out.push_back(':');
        }
    }
    out.push_back(']');
}

// The host parser.
std::expected<HostKind, ErrorKind> parse_host(std::string_view input, HostMode mode, Output& out) {
    // 1. If input starts with U+005B ([), then: if input does not end with
    // U+005D (]), return failure; return the result of IPv6 parsing input
    // with its leading U+005B ([) and trailing U+005D (]) removed.
    if (!input.empty() && input[0] == '[') {
        if (input.size() < 2 || input.back() != ']') {
            return std::unexpected(ErrorKind::invalid_ipv6_address);
        }
        auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) {
            return std::unexpected(ErrorKind::invalid_ipv6_address);
        }
        serialize_ipv6(*address, out);
        return HostKind::ipv6;
    }
    // 2. If isOpaque is true, then return the result of opaque-host parsing input.
    if (mode == HostMode::opaque) {
        return parse_opaque_host(input, out);
    }
    // 3. Assert: input is not the empty string.
    // 4. (A percent-encoded byte is only a validation error.)
    // 5. Let domain be the result of running UTF-8 decode without BOM on the
    // percent-decoding of input.
    std::uint8_t traits = scan_domain(input);
    std::string decoded;
    std::string_view domain = input;
    if ((traits & percent_sign) != 0) {
        decoded = percent_decode(input);
        domain = decoded;
        traits = scan_domain(domain);
    }
    // Bytes that are not UTF-8 decode to U+FFFD, which the domain parser
    // refuses as a disallowed code point.
    if ((traits & non_ascii) != 0 && !is_valid_utf8(domain)) {
        return std::unexpected(ErrorKind::invalid_international_domain_name);
    }
    // 6. Let asciiDomain be the result of running domain parser with domain and false.
    // 7. If asciiDomain is failure, then return failure.
    std::size_t start = out.size();
    auto parsed = domain_parser(domain, traits, out);
    if (!parsed) {
        return std::unexpected(parsed.error());
    }
    // 8. If asciiDomain ends in a number, return the result of IPv4 parsing asciiDomain.
    std::string_view ascii_domain = out.view().substr(start);
    if (!ends_in_a_number(ascii_domain)) {
        // 9. Return asciiDomain.
        return HostKind::domain;
    }
    auto address = parse_ipv4(ascii_domain);
    if (!address) {
        return std::unexpected(address.error());
    }
    out.truncate(start);
    serialize_ipv4(*address, out);
    return HostKind::ipv4;
}

}  // namespace url
