#pragma once

#include <windows.h>

#include <string>

// The system's description of an error code, as the facility should report it:
// UTF-8, without the line break the system ends it with.
std::string system_message(DWORD code);
