#pragma once

// The child-process facility: start a program with its three standard streams
// on pipes, receive its output line by line on a one-slot channel, kill it,
// and hand a file to the system's default application.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace process {

// What failed, with the operating system's own description.
struct Error {
    std::string message;
};

// A longer line is delivered in pieces of this size (no terminator on all but
// the last piece), so one endless line cannot exhaust the shell's memory.
inline constexpr std::size_t max_line_bytes = 1024 * 1024;

// One line of the child's standard output or error, terminator included, raw bytes.
struct StdoutLine {
    std::string bytes;
};
struct StderrLine {
    std::string bytes;
};
// A read of one stream, or the wait for the process, failed.
struct Failure {
    std::string description;
};
// The process has ended; comes after every line of both streams.
struct Terminated {
    std::optional<int> code;    // exit status when the process exited
    std::optional<int> signal;  // POSIX: the signal that ended it
};
using Event = std::variant<StdoutLine, StderrLine, Failure, Terminated>;

struct Channel;  // shared between the senders and the receiver

// The receiving end of the one-slot event channel. Dropping it makes every
// sender discard from then on, so the child never blocks on a full pipe.
class Receiver {
  public:
    explicit Receiver(std::shared_ptr<Channel> channel);
    Receiver(Receiver&&) noexcept;
    Receiver& operator=(Receiver&&) noexcept;
    ~Receiver();

    // Waits for the next event; nothing once every sender has gone and the slot is empty.
    std::optional<Event> recv();

  private:
    void release();

    std::shared_ptr<Channel> channel_;
};

struct ChildState;  // shared between the handle and the waiter

// The handle of a started child. It owns the shell's end of the child's
// standard input, which stays open and unwritten until the handle is consumed
// or released. Releasing the handle does not stop the process.
class Child {
  public:
    explicit Child(std::shared_ptr<ChildState> state);
    Child(Child&&) noexcept;
    Child& operator=(Child&&) noexcept;
    ~Child();

    // The process id; -1 once the handle has been moved from.
    int pid() const;

    // Ends the process at once, by force, without waiting for it to go.
    // A process that has already ended counts as success. The handle is
    // consumed: the child's standard input reaches its end.
    std::expected<void, Error> kill() &&;

  private:
    void release();

    std::shared_ptr<ChildState> state_;
};

// A program to start: no arguments, the environment and working directory
// inherited, the three standard streams each on a new pipe, output by lines.
class Command {
  public:
    explicit Command(std::filesystem::path program);
    const std::filesystem::path& program() const { return program_; }

  private:
    std::filesystem::path program_;
};

struct Spawned {
    Receiver events;
    Child child;
};

// Starts the command. A program that cannot be executed is an error here, not
// a child that exits with 127.
std::expected<Spawned, Error> spawn(const Command& command);

}  // namespace process
