/*
 * Checks event names and sends events to listeners. deliver filters one Listeners set by a target
 * label, matching either the webview of the listener's page or its window, and sends each match an
 * event, id and payload message; deliver_to_all does that for the pages' listeners and then calls
 * the host's own handlers.
 */
#include "host/families/events.h"

#include <algorithm>
#include <cctype>

namespace host::families {

Result<void> check_event_name(std::string_view name) {
    // Taking unsigned char keeps std::isalnum's argument in range for bytes above 127.
    auto allowed = [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '-' || c == '/' || c == ':' || c == '_';
    };
    if (name.empty() || !std::ranges::all_of(name, allowed)) {
        return std::unexpected("the event name \"" + std::string{name} +
                               "\" must be letters, digits and - / : _ only, and not empty");
    }
    return {};
}

void deliver(const Listeners& listeners, const std::string& event, const Json& payload,
             const std::string* target) {
    for (const auto& listener : listeners.of(event)) {
        if (target == nullptr || listener.page.webview == *target || listener.window == *target) {
            listener.callback.send({{"event", event}, {"id", listener.id}, {"payload", payload}});
        }
    }
}

void deliver_to_all(FamilyState& state, const std::string& event, const Json& payload) {
    deliver(state.listeners, event, payload);
    // A copy, so that a handler may add or remove listeners; one removed by
    // an earlier handler is not called.
    auto host_listeners = state.host_listeners;
    for (const auto& listener : host_listeners) {
        auto still = [&](const HostListener& l) { return l.id == listener.id; };
        if (listener.event == event && std::ranges::any_of(state.host_listeners, still)) {
            listener.handler(payload);
        }
    }
}

}  // namespace host::families
