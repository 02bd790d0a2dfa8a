/*
 * Builds the shared core from the context and state store, and gives host code the core behind an
 * application handle.
 */
#include "host/detail/core.h"

#include <utility>

#include "host/plugin.h"

namespace host {

AppCore::AppCore(AppContext app_context, std::unique_ptr<StateStore> state_store)
    : context{std::move(app_context)}, store{std::move(state_store)} {}

AppCore::~AppCore() = default;

std::shared_ptr<AppCore> core_of(const AppHandle& app) {
    return app.core_;
}

}  // namespace host
