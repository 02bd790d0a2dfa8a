#include "process/plugin/family.h"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "host/args.h"
#include "process/open.h"
#include "process/process.h"

namespace process {

namespace {

using host::families::bad_argument;
using host::families::bytes_arg;
using host::families::integer_arg;
using host::families::Json;
using host::families::largest_id;
using host::families::member_of;
using host::families::object_arg;
using host::families::optional_string_arg;
using host::families::Result;
using host::families::string_arg;
using host::families::string_list_arg;

// Arguments, read as the host's own families read theirs.

// The program, its arguments and its options {cwd, env}.
Result<Command> command_arg(const Json& args) {
    auto program = string_arg(args, "program");
    if (!program) {
        return std::unexpected(program.error());
    }
    Command command{std::filesystem::path{*program}};
    if (!member_of(args, "args").is_null()) {
        auto arguments = string_list_arg(args, "args");
        if (!arguments) {
            return std::unexpected(arguments.error());
        }
        for (auto& argument : *arguments) {
            command.arg(std::move(argument));
        }
    }
    if (member_of(args, "options").is_null()) {
        return command;
    }
    auto options = object_arg(args, "options");
    if (!options) {
        return std::unexpected(options.error());
    }
    auto folder = optional_string_arg(**options, "cwd");
    if (!folder) {
        return std::unexpected(folder.error());
    }
    if (*folder) {
        command.current_dir(std::filesystem::path{**folder});
    }
    const Json variables = member_of(**options, "env");
    if (variables.is_null()) {
        return command;
    }
    if (!variables.is_object()) {
        return std::unexpected(bad_argument("env", "an object of strings"));
    }
    for (const auto& [name, value] : variables.items()) {
        if (!value.is_string() || name.empty() || name.find('=') != std::string::npos) {
            return std::unexpected(bad_argument("env", "an object of strings"));
        }
        command.env(name, value.get<std::string>());
    }
    return command;
}

// Text, or an array of bytes.
Result<std::string> data_arg(const Json& args) {
    auto text = optional_string_arg(args, "data");
    if (text && *text) {
        return std::move(**text);
    }
    auto bytes = bytes_arg(args, "data");
    if (!bytes) {
        // Absent data is told so; for anything else the bytes' reader alone
        // would not say that text is welcome too.
        const bool absent = text && !*text;
        return std::unexpected(
            absent ? bytes.error()
                   : bad_argument("data",
                                  "a string or an array of bytes (whole numbers from 0 to 255)"));
    }
    return std::string(bytes->begin(), bytes->end());
}

// A process id: a whole number that fits the system's.
Result<int> pid_arg(const Json& args) {
    auto pid = integer_arg(args, "pid", 0, std::numeric_limits<int>::max());
    if (!pid) {
        return std::unexpected(pid.error());
    }
    return static_cast<int>(*pid);
}

// The children the family started and that have not ended, by process id.

struct Running {
    Running(Child started, std::optional<Input> its_input)
        : child{std::move(started)}, input{std::move(its_input)} {}

    Child child;                 // taken out of the table to kill the program
    std::optional<Input> input;  // written on a worker, one write at a time
    std::mutex writing;
};

class Children {
  public:
    void add(int pid, std::shared_ptr<Running> running) {
        std::lock_guard lock{mutex_};
        children_[pid] = std::move(running);
    }
    std::shared_ptr<Running> find(int pid) const {
        std::lock_guard lock{mutex_};
        auto found = children_.find(pid);
        return found == children_.end() ? nullptr : found->second;
    }
    // Takes the child out, unless another one has taken its place since.
    std::shared_ptr<Running> take(int pid, const Running* only = nullptr) {
        std::lock_guard lock{mutex_};
        auto found = children_.find(pid);
        if (found == children_.end() || (only != nullptr && found->second.get() != only)) {
            return nullptr;
        }
        auto running = std::move(found->second);
        children_.erase(found);
        return running;
    }

