/*
 * Converts text between UTF-16 and UTF-8 through the Windows conversion calls, and turns error
 * codes into the system's message text in UTF-8. Each conversion calls twice: first with no buffer
 * to learn the size, then to fill a string of exactly that size.
 */
#include "windows_text/windows_text.h"

#include <climits>

namespace windows_text {

std::string describe(DWORD error_code) {
    wchar_t* text = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the call store a pointer to a buffer it allocates,
    // hence the address of text passed as the buffer; that buffer is freed only after to_utf8 has
    // copied out of the view.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error_code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0) {
        return "Windows error " + std::to_string(error_code);
    }
    std::wstring_view message(text, length);
    // The system ends its messages with a line break, which a one-line report must not carry.
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
        message.remove_suffix(1);
    }
    std::string description = to_utf8(message);
    ::LocalFree(text);
    return description;
}

std::string to_utf8(std::wstring_view text) {
    // The conversion calls take int lengths, so longer text returns empty rather than being cut
    // short.
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, converted.data(), bytes, nullptr,
                          nullptr);
    return converted;
}

std::wstring to_wide(std::string_view text) {
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, converted.data(), units);
    return converted;
}

}  // namespace windows_text
