#include "host/app.h"

#include <utility>

#include "host/detail/core.h"
#include "host/detail/window_state.h"

namespace host {

AppCore::AppCore(AppContext app_context, std::unique_ptr<StateStore> state_store)
    : context{std::move(app_context)}, store{std::move(state_store)} {}

AppHandle::AppHandle(std::shared_ptr<AppCore> core) : core_{std::move(core)} {}

StateStore& AppHandle::store() const {
    return *core_->store;
}

const AppContext& AppHandle::context() const {
    return core_->context;
}

std::optional<Window> AppHandle::get_window(std::string_view label) const {
    if (auto state = core_->windows.find(label)) {
        return Window{std::move(state)};
    }
    return std::nullopt;
}

Runtime& AppHandle::runtime() const {
    return core_->runtime;
}

Application::Application(std::shared_ptr<AppCore> core) : core_{std::move(core)} {}

}  // namespace host
