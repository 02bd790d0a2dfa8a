#pragma once

#include <string>

namespace host {

// An error of the host: a description fit to follow a fatal-stop message.
struct Error {
    std::string message;
};

}  // namespace host
