/*
 * Child holds a shared platform state and the shell's end of the process's standard input. release
 * closes that end and drops the state without stopping the process; the destructor and
 * move-assignment both call it. kill consumes the handle: it kills through the platform, then
 * releases.
 */
#include <utility>

#include "process/platform.h"
#include "process/process.h"

namespace process {

Child::Child(std::shared_ptr<ChildState> state) : state_(std::move(state)) {}

Child::Child(Child&&) noexcept = default;

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        release();
        state_ = std::move(other.state_);
    }
    return *this;
}

Child::~Child() {
    release();
}

std::optional<Input> Child::take_input() {
    if (!state_) {
        return std::nullopt;
    }
    auto input = platform::take_input(*state_);
    if (!input) {
        return std::nullopt;
    }
    return Input(std::move(input));
}

Input::Input(std::shared_ptr<InputState> state) : state_(std::move(state)) {}

std::expected<void, Error> Input::write(std::string_view bytes) const {
    return platform::write_input(*state_, bytes);
}

int Child::pid() const {
    // Returns -1 for a handle that was moved from, killed or released.
    return state_ ? platform::pid(*state_) : -1;
}

std::expected<void, Error> Child::kill() && {
    if (!state_) {
        return std::unexpected(Error{"this handle no longer holds a process"});
    }
    std::expected<void, Error> result = platform::kill(*state_);
    release();
    return result;
}

// The process goes on; only the shell's end of its standard input closes.
void Child::release() {
    if (state_) {
        platform::release_input(*state_);
        state_.reset();
    }
}

}  // namespace process
