#include "host/detail/reply_state.h"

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
    deliver_(std::move(answer));
}

}  // namespace host
