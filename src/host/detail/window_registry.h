#pragma once

// Internal to the host: the windows alive, by label, shared by every thread.

#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/error.h"

namespace host {

struct WindowState;

class WindowRegistry {
  public:
    // Fails when a window of that label is already alive.
    std::expected<void, Error> add(std::shared_ptr<WindowState> window);
    std::shared_ptr<WindowState> find(std::string_view label) const;
    // Returns how many windows are left.
    std::size_t remove(std::string_view label);
    std::vector<std::shared_ptr<WindowState>> all() const;
    std::size_t size() const;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<WindowState>, std::less<>> windows_;
};

}  // namespace host
