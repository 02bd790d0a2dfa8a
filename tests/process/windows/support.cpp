// The tests' Windows side.

#include "support.h"

#include <windows.h>

#include <fstream>
#include <string>

#include "children.h"
#include "windows_text/windows_text.h"

namespace fs = std::filesystem;

// Nothing to do: the shell changes nothing of its process that a child could see.
void set_up_like_the_shell() {}

fs::path this_program() {
    std::wstring name(32768, L'\0');
    name.resize(::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
    return name;
}

void set_child_variable(std::optional<std::string_view> behaviour) {
    const std::wstring name(child_variable,
                            child_variable + std::char_traits<char>::length(child_variable));
    if (behaviour) {
        const std::wstring value = fs::path(std::string(*behaviour)).native();
        ::SetEnvironmentVariableW(name.c_str(), value.c_str());
    } else {
        ::SetEnvironmentVariableW(name.c_str(), nullptr);
    }
}

process::Terminated killed_termination() {
    return {.code = 1, .signal = std::nullopt};
}

// A status such as STATUS_STACK_BUFFER_OVERRUN keeps all its 32 bits.
std::vector<TerminationCase> platform_termination_cases() {
    constexpr DWORD status = 0xC0000409;
    return {{"exit " + std::to_string(status), static_cast<int>(status), std::nullopt}};
}

std::vector<UnstartableCase> unstartable_programs(const fs::path& folder) {
    const fs::path folder_itself = folder / "tavro-poste.exe";
    fs::create_directory(folder_itself);
    const fs::path text = folder / "texte.exe";
    std::ofstream(text) << "neither a script nor a program\n";
    return {
        {"missing", folder / "missing.exe", {windows_text::describe(ERROR_FILE_NOT_FOUND)}},
        // Windows refuses a folder with "access denied"; Wine 8 says "invalid handle".
        {"folder",
         folder_itself,
         {windows_text::describe(ERROR_ACCESS_DENIED),
          windows_text::describe(ERROR_INVALID_HANDLE)}},
        {"not_a_program", text, {windows_text::describe(ERROR_BAD_EXE_FORMAT)}},
    };
}

EndWatch::EndWatch(int pid)
    : native_(reinterpret_cast<std::intptr_t>(
          ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)))) {}

EndWatch::~EndWatch() {
    if (valid()) {
        ::CloseHandle(reinterpret_cast<HANDLE>(native_));
    }
}

bool EndWatch::valid() const {
    return native_ != 0;
}

bool EndWatch::ends_within(std::chrono::milliseconds bound) const {
    return ::WaitForSingleObject(reinterpret_cast<HANDLE>(native_),
                                 static_cast<DWORD>(bound.count())) == WAIT_OBJECT_0;
}
