/*
 * Keeps pages' event listeners in a map from event name to a map from id to listener. `add`
 * charges the page's allowance before anything is stored, `remove` drops one listener of the
 * calling page, `remove_page` drops all of a page's listeners, and `of` hands out copies. An event
 * whose last listener goes is erased, so the outer map holds only events that have listeners.
 */
#include "host/families/listeners.h"

#include <iterator>
#include <utility>

#include "host/detail/main_thread_check.h"

namespace host::families {

Result<std::uint64_t> Listeners::add(std::string event, PageKey page, std::string window,
                                     PageCallback callback) {
    assert_main_thread();
    // Its entry in the maps, its texts, and the block that shares its charge.
    auto bytes = sizeof(Listener) + event.capacity() + window.capacity() + page.webview.capacity() +
                 sizeof(Charge) + 96;
    // The charge comes first: when it is refused, neither the maps nor `next_` change, so no id is
    // used up.
    auto charge = allowances_.charge(page, bytes, "a listener");
    if (!charge) {
        return std::unexpected(charge.error());
    }
    // Ids start at 1 and only grow, so an id is never reused, even after its listener is removed.
    auto id = next_++;
    auto& listeners = by_event_[event];
    // The charge moves into a shared block, so every copy that `of` hands out shares that one
    // block rather than holding a charge of its own.
    listeners.emplace(id, Listener{id, std::move(event), std::move(page), std::move(window),
                                   std::move(callback),
                                   std::make_shared<const Charge>(std::move(*charge))});
    return id;
}

bool Listeners::remove(const PageKey& page, std::string_view event, std::uint64_t id) {
    assert_main_thread();
    auto listeners = by_event_.find(event);
    if (listeners == by_event_.end()) {
        return false;
    }
    auto listener = listeners->second.find(id);
    // A listener that another page registered under this id counts as not found, so a page cannot
    // remove another's.
    if (listener == listeners->second.end() || !(listener->second.page == page)) {
        return false;
    }
    listeners->second.erase(listener);
    if (listeners->second.empty()) {
        by_event_.erase(listeners);
    }
    return true;
}

void Listeners::remove_page(const PageKey& page) {
    assert_main_thread();
    for (auto event = by_event_.begin(); event != by_event_.end();) {
        std::erase_if(event->second,
                      [&](const auto& listener) { return listener.second.page == page; });
        // `erase` returns the next event, so the loop moves on in either case without using an
        // erased iterator.
        event = event->second.empty() ? by_event_.erase(event) : std::next(event);
    }
}

std::vector<Listener> Listeners::of(std::string_view event) const {
    assert_main_thread();
    std::vector<Listener> found;
    if (auto listeners = by_event_.find(event); listeners != by_event_.end()) {
        found.reserve(listeners->second.size());
        for (const auto& [id, listener] : listeners->second) {
            found.push_back(listener);
        }
    }
    return found;
}

}  // namespace host::families
