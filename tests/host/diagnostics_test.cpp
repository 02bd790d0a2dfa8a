#include "host/diagnostics.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "child_run.h"
#include "host/platform/linux/stderr_platform.h"
#include "host/stderr_queue.h"

namespace {

using namespace std::chrono_literals;

// Standard error turned, for one test, into a pipe that a thread drains.
class CapturedStderr {
  public:
    CapturedStderr() {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        saved_ = dup(STDERR_FILENO);
        dup2(ends[1], STDERR_FILENO);
        close(ends[1]);
        read_end_ = ends[0];
    }
    ~CapturedStderr() {
        if (saved_ >= 0) {
            finish();
        }
    }

    // Starts reading; until then, writers fill the pipe and block.
    void start_reading() {
        reader_ = std::thread{[this] {
            char buffer[8192];
            ssize_t got = 0;
            while ((got = read(read_end_, buffer, sizeof buffer)) != 0) {
                if (got > 0) {
                    text_.append(buffer, static_cast<std::size_t>(got));
                }
            }
        }};
    }

    // Puts standard error back and returns all that was written.
    std::string finish() {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
        if (!reader_.joinable()) {
            start_reading();
        }
        reader_.join();
        close(read_end_);
        return text_;
    }

  private:
    int saved_ = -1;
    int read_end_ = -1;
    std::thread reader_;
    std::string text_;
};

std::string line_of(int thread, int index) {
    // Longer than PIPE_BUF, so the pipe alone would not keep it whole.
    auto text = "[thread " + std::to_string(thread) + " line " + std::to_string(index) + "] ";
    text.append(6000, static_cast<char>('a' + thread));
    return text + "\n";
}

TEST(WriteStderr, LinesOfConcurrentThreadsArriveWhole) {
    CapturedStderr captured;
    captured.start_reading();
    constexpr int threads = 6;
    constexpr int lines = 50;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < lines; ++i) {
                host::write_stderr(line_of(t, i));
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    auto text = captured.finish();

    std::map<int, int> next_of_thread;
    std::size_t at = 0;
    int count = 0;
    while (at < text.size()) {
        auto end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        auto line = text.substr(at, end + 1 - at);
        int thread = line[8] - '0';
        ASSERT_EQ(line, line_of(thread, next_of_thread[thread]++));
        at = end + 1;
        ++count;
    }
    EXPECT_EQ(count, threads * lines);
}

void ignore_signal(int) {}

// A write blocked on a full pipe is interrupted again and again by a signal
// whose handler does not restart it: the writer sees EINTR and partial
// writes, and must still deliver every byte, once.
TEST(WriteStderr, ContinuesAfterInterruptionsAndPartialWrites) {
    struct sigaction interrupting {};
    interrupting.sa_handler = ignore_signal;
    sigemptyset(&interrupting.sa_mask);
    struct sigaction previous {};
    sigaction(SIGUSR1, &interrupting, &previous);

    CapturedStderr captured;
    std::string text;
    for (int i = 0; text.size() < 1'000'000; ++i) {
        text += "ligne " + std::to_string(i) + "\n";
    }
    std::atomic<bool> written = false;
    std::thread writer{[&] {
        host::write_stderr(text);
        written = true;
    }};
    auto handle = writer.native_handle();
    for (int i = 0; i < 50 && !written; ++i) {
        pthread_kill(handle, SIGUSR1);
        std::this_thread::sleep_for(2ms);
    }
    captured.start_reading();
    for (int i = 0; i < 200 && !written; ++i) {
        pthread_kill(handle, SIGUSR1);
        std::this_thread::sleep_for(1ms);
    }
    writer.join();
    EXPECT_EQ(captured.finish(), text);
    sigaction(SIGUSR1, &previous, nullptr);
}

TEST(WriteStderr, WithoutStandardErrorTheTextIsDropped) {
    auto run = run_in_child([] {
        close(STDERR_FILENO);
        host::write_stderr("personne ne lit\n");
    });
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
}

TEST(WriteStderr, AReaderThatHasGoneDropsTheText) {
    auto run = run_in_child([] {
        signal(SIGPIPE, SIG_IGN);
        int ends[2];
        if (pipe(ends) != 0) {
            std::abort();
        }
        close(ends[0]);
        dup2(ends[1], STDERR_FILENO);
        host::write_stderr("le lecteur est parti\n");
        host::write_stderr("encore\n");
    });
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
}

// The program's standard error is a pipe that nobody reads. Once it is taken
// over, neither a child process that writes two megabytes to it, as the
// engine's processes write their warnings, nor the program writing as much
// itself waits on the stream.
TEST(TakeOverStderr, NeitherTheProgramNorItsChildrenWaitOnAStreamNobodyReads) {
    auto run = run_in_child([] {
        auto unread = leave_stderr_unread();
        host::take_over_stderr();

        pid_t child = fork();
        if (child == 0) {
            execl("/bin/sh", "sh", "-c", "head -c 2000000 /dev/zero | tr '\\0' x >&2",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        std::string line(999, 'y');
        line += '\n';
        for (int i = 0; i < 2000; ++i) {
            (void)write(STDERR_FILENO, line.data(), line.size());
        }
        std::string said = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "both ended" : "?";
        (void)write(unread.report, said.data(), said.size());
    });
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    EXPECT_EQ(run.stderr_text, "both ended");
}

// The ways a program ends at once, each after it wrote a line to its
// standard error, taken over: what it wrote last, then its own report if it
// makes one, is on the stream it was given.
struct FatalEnd {
    const char* name;
    void (*end)();
    int signal;
    const char* last;
};

// Deeper than any stack: a thousand million frames of a kilobyte.
int overflow(int depth) {
    if (depth == 1'000'000'000) {
        return 0;
    }
    volatile char frame[1024] = {};
    frame[0] = static_cast<char>(depth);
    return overflow(depth + 1) + frame[0];
}

const FatalEnd fatal_ends[] = {
    {"an uncaught exception on a thread",
     [] { std::thread{[] { throw std::length_error("vector::reserve"); }}.join(); }, SIGABRT,
     "the program ends on an uncaught exception std::length_error: vector::reserve\n"},
    {"an exception that is no std::exception", [] { std::thread{[] { throw 42; }}.join(); },
     SIGABRT, "the program ends on an uncaught exception int\n"},
    {"abort", [] { std::abort(); }, SIGABRT, nullptr},
    {"a fault", [] { *static_cast<volatile int*>(nullptr) = 1; }, SIGSEGV, nullptr},
    {"the main thread's stack overflowing", [] { (void)overflow(0); }, SIGSEGV, nullptr},
    {"GLib's fatal message", [] { g_error("la base est illisible"); }, SIGTRAP,
     "la base est illisible\n"},
    {"a fatal stop", [] { host::fatal_stop("la coquille n'a pas pu démarrer: pas de fenêtre"); },
     SIGABRT, nullptr},
};

// Under AddressSanitizer, the sanitizer's own handler takes a fault: it
// reports it and ends the process with status 1, whatever handler the
// program installs.
#ifdef __SANITIZE_ADDRESS__
constexpr bool faults_end_by_signal = false;
#else
constexpr bool faults_end_by_signal = true;
#endif

TEST(FatalEnds, TheLastLinesReachTheStreamTheProgramWasGiven) {
    for (const auto& end : fatal_ends) {
        if (!faults_end_by_signal && end.signal == SIGSEGV) {
            continue;
        }
        auto run = run_in_child([&end] {
            host::take_over_stderr();
            host::queue_stderr("[poste] une ligne du serveur\n");
            constexpr std::string_view line = "une ligne avant la fin\n";
            (void)write(STDERR_FILENO, line.data(), line.size());
            // A line not ended yet is held back, then handed on as it is.
            constexpr std::string_view unended = "sans fin";
            (void)write(STDERR_FILENO, unended.data(), unended.size());
            end.end();
        });
        ASSERT_TRUE(WIFSIGNALED(run.status)) << end.name << ": " << run.status;
        EXPECT_EQ(WTERMSIG(run.status), end.signal) << end.name;
        const auto& text = run.stderr_text;
        auto server = text.find("[poste] une ligne du serveur\n");
        auto line = text.find("une ligne avant la fin\n");
        auto unended = text.find("sans fin");
        EXPECT_NE(server, std::string::npos) << end.name << ":\n" << text;
        EXPECT_NE(line, std::string::npos) << end.name << ":\n" << text;
        EXPECT_NE(unended, std::string::npos) << end.name << ":\n" << text;
        EXPECT_LT(line, unended) << end.name << ":\n" << text;
        if (end.last != nullptr) {
            EXPECT_TRUE(text.ends_with(end.last)) << end.name << ":\n" << text;
        } else {
            EXPECT_GT(text.size(), 0u);
        }
    }
}

void exit_three(int) {
    _exit(3);
}

TEST(FatalStop, WritesOneReportThenDiesOfSigabrtWithNoCleanUp) {
    auto run = run_in_child([] {
        // None of these may run or hold the end off.
        std::atexit([] { host::write_stderr("clean-up ran\n"); });
        signal(SIGABRT, exit_three);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGABRT);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        host::fatal_stop("la coquille n'a pas pu démarrer: cannot open display");
    });
    ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status;
    EXPECT_EQ(WTERMSIG(run.status), SIGABRT);
    // The message, then where it arose: file, line and function.
    EXPECT_TRUE(std::regex_match(
        run.stderr_text,
        std::regex{
            "la coquille n'a pas pu démarrer: cannot open display\n"
            "    at tests/host/diagnostics_test\\.cpp:[0-9]+, in .*FatalStop_WritesOneReport.*\n"}))
        << run.stderr_text;
    EXPECT_EQ(run.stderr_text.find("clean-up ran"), std::string::npos) << run.stderr_text;
}

// Standard error is a full pipe that nobody reads: the report cannot go out,
// and the process still ends, abnormally.
TEST(FatalStop, EndsEvenWhenStandardErrorIsAFullPipeNobodyReads) {
    auto run = run_in_child([] {
        (void)leave_stderr_unread();
        int flags = fcntl(STDERR_FILENO, F_GETFL);
        fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK);
        const std::string block(4096, 'x');
        while (write(STDERR_FILENO, block.data(), block.size()) > 0) {
        }
        fcntl(STDERR_FILENO, F_SETFL, flags);
        host::fatal_stop("la coquille n'a pas pu démarrer: personne ne lit");
    });
    ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status;
    EXPECT_EQ(WTERMSIG(run.status), SIGABRT);
}

}  // namespace
