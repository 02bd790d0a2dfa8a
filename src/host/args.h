#pragma once

// Reading the arguments of a call: each reader names the argument it could
// not use, so that the page learns what it got wrong.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::families {

using Json = nlohmann::json;
template <class T>
using Result = std::expected<T, std::string>;

// The largest whole number a page's numbers hold exactly (2^53 - 1): the
// bound of the ids pages pass, such as their callbacks'.
inline constexpr std::int64_t largest_id = 9007199254740991;

// The text of a failure, such as: the argument "path" must be a string.
std::string bad_argument(std::string_view name, std::string_view must);

Result<std::string> string_arg(const Json& args, std::string_view name);
// Absent or null gives nothing; anything but a string is an error.
Result<std::optional<std::string>> optional_string_arg(const Json& args, std::string_view name);

Result<bool> bool_arg(const Json& args, std::string_view name);
Result<std::optional<bool>> optional_bool_arg(const Json& args, std::string_view name);

// A whole number within [low, high].
Result<std::int64_t> integer_arg(const Json& args, std::string_view name, std::int64_t low,
                                 std::int64_t high);
Result<std::optional<std::int64_t>> optional_integer_arg(const Json& args, std::string_view name,
                                                         std::int64_t low, std::int64_t high);

// Any number, whole or not.
Result<double> number_arg(const Json& args, std::string_view name);

Result<std::vector<std::string>> string_list_arg(const Json& args, std::string_view name);

// An array of numbers, each a byte (0 to 255).
Result<std::vector<std::uint8_t>> bytes_arg(const Json& args, std::string_view name);

// The member, or null when absent or when the arguments are not an object.
Json member_of(const Json& args, std::string_view name);

// The member, which must be an object.
Result<const Json*> object_arg(const Json& args, std::string_view name);

}  // namespace host::families
