#include "process/platform/windows/file_types.h"

#include <windows.h>
// After <windows.h>, which they need.
#include <shlwapi.h>
#include <urlmon.h>

#include <algorithm>
#include <array>

#include "process/code_extensions.h"
#include "process/open.h"
#include "process/platform/windows/unique_handle.h"

namespace process::windows {
namespace {

// The system's sniffer looks at no more than this many first bytes.
constexpr DWORD sniffed_bytes = 256;

// Content types the sniffer gives to programs and to web documents, which
// open in a browser and run their scripts. They count whatever extension
// the registry gives them, for the registry may give none (as Wine's does).
constexpr std::array<std::wstring_view, 6> code_content_types = {
    L"application/x-msdownload",
    L"text/html",
    L"application/xhtml+xml",
    L"image/svg+xml",
    L"text/xml",
    L"application/xml",
};

bool same_ascii_text(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The file's first bytes; nothing when it cannot be read.
std::optional<std::string> first_bytes(const std::filesystem::path& file) {
    const HANDLE opened = ::CreateFileW(file.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const UniqueHandle handle{opened};
    std::string head(sniffed_bytes, '\0');
    DWORD got = 0;
    if (!::ReadFile(handle.get(), head.data(), sniffed_bytes, &got, nullptr)) {
        return std::nullopt;
    }
    head.resize(got);
    return head;
}

bool extension_runs_code(const std::wstring& extension, const DangerQuery& is_dangerous) {
    return has_code_extension(extension) || is_dangerous(extension);
}

}  // namespace

std::wstring name_as_opened(const std::filesystem::path& file) {
    std::wstring name = file.filename().native();
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) {
        name.pop_back();
    }
    return name;
}

std::optional<std::wstring> content_type_of(std::string_view head) {
    if (head.empty()) {
        return std::nullopt;
    }
    LPWSTR found = nullptr;
    // No address and no proposed type: the bytes alone decide.
    const HRESULT result =
        ::FindMimeFromData(nullptr, nullptr, const_cast<char*>(head.data()),
                           static_cast<DWORD>(head.size()), nullptr, FMFD_DEFAULT, &found, 0);
    if (FAILED(result) || found == nullptr) {
        return std::nullopt;
    }
    std::wstring type = found;
    ::CoTaskMemFree(found);
    return type;
}

std::optional<std::wstring> extension_of(const std::wstring& content_type) {
    const std::wstring key = L"MIME\\Database\\Content Type\\" + content_type;
    wchar_t extension[MAX_PATH] = {};
    DWORD size = sizeof extension;
    if (::RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), L"Extension", RRF_RT_REG_SZ, nullptr,
                       extension, &size) != ERROR_SUCCESS ||
        extension[0] == L'\0') {
        return std::nullopt;
    }
    return extension;
}

bool runs_code(const std::filesystem::path& file, const DangerQuery& is_dangerous) {
    const std::wstring name = name_as_opened(file);
    // The table is asked first: a classification that answers "no" to
    // everything (as a stub does) must never let a downloaded program run.
    if (has_code_extension(name) || is_dangerous(name)) {
        return true;
    }
    const auto head = first_bytes(file);
    const auto type = head ? content_type_of(*head) : std::nullopt;
    if (!type) {
        return false;
    }
    if (std::ranges::any_of(code_content_types, [&type](std::wstring_view listed) {
            return same_ascii_text(*type, listed);
        })) {
        return true;
    }
    const auto extension = extension_of(*type);
    return extension && extension_runs_code(*extension, is_dangerous);
}

}  // namespace process::windows

namespace process {

bool runs_code(const std::filesystem::path& file) {
    return windows::runs_code(
        file, [](const std::wstring& name) { return ::AssocIsDangerous(name.c_str()) != FALSE; });
}

}  // namespace process
