#pragma once

// Calling back into a page: a function the page registered with
// `core.callback(fn)`, whose id it passed in a call's arguments.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>

namespace host {

struct WindowState;

// Cheap to copy; usable from any thread. Holding one keeps neither the page
// nor its window alive.
class PageCallback {
  public:
    PageCallback(std::weak_ptr<WindowState> window, std::uint64_t page, std::uint64_t id);

    // Queues the value for the page, which calls its function with it soon
    // after, on its own thread. Returns false, and drops the value, when the
    // page has gone (navigated away, closed, crashed) or holds too many values
    // it has not taken yet.
    bool send(nlohmann::json value) const;

    std::uint64_t page() const { return page_; }
    std::uint64_t id() const { return id_; }

  private:
    std::weak_ptr<WindowState> window_;
    std::uint64_t page_;
    std::uint64_t id_;
};

}  // namespace host
