// The tray family, on a display without a notification area and then with
// a real one (trayer), and the window toggles that need a window manager
// (openbox) or the engine's inspector.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

#include "families_harness.h"
#include "host/detail/core.h"
#include "host/detail/window_state.h"
#include "host/platform/linux/native_window.h"
#include "x_facts.h"

namespace {

// Builds the answer a family call gives on success: an object whose only key, "ok", holds the
// value. The expectations below compare whole answers against it.
Json ok(Json value) {
    return {{"ok", std::move(value)}};
}

// The failure counterpart of ok: an object whose only key, "error", holds the message.
Json error(const std::string& text) {
    return {{"error", text}};
}

// A program of the desktop's, started on the test's display and stopped
// when the test is done with it.
class Companion {
  public:
    // The argv copy gets a null appended because g_spawn_async needs a null-terminated list. A
    // spawn error is cleared and not reported, so a program that fails to start shows up only in
    // the tests' own waits, as in the "did not start" assertions. G_SPAWN_DO_NOT_REAP_CHILD leaves
    // reaping the child to the destructor.
    explicit Companion(std::vector<const char*> argv) {
        argv.push_back(nullptr);
        GError* failure = nullptr;
        g_spawn_async(
            nullptr, const_cast<char**>(argv.data()), nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                     G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
            nullptr, nullptr, &pid_, &failure);
        g_clear_error(&failure);
    }
    // SIGTERM is sent, then waitpid reaps the child that the spawn flags left unreaped. The wait
    // blocks until the program exits, so a program that ignored SIGTERM would hold up the test.
    ~Companion() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Copying is deleted so that only one object ever terminates and reaps a given child.
    Companion(const Companion&) = delete;
    Companion& operator=(const Companion&) = delete;

