/*
 * A one-address mailbox under a mutex: put waits until the slot is empty or closed, take empties
 * it and wakes one waiting putter, and close empties it for good and wakes them all.
 */
#include "host/detail/navigation_slot.h"

#include <utility>

namespace host {

bool NavigationSlot::put(std::string address) {
    std::unique_lock lock{mutex_};
    emptied_.wait(lock, [this] { return closed_ || !address_; });
    if (closed_) {
        return false;
    }
    address_ = std::move(address);
    return true;
}

std::optional<std::string> NavigationSlot::take() {
    std::optional<std::string> taken;
    {
        std::lock_guard lock{mutex_};
        taken.swap(address_);
    }
    if (taken) {
        emptied_.notify_one();
    }
    return taken;
}

void NavigationSlot::close() {
    {
        std::lock_guard lock{mutex_};
        closed_ = true;
        address_.reset();
    }
    emptied_.notify_all();
}

}  // namespace host
