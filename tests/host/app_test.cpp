// The host with the real engine, on a display of the test's own. Each test
// runs the host in a child process, since a running host ends its process.

#include "host/app.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "child_run.h"
#include "host/builder.h"
#include "host/detail/core.h"
#include "host/diagnostics.h"
#include "host/window.h"
#include "made_assets.h"
#include "url/url.h"

namespace {

// The page loaded first. Its background is what "start background #102030" checks, and the serving
// test compares the served body with it byte for byte.
const std::string first_page =
    "<!doctype html><html><head><style>body { background: #102030; }</style></head>"
    "<body><p>un</p></body></html>";
// Sets no background, so the engine's default white comes back after navigating here.
const std::string second_page = "<!doctype html><p>deux</p>";

std::vector<Page> test_pages() {
    return {{"/index.html", first_page}, {"/second.html", second_page}};
}

// A 16 x 16 icon of one opaque colour: 256 pixels of four bytes, 1024 bytes in all, matching the
// size context_for gives it.
const std::vector<std::uint8_t> icon_pixels = [] {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 16 * 16; ++i) {
        rgba.insert(rgba.end(), {75, 73, 172, 255});
    }
    return rgba;
}();

// A minimal context for the host: a name, a version, a valid reverse-domain identifier, the given
// windows at start, the test's assets and the icon.
host::AppContext context_for(const MadeAssets& assets,
                             std::vector<host::WindowConfig> at_start = {}) {
    host::AppContext context;
    context.settings.product_name = "Essai";
    context.settings.version = "1.0.0";
    context.settings.identifier = "org.example.essai";
    context.settings.windows_at_start = std::move(at_start);
    context.assets = assets.table();
    context.default_window_icon = {16, 16, icon_pixels};
    return context;
}

// The parent reads the child's stderr as run.stderr_text, so each line written here is what the
// assertions search for.
void say(const std::string& line) {
    host::write_stderr(line + "\n");
}

// True when the calling thread owns GLib's default main context.
bool on_main_thread() {
    return g_main_context_is_owner(g_main_context_default());
}

// What the window manager's close button leads to, from the loop.
void close_all_windows_later() {
    // Deferred to an idle callback, so windows close from the main loop rather than inside the
    // handler that asked.
    g_idle_add(
        [](gpointer) {
            // GTK hands back a new list without referencing the windows in it, so only the list
            // itself is freed.
            GList* windows = gtk_window_list_toplevels();
            for (GList* item = windows; item != nullptr; item = item->next) {
                // Hidden toplevels are left alone. Each visible one gets the close request a
                // window manager's close button would send.
                if (gtk_widget_get_visible(GTK_WIDGET(item->data))) {
                    gtk_window_close(GTK_WINDOW(item->data));
                }
            }
            g_list_free(windows);
            // Removing the source means the callback runs once per call of
            // close_all_windows_later.
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

// Returns the toplevel whose title is exactly `title`, the last one if several match, or null if
// none does.
GtkWidget* window_titled(const std::string& title) {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        const char* text = gtk_window_get_title(GTK_WINDOW(item->data));
        if (text != nullptr && title == text) {
            found = GTK_WIDGET(item->data);
        }
    }
    g_list_free(windows);
    return found;
}

WebKitWebView* view_of(GtkWidget* window) {
    // Takes the window's only child to be its web view.
    return WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(window)));
}

std::string background_of(WebKitWebView* view) {
    GdkRGBA rgba;
    // Channels come as 0.0 to 1.0 and are scaled to 0..255 and rounded, so a red of 16/255 comes
    // back as 16 and prints "10". The buffer holds "#rrggbb" plus its terminator, 8 characters.
    webkit_web_view_get_background_color(view, &rgba);
    char text[8];
    std::snprintf(text, sizeof text, "#%02lx%02lx%02lx", std::lround(rgba.red * 255),
                  std::lround(rgba.green * 255), std::lround(rgba.blue * 255));
    return text;
}

