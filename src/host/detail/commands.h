#pragma once

// Internal to the host: the families of operations pages may call, and the
// road of one call from the bridge to its handler.

#include <expected>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "host/caller.h"
#include "host/command.h"
#include "host/detail/reply_state.h"
#include "host/error.h"
#include "host/policy.h"

namespace host {

struct AppCore;
struct WindowState;

class CommandRegistry {
  public:
    // Fails when a family of that name is already registered.
    std::expected<void, Error> add(CommandFamily family);
    const CommandFamily* find(std::string_view name) const;
    // Tells every family that the page has gone. Main thread only.
    void page_gone(const Caller& page) const;

  private:
    std::map<std::string, CommandFamily, std::less<>> families_;
};

// One call as the bridge received it.
struct Call {
    std::string_view name;
    nlohmann::json args;
    Caller caller;
    const CallingPage* page;  // none: not a page of the window's own
};

// Decides the call and carries it out or refuses it; the reply gets the
// answer, now or later. Main thread only.
void dispatch(const std::shared_ptr<AppCore>& core, const std::shared_ptr<WindowState>& window,
              Call call, const std::shared_ptr<ReplyState>& reply);

}  // namespace host
