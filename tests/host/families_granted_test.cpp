// Every operation that pages are granted exists, and answers any arguments,
// however wrong, with a value or an error text: nothing throws or crashes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "families_harness.h"

namespace {

struct Granted {
    const char* family;
    std::vector<const char*> operations;
};

const Granted granted[] = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
      "supports_multiple_windows", "host_version", "version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
      "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
      "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
      "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
      "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
      "scale_factor",       "scene_identifier",   "theme",           "title"}},
};

TEST(Families, AnswerEveryGrantedOperationEvenWithArgumentsOfTheWrongShape) {
    auto run = with_window([](Families& families) {
        Json answers = Json::object();
        const Json shapes[] = {Json::object(), Json::array({1, 2}), Json(nullptr),
                               Json{{"rid", "x"},
                                    {"label", 5},
                                    {"path", {1}},
                                    {"items", "x"},
                                    {"event", 7},
                                    {"options", 3},
                                    {"x", "y"}}};
        for (const auto& family : granted) {
            for (const char* operation : family.operations) {
                std::string name = std::string{family.family} + "|" + operation;
                for (const auto& args : shapes) {
                    auto answer = families.call(family.family, operation, args);
                    bool answered = answer.contains("ok") ||
                                    (answer.contains("error") && answer["error"].is_string() &&
                                     !answer["error"].get<std::string>().empty());
                    if (!answered || answer["error"] == "no operation " + name) {
                        answers[name] = answer;
                    }
                }
            }
        }
        return answers;
    });
    EXPECT_EQ(run.answers, Json::object()) << run.log;
}

}  // namespace