// Each line is found in the text after the one before it.
testing::AssertionResult says_in_order(const std::string& text,
                                       const std::vector<std::string>& lines) {
    // Each line is searched for with its newline, from the end of the previous match. The lines
    // must therefore appear in this order and each must end a line of the text; other lines may
    // lie between them.
    std::size_t at = 0;
    for (const auto& line : lines) {
        auto found = text.find(line + "\n", at);
        if (found == std::string::npos) {
            return testing::AssertionFailure() << "\"" << line << "\" missing or out of order in:\n"
                                               << text;
        }
        // Moves past the match and its newline.
        at = found + line.size() + 1;
    }
    return testing::AssertionSuccess();
}

bool exited_with(const ChildRun& run, int code) {
    // True only for a normal exit with this status, not for a death by signal.
    return WIFEXITED(run.status) && WEXITSTATUS(run.status) == code;
}

bool killed_by(const ChildRun& run, int signal) {
    // True only when the child was ended by this signal.
    return WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal;
}

// Merges the lambdas into one callable, so std::visit can pick the case for each alternative of
// host::RunEvent. An alternative with no matching case fails to compile.
template <class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
// Deduction guide, so Overloaded{...} takes its types from the lambdas.
template <class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

std::expected<void, host::Error> succeeded(const std::expected<host::Window, host::Error>& built) {
    // Keeps only whether the window was built, for setups that have no use for the window itself.
    if (!built) {
        return std::unexpected(built.error());
    }
    return {};
}

// Says so if the store's values are ever destroyed.
struct Noisy {
    // Speaks if the host destroys the value it manages; the first test expects this line not to
    // appear.
    ~Noisy() { say("store destroyed"); }
};

// Expects one setup, then Ready on the main thread. Closing the windows should bring an
// ExitRequested with no code, then Exit and status 0, with the store's values left undestroyed.
TEST(Application, RunsSetupOnceBeforeReadyAndEndsWithStatus0AfterTheLastWindow) {
    auto run = run_in_child([] {
        MadeAssets assets{test_pages()};
        int setups = 0;
        auto app =
            host::Builder{}
                .manage<Noisy>()
                .setup([&](host::Application& application) -> std::expected<void, host::Error> {
                    ++setups;
                    // The window listed in windows_at_start already exists while setup runs, so
                    // the test expects it to be found here.
                    auto window = application.handle().get_window("depart");
                    say(std::string{"setup: start window "} + (window ? "present" : "absent"));
                    return {};
                })
                .build(context_for(assets, {{"depart", "index.html"}}));
        if (!app) {
            say(app.error().message);
            return;
        }
        // The child is expected to end inside run with the host's status, after the events below.
        app->run([&](const host::AppHandle&, host::RunEvent& event) {
            std::visit(Overloaded{
                           [&](host::Ready&) {
                               say("ready after " + std::to_string(setups) + " setup" +
                                   (on_main_thread() ? ", on the main thread" : ""));
                               // Closing every window from the loop is what the test expects to
                               // bring the exit request.
                               close_all_windows_later();
                           },
                           [](host::ExitRequested& request) {
                               say(std::string{"exit requested, code "} +
                                   (request.code() ? "given" : "none"));
                           },
                           [](host::Exit&) { say("exit"); },
                       },
                       event);
        });
    });
    EXPECT_TRUE(exited_with(run, 0)) << run.status << "\n" << run.stderr_text;
    EXPECT_TRUE(says_in_order(
        run.stderr_text, {"setup: start window present", "ready after 1 setup, on the main thread",
                          "exit requested, code none", "exit"}));
    EXPECT_EQ(run.stderr_text.find("store destroyed"), std::string::npos) << run.stderr_text;
}

