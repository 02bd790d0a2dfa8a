#include "folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "system_text.h"

namespace host::windows {

namespace {

// The longest path Windows allows, in UTF-16 code units.
constexpr DWORD longest_path = 32768;

}  // namespace

std::expected<std::filesystem::path, Error> resource_folder() {
    // A truncated name fills the buffer completely: try again with more room.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const auto room = static_cast<DWORD>(name.size());
        const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), room);
        if (length == 0) {
            return std::unexpected(
                Error{"cannot find the program's own file: " + describe(::GetLastError())});
        }
        if (length < room) {
            name.resize(length);
            return std::filesystem::path(name).parent_path();
        }
        if (room >= longest_path) {
            return std::unexpected(Error{"cannot find the program's own file: its name is too long"});
        }
        name.resize(std::min(room * 2, longest_path));
    }
}

std::expected<std::filesystem::path, Error> browser_data_folder(std::string_view identifier) {
    wchar_t* local = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &local);
    if (FAILED(result)) {
        ::CoTaskMemFree(local);
        return std::unexpected(Error{"cannot find the local application-data folder: " +
                                     describe(static_cast<DWORD>(result))});
    }
    std::filesystem::path folder(local);
    ::CoTaskMemFree(local);
    return folder / to_wide(identifier);
}

}  // namespace host::windows
