// The host's side of the events it shares with pages.

#include <algorithm>
#include <utility>

#include "app.h"
#include "detail/core.h"
#include "detail/main_thread.h"
#include "detail/main_thread_check.h"
#include "families/makers.h"

namespace host {

// The lambda owns copies of the event name and the payload, since the string_view may not outlive
// this call. Emit returns success once delivery is posted to the main thread, before any listener
// has run.
std::expected<void, Error> AppHandle::emit(std::string_view event, nlohmann::json payload) const {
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
    // Ids come from the shared state's counter, so each listen call gets the next one, and
    // unlisten finds the listener by it.
    auto id = state.next_host_listener++;
    state.host_listeners.push_back({id, std::string{event}, std::move(handler)});
    return id;
}

void AppHandle::unlisten(std::uint64_t id) const {
    assert_main_thread();
    // An id that matches no listener removes nothing and is no fault.
    std::erase_if(core_->families->host_listeners,
                  [id](const families::HostListener& listener) { return listener.id == id; });
}

}  // namespace host
