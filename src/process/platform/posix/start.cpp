#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <memory>
#include <utility>

#include "child_state.h"
#include "pipe.h"
#include "platform.h"
#include "system_error.h"

namespace process::platform {
namespace {

using posix::describe;
using posix::Pipe;

// The child's three ends, placed on its standard descriptors; every other
// descriptor is closed in the child, including any that another thread or a
// library opened without close-on-exec.
class FileActions {
  public:
    FileActions() { status_ = ::posix_spawn_file_actions_init(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    ~FileActions() {
        if (status_ == 0) {
            ::posix_spawn_file_actions_destroy(&actions_);
        }
    }

    int place(int input, int output, int error) {
        const int results[] = {
            status_,
            ::posix_spawn_file_actions_adddup2(&actions_, input, STDIN_FILENO),
            ::posix_spawn_file_actions_adddup2(&actions_, output, STDOUT_FILENO),
            ::posix_spawn_file_actions_adddup2(&actions_, error, STDERR_FILENO),
            ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1),
        };
        for (int result : results) {
            if (result != 0) {
                return result;
            }
        }
        return 0;
    }

    const posix_spawn_file_actions_t* get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
    int status_;
};

// Every signal back to its default action and none blocked: the shell ignores
// SIGPIPE, and an ignored signal would otherwise stay ignored across exec.
class Attributes {
  public:
    Attributes() { status_ = ::posix_spawnattr_init(&attributes_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    ~Attributes() {
        if (status_ == 0) {
            ::posix_spawnattr_destroy(&attributes_);
        }
    }

    int reset_signals() {
        sigset_t all;
        sigset_t none;
        ::sigfillset(&all);
        ::sigemptyset(&none);
        const int results[] = {
            status_,
            ::posix_spawnattr_setsigdefault(&attributes_, &all),
            ::posix_spawnattr_setsigmask(&attributes_, &none),
            ::posix_spawnattr_setflags(&attributes_,
                                       POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK),
        };
        for (int result : results) {
            if (result != 0) {
                return result;
            }
        }
        return 0;
    }

    const posix_spawnattr_t* get() const { return &attributes_; }

  private:
    posix_spawnattr_t attributes_;
    int status_;
};

struct Pipes {
    Pipe input;
    Pipe output;
    Pipe error;
};

std::expected<Pipes, Error> make_pipes() {
    auto input = posix::make_pipe();
    if (!input) {
        return std::unexpected(input.error());
    }
    auto output = posix::make_pipe();
    if (!output) {
        return std::unexpected(output.error());
    }
    auto error = posix::make_pipe();
    if (!error) {
        return std::unexpected(error.error());
    }
    return Pipes{std::move(*input), std::move(*output), std::move(*error)};
}

// A program that cannot be executed is reported here, with the reason exec
// gave, not as a child that exits with 127.
std::expected<pid_t, Error> spawn_process(const std::filesystem::path& program,
                                          const Pipes& pipes) {
    FileActions actions;
    if (int failure = actions.place(pipes.input.read.get(), pipes.output.write.get(),
                                    pipes.error.write.get())) {
        return std::unexpected(Error{"preparing the start: " + describe(failure)});
    }
    Attributes attributes;
    if (int failure = attributes.reset_signals()) {
        return std::unexpected(Error{"preparing the start: " + describe(failure)});
    }
    // No arguments: only the program's own path, as argument zero.
    std::string path = program.string();
    char* arguments[] = {path.data(), nullptr};
    pid_t pid = -1;
    if (int failure = ::posix_spawn(&pid, path.c_str(), actions.get(), attributes.get(), arguments,
                                    environ)) {
        return std::unexpected(Error{describe(failure)});
    }
    return pid;
}

}  // namespace

std::expected<Started, Error> start(const Command& command) {
    auto pipes = make_pipes();
    if (!pipes) {
        return std::unexpected(pipes.error());
    }
    auto pid = spawn_process(command.program(), *pipes);
    if (!pid) {
        return std::unexpected(pid.error());
    }
    // The child's ends close when `pipes` goes; only the child holds them now,
    // so the readers see the end of each stream when the child closes it.
    return Started{
        std::make_shared<ChildState>(*pid, std::move(pipes->input.write)),
        posix::read_from(std::move(pipes->output.read)),
        posix::read_from(std::move(pipes->error.read)),
    };
}

}  // namespace process::platform
