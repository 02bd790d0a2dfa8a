#include <errno.h>
#include <pthread.h>
#include <signal.h>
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
    pid_t guard;
    linux::UniqueFd reports;
    linux::UniqueFd lifeline;
};

// Forks with every signal blocked, so that no handler of the shell's runs in
// the new process before it sets its own; the caller's mask is then given back.
pid_t fork_quiet() {
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid != 0) {
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    return pid;
}

// The child is started by its keeper, under its guard (keeper.h), forked
// here. A program that cannot be executed is reported here, with the reason
// exec gave, not as a child that exits with 127.
std::expected<Kept, Error> start_kept(const Command& command, const Pipes& pipes) {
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
    auto lifeline = linux::make_pipe();
    if (!lifeline) {
        return std::unexpected(lifeline.error());
    }
    const linux::KeeperPlan plan{
        .program = arguments.front().c_str(),
        .arguments = argument_pointers.data(),
        .environment = environment,
        .folder = command.working_directory() ? command.working_directory()->c_str() : nullptr,
        .streams = {pipes.input.read.get(), pipes.output.write.get(), pipes.error.write.get()},
        .reports = reports->write.get(),
        .lifeline = lifeline->read.get(),
    };
    const pid_t guard = fork_quiet();
    if (guard == -1) {
        return std::unexpected(Error{"starting the keeper of the process: " + describe(errno)});
    }
    if (guard == 0) {
        linux::guard(plan);
    }
    reports->write.reset();
    lifeline->read.reset();
    const auto first = linux::read_report(reports->read.get());
    if (!first || first->kind != linux::KeeperReport::started) {
        linux::reap_guard(guard);
        if (!first) {
            return std::unexpected(Error{"the keeper of the process ended before starting it"});
        }
        return std::unexpected(start_failure(command.program(), first->value));
    }
    return Kept{first->value, guard, std::move(reports->read), std::move(lifeline->write)};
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
        std::make_shared<ChildState>(kept->child, kept->guard, std::move(kept->reports),
                                     std::move(kept->lifeline), std::move(pipes->input.write)),
        linux::read_from(std::move(pipes->output.read)),
        linux::read_from(std::move(pipes->error.read)),
    };
}

}  // namespace process::platform
