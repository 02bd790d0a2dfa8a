// The tokenizer, step by step as the URL Pattern Standard gives it. Positions
// are byte offsets into UTF-8; a code point is read whole.

#include "url/pattern_tokenizer.h"

#include <unicode/uchar.h>

#include <string>

#include "url/utf8.h"

namespace url::pattern {

namespace {

// A byte that begins no well-formed sequence is read alone, as U+FFFD, a code
// point no name or pattern syntax uses: an overlong form of ':' or '*' is not
// read as the syntax it would spell.
CodePoint code_point_at(std::string_view input, std::size_t index) {
    // decode_code_point yields a code point with its byte length; the fallback length of 1 keeps
    // every read advancing at least one byte.
    return decode_code_point(input.substr(index)).value_or(CodePoint{0xFFFD, 1});
}

// The standard's "is a valid name code point": an identifier's code points,
// as JavaScript defines them.
bool is_valid_name_code_point(char32_t c, bool first) {
    if (c == U'$' || c == U'_') {
        return true;
    }
    // ASCII letters are allowed anywhere and digits only after the first, so ":1a" has no name and
    // is a syntax error.
    if (c < 0x80) {
        bool letter = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
        return letter || (!first && c >= U'0' && c <= U'9');
    }
    // Zero-width non-joiner and joiner may continue a name but not start it.
    if (!first && (c == 0x200C || c == 0x200D)) {
        return true;
    }
    // Other non-ASCII code points go by the ICU ID_Start or ID_Continue property.
    return u_hasBinaryProperty(static_cast<UChar32>(c), first ? UCHAR_ID_START : UCHAR_ID_CONTINUE);
}

// index_ is the byte offset where the current token begins, and next_index_ the offset just past
// code_point_. Token values are views into input_, so the input must outlive the tokens.
class Tokenizer {
  public:
    Tokenizer(std::string_view input, TokenizePolicy policy) : input_{input}, policy_{policy} {}

    std::expected<std::vector<Token>, PatternError> run();

  private:
    // "seek and get the next code point"
    void seek_and_get_next(std::size_t index) {
        next_index_ = index;
        get_next();
    }
    // "get the next code point"
    void get_next() {
        auto read = code_point_at(input_, next_index_);
        code_point_ = read.value;
        next_index_ += read.length;
    }

    void add_token(TokenType type, std::size_t next_position, std::size_t value_position,
                   std::size_t value_length) {
        // Records the token at index_, then moves index_ to next_position, where the next loop
        // iteration starts reading.
        tokens_.push_back(Token{type, index_, input_.substr(value_position, value_length)});
        index_ = next_position;
    }
    void add_token_with_default_length(TokenType type, std::size_t next_position,
                                       std::size_t value_position) {
        add_token(type, next_position, value_position, next_position - value_position);
    }
    void add_token_with_default_position_and_length(TokenType type) {
        add_token_with_default_length(type, next_index_, index_);
    }

    // "process a tokenizing error": false once the error is fatal.
    bool error(std::size_t next_position, std::size_t value_position) {
        // Strict: the message gives value_position, where the bad token began. Lenient: an
        // invalid-character token spans value_position to next_position, and tokenizing resumes
        // there.
        if (policy_ == TokenizePolicy::strict) {
            failure_ = "the pattern \"" + std::string{input_} + "\" has a syntax error at offset " +
                       std::to_string(value_position);
            return false;
        }
        add_token_with_default_length(TokenType::invalid_character, next_position, value_position);
        return true;
    }

    bool name();
    bool regexp();

