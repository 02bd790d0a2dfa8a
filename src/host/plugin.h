#pragma once

// What a facility added to the host gives it.

#include <expected>
#include <functional>
#include <optional>
#include <string_view>

#include "host/app.h"
#include "host/command.h"
#include "host/error.h"
#include "host/setup.h"

namespace host {

// A facility added to the host. Plugins are initialised when the host is built,
// after the host's own facilities, in the order they were registered.
class Plugin {
  public:
    virtual ~Plugin() = default;
    virtual std::string_view name() const = 0;
    virtual std::expected<void, Error> initialise(Application& app) = 0;

    // The operations the plugin gives pages, as one family; asked once, after
    // every plugin is initialised.
    virtual std::optional<CommandFamily> commands() { return std::nullopt; }
    // A script the host runs in the top frame of every page a window loads,
    // at document start, after the bridge scripts; empty for none.
    virtual std::string_view page_script() const { return {}; }
};

}  // namespace host
