/*
 * Turns one component's part list into a matcher of the whole component text, and runs it. compile
 * picks the cheapest of three forms: anything for a lone bare full wildcard, a string compare when
 * every part is unmodified fixed text, or else an instruction program. For that program, Emitter
 * appends to the matcher's program_ and patches split and jump targets with instruction indices.
 * matches then simulates the program breadth-first over the text's bytes. matches_a_special_scheme
 * chains the parser, compile and matches to test a protocol pattern against each entry of
 * special_schemes.
 */
#include "url/pattern_matcher.h"

#include <algorithm>
#include <functional>

#include "url/pattern_canonical.h"
#include "url/scheme.h"

namespace url {

using pattern::Modifier;
using pattern::Part;
using pattern::PartType;

// Writes the automaton in the shape of the regular expression that the URL
// Pattern Standard generates from the part list, construct by construct.
class ComponentMatcher::Emitter {
  public:
    using Fragment = std::function<void()>;

    // Holds a reference to the vector being built, so the emitter must not outlive it; every
    // target it patches is an index into that vector.
    explicit Emitter(std::vector<Instruction>& program, std::string_view delimiter)
        : program_{program}, delimiter_{delimiter} {}

    void text(std::string_view bytes) {
        for (char c : bytes) {
            program_.push_back({Instruction::Op::byte, c});
        }
    }

    // One code point other than the delimiter.
    void segment_character() {
        // With an empty delimiter (the default options) any byte is taken; otherwise only the
        // delimiter's first byte is refused, which covers the one-byte delimiters "." and "/".
        if (delimiter_.empty()) {
            program_.push_back({Instruction::Op::any});
        } else {
            program_.push_back({Instruction::Op::any_but, delimiter_.front()});
        }
    }

    void any_character() { program_.push_back({Instruction::Op::any}); }

    // The split's first branch runs the fragment and its second skips past it; both targets are
    // patched once the fragment's size is known.
    void optional(const Fragment& fragment) {
        auto split = emit(Instruction::Op::split);
        program_[split].first = here();
        fragment();
        program_[split].second = here();
    }

    // Lays out a split, the fragment, then a jump back to the split, with the split's second
    // branch leaving the loop. For a one-byte fragment 'a' starting at index 0: 0 split(1,3), 1
    // byte 'a', 2 jump 0, and 3 is whatever comes next.
    void zero_or_more(const Fragment& fragment) {
        auto split = emit(Instruction::Op::split);
        program_[split].first = here();
        fragment();
        auto jump = emit(Instruction::Op::jump);
        program_[jump].first = static_cast<std::uint32_t>(split);
        program_[split].second = here();
    }

    // The fragment runs once, then a split either loops back to its start or goes on: for 'a' at
    // index 0, 0 byte 'a', 1 split(0,2).
    void one_or_more(const Fragment& fragment) {
        auto start = here();
        fragment();
        auto split = emit(Instruction::Op::split);
        program_[split].first = start;
        program_[split].second = here();
    }

    void with_modifier(Modifier modifier, const Fragment& fragment) {
        switch (modifier) {
            case Modifier::none:
                fragment();
                break;
            case Modifier::optional:
                optional(fragment);
                break;
            case Modifier::zero_or_more:
                zero_or_more(fragment);
                break;
            case Modifier::one_or_more:
                one_or_more(fragment);
                break;
        }
    }

    void match() { emit(Instruction::Op::match); }

  private:
    std::size_t emit(Instruction::Op op) {
        program_.push_back({op});
        return program_.size() - 1;
    }
    // The index the next emitted instruction will take. A forward target set to it is filled by a
    // later instruction, at worst the final match, so every target ends in range.
    std::uint32_t here() const { return static_cast<std::uint32_t>(program_.size()); }

