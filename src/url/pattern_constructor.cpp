// The constructor string parser, step by step as the URL Pattern Standard
// gives it: the string is tokenized leniently, then cut into components at
// the separators that are not part of the pattern syntax.

#include <string>

#include "url/pattern.h"
#include "url/pattern_matcher.h"
#include "url/pattern_tokenizer.h"

namespace url {

namespace {

using pattern::Token;
using pattern::TokenType;

// change_state compares these states by their order here, so the component states must stay in URL
// order.
enum class State {
    init,
    protocol,
    authority,
    username,
    password,
    hostname,
    port,
    pathname,
    search,
    hash,
    done,
};

// Walks the token list once, keeping the token that began the current component in
// component_start_ and the current token in index_; a component's text is the input between those
// two tokens' positions. Some states look ahead and, on finding a separator, rewind to
// component_start_ to reread the same tokens in another state.
class ConstructorStringParser {
  public:
    ConstructorStringParser(std::string_view input, std::vector<Token> tokens)
        : input_{input}, tokens_{std::move(tokens)} {}

    PatternInit run();

  private:
    // "get a safe token": past the end, the last token, which is the end token.
    const Token& safe_token(std::size_t index) const {
        return index < tokens_.size() ? tokens_[index] : tokens_.back();
    }
    // Only a literal token with this value counts; a token of any other type, such as a name or a
    // wildcard, never matches even with the same text.
    bool is_non_special_pattern_char(std::size_t index, std::string_view value) const {
        const Token& token = safe_token(index);
        if (token.value != value) {
            return false;
        }
        return token.type == TokenType::character || token.type == TokenType::escaped_character ||
               token.type == TokenType::invalid_character;
    }
    bool is(std::string_view value) const { return is_non_special_pattern_char(index_, value); }
    bool is_search_prefix() const {
        if (is("?")) {
            return true;
        }
        // A '?' that is not literal, the modifier token, still starts the search when it is the
        // first token or follows a token that cannot take a modifier.
        if (tokens_[index_].value != "?") {
            return false;
        }
        if (index_ == 0) {
            return true;
        }
        // A '?' after a group, a name or a wildcard is that part's modifier.
        auto previous = safe_token(index_ - 1).type;
        return previous != TokenType::name && previous != TokenType::regexp &&
               previous != TokenType::close && previous != TokenType::asterisk;
    }
    // Looks at the two tokens after the current ':'; safe_token turns a look past the end into the
    // end token.
    bool next_is_authority_slashes() const {
        return is_non_special_pattern_char(index_ + 1, "/") &&
               is_non_special_pattern_char(index_ + 2, "/");
    }

    // increment_ is zeroed so that the index_ += increment_ ending this step leaves index_ at
    // component_start_, and the next step rereads that token.
    void rewind() {
        index_ = component_start_;
        increment_ = 0;
    }
    void rewind_and_set_state(State state) {
        rewind();
        state_ = state;
    }
    std::string make_component_string() const {
        std::size_t start = safe_token(component_start_).index;
        std::size_t end = tokens_[index_].index;
        return std::string{input_.substr(start, end - start)};
    }
    // The component a state reads; none for the states that read none.
    std::optional<std::string>* field(State state) {
        switch (state) {
            case State::protocol:
                return &result_.protocol;
            case State::username:
                return &result_.username;
            case State::password:
                return &result_.password;
            case State::hostname:
                return &result_.hostname;
            case State::port:
                return &result_.port;
            case State::pathname:
                return &result_.pathname;
            case State::search:
                return &result_.search;
            case State::hash:
                return &result_.hash;
            case State::init:
            case State::authority:
            case State::done:
                break;
        }
        return nullptr;
    }
    void change_state(State new_state, std::size_t skip);
    bool step();

