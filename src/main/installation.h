#pragma once

// The setup step: the host runs it once, on its main thread, when its loop is
// ready. Each of its failures is a fatal stop, so it always succeeds.

#include <expected>

#include "host/app.h"
#include "host/error.h"

std::expected<void, host::Error> installer(host::Application& app);
