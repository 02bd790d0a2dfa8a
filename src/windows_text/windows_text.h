#pragma once

// Text from and for the Windows API, shared by every layer's Windows half.

#include <windows.h>

#include <string>
#include <string_view>

namespace windows_text {

// The system's own description of a Windows error code or HRESULT, in UTF-8.
std::string describe(DWORD error_code);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view text);

// UTF-8 to UTF-16; an invalid sequence becomes U+FFFD.
std::wstring to_wide(std::string_view text);

}  // namespace windows_text
