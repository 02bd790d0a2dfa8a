#pragma once

// The URL Pattern Standard's pattern parser: one component's pattern string
// read into a list of parts.

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "url/pattern.h"

namespace url::pattern {

enum class PartType : std::uint8_t {
    fixed_text,
    regexp,
    segment_wildcard,  // one or more code points up to the component's delimiter
    full_wildcard,     // any run of code points, the empty one included
};

enum class Modifier : std::uint8_t { none, optional, zero_or_more, one_or_more };

struct Part {
    PartType type;
    std::string value{};  // the text of fixed text, the expression of a regexp
    Modifier modifier = Modifier::none;
    std::string name{};
    std::string prefix{};
    std::string suffix{};
};

// How a component's pattern is read: the code point that ends a segment
// ("." in hostnames, "/" in paths, none elsewhere), and the one that a group
// may take as its prefix ("/" in paths).
struct Options {
    std::string_view delimiter;
    std::string_view prefix;
};

inline constexpr Options default_options{"", ""};
inline constexpr Options hostname_options{".", ""};
inline constexpr Options pathname_options{"/", "/"};

// Makes fixed text canonical for its component; fails on text the component
// cannot hold.
using EncodingCallback = std::function<std::expected<std::string, PatternError>(std::string_view)>;

std::expected<std::vector<Part>, PatternError> parse_pattern_string(std::string_view input,
                                                                    const Options& options,
                                                                    const EncodingCallback& encode);

// The expression a segment wildcard stands for with these options, as the
// standard writes it ("[^\\/]+?" for paths).
std::string segment_wildcard_regexp(const Options& options);

}  // namespace url::pattern
