#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

    // The child starts in that folder; a folder it cannot enter fails the start.
    int change_directory(const std::filesystem::path& folder) {
        return status_ != 0 ? status_
                            : ::posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str());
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

// The inherited environment, with the command's variables set over it.
std::vector<std::string> environment_of(const Command& command) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text = *entry;
        auto name = text.substr(0, text.find('='));
        bool replaced = std::ranges::any_of(
            command.environment(), [name](const auto& variable) { return variable.first == name; });
        if (!replaced) {
            entries.emplace_back(text);
        }
    }
    for (const auto& [name, value] : command.environment()) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

// Pointers to the strings, ending with a null one, as exec takes them.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// A program that cannot be executed is reported here, with the reason exec
// gave, not as a child that exits with 127.
std::expected<pid_t, Error> spawn_process(const Command& command, const Pipes& pipes) {
    FileActions actions;
    if (command.working_directory()) {
        if (int failure = actions.change_directory(*command.working_directory())) {
            return std::unexpected(Error{"preparing the start: " + describe(failure)});
        }
    }
    if (int failure = actions.place(pipes.input.read.get(), pipes.output.write.get(),
                                    pipes.error.write.get())) {
        return std::unexpected(Error{"preparing the start: " + describe(failure)});
    }
    Attributes attributes;
    if (int failure = attributes.reset_signals()) {
        return std::unexpected(Error{"preparing the start: " + describe(failure)});
    }
    // The program's own path is argument zero.
    std::vector<std::string> arguments{command.program().string()};
    arguments.insert(arguments.end(), command.arguments().begin(), command.arguments().end());
    auto argument_pointers = pointers_to(arguments);
    char** environment = environ;
    std::vector<std::string> variables;
    std::vector<char*> variable_pointers;
    if (!command.environment().empty()) {
        variables = environment_of(command);
        variable_pointers = pointers_to(variables);
        environment = variable_pointers.data();
    }
    pid_t pid = -1;
    if (int failure = ::posix_spawn(&pid, arguments.front().c_str(), actions.get(),
                                    attributes.get(), argument_pointers.data(), environment)) {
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
    auto pid = spawn_process(command, *pipes);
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
