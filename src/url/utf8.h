#pragma once

// UTF-8 checks and decoding for input that arrives as raw bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace url {

struct CodePoint {
    char32_t value;
    std::size_t length;  // of its UTF-8 sequence, in bytes
};

// The code point whose sequence begins bytes (which is not empty), or nothing
// when that sequence is ill-formed: overlong, a surrogate, past U+10FFFF or
// cut short.
std::optional<CodePoint> decode_code_point(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// The bytes with each ill-formed sequence replaced by U+FFFD, as a UTF-8
// decoder that replaces errors would read them.
std::string replace_invalid_utf8(std::string_view bytes);

}  // namespace url
