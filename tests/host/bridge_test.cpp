// The bridge with the real engine: pages of the host's own call a family of
// the test's through the bridge object, under a policy of the test's, and
// the family calls the pages back. Each test runs the host in a child
// process, since a running host ends its process; the family writes what
// it learns on standard error, which the test reads.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child_run.h"
#include "host/builder.h"
#include "host/command.h"
#include "host/detail/bridge_request.h"
#include "host/diagnostics.h"
#include "host/policy.h"
#include "host/script_api.h"
#include "host/window.h"
#include "made_assets.h"

namespace {

using Json = nlohmann::json;
using namespace std::string_literals;

// Writes one whole line to standard error, which the parent reads after the child ends.
void say(const std::string& line) {
    host::write_stderr(line + "\n");
}

// Closing is deferred to an idle callback, so the handler that calls this returns its answer
// before any window goes.
void quit_later() {
    g_idle_add(
        [](gpointer) {
            // The list holds the windows without owning them, so g_list_free releases only the
            // list itself.
            GList* windows = gtk_window_list_toplevels();
            for (GList* item = windows; item != nullptr; item = item->next) {
                gtk_window_close(GTK_WINDOW(item->data));
            }
            g_list_free(windows);
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

// What pages use to call and to report: the family's "report" says the
// value on standard error, after "report ", and closes the windows.
const std::string helpers = R"(<script>
async function attempt(name, args) {
  try {
    return {ok: await window.__hote__.core.invoke(name, args || {})};
  } catch (error) {
    return {error: error.message, type: error.constructor.name};
  }
}
</script>)";

std::string page(const std::string& script) {
    return "<!doctype html><html><head><meta charset=utf-8>" + helpers + "<script>" + script +
           "</script></head><body></body></html>";
}

// The test's family, "test". Its operations answer at once, later from
// another thread, never, by throwing (on the main thread or on a worker, a
// std::exception or not), and by calling the page back (once, or with one
// value for each callback named); "count" counts its calls.
struct Kept {
    // Guards every other field. The handlers, on_page_gone and on_crash all take it before
    // touching them, since some of them run on other threads.
    std::mutex mutex;
    // Set by "keep" to callback id 1 of the page that called it. "after" dereferences it, so
    // "keep" has to come first.
    std::optional<host::PageCallback> callback;
    // Page ids reported by on_page_gone, in the order they were gone.
    std::vector<std::uint64_t> gone;
    int counted = 0;
    // Counts calls to "load", so that a page loaded again can tell it is not on its first load.
    int loads = 0;
    // One [reason, reloaded] pair for each crash seen by the window's on_crash.
    Json crashes = Json::array();
};

// Kills the engine's web processes among this process's descendants.
void end_web_processes() {
    // Maps each parent pid to its children, built from every numeric entry of /proc.
    std::map<pid_t, std::vector<pid_t>> children;
    for (const auto& entry : std::filesystem::directory_iterator{"/proc"}) {
        auto pid_text = entry.path().filename().string();
        if (!std::ranges::all_of(pid_text, [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        std::ifstream stat{entry.path() / "stat"};
        std::string text{std::istreambuf_iterator<char>{stat}, {}};
        // The name in parentheses can itself contain ')', so the last one is taken. For "123 (a)
        // b) S 45 ..." the fields after ") " are "S 45 ...", giving the state 'S' and the parent
        // 45.
        auto after_name = text.rfind(')');
        if (after_name == std::string::npos) {
            continue;
        }
        std::istringstream fields{text.substr(after_name + 2)};
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        children[parent].push_back(static_cast<pid_t>(std::stoi(pid_text)));
    }
    // Walks all descendants of this process, depth first, not only its direct children.
    std::vector<pid_t> todo = children[getpid()];
    while (!todo.empty()) {
        auto pid = todo.back();
        todo.pop_back();
        std::ifstream comm{"/proc/" + std::to_string(pid) + "/comm"};
        std::string name;
        std::getline(comm, name);
        // comm holds at most 15 characters, so the engine's longer process name is matched by its
        // cut prefix.
        if (name.starts_with("WebKitWebProces")) {
            kill(pid, SIGKILL);
        }
        // Descends even below processes that were not killed, so web processes under helper
        // processes are reached too.
        todo.insert(todo.end(), children[pid].begin(), children[pid].end());
    }
}

host::CommandFamily test_family(const std::shared_ptr<Kept>& kept) {
    host::CommandFamily family{"test"};
    // echo answers at once with the arguments exactly as received, which is what the round-trip
    // checks compare.
    family.add("echo", host::immediate([](const host::Invocation& call) { return call.args; }))
        .add("later",
             [](host::Invocation call, host::Reply reply) {
                 // The reply moves into a worker task and resolves 20 ms later, after the handler
                 // has returned.
                 call.app.runtime().spawn(
                     [reply = std::move(reply)]() mutable {
                         std::this_thread::sleep_for(std::chrono::milliseconds{20});
                         std::move(reply).resolve("later");
                     },
                     host::TaskLength::brief);
             })
        .add("never", [](host::Invocation, host::Reply) {})
        .add("throws",
             [](host::Invocation, host::Reply) -> void {
                 throw std::runtime_error("the arguments were wrong");
             })
        .add("throws_other", [](host::Invocation, host::Reply) -> void { throw 42; })
        .add("throws_later",
             [](host::Invocation call, host::Reply reply) {
                 call.app.runtime().spawn(
                     [reply = std::move(reply)]() mutable {
                         // guard turns an exception on the worker into a failed call, and the
                         // failure names the exception type and its text.
                         reply.guard([] { throw std::length_error("vector::reserve"); });
                     },
                     host::TaskLength::brief);
             })
        .add("subscribe",
             [](host::Invocation call, host::Reply reply) {
                 // The page passes the id of a callback it registered. The three values are sent
                 // from a worker, and the call resolves null without waiting for them.
                 auto callback = call.callback(call.args["callback"].get<std::uint64_t>());
                 // From a thread of its own, as a child's output would come.
                 call.app.runtime().spawn(
                     [callback] {
                         for (int value : {1, 2, 3}) {
                             callback.send(Json{{"value", value}});
                         }
                     },
                     host::TaskLength::brief);
                 std::move(reply).resolve(nullptr);
             })
        .add("keep", host::immediate([kept](const host::Invocation& call) -> Json {
                 std::lock_guard lock{kept->mutex};
                 kept->callback = call.callback(1);
                 return nullptr;
             }))
        .add("after", host::immediate([kept](const host::Invocation& call) -> Json {
                 std::lock_guard lock{kept->mutex};
                 // Page id where "keep" ran, page id of this call, whether a send on the kept
                 // callback still reached a page, the pages gone, and the crashes.
                 return Json{{"kept page", kept->callback->page()},
                             {"this page", call.caller.page},
                             {"sent", kept->callback->send(1)},
                             {"gone", kept->gone},
                             {"crashes", kept->crashes}};
             }))
        .add("send", host::immediate([](const host::Invocation& call) -> Json {
                 for (const auto& id : call.args["callbacks"]) {
                     // Sends true to each listed callback id. The frame tests use it to find out
                     // which frames still hear their callbacks.
                     call.callback(id.get<std::uint64_t>()).send(true);
                 }
                 return nullptr;
             }))
        .add("load", host::immediate([kept](const host::Invocation&) -> Json {
                 std::lock_guard lock{kept->mutex};
                 return ++kept->loads;
             }))
        .add("end_process", host::immediate([](const host::Invocation&) -> Json {
                 // Kills the web processes so the window's page crashes; the call may never be
                 // answered.
                 end_web_processes();
                 return nullptr;
             }))
        .add("count", host::immediate([kept](const host::Invocation&) -> Json {
                 std::lock_guard lock{kept->mutex};
                 return ++kept->counted;
             }))
        .add("report", host::immediate([](const host::Invocation& call) -> Json {
                 // Puts "report " and the arguments on one line. run_pages parses that line and
                 // treats it as the test's result.
                 say("report " + call.args.dump());
                 quit_later();
                 return nullptr;
             }))
        .on_page_gone([kept](const host::Caller& page) {
            std::lock_guard lock{kept->mutex};
            kept->gone.push_back(page.page);
        });
    return family;
}

// Registers family "test". Each call of commands builds a new family, and every copy shares the
// one Kept.
class TestPlugin : public host::Plugin {
  public:
    explicit TestPlugin(std::shared_ptr<Kept> kept) : kept_{std::move(kept)} {}
    std::string_view name() const override { return "test"; }
    std::expected<void, host::Error> initialise(host::Application&) override { return {}; }
    std::optional<host::CommandFamily> commands() override { return test_family(kept_); }

  private:
    std::shared_ptr<Kept> kept_;
};

// Every operation of "test" (but "refused") and "absent|x" are granted to
// the local pages of the window "principale"; "report" to every window.
host::Policy test_policy() {
    // "missing" is granted but has no handler, so its call reaches dispatch and fails with
    // "Command missing not found". "refused" is left out of the default set.
    std::vector<std::string> operations = {"echo",         "later",        "never",     "throws",
                                           "throws_other", "throws_later", "subscribe", "keep",
                                           "after",        "send",         "load",      "count",
                                           "end_process",  "report",       "missing",   "refused"};
    host::FamilyPermissions test{"test", {}, {}};
    for (const auto& operation : operations) {
        // Each operation gets its own permission, "allow-<operation>".
        test.permissions.push_back({"allow-" + operation, {operation}, {}});
        if (operation != "refused") {
            test.default_set.push_back("allow-" + operation);
        }
    }
    // Family "absent" is in the catalogue but no plugin provides it. "plugin:absent|x" therefore
    // passes the policy and fails with "plugin absent not found".
    host::PermissionCatalogue catalogue = {test, {"absent", {{"allow-x", {"x"}, {}}}, {}}};
    // The main grant covers only the window "principale" and local pages, with the test default
    // set and absent:allow-x.
    auto main = host::resolve(catalogue, {.windows = {"principale"},
                                          .webviews = {},
                                          .local_pages = true,
                                          .remote_origins = {},
                                          .permissions = {"test:default", "absent:allow-x"}});
    // Every window label gets test:allow-report, so a page of another window can still report what
    // it was refused.
    auto every = host::resolve(catalogue, {.windows = {"*"},
                                           .webviews = {},
                                           .local_pages = true,
                                           .remote_origins = {},
                                           .permissions = {"test:allow-report"}});
    // Without a policy the child could not report; aborting gives a failing exit status that
    // run_pages shows with the child's output.
    if (!main || !every) {
        say("the test's policy does not resolve");
        std::abort();
    }
    // The two grants merge per name, with the "every" entries appended to the main ones.
    for (auto& [name, entries] : *every) {
        auto& merged = (*main)[name];
        merged.insert(merged.end(), entries.begin(), entries.end());
    }
    return {std::move(catalogue), std::move(*main)};
}

// Runs the host on these pages with one window, and gives the report it said.
std::optional<Json> run_pages(std::vector<Page> pages, std::string label,
                              std::string* stderr_text = nullptr) {
    // The host runs in a child process, since a running host ends its process. Only the exit
    // status and standard error come back.
    auto run = run_in_child([&] {
        auto kept = std::make_shared<Kept>();
        MadeAssets assets{pages};
        host::AppContext context;
        context.settings.product_name = "Essai";
        context.settings.version = "1.0.0";
        context.settings.identifier = "org.example.essai";
        context.settings.global_bridge = true;
        // The table points into assets, which lives until the child's lambda returns, after run.
        context.assets = assets.table();
        context.bridge_scripts = {host::script_api()};
        context.policy = test_policy();
        auto app =
            host::Builder{}
                .plugin(std::make_unique<TestPlugin>(kept))
                .setup([&](host::Application& application) -> std::expected<void, host::Error> {
                    auto window =
                        host::WindowBuilder{application, label, "index.html"}
                            .on_crash([kept](const host::Webview&, const host::PageCrash& crash) {
                                std::lock_guard lock{kept->mutex};
                                kept->crashes.push_back(
                                    {crash.reason, crash.after == host::AfterCrash::reloaded});
                            })
                            .build();
                    if (!window) {
                        return std::unexpected(window.error());
                    }
                    return {};
                })
                .build(std::move(context));
        // A failed build puts its message on standard error and returns without a report, so the
        // parent fails the test with that text.
        if (!app) {
            say(app.error().message);
            return;
        }
        app->run([](const host::AppHandle&, host::RunEvent&) {});
    });
    if (stderr_text != nullptr) {
        *stderr_text = run.stderr_text;
    }
    // A run counts only if it exited with status 0 and said a report.
    auto at = run.stderr_text.find("report ");
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0 || at == std::string::npos) {
        ADD_FAILURE() << "status " << run.status << ":\n" << run.stderr_text;
        return std::nullopt;
    }
    auto end = run.stderr_text.find('\n', at);
    // "report " is 7 characters. With "report {...}\n" at position at, the JSON runs from at + 7
    // up to the newline. With no newline, end is npos and substr takes the rest.
    return Json::parse(run.stderr_text.substr(at + 7, end - at - 7));
}

// The shape attempt gives for a call the policy refuses, with this exact text.
Json refused(const std::string& name) {
    return {{"error", "Command " + name + " not allowed by ACL"}, {"type", "Error"}};
}

// The shape attempt gives when the promise rejects with an Error carrying this text.
Json failed(const std::string& text) {
    return {{"error", text}, {"type", "Error"}};
}

TEST(Bridge, ALocalPageGetsEachAnswerOrTheTextOfEachFailure) {
    auto report = run_pages({{"/index.html", page(R"(
(async () => {
  const results = {};
  results.echo = await attempt("plugin:test|echo", {list: [1, "é", null], nested: {a: true}});
  results.later = await attempt("plugin:test|later");
  results.never = await attempt("plugin:test|never");
  results.throws = await attempt("plugin:test|throws");
  results.throwsOther = await attempt("plugin:test|throws_other");
  results.throwsLater = await attempt("plugin:test|throws_later");
  results.refused = await attempt("plugin:test|refused");
  results.missing = await attempt("plugin:test|missing");
  results.absent = await attempt("plugin:absent|x");
  results.bare = await attempt("echo");
  results.unnamed = await attempt(123);
  results.text = await attempt("plugin:test|echo", {text: "\"\\\n\u0000\u2028😀"});
  // Half of a surrogate pair is no text the host can read.
  results.halfPair = await attempt("plugin:test|echo", {text: "😀".slice(0, 1)});
  const rgba = Array.from({length: 262144}, (_, i) => i & 255);
  const large = await attempt("plugin:test|echo", {rgba});
  results.large = large.ok !== undefined && large.ok.rgba.length === rgba.length &&
                  large.ok.rgba.every((value, i) => value === rgba[i]);
  results.values = await new Promise((resolve) => {
    const got = [];
    const id = window.__hote__.core.callback((value) => {
      got.push(value);
      if (got.length === 3) {
        resolve(got);
      }
    });
    window.__hote__.core.invoke("plugin:test|subscribe", {callback: id});
  });
  window.__hote__.core.invoke("plugin:test|report", results);
})();)")}},
                            "principale");
    ASSERT_TRUE(report);
    EXPECT_EQ((*report)["echo"],
              (Json{{"ok", {{"list", {1, "é", nullptr}}, {"nested", {{"a", true}}}}}}));
    EXPECT_EQ((*report)["later"], (Json{{"ok", "later"}}));
    // never's reply is dropped unresolved, yet the page still gets a failure naming the command.
    EXPECT_EQ((*report)["never"], failed("Command plugin:test|never gave no answer"));
    // An exception ends no thread, and so not the program: the call is refused.
    EXPECT_EQ((*report)["throws"],
              failed("Command plugin:test|throws failed: std::runtime_error: the arguments "
                     "were wrong"));
    EXPECT_EQ((*report)["throwsOther"], failed("Command plugin:test|throws_other failed: int"));
    EXPECT_EQ(
        (*report)["throwsLater"],
        failed("Command plugin:test|throws_later failed: std::length_error: vector::reserve"));
    EXPECT_EQ((*report)["refused"], refused("plugin:test|refused"));
    EXPECT_EQ((*report)["missing"], failed("Command missing not found"));
    EXPECT_EQ((*report)["absent"], failed("plugin absent not found"));
    EXPECT_EQ((*report)["bare"], failed("Command echo not found"));
    EXPECT_EQ((*report)["unnamed"], failed("a call's name must be a string"));
    // The quote, backslash, newline, NUL, U+2028 and emoji survive both directions unchanged.
    EXPECT_EQ((*report)["text"], (Json{{"ok", {{"text", "\"\\\n\0\u2028😀"s}}}}));
    // A lone surrogate half makes the whole request malformed, and the page gets that refusal as
    // its answer.
    EXPECT_EQ((*report)["halfPair"], failed("the bridge got a malformed call"));
    // All 262144 values of the large array came back, each equal to the one sent.
    EXPECT_EQ((*report)["large"], true);
    // The three values sent from the worker arrive in the order they were sent.
    EXPECT_EQ((*report)["values"], (Json{{{"value", 1}}, {{"value", 2}}, {{"value", 3}}}));
}

// Whatever a page sends, its promise settles: arguments that are no JSON,
// nesting or a length past the host's bounds, a request cut short; long and
// short calls are carried out in the order they were made, and thousands at
// once are all answered.
TEST(Bridge, EveryRequestGetsAnAnswerAndTheHostIsUnaffected) {
    // The host's bounds go into the script, so the page's sizes follow the constants.
    const std::string bounds = "const LARGEST = " + std::to_string(host::largest_request) +
                               ", DEEPEST = " + std::to_string(host::deepest_request) + ";";
    auto report = run_pages({{"/index.html", page(bounds + R"(
(async () => {
  const invoke = window.__hote__.core.invoke;
  const results = {};
  const cyclic = {};
  cyclic.self = cyclic;
  results.cyclic = await attempt("plugin:test|echo", {cyclic});
  results.bigint = await attempt("plugin:test|echo", {n: 1n});
  const nest = (levels) => {
    let value = 1;
    for (let i = 0; i < levels; i++) {
      value = [value];
    }
    return value;
  };
  // The request and its arguments are two levels.
  const fits = nest(DEEPEST - 2);
  results.fits = JSON.stringify((await attempt("plugin:test|echo", {fits})).ok) ===
                 JSON.stringify({fits});
  results.deeper = await attempt("plugin:test|echo", {deeper: nest(DEEPEST - 1)});
  results.deep = await attempt("plugin:test|echo", {deep: nest(40000)});
  results.tooLong = await attempt("plugin:test|echo", {text: "x".repeat(LARGEST)});
  const longest = "y".repeat(LARGEST - 1000);
  results.longest = (await attempt("plugin:test|echo", {text: longest})).ok.text === longest;
  // Texts longer than a piece cross in pieces, never cut inside a character
  // (four bytes of UTF-8, two halves of a pair), wherever the edges fall.
  results.pieces = [];
  for (const lead of ["", "a", "ab", "abc"]) {
    const text = lead + "\u{1F600}\u00e9".repeat(400000);
    results.pieces.push((await attempt("plugin:test|echo", {text})).ok?.text === text);
  }
  // A request written by hand and cut short is answered by its id.
  results.cut = await new Promise((resolve) => {
    document.addEventListener("__hote__:answer", (event) => resolve(JSON.parse(event.detail)),
                              {once: true});
    document.dispatchEvent(new CustomEvent("__hote__:request",
                                           {detail: '{"id":77,"name":"plugin:test|ec'}));
  });
  // Counted in the order they are carried out: the long one is read on a
  // worker and sent in parts, the short one read at once.
  results.order = await Promise.all([
    invoke("plugin:test|count", {text: "z".repeat(3 << 20)}),
    invoke("plugin:test|count", {}),
  ]);
  const many = await Promise.all(
      Array.from({length: 3000}, (_, i) => invoke("plugin:test|echo", {i})));
  results.many = many.every((answer, i) => answer.i === i);
  results.after = await attempt("plugin:test|echo", {still: true});
  invoke("plugin:test|report", results);
})();)")}},
                            "principale");
    ASSERT_TRUE(report);
    auto error_of = [&](const char* name) {
        return (*report)[name].value("error", std::string{"(answered)"});
    };
    for (const char* name : {"cyclic", "bigint"}) {
        // The cyclic object and the BigInt both fail to serialise on the page, before anything is
        // sent. Only the text's prefix is fixed, since the rest is the engine's own message.
        EXPECT_TRUE(error_of(name).starts_with("the call plugin:test|echo cannot be sent: "))
            << error_of(name);
    }
    EXPECT_EQ((*report)["fits"], true);
    const std::string deep = "a call may nest arrays and objects " +
                             std::to_string(host::deepest_request) + " levels deep at most";
    EXPECT_EQ((*report)["deeper"], failed(deep));
    EXPECT_EQ((*report)["deep"], failed(deep));
    // The count of characters after the prefix depends on the request's encoding, so only the
    // prefix is compared.
    EXPECT_TRUE(error_of("tooLong").starts_with("a call may carry " +
                                                std::to_string(host::largest_request) +
                                                " characters at most; this one carries "))
        << error_of("tooLong");
    EXPECT_EQ((*report)["longest"], true);
    EXPECT_EQ((*report)["pieces"], Json::array({true, true, true, true}));
    // The request cut short by hand is answered by its id, 77, through the answer event.
    EXPECT_EQ((*report)["cut"], (Json{{"id", 77}, {"error", "the bridge got a malformed call"}}));
    // The long count call was made first and is counted first, although it is read on a worker.
    EXPECT_EQ((*report)["order"], Json::array({1, 2}));
    EXPECT_EQ((*report)["many"], true);
    EXPECT_EQ((*report)["after"], (Json{{"ok", {{"still", true}}}}));
}

TEST(Bridge, APageOfAnotherWindowIsRefusedWhatOnlyTheMainWindowIsGranted) {
    const std::string script = R"(
(async () => {
  window.__hote__.core.invoke("plugin:test|report", {echo: await attempt("plugin:test|echo")});
})();)";
    // "autre" gets only the grant for every window, so echo is refused there, and the same page
    // under "principale" gets its empty arguments back.
    auto other = run_pages({{"/index.html", page(script)}}, "autre");
    ASSERT_TRUE(other);
    EXPECT_EQ((*other)["echo"], refused("plugin:test|echo"));
    auto main = run_pages({{"/index.html", page(script)}}, "principale");
    ASSERT_TRUE(main);
    EXPECT_EQ((*main)["echo"], (Json{{"ok", Json::object()}}));
}

TEST(Bridge, WhatIsSentToAPageThatHasGoneIsDroppedAndItsFamiliesAreTold) {
    auto report = run_pages({{"/index.html", page(R"(
(async () => {
  await window.__hote__.core.invoke("plugin:test|keep");
  location.assign("second.html");
})();)")},
                             {"/second.html", page(R"(
(async () => {
  window.__hote__.core.invoke("plugin:test|report", await window.__hote__.core.invoke("plugin:test|after"));
})();)")}},
                            "principale");
    ASSERT_TRUE(report);
    // The page that called "keep" has a nonzero id. After navigation the calling page has another
    // id, the send on the kept callback reaches nothing, and exactly that first page is reported
    // gone.
    auto kept = (*report)["kept page"].get<std::uint64_t>();
    EXPECT_NE(kept, 0U);
    EXPECT_NE((*report)["this page"].get<std::uint64_t>(), kept);
    EXPECT_EQ((*report)["sent"], false);
    EXPECT_EQ((*report)["gone"], Json::array({kept}));
}

TEST(Bridge, APageWhoseProcessEndsIsLoadedAgainAndItsFamiliesAreTold) {
    auto report = run_pages({{"/index.html", page(R"(
(async () => {
  const invoke = window.__hote__.core.invoke;
  if (await invoke("plugin:test|load") === 1) {
    await invoke("plugin:test|keep");
    invoke("plugin:test|end_process");
  } else {
    invoke("plugin:test|report", await invoke("plugin:test|after"));
  }
})();)")}},
                            "principale");
    ASSERT_TRUE(report);
    auto kept = (*report)["kept page"].get<std::uint64_t>();
    // The reloaded page is a new page. load gave it 2, so it took the reporting branch.
    EXPECT_NE((*report)["this page"].get<std::uint64_t>(), kept);
    EXPECT_EQ((*report)["sent"], false);
    EXPECT_EQ((*report)["gone"], Json::array({kept}));
    // Exactly one crash, whose reason is "crashed", and after which the page was reloaded.
    EXPECT_EQ((*report)["crashes"], Json::array({Json::array({"crashed", true})}));
}

// Frames of the page's own origin, each with a callback that notes its
// frame's name in the page around it.
const Page frame_script{"/frame.js", R"(
(() => {
  const name = window.name;
  const log = parent.ran;
  parent.registered(name, window.__hote__.core.callback(() => log.push(name)));
})();)",
                        "text/javascript"};
// The file frame loads frame.js from the page's own origin. The srcdoc frames run the same script
// and share that origin too.
const Page frame_page{"/frame.html", "<!doctype html><script src=/frame.js></script>"};

// Makes the frames and gives a promise of them all having a callback.
const std::string make_frames = R"(
window.ran = [];
const ids = {};
const frames = {};
function makeFrames(names) {
  return new Promise((resolve) => {
    window.registered = (name, id) => {
      ids[name] = id;
      if (names.every((each) => each in ids)) {
        resolve();
      }
    };
    for (const name of names) {
      const frame = document.createElement("iframe");
      frame.name = name;
      if (name.startsWith("srcdoc")) {
        frame.srcdoc = "<script src=/frame.js><\/script>";
      } else {
        frame.src = "/frame.html";
      }
      frames[name] = frame;
      document.documentElement.appendChild(frame);
    }
  });
}
// Sends a value to the callbacks of these frames, then to the page's own,
// and gives the names of the frames whose callbacks ran.
async function sendToFrames(names) {
  const delivered = new Promise((resolve) => {
    ids.page = window.__hote__.core.callback(resolve);
  });
  await window.__hote__.core.invoke("plugin:test|send",
                                    {callbacks: [...names.map((name) => ids[name]), ids.page]});
  await delivered;
  // The other frames' listeners of the same delivery run before any task.
  await new Promise((resolve) => setTimeout(resolve, 0));
  return window.ran.sort();
}
)";

TEST(Bridge, AFrameOfThePagesOwnOriginThatWasRemovedOrNavigatedHearsNothingMore) {
    auto report = run_pages({{"/index.html", page(make_frames + R"(
(async () => {
  const names = ["srcdoc-a", "srcdoc-b", "file", "moved", "kept"];
  await makeFrames(names);
  for (const name of ["srcdoc-a", "srcdoc-b", "file"]) {
    frames[name].remove();
  }
  await new Promise((resolve) => {
    window.arrived = resolve;
    frames.moved.src = "/moved.html";
  });
  window.__hote__.core.invoke("plugin:test|report", {ran: await sendToFrames(names)});
})();)")},
                             frame_script,
                             frame_page,
                             {"/moved.html", "<!doctype html><script>parent.arrived()</script>"}},
                            "principale");
    ASSERT_TRUE(report);
    // The three removed frames and the navigated one hear nothing; only "kept" runs its callback.
    EXPECT_EQ((*report)["ran"], Json::array({"kept"}));
}

TEST(Bridge, AFrameOfAPageKeptForGoingBackHearsItsValuesAfterTheReturn) {
    auto report = run_pages(
        {{"/index.html", page(make_frames + R"(
if (sessionStorage.getItem("left") === null) {
  window.addEventListener("pageshow", async (event) => {
    if (event.persisted) {
      window.__hote__.core.invoke("plugin:test|report", {ran: await sendToFrames(["kept"])});
    }
  });
  // Only a page that has finished loading is kept for going back: one that
  // leaves earlier is replaced. It calls the host before it leaves, so that
  // the host has heard from it before the return.
  const loaded = new Promise((resolve) => window.addEventListener("load", resolve));
  Promise.all([makeFrames(["kept"]), loaded, window.__hote__.core.invoke("plugin:test|echo")])
      .then(() => setTimeout(() => {
        sessionStorage.setItem("left", "yes");
        location.assign("/away.html");
      }, 0));
} else {
  window.__hote__.core.invoke("plugin:test|report", {ran: "the page was loaded again"});
})")},
         frame_script,
         frame_page,
         {"/away.html",
          "<!doctype html><script>onload = () => setTimeout(() => history.back(), 0)</script>"}},
        "principale");
    ASSERT_TRUE(report);
    // A page restored for going back keeps its frame's callback. Had it been loaded again, "ran"
    // would be the text string and this would fail.
    EXPECT_EQ((*report)["ran"], Json::array({"kept"}));
}

}  // namespace
