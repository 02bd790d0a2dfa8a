/*
 * Answers, on Linux, where the program's resources lie and which GL driver its engine found.
 */
#include "host/app.h"

#include <system_error>

#include "host/detail/core.h"
#include "host/platform/linux/engine.h"

namespace host {

// The program's resources lie beside the executable.
std::expected<std::filesystem::path, Error> AppHandle::resource_dir() const {
    std::error_code error;
    // /proc/self/exe links to the running executable, so its directory is where the resources lie.
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::unexpected(Error{"cannot find the program's own file: " + error.message()});
    }
    return program.parent_path();
}

const GlDriver& AppHandle::gl_driver() const {
    return core_->engine->gl_driver;
}

}  // namespace host
