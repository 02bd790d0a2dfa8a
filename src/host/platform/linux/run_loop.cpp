#include "host/platform/linux/run_loop.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "host/app.h"
#include "host/detail/core.h"
#include "host/detail/main_thread.h"
#include "host/detail/window_state.h"
#include "host/diagnostics.h"
#include "host/platform/linux/downloads.h"
#include "host/platform/linux/native_window.h"
#include "host/stderr_queue.h"

namespace host {

namespace {

void dispatch(const std::shared_ptr<AppCore>& core, RunEvent& event) {
    if (core->handler) {
        core->handler(AppHandle{core}, event);
    }
}

// The loop's first event: the configured windows, then the setup step, then
// the handler. A setup that fails is a failed start.
gboolean on_ready(gpointer data) {
    const auto& core = *static_cast<std::shared_ptr<AppCore>*>(data);
    Application app{core};
    for (const auto& config : core->context.settings.windows_at_start) {
        if (auto window = WindowBuilder{app, config.label, config.page}.build(); !window) {
            fatal_stop("the window \"" + config.label +
                       "\" could not be created: " + window.error().message);
        }
    }
    if (core->setup) {
        if (auto done = core->setup(app); !done) {
            fatal_stop("the setup step failed: " + done.error().message);
        }
    }
    RunEvent ready{Ready{}};
    dispatch(core, ready);
    return G_SOURCE_REMOVE;
}

// What the program wrote last still goes out, unless the stream is stuck.
[[noreturn]] void exit_now() {
    flush_stderr(std::chrono::seconds{1});
    std::fflush(nullptr);
    _exit(0);
}

// Nothing the host or its store holds is destroyed: the process ends here.
// Downloads under way are cancelled, so that no part of them stays behind.
[[noreturn]] void end_process(const std::shared_ptr<AppCore>& core) {
    core->exiting = true;
    RunEvent exit{Exit{}};
    dispatch(core, exit);
    for (const auto& window : core->windows.all()) {
        if (window->native) {
            gtk_widget_destroy(window->native->window);
        }
    }
    cancel_downloads();
    exit_now();
}

// Asks the handler whether to exit, as when the last window has gone, and
// ends the loop unless it prevents it.
void request_exit(const std::shared_ptr<AppCore>& core) {
    if (core->exiting) {
        return;
    }
    RunEvent request{ExitRequested{std::nullopt}};
    dispatch(core, request);
    if (!std::get<ExitRequested>(request).prevented()) {
        gtk_main_quit();
    }
}

// The signals by which a session ending, a service manager or a terminal
// ask the program to end: each ends it as the close of its last window does.
constexpr int exit_signals[] = {SIGTERM, SIGINT, SIGHUP};

// The core whose program ends when the display goes; set once, before the loop.
std::shared_ptr<AppCore>* display_user = nullptr;

// Xlib calls this once the connection to the X server is lost (the server
// ended, the session closed, the program's client killed), and ends the
// process if it returns. No window can be touched any more, so the exit
// request and the exit reach the handler and the process ends, as after a
// close, without them; the request cannot be refused.
int on_display_lost(Display*) {
    const auto& core = *display_user;
    core->exiting = true;
    RunEvent request{ExitRequested{std::nullopt}};
    dispatch(core, request);
    RunEvent exit{Exit{}};
    dispatch(core, exit);
    cancel_downloads();
    exit_now();
}

void watch_exit_requests(const std::shared_ptr<AppCore>& core) {
    for (const int signal : exit_signals) {
        g_unix_signal_add_full(
            G_PRIORITY_HIGH, signal,
            [](gpointer data) -> gboolean {
                request_exit(*static_cast<std::shared_ptr<AppCore>*>(data));
                return G_SOURCE_CONTINUE;
            },
            new std::shared_ptr<AppCore>{core},
            [](gpointer data) { delete static_cast<std::shared_ptr<AppCore>*>(data); });
    }
    if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
        display_user = new std::shared_ptr<AppCore>{core};
        XSetIOErrorHandler(on_display_lost);
    }
}

}  // namespace

void window_destroyed(const std::shared_ptr<AppCore>& core, std::string_view label) {
    if (core->windows.remove(label) > 0 || core->exiting) {
        return;
    }
    // Asked from the loop rather than from inside the destruction, which may
    // happen while the handler is handling another event; a window made in
    // the meantime cancels the request.
    post_to_main([core] {
        if (core->windows.size() == 0) {
            request_exit(core);
        }
    });
}

void Application::run(RunHandler handler) {
    core_->handler = std::move(handler);
    watch_exit_requests(core_);
    g_idle_add_full(G_PRIORITY_DEFAULT, on_ready, new std::shared_ptr<AppCore>{core_},
                    [](gpointer data) { delete static_cast<std::shared_ptr<AppCore>*>(data); });
    gtk_main();
    end_process(core_);
}

}  // namespace host
