#include "host/detail/reply_state.h"

#include <exception>
#include <utility>

namespace host {

ReplyState::ReplyState(std::string call_name, Deliver deliver_answer)
    : name{std::move(call_name)}, deliver_{std::move(deliver_answer)} {}

ReplyState::~ReplyState() {
    // Nearly every call has been answered by now: the text is made only for
    // one that was not.
    if (!answered_.load()) {
        answer(std::unexpected("Command " + name + " gave no answer"));
    }
}

void ReplyState::answer(Answer answer) {
    if (answered_.exchange(true)) {
        return;
    }
    try {
        deliver_(std::move(answer));
    } catch (const std::exception& failure) {
        // The answer could not be written for the page (no memory for a
        // large value's text): the page still hears why.
        deliver_(std::unexpected("Command " + name + " failed: " + failure.what()));
    }
}

}  // namespace host
