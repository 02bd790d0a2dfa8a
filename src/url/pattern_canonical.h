#pragma once

// The URL Pattern Standard's canonicalization of a component's fixed text, so
// that a pattern's text compares equal to what the URL parser writes.

#include <expected>
#include <string>
#include <string_view>

#include "url/pattern.h"

namespace url::pattern {

std::expected<std::string, PatternError> canonicalize_protocol(std::string_view value);
std::expected<std::string, PatternError> canonicalize_username(std::string_view value);
std::expected<std::string, PatternError> canonicalize_password(std::string_view value);
std::expected<std::string, PatternError> canonicalize_hostname(std::string_view value);
std::expected<std::string, PatternError> canonicalize_ipv6_hostname(std::string_view value);
std::expected<std::string, PatternError> canonicalize_port(std::string_view value);
std::expected<std::string, PatternError> canonicalize_pathname(std::string_view value);
std::expected<std::string, PatternError> canonicalize_opaque_pathname(std::string_view value);
std::expected<std::string, PatternError> canonicalize_search(std::string_view value);
std::expected<std::string, PatternError> canonicalize_hash(std::string_view value);

}  // namespace url::pattern
