// The app, path and event families, called as the bridge calls them.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "families_harness.h"

namespace {

// `what` is both the key the body stores its answer under and the label printed when the answer
// differs.
struct Case {
    const char* what;
    Json answer;  // {"ok": value} or {"error": text}
};

// Each case's call is made in the host; `calls` names them by `what`.
void expect_answers(const FamiliesRun& run, std::initializer_list<Case> cases) {
    // `answers` is null when the child wrote no result line, so this stops the test before any key
    // is looked up.
    ASSERT_TRUE(run.answers.is_object());
    for (const auto& c : cases) {
        EXPECT_EQ(run.answers[c.what], c.answer) << c.what << " in " << run.answers.dump();
    }
}

// Wraps a value in the same {"ok": ...} shape that Families::call returns for a success.
Json ok(Json value) {
    return {{"ok", std::move(value)}};
}

// Wraps a text in the {"error": ...} shape of a failed call.
Json error(const std::string& text) {
    return {{"error", text}};
}

// An unset variable reads as "", so expectations can be built by concatenation.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The name, version and identifier are the ones the harness's context_for sets; bundle_type
// answers null. Registering an event the application never sends, or removing an id never handed
// out, is an error naming what is wrong.
TEST(AppFamily, AnswersFromTheApplicationContext) {
    auto run = with_window([](Families& families) {
        Json answers;
        for (const char* operation : {"name", "version", "identifier", "host_version",
                                      "bundle_type", "supports_multiple_windows"}) {
            answers[operation] = families.call("app", operation);
        }
        answers["unknown event"] =
            families.call("app", "register_listener", {{"event", "backButton"}, {"handler", 1}});
        answers["no such listener"] =
            families.call("app", "remove_listener", {{"event", "themeChanged"}, {"id", 99}});
        return answers;
    });
    expect_answers(
        run, {{"name", ok("TAVRO")},
              {"version", ok("1.6.98")},
              {"identifier", ok("org.example.essai")},
              {"host_version", ok("1.0.0")},
              {"bundle_type", ok(nullptr)},
              {"supports_multiple_windows", ok(true)},
              {"unknown event",
               error("the application sends no event \"backButton\"; it sends \"themeChanged\"")},
              {"no such listener", error("this page has no listener 99 of \"themeChanged\"")}});
}

// Only a change between light and dark is sent: renaming a light theme or a dark one sends
// nothing, and setting both properties in one g_object_set yields one message. After the listener
// is removed, turning dark again sends nothing.
TEST(AppFamily, TellsListenersWhenTheThemeTurnsDarkUntilTheyAreRemoved) {
    auto run = with_window([](Families& families) {
        auto id = families.call("app", "register_listener",
                                {{"event", "themeChanged"}, {"handler", 7}})["ok"];
        GtkSettings* settings = gtk_settings_get_default();
        Json answers;
        answers["id"] = id;
        // Another light theme is no change, nor is another dark one.
        g_object_set(settings, "gtk-theme-name", "Craie", nullptr);
        // Each sent_to_page takes what is queued so far, so every read holds only what the step
        // just before it caused.
        answers["light renamed"] = families.sent_to_page();
        g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
        answers["theme"] = families.call("window", "theme");
        answers["sent"] = families.sent_to_page();
        g_object_set(settings, "gtk-theme-name", "Ardoise-dark", nullptr);
        answers["dark renamed"] = families.sent_to_page();
        // Both settings at once are one change.
        g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, "gtk-theme-name",
                     "Craie", nullptr);
        answers["both"] = families.sent_to_page();
        answers["removed"] =
            families.call("app", "remove_listener", {{"event", "themeChanged"}, {"id", id}});
        g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
        answers["sent after"] = families.sent_to_page();
        return answers;
    });
    auto id = run.answers["id"];
    // The expected queue: one pair of handler 7 and a themeChanged message with the id that
    // registration returned.
    auto sent = [&id](const char* theme) {
        return Json{{7, {{"event", "themeChanged"}, {"id", id}, {"payload", {{"theme", theme}}}}}};
    };
    expect_answers(run, {{"light renamed", Json::array()},
                         {"theme", ok("dark")},
                         {"sent", sent("dark")},
                         {"dark renamed", Json::array()},
                         {"both", sent("light")},
                         {"removed", ok(nullptr)},
                         {"sent after", Json::array()}});
}

