#include "file_types.h"

#include <windows.h>
// After <windows.h>, which it needs.
#include <shlwapi.h>

#include "code_extensions.h"
#include "open.h"

namespace process::windows {

std::wstring name_as_opened(const std::filesystem::path& file) {
    std::wstring name = file.filename().native();
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) {
        name.pop_back();
    }
    return name;
}

bool runs_code(const std::filesystem::path& file, const DangerQuery& is_dangerous) {
    const std::wstring name = name_as_opened(file);
    // The table is asked first: a classification that answers "no" to
    // everything (as a stub does) must never let a downloaded program run.
    return has_code_extension(name) || is_dangerous(name);
}

}  // namespace process::windows

namespace process {

bool runs_code(const std::filesystem::path& file) {
    return windows::runs_code(
        file, [](const std::wstring& name) { return ::AssocIsDangerous(name.c_str()) != FALSE; });
}

}  // namespace process