// The first exit request is prevented and a new window is opened. Closing that window brings a
// second request, which is let through, and the child ends with status 0.
TEST(Application, AHandlerThatPreventsTheExitKeepsTheProgramRunning) {
    auto run = run_in_child([] {
        MadeAssets assets{test_pages()};
        auto app =
            host::Builder{}
                .setup([](host::Application& application) -> std::expected<void, host::Error> {
                    return succeeded(host::WindowBuilder{application, "un", "index.html"}.build());
                })
                .build(context_for(assets));
        int requests = 0;
        app->run([&](const host::AppHandle& handle, host::RunEvent& event) {
            std::visit(
                Overloaded{
                    [](host::Ready&) { close_all_windows_later(); },
                    [&](host::ExitRequested& request) {
                        // Counts requests, so only the first is prevented and the program can
                        // still end.
                        if (++requests > 1) {
                            say("exit allowed");
                            return;
                        }
                        request.prevent_exit();
                        say("exit prevented");
                        // A fresh Application over the handle's core, so a window can be built
                        // from inside the run handler.
                        host::Application again{host::core_of(handle)};
                        auto window = host::WindowBuilder{again, "deux", "second.html"}.build();
                        say(window ? "another window" : window.error().message);
                        close_all_windows_later();
                    },
                    [](host::Exit&) { say("exit"); },
                },
                event);
        });
    });
    EXPECT_TRUE(exited_with(run, 0)) << run.status << "\n" << run.stderr_text;
    EXPECT_TRUE(says_in_order(run.stderr_text,
                              {"exit prevented", "another window", "exit allowed", "exit"}));
}

// A setup that returns an error must abort the process, with the error's message on stderr, before
// any event reaches the handler.
TEST(Application, ASetupThatFailsIsAFatalStop) {
    auto run = run_in_child([] {
        MadeAssets assets{test_pages()};
        auto app = host::Builder{}
                       .setup([](host::Application&) -> std::expected<void, host::Error> {
                           return std::unexpected(host::Error{"rien ne va"});
                       })
                       .build(context_for(assets));
        app->run([](const host::AppHandle&, host::RunEvent&) { say("an event"); });
    });
    EXPECT_TRUE(killed_by(run, SIGABRT)) << run.status << "\n" << run.stderr_text;
    EXPECT_NE(run.stderr_text.find("the setup step failed: rien ne va\n"), std::string::npos)
        << run.stderr_text;
    EXPECT_EQ(run.stderr_text.find("an event"), std::string::npos) << run.stderr_text;
}

// A plugin that notes its initialisation, places a value of type T made from
// its name, and fails if asked to.
template <class T>
class Recorder : public host::Plugin {
  public:
    // Chosen per plugin, so one Builder can mix plugins that succeed and plugins that fail.
    enum class Outcome { Succeeds, Fails };
    // The log is held by reference and must outlive the plugin.
    Recorder(std::string name, std::vector<std::string>& log, Outcome outcome)
        : name_{std::move(name)}, log_{log}, outcome_{outcome} {}
    std::string_view name() const override { return name_; }
    std::expected<void, host::Error> initialise(host::Application& app) override {
        // The name is logged and the value stored before the failure is returned, so a failing
        // plugin still leaves its name in the log.
        log_.push_back(name_);
        // Stores a T by type. First and Second exist so that two recorders place two distinct
        // values.
        app.store().place<T>(T{name_});
        if (outcome_ == Outcome::Fails) {
            return std::unexpected(host::Error{"boom"});
        }
        return {};
    }

  private:
    std::string name_;
    std::vector<std::string>& log_;
    Outcome outcome_;
};

struct First {
    std::string name;
};
struct Second {
    std::string name;
};

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// Plugins start in the order given, so the log reads "a b". The first failure ends the build, so
// "d", which comes after the failing "c", never starts.
TEST(Builder, InitialisesPluginsInOrderAndAFailingOneFailsTheBuild) {
    auto run = run_in_child([] {
        MadeAssets assets{test_pages()};
        std::vector<std::string> log;
        auto built = host::Builder{}
                         .plugin(std::make_unique<Recorder<First>>(
                             "a", log, Recorder<First>::Outcome::Succeeds))
                         .plugin(std::make_unique<Recorder<Second>>(
                             "b", log, Recorder<Second>::Outcome::Succeeds))
                         .build(context_for(assets));
        say("built: " + joined(log) + ", state of " +
            (built ? built->state<First>().name + built->state<Second>().name : "none"));
        log.clear();
        auto failed = host::Builder{}
                          .plugin(std::make_unique<Recorder<First>>(
                              "c", log, Recorder<First>::Outcome::Fails))
                          .plugin(std::make_unique<Recorder<Second>>(
                              "d", log, Recorder<Second>::Outcome::Succeeds))
                          .build(context_for(assets));
        say("failed: " + joined(log) + ", " + (failed ? "built" : failed.error().message));
    });
    EXPECT_TRUE(exited_with(run, 0)) << run.status << "\n" << run.stderr_text;
    EXPECT_TRUE(says_in_order(
        run.stderr_text,
        {"built: a b, state of ab", "failed: c, the plugin \"c\" could not start: boom"}));
}