// A case whose answer is null only needs some error, since its text is not pinned.
TEST(PathFamily, FollowsPosixRules) {
    struct PathCase {
        const char* operation;
        Json args;
        Json answer;
    };
    // Trailing slashes are ignored, "/" stays "/", and an `ext` equal to the whole name is not
    // removed; dirname collapses repeated slashes; extname has no dot and is empty for a dot file
    // or a dot in a folder name; an absolute part restarts join; normalize drops ".." above "/"
    // but keeps it on a relative path.
    const PathCase cases[] = {
        {"basename", {{"path", "/a/b/c.txt"}}, ok("c.txt")},
        {"basename", {{"path", "/a/b/"}}, ok("b")},
        {"basename", {{"path", "/"}}, ok("/")},
        {"basename", {{"path", "c.txt"}, {"ext", ".txt"}}, ok("c")},
        {"basename", {{"path", ".txt"}, {"ext", ".txt"}}, ok(".txt")},
        {"dirname", {{"path", "/a/b/c.txt"}}, ok("/a/b")},
        {"dirname", {{"path", "/a//b//"}}, ok("/a")},
        {"dirname", {{"path", "/a"}}, ok("/")},
        {"dirname", {{"path", "a"}}, ok(".")},
        {"extname", {{"path", "/a/b.tar.gz"}}, ok("gz")},
        {"extname", {{"path", "/a/.bashrc"}}, ok("")},
        {"extname", {{"path", "/a.d/b"}}, ok("")},
        {"is_absolute", {{"path", "/a"}}, ok(true)},
        {"is_absolute", {{"path", "a/b"}}, ok(false)},
        {"join", {{"paths", {"a", "b/", "c"}}}, ok("a/b/c")},
        {"join", {{"paths", {"a", "/b", "c"}}}, ok("/b/c")},
        {"join", {{"paths", {"a", ""}}}, ok("a/")},
        {"normalize", {{"path", "/a/./b/../../../c//d/"}}, ok("/c/d")},
        {"normalize", {{"path", "../a/../../b"}}, ok("../../b")},
        {"normalize", {{"path", "a/.."}}, ok(".")},
        {"resolve", {{"paths", {"/x", "y", "../z"}}}, ok("/x/z")},
        {"join", {{"paths", "a"}}, error("the argument \"paths\" must be an array of strings")},
        {"basename", Json::object(), error("the argument \"path\" is missing")},
        {"resolve_directory", {{"directory", "nowhere"}}, nullptr},
        {"resolve_directory",
         {{"directory", "appData"}, {"path", "../evil"}},
         error("the path \"../evil\" leads out of the appData directory")},
        {"resolve_directory",
         {{"directory", "appData"}, {"path", "/etc"}},
         error("the path \"/etc\" leads out of the appData directory")},
    };
    auto run = with_window([&](Families& families) {
        // Answers are pushed in case order, so answers[i] belongs to cases[i].
        Json answers = Json::array();
        for (const auto& c : cases) {
            answers.push_back(families.call("path", c.operation, c.args));
        }
        return answers;
    });
    ASSERT_TRUE(run.answers.is_array());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].answer.is_null()) {
            EXPECT_TRUE(run.answers[i].contains("error")) << run.answers[i];
            continue;
        }
        EXPECT_EQ(run.answers[i], cases[i].answer) << cases[i].operation << " " << cases[i].args;
    }
}

// Every folder is expected from the environment PrivateHome sets up, so the test holds on any
// machine.
TEST(PathFamily, ResolvesTheUsersAndTheApplicationsFolders) {
    auto run = with_window([](Families& families) {
        Json answers;
        for (const char* directory :
             {"home", "data", "localData", "config", "cache", "temp", "appData", "appConfig",
              "appCache", "appLog", "resource", "download"}) {
            answers[directory] =
                families.call("path", "resolve_directory", {{"directory", directory}});
        }
        answers["inside"] = families.call("path", "resolve_directory",
                                          {{"directory", "appData"}, {"path", "a/./b/../c"}});
        answers["cwd"] = families.call("path", "resolve", {{"paths", {"x"}}});
        return answers;
    });
    // PrivateHome points these at a folder of the test's own; no user-dirs.dirs there.
    auto home = env("HOME");
    // "resource" is the folder of the running test program, read through /proc/self/exe.
    auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    auto here = std::filesystem::current_path().string();
    // The application folders append the identifier from context_for to the user's folders.
    const auto app = "/org.example.essai";
    expect_answers(run, {{"home", ok(home)},
                         {"data", ok(env("XDG_DATA_HOME"))},
                         {"localData", ok(env("XDG_DATA_HOME"))},
                         {"config", ok(env("XDG_CONFIG_HOME"))},
                         {"cache", ok(env("XDG_CACHE_HOME"))},
                         {"temp", ok(env("TMPDIR").empty() ? "/tmp" : env("TMPDIR"))},
                         {"appData", ok(env("XDG_DATA_HOME") + app)},
                         {"appConfig", ok(env("XDG_CONFIG_HOME") + app)},
                         {"appCache", ok(env("XDG_CACHE_HOME") + app)},
                         {"appLog", ok(home + "/.local/state" + app)},
                         {"resource", ok(program)},
                         {"download", error("the user has no downloads folder (none is set in "
                                            "user-dirs.dirs)")},
                         {"inside", ok(env("XDG_DATA_HOME") + app + "/a/c")},
                         {"cwd", ok(here + "/x")}});
}

