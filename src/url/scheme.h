#pragma once

// The special schemes and their default ports.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace url {

inline constexpr std::array<std::string_view, 6> special_schemes = {
    "ftp", "file", "http", "https", "ws", "wss",
};

constexpr bool is_special_scheme(std::string_view scheme) {
    return std::ranges::find(special_schemes, scheme) != special_schemes.end();
}

// The default port of a special scheme; none for file and other schemes.
constexpr std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") {
        return 80;
    }
    if (scheme == "https" || scheme == "wss") {
        return 443;
    }
    if (scheme == "ftp") {
        return 21;
    }
    return std::nullopt;
}

}  // namespace url