TEST(Builder, ReportsWhatKeepsItFromBuilding) {
    // When display is unset, the child keeps the display it inherited; a value replaces DISPLAY.
    // An empty value is expected to give the "not set" message.
    struct Case {
        const char* what;
        std::optional<std::string> identifier;
        bool bad_icon = false;
        std::optional<const char*> display;
        std::string error;
    };
    const Case cases[] = {
        {"no display", {}, false, "", "cannot open display (DISPLAY is not set)"},
        {"no X server", {}, false, ":9751", "cannot open display :9751"},
        {"identifier with a slash",
         "org/example",
         false,
         {},
         "the application identifier \"org/example\" is not a reverse-domain name"},
        {"identifier going up",
         "..",
         false,
         {},
         "the application identifier \"..\" is not a reverse-domain name"},
        {"empty identifier",
         "",
         false,
         {},
         "the application identifier \"\" is not a reverse-domain name"},
        {"icon of the wrong size",
         {},
         true,
         {},
         "the default window icon's 1024 bytes are not a 8 x 8 RGBA image"},
    };
    for (const auto& c : cases) {
        auto run = run_in_child([&] {
            if (c.display) {
                setenv("DISPLAY", *c.display, 1);
            }
            MadeAssets assets{test_pages()};
            auto context = context_for(assets);
            // Keeps the valid default identifier when the case names none.
            context.settings.identifier = c.identifier.value_or(context.settings.identifier);
            if (c.bad_icon) {
                // An 8 x 8 RGBA image needs 256 bytes, but the pixels stay at 1024, so the size
                // check refuses the icon.
                context.default_window_icon.width = 8;
                context.default_window_icon.height = 8;
            }
            auto app = host::Builder{}.build(std::move(context));
            say(app ? "built" : "error: " + app.error().message);
        });
        // The child returns normally after writing the error, so status 0 is expected even though
        // the build fails.
        EXPECT_TRUE(exited_with(run, 0)) << c.what << "\n" << run.stderr_text;
        EXPECT_NE(run.stderr_text.find("error: " + c.error + "\n"), std::string::npos)
            << c.what << "\n"
            << run.stderr_text;
    }
}

// Runs in the child: notes each commit of the window's view.
void note_commits(WebKitWebView* view) {
    // Only commits are noted. The URI is copied at once, since WebKit owns the string it returns.
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer) {
                         if (event != WEBKIT_LOAD_COMMITTED) {
                             return;
                         }
                         std::string uri = webkit_web_view_get_uri(v);
                         say("committed " + uri + (on_main_thread() ? " on the main thread" : "") +
                             ", background " + background_of(v));
                         // The commit of the second page ends the run by closing every window.
                         if (uri.ends_with("second.html")) {
                             close_all_windows_later();
                         }
                     }),
                     nullptr);
}

