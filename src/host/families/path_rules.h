#pragma once

// The lexical path operations of the path family, by the platform's rules.
// None of them looks at the file system.

#include <span>
#include <string>
#include <string_view>

namespace host::families {

// The last component, trailing separators aside; without `suffix` if the name
// ends with it and is not only that.
std::string path_basename(std::string_view path, std::string_view suffix = {});
// Everything before the last component, trailing separators aside.
std::string path_dirname(std::string_view path);
// The text after the last dot of the last component, without the dot; a name
// that only begins with a dot has none.
std::string path_extname(std::string_view path);
bool path_is_absolute(std::string_view path);
// Joins with one separator; an absolute component discards what came before.
std::string path_join(std::span<const std::string> parts);
// Collapses repeated separators, "." components and "name/.." pairs, without
// going above the root.
std::string path_normalize(std::string_view path);
// An absolute, normalised path: the parts joined onto `base`, which is absolute.
std::string path_resolve(std::string_view base, std::span<const std::string> parts);

}  // namespace host::families
