/*
 * Runs a test body against a real host window in a child process and lets it call the built-in
 * families' operations as the bridge calls them. with_window builds a host with the single window
 * "principale" showing a page from MadeAssets, waits for Ready and a loaded page, hands the body a
 * Families, and writes the body's JSON to stderr after a marker before exiting; the parent parses
 * the line after the last marker. Families::call finds the handler, gives it a ReplyState whose
 * callback stores the answer, and pumps the GLib main loop until that answer arrives. The page
 * channel's waker is cleared, so messages to the page stay queued until sent_to_page takes them.
 */
#include "families_harness.h"

#include <gtk/gtk.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <variant>

#include "child_run.h"
#include "host/builder.h"
#include "host/detail/core.h"
#include "host/detail/reply_state.h"
#include "host/detail/window_state.h"
#include "host/diagnostics.h"
#include "host/families/families.h"
#include "host/platform/linux/native_window.h"
#include "host/window.h"
#include "made_assets.h"

namespace {

constexpr std::string_view result_mark = "families result: ";

// The product name, version and identifier that families_app_test expects the app family to
// report.
host::AppContext context_for(const MadeAssets& assets) {
    host::AppContext context;
    context.settings.product_name = "TAVRO";
    context.settings.version = "1.6.98";
    context.settings.identifier = "org.example.essai";
    context.package.name = "TAVRO";
    context.package.version = {1, 6, 98, "", ""};
    context.assets = assets.table();
    return context;
}

// The page counts as ready only once the window exists, is mapped, has a URI and has finished
// loading.
bool page_ready(const host::AppHandle& app) {
    auto window = host::core_of(app)->windows.find("principale");
    if (!window || !window->native) {
        return false;
    }
    return gtk_widget_get_mapped(window->native->window) &&
           !webkit_web_view_is_loading(window->native->view) &&
           webkit_web_view_get_uri(window->native->view) != nullptr;
}

}  // namespace

Families::Families(host::AppHandle app)
    : app_{std::move(app)}, families_{host::builtin_families(host::core_of(app_)->families)} {}

Json Families::call(std::string_view family, std::string_view operation, Json args,
                    std::uint64_t page) {
    auto window = host::core_of(app_)->windows.find("principale");
    const host::CommandHandler* handler = nullptr;
    // Scans every family, so a later family with the same name replaces an earlier match.
    for (const auto& candidate : families_) {
        if (candidate.name() == family) {
            handler = candidate.find(operation);
        }
    }
    if (handler == nullptr) {
        return {{"error", "no operation " + std::string{family} + "|" + std::string{operation}}};
    }
    // Some operations answer from a worker, or later from the main loop.
    auto answer = std::make_shared<std::optional<Json>>();
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto state = std::make_shared<host::ReplyState>(
        std::string{operation}, [answer, answered](host::Answer given) {
            *answer = given ? Json{{"ok", *given}} : Json{{"error", given.error()}};
            *answered = true;
        });
    host::Invocation invocation{app_,
                                {"principale", "principale", page == 0 ? this->page() : page},
                                std::move(args),
                                host::Webview{window}};
    (*handler)(std::move(invocation), host::Reply{std::move(state)});
    // Pumping the main loop while waiting lets operations that answer from the loop or from a
    // worker complete.
    if (!wait_until([&] { return answered->load(); })) {
        return {{"error", "no answer from " + std::string{family} + "|" + std::string{operation}}};
    }
    return std::move(**answer);
}

std::uint64_t Families::page() const {
    return host::core_of(app_)->windows.find("principale")->channel.page();
}

// Events pending on the main loop are dispatched first, so messages they post are in the queue
// before it is taken.
Json Families::sent_to_page() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return host::core_of(app_)->windows.find("principale")->channel.take(page());
}

void Families::page_gone(std::uint64_t page) {
    for (const auto& family : families_) {
        if (family.page_gone_hook()) {
            family.page_gone_hook()({"principale", "principale", page});
        }
    }
}

// The condition is checked before any pumping, so an already true condition returns at once; each
// round dispatches all pending events without blocking, then sleeps 10 ms, and past the deadline
// the result is false.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    return true;
}

FamiliesRun with_window(const std::function<Json(Families&)>& body, const std::string& page) {
    // The lambda runs in the child; a crash or hang there shows in the child's status and stderr
    // instead of ending the test program.
    auto run = run_in_child([&] {
        MadeAssets assets{{{"/index.html", page}}};
        auto app =
            host::Builder{}
                .setup([](host::Application& application) -> std::expected<void, host::Error> {
                    auto window = host::WindowBuilder{application, "principale", "index.html"}
                                      .title("TAVRO")
                                      .inner_size(1280, 800)
                                      .min_inner_size(1024, 640)
                                      .center()
                                      .build();
                    if (!window) {
                        return std::unexpected(window.error());
                    }
                    return {};
                })
                .build(context_for(assets));
        if (!app) {
            host::write_stderr("no host: " + app.error().message + "\n");
            return;
        }
        // The callback sees every run event but acts only on Ready.
        app->run([&](const host::AppHandle& handle, host::RunEvent& event) {
            if (!std::holds_alternative<host::Ready>(event)) {
                return;
            }
            if (!wait_until([&] { return page_ready(handle); })) {
                host::write_stderr("the window never showed its page\n");
                _exit(1);
            }
            // What the host sends the page stays queued for the test to read.
            host::core_of(handle)->windows.find("principale")->channel.set_waker({});
            Families families{handle};
            auto answers = body(families);
            host::write_stderr(std::string{result_mark} + answers.dump() + "\n");
            // _exit ends the child at once with status 0, without returning into the run loop.
            _exit(0);
        });
    });
    // The log joins the child's stderr and its wait status for failure messages; the answers stay
    // null unless a result line is found.
    FamiliesRun result{Json(nullptr),
                       run.stderr_text + "(wait status " + std::to_string(run.status) + ")\n"};
    // rfind takes the last marker, so earlier text on stderr cannot be mistaken for the result.
    auto mark = run.stderr_text.rfind(result_mark);
    if (mark != std::string::npos) {
        auto start = mark + result_mark.size();
        // With no newline after the marker, find gives npos and substr takes the rest of the text.
        auto line = run.stderr_text.substr(start, run.stderr_text.find('\n', start) - start);
        result.answers = Json::parse(line, nullptr, false);
    }
    return result;
}