// A worker finds the window by label and its navigation is carried out on the main thread. A
// second window with the same label is refused, and after closing, the kept handle reports the
// window closed.
TEST(Window, IsFoundByLabelFromAnyThreadAndNavigatesOnTheMainThread) {
    auto run = run_in_child([] {
        MadeAssets assets{test_pages()};
        std::optional<host::Window> kept;
        auto setup = [&](host::Application& app) -> std::expected<void, host::Error> {
            auto window = host::WindowBuilder{app, "w", "index.html"}.title("Un").build();
            if (!window) {
                return std::unexpected(window.error());
            }
            // A copy of the window handle, kept past the closing so it can be tried on a closed
            // window.
            kept = *window;
            // Reuses the label "w"; this is expected to fail with "already exists".
            auto twin = host::WindowBuilder{app, "w", "second.html"}.build();
            say(twin ? "a second window labelled w" : "twin: " + twin.error().message);
            WebKitWebView* view = view_of(window_titled("Un"));
            say("start background " + background_of(view));
            note_commits(view);
            // At once, before the first page has even committed.
            app.handle().runtime().spawn(
                [handle = app.handle()] {
                    auto found = handle.get_window("w");
                    say(found ? "worker found " + found->label() : "worker found nothing");
                    auto sent = found->navigate(*url::parse("app://local/second.html"));
                    say(sent ? "navigation requested" : sent.error().message);
                },
                host::TaskLength::open_ended);
            return {};
        };
        auto app = host::Builder{}.setup(setup).build(context_for(assets));
        app->run([&](const host::AppHandle& handle, host::RunEvent& event) {
            // Runs at the exit request, after the window has closed. Navigating the kept handle
            // must give the "is closed" error, and the label must no longer be found.
            if (std::holds_alternative<host::ExitRequested>(event)) {
                auto sent = kept->navigate(*url::parse("app://local/index.html"));
                say(sent ? "navigated a closed window" : sent.error().message);
                say(handle.get_window("w") ? "w still found" : "w no longer found");
            }
        });
    });
    EXPECT_TRUE(exited_with(run, 0)) << run.status << "\n" << run.stderr_text;
    EXPECT_TRUE(says_in_order(run.stderr_text, {"twin: a window labelled \"w\" already exists",
                                                "start background #102030"}));
    EXPECT_TRUE(says_in_order(run.stderr_text, {"worker found w", "navigation requested"}));
    // Another page gets the engine's default background back.
    EXPECT_TRUE(
        says_in_order(run.stderr_text,
                      {"committed app://local/second.html on the main thread, background #ffffff",
                       "the window \"w\" is closed", "w no longer found"}));
}

// Runs in the child: says each navigation the view is asked to follow to the
// second page, and closes the window once it has been asked `count` times.
void note_navigations(WebKitWebView* view, int count) {
    // A heap counter is handed to the handler as data and deleted by the destroy notify when the
    // handler is disconnected.
    g_signal_connect_data(
        view, "decide-policy",
        G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, gpointer data) -> gboolean {
            // Other decisions, such as responses and new windows, are left to the default.
            if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
                return FALSE;
            }
            auto* action = webkit_navigation_policy_decision_get_navigation_action(
                WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            std::string uri =
                webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            // Uses starts_with because the addresses carry a query such as "?n=3".
            if (uri.starts_with("app://local/second.html")) {
                say("asked " + uri);
                // Counts down. Once every expected navigation has been asked, the window closes
                // and the run ends.
                if (--*static_cast<int*>(data) == 0) {
                    close_all_windows_later();
                }
            }
            // Returning FALSE lets the default handling go on, so each navigation still loads.
            return FALSE;
        }),
        new int{count}, [](gpointer data, GClosure*) { delete static_cast<int*>(data); },
        GConnectFlags{});
}

// A worker asks for 100 navigations without waiting. Every one must reach the view, in order, with
// none merged or dropped.
TEST(Window, NavigationsAskedWithoutPauseFromAWorkerAreEachLoadedInTheirOrder) {
    std::vector<std::string> asked;
    for (int i = 0; i < 50; ++i) {
        const auto address = "app://local/second.html?n=" + std::to_string(i);
        // The same address twice in a row: the second is a reload and must still be asked.
        asked.insert(asked.end(), {address, address});  // the second one reloads
    }
    auto run = run_in_child([&] {
        MadeAssets assets{test_pages()};
        auto setup = [&](host::Application& app) -> std::expected<void, host::Error> {
            auto window = host::WindowBuilder{app, "w", "index.html"}.title("Un").build();
            if (!window) {
                return std::unexpected(window.error());
            }
            // The window closes after asked.size() requests, 100 here.
            note_navigations(view_of(window_titled("Un")), static_cast<int>(asked.size()));
            app.handle().runtime().spawn(
                [handle = app.handle(), &asked] {
                    auto found = handle.get_window("w");
                    for (const auto& address : asked) {
                        if (auto sent = found->navigate(*url::parse(address)); !sent) {
                            say(sent.error().message);
                        }
                    }
                },
                host::TaskLength::open_ended);
            return {};
        };
        auto app = host::Builder{}.setup(setup).build(context_for(assets));
        app->run([](const host::AppHandle&, host::RunEvent&) {});
    });
    EXPECT_TRUE(exited_with(run, 0)) << run.status << "\n" << run.stderr_text;
    std::vector<std::string> followed;
    std::istringstream lines{run.stderr_text};
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("asked ")) {
            // Strips "asked ", six characters, leaving the address.
            followed.push_back(line.substr(6));
        }
    }
    // Vectors compare order too, so any drop, duplicate or swap fails.
    EXPECT_EQ(followed, asked) << run.stderr_text;
}