// Page `here` listens to "ping" and "other"; a second page emits. Emit to all and emit_to
// "principale" reach handler 11, emit_to "ailleurs" does not, and nothing reaches handler 12.
TEST(EventFamily, ReachesListenersOfTheEventInTheTargetedPagesOnly) {
    auto run = with_window([](Families& families) {
        auto here = families.page();
        Json answers;
        answers["listen"] = families.call("event", "listen", {{"event", "ping"}, {"handler", 11}});
        families.call("event", "listen", {{"event", "other"}, {"handler", 12}});
        // Another page of the same window emits.
        auto other = here + 1000;
        families.call("event", "emit", {{"event", "ping"}, {"payload", {{"n", 1}}}}, other);
        families.call("event", "emit_to",
                      {{"target", "principale"}, {"event", "ping"}, {"payload", 2}}, other);
        families.call("event", "emit_to",
                      {{"target", "ailleurs"}, {"event", "ping"}, {"payload", 3}}, other);
        answers["sent"] = families.sent_to_page();
        answers["bad name"] = families.call("event", "emit", {{"event", "a b"}});
        // A page that has gone has no listeners left.
        families.page_gone(here);
        families.call("event", "emit", {{"event", "ping"}, {"payload", 4}}, other);
        answers["after the page went"] = families.sent_to_page();
        return answers;
    });
    auto id = run.answers["listen"]["ok"];
    expect_answers(
        run,
        {{"sent",
          {{11, {{"event", "ping"}, {"id", id}, {"payload", {{"n", 1}}}}},
           {11, {{"event", "ping"}, {"id", id}, {"payload", 2}}}}},
         {"bad name",
          error("the event name \"a b\" must be letters, digits and - / : _ only, and not empty")},
         {"after the page went", Json::array()}});
}

// Both unlisten calls answer ok with null, the second for an id already gone.
TEST(EventFamily, UnlistenStopsDeliveryAndToleratesRepeats) {
    auto run = with_window([](Families& families) {
        auto id = families.call("event", "listen", {{"event", "ping"}, {"handler", 5}})["ok"];
        Json answers;
        answers["first"] = families.call("event", "unlisten", {{"event", "ping"}, {"eventId", id}});
        answers["again"] = families.call("event", "unlisten", {{"event", "ping"}, {"eventId", id}});
        families.call("event", "emit", {{"event", "ping"}});
        answers["sent"] = families.sent_to_page();
        return answers;
    });
    expect_answers(run, {{"first", ok(nullptr)}, {"again", ok(nullptr)}, {"sent", Json::array()}});
}

// The host listens to "ping" and a page to "pong". A page's emit to all reaches the host, an
// emit_to a window does not, so `heard` gets 1 and 5; the page gets 3 and 4, from the main thread
// and from another thread.
TEST(EventFamily, FlowsBetweenTheHostAndPages) {
    auto run = with_window([](Families& families) {
        auto app = families.app();
        auto other = families.page() + 1000;
        Json heard = Json::array();
        auto listener =
            app.listen("ping", [&heard](const Json& payload) { heard.push_back(payload); });
        families.call("event", "listen", {{"event", "pong"}, {"handler", 3}});
        // From pages: to all reaches the host; to a window does not.
        families.call("event", "emit", {{"event", "ping"}, {"payload", 1}}, other);
        families.call("event", "emit_to",
                      {{"target", "principale"}, {"event", "ping"}, {"payload", 2}}, other);
        // From the host, on the main thread and from another.
        (void)app.emit("pong", 3);
        // `app` is copied into the thread, and join makes the emit finish before the checks begin.
        std::thread{[app] { (void)app.emit("pong", 4); }}.join();
        (void)app.emit("ping", 5);
        Json sent = Json::array();
        // Keeps collecting the payload of each queued [handler, message] pair until both sides
        // have two, since delivery may come through the main loop after emit returns.
        wait_until([&] {
            for (auto& value : families.sent_to_page()) {
                sent.push_back(value[1]["payload"]);
            }
            return sent.size() >= 2 && heard.size() >= 2;
        });
        app.unlisten(*listener);
        app.unlisten(*listener);
        families.call("event", "emit", {{"event", "ping"}, {"payload", 6}}, other);
        (void)app.emit("ping", 7);
        // Pumps the main loop so that any late delivery of 6 or 7 to `heard` would happen before
        // `heard` is returned.
        families.sent_to_page();
        return Json{{"heard", heard},
                    {"sent", sent},
                    {"bad name", app.emit("a b", nullptr).error().message}};
    });
    expect_answers(run, {{"heard", {1, 5}},
                         {"sent", {3, 4}},
                         {"bad name",
                          "the event name \"a b\" must be letters, digits and - / : "
                          "_ only, and not empty"}});
}

}  // namespace
