#pragma once

// Assembles the host: plugins, state, the setup step; then builds it from the
// application context.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "host/app.h"
#include "host/command.h"
#include "host/context.h"
#include "host/error.h"
#include "host/store.h"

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

// Runs once on the main thread when the loop is ready, before the handler
// sees the ready event.
using SetupHook = std::function<std::expected<void, Error>(Application&)>;

class Builder {
  public:
    Builder();

    Builder& plugin(std::unique_ptr<Plugin> plugin);
    // Places a value of type T, made from the arguments, in the state store.
    template <class T, class... Args>
    Builder& manage(Args&&... args) {
        store_->place<T>(std::forward<Args>(args)...);
        return *this;
    }
    Builder& setup(SetupHook hook);

    // Creates the run loop on the calling thread, which becomes the main thread.
    std::expected<Application, Error> build(AppContext context);

  private:
    std::unique_ptr<StateStore> store_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    SetupHook setup_;
};

}  // namespace host
