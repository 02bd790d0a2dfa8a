#include "host/diagnostics.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "host/detail/stderr_platform.h"

namespace host {

namespace {

std::mutex& stderr_lock() {
    // Never destroyed, so threads still writing while the process ends find it.
    static auto* lock = new std::mutex;
    return *lock;
}

// Writes the report on a thread of its own and waits for it at most `bound`:
// a standard error that nobody reads, or a writer stuck on it while holding
// the lock, must not keep the process from ending.
void write_report_within(std::string report, std::chrono::milliseconds bound) {
    struct Written {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
    };
    auto written = std::make_shared<Written>();
    try {
        std::thread{[written, report = std::move(report)] {
            write_stderr(report);
            std::lock_guard lock{written->lock};
            written->done = true;
            written->changed.notify_one();
        }}.detach();
    } catch (const std::system_error&) {
        return;  // no thread to write with: the process ends without its report
    }
    std::unique_lock lock{written->lock};
    written->changed.wait_for(lock, bound, [&] { return written->done; });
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
    write_report_within(std::move(text), std::chrono::seconds{1});
    end_abnormally();
}

}  // namespace host
