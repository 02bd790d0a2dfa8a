#pragma once

// One component of a URL pattern, compiled from its part list into a matcher
// of the whole component text.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "url/pattern.h"
#include "url/pattern_parts.h"

namespace url {

class ComponentMatcher {
  public:
    // Fails on a part holding a regular expression: this compiler knows only
    // fixed text and the two wildcards.
    static std::expected<ComponentMatcher, PatternError> compile(
        const std::vector<pattern::Part>& parts, const pattern::Options& options);

    // Whether the pattern matches all of the text. Text is a component of a
    // serialized URL; every byte counts as one character (a URL's parts are
    // ASCII once serialized).
    bool matches(std::string_view text) const;

  private:
    // Most patterns are "*" or plain text; the rest run on a small automaton,
    // which takes time in proportion to the text's length, whatever the text.
    enum class Kind : std::uint8_t { anything, exact, automaton };

    struct Instruction {
        enum class Op : std::uint8_t { byte, any_but, any, split, jump, match };
        Op op;
        char byte = 0;             // byte: the one to match; any_but: the one to refuse
        std::uint32_t first = 0;   // split, jump: where to go
        std::uint32_t second = 0;  // split: the other way
    };

    class Emitter;

    Kind kind_ = Kind::anything;
    std::string exact_;
    std::vector<Instruction> program_;
};

// Whether the protocol pattern, compiled, matches one of the special schemes;
// false for one that does not compile.
bool matches_a_special_scheme(std::string_view protocol_pattern);

}  // namespace url
