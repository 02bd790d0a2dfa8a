#include "host/families/listeners.h"

#include <algorithm>
#include <utility>

#include "host/detail/main_thread_check.h"

namespace host::families {

Result<std::uint64_t> Listeners::add(std::string event, PageKey page, std::string window,
                                     PageCallback callback) {
    assert_main_thread();
    // Its place in the list, its texts, and the block that shares its charge.
    auto bytes = sizeof(Listener) + event.capacity() + window.capacity() + page.webview.capacity() +
                 sizeof(Charge) + 32;
    auto charge = allowances_.charge(page, bytes, "a listener");
    if (!charge) {
        return std::unexpected(charge.error());
    }
    auto id = next_++;
    listeners_.push_back(Listener{id, std::move(event), std::move(page), std::move(window),
                                  std::move(callback),
                                  std::make_shared<const Charge>(std::move(*charge))});
    return id;
}

bool Listeners::remove(const PageKey& page, std::string_view event, std::uint64_t id) {
    assert_main_thread();
    return std::erase_if(listeners_, [&](const Listener& listener) {
               return listener.id == id && listener.event == event && listener.page == page;
           }) > 0;
}

void Listeners::remove_page(const PageKey& page) {
    assert_main_thread();
    std::erase_if(listeners_, [&](const Listener& listener) { return listener.page == page; });
}

std::vector<Listener> Listeners::of(std::string_view event) const {
    assert_main_thread();
    std::vector<Listener> found;
    std::ranges::copy_if(listeners_, std::back_inserter(found),
                         [&](const Listener& listener) { return listener.event == event; });
    return found;
}

}  // namespace host::families
