/*
 * Holds the helpers the tests share: a throwaway folder, starting this binary as a child with a
 * behaviour, and draining a child's event channel. spawn_child sets the inherited variable only
 * around the spawn, so later processes do not carry it. next_event takes one event from a
 * Receiver, and collect takes the rest until recv gives nothing.
 */
#include "support.h"

#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <variant>

#include "children.h"

namespace {

// Merges the lambdas into one visitor for std::visit; C++20 aggregate deduction lets
// Overloaded{...} work without a deduction guide.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

}  // namespace

TemporaryFolder::TemporaryFolder() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("coquille-process-" + std::to_string(random()));
        // create_directory returns false when the name already exists, so a clash tries another
        // random name; after 100 clashes it throws.
        if (std::filesystem::create_directory(candidate)) {
            path_ = std::move(candidate);
            return;
        }
    }
    throw std::filesystem::filesystem_error("cannot make a temporary folder",
                                            std::make_error_code(std::errc::file_exists));
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
    std::filesystem::remove_all(path_, ignored);
}

std::expected<process::Spawned, process::Error> spawn_child(std::string_view behaviour) {
    // The child inherits the environment, and nothing else in the tests reads it.
    set_child_variable(behaviour);
    auto spawned = process::spawn(process::Command(this_program()));
    set_child_variable(std::nullopt);
    return spawned;
}

Collected collect(process::Receiver& events) {
    Collected collected;
    while (std::optional<process::Event> event = events.recv()) {
        // Checked before the event is recorded, so the Terminated event itself is not counted:
        // Terminated then one stdout line gives 1.
        if (collected.terminated) {
            ++collected.events_after_termination;
        }
        std::visit(Overloaded{
                       [&](process::StdoutLine& line) {
                           collected.output.push_back(std::move(line.bytes));
                       },
                       [&](process::StderrLine& line) {
                           collected.error.push_back(std::move(line.bytes));
                       },
                       [&](process::Failure& failure) {
                           collected.failures.push_back(std::move(failure.description));
                       },
                       [&](process::Terminated& end) { collected.terminated = end; },
                   },
                   *event);
    }
    return collected;
}

std::string next_event(process::Receiver& events) {
    std::optional<process::Event> event = events.recv();
    if (!event) {
        // The channel is closed when recv gives nothing.
        return "<closed>";
    }
    return std::visit(
        Overloaded{
            [](const process::StdoutLine& line) { return line.bytes; },
            [](const process::StderrLine& line) { return "<stderr> " + line.bytes; },
            [](const process::Failure& failure) { return "<failure> " + failure.description; },
            [](const process::Terminated&) { return std::string("<terminated>"); },
        },
        *event);
}