    std::string_view input_;
    std::vector<Token> tokens_;
    PatternInit result_;
    std::size_t component_start_ = 0;
    std::size_t index_ = 0;
    std::size_t increment_ = 1;
    int group_depth_ = 0;
    int ipv6_bracket_depth_ = 0;
    bool protocol_matches_special_scheme_ = false;
    State state_ = State::init;
};

void ConstructorStringParser::change_state(State new_state, std::size_t skip) {
    auto before = [](State a, State b) { return static_cast<int>(a) <= static_cast<int>(b); };
    // The current component's text is written before the state changes; init, authority and done
    // write nothing.
    if (auto* component = field(state_)) {
        *component = make_component_string();
    }
    if (state_ != State::init && new_state != State::done) {
        // Components the string skipped over are empty, not absent.
        if (before(state_, State::password) && !before(new_state, State::hostname) &&
            !result_.hostname) {
            result_.hostname = "";
        }
        if (before(state_, State::port) &&
            (new_state == State::search || new_state == State::hash) && !result_.pathname) {
            result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
        }
        if (before(state_, State::pathname) && new_state == State::hash && !result_.search) {
            result_.search = "";
        }
    }
    // skip steps over the separator tokens, 1 for '@' or 3 for "://", and component_start_ begins
    // at the token after them; increment_ is zeroed so that token is read next rather than passed.
    state_ = new_state;
    index_ += skip;
    component_start_ = index_;
    increment_ = 0;
}

// One token; false once the string is done.
bool ConstructorStringParser::step() {
    // Each step advances by increment_ at its end; rewind and change_state zero it so the index
    // stays where they put it.
    increment_ = 1;
    if (tokens_[index_].type == TokenType::end) {
        // Reaching the end still in init means no literal ':' was found; the string is reread from
        // its first token as a pathname, search or hash alone, and protocol stays absent, which
        // Pattern::compile rejects.
        if (state_ == State::init) {
            // No scheme: the whole string is a relative pattern.
            rewind();
            if (is("#")) {
                change_state(State::hash, 1);
            } else if (is_search_prefix()) {
                change_state(State::search, 1);
            } else {
                change_state(State::pathname, 0);
            }
            index_ += increment_;
            return true;
        }
        if (state_ == State::authority) {
            rewind_and_set_state(State::hostname);
            index_ += increment_;
            return true;
        }
        change_state(State::done, 0);
        return false;
    }
    // Tokens inside braces are passed over whatever they are, so a ':' or '/' in a group cuts no
    // component; the closing token lowers the depth and then reaches the switch, where is()
    // rejects it.
    if (tokens_[index_].type == TokenType::open) {
        ++group_depth_;
        index_ += increment_;
        return true;
    }
    if (group_depth_ > 0) {
        if (tokens_[index_].type == TokenType::close) {
            --group_depth_;
        } else {
            index_ += increment_;
            return true;
        }
    }
    switch (state_) {
        case State::init:
            // The first literal ':' outside a group means the string has a scheme; parsing
            // restarts at the first token in the protocol state, which then ends at that same ':'.
            if (is(":")) {
                rewind_and_set_state(State::protocol);
            }
            break;
        case State::protocol:
            if (is(":")) {
                // "://" skips three tokens into the authority; a special scheme without slashes,
                // as in "https:a.com", still goes to the authority after skipping only the ':';
                // any other scheme goes straight to its path.
                protocol_matches_special_scheme_ =
                    matches_a_special_scheme(make_component_string());
                State next = State::pathname;
                std::size_t skip = 1;
                if (next_is_authority_slashes()) {
                    next = State::authority;
                    skip = 3;
                } else if (protocol_matches_special_scheme_) {
                    next = State::authority;
                }
                change_state(next, skip);
            }
            break;
        case State::authority:
            // An '@' shows the authority holds credentials, so it is reread as a username;
            // otherwise the first separator shows it is all host.
            if (is("@")) {
                rewind_and_set_state(State::username);
            } else if (is("/") || is_search_prefix() || is("#")) {
                rewind_and_set_state(State::hostname);
            }
            break;
        case State::username:
            if (is(":")) {
                change_state(State::password, 1);
            } else if (is("@")) {
                change_state(State::hostname, 1);
            }
            break;
        case State::password:
            if (is("@")) {
                change_state(State::hostname, 1);
            }
            break;
        case State::hostname:
            // Brackets are counted so that a ':' inside an IPv6 literal such as "[::1]" does not
            // start the port.
            if (is("[")) {
                ++ipv6_bracket_depth_;
            } else if (is("]")) {
                --ipv6_bracket_depth_;
            } else if (is(":") && ipv6_bracket_depth_ == 0) {
                change_state(State::port, 1);
            } else if (is("/")) {
                // The '/' is not skipped, because it is the first code point of the pathname.
                change_state(State::pathname, 0);
            } else if (is_search_prefix()) {
                change_state(State::search, 1);
            } else if (is("#")) {
                change_state(State::hash, 1);
            }
            break;
        case State::port:
            if (is("/")) {
                change_state(State::pathname, 0);
            } else if (is_search_prefix()) {
                change_state(State::search, 1);
            } else if (is("#")) {
                change_state(State::hash, 1);
            }
            break;
        case State::pathname:
            if (is_search_prefix()) {
                change_state(State::search, 1);
            } else if (is("#")) {
                change_state(State::hash, 1);
            }
            break;
        case State::search:
            if (is("#")) {
                change_state(State::hash, 1);
            }
            break;
        case State::hash:
        case State::done:
            break;
    }
    index_ += increment_;
    return true;
}

PatternInit ConstructorStringParser::run() {
    // The index_ bound guards the loop; step itself returns false once the done state has written
    // the last component.
    while (index_ < tokens_.size() && step()) {
    }
    // A hostname without a port means the default port.
    if (result_.hostname && !result_.port) {
        result_.port = "";
    }
    return std::move(result_);
}

}  // namespace

PatternInit parse_constructor_string(std::string_view input) {
    // A lenient tokenizer never fails.
    auto tokens = pattern::tokenize(input, pattern::TokenizePolicy::lenient);
    return ConstructorStringParser{input, std::move(*tokens)}.run();
}

}  // namespace url
