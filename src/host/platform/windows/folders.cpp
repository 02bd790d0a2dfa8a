#include "folders.h"

#include <windows.h>
// After <windows.h>, which they need.
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "windows_text.h"

namespace host::windows {

namespace {

// The longest path Windows allows, in UTF-16 code units, and the terminating null.
constexpr DWORD longest_path = 32768;

}  // namespace

std::expected<std::filesystem::path, Error> resource_folder() {
    std::wstring name(longest_path, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), longest_path);
    // A name that fills the buffer has been cut short.
    if (length == 0 || length == longest_path) {
        return std::unexpected(Error{"cannot find the program's own file: " +
                                     windows_text::describe(::GetLastError())});
    }
    name.resize(length);
    return std::filesystem::path(name).parent_path();
}

std::expected<std::filesystem::path, Error> browser_data_folder(std::string_view identifier) {
    wchar_t* local = nullptr;
    const HRESULT result =
        ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &local);
    if (FAILED(result)) {
        ::CoTaskMemFree(local);
        return std::unexpected(Error{"cannot find the local application-data folder: " +
                                     windows_text::describe(static_cast<DWORD>(result))});
    }
    std::filesystem::path folder(local);
    ::CoTaskMemFree(local);
    return folder / windows_text::to_wide(identifier);
}

}  // namespace host::windows
