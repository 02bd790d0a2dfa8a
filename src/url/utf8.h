#pragma once

// UTF-8 checks for input that arrives as raw bytes.

#include <string>
#include <string_view>

namespace url {

bool is_valid_utf8(std::string_view bytes);

// The bytes with each ill-formed sequence replaced by U+FFFD, as a UTF-8
// decoder that replaces errors would read them.
std::string replace_invalid_utf8(std::string_view bytes);

}  // namespace url
