#pragma once

// URL patterns, after the URL Pattern Standard: a constructor string such as
// "https://*.example.com/books/:id" read into one pattern per component of a
// URL, each compiled into a matcher and matched against a parsed Url.
//
// Supported: fixed text, `*` wildcards, named groups (`:name`), groups in
// braces, and the modifiers `?`, `*` and `+`. A group holding a regular
// expression, such as "(\\d+)", is not: it fails to compile, with an error
// that says so. There is no base URL: the string must name its scheme.

#include <array>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace url {

struct PatternError {
    std::string message;
};

// The components of a pattern; one the string does not give is absent.
struct PatternInit {
    std::optional<std::string> protocol;
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> hostname;
    std::optional<std::string> port;
    std::optional<std::string> pathname;
    std::optional<std::string> search;
    std::optional<std::string> hash;
};

// Splits a constructor string into its components, as the standard's
// constructor string parser does. Never fails: a string the components'
// own syntax rejects fails when it is compiled.
PatternInit parse_constructor_string(std::string_view input);

class ComponentMatcher;

class Pattern {
  public:
    // An absent component matches anything, as "*" does. Fails when the
    // protocol is absent, or a component is not a pattern this compiler reads.
    static std::expected<Pattern, PatternError> compile(const PatternInit& init);

    bool matches(const Url& url) const;

  private:
    // protocol, username, password, hostname, port, pathname, search, hash
    std::array<std::shared_ptr<const ComponentMatcher>, 8> components_;
};

}  // namespace url
