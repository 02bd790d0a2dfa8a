#pragma once

// Internal to the host: the check that a function meant for the main thread
// runs there. A Debug build and the sanitizer builds compile it in (the build
// sets COQUILLE_THREAD_CHECKS), so that a call from another thread stops the
// program at once, naming the function, instead of racing; the normal build
// compiles it away.

#include <source_location>

#include "host/diagnostics.h"

namespace host {

inline constexpr bool thread_checks = COQUILLE_THREAD_CHECKS != 0;

// Whether the calling thread is the process's main thread, the one that
// builds the host and runs its loop: the one definition of it, for the
// checks and for the code that does a thing at once there and carries it
// over from elsewhere. Each platform provides it.
bool on_main_thread();

inline void assert_main_thread(std::source_location where = std::source_location::current()) {
    if constexpr (thread_checks) {
        if (!on_main_thread()) {
            fatal_stop("called off the main thread", where);
        }
    }
}

}  // namespace host
