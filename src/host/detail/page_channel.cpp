/*
 * Keeps the number of the page a view shows and the values queued for its callbacks, all under one
 * mutex so any thread may call. Changing or ending the page drops the queue. A send queues only
 * for the page shown and wakes the platform once per batch, and take empties the queue and rearms
 * that wake.
 */
#include "host/detail/page_channel.h"

#include <atomic>

namespace host {

namespace {

// Page numbers are unique in the process, across all views.
std::atomic<std::uint64_t> last_page{0};

}  // namespace

PageChannel::Change PageChannel::begin_page() {
    std::lock_guard lock{mutex_};
    // Numbers start at 1, so 0 stays free to mean no page; `gone` is the page being replaced.
    Change change{page_, ++last_page};
    page_ = change.shown;
    queued_.clear();
    woken_ = false;
    return change;
}

std::uint64_t PageChannel::end_page() {
    std::lock_guard lock{mutex_};
    auto gone = page_;
    page_ = 0;
    queued_.clear();
    woken_ = false;
    return gone;
}

std::uint64_t PageChannel::page() const {
    std::lock_guard lock{mutex_};
    return page_;
}

bool PageChannel::send(std::uint64_t page, std::uint64_t callback, nlohmann::json value) {
    std::function<void()> wake;
    {
        std::lock_guard lock{mutex_};
        // Page 0 never matches, even while no page is shown.
        if (page == 0 || page != page_ || queued_.size() >= max_queued) {
            return false;
        }
        queued_.emplace_back(callback, std::move(value));
        if (!woken_ && waker_) {
            woken_ = true;
            wake = waker_;
        }
    }
    // Outside the lock: the waker may be slow, and must not take it again.
    if (wake) {
        wake();
    }
    return true;
}

nlohmann::json PageChannel::take(std::uint64_t page) {
    std::vector<std::pair<std::uint64_t, nlohmann::json>> taken;
    {
        std::lock_guard lock{mutex_};
        if (page == 0 || page != page_) {
            return nlohmann::json::array();
        }
        // Swapping leaves the queue empty at once, and the JSON array is then built outside the
        // lock.
        taken.swap(queued_);
        woken_ = false;
    }
    auto values = nlohmann::json::array();
    for (auto& [callback, value] : taken) {
        values.push_back(nlohmann::json::array({callback, std::move(value)}));
    }
    return values;
}

void PageChannel::set_waker(std::function<void()> waker) {
    std::lock_guard lock{mutex_};
    waker_ = std::move(waker);
}

}  // namespace host
