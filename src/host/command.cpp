/*
 * Carries a call's answer from the operation back to the page through a shared ReplyState: resolve
 * and reject consume the Reply, answer once and drop its share of the state. immediate adapts a
 * synchronous operation into a handler that answers before it returns.
 */
#include "host/command.h"

#include <utility>

#include "host/detail/reply_state.h"
#include "host/diagnostics.h"

namespace host {

Reply::Reply(std::shared_ptr<ReplyState> state) : state_{std::move(state)} {}

void Reply::resolve(nlohmann::json value) && {
    state_->answer(std::move(value));
    state_.reset();
}

void Reply::reject(std::string message) && {
    state_->answer(std::unexpected(std::move(message)));
    state_.reset();
}

// Being noexcept, it swallows any exception raised while building the refusal text; the answer
// then comes from the reply being let go.
void Reply::refuse_for_exception(const std::shared_ptr<ReplyState>& state) noexcept {
    try {
        state->answer(std::unexpected("Command " + state->name +
                                      " failed: " + handled_exception().value_or("no exception")));
    } catch (...) {
        // Not even the refusal's text could be made: the reply, once let go
        // of, still answers that the call gave none.
    }
}

CommandHandler immediate(ImmediateCommand command) {
    return [command = std::move(command)](Invocation invocation, Reply reply) {
        auto result = command(invocation);
        if (result) {
            std::move(reply).resolve(std::move(*result));
        } else {
            std::move(reply).reject(std::move(result.error()));
        }
    };
}

// The callback is bound to the calling document's number, so it belongs to that page alone.
PageCallback Invocation::callback(std::uint64_t id) const {
    return webview.callback(caller.page, id);
}

}  // namespace host
