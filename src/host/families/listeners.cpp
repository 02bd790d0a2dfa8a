#include "host/families/listeners.h"

#include <algorithm>
#include <utility>

#include "host/detail/main_thread_check.h"

namespace host::families {

std::uint64_t Listeners::add(std::string event, PageKey page, std::string window,
                             PageCallback callback) {
    assert_main_thread();
    auto id = next_++;
    listeners_.push_back(
        Listener{id, std::move(event), std::move(page), std::move(window), std::move(callback)});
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
