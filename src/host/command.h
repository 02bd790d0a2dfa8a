#pragma once

// Operations that pages call through the bridge, by the name
// "plugin:" + family + "|" + operation. Arguments and answers are JSON.

#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app.h"

namespace host {

// Who is calling, as the host itself knows it; never a value the page supplies.
struct Caller {
    std::string window;   // label of the window holding the calling page
    std::string webview;  // label of the page view
};

struct ReplyState;

// The answer to one call, given once, from any thread: a JSON value, or an
// error text the page receives as a rejected Error with that message.
class Reply {
public:
    explicit Reply(std::shared_ptr<ReplyState> state);
    void resolve(nlohmann::json value) &&;
    void reject(std::string message) &&;

private:
    std::shared_ptr<ReplyState> state_;
};

struct Invocation {
    AppHandle app;
    Caller caller;
    nlohmann::json args;  // an object; empty when the page passed none
};

// Called on the main thread. It may answer at once or keep the reply for later.
using CommandHandler = std::function<void(Invocation, Reply)>;

// An operation that answers at once.
using ImmediateCommand = std::function<std::expected<nlohmann::json, std::string>(const Invocation&)>;
CommandHandler immediate(ImmediateCommand command);

// One family of operations under its name ("window", "shell", ...).
class CommandFamily {
public:
    explicit CommandFamily(std::string name) : name_{std::move(name)} {}

    const std::string& name() const { return name_; }
    CommandFamily& add(std::string operation, CommandHandler handler) {
        operations_.insert_or_assign(std::move(operation), std::move(handler));
        return *this;
    }
    const CommandHandler* find(std::string_view operation) const {
        const auto found = operations_.find(operation);
        return found == operations_.end() ? nullptr : &found->second;
    }

private:
    std::string name_;
    std::map<std::string, CommandHandler, std::less<>> operations_;
};

}  // namespace host