  private:
    // Stays 0 until the spawn sets it, and the destructor acts only on a positive id.
    GPid pid_ = 0;
};

// The test's windows are on a display of its own, where the caller's session
// bus, and a tray on it, has no place: the icons here are for the X11 system
// tray. The address leads nowhere, and names no file, which the engine's
// sandbox would look for.
void without_session_bus() {
    // The last argument, 1, overwrites any address inherited from the caller. Each test calls this
    // before with_window.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:abstract=coquille-test-no-bus", 1);
}

// No bus and no tray program are running, so tray.new fails with one error that names both missing
// routes, whatever the options say.
TEST(TrayFamily, SaysSoWhenTheDesktopHasNoNotificationArea) {
    without_session_bus();
    auto run = with_window([](Families& families) {
        return families.call("tray", "new", {{"options", {{"tooltip", "TAVRO"}}}});
    });
    EXPECT_EQ(run.answers,
              error("the desktop has no notification area (no session bus; nothing owns "
                    "_NET_SYSTEM_TRAY_S0)"))
        << run.log;
}

// Each step stores its result under a key inside the run, and the checks happen only after
// with_window returns. One wrong answer therefore does not stop the later steps.
TEST(TrayFamily, DocksInTheNotificationAreaWithItsTooltipAndGoesWhenRemoved) {
    without_session_bus();
    auto run = with_window([](Families& families) {
        // The tray program is started inside the lambda, so it lives only as long as the steps,
        // and its destructor stops it before with_window returns.
        Companion tray{{"trayer", "--edge", "top", "--widthtype", "pixel", "--width", "200"}};
        Json a;
        // The icon is created only after the tray selection is owned. Created earlier, it would
        // get the "no notification area" error.
        a["tray"] = wait_until(x_has_tray);
        a["new"] = families.call("tray", "new",
                                 {{"options", {{"id", "principal"}, {"tooltip", "Bonjour"}}}});
        a["docked"] = wait_until([] { return docked_icon() != nullptr; });
        a["tooltip"] = docked_tooltip();
        // new answers with a rid. Later calls name the icon by that rid, or by its id "principal".
        auto rid = a["new"]["ok"]["rid"];
        families.call("tray", "set_tooltip", {{"rid", rid}, {"tooltip", "Au revoir"}});
        a["tooltip after"] = docked_tooltip();
        // A second new with a live icon's id is refused, and the first icon stays.
        a["same id"] = families.call("tray", "new", {{"options", {{"id", "principal"}}}});
        a["get_by_id"] = families.call("tray", "get_by_id", {{"id", "principal"}});
        // With a fourth argument of 77, the same id finds nothing: the expected answer is
        // ok(null), not the rid.
        a["get_by_id elsewhere"] = families.call("tray", "get_by_id", {{"id", "principal"}}, 77);
        a["template"] =
            families.call("tray", "set_icon_as_template", {{"rid", rid}, {"asTemplate", true}});
        // Hiding undocks the icon and showing docks it again under the same rid. Both are awaited
        // through docked_icon, since docking follows the call asynchronously.
        a["hide"] = families.call("tray", "set_visible", {{"rid", rid}, {"visible", false}});
        a["hidden"] = wait_until([] { return docked_icon() == nullptr; });
        a["show"] = families.call("tray", "set_visible", {{"rid", rid}, {"visible", true}});
        a["shown again"] = wait_until([] { return docked_icon() != nullptr; });
        // Once the icon is removed by id, get_by_id answers null and a second removal is an error,
        // not a silent success.
        a["remove"] = families.call("tray", "remove_by_id", {{"id", "principal"}});
        a["removed"] = wait_until([] { return docked_icon() == nullptr; });
        a["get after"] = families.call("tray", "get_by_id", {{"id", "principal"}});
        a["remove again"] = families.call("tray", "remove_by_id", {{"id", "principal"}});
        return a;
    });
    const auto& a = run.answers;
    ASSERT_TRUE(a.is_object()) << run.log;
    // An ASSERT is used because, without the tray program, every later case would fail for an
    // unrelated reason.
    ASSERT_EQ(a["tray"], true) << "trayer did not start";
    auto rid = a["new"]["ok"]["rid"];
    // The expectation for new reuses the rid the run returned, since its value cannot be known in
    // advance.
    const std::pair<const char*, Json> cases[] = {
        {"new", ok({{"rid", rid}, {"id", "principal"}})},
        {"docked", true},
        {"tooltip", "Bonjour"},
        {"tooltip after", "Au revoir"},
        {"same id", error("there is already a tray icon with id \"principal\"")},
        {"get_by_id", ok(rid)},
        {"get_by_id elsewhere", ok(nullptr)},
        {"template", error("template icons are only available on macOS")},
        {"hide", ok(nullptr)},
        {"hidden", true},
        {"show", ok(nullptr)},
        {"shown again", true},
        {"remove", ok(nullptr)},
        {"removed", true},
        {"get after", ok(nullptr)},
        {"remove again", error("there is no tray icon with id \"principal\"")},
    };
    // EXPECT rather than ASSERT, so every mismatching step is reported, each labelled with its
    // key.
    for (const auto& [what, answer] : cases) {
        EXPECT_EQ(a[what], answer) << what;
    }
}

// A tray icon counts against its page with its texts and its menu, and goes
// with the page, the image it shows included.
TEST(TrayFamily, CountsWhatAnIconHoldsAndGivesItBackWhenThePageGoes) {
    without_session_bus();
    auto run = with_window([](Families& families) {
        Companion tray{{"trayer", "--edge", "top", "--widthtype", "pixel", "--width", "200"}};
        // Reads the families' allowance count from the app's core on every call, so a difference
        // between two calls measures what happened in between.
        auto kept = [&] { return host::core_of(families.app())->families->allowances.kept(); };
        Json a;
        a["tray"] = wait_until(x_has_tray);
        // The image is 16 x 16 RGBA, so 16*16*4 = 1024 values, all 200. Its whole "ok" part is
        // passed as the icon option.
        auto image = families.call(
            "image", "new",
            {{"rgba", std::vector<int>(16 * 16 * 4, 200)}, {"width", 16}, {"height", 16}})["ok"];
        auto item = families.call("menu", "new",
                                  {{"kind", "MenuItem"}, {"options", {{"text", "Quitter"}}}});
        // The menu holds its one item by rid, and the icon takes both the image and the menu, so
        // the page accounts for all three.
        auto menu = families.call(
            "menu", "new", {{"kind", "Menu"}, {"options", {{"items", {item["ok"]["rid"]}}}}});
        auto icon = families.call(
            "tray", "new", {{"options", {{"icon", image}, {"menu", menu["ok"]["rid"]}}}})["ok"];
        a["docked"] = wait_until([] { return docked_icon() != nullptr; });
        // The baseline is taken after docking, so the difference below counts only the tooltip.
        auto before = kept();
        a["tooltip"] = families.call("tray", "set_tooltip",
                                     {{"rid", icon["rid"]}, {"tooltip", std::string(100000, 't')}});
        // ">=" lets the count grow by more than the 100000 characters, leaving room for
        // bookkeeping around the text.
        a["tooltip counted"] = kept() - before >= 100000;
        // No remove call is made: the page going away alone must undock the icon and release
        // everything counted, the image included.
        families.page_gone(families.page());
        a["removed"] = wait_until([] { return docked_icon() == nullptr; });
        // Waited for rather than checked once, since the release may land after page_gone returns.
        a["nothing kept"] = wait_until([&] { return kept() == 0; });
        return a;
    });
    const auto& a = run.answers;
    ASSERT_TRUE(a.is_object()) << run.log;
    ASSERT_EQ(a["tray"], true) << "trayer did not start";
    EXPECT_EQ(a["docked"], true);
    EXPECT_EQ(a["tooltip"], ok(nullptr));
    EXPECT_EQ(a["tooltip counted"], true);
    EXPECT_EQ(a["removed"], true);
    EXPECT_EQ(a["nothing kept"], true);
}

TEST(WindowFamily, TogglesMaximisationThroughTheWindowManager) {
    auto run = with_window([](Families& families) {
        Json a;
        auto maximized = [&] { return families.call("window", "is_maximized")["ok"] == true; };
        // With no window manager, nobody acts on the request.
        a["alone"] = families.call("window", "internal_toggle_maximize");
        // A two-second wait that is expected to time out: false here, together with ok(null)
        // above, means the request was accepted but nothing acted on it.
        a["maximised alone"] = wait_until(maximized, std::chrono::seconds{2});
        // The window manager starts only after the lone toggle and stays up until the lambda ends.
        Companion manager{{"openbox", "--sm-disable"}};
        // Framing is detected by the outer size differing from the inner one. Without a frame the
        // two are equal, as the window test checks.
        a["managed"] = wait_until([&] {
            return families.call("window", "outer_size")["ok"] !=
                   families.call("window", "inner_size")["ok"];
        });
        a["toggle"] = families.call("window", "internal_toggle_maximize");
        a["maximised"] = wait_until(maximized);
        // Cross-checks the family's answer against the state the X server reports.
        a["x says"] = x_says_maximized(families.app());
        // The window manager sets the state before it gives the window its
        // new size: the size is waited for on its own.
        wait_until([&] { return families.call("window", "inner_size")["ok"]["width"] > 1280; });
        a["size"] = families.call("window", "inner_size");
        a["toggle back"] = families.call("window", "internal_toggle_maximize");
        // The window manager gives the window its size back after the state.
        a["restored"] = wait_until([&] {
            // Requires both the state and the original width of 1280, because the two arrive
            // separately.
            return !maximized() && families.call("window", "inner_size")["ok"]["width"] == 1280;
        });
        a["size after"] = families.call("window", "inner_size");
        return a;
    });
    const auto& a = run.answers;
    ASSERT_TRUE(a.is_object()) << run.log;
    EXPECT_EQ(a["alone"], ok(nullptr));
    EXPECT_EQ(a["maximised alone"], false);
    // If the window never got a frame, the remaining checks would test nothing, so the test stops
    // here.
    ASSERT_EQ(a["managed"], true) << "openbox did not frame the window";
    EXPECT_EQ(a["toggle"], ok(nullptr));
    EXPECT_EQ(a["maximised"], true);
    EXPECT_EQ(a["x says"], true);
    EXPECT_GT(a["size"]["ok"]["width"].get<int>(), 1280) << a["size"];
    EXPECT_EQ(a["restored"], true);
    EXPECT_EQ(a["size after"], ok({{"width", 1280}, {"height", 800}}));
}

TEST(WebviewFamily, TogglesTheInspectorAndTheDeveloperExtrasWithIt) {
    auto run = with_window([](Families& families) {
        Json a;
        // Reads the live developer-extras setting of the view in the window labelled "principale"
        // each time it is called.
        auto extras = [&] {
            auto window = host::core_of(families.app())->windows.find("principale");
            return webkit_settings_get_enable_developer_extras(
                       webkit_web_view_get_settings(window->native->view)) != FALSE;
        };
        a["extras before"] = extras();
        // Each toggle answers with the inspector's new state: ok(true) on opening, ok(false) on
        // closing.
        a["open"] = families.call("webview", "internal_toggle_devtools");
        a["extras open"] = extras();
        a["close"] = families.call("webview", "internal_toggle_devtools");
        // Extras are on immediately after opening, but turn off only some time after closing,
        // hence the wait.
        a["extras after"] = wait_until([&] { return !extras(); });
        return a;
    });
    const auto& a = run.answers;
    ASSERT_TRUE(a.is_object()) << run.log;
    EXPECT_EQ(a["extras before"], false);
    EXPECT_EQ(a["open"], ok(true));
    EXPECT_EQ(a["extras open"], true);
    EXPECT_EQ(a["close"], ok(false));
    EXPECT_EQ(a["extras after"], true);
}

}  // namespace
