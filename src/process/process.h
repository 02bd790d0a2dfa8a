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
#include <utility>
#include <variant>
#include <vector>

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

struct InputState;

// The shell's end of a child's standard input, taken out of its handle so
// that one thread may write while another holds the handle (and kills the
// child). Closes when the last copy goes.
class Input {
  public:
    explicit Input(std::shared_ptr<InputState> state);

    // Writes every byte, waiting while the pipe is full. Fails once the
    // child's end is closed (the child closed it, or ended). Writes from
    // several threads at once interleave.
    std::expected<void, Error> write(std::string_view bytes) const;

  private:
    std::shared_ptr<InputState> state_;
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

    // The shell's end of the child's standard input, to write to it; nothing
    // once taken, or once the handle has been moved from.
    std::optional<Input> take_input();

    // Ends the process at once, by force, without waiting for it to go.
    // A process that has already ended counts as success. The handle is
    // consumed: the child's standard input reaches its end.
    std::expected<void, Error> kill() &&;

  private:
    void release();

    std::shared_ptr<ChildState> state_;
};

// A program to start, with the three standard streams each on a new pipe and
// its output read by lines. By default it gets no arguments and inherits the
// environment and the working directory.
class Command {
  public:
    explicit Command(std::filesystem::path program);

    // Adds an argument after the program's own path.
    Command& arg(std::string argument);
    // Sets a variable of the program's environment, over the inherited value;
    // the last value given for a name counts.
    Command& env(std::string name, std::string value);
    // Starts the program in that folder.
    Command& current_dir(std::filesystem::path folder);

    const std::filesystem::path& program() const { return program_; }
    const std::vector<std::string>& arguments() const { return arguments_; }
    const std::vector<std::pair<std::string, std::string>>& environment() const {
        return environment_;
    }
    const std::optional<std::filesystem::path>& working_directory() const {
        return working_directory_;
    }

  private:
    std::filesystem::path program_;
    std::vector<std::string> arguments_;
    std::vector<std::pair<std::string, std::string>> environment_;
    std::optional<std::filesystem::path> working_directory_;
};

struct Spawned {
    Receiver events;
    Child child;
};

// Starts the command. A program that cannot be executed is an error here, not
// a child that exits with 127.
std::expected<Spawned, Error> spawn(const Command& command);

}  // namespace process
