#pragma once

// Percent-encoding and -decoding of bytes, with the URL parser's encode sets.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace url {

// The percent-encode sets the parser uses. Every C0 control and every byte
// above 0x7E is in all of them.
enum class EncodeSet : std::uint8_t {
    c0_control,
    fragment,
    query,
    special_query,
    path,
    userinfo,
};

namespace detail {

constexpr bool contains(std::string_view bytes, unsigned char byte) {
    return bytes.find(static_cast<char>(byte)) != std::string_view::npos;
}

// The definition of each set, as the one it extends plus a few code points.
constexpr bool defines(EncodeSet set, unsigned char byte) {
    switch (set) {
        case EncodeSet::c0_control:
            return byte < 0x20 || byte > 0x7E;
        case EncodeSet::fragment:
            return defines(EncodeSet::c0_control, byte) || contains(" \"<>`", byte);
        case EncodeSet::query:
            return defines(EncodeSet::c0_control, byte) || contains(" \"#<>", byte);
        case EncodeSet::special_query:
            return defines(EncodeSet::query, byte) || byte == '\'';
        case EncodeSet::path:
            return defines(EncodeSet::query, byte) || contains("?^`{}", byte);
        case EncodeSet::userinfo:
            return defines(EncodeSet::path, byte) || contains("/:;=@[\\]^|", byte);
    }
    return false;
}

// For each byte, one bit per encode set that holds it.
constexpr std::array<std::uint8_t, 256> make_encode_table() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        for (unsigned set = 0; set <= static_cast<unsigned>(EncodeSet::userinfo); ++set) {
            if (defines(static_cast<EncodeSet>(set), static_cast<unsigned char>(byte))) {
                table[byte] = static_cast<std::uint8_t>(table[byte] | (1U << set));
            }
        }
    }
    return table;
}

inline constexpr std::array<std::uint8_t, 256> encode_table = make_encode_table();

}  // namespace detail

constexpr bool in_encode_set(char c, EncodeSet set) {
    return ((detail::encode_table[static_cast<unsigned char>(c)] >> static_cast<unsigned>(set)) &
            1U) != 0;
}

// Appends the bytes to out, each byte of the set written as "%XX" (upper-case
// hex). Out needs append(std::string_view) and push_back(char).
template <class Out>
void percent_encode(Out& out, std::string_view bytes, EncodeSet set) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        if (!in_encode_set(bytes[i], set)) {
            continue;
        }
        out.append(bytes.substr(run_start, i - run_start));
        char encoded[3] = {'%', hex[byte >> 4], hex[byte & 0xF]};
        out.append(std::string_view(encoded, 3));
        run_start = i + 1;
    }
    out.append(bytes.substr(run_start));
}

// Replaces each "%XX" (XX two hex digits) with its byte; leaves other '%' as they are.
std::string percent_decode(std::string_view input);

}  // namespace url
