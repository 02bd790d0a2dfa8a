#pragma once

// Internal to the host: the page a webview shows, by number, and the values
// the host sends to that page's callbacks, queued until the page takes them.
// Any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

namespace host {

class PageChannel {
  public:
    // Values a page may leave untaken before further ones are dropped.
    static constexpr std::size_t max_queued = 65536;

    struct Change {
        std::uint64_t gone = 0;  // the page no longer shown, 0 when there was none
        std::uint64_t shown = 0;
    };

    // A new document is shown: gives it a number never given before in this
    // process, and drops what was queued for the one before.
    Change begin_page();
    // The view shows no page any more. Returns the number of the page that went.
    std::uint64_t end_page();
    // The page shown, 0 when none.
    std::uint64_t page() const;

    // False when the page is not the one shown, or its queue is full.
    bool send(std::uint64_t page, std::uint64_t callback, nlohmann::json value);
    // The page's queued values as [[callback, value], ...], oldest first, and
    // an empty array for a page no longer shown.
    nlohmann::json take(std::uint64_t page);

    // What to do, on any thread, when values wait and the page has not been
    // told: the platform asks the page to take them. Once per batch.
    void set_waker(std::function<void()> waker);

  private:
    mutable std::mutex mutex_;
    std::uint64_t page_ = 0;
    std::vector<std::pair<std::uint64_t, nlohmann::json>> queued_;
    bool woken_ = false;
    std::function<void()> waker_;
};

}  // namespace host