// Runs in the child: checks the page served, then asks for pages that are not there.
void check_serving(WebKitWebView* view) {
    // The first load must succeed. After it comes a chain: missing.html fails, then a page of
    // another host fails, then the windows close.
    g_signal_connect(
        view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer) {
            // Only the first page's load: a failed one finishes too.
            static bool checked = false;
            // checked is static, shared by every view in the process. Each child has one view
            // under check, so this check runs once per run.
            if (event != WEBKIT_LOAD_FINISHED || checked) {
                return;
            }
            checked = true;
            WebKitWebResource* page = webkit_web_view_get_main_resource(v);
            WebKitURIResponse* response = webkit_web_resource_get_response(page);
            SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
            // The headers can be null, and null counts as "without".
            say(std::string{"served as "} + webkit_uri_response_get_mime_type(response) + ", " +
                (headers != nullptr &&
                         soup_message_headers_get_one(headers, "Content-Security-Policy") != nullptr
                     ? "with"
                     : "without") +
                " a content-security policy");
            // Reads the served body asynchronously. The view is passed as data so the callback can
            // start the next load.
            webkit_web_resource_get_data(
                page, nullptr,
                +[](GObject* source, GAsyncResult* result, gpointer data) {
                    gsize size = 0;
                    guchar* bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source),
                                                                        result, &size, nullptr);
                    std::string body{reinterpret_cast<char*>(bytes), size};
                    // The body has been copied into a std::string, so the buffer is freed at once.
                    g_free(bytes);
                    say(body == first_page ? "served exactly as stored" : "served: " + body);
                    // A path absent from the pages, which must fail.
                    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(data), "app://local/missing.html");
                },
                v);
        }),
        nullptr);
    g_signal_connect(view, "load-failed",
                     G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent, const char* uri,
                                    GError* error, gpointer) {
                         say(std::string{"failed "} + uri + ": " + error->message);
                         // The failure of missing.html leads on to another host of the same
                         // scheme; any other failure ends the run.
                         if (std::string{uri} == "app://local/missing.html") {
                             // Once this failure is over: another host of the scheme.
                             g_idle_add(
                                 +[](gpointer target) {
                                     // Loaded from an idle callback, after the current failure's
                                     // handling has returned.
                                     webkit_web_view_load_uri(WEBKIT_WEB_VIEW(target),
                                                              "app://autre/index.html");
                                     return G_SOURCE_REMOVE;
                                 },
                                 v);
                         } else {
                             close_all_windows_later();
                         }
                         // Returning TRUE marks the failure handled, so WebKit shows no error page
                         // of its own.
                         return TRUE;
                     }),
                     nullptr);
}

// index.html must be served as text/html, without a content-security policy and exactly as stored.
// Both a missing path and another host must be refused, with the address named in the error.
TEST(AppScheme, ServesTheStoredPagesAndNothingElse) {
    auto run = run_in_child([] {
        MadeAssets assets{test_pages()};
        auto setup = [](host::Application& app) -> std::expected<void, host::Error> {
            auto window = host::WindowBuilder{app, "s", "index.html"}.title("S").build();
            if (window) {
                check_serving(view_of(window_titled("S")));
            }
            return succeeded(window);
        };
        auto app = host::Builder{}.setup(setup).build(context_for(assets));
        app->run([](const host::AppHandle&, host::RunEvent&) {});
    });
    EXPECT_TRUE(exited_with(run, 0)) << run.status << "\n" << run.stderr_text;
    EXPECT_TRUE(says_in_order(
        run.stderr_text,
        {"served as text/html, without a content-security policy", "served exactly as stored",
         "failed app://local/missing.html: no page at app://local/missing.html among the "
         "application's own pages",
         "failed app://autre/index.html: no page at app://autre/index.html among the "
         "application's own pages"}));
}

}  // namespace