    std::vector<Instruction>& program_;
    std::string_view delimiter_;
};

std::expected<ComponentMatcher, PatternError> ComponentMatcher::compile(
    const std::vector<Part>& parts, const pattern::Options& options) {
    ComponentMatcher matcher;
    if (auto regexp = std::ranges::find(parts, PartType::regexp, &Part::type);
        regexp != parts.end()) {
        return std::unexpected(PatternError{
            "the group \"(" + regexp->value +
            ")\" holds a regular expression, which this pattern compiler does not support"});
    }
    auto plain = [](const Part& part) {
        return part.type == PartType::fixed_text && part.modifier == Modifier::none;
    };
    // A single "*" with no prefix or suffix accepts every text, the empty one included, whatever
    // its modifier, since ".*" already matches empty.
    if (parts.size() == 1 && parts[0].type == PartType::full_wildcard && parts[0].prefix.empty() &&
        parts[0].suffix.empty()) {
        matcher.kind_ = Kind::anything;
        return matcher;
    }
    // The fixed-text values are concatenated and compared as one string; an empty part list leaves
    // exact_ empty and matches only the empty text.
    if (std::ranges::all_of(parts, plain)) {
        matcher.kind_ = Kind::exact;
        for (const auto& part : parts) {
            matcher.exact_ += part.value;
        }
        return matcher;
    }

    matcher.kind_ = Kind::automaton;
    Emitter emit{matcher.program_, options.delimiter};
    for (const auto& part : parts) {
        if (part.type == PartType::fixed_text) {
            emit.with_modifier(part.modifier, [&] { emit.text(part.value); });
            continue;
        }
        // A segment wildcard is "[^delimiter]+?", a full wildcard ".*"; as the
        // whole component must match, lazy and greedy come to the same.
        Emitter::Fragment value = [&] {
            if (part.type == PartType::segment_wildcard) {
                emit.one_or_more([&] { emit.segment_character(); });
            } else {
                emit.zero_or_more([&] { emit.any_character(); });
            }
        };
        // Without prefix or suffix the modifier applies to the wildcard alone; ":id?" becomes an
        // optional run of one or more non-delimiter bytes.
        if (part.prefix.empty() && part.suffix.empty()) {
            emit.with_modifier(part.modifier, value);
        } else if (part.modifier == Modifier::none || part.modifier == Modifier::optional) {
            // One occurrence, or none for "?": prefix, value and suffix are kept or skipped
            // together.
            emit.with_modifier(part.modifier, [&] {
                emit.text(part.prefix);
                value();
                emit.text(part.suffix);
            });
        } else {
            // prefix, value, then (suffix prefix value)*, then suffix; the whole
            // optional for zero or more.
            auto repeated = [&] {
                emit.text(part.prefix);
                value();
                emit.zero_or_more([&] {
                    emit.text(part.suffix);
                    emit.text(part.prefix);
                    value();
                });
                emit.text(part.suffix);
            };
            // For the path pattern "/:id+" (prefix "/", no suffix) this accepts "/a" and "/a/b"
            // but not the empty text; with "*" the split also lets the empty text through.
            if (part.modifier == Modifier::zero_or_more) {
                emit.optional(repeated);
            } else {
                repeated();
            }
        }
    }
    emit.match();
    return matcher;
}

bool ComponentMatcher::matches(std::string_view text) const {
    switch (kind_) {
        case Kind::anything:
            return true;
        case Kind::exact:
            return text == exact_;
        case Kind::automaton:
            break;
    }
    // A breadth-first run: the set of instructions the text so far can have
    // reached, each at most once.
    const auto size = program_.size();
    // current and next hold the consuming or match instructions live before and after each byte;
    // split and jump are followed inside add and never enter them.
    std::vector<std::uint32_t> current;
    std::vector<std::uint32_t> next;
    // Stamping with the step instead of a flag spares a reset per byte; SIZE_MAX is never a step.
    std::vector<std::size_t> seen(size, SIZE_MAX);  // the step an instruction was last added at
    std::vector<std::uint32_t> pending;
    // Follows split and jump from start without consuming input. The seen check ends cycles, such
    // as a zero_or_more whose body can match empty, and keeps each instruction once per step,
    // which bounds the work per byte by the program size.
    auto add = [&](std::vector<std::uint32_t>& list, std::uint32_t start, std::size_t step) {
        pending.push_back(start);
        while (!pending.empty()) {
            auto pc = pending.back();
            pending.pop_back();
            if (seen[pc] == step) {
                continue;
            }
            seen[pc] = step;
            const auto& instruction = program_[pc];
            if (instruction.op == Instruction::Op::split) {
                pending.push_back(instruction.second);
                // first is pushed last so it is explored first; the order changes only the list
                // order, not the result.
                pending.push_back(instruction.first);
            } else if (instruction.op == Instruction::Op::jump) {
                pending.push_back(instruction.first);
            } else {
                list.push_back(pc);
            }
        }
    };
    add(current, 0, 0);
    // Each byte moves every live instruction that takes it on to the instruction after it, so a
    // run costs at most the text length times the program size.
    for (std::size_t i = 0; i < text.size() && !current.empty(); ++i) {
        next.clear();
        for (auto pc : current) {
            const auto& instruction = program_[pc];
            bool takes =
                instruction.op == Instruction::Op::any ||
                (instruction.op == Instruction::Op::byte && instruction.byte == text[i]) ||
                (instruction.op == Instruction::Op::any_but && instruction.byte != text[i]);
            if (takes) {
                add(next, pc + 1, i + 1);
            }
        }
        current.swap(next);
        if (current.empty()) {
            // No live instruction remains, so no remaining bytes can bring a match.
            return false;
        }
    }
    // The whole text has been read; it matches only if a match instruction is live. For an empty
    // text this checks the closure of instruction 0.
    return std::ranges::any_of(
        current, [&](std::uint32_t pc) { return program_[pc].op == Instruction::Op::match; });
}

bool matches_a_special_scheme(std::string_view protocol_pattern) {
    // Parsed with default options, so no delimiter or prefix applies, and with
    // canonicalize_protocol as the fixed-text encoder.
    auto parts = pattern::parse_pattern_string(protocol_pattern, pattern::default_options,
                                               pattern::canonicalize_protocol);
    // A pattern that fails to parse, or to compile because it holds a regexp, counts as matching
    // no scheme.
    if (!parts) {
        return false;
    }
    auto matcher = ComponentMatcher::compile(*parts, pattern::default_options);
    if (!matcher) {
        return false;
    }
    return std::ranges::any_of(special_schemes,
                               [&](std::string_view scheme) { return matcher->matches(scheme); });
}

}  // namespace url
