#pragma once

// Asks the machine's GL driver, through EGL, for a context like the one the
// engine's web process makes (OpenGL ES, on Mesa's surfaceless platform when
// there is one), and for its renderer's name. It asks in a child process of
// its own, so that a driver that crashes or hangs takes only that child with
// it; the child writes nothing on the program's standard streams.

#include <chrono>
#include <expected>

#include "host/error.h"
#include "host/hardware_acceleration.h"

namespace host {

// How long the driver has to answer. Loading it the first time after the
// machine started, from a slow disk, takes a good part of a second.
inline constexpr std::chrono::seconds gl_probe_bound{5};

// What the driver answered, or failed with, or its crash. An error when it
// gave no answer within the bound: a slow start of the machine as much as a
// fault of the driver's, so not a finding to keep. At start, before the
// program's other threads: the child is a fork that calls the GL library,
// which a lock another thread held at the fork would block.
std::expected<GlDriver, Error> probe_gl_driver();

}  // namespace host
