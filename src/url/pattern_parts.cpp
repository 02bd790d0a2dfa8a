// The pattern parser, step by step as the URL Pattern Standard gives it.

#include "url/pattern_parts.h"

#include <algorithm>
#include <optional>

#include "url/pattern_tokenizer.h"

namespace url::pattern {

namespace {

// The expression add_part compares against to recognise a full wildcard, whether it was written
// "*" or "(.*)".
constexpr std::string_view full_wildcard_regexp = ".*";

// Puts a backslash before each regular-expression syntax character, so "/" becomes "\/" and "."
// becomes "\."; other bytes pass unchanged.
std::string escape_regexp_string(std::string_view input) {
    std::string result;
    for (char c : input) {
        if (std::string_view{".+*?^${}()[]|/\\"}.find(c) != std::string_view::npos) {
            result.push_back('\\');
        }
        result.push_back(c);
    }
    return result;
}

// Walks the tokens once, left to right. It gathers fixed text in pending_fixed_value_ and flushes
// it as a part before each non-text part, so the order is kept. It relies on the token list ending
// with an end token, which keeps tokens_[index_] valid until that token is consumed.
class PatternParser {
  public:
    // The options and the encoder are held by reference and must outlive the parser.
    PatternParser(std::vector<Token> tokens, const Options& options, const EncodingCallback& encode)
        : tokens_{std::move(tokens)},
          options_{options},
          encode_{encode},
          segment_wildcard_{segment_wildcard_regexp(options)} {}

    std::expected<std::vector<Part>, PatternError> run();

  private:
    const Token* try_consume(TokenType type) {
        if (tokens_[index_].type != type) {
            return nullptr;
        }
        return &tokens_[index_++];
    }
    const Token* try_consume_modifier() {
        const Token* token = try_consume(TokenType::other_modifier);
        return token != nullptr ? token : try_consume(TokenType::asterisk);
    }
    // An asterisk is a full wildcard only when no name precedes it: in ":id*" it is left for
    // try_consume_modifier and becomes zero_or_more.
    const Token* try_consume_regexp_or_wildcard(const Token* name) {
        const Token* token = try_consume(TokenType::regexp);
        if (name == nullptr && token == nullptr) {
            token = try_consume(TokenType::asterisk);
        }
        return token;
    }
    bool consume_required(TokenType type) { return try_consume(type) != nullptr; }
    // Concatenates plain and escaped characters, the prefix or suffix text inside a group; an
    // escaped token adds only the character after the backslash.
    std::string consume_text() {
        std::string result;
        while (true) {
            const Token* token = try_consume(TokenType::character);
            if (token == nullptr) {
                token = try_consume(TokenType::escaped_character);
            }
            if (token == nullptr) {
                return result;
            }
            result += token->value;
        }
    }

    std::expected<void, PatternError> maybe_add_part_from_pending_fixed_value();
    std::expected<void, PatternError> add_part(std::string prefix, const Token* name,
                                               const Token* regexp_or_wildcard, std::string suffix,
                                               const Token* modifier);
    // Empty text skips the callback and yields an empty string.
    std::expected<std::string, PatternError> encode(std::string_view text) const {
        return text.empty() ? std::string{} : encode_(text);
    }

