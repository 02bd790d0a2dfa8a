#pragma once

#include <string>
#include <system_error>

#include "process/process.h"

namespace process::linux {

// The system's own description of an errno value.
inline std::string describe(int error_number) {
    return std::generic_category().message(error_number);
}

}  // namespace process::linux
