/*
 * Implements the application handle and object as thin views over one shared AppCore: each
 * accessor reads a field of the core, and copies of a handle share it. emit, listen and unlisten
 * work on the core's families state, where host listeners sit in a list and are told apart by an
 * increasing id.
 */
#include "host/app.h"

#include <algorithm>
#include <utility>

#include "host/detail/core.h"
#include "host/detail/main_thread.h"
#include "host/detail/main_thread_check.h"
#include "host/detail/window_state.h"
#include "host/families/events.h"

namespace host {

AppHandle::AppHandle(std::shared_ptr<AppCore> core) : core_{std::move(core)} {}

StateStore& AppHandle::store() const {
    return *core_->store;
}

const AppContext& AppHandle::context() const {
    return core_->context;
}

// A found window state is moved into the returned Window; an unknown label gives nothing.
std::optional<Window> AppHandle::get_window(std::string_view label) const {
    if (auto state = core_->windows.find(label)) {
        return Window{std::move(state)};
    }
    return std::nullopt;
}

Runtime& AppHandle::runtime() const {
    return core_->runtime;
}

// The host's side of the events it shares with pages.

std::expected<void, Error> AppHandle::emit(std::string_view event, nlohmann::json payload) const {
    // The name is checked on the calling thread so a bad name fails at once; delivery is posted to
    // the main thread and captures the families state by shared pointer, with its own copies of
    // the name and payload, so it does not depend on this handle.
    if (auto valid = families::check_event_name(event); !valid) {
        return std::unexpected(Error{valid.error()});
    }
    post_to_main(
        [state = core_->families, event = std::string{event}, payload = std::move(payload)] {
            families::deliver_to_all(*state, event, payload);
        });
    return {};
}

std::expected<std::uint64_t, Error> AppHandle::listen(
    std::string_view event, std::function<void(const nlohmann::json& payload)> handler) const {
    assert_main_thread();
    if (auto valid = families::check_event_name(event); !valid) {
        return std::unexpected(Error{valid.error()});
    }
    auto& state = *core_->families;
    // Each listener takes the counter's current value, which is then advanced, so ids given in a
    // run increase with each call.
    auto id = state.next_host_listener++;
    state.host_listeners.push_back({id, std::string{event}, std::move(handler)});
    return id;
}

void AppHandle::unlisten(std::uint64_t id) const {
    assert_main_thread();
    // Removes every listener with that id; when none matches, the list is left unchanged.
    std::erase_if(core_->families->host_listeners,
                  [id](const families::HostListener& listener) { return listener.id == id; });
}

Application::Application(std::shared_ptr<AppCore> core) : core_{std::move(core)} {}

const std::optional<BrowsingDataInMemory>& Application::browsing_data_in_memory() const {
    return core_->browsing_data_in_memory;
}

}  // namespace host
