// The event family: pages listen to events by name, and emit them to every
// listener (the host's own too) or to the pages of one window or webview.
// Each listener is called with {"event", "id", "payload"}; it belongs to its
// page and goes with it.

#include "host/families/events.h"
#include "host/families/makers.h"

namespace host::families {

namespace {

Result<std::string> event_arg(const Json& args) {
    auto name = string_arg(args, "event");
    if (!name) {
        return name;
    }
    if (auto valid = check_event_name(*name); !valid) {
        return std::unexpected(valid.error());
    }
    return name;
}

// What a JSON value takes in memory: each value, and what strings, arrays and
// objects hold besides.
std::size_t bytes_of(const Json& value) {
    // A node of an object's map, beside its key and value.
    constexpr std::size_t member_bytes = 48;
    std::size_t bytes = sizeof(Json);
    if (value.is_string()) {
        bytes += sizeof(std::string) + value.get_ref<const std::string&>().capacity();
    } else if (value.is_array()) {
        bytes += sizeof(Json::array_t);
        for (const auto& item : value) {
            bytes += bytes_of(item);
        }
    } else if (value.is_object()) {
        bytes += sizeof(Json::object_t);
        for (const auto& [key, item] : value.items()) {
            bytes += member_bytes + key.capacity() + bytes_of(item);
        }
    }
    return bytes;
}

// With a target, only the listeners in the window or webview of that label.
// Each listener gets a copy of the payload, which waits for its page to take
// it: the copies, all together, must fit in what the page may keep.
Result<Json> emit(FamilyState& state, const Invocation& call, const std::string* target) {
    auto event = event_arg(call.args);
    if (!event) {
        return std::unexpected(event.error());
    }
    auto payload = member_of(call.args, "payload");
    auto copies = std::ranges::count_if(state.listeners.of(*event), [&](const Listener& listener) {
        return target == nullptr || listener.page.webview == *target || listener.window == *target;
    });
    if (copies > 0) {
        auto bytes = static_cast<std::size_t>(copies) * bytes_of(payload);
        auto room = state.allowances.check(
            page_of(call.caller), bytes,
            "the payload's copies for the event's " + std::to_string(copies) + " listeners");
        if (!room) {
            return std::unexpected(room.error());
        }
    }
    if (target == nullptr) {
        deliver_to_all(state, *event, payload);
    } else {
        deliver(state.listeners, *event, payload, target);
    }
    return nullptr;
}

}  // namespace

CommandFamily event_family(std::shared_ptr<FamilyState> state) {
    CommandFamily family{"event"};
    family.add("listen", immediate([state](const Invocation& call) -> Result<Json> {
                   auto event = event_arg(call.args);
                   auto handler = event ? integer_arg(call.args, "handler", 0, largest_id)
                                        : std::unexpected(event.error());
                   if (!handler) {
                       return std::unexpected(handler.error());
                   }
                   auto id = state->listeners.add(
                       std::move(*event), page_of(call.caller), call.caller.window,
                       call.callback(static_cast<std::uint64_t>(*handler)));
                   if (!id) {
                       return std::unexpected(id.error());
                   }
                   return *id;
               }));
    // Letting go of a listener twice, or of one already gone, is no fault.
    family.add("unlisten", immediate([state](const Invocation& call) -> Result<Json> {
                   auto event = event_arg(call.args);
                   auto id = event ? integer_arg(call.args, "eventId", 0, largest_id)
                                   : std::unexpected(event.error());
                   if (!id) {
                       return std::unexpected(id.error());
                   }
                   state->listeners.remove(page_of(call.caller), *event,
                                           static_cast<std::uint64_t>(*id));
                   return nullptr;
               }));
    family.add("emit",
               immediate([state](const Invocation& call) { return emit(*state, call, nullptr); }));
    family.add("emit_to", immediate([state](const Invocation& call) -> Result<Json> {
                   auto target = string_arg(call.args, "target");
                   if (!target) {
                       return std::unexpected(target.error());
                   }
                   return emit(*state, call, &*target);
               }));
    family.on_page_gone(
        [state](const Caller& page) { state->listeners.remove_page(page_of(page)); });
    return family;
}

}  // namespace host::families
