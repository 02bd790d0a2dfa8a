#include "file_types.h"

#include <windows.h>
// After <windows.h>, which it needs.
#include <shlwapi.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "open.h"

namespace process::windows {
namespace {

// Types that Windows runs, or feeds to a program that runs them, when they
// are opened. They are refused even when the system's classification says
// otherwise, so that a classification that answers "no" to everything (as a
// stub does) never lets a downloaded program run.
constexpr std::array<std::wstring_view, 22> always_run_code = {
    L".exe", L".com", L".scr", L".pif", L".bat", L".cmd", L".cpl", L".msi",
    L".msp", L".msc", L".hta", L".js",  L".jse", L".vbs", L".vbe", L".wsf",
    L".wsh", L".ps1", L".lnk", L".url", L".reg", L".jar",
};

wchar_t ascii_lower(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool same_ignoring_case(std::wstring_view a, std::wstring_view b) {
    return std::ranges::equal(
        a, b, [](wchar_t x, wchar_t y) { return ascii_lower(x) == ascii_lower(y); });
}

std::wstring_view extension_of(std::wstring_view name) {
    const auto dot = name.rfind(L'.');
    return dot == std::wstring_view::npos ? std::wstring_view{} : name.substr(dot);
}

bool always_runs_code(std::wstring_view name) {
    const std::wstring_view extension = extension_of(name);
    return std::ranges::any_of(always_run_code, [extension](std::wstring_view listed) {
        return same_ignoring_case(extension, listed);
    });
}

}  // namespace

std::wstring name_as_opened(const std::filesystem::path& file) {
    std::wstring name = file.filename().native();
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) {
        name.pop_back();
    }
    return name;
}

bool runs_code(const std::filesystem::path& file, const DangerQuery& is_dangerous) {
    const std::wstring name = name_as_opened(file);
    return always_runs_code(name) || is_dangerous(name);
}

}  // namespace process::windows

namespace process {

bool runs_code(const std::filesystem::path& file) {
    return windows::runs_code(
        file, [](const std::wstring& name) { return ::AssocIsDangerous(name.c_str()) != FALSE; });
}

}  // namespace process
