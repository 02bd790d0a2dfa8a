#pragma once

// Text from and for the Windows API.

#include <windows.h>

#include <string>
#include <string_view>

namespace host::windows {

// The system's own description of an error code or HRESULT, in UTF-8.
std::string describe(DWORD error_code);

// UTF-8 to UTF-16; an invalid sequence becomes U+FFFD.
std::wstring to_wide(std::string_view text);

}  // namespace host::windows
