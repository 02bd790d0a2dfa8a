// POSIX rules: one separator, "/", and a path is absolute when it begins with it.

#include "host/families/path_rules.h"

#include <vector>

namespace host::families {

namespace {

constexpr char separator = '/';

// One character is always kept, so "///" becomes "/" rather than empty, and "a/b//" becomes "a/b".
std::string_view without_trailing_separators(std::string_view path) {
    while (path.size() > 1 && path.back() == separator) {
        path.remove_suffix(1);
    }
    return path;
}

}  // namespace

std::string path_basename(std::string_view path, std::string_view suffix) {
    if (path.empty()) {
        return ".";
    }
    path = without_trailing_separators(path);
    if (path == "/") {
        return "/";
    }
    // With no separator, rfind's npos plus one wraps to 0 and the whole path is the name:
    // "/usr/lib/" gives "lib", "lib" gives "lib".
    auto name = path.substr(path.rfind(separator) + 1);
    // The suffix goes only when something is left: basename("x.txt", "x.txt") stays "x.txt".
    if (!suffix.empty() && name.size() > suffix.size() && name.ends_with(suffix)) {
        name.remove_suffix(suffix.size());
    }
    return std::string{name};
}

std::string path_dirname(std::string_view path) {
    path = without_trailing_separators(path);
    auto last = path.rfind(separator);
    if (last == std::string_view::npos) {
        return ".";
    }
    // "/a" gives an empty parent and so "/"; "a//b" trims "a/" back to "a"; "" and "a" find no
    // separator and give ".".
    auto parent = without_trailing_separators(path.substr(0, last));
    return parent.empty() ? "/" : std::string{parent};
}

std::string path_extname(std::string_view path) {
    auto name = path_basename(path);
    auto first = name.find_first_not_of('.');
    auto dot = name.rfind('.');
    // Leading dots don't count, so ".bashrc" and "..." have no extension; "a.tar.gz" gives "gz",
    // without the dot.
    if (first == std::string::npos || dot == std::string::npos || dot < first) {
        return {};
    }
    return name.substr(dot + 1);
}

bool path_is_absolute(std::string_view path) {
    return path.starts_with(separator);
}

std::string path_join(std::span<const std::string> parts) {
    std::string joined;
    for (const auto& part : parts) {
        // An absolute part drops everything before it: {"a", "/b", "c"} gives "/b/c".
        if (part.starts_with(separator)) {
            joined = part;
        } else if (joined.empty() || joined.ends_with(separator)) {
            joined += part;
        } else {
            joined += separator;
            joined += part;
        }
    }
    return joined;
}

std::string path_normalize(std::string_view path) {
    bool absolute = path_is_absolute(path);
    std::vector<std::string_view> kept;
    while (!path.empty()) {
        auto end = path.find(separator);
        auto component = path.substr(0, end);
        path = end == std::string_view::npos ? std::string_view{} : path.substr(end + 1);
        if (component.empty() || component == ".") {
            continue;
        }
        // ".." removes the last kept component; at an absolute root it is dropped, while in a
        // relative path it is kept: "/a/../../b" gives "/b", "../a/.." gives "..".
        if (component == ".." && !kept.empty() && kept.back() != "..") {
            kept.pop_back();
        } else if (component != ".." || !absolute) {
            kept.push_back(component);
        }
    }
    std::string normal = absolute ? "/" : "";
    for (const auto& component : kept) {
        // No separator after the leading "/" of an absolute path; a trailing separator in the
        // input never comes back.
        if (!normal.empty() && normal.back() != separator) {
            normal += separator;
        }
        normal += component;
    }
    return normal.empty() ? "." : normal;
}

std::string path_resolve(std::string_view base, std::span<const std::string> parts) {
    std::vector<std::string> all{std::string{base}};
    all.insert(all.end(), parts.begin(), parts.end());
    // "/x" with {"y", "../z"} joins to "/x/y/../z" and normalizes to "/x/z"; a relative base with
    // no absolute part stays relative.
    return path_normalize(path_join(all));
}

}  // namespace host::families
