#pragma once

// Assembles the host: plugins, state, the setup step; then builds it from the
// application context.

#include <expected>
#include <memory>
#include <utility>
#include <vector>

#include "host/app.h"
#include "host/context.h"
#include "host/error.h"
#include "host/plugin.h"
#include "host/store.h"

namespace host {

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
