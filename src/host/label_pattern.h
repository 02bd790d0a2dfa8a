#pragma once

// Window and webview label patterns, with shell-style wildcards: `*` any run
// of characters, `?` any one character, `[abc]`, `[a-z]` and `[!abc]` one
// character of (or not of) a set. Everything else stands for itself, with
// its exact case. Labels are compared character by character, a character
// being one UTF-8 sequence.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "host/error.h"

namespace host {

class LabelPattern {
  public:
    // Fails on a set that is never closed, is empty, or holds a backward range.
    static std::expected<LabelPattern, Error> compile(std::string_view text);

    bool matches(std::string_view label) const;
    const std::string& text() const { return text_; }

  private:
    struct Range {
        char32_t first;
        char32_t last;
    };
    enum class Kind : std::uint8_t { literal, any_one, any_run, set };
    // Each token but `any_run` stands for exactly one character.
    struct Token {
        Kind kind;
        char32_t literal = 0;         // literal only
        bool negated = false;         // sets only
        std::vector<Range> ranges{};  // sets only
    };

    static bool matches_one(const Token& token, char32_t c);

    std::string text_;
    std::vector<Token> tokens_;
    bool exact_ = false;  // no wildcard: the label must equal the text
};

}  // namespace host
