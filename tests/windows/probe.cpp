// Stands in for the shell's executable on Windows: a program of the GUI
// subsystem that carries the shell's resources and runs the host's Windows
// parts as the variable COQUILLE_WINDOWS_PROBE asks.

#include <windows.h>
// After <windows.h>, which it needs.
#include <commctrl.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/diagnostics.h"

namespace {

void write_line(std::string_view text) {
    const std::string line = std::string(text) + "\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()),
                &written, nullptr);
}

std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

LONG WINAPI report_filter(EXCEPTION_POINTERS*) {
    host::write_stderr("filter ran\n");
    return EXCEPTION_EXECUTE_HANDLER;
}

LONG WINAPI report_handler(EXCEPTION_POINTERS*) {
    host::write_stderr("handler ran\n");
    return EXCEPTION_CONTINUE_SEARCH;
}

[[noreturn]] void fatal() {
    // None of these may run.
    std::atexit([] { host::write_stderr("clean-up ran\n"); });
    ::SetUnhandledExceptionFilter(report_filter);
    ::AddVectoredExceptionHandler(1, report_handler);
    host::fatal_stop("la coquille n'a pas pu démarrer: pas de fenêtre");
}

// The file of the common-controls library this program loaded: the manifest
// decides which.
int common_controls() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    std::wstring name(MAX_PATH, L'\0');
    name.resize(::GetModuleFileNameW(::GetModuleHandleW(L"comctl32.dll"), name.data(),
                                     static_cast<DWORD>(name.size())));
    write_line(utf8_of(name));
    return 0;
}

int write_without_stderr() {
    ::SetStdHandle(STD_ERROR_HANDLE, nullptr);
    host::write_stderr("personne ne lit\n");
    return 0;
}

int write_to_a_reader_that_has_gone() {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, nullptr, 0)) {
        return 3;
    }
    ::CloseHandle(read_end);
    ::SetStdHandle(STD_ERROR_HANDLE, write_end);
    host::write_stderr("le lecteur est parti\n");
    host::write_stderr("encore\n");
    return 0;
}

}  // namespace

int main() {
    const char* variable = std::getenv("COQUILLE_WINDOWS_PROBE");
    const std::string_view behaviour = variable == nullptr ? "" : variable;
    if (behaviour == "fatal") {
        fatal();
    }
    if (behaviour == "common-controls") {
        return common_controls();
    }
    if (behaviour == "write-without-stderr") {
        return write_without_stderr();
    }
    if (behaviour == "write-to-a-reader-that-has-gone") {
        return write_to_a_reader_that_has_gone();
    }
    return 125;
}
