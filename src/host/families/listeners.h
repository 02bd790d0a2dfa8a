#pragma once

// Pages' listeners of events, by event name; each belongs to the page that
// registered it, counts against its allowance, and goes with it. Finding an
// event's listeners, or one of them, takes no longer for all the listeners
// of other events that pages hold. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/args.h"
#include "host/families/allowance.h"
#include "host/families/page.h"
#include "host/page_callback.h"

namespace host::families {

struct Listener {
    std::uint64_t id = 0;
    std::string event;
    PageKey page;
    std::string window;  // the label of the page's window
    PageCallback callback;
    // Shared by the copies handed out for a delivery.
    std::shared_ptr<const Charge> charge;
};

class Listeners {
  public:
    explicit Listeners(Allowances& allowances) : allowances_{allowances} {}

    // Returns the listener's id, never given twice; refused when the page
    // would keep too much.
    Result<std::uint64_t> add(std::string event, PageKey page, std::string window,
                              PageCallback callback);
    // Only the page's own listener goes; true if there was one.
    bool remove(const PageKey& page, std::string_view event, std::uint64_t id);
    void remove_page(const PageKey& page);
    // Copies, so that a delivery may add or remove listeners.
    std::vector<Listener> of(std::string_view event) const;

  private:
    Allowances& allowances_;
    std::uint64_t next_ = 1;
    // By event, then by id.
    std::map<std::string, std::map<std::uint64_t, Listener>, std::less<>> by_event_;
};

}  // namespace host::families
