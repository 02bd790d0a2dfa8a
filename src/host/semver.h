#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "host/error.h"

namespace host {

// A semantic version: MAJOR.MINOR.PATCH, then an optional pre-release part
// after "-" and an optional build part after "+".
struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;
    std::string build;

    friend bool operator==(const SemVer&, const SemVer&) = default;
};

std::expected<SemVer, Error> parse_semver(std::string_view text);

}  // namespace host
