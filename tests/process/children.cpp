#include "children.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "process.h"
#include "split_cases.h"
#include "support.h"

namespace {

using namespace std::chrono_literals;

// Every wait of a child has a bound, so a broken facility fails a test
// instead of hanging it.
constexpr auto patience = 20s;

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Waits until the reader has taken everything out of the pipe, so that the
// next write arrives in a read of its own.
bool wait_until_drained(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        int unread = 0;
        if (::ioctl(fd, FIONREAD, &unread) != 0) {
            return false;
        }
        if (unread == 0) {
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

int split(std::size_t index, int fd) {
    for (const std::string& bytes : split_cases().at(index).writes) {
        if (!write_all(fd, bytes) || !wait_until_drained(fd)) {
            return 3;
        }
    }
    return 0;
}

int lines(int count) {
    for (int i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        if (!write_all(STDOUT_FILENO, "out " + number + "\n") ||
            !write_all(STDERR_FILENO, "err " + number + "\n")) {
            return 3;
        }
    }
    return 0;
}

int long_line(std::size_t bytes) {
    std::string line(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) {
        line[i] = pattern_byte(i);
    }
    line += '\n';
    return write_all(STDOUT_FILENO, line) ? 0 : 3;
}

// Writes much more than the pipes hold, then leaves a mark that all of it
// was written.
int flood(std::size_t bytes, const std::string& mark) {
    std::string block;
    while (block.size() < 65536) {
        block += "a line of the flood\n";
    }
    for (std::size_t written = 0; written < bytes; written += block.size()) {
        if (!write_all(STDOUT_FILENO, block) || !write_all(STDERR_FILENO, block)) {
            return 3;
        }
    }
    std::ofstream{mark} << "written\n";
    return 0;
}

// Blocks SIGUSR1, so that it waits for the test's go instead of ending the child.
void expect_go() {
    sigset_t go;
    ::sigemptyset(&go);
    ::sigaddset(&go, SIGUSR1);
    ::sigprocmask(SIG_BLOCK, &go, nullptr);
}

bool wait_for_go() {
    sigset_t go;
    ::sigemptyset(&go);
    ::sigaddset(&go, SIGUSR1);
    const timespec timeout{.tv_sec = std::chrono::seconds(patience).count(), .tv_nsec = 0};
    return ::sigtimedwait(&go, nullptr, &timeout) == SIGUSR1;
}

int sleep_after_ready() {
    if (!write_all(STDOUT_FILENO, "ready\n")) {
        return 3;
    }
    std::this_thread::sleep_for(60s);
    return 0;
}

std::string describe_descriptors() {
    std::string text;
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) {
        return "cannot list descriptors\n";
    }
    std::vector<int> descriptors;
    while (const dirent* entry = ::readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd != ::dirfd(folder)) {
            descriptors.push_back(fd);
        }
    }
    ::closedir(folder);
    std::ranges::sort(descriptors);
    for (int fd : descriptors) {
        struct stat status {};
        const bool fifo = ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
        text += "fd " + std::to_string(fd) + (fifo ? " fifo\n" : " other\n");
    }
    return text;
}

std::string describe_signals() {
    std::string ignored;
    std::string blocked;
    sigset_t mask;
    ::sigprocmask(SIG_BLOCK, nullptr, &mask);
    for (int signal = 1; signal < SIGRTMIN; ++signal) {
        struct sigaction action {};
        if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
            ignored += " " + std::to_string(signal);
        }
        if (::sigismember(&mask, signal) == 1) {
            blocked += " " + std::to_string(signal);
        }
    }
    return "ignored:" + (ignored.empty() ? " none" : ignored) + "\n" +
           "blocked:" + (blocked.empty() ? " none" : blocked) + "\n";
}

int describe() {
    return write_all(STDOUT_FILENO, describe_descriptors() + describe_signals()) ? 0 : 3;
}

// Starts a child of its own with its standard streams closed, and relays what
// that child says about itself through a descriptor kept aside.
int closed_streams() {
    const int report = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 10);
    ::close(STDIN_FILENO);
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
    auto spawned = spawn_child("describe");
    if (!spawned) {
        write_all(report, "spawn failed: " + spawned.error().message + "\n");
        return 3;
    }
    while (std::optional<process::Event> event = spawned->events.recv()) {
        if (const auto* line = std::get_if<process::StdoutLine>(&*event)) {
            write_all(report, line->bytes);
        }
    }
    return 0;
}

// Says whether its standard input is still open when the test asks, then
// waits for the end of its input.
int watch_input() {
    expect_go();
    if (!write_all(STDOUT_FILENO, "ready\n") || !wait_for_go()) {
        return 3;
    }
    pollfd input{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
    const bool open = ::poll(&input, 1, 0) == 0;
    if (!write_all(STDOUT_FILENO, open ? "stdin open\n" : "stdin at its end\n")) {
        return 3;
    }
    const int waited =
        ::poll(&input, 1, static_cast<int>(std::chrono::milliseconds(patience).count()));
    char byte;
    const bool at_end = waited == 1 && ::read(STDIN_FILENO, &byte, 1) == 0;
    return write_all(STDOUT_FILENO, at_end ? "stdin at its end\n" : "stdin still open\n") ? 0 : 3;
}

}  // namespace

int run_child(std::string_view behaviour) {
    std::istringstream words{std::string(behaviour)};
    std::string name;
    words >> name;
    const std::vector<std::string> arguments(std::istream_iterator<std::string>(words), {});
    const auto number = [&arguments](std::size_t index) {
        return index < arguments.size() ? std::stoll(arguments[index]) : 0;
    };
    if (name == "split") {
        return split(static_cast<std::size_t>(number(0)), static_cast<int>(number(1)));
    }
    if (name == "lines") {
        return lines(static_cast<int>(number(0)));
    }
    if (name == "long-line") {
        return long_line(static_cast<std::size_t>(number(0)));
    }
    if (name == "flood" && arguments.size() == 2) {
        return flood(static_cast<std::size_t>(number(0)), arguments[1]);
    }
    if (name == "exit") {
        return static_cast<int>(number(0));
    }
    if (name == "signal") {
        ::raise(static_cast<int>(number(0)));
        return 3;
    }
    if (name == "sleep") {
        return sleep_after_ready();
    }
    if (name == "describe") {
        return describe();
    }
    if (name == "closed-streams") {
        return closed_streams();
    }
    if (name == "watch-input") {
        return watch_input();
    }
    return 125;
}
