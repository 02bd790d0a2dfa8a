// The window and webview families against what the X server itself says.

#include <gtest/gtest.h>

#include "families_harness.h"
#include "x_facts.h"

namespace {

// Every query runs in one window run, and x_facts records the X server's own view of size,
// position and pointer for comparison afterwards.
TEST(WindowFamily, AnswersTheWindowAsTheXServerSeesIt) {
    auto run = with_window([](Families& families) {
        Json answers;
        for (const char* query : {"title",           "inner_size",       "inner_position",
                                  "outer_size",      "outer_position",   "scale_factor",
                                  "is_focused",      "is_maximized",     "is_minimized",
                                  "is_visible",      "is_decorated",     "is_resizable",
                                  "is_closable",     "is_minimizable",   "is_maximizable",
                                  "is_enabled",      "is_always_on_top", "is_fullscreen",
                                  "theme",           "get_all_windows",  "available_monitors",
                                  "current_monitor", "cursor_position",  "activity_name",
                                  "scene_identifier"}) {
            answers[query] = families.call("window", query);
        }
        // Columns of the 1920-wide screen run from 0 to 1919, so x 1919.4 lies inside while x 1920
        // is past the right edge: the bound is exclusive and fractional points are accepted.
        answers["inside"] =
            families.call("window", "monitor_from_point", {{"x", 1919.4}, {"y", 0}});
        answers["outside"] =
            families.call("window", "monitor_from_point", {{"x", 1920}, {"y", 10}});
        // A label naming no window and a label that is not a string give two different errors.
        answers["no such window"] = families.call("window", "title", {{"label", "autre"}});
        answers["bad label"] = families.call("window", "title", {{"label", 3}});
        answers["x"] = x_facts(families.app());
        return answers;
    });
    const auto& a = run.answers;
    ASSERT_TRUE(a.is_object()) << run.log;
    // The monitor name is taken from the answer itself because the test does not fix it.
    // Everything else is pinned for a 1920 x 1080 screen at scale 1, whose work area is the whole
    // screen.
    const Json screen = {
        {"name", a["available_monitors"]["ok"][0]["name"]},
        {"position", {{"x", 0}, {"y", 0}}},
        {"size", {{"width", 1920}, {"height", 1080}}},
        {"workArea",
         {{"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 1920}, {"height", 1080}}}}},
        {"scaleFactor", 1.0}};
    struct Case {
        const char* query;
        Json answer;
    };
    // Sizes, positions and the pointer are compared with the X server's figures, and those figures
    // are checked against constants separately below.
    const Case cases[] = {
        {"title", {{"ok", "TAVRO"}}},
        {"inner_size", {{"ok", a["x"]["size"]}}},
        {"inner_position", {{"ok", a["x"]["position"]}}},
        {"outer_size", {{"ok", a["x"]["size"]}}},  // no window manager: no frame
        {"outer_position", {{"ok", a["x"]["position"]}}},
        {"scale_factor", {{"ok", 1.0}}},
        {"is_maximized", {{"ok", false}}},
        {"is_minimized", {{"ok", false}}},
        {"is_visible", {{"ok", true}}},
        {"is_decorated", {{"ok", true}}},
        {"is_resizable", {{"ok", true}}},
        {"is_closable", {{"ok", true}}},
        {"is_minimizable", {{"ok", true}}},
        {"is_maximizable", {{"ok", true}}},
        {"is_enabled", {{"ok", true}}},
        {"is_always_on_top", {{"ok", false}}},
        {"is_fullscreen", {{"ok", false}}},
        {"theme", {{"ok", "light"}}},
        {"get_all_windows", {{"ok", {"principale"}}}},
        {"available_monitors", {{"ok", {screen}}}},
        {"current_monitor", {{"ok", screen}}},
        {"inside", {{"ok", screen}}},
        {"outside", {{"ok", nullptr}}},
        {"cursor_position", {{"ok", a["x"]["pointer"]}}},
        {"activity_name", {{"error", "activity_name is only available on Android"}}},
        {"scene_identifier", {{"error", "scene_identifier is only available on iOS"}}},
        {"no such window", {{"error", "there is no window labelled \"autre\""}}},
        {"bad label", {{"error", "the argument \"label\" must be a string"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(a[c.query], c.answer) << c.query;
    }
    // The size the window was given, at scale 1, centred on the 1920 x 1080 screen.
    EXPECT_EQ(a["x"]["size"], Json({{"width", 1280}, {"height", 800}}));
    // Centring gives x = (1920 - 1280) / 2 = 320 and y = (1080 - 800) / 2 = 140.
    EXPECT_EQ(a["x"]["position"], Json({{"x", 320}, {"y", 140}}));
    // Focus is not pinned; the query only has to answer ok.
    EXPECT_TRUE(a["is_focused"].contains("ok")) << a["is_focused"];
}

// The view fills the client area: it sits at 0,0 and matches the window's 1280 x 800 inner size.
TEST(WebviewFamily, PlacesTheViewInTheWholeClientArea) {
    auto run = with_window([](Families& families) {
        return Json{{"all", families.call("webview", "get_all_webviews")},
                    {"position", families.call("webview", "webview_position")},
                    {"size", families.call("webview", "webview_size")},
                    {"other", families.call("webview", "webview_size", {{"label", "autre"}})}};
    });
    const auto& a = run.answers;
    ASSERT_TRUE(a.is_object()) << run.log;
    EXPECT_EQ(a["all"], Json({{"ok", {{{"label", "principale"}, {"windowLabel", "principale"}}}}}));
    EXPECT_EQ(a["position"], Json({{"ok", {{"x", 0}, {"y", 0}}}}));
    EXPECT_EQ(a["size"], Json({{"ok", {{"width", 1280}, {"height", 800}}}}));
    EXPECT_EQ(a["other"], Json({{"error", "there is no webview labelled \"autre\""}}));
}

}  // namespace
