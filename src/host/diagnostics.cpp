#include "host/diagnostics.h"

#include <cxxabi.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <typeinfo>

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

[[noreturn]] void end_with_report(std::string report) {
    hand_over_pending_stderr();
    write_report_within(std::move(report), std::chrono::seconds{1});
    end_abnormally();
}

std::string type_name(const std::type_info& type) {
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 ? readable : type.name();
    std::free(readable);
    return name;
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
    end_with_report(std::move(text));
}

std::optional<std::string> handled_exception() {
    auto current = std::current_exception();
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!current || type == nullptr) {
        return std::nullopt;
    }
    auto name = type_name(*type);
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& failure) {
        std::string what = failure.what();
        return what.empty() || what == name ? name : name + ": " + what;
    } catch (...) {
        return name;
    }
}

void end_on_uncaught_exception() {
    std::string report;
    try {
        auto exception = handled_exception();
        report = exception ? "the program ends on an uncaught exception " + *exception + "\n"
                           : "the program ends on a call of std::terminate with no exception\n";
    } catch (...) {
        // No memory even for the report's text: a fixed one.
        report = "the program ends on an uncaught exception\n";
    }
    end_with_report(std::move(report));
}

}  // namespace host
