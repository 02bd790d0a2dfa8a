#pragma once

// The setup step: the host runs it once, on its main thread, when its loop is
// ready. It installs nothing on the machine ("installer" in the sense of
// setting up): it makes the main window and starts the server. Each of its
// failures is a fatal stop, so it always succeeds; the host's hook keeps its
// error result for setup steps that can fail.

#include <expected>

#include "host/app.h"
#include "host/error.h"

std::expected<void, host::Error> installer(host::Application& app);