    std::vector<Token> tokens_;
    const Options& options_;
    const EncodingCallback& encode_;
    const std::string segment_wildcard_;
    std::vector<Part> parts_;
    std::string pending_fixed_value_;
    std::size_t index_ = 0;
    // Numbers unnamed groups 0, 1, and so on in order of appearance; named groups do not advance
    // it.
    int next_numeric_name_ = 0;
};

std::expected<std::vector<Part>, PatternError> PatternParser::run() {
    while (index_ < tokens_.size()) {
        // A single character right before a name, regexp or wildcard is a candidate prefix.
        const Token* character = try_consume(TokenType::character);
        const Token* name = try_consume(TokenType::name);
        const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name);
        if (name != nullptr || regexp_or_wildcard != nullptr) {
            std::string prefix = character != nullptr ? std::string{character->value} : "";
            // It stays the prefix only if it equals options_.prefix; otherwise it becomes fixed
            // text. With path options "/:id" gives prefix "/" while "a:id" adds "a" to the fixed
            // text; with default options every such character becomes fixed text.
            if (!prefix.empty() && prefix != options_.prefix) {
                pending_fixed_value_ += prefix;
                prefix.clear();
            }
            // Flushed before add_part so the pending fixed text lands ahead of the new part.
            if (auto added = maybe_add_part_from_pending_fixed_value(); !added) {
                return std::unexpected(added.error());
            }
            const Token* modifier = try_consume_modifier();
            if (auto added = add_part(std::move(prefix), name, regexp_or_wildcard, "", modifier);
                !added) {
                return std::unexpected(added.error());
            }
            continue;
        }
        // A character consumed at the top of the loop but followed by no name or wildcard is plain
        // fixed text here.
        const Token* fixed = character;
        if (fixed == nullptr) {
            fixed = try_consume(TokenType::escaped_character);
        }
        if (fixed != nullptr) {
            pending_fixed_value_ += fixed->value;
            continue;
        }
        // A group "{prefix :name(regexp) suffix}modifier", each piece of which may be absent.
        if (try_consume(TokenType::open) != nullptr) {
            std::string prefix = consume_text();
            name = try_consume(TokenType::name);
            regexp_or_wildcard = try_consume_regexp_or_wildcard(name);
            std::string suffix = consume_text();
            if (!consume_required(TokenType::close)) {
                return std::unexpected(PatternError{"a group opened with '{' is not closed"});
            }
            const Token* modifier = try_consume_modifier();
            if (auto added = add_part(std::move(prefix), name, regexp_or_wildcard,
                                      std::move(suffix), modifier);
                !added) {
                return std::unexpected(added.error());
            }
            continue;
        }
        // Anything else ends the run of fixed text and must be the end token. For "a?" the "a"
        // becomes fixed text and the stray "?" fails as unexpected at offset 1.
        if (auto added = maybe_add_part_from_pending_fixed_value(); !added) {
            return std::unexpected(added.error());
        }
        if (!consume_required(TokenType::end)) {
            const Token& stray = tokens_[index_];
            return std::unexpected(PatternError{"unexpected \"" + std::string{stray.value} +
                                                "\" at offset " + std::to_string(stray.index)});
        }
    }
    return std::move(parts_);
}

std::expected<void, PatternError> PatternParser::maybe_add_part_from_pending_fixed_value() {
    if (pending_fixed_value_.empty()) {
        return {};
    }
    auto encoded = encode(pending_fixed_value_);
    if (!encoded) {
        return std::unexpected(encoded.error());
    }
    // Cleared only after a successful encode; on failure the error is returned and parsing stops.
    pending_fixed_value_.clear();
    parts_.push_back(Part{.type = PartType::fixed_text, .value = std::move(*encoded)});
    return {};
}

std::expected<void, PatternError> PatternParser::add_part(std::string prefix, const Token* name,
                                                          const Token* regexp_or_wildcard,
                                                          std::string suffix,
                                                          const Token* modifier_token) {
    Modifier modifier = Modifier::none;
    if (modifier_token != nullptr) {
        // Any modifier token other than "?" and "*" is "+".
        modifier = modifier_token->value == "?"   ? Modifier::optional
                   : modifier_token->value == "*" ? Modifier::zero_or_more
                                                  : Modifier::one_or_more;
    }
    // A group of text alone, like "{b}", joins the pending fixed text, so "a{b}c" yields one fixed
    // part "abc".
    if (name == nullptr && regexp_or_wildcard == nullptr && modifier == Modifier::none) {
        pending_fixed_value_ += prefix;
        return {};
    }
    if (auto added = maybe_add_part_from_pending_fixed_value(); !added) {
        return added;
    }
    if (name == nullptr && regexp_or_wildcard == nullptr) {
        // A group of fixed text with a modifier, such as "{s}?".
        if (prefix.empty()) {
            // An empty group such as "{}?" adds no part. The suffix is always empty in this
            // branch, because the first consume_text already took all the group's text.
            return {};
        }
        auto encoded = encode(prefix);
        if (!encoded) {
            return std::unexpected(encoded.error());
        }
        parts_.push_back(
            Part{.type = PartType::fixed_text, .value = std::move(*encoded), .modifier = modifier});
        return {};
    }
    std::string regexp_value;
    // No regexp token means the segment wildcard for these options.
    if (regexp_or_wildcard == nullptr) {
        regexp_value = segment_wildcard_;
    } else if (regexp_or_wildcard->type == TokenType::asterisk) {
        regexp_value = full_wildcard_regexp;
    } else {
        regexp_value = regexp_or_wildcard->value;
    }
    PartType type = PartType::regexp;
    // An explicit regexp identical to a wildcard's expression is stored as that wildcard, so
    // "(.*)" becomes a full wildcard and, for paths, "([^\/]+?)" a segment wildcard.
    if (regexp_value == segment_wildcard_) {
        type = PartType::segment_wildcard;
        regexp_value.clear();
    } else if (regexp_value == full_wildcard_regexp) {
        type = PartType::full_wildcard;
        regexp_value.clear();
    }
    std::string part_name;
    if (name != nullptr) {
        part_name = name->value;
    } else {
        part_name = std::to_string(next_numeric_name_++);
    }
    // Names are checked against every earlier part. Fixed-text parts have empty names and a group
    // name is never empty, so only group names can clash: ":a/:a" fails.
    if (std::ranges::any_of(parts_, [&](const Part& part) { return part.name == part_name; })) {
        return std::unexpected(PatternError{"the group name \"" + part_name + "\" is used twice"});
    }
    // Prefix and suffix are encoded like fixed text; a regexp value is not.
    auto encoded_prefix = encode(prefix);
    if (!encoded_prefix) {
        return std::unexpected(encoded_prefix.error());
    }
    auto encoded_suffix = encode(suffix);
    if (!encoded_suffix) {
        return std::unexpected(encoded_suffix.error());
    }
    // Fields in declaration order: type, value, modifier, name, prefix, suffix.
    parts_.push_back(Part{type, std::move(regexp_value), modifier, std::move(part_name),
                          std::move(*encoded_prefix), std::move(*encoded_suffix)});
    return {};
}

}  // namespace

std::string segment_wildcard_regexp(const Options& options) {
    // For path options the "/" escapes to "\/", giving "[^\/]+?"; an empty delimiter gives
    // "[^]+?".
    return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

std::expected<std::vector<Part>, PatternError> parse_pattern_string(
    std::string_view input, const Options& options, const EncodingCallback& encode) {
    // Strict tokenizing makes any syntax error fail here, before parsing.
    auto tokens = tokenize(input, TokenizePolicy::strict);
    if (!tokens) {
        return std::unexpected(tokens.error());
    }
    return PatternParser{std::move(*tokens), options, encode}.run();
}

}  // namespace url::pattern
