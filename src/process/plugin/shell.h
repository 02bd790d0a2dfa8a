#pragma once

// The child-process facility as a plugin of the web-view host. Once the host
// is built, its state is in the host's store, where the shell reaches it.

#include <expected>
#include <filesystem>
#include <memory>
#include <string_view>

#include "host/builder.h"
#include "process/open.h"
#include "process/process.h"

namespace process {

// The facility's state in the host's store.
class Shell {
  public:
    Command command(std::filesystem::path program) const { return Command{std::move(program)}; }
    std::expected<Spawned, Error> spawn(const Command& command) const {
        return process::spawn(command);
    }
    // Hands the file to the application the system associates with its type.
    // The shell's own request: no pattern for what pages may open screens it.
    std::expected<void, Error> open(std::string_view path) const {
        return process::open_default(path);
    }
};

// The plugin to register with the host builder, with the facility's defaults.
std::unique_ptr<host::Plugin> plugin();

}  // namespace process
