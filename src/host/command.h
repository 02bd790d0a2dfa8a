#pragma once

// Operations that pages call through the bridge, by the name
// "plugin:" + family + "|" + operation. Arguments and answers are JSON.
//
// To call a page back later (events, a child's output), take the id the page
// passed (its `core.callback(fn)`) and keep `invocation.callback(id)`; its
// send(value) works from any thread and drops the value once the page has gone.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "host/app.h"
#include "host/caller.h"
#include "host/page_callback.h"
#include "host/window.h"

namespace host {

struct ReplyState;

// The answer to one call, given once, from any thread: a JSON value, or an
// error text the page receives as a rejected Error with that message. A reply
// dropped without an answer rejects the call.
class Reply {
  public:
    explicit Reply(std::shared_ptr<ReplyState> state);
    void resolve(nlohmann::json value) &&;
    void reject(std::string message) &&;

    // Runs one step of the operation that this reply answers, on whichever
    // thread the step runs (the main thread, a worker, the main loop later
    // on); the step may take the reply along. An exception that the step
    // lets out (no memory for a page's large value, say), which would end
    // the program on a worker or in the main loop, refuses the call
    // instead: "Command NAME failed: TYPE: WHAT". Every operation runs
    // within one: the host guards each call, and an operation guards each
    // step it hands to a worker or to the main loop.
    template <class Step>
    void guard(Step&& step) const {
        auto state = state_;
        try {
            std::forward<Step>(step)();
        } catch (...) {
            refuse_for_exception(state);
        }
    }

  private:
    // In a catch block: refuses the call with the exception being handled.
    static void refuse_for_exception(const std::shared_ptr<ReplyState>& state) noexcept;

    std::shared_ptr<ReplyState> state_;
};

struct Invocation {
    AppHandle app;
    Caller caller;
    nlohmann::json args;  // an object; empty when the page passed none
    Webview webview;      // the calling page's view

    // The page's function registered under that id.
    PageCallback callback(std::uint64_t id) const;
};

// Called on the main thread. It may answer at once or keep the reply for later.
using CommandHandler = std::function<void(Invocation, Reply)>;

// An operation that answers at once.
using ImmediateCommand =
    std::function<std::expected<nlohmann::json, std::string>(const Invocation&)>;
CommandHandler immediate(ImmediateCommand command);

// Called on the main thread once a page has gone, with the caller it was, so
// that a family releases what it holds for that page.
using PageGoneHook = std::function<void(const Caller& page)>;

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

    CommandFamily& on_page_gone(PageGoneHook hook) {
        page_gone_ = std::move(hook);
        return *this;
    }
    const PageGoneHook& page_gone_hook() const { return page_gone_; }

  private:
    std::string name_;
    std::map<std::string, CommandHandler, std::less<>> operations_;
    PageGoneHook page_gone_;
};

}  // namespace host
