#pragma once

// Internal to the host: what a Reply carries, and how its answer reaches the
// page. The platform gives the way; tests give their own.

#include <atomic>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace host {

using Answer = std::expected<nlohmann::json, std::string>;

struct ReplyState {
    // Takes the answer to the page; called once, from any thread.
    using Deliver = std::move_only_function<void(Answer)>;

    ReplyState(std::string call_name, Deliver deliver_answer);
    ReplyState(const ReplyState&) = delete;
    ReplyState& operator=(const ReplyState&) = delete;
    // A call nobody answered still gets an answer: a page never waits forever.
    ~ReplyState();

    // The first answer counts; later ones are dropped.
    void answer(Answer answer);

    const std::string name;

  private:
    std::atomic<bool> answered_ = false;
    Deliver deliver_;
};

}  // namespace host