  private:
    mutable std::mutex mutex_;
    std::map<int, std::shared_ptr<Running>> children_;
};

std::string no_child(int pid) {
    return "no program with the process id " + std::to_string(pid) +
           " was started by the shell family, or it has ended";
}

// A line without its terminator: LF, CR LF, or a lone CR (as a progress
// counter ends the lines it redraws).
std::string text_of(std::string line) {
    if (line.ends_with('\n')) {
        line.pop_back();
    }
    if (line.ends_with('\r')) {
        line.pop_back();
    }
    return line;
}

Json termination(const Terminated& end) {
    return Json{{"code", end.code ? Json(*end.code) : Json()},
                {"signal", end.signal ? Json(*end.signal) : Json()}};
}

// Operations.

void execute(host::Invocation invocation, host::Reply reply) {
    auto command = command_arg(invocation.args);
    if (!command) {
        std::move(reply).reject(command.error());
        return;
    }
    auto spawned = spawn(*command);
    if (!spawned) {
        std::move(reply).reject(spawned.error().message);
        return;
    }
    // Its standard input ends at once: nothing is written to it.
    (void)spawned->child.take_input();
    invocation.app.runtime().spawn(
        [spawned = std::move(*spawned), reply = std::move(reply)]() mutable {
            std::string output;
            std::string error;
            std::optional<std::string> failure;
            while (auto event = spawned.events.recv()) {
                if (auto* out = std::get_if<StdoutLine>(&*event)) {
                    output += out->bytes;
                } else if (auto* err = std::get_if<StderrLine>(&*event)) {
                    error += err->bytes;
                } else if (auto* failed = std::get_if<Failure>(&*event)) {
                    failure = failed->description;
                } else if (auto* end = std::get_if<Terminated>(&*event)) {
                    if (failure) {
                        std::move(reply).reject(*failure);
                    } else {
                        auto result = termination(*end);
                        result["stdout"] = std::move(output);
                        result["stderr"] = std::move(error);
                        std::move(reply).resolve(std::move(result));
                    }
                    return;
                }
                // The answer goes at once: the program's own children may
                // hold its pipes open and write on, and its end would then
                // never come. Returning drops the receiver, and the readers
                // throw the rest away.
                if (output.size() + error.size() > max_collected_bytes) {
                    (void)std::move(spawned.child).kill();
                    std::move(reply).reject("the program wrote more than " +
                                            std::to_string(max_collected_bytes) + " bytes");
                    return;
                }
            }
        },
        host::TaskLength::open_ended);
}

void spawn_child(const std::shared_ptr<Children>& children, host::Invocation invocation,
                 host::Reply reply) {
    auto command = command_arg(invocation.args);
    auto callback_id = integer_arg(invocation.args, "on_event", 0, largest_id);
    if (!command || !callback_id) {
        std::move(reply).reject(!command ? command.error() : callback_id.error());
        return;
    }
    auto spawned = spawn(*command);
    if (!spawned) {
        std::move(reply).reject(spawned.error().message);
        return;
    }
    const int pid = spawned->child.pid();
    auto input = spawned->child.take_input();
    auto running = std::make_shared<Running>(std::move(spawned->child), std::move(input));
    children->add(pid, running);
    // The page's callback gets each event; once the page has gone the events
    // are still read to their end, so that the child never waits on a full pipe.
    auto on_event = invocation.callback(static_cast<std::uint64_t>(*callback_id));
    invocation.app.runtime().spawn(
        [children, pid, weak = std::weak_ptr<Running>{running}, events = std::move(spawned->events),
         on_event]() mutable {
            while (auto event = events.recv()) {
                if (auto* out = std::get_if<StdoutLine>(&*event)) {
                    on_event.send(
                        Json{{"event", "stdout"}, {"data", text_of(std::move(out->bytes))}});
                } else if (auto* err = std::get_if<StderrLine>(&*event)) {
                    on_event.send(
                        Json{{"event", "stderr"}, {"data", text_of(std::move(err->bytes))}});
                } else if (auto* failed = std::get_if<Failure>(&*event)) {
                    on_event.send(Json{{"event", "error"}, {"data", failed->description}});
                } else if (auto* end = std::get_if<Terminated>(&*event)) {
                    if (auto mine = weak.lock()) {
                        children->take(pid, mine.get());
                    }
                    auto message = termination(*end);
                    message["event"] = "terminated";
                    on_event.send(std::move(message));
                }
            }
        },
        host::TaskLength::open_ended);
    std::move(reply).resolve(pid);
}

void kill_child(const std::shared_ptr<Children>& children, const host::Invocation& invocation,
                host::Reply reply) {
    auto pid = pid_arg(invocation.args);
    if (!pid) {
        std::move(reply).reject(pid.error());
        return;
    }
    auto running = children->take(*pid);
    if (!running) {
        std::move(reply).reject(no_child(*pid));
        return;
    }
    if (auto killed = std::move(running->child).kill(); !killed) {
        std::move(reply).reject(killed.error().message);
        return;
    }
    std::move(reply).resolve(nullptr);
}

// The write may wait for the child to read: it is done off the main thread.
void write_input(const std::shared_ptr<Children>& children, host::Invocation invocation,
                 host::Reply reply) {
    auto pid = pid_arg(invocation.args);
    auto data = pid ? data_arg(invocation.args) : std::unexpected(pid.error());
    if (!data) {
        std::move(reply).reject(data.error());
        return;
    }
    auto running = children->find(*pid);
    if (!running) {
        std::move(reply).reject(no_child(*pid));
        return;
    }
    invocation.app.runtime().spawn(
        [running = std::move(running), data = std::move(*data),
         reply = std::move(reply)]() mutable {
            std::lock_guard lock{running->writing};
            if (!running->input) {
                std::move(reply).reject("the program's standard input is closed");
                return;
            }
            if (auto written = running->input->write(data); !written) {
                std::move(reply).reject(written.error().message);
                return;
            }
            std::move(reply).resolve(nullptr);
        },
        host::TaskLength::open_ended);
}

// Handing the address over may wait on the system: it is done off the main thread.
void open_address(host::Invocation invocation, host::Reply reply) {
    auto path = string_arg(invocation.args, "path");
    if (!path) {
        std::move(reply).reject(path.error());
        return;
    }
    if (!page_may_open(*path)) {
        std::move(reply).reject("the address \"" + *path + "\" is not one pages may open");
        return;
    }
    invocation.app.runtime().spawn(
        [path = std::move(*path), reply = std::move(reply)]() mutable {
            if (auto opened = open_default(path); !opened) {
                std::move(reply).reject(opened.error().message);
                return;
            }
            std::move(reply).resolve(nullptr);
        },
        host::TaskLength::open_ended);
}

}  // namespace

// The open pattern, read as an ECMAScript regular expression, tested by hand:
// std::regex walks ".+" by recursion, one level per character, so a long
// address from a page could exhaust the stack. After one of the schemes,
// "\w+.+" holds exactly when a word character comes first and the next
// character is not a line terminator.
bool page_may_open(std::string_view address) {
    auto word = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    };
    for (std::string_view scheme : {"mailto:", "tel:", "http://", "https://"}) {
        if (!address.starts_with(scheme)) {
            continue;
        }
        auto rest = address.substr(scheme.size());
        if (rest.size() < 2 || !word(rest[0])) {
            return false;
        }
        // U+2028 and U+2029, the other line terminators, begin with these bytes.
        auto next = rest.substr(1);
        return next[0] != '\n' && next[0] != '\r' && !next.starts_with("\xE2\x80\xA8") &&
               !next.starts_with("\xE2\x80\xA9");
    }
    return false;
}

host::CommandFamily shell_family() {
    auto children = std::make_shared<Children>();
    host::CommandFamily family{"shell"};
    family.add("execute", execute)
        .add("spawn",
             [children](host::Invocation invocation, host::Reply reply) {
                 spawn_child(children, std::move(invocation), std::move(reply));
             })
        .add("kill",
             [children](host::Invocation invocation, host::Reply reply) {
                 kill_child(children, invocation, std::move(reply));
             })
        .add("stdin_write",
             [children](host::Invocation invocation, host::Reply reply) {
                 write_input(children, std::move(invocation), std::move(reply));
             })
        .add("open", open_address);
    return family;
}

}  // namespace process
