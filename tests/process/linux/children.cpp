// The children's Linux side: descriptors, signals, poll.

#include "children.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "process/process.h"
#include "support.h"

namespace {

using namespace std::chrono_literals;

bool write_all_to(int fd, std::string_view bytes) {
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
    return write_all_to(STDOUT_FILENO, describe_descriptors() + describe_signals()) ? 0 : 3;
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
        write_all_to(report, "spawn failed: " + spawned.error().message + "\n");
        return 3;
    }
    while (std::optional<process::Event> event = spawned->events.recv()) {
        if (const auto* line = std::get_if<process::StdoutLine>(&*event)) {
            write_all_to(report, line->bytes);
        }
    }
    return 0;
}

// Says whether its standard input is open, then waits for the end of its input.
int watch_input() {
    pollfd input{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
    const bool open = ::poll(&input, 1, 0) == 0;
    if (!write_all_to(STDOUT_FILENO, open ? "stdin open\n" : "stdin at its end\n")) {
        return 3;
    }
    const int waited =
        ::poll(&input, 1, static_cast<int>(std::chrono::milliseconds(patience).count()));
    char byte;
    const bool at_end = waited == 1 && ::read(STDIN_FILENO, &byte, 1) == 0;
    return write_all_to(STDOUT_FILENO, at_end ? "stdin at its end\n" : "stdin still open\n") ? 0
                                                                                             : 3;
}

// The worker that `leave_worker` starts: says who it is, lets go of the
// child's pipes and waits, bounded, for someone to end it.
[[noreturn]] void work() {
    write_all_to(STDOUT_FILENO, "worker " + std::to_string(::getpid()) + "\n");
    const int nothing = ::open("/dev/null", O_RDWR);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        ::dup2(nothing, fd);
    }
    std::this_thread::sleep_for(patience);
    ::_exit(0);
}

// Starts a worker that leaves the child's process group: in a session of its
// own ("setsid"), or a daemon's way, whose parent ends at once ("daemon").
// Then waits, or exits ("exit"), or kills its own parent once a line comes on
// its standard input, and waits ("kill-parent").
int leave_worker(const std::string& how, const std::string& then) {
    const pid_t worker = ::fork();
    if (worker == -1) {
        return 3;
    }
    if (worker == 0) {
        ::setsid();
        if (how == "daemon" && ::fork() != 0) {
            ::_exit(0);
        }
        work();
    }
    if (how == "daemon") {
        ::waitpid(worker, nullptr, 0);
    }
    if (then == "exit") {
        return 0;
    }
    if (then == "kill-parent") {
        pollfd input{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
        ::poll(&input, 1, static_cast<int>(std::chrono::milliseconds(patience).count()));
        ::kill(::getppid(), SIGKILL);
    }
    std::this_thread::sleep_for(60s);
    return 0;
}

// Stands for a shell: starts a child through the facility, says the child's
// id and relays its first line (its worker's), then waits to be killed.
int keep_a_tree() {
    auto spawned = spawn_child("leave-worker setsid wait");
    if (!spawned) {
        return 3;
    }
    const std::optional<process::Event> first = spawned->events.recv();
    const auto* line = first ? std::get_if<process::StdoutLine>(&*first) : nullptr;
    if (line == nullptr ||
        !write_all_to(STDOUT_FILENO,
                      "child " + std::to_string(spawned->child.pid()) + "\n" + line->bytes)) {
        return 3;
    }
    std::this_thread::sleep_for(patience);
    return 0;
}

}  // namespace

bool write_all(ChildStream stream, std::string_view bytes) {
    return write_all_to(static_cast<int>(stream), bytes);
}

bool wait_until_drained(ChildStream stream) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        int unread = 0;
        if (::ioctl(static_cast<int>(stream), FIONREAD, &unread) != 0) {
            return false;
        }
        if (unread == 0) {
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

int run_platform_child(const std::string& name, const std::vector<std::string>& arguments) {
    if (name == "signal" && !arguments.empty()) {
        ::raise(std::stoi(arguments[0]));
        return 3;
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
    if (name == "signal-group") {
        // As a program stopping its workers does, or a script's "kill 0".
        ::kill(0, SIGTERM);
        std::this_thread::sleep_for(patience);
        return 3;
    }
    if (name == "leave-worker" && arguments.size() == 2) {
        return leave_worker(arguments[0], arguments[1]);
    }
    if (name == "keep-a-tree") {
        return keep_a_tree();
    }
    return 125;
}

std::vector<std::string> arguments_of_main(int argc, char** argv) {
    return {argv + 1, argv + argc};
}
