#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "process/platform.h"
#include "process/platform/linux/child_state.h"
#include "process/platform/linux/keeper.h"
#include "process/platform/linux/pipe.h"
#include "process/platform/linux/system_error.h"

namespace process::platform {
namespace {

using linux::describe;
using linux::Pipe;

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
// The child leads a process group of its own: a signal it sends its whole
// group (killpg(0, ...), a script's "kill 0") reaches its own tree, never the
// shell.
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

    int prepare() {
        sigset_t all;
        sigset_t none;
        ::sigfillset(&all);
        ::sigemptyset(&none);
        const int results[] = {
            status_,
            ::posix_spawnattr_setsigdefault(&attributes_, &all),
            ::posix_spawnattr_setsigmask(&attributes_, &none),
            ::posix_spawnattr_setpgroup(&attributes_, 0),
            ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF |
                                                         POSIX_SPAWN_SETSIGMASK |
                                                         POSIX_SPAWN_SETPGROUP),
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
    auto input = linux::make_pipe();
    if (!input) {
        return std::unexpected(input.error());
    }
    auto output = linux::make_pipe();
    if (!output) {
        return std::unexpected(output.error());
    }
    auto error = linux::make_pipe();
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

// The interpreter a script names on its first line ("#!/bin/sh -e" names
// "/bin/sh"); nothing for a file that is no script.
std::optional<std::string> interpreter_of(const std::filesystem::path& program) {
    std::ifstream file{program, std::ios::binary};
    // The system reads no more than this of the first line.
    std::string line(256, '\0');
    file.read(line.data(), static_cast<std::streamsize>(line.size()));
    line.resize(static_cast<std::size_t>(file.gcount()));
    if (!line.starts_with("#!")) {
        return std::nullopt;
    }
    const auto start = line.find_first_not_of(" \t", 2);
    if (start == std::string::npos) {
        return std::nullopt;
    }
    const auto end = line.find_first_of(" \t\n", start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The reason exec gave; for a script whose interpreter is missing, which the
// system reports as the script itself missing, the interpreter.
Error start_failure(const std::filesystem::path& program, int error_number) {
    if (error_number == ENOENT) {
        std::error_code ignored;
        const auto interpreter = interpreter_of(program);
        if (interpreter && std::filesystem::exists(program, ignored) &&
            !std::filesystem::exists(*interpreter, ignored)) {
            return Error{"the interpreter " + *interpreter +
                         " named on the program's first line was not found"};
        }
    }
    return Error{describe(error_number)};
}

struct Kept {
    pid_t child;
    pid_t keeper;
    linux::UniqueFd reports;
};

// The child is started by its keeper (keeper.h), forked here. A program that
// cannot be executed is reported here, with the reason exec gave, not as a
// child that exits with 127.
std::expected<Kept, Error> start_kept(const Command& command, const Pipes& pipes) {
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
    if (int failure = attributes.prepare()) {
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
    auto reports = linux::make_pipe();
    if (!reports) {
        return std::unexpected(reports.error());
    }
    const linux::KeeperPlan plan{arguments.front().c_str(), actions.get(), attributes.get(),
                                 argument_pointers.data(),  environment,   reports->write.get()};
    const pid_t keeper = ::fork();
    if (keeper == -1) {
        return std::unexpected(Error{"starting the keeper of the process: " + describe(errno)});
    }
    if (keeper == 0) {
        linux::keep(plan);
    }
    reports->write.reset();
    const auto first = linux::read_report(reports->read.get());
    if (!first || first->kind != linux::KeeperReport::started) {
        linux::reap_keeper(keeper);
        if (!first) {
            return std::unexpected(Error{"the keeper of the process ended before starting it"});
        }
        return std::unexpected(start_failure(command.program(), first->value));
    }
    return Kept{first->value, keeper, std::move(reports->read)};
}

}  // namespace

std::expected<Started, Error> start(const Command& command) {
    auto pipes = make_pipes();
    if (!pipes) {
        return std::unexpected(pipes.error());
    }
    auto kept = start_kept(command, *pipes);
    if (!kept) {
        return std::unexpected(kept.error());
    }
    // The child's ends close when `pipes` goes; only the child holds them now,
    // so the readers see the end of each stream when the child closes it.
    return Started{
        std::make_shared<ChildState>(kept->child, kept->keeper, std::move(kept->reports),
                                     std::move(pipes->input.write)),
        linux::read_from(std::move(pipes->output.read)),
        linux::read_from(std::move(pipes->error.read)),
    };
}

}  // namespace process::platform
