#include "host/label_pattern.h"

#include <algorithm>
#include <utility>

#include "url/utf8.h"

namespace host {

namespace {

// The character that starts at `at`. A byte that starts no well-formed
// sequence stands for itself, in a range no character uses, so that it still
// matches only itself.
url::CodePoint char_at(std::string_view text, std::size_t at) {
    if (auto c = url::decode_code_point(text.substr(at))) {
        return *c;
    }
    return {static_cast<char32_t>(0x110000 + static_cast<unsigned char>(text[at])), 1};
}

std::u32string decode(std::string_view text) {
    std::u32string decoded;
    for (std::size_t i = 0; i < text.size();) {
        auto c = char_at(text, i);
        decoded.push_back(c.value);
        i += c.length;
    }
    return decoded;
}

std::unexpected<Error> bad(std::string_view text, std::string_view why) {
    return std::unexpected(
        Error{"the label pattern \"" + std::string{text} + "\" " + std::string{why}});
}

}  // namespace

std::expected<LabelPattern, Error> LabelPattern::compile(std::string_view text) {
    LabelPattern pattern;
    pattern.text_ = std::string{text};
    const std::u32string chars = decode(text);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c == U'*') {
            // Two stars in a row mean what one does.
            if (pattern.tokens_.empty() || pattern.tokens_.back().kind != Kind::any_run) {
                pattern.tokens_.push_back(Token{Kind::any_run});
            }
        } else if (c == U'?') {
            pattern.tokens_.push_back(Token{Kind::any_one});
        } else if (c != U'[') {
            pattern.tokens_.push_back(Token{Kind::literal, c});
        } else {
            Token set{Kind::set};
            std::size_t j = i + 1;
            if (j < chars.size() && chars[j] == U'!') {
                set.negated = true;
                ++j;
            }
            // A ']' first in the set is one of its members, not its end.
            const std::size_t first = j;
            for (; j < chars.size() && (chars[j] != U']' || j == first); ++j) {
                Range range{chars[j], chars[j]};
                if (j + 2 < chars.size() && chars[j + 1] == U'-' && chars[j + 2] != U']') {
                    range.last = chars[j + 2];
                    j += 2;
                    if (range.last < range.first) {
                        return bad(text, "holds a backward range");
                    }
                }
                set.ranges.push_back(range);
            }
            if (j >= chars.size()) {
                return bad(text, "opens a set with '[' that it never closes");
            }
            pattern.tokens_.push_back(std::move(set));
            i = j;
        }
    }
    pattern.exact_ = std::ranges::all_of(
        pattern.tokens_, [](const Token& token) { return token.kind == Kind::literal; });
    return pattern;
}

bool LabelPattern::matches_one(const Token& token, char32_t c) {
    switch (token.kind) {
        case Kind::literal:
            return token.literal == c;
        case Kind::any_one:
            return true;
        case Kind::set: {
            bool in = std::ranges::any_of(token.ranges, [c](const Range& range) {
                return range.first <= c && c <= range.last;
            });
            return in != token.negated;
        }
        case Kind::any_run:
            break;
    }
    return false;
}

// The usual wildcard walk: on a mismatch, go back to the last star and let it
// take one more character. Each star is retried at most once per position, so
// the walk takes at most pattern length x label length steps.
bool LabelPattern::matches(std::string_view label) const {
    // Patterns without wildcards are the common case: compare the bytes.
    if (exact_) {
        return label == text_;
    }
    // Positions in the label are byte offsets, each at the start of a character.
    std::size_t p = 0;
    std::size_t s = 0;
    std::size_t star = tokens_.size();
    std::size_t resume = 0;
    while (s < label.size()) {
        auto c = char_at(label, s);
        if (p < tokens_.size() && tokens_[p].kind == Kind::any_run) {
            star = p++;
            resume = s;
        } else if (p < tokens_.size() && matches_one(tokens_[p], c.value)) {
            ++p;
            s += c.length;
        } else if (star != tokens_.size()) {
            p = star + 1;
            resume += char_at(label, resume).length;
            s = resume;
        } else {
            return false;
        }
    }
    while (p < tokens_.size() && tokens_[p].kind == Kind::any_run) {
        ++p;
    }
    return p == tokens_.size();
}

}  // namespace host
