/*
 * Sends a value to a page's callback through its window's channel, but only while the window still
 * exists.
 */
#include "host/page_callback.h"

#include <utility>

#include "host/detail/window_state.h"

namespace host {

PageCallback::PageCallback(std::weak_ptr<WindowState> window, std::uint64_t page, std::uint64_t id)
    : window_{std::move(window)}, page_{page}, id_{id} {}

bool PageCallback::send(nlohmann::json value) const {
    auto window = window_.lock();
    return window && window->channel.send(page_, id_, std::move(value));
}

}  // namespace host
