#pragma once

// The URL Pattern Standard's tokenizer: a pattern string cut into tokens.

#include <cstddef>
#include <expected>
#include <string_view>
#include <vector>

#include "url/pattern.h"

namespace url::pattern {

enum class TokenType {
    open,               // "{"
    close,              // "}"
    regexp,             // "(...)", the value between the parentheses
    name,               // ":name", the value without the colon
    character,          // any other code point
    escaped_character,  // "\x", the value without the backslash
    other_modifier,     // "?" or "+"
    asterisk,           // "*"
    end,                // after the last code point
    invalid_character,  // what a lenient tokenizer makes of a syntax error
};

struct Token {
    TokenType type;
    std::size_t index;  // the byte offset in the input where the token starts
    std::string_view value;
};

// Strict: a syntax error fails. Lenient: it becomes an invalid-char token.
enum class TokenizePolicy { strict, lenient };

std::expected<std::vector<Token>, PatternError> tokenize(std::string_view input,
                                                         TokenizePolicy policy);

}  // namespace url::pattern
