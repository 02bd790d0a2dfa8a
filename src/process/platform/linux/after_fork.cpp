#include "process/platform/linux/after_fork.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

namespace process::linux {
namespace {

// Writes the digits of a number at `at`; gives the end. The C library's
// formatting is not safe to call here.
char* put_number(char* at, long number) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (count > 0) {
        *at++ = digits[--count];
    }
    return at;
}

char* put_text(char* at, const char* text) {
    while (*text != '\0') {
        *at++ = *text++;
    }
    return at;
}

// Reads what fits of a small file; the count read, or -1.
ssize_t read_small_file(const char* path, char* buffer, std::size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd == -1) {
        return -1;
    }
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, size)) == -1 && errno == EINTR) {
    }
    ::close(fd);
    return got;
}

// The parent of a process, from /proc/PID/stat: "PID (NAME) STATE PARENT ...",
// where the name may hold spaces and parentheses but nothing after it does.
pid_t parent_of(const char* pid_text) {
    char path[64];
    *put_text(put_text(put_text(path, "/proc/"), pid_text), "/stat") = '\0';
    char stat[512];
    const ssize_t got = read_small_file(path, stat, sizeof stat);
    ssize_t at = got - 1;
    while (at >= 0 && stat[at] != ')') {
        --at;
    }
    // ") S 1234 ..."
    at += 4;
    if (at <= 3 || at >= got) {
        return -1;
    }
    pid_t parent = 0;
    for (; at < got && stat[at] >= '0' && stat[at] <= '9'; ++at) {
        parent = parent * 10 + (stat[at] - '0');
    }
    return parent;
}

bool all_digits(const char* text) {
    if (*text == '\0') {
        return false;
    }
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') {
            return false;
        }
    }
    return true;
}

// Kills each process of the id list, "12 345 6789 " as the kernel writes it,
// read from the descriptor across as many reads as it takes; false when
// nothing could be read.
bool kill_listed(int fd) {
    char buffer[4096];
    pid_t pid = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == -1 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] >= '0' && buffer[i] <= '9') {
                pid = pid * 10 + (buffer[i] - '0');
            } else if (pid != 0) {
                ::kill(pid, SIGKILL);
                pid = 0;
            }
        }
    }
    if (pid != 0) {
        ::kill(pid, SIGKILL);
    }
    return true;
}

struct Start {
    const KeeperPlan* plan;
    pid_t parent;
    int error;
};

// The new process, until it runs the program. It shares the caller's memory,
// and the caller waits, until then (CLONE_VM | CLONE_VFORK), as posix_spawn's
// own does: the failure's errno is left in `start`.
int run_program(void* data) {
    auto& start = *static_cast<Start*>(data);
    const KeeperPlan& plan = *start.plan;
    // A signal the program sends its whole group (killpg(0, ...), a script's
    // "kill 0") reaches its own tree, never the shell.
    ::setpgid(0, 0);
    // The shell ignores SIGPIPE, and an ignored signal would stay ignored
    // across exec.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        ::sigaction(signal, &default_action, nullptr);
    }
    if (plan.folder != nullptr && ::chdir(plan.folder) != 0) {
        start.error = errno;
        ::_exit(127);
    }
    // The plan's descriptors are all above the standard ones (pipe.h).
    for (int stream = 0; stream < 3; ++stream) {
        if (::dup2(plan.streams[stream], stream) == -1) {
            start.error = errno;
            ::_exit(127);
        }
    }
    close_all_but({0, 1, 2});
    // The parent's end kills the program, unless the parent has already ended.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0 || ::getppid() != start.parent) {
        start.error = ECHILD;
        ::_exit(127);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan.program, plan.arguments, plan.environment);
    start.error = errno;
    ::_exit(127);
}

}  // namespace

void close_all_but(std::initializer_list<int> kept) {
    // The kept descriptors in increasing order; there are a few.
    int sorted[8];
    int count = 0;
    for (const int fd : kept) {
        int at = count++;
        for (; at > 0 && sorted[at - 1] > fd; --at) {
            sorted[at] = sorted[at - 1];
        }
        sorted[at] = fd;
    }
    unsigned first = 0;
    bool closed = true;
    for (int index = 0; index <= count && closed; ++index) {
        const unsigned end = index < count ? static_cast<unsigned>(sorted[index]) : ~0U;
        if (end > first) {
            closed = ::close_range(first, index < count ? end - 1 : end, 0) == 0;
        }
        first = end + 1;
    }
    if (closed) {
        return;
    }
    // A kernel without close_range: each descriptor up to the limit.
    rlimit limit{};
    const int last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536
                         ? static_cast<int>(limit.rlim_cur)
                         : 65536;
    for (int fd = 0, index = 0; fd < last; ++fd) {
        while (index < count && sorted[index] < fd) {
            ++index;
        }
        if (index == count || sorted[index] != fd) {
            ::close(fd);
        }
    }
}

void kill_children() {
    char path[64];
    char* end = put_number(put_text(path, "/proc/self/task/"), ::getpid());
    *put_text(end, "/children") = '\0';
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    const bool listed = fd != -1 && kill_listed(fd);
    if (fd != -1) {
        ::close(fd);
    }
    if (!listed) {
        kill_children_found_by_parent();
    }
}

void kill_children_found_by_parent() {
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc == -1) {
        return;
    }
    const pid_t self = ::getpid();
    alignas(dirent64) char entries[8192];
    ssize_t got = 0;
    while ((got = ::getdents64(proc, entries, sizeof entries)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            if (all_digits(entry->d_name) && parent_of(entry->d_name) == self) {
                pid_t pid = 0;
                for (const char* digit = entry->d_name; *digit != '\0'; ++digit) {
                    pid = pid * 10 + (*digit - '0');
                }
                ::kill(pid, SIGKILL);
            }
        }
    }
    ::close(proc);
}

pid_t start_program(const KeeperPlan& plan) {
    constexpr std::size_t stack_size = 64 * 1024;
    void* stack = ::mmap(nullptr, stack_size, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) {
        return -errno;
    }
    Start start{&plan, ::getpid(), 0};
    const pid_t child = ::clone(run_program, static_cast<char*>(stack) + stack_size,
                                CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
    const int clone_error = errno;
    ::munmap(stack, stack_size);
    if (child == -1) {
        return -clone_error;
    }
    if (start.error != 0) {
        // The process ended without running the program: reap it here.
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED) == -1 && errno == EINTR) {
        }
        return -start.error;
    }
    return child;
}

}  // namespace process::linux
