// The tests' Linux side.

#include "support.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>

#include "children.h"

namespace fs = std::filesystem;

// Ignoring SIGPIPE makes a write to a pipe with no reader fail with EPIPE instead of ending the
// process.
void set_up_like_the_shell() {
    // The shell ignores SIGPIPE for the whole process.
    std::signal(SIGPIPE, SIG_IGN);
}

fs::path this_program() {
    // The /proc/self/exe link names the running binary, so children started from this path are
    // this same test program.
    return fs::read_symlink("/proc/self/exe");
}

void set_child_variable(std::optional<std::string_view> behaviour) {
    // Overwrite flag 1 replaces any value an earlier call left; with nothing, the variable is
    // removed.
    if (behaviour) {
        ::setenv(child_variable, std::string(*behaviour).c_str(), 1);
    } else {
        ::unsetenv(child_variable);
    }
}

process::Terminated killed_termination() {
    return {.code = std::nullopt, .signal = SIGKILL};
}

std::vector<TerminationCase> platform_termination_cases() {
    // A single case: the behaviour "signal " followed by SIGTERM's number, expected to end with no
    // code and SIGTERM.
    return {{"signal " + std::to_string(SIGTERM), std::nullopt, SIGTERM}};
}

std::vector<UnstartableCase> unstartable_programs(const fs::path& folder) {
    const fs::path not_executable = folder / "not-executable";
    std::ofstream(not_executable) << "#!/bin/sh\nexit 0\n";
    // The owner may read and write but not execute, so exec fails with EACCES.
    fs::permissions(not_executable, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path unknown_format = folder / "unknown-format";
    std::ofstream(unknown_format) << "neither a script nor a program\n";
    // Executable, but it is neither a #! script nor a known binary format, so exec fails with
    // ENOEXEC.
    fs::permissions(unknown_format, fs::perms::owner_all);
    const fs::path folder_itself = folder / "tavro-poste.exe";
    // A directory cannot be executed; exec of it fails with EACCES.
    fs::create_directory(folder_itself);
    const fs::path missing_interpreter = folder / "missing-interpreter";
    std::ofstream(missing_interpreter) << "#!/nonexistent/python9 -u\nprint(1)\n";
    fs::permissions(missing_interpreter, fs::perms::owner_all);
    // "missing" is never created, hence ENOENT.
    return {
        {"missing_interpreter",
         missing_interpreter,
         {"the interpreter /nonexistent/python9 named on the program's first line was not found"}},
        {"missing", folder / "missing", {std::strerror(ENOENT)}},
        {"folder", folder_itself, {std::strerror(EACCES)}},
        {"not_executable", not_executable, {std::strerror(EACCES)}},
        {"unknown_format", unknown_format, {std::strerror(ENOEXEC)}},
    };
}

// A descriptor that becomes readable when the process ends. (The C library's
// own declaration of pidfd_open lacks C linkage here.)
EndWatch::EndWatch(int pid) : native_(::syscall(SYS_pidfd_open, pid, 0)) {}

EndWatch::~EndWatch() {
    // The syscall returns -1 on failure; only an opened descriptor is closed.
    if (valid()) {
        ::close(static_cast<int>(native_));
    }
}

bool EndWatch::valid() const {
    return native_ >= 0;
}

bool EndWatch::ends_within(std::chrono::milliseconds bound) const {
    pollfd ended{.fd = static_cast<int>(native_), .events = POLLIN, .revents = 0};
    // poll returns 1 once the descriptor is readable, that is, once the process has ended; a
    // timeout (0) or an error (-1) gives false.
    return ::poll(&ended, 1, static_cast<int>(bound.count())) == 1;
}
