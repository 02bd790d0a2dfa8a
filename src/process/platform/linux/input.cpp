#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <utility>

#include "process/platform.h"
#include "process/platform/linux/child_state.h"
#include "process/platform/linux/system_error.h"

namespace process {

struct InputState {
    explicit InputState(linux::UniqueFd input) : fd(std::move(input)) {}
    linux::UniqueFd fd;
};

namespace platform {

namespace {

// A write to a pipe whose reader has gone raises SIGPIPE, which ends a program
// that does not ignore it. The facility must never end the program: the
// signal is blocked in this thread for the write, and the one the write
// raised is taken away before it is unblocked.
class SigpipeBlocked {
  public:
    SigpipeBlocked() {
        ::sigemptyset(&sigpipe_);
        ::sigaddset(&sigpipe_, SIGPIPE);
        sigset_t pending;
        ::sigpending(&pending);
        already_pending_ = ::sigismember(&pending, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &sigpipe_, &previous_);
    }
    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;
    ~SigpipeBlocked() {
        if (raised_ && !already_pending_) {
            const timespec now{};
            ::sigtimedwait(&sigpipe_, nullptr, &now);
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

    void raised() { raised_ = true; }

  private:
    sigset_t sigpipe_;
    sigset_t previous_;
    bool already_pending_ = false;
    bool raised_ = false;
};

}  // namespace

std::shared_ptr<InputState> take_input(ChildState& child) {
    if (child.input.get() < 0) {
        return nullptr;
    }
    return std::make_shared<InputState>(std::move(child.input));
}

std::expected<void, Error> write_input(InputState& input, std::string_view bytes) {
    SigpipeBlocked blocked;
    while (!bytes.empty()) {
        ssize_t written = ::write(input.fd.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            int failure = errno;
            if (failure == EPIPE) {
                blocked.raised();
                return std::unexpected(Error{"the program's standard input is closed"});
            }
            return std::unexpected(Error{linux::describe(failure)});
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace platform

}  // namespace process
