#include "diagnostics.h"

#include <mutex>
#include <string>

#include "detail/stderr_platform.h"

namespace host {

namespace {

std::mutex& stderr_lock() {
    // Never destroyed, so threads still writing while the process ends find it.
    static auto* lock = new std::mutex;
    return *lock;
}

}  // namespace

void write_stderr(std::string_view text) {
    std::lock_guard lock{stderr_lock()};
    write_all_stderr(text);
}

void fatal_stop(std::string_view report, std::source_location where) {
    std::string text{report};
    text += "\n    at ";
    text += where.file_name();
    text += ':';
    text += std::to_string(where.line());
    text += ", in ";
    text += where.function_name();
    text += '\n';
    write_stderr(text);
    end_abnormally();
}

}  // namespace host