    std::string_view input_;
    TokenizePolicy policy_;
    std::vector<Token> tokens_;
    std::size_t index_ = 0;
    std::size_t next_index_ = 0;
    char32_t code_point_ = 0;
    std::string failure_;
};

std::expected<std::vector<Token>, PatternError> Tokenizer::run() {
    while (index_ < input_.size()) {
        // Each iteration rereads from index_, so a case that looked ahead only has to move index_
        // through add_token.
        seek_and_get_next(index_);
        bool going = true;
        switch (code_point_) {
            case U'*':
                add_token_with_default_position_and_length(TokenType::asterisk);
                break;
            case U'+':
            case U'?':
                add_token_with_default_position_and_length(TokenType::other_modifier);
                break;
            case U'\\': {
                // A trailing backslash escapes nothing and is a syntax error.
                if (next_index_ == input_.size()) {
                    going = error(next_index_, index_);
                    break;
                }
                // The token starts at the backslash, but its value is the escaped code point
                // alone; for "\*" it is "*".
                std::size_t escaped_index = next_index_;
                get_next();
                add_token_with_default_length(TokenType::escaped_character, next_index_,
                                              escaped_index);
                break;
            }
            case U'{':
                add_token_with_default_position_and_length(TokenType::open);
                break;
            case U'}':
                add_token_with_default_position_and_length(TokenType::close);
                break;
            case U':':
                going = name();
                break;
            case U'(':
                going = regexp();
                break;
            default:
                add_token_with_default_position_and_length(TokenType::character);
                break;
        }
        if (!going) {
            return std::unexpected(PatternError{failure_});
        }
    }
    // An empty end token at the input's length lets the parser stop on it without bounds checks.
    add_token_with_default_length(TokenType::end, index_, index_);
    return std::move(tokens_);
}

bool Tokenizer::name() {
    // Reads code points after the ':' while they fit a name; name_position stops just before the
    // first that does not.
    std::size_t name_position = next_index_;
    const std::size_t name_start = name_position;
    while (name_position < input_.size()) {
        seek_and_get_next(name_position);
        if (!is_valid_name_code_point(code_point_, name_position == name_start)) {
            break;
        }
        name_position = next_index_;
    }
    // An empty name, as in ":" or ":/", fails. The error covers only the colon, and a lenient run
    // resumes just after it.
    if (name_position <= name_start) {
        return error(name_start, index_);
    }
    add_token_with_default_length(TokenType::name, name_position, name_start);
    return true;
}

bool Tokenizer::regexp() {
    // depth counts open parentheses, starting with the one at index_; start is the first byte of
    // the expression.
    int depth = 1;
    std::size_t position = next_index_;
    const std::size_t start = position;
    while (position < input_.size()) {
        seek_and_get_next(position);
        if (code_point_ >= 0x80) {
            // Every error here passes start as the resume point, so a lenient run emits "(" as an
            // invalid character and goes on after it.
            return error(start, index_);
        }
        // An expression may not begin with '?', so "(?x)" fails.
        if (position == start && code_point_ == U'?') {
            return error(start, index_);
        }
        // A backslash and the next code point are taken as a pair, so "\)" does not close the
        // group; a backslash at the end is an error.
        if (code_point_ == U'\\') {
            if (next_index_ == input_.size()) {
                return error(start, index_);
            }
            get_next();
            if (code_point_ >= 0x80) {
                return error(start, index_);
            }
            position = next_index_;
            continue;
        }
        if (code_point_ == U')') {
            if (--depth == 0) {
                position = next_index_;
                break;
            }
        } else if (code_point_ == U'(') {
            // A nested '(' must be followed by '?'. The peeked code point is put back by restoring
            // next_index_, so the next iteration reads that '?' again, where it is allowed.
            ++depth;
            if (next_index_ == input_.size()) {
                return error(start, index_);
            }
            std::size_t temporary = next_index_;
            get_next();
            // Only non-capturing groups, "(?", may nest.
            if (code_point_ != U'?') {
                return error(start, index_);
            }
            next_index_ = temporary;
        }
        position = next_index_;
    }
    // The input ended before the group closed, since depth reaches zero only through the break.
    if (depth != 0) {
        return error(start, index_);
    }
    // Minus one drops the closing ')'. For "(a)", index_ is 0, start 1 and position 3, so the
    // value is "a" of length 1; "()" gives length 0 and fails.
    std::size_t length = position - start - 1;
    if (length == 0) {
        return error(start, index_);
    }
    add_token(TokenType::regexp, position, start, length);
    return true;
}

}  // namespace

std::expected<std::vector<Token>, PatternError> tokenize(std::string_view input,
                                                         TokenizePolicy policy) {
    return Tokenizer{input, policy}.run();
}

}  // namespace url::pattern
