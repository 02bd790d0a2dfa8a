#pragma once

// The parts of the run loop that windows drive.

#include <memory>
#include <string_view>

namespace host {

struct AppCore;

// Forgets the window; after the last one, asks the handler whether to exit.
void window_destroyed(const std::shared_ptr<AppCore>& core, std::string_view label);

}  // namespace host
