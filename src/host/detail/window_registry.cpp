/*
 * Maps labels to shared window states under one mutex that each method holds for its whole body;
 * all copies the pointers out, so callers work on the windows without the lock.
 */
#include "host/detail/window_registry.h"

#include "host/detail/window_state.h"

namespace host {

std::expected<void, Error> WindowRegistry::add(std::shared_ptr<WindowState> window) {
    std::lock_guard lock{mutex_};
    // Copied: the window is moved in the same call, so its label cannot serve as the key there.
    auto label = window->label;
    auto [slot, inserted] = windows_.try_emplace(std::move(label), std::move(window));
    if (!inserted) {
        return std::unexpected(Error{"a window labelled \"" + slot->first + "\" already exists"});
    }
    return {};
}

std::shared_ptr<WindowState> WindowRegistry::find(std::string_view label) const {
    std::lock_guard lock{mutex_};
    auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second;
}

std::size_t WindowRegistry::remove(std::string_view label) {
    std::lock_guard lock{mutex_};
    if (auto found = windows_.find(label); found != windows_.end()) {
        windows_.erase(found);
    }
    // Counts what is left even when the label was not found.
    return windows_.size();
}

std::size_t WindowRegistry::size() const {
    std::lock_guard lock{mutex_};
    return windows_.size();
}

std::vector<std::shared_ptr<WindowState>> WindowRegistry::all() const {
    std::lock_guard lock{mutex_};
    std::vector<std::shared_ptr<WindowState>> windows;
    for (const auto& [label, window] : windows_) {
        windows.push_back(window);
    }
    return windows;
}

}  // namespace host
