/*
 * Gives the test process an Xvfb server and a home folder of its own. The constructor forks Xvfb
 * with -displayfd, so the server writes its display number into a pipe. It reads that line, then
 * tries the server's Unix socket until a connect succeeds, and only then sets DISPLAY. The
 * destructor sends SIGTERM and reaps the server. PrivateHome points HOME and the XDG folders into
 * a new temporary folder, which it removes while ignoring errors.
 */
#include "private_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
// The wait for the display number and the wait for the socket each get up to 20 s.
constexpr auto bound = std::chrono::seconds{20};

// Aborts rather than throwing, so the tests stop at once with the reason on stderr.
[[noreturn]] void give_up(const char* why) {
    std::fprintf(stderr, "private display: %s\n", why);
    std::abort();
}

// Reads the display number Xvfb writes, up to its newline: the pipe must
// stay open until the whole line is written.
std::string read_number(int fd) {
    std::string text;
    auto deadline = Clock::now() + bound;
    // Polls 100 ms at a time so the deadline is checked even while nothing arrives. It reads only
    // when poll reports an event, and -1 stands for nothing read this turn. A read of 0 means the
    // pipe has closed.
    while (text.empty() || text.back() != '\n') {
        pollfd readable{fd, POLLIN, 0};
        if (Clock::now() > deadline || poll(&readable, 1, 100) < 0) {
            give_up("Xvfb reported no display");
        }
        char buffer[16];
        auto got = readable.revents != 0 ? read(fd, buffer, sizeof buffer) : -1;
        if (got == 0) {
            give_up("Xvfb ended before reporting its display");
        }
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    // Drops the newline, so "12\n" gives "12".
    text.pop_back();
    return text;
}

// A successful connect to /tmp/.X11-unix/X<number> means the server is taking clients. The socket
// is closed either way.
bool accepts_clients(const std::string& number) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%s", number.c_str());
    bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return accepted;
}

}  // namespace

PrivateDisplay::PrivateDisplay() {
    int ends[2];
    if (pipe(ends) != 0) {
        give_up("no pipe");
    }
    xvfb_ = fork();
    // In the child, the pipe's read end is closed and output goes to /dev/null. The write end
    // stays open and its number is passed to -displayfd. If exec fails, _exit(127) closes the
    // pipe, and the parent gives up on reading end of file.
    if (xvfb_ == 0) {
        close(ends[0]);
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        auto fd = std::to_string(ends[1]);
        // Without -noreset, Xvfb resets whenever its last client leaves and
        // refuses the clients that come meanwhile: the tests' children each
        // connect and leave, one after the other.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen",
               "0", "1920x1080x24", nullptr);
        _exit(127);
    }
    // The parent closes its own write end, so the read sees end of file once Xvfb's copy closes.
    close(ends[1]);
    auto number = read_number(ends[0]);
    close(ends[0]);
    auto deadline = Clock::now() + bound;
    while (!accepts_clients(number)) {
        if (Clock::now() > deadline) {
            give_up("Xvfb does not accept clients");
        }
        // Tries the socket again every 10 ms.
        usleep(10'000);
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
}

PrivateDisplay::~PrivateDisplay() {
    kill(xvfb_, SIGTERM);
    waitpid(xvfb_, nullptr, 0);
}

PrivateHome::PrivateHome() {
    char pattern[] = "/tmp/coquille-host-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        give_up("no temporary folder");
    }
    path_ = pattern;
    // Also points the XDG data, cache and config folders at subfolders of the new folder.
    setenv("HOME", path_.c_str(), 1);
    setenv("XDG_DATA_HOME", (path_ / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (path_ / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (path_ / "config").c_str(), 1);
}

PrivateHome::~PrivateHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
