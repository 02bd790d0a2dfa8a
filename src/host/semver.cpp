/*
 * Parses a semantic version into a SemVer: the build part is cut off at the first "+", the
 * pre-release part at the first "-" of what remains, and the rest must be three dot-separated
 * numbers. The helpers then check each part, and the first rule broken becomes an Error quoting
 * the whole input. An empty part after its sign fails, so an empty string in the result means the
 * part was absent.
 */
#include "host/semver.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <system_error>

namespace host {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool all_digits(std::string_view text) {
    return std::ranges::all_of(text, is_digit);
}

// A version core number: digits only, no leading zero, and it must fit.
std::optional<std::uint64_t> parse_number(std::string_view text) {
    if (text.empty() || !all_digits(text) || (text.size() > 1 && text.front() == '0')) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    // A number too big for 64 bits, such as 18446744073709551616, makes from_chars report out of
    // range, so overflow fails instead of wrapping.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

enum class Part { PreRelease, Build };

// Dot-separated identifiers, none empty, of ASCII letters, digits and hyphens.
// Numeric pre-release identifiers carry no leading zero; build identifiers may.
bool valid_identifiers(std::string_view text, Part part) {
    // One identifier per pass: "rc.1" checks "rc" then "1"; "rc..1" fails on the empty one between
    // the dots, as does a trailing dot.
    while (true) {
        auto dot = text.find('.');
        auto identifier = text.substr(0, dot);
        if (identifier.empty() || !std::ranges::all_of(identifier, is_identifier_char)) {
            return false;
        }
        // Only the pre-release part rejects "01"; the build part accepts it, and "0" or "0a" pass
        // in both.
        if (part == Part::PreRelease && all_digits(identifier) && identifier.size() > 1 &&
            identifier.front() == '0') {
            return false;
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        text.remove_prefix(dot + 1);
    }
}

std::unexpected<Error> not_semver(std::string_view text, std::string_view why) {
    return std::unexpected(
        Error{"\"" + std::string{text} + "\" is not a semantic version: " + std::string{why}});
}

}  // namespace

std::expected<SemVer, Error> parse_semver(std::string_view text) {
    // The build part runs to the end; the pre-release part runs up to it.
    auto rest = text;
    std::optional<std::string_view> build;
    // Splitting at "+" first lets the build part carry hyphens: in "1.0.0-rc+a-b" the pre-release
    // is "rc" and the build "a-b".
    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        build = rest.substr(plus + 1);
        rest = rest.substr(0, plus);
    }
    std::optional<std::string_view> pre_release;
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        pre_release = rest.substr(dash + 1);
        rest = rest.substr(0, dash);
    }

    std::uint64_t numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        auto dot = rest.find('.');
        if ((i < 2) == (dot == std::string_view::npos)) {
            return not_semver(text, "expected three numbers separated by dots");
        }
        auto number = parse_number(rest.substr(0, dot));
        if (!number) {
            return not_semver(text,
                              "each of the three numbers must be decimal digits "
                              "without a leading zero");
        }
        numbers[i] = *number;
        rest = i < 2 ? rest.substr(dot + 1) : std::string_view{};
    }
    if (pre_release && !valid_identifiers(*pre_release, Part::PreRelease)) {
        return not_semver(text, "invalid pre-release part");
    }
    if (build && !valid_identifiers(*build, Part::Build)) {
        return not_semver(text, "invalid build part");
    }
    return SemVer{
        .major = numbers[0],
        .minor = numbers[1],
        .patch = numbers[2],
        .pre_release = std::string{pre_release.value_or("")},
        .build = std::string{build.value_or("")},
    };
}

}  // namespace host
