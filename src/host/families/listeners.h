#pragma once

// Pages' listeners of events, by event name; each belongs to the page that
// registered it and goes with it. Finding an event's listeners, or one of
// them, takes no longer for all the listeners of other events that pages
// hold. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/families/page.h"
#include "host/page_callback.h"

namespace host::families {

struct Listener {
    std::uint64_t id = 0;
    std::string event;
    PageKey page;
    std::string window;  // the label of the page's window
    PageCallback callback;
};

class Listeners {
  public:
    // Returns the listener's id, never given twice.
    std::uint64_t add(std::string event, PageKey page, std::string window, PageCallback callback);
    // Only the page's own listener goes; true if there was one.
    bool remove(const PageKey& page, std::string_view event, std::uint64_t id);
    void remove_page(const PageKey& page);
    // Copies, in the order they were added, so that a delivery may add or
    // remove listeners.
    std::vector<Listener> of(std::string_view event) const;

  private:
    std::uint64_t next_ = 1;
    // By event, then by id.
    std::map<std::string, std::map<std::uint64_t, Listener>, std::less<>> by_event_;
};

}  // namespace host::families
