#pragma once

// The shell's fatal stop: one report on standard error, the message, ": " and
// the error's description when there is one, then the process ends at once,
// abnormally, with no exit event and no clean-up.

#include <source_location>
#include <string_view>

#include "host/error.h"

[[noreturn]] void arret_fatal(std::string_view message, const host::Error& erreur,
                              std::source_location ou = std::source_location::current());
[[noreturn]] void arret_fatal(std::string_view message,
                              std::source_location ou = std::source_location::current());
